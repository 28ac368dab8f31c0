// The technical-data e-mail: the composer when it takes the report as attachment, else the file
// shown in the file manager and a pre-filled `mailto:` message.
#include "diagnostics/email_compose_service.h"
#include "diagnostics/log_manager.h"

#include "kit/application.h"
#include "kit/backend.h"
#include "kit/main_bundle.h"
#include "kit/main_queue.h"

#include <QUrl>
#include <QUrlQuery>

namespace {

// Refuses every item, which sends composeEmail down its mailto path. Recipient and subject can be
// ignored because that path puts them into the URL itself.
class MailtoOnlyComposer final : public EmailComposeService {
 public:
  void setRecipients(const QStringList&) override {}
  void setSubject(const QString&) override {}
  bool canPerform(const QString&, const QString&) const override { return false; }
  void perform(const QString&, const QString&) override {}
};

// The mailto path uses both delays in turn: 1.0 between showing the file and opening the message,
// then 0.5 before completion, 1.5 in all. The composer path waits only the 0.5.
constexpr double kComposerSettleDelay = 0.5;
constexpr double kMailClientDelay = 1.0;

}  // namespace

std::shared_ptr<EmailComposeService> mailtoOnlyComposer() { return std::make_shared<MailtoOnlyComposer>(); }

QString LogManager::technicalDataEmailSubject() const {
  QString version = bundle_.infoString(QStringLiteral("CFBundleShortVersionString"));
  // Covers a missing or empty version, giving "Tilefold version 1.0 logs".
  if (version.isEmpty()) version = QStringLiteral("1.0");
  return QStringLiteral("Tilefold version ") + version + QStringLiteral(" logs");
}

QString LogManager::technicalDataEmailBody() const {
  return QStringLiteral("=== SYSTEM DETAILS ===\n") + appInfo() + u'\n' + systemInfo() +
         QStringLiteral("\n\n=== HARDWARE DETAILS ===\n") + hardwareInfo();
}

QUrl LogManager::technicalDataMailtoURL(const QString& recipient, const QString& subject, const QString& body,
                                        const QString& reportPath) {
  QUrl url;
  url.setScheme(QStringLiteral("mailto"));
  url.setPath(recipient);
  QUrlQuery query;
  // Encoding beforehand keeps characters such as %, & and + in the text from being read as URL
  // syntax: "a+b & c" becomes "a%2Bb%20%26%20c", and line breaks survive as %0A.
  const auto encoded = [](const QString& value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); };
  query.addQueryItem(QStringLiteral("subject"), encoded(subject));
  // The URL carries only text, so the note tells the user which file to attach by hand.
  query.addQueryItem(QStringLiteral("body"),
                     encoded(body + QStringLiteral("\n\nNote: Please manually attach the log file from: ") + reportPath));
  url.setQuery(query);
  return url;
}

// Subject and body are gathered on the calling thread; the remaining steps run on the main queue.
// The manager must outlive these queued steps, which hold it by plain pointer.
void LogManager::composeEmail(const QString& reportPath, std::function<void()> completion) {
  const QString recipient = supportAddress;
  log(QStringLiteral("Starting email composition process"));
  const QString subject = technicalDataEmailSubject();
  const QString body = technicalDataEmailBody();
  kit::mainQueue().async([this, reportPath, recipient, subject, body, completion = std::move(completion)] {
    // Used by the two paths that open a message, after their delays. The failure paths call
    // completion at once and skip the closing line.
    const auto finish = [this, completion] {
      log(QStringLiteral("Email composition completed - closing progress window"));
      if (completion) completion();
    };
    // An unset lookup and a lookup that returns null are treated alike.
    std::shared_ptr<EmailComposeService> service = emailComposer_ ? emailComposer_() : nullptr;
    if (!service) {
      log(QStringLiteral("Failed to find email service"));
      if (completion) completion();
      return;
    }
    // Recipient and subject are set before the composer is asked whether it can take the body and
    // the report.
    service->setRecipients({recipient});
    service->setSubject(subject);
    if (service->canPerform(body, reportPath)) {
      log(QStringLiteral("Opening email with attachment"));
      service->perform(body, reportPath);
      kit::mainQueue().after(kComposerSettleDelay, finish);
      return;
    }
    log(QStringLiteral("Email service cannot handle the items, falling back to mailto"));
    const QUrl url = technicalDataMailtoURL(recipient, subject, body, reportPath);
    if (!url.isValid()) {
      log(QStringLiteral("Failed to create email URL"));
      if (completion) completion();
      return;
    }
    log(QStringLiteral("Opening Finder to highlight log file"));
    // The file is shown first and the message opened after a pause, so the two requests do not go
    // out together.
    kit::application().revealInFileManager({QUrl::fromLocalFile(reportPath)});
    kit::mainQueue().after(kMailClientDelay, [this, url, finish] {
      log(QStringLiteral("Opening email client"));
      kit::application().openURL(url);
      // Scheduled inside the first callback, so completion comes only after the message has been
      // requested.
      kit::mainQueue().after(kComposerSettleDelay, finish);
    });
  });
}
