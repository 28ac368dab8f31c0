#pragma once
// HTTP for the AI services: one POST at a time, waited for on the calling thread. The base
// addresses of the two services are settings of the client, so that a test can point them at
// a server of its own.

#include <QByteArray>
#include <QList>
#include <QNetworkRequest>
#include <QPair>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

class AISortingCancellation;

struct AIHttpResponse {
  // Set when the transfer itself failed (connection, TLS, time-out, abandoned); then the
  // status and body are meaningless.
  std::optional<QString> transferError;
  std::optional<int> httpStatus;  // none for a response that is not HTTP
  QByteArray body;
};

class AIHttpClient {
 public:
  struct Settings {
    QUrl geminiBaseURL = QUrl(QStringLiteral("https://generativelanguage.googleapis.com/"));
    QUrl groqBaseURL = QUrl(QStringLiteral("https://api.groq.com"));
  };

  // The most of a reply that is read. An answer sorting thousands of applications is a few
  // hundred kilobytes; a service that sends more than this is cut off with a transfer error
  // rather than filling the memory.
  static constexpr qint64 kMaxReplyBytes = 8 * 1024 * 1024;

  AIHttpClient() = default;
  explicit AIHttpClient(Settings settings) : settings_(std::move(settings)) {}
  virtual ~AIHttpClient() = default;

  const Settings& settings() const { return settings_; }
  void setSettings(Settings settings) { settings_ = std::move(settings); }

  // Sends the request and blocks the calling thread (running a local event loop) until the
  // answer, a transfer error, the request's transfer time-out, or the cancellation, which
  // abandons the transfer. A reply longer than kMaxReplyBytes is abandoned too and reported as
  // a transfer error. Any thread with or without an event loop of its own.
  virtual AIHttpResponse post(const QNetworkRequest& request, const QByteArray& body,
                              const std::shared_ptr<AISortingCancellation>& cancellation);

 private:
  Settings settings_;
};
