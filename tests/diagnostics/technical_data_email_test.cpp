// The technical-data e-mail: the composer when it takes the report, else the file manager and a
// pre-filled mail message, with their delays on the virtual clock; the completion runs once on
// every path.

#include "diagnostics/email_compose_service.h"
#include "diagnostics/log_manager.h"

#include "kit/test_backend.h"
#include "kit/window_server_testing.h"

#include <QUrlQuery>
#include <gtest/gtest.h>

namespace {

// `accepts` selects the path under test, and the recorded values show what the log handed over.
// `performedWith` stays empty unless the report was really passed on.
class RecordingComposer : public EmailComposeService {
 public:
  bool accepts = true;
  QStringList recipients;
  QString subject;
  QString performedWith;
  void setRecipients(const QStringList& r) override { recipients = r; }
  void setSubject(const QString& s) override { subject = s; }
  bool canPerform(const QString&, const QString&) const override { return accepts; }
  void perform(const QString&, const QString& attachment) override { performedWith = attachment; }
};

class TechnicalDataEmailTest : public ::testing::Test {
 protected:
  TechnicalDataEmailTest() : log(backend.notificationCenter(), backend.mainBundle(), 77, {}) {}
  // Strips the time stamp by cutting after the first "] ", so the lines can be compared without
  // regard to the clock. Lines without that mark, such as the empty one after the last newline,
  // are left out.
  QStringList composeLines() const {
    QStringList out;
    for (const QString& line : log.getAllLogs().split(u'\n')) {
      const int at = line.indexOf(QStringLiteral("] "));
      if (at >= 0) out << line.mid(at + 2);
    }
    return out;
  }

  // Declared before `log`, which is constructed from its notification centre and bundle.
  kit::TestBackend backend;
  LogManager log;
  int completions = 0;
  // No such file is created: the tests use the path as text and for its folder.
  const QString report = QStringLiteral("/home/user/Tilefold_logs_2026-03-03_14-05-00.txt");
};

TEST_F(TechnicalDataEmailTest, TheMailtoFallbackRevealsTheFileThenOpensTheMessage) {
  // No composer is set here, and the one in place by default declines the items, which leads to
  // the fallback.
  log.composeEmail(report, [this] { ++completions; });
  auto& server = backend.testWindowServer();
  // Runs the work that is due now but does not move on to the delayed steps, so only the folder
  // has been opened afterwards.
  backend.virtualClock().runUntilIdle();
  // The file manager opens on the report's folder first.
  ASSERT_EQ(server.openedURLs().size(), 1);
  EXPECT_EQ(server.openedURLs().front(), QUrl::fromLocalFile(QStringLiteral("/home/user")));
  // The message is due one second after the folder. At 0.99 s it must still be missing, and the
  // next hundredth brings it.
  backend.virtualClock().advance(0.99);
  EXPECT_EQ(server.openedURLs().size(), 1);
  backend.virtualClock().advance(0.01);
  ASSERT_EQ(server.openedURLs().size(), 2);
  const QUrl mail = server.openedURLs().at(1);
  EXPECT_EQ(mail.scheme(), QStringLiteral("mailto"));
  EXPECT_EQ(mail.path(), LogManager::supportAddress);
  const QUrlQuery query(mail);
  // Spaces and line breaks are percent-encoded in the URL, so the value has to be fully decoded
  // before it can be compared with plain text.
  EXPECT_EQ(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded), QStringLiteral("Tilefold version 1.0 logs"));
  const QString body = query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded);
  EXPECT_TRUE(body.startsWith(QStringLiteral("=== SYSTEM DETAILS ===\n")));
  EXPECT_TRUE(body.contains(QStringLiteral("\n\n=== HARDWARE DETAILS ===\n")));
  // The message is not given the file itself, so its text ends by telling the user where to find
  // it.
  EXPECT_TRUE(body.endsWith(QStringLiteral("\n\nNote: Please manually attach the log file from: ") + report));
  EXPECT_EQ(completions, 0);
  // The completion follows half a second after the message, 1.5 s after the start.
  backend.virtualClock().advance(0.5);
  EXPECT_EQ(completions, 1);
  // The list starts at the first line of this process, which skips the lines the log wrote when it
  // was built.
  EXPECT_EQ(composeLines().mid(composeLines().indexOf(QStringLiteral("Starting email composition process"))), QStringList({"Starting email composition process",
                                         "Email service cannot handle the items, falling back to mailto",
                                         "Opening Finder to highlight log file", "Opening email client",
                                         "Email composition completed - closing progress window"}));
}

TEST_F(TechnicalDataEmailTest, AComposerThatTakesTheReportFinishesHalfASecondLater) {
  auto composer = std::make_shared<RecordingComposer>();
  // The closure and the test share the composer, so its recorded values can still be read after
  // the log has used it.
  log.setEmailComposer([composer] { return composer; });
  log.composeEmail(report, [this] { ++completions; });
  backend.virtualClock().runUntilIdle();
  EXPECT_EQ(composer->performedWith, report);
  EXPECT_EQ(composer->recipients, QStringList({LogManager::supportAddress}));
  EXPECT_EQ(composer->subject, QStringLiteral("Tilefold version 1.0 logs"));
  // Once the composer takes the report, neither the folder nor a mail message is opened.
  EXPECT_TRUE(backend.testWindowServer().openedURLs().isEmpty());
  backend.virtualClock().advance(0.49);
  EXPECT_EQ(completions, 0);
  backend.virtualClock().advance(0.01);
  EXPECT_EQ(completions, 1);
}

TEST_F(TechnicalDataEmailTest, WithoutAComposerTheCompletionRunsAtOnce) {
  // Having no composer at all differs from having one that declines: there is no fallback and no
  // delay, just a logged failure and the completion.
  log.setEmailComposer([] { return std::shared_ptr<EmailComposeService>(); });
  log.composeEmail(report, [this] { ++completions; });
  backend.virtualClock().runUntilIdle();
  EXPECT_EQ(completions, 1);
  EXPECT_TRUE(composeLines().contains(QStringLiteral("Failed to find email service")));
  // Five seconds is well past the delays of the other two paths, so a second completion left on
  // the clock would show up here.
  backend.virtualClock().advance(5);
  EXPECT_EQ(completions, 1);
}

}  // namespace
