#include "ai/ai_http_client.h"

#include "ai/ai_sorting_cancellation.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

AIHttpResponse AIHttpClient::post(const QNetworkRequest& request, const QByteArray& body,
                                  const std::shared_ptr<AISortingCancellation>& cancellation) {
  AIHttpResponse response;
  if (cancellation && cancellation->isCancelled()) {
    response.transferError = QStringLiteral("cancelled");
    return response;
  }
  // A manager of this thread's own: a network access manager serves only the thread it lives in.
  QNetworkAccessManager manager;
  QNetworkReply* reply = manager.post(request, body);
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  // The reply is taken as it arrives, so that no more than the cap is ever held: a length
  // announced beyond it ends the transfer at once, and so does the byte past it of a reply
  // that announced none (or less).
  QByteArray received;
  bool tooLong = false;
  const auto giveUp = [&] {
    tooLong = true;
    reply->abort();
  };
  const auto take = [&] {
    if (tooLong) return;
    received += reply->read(kMaxReplyBytes + 1 - received.size());
    if (received.size() > kMaxReplyBytes) giveUp();
  };
  QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (!tooLong && length.isValid() && length.toLongLong() > kMaxReplyBytes) giveUp();
  });
  QObject::connect(reply, &QNetworkReply::readyRead, &loop, take);
  quint64 subscription = 0;
  if (cancellation) {
    QPointer<QNetworkReply> guarded(reply);
    subscription = cancellation->subscribe([guarded] {
      // The cancelling thread may be another one: the abort runs in the reply's own thread.
      if (guarded) QMetaObject::invokeMethod(guarded, &QNetworkReply::abort, Qt::QueuedConnection);
    });
  }
  if (!reply->isFinished()) loop.exec();
  if (cancellation) cancellation->unsubscribe(subscription);
  take();  // what arrived with the end, or before the wait began

  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (tooLong) {
    response.transferError =
        QStringLiteral("the reply is longer than %1 bytes and was abandoned").arg(kMaxReplyBytes);
  } else if (reply->error() != QNetworkReply::NoError && !status.isValid()) {
    // No HTTP answer at all: refused, closed, timed out, abandoned, TLS or proxy failure.
    response.transferError = reply->errorString();
  } else {
    if (status.isValid()) response.httpStatus = status.toInt();
    response.body = std::move(received);
  }
  QObject::disconnect(reply, nullptr, &loop, nullptr);
  delete reply;
  return response;
}
