// Sending technical data: the settings windows close, the card covers the launcher window while
// the report is written and the message is prepared, and a report that cannot be written ends in
// the error alert instead.

#include "app/settings_window_host.h"
#include "app/technical_data_sending.h"
#include "diagnostics/log_manager.h"
#include "kit/application.h"
#include "kit/backend.h"
#include "kit/compositor.h"
#include "kit/layer.h"
#include "kit/test_backend.h"
#include "kit/view.h"
#include "kit/window.h"
#include "kit/window_server_testing.h"
#include "settings/settings_manager.h"
#include "window/main_window_configuration.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// The sender works with two settings hosts that share one SettingsManager and one log, all on a
// test backend whose clock is moved by hand. Each test can therefore stop between the steps of a
// sending, and reads the outcome from the log lines, the windows and the alerts the test window
// server recorded.
class TechnicalDataTest : public ::testing::Test {
 protected:
  TechnicalDataTest()
      : settings(backend.standardUserDefaults()),
        log(backend.notificationCenter(), backend.mainBundle(), 77, {}),
        delegateHost(SettingsWindowHost::Owner::delegate, settings, [this](const QString& l) { log.log(l); }, nullptr),
        sceneHost(SettingsWindowHost::Owner::scene, settings, [this](const QString& l) { log.log(l); }, nullptr),
        sending({log, &delegateHost, &sceneHost}) {
    // One screen at scale 1.0 with a window of the same size, so a point in the window is the same
    // pixel in the rendered image.
    backend.simulatedScreens().setScreens(
        {kit::ScreenInfo{QRectF(0, 0, 1440, 900), QRectF(0, 25, 1440, 875), 1.0, 1, 60.0, QStringLiteral("main")}});
    main = kit::Window::create(QRectF(0, 0, 1440, 900), kit::WindowStyle::fullSizeContentView);
    // The sender is handed the log and the two hosts but no window, so the launcher window is set
    // up here with the program's own identifier and title.
    main->setIdentifier(kMainWindowIdentifier);
    main->setTitle(kMainWindowTitle);
    main->setReleasedWhenClosed(false);
    main->setContentView(std::make_shared<kit::View>(QRectF(0, 0, 1440, 900)));
    main->makeKeyAndOrderFront();
  }
  // Cuts each line after its first "] ", so "[x] Progress overlay dismissed" becomes "Progress
  // overlay dismissed". Lines without that mark are dropped.
  QStringList lines() const {
    QStringList out;
    for (const QString& line : log.getAllLogs().split(u'\n')) {
      const int at = line.indexOf(QStringLiteral("] "));
      if (at >= 0) out << line.mid(at + 2);
    }
    return out;
  }
  // Looks at the direct subviews of the content view only; a card nested deeper would not count.
  bool cardShown() const {
    for (const auto& v : main->contentView()->subviews()) {
      if (dynamic_cast<LogCollectionProgressView*>(v.get())) return true;
    }
    return false;
  }

  // Members are built in this order and destroyed in reverse: the settings and log take parts of
  // the backend, and the sender points at the log and hosts, so each must come after what it uses.
  kit::TestBackend backend;
  SettingsManager settings;
  LogManager log;
  SettingsWindowHost delegateHost;
  SettingsWindowHost sceneHost;
  TechnicalDataSending sending;
  std::shared_ptr<kit::Window> main;
};

TEST_F(TechnicalDataTest, ReportGoesToTheMessageWhileTheCardShows) {
  sceneHost.setShowSettings(true);
  // Holds the window so that its visibility can still be asked after the host has closed it.
  std::shared_ptr<kit::Window> settingsWindow = sceneHost.settingsWindow()->shared_from_this();
  sending.sendTechnicalData();
  // Closing happens within the call itself, while the card waits for the clock to run.
  EXPECT_FALSE(settingsWindow->isVisible());
  EXPECT_FALSE(sceneHost.showSettings());
  EXPECT_FALSE(sending.showLogCollectionProgress());

  backend.virtualClock().runUntilIdle();
  EXPECT_TRUE(sending.showLogCollectionProgress());
  EXPECT_TRUE(cardShown());
  QStringList all = lines();
  // value(0) gives an empty string when nothing matches, which the assertion below catches.
  const QString success = all.filter(QStringLiteral("Log collection successful: ")).value(0);
  ASSERT_FALSE(success.isEmpty());
  const QString report = success.mid(QStringLiteral("Log collection successful: ").size());
  EXPECT_TRUE(QFile::exists(report));
  EXPECT_TRUE(all.contains(QStringLiteral("Log file size: %1 bytes").arg(QFile(report).size())));

  // What the user sees: the launcher dimmed, a light card in the middle.
  backend.virtualClock().advance(0.3);
  main->displayIfNeeded();
  kit::Compositor compositor;
  const QImage seen = compositor.renderToImage(*main->contentView()->layer(), QSize(1440, 900),
                                               backend.virtualClock().mediaTime());
  if (qEnvironmentVariableIsSet("TILEFOLD_SNAPSHOT_DIR")) {
    seen.save(qEnvironmentVariable("TILEFOLD_SNAPSHOT_DIR") + QStringLiteral("/technical-data-card.png"));
  }
  EXPECT_GT(seen.pixelColor(720, 520).lightness(), 200);  // the card, under its texts
  EXPECT_LT(seen.pixelColor(100, 100).lightness(), 100);  // the dimmed launcher

  backend.virtualClock().advance(1.5);  // the file manager, the message, then the completion
  // The flag falls first; the card's view may stay until the next 0.3 s have passed.
  EXPECT_FALSE(sending.showLogCollectionProgress());
  backend.virtualClock().advance(0.3);
  EXPECT_FALSE(cardShown());
  EXPECT_TRUE(QFile::exists(report));  // the report is never deleted
  all = lines();
  const QStringList expectedOrder{"User requested: Send technical data",
                                  "Current window state: Settings=true, About visible",
                                  "Settings window: closed",
                                  "Displaying progress overlay",
                                  "Beginning comprehensive log collection process",
                                  "Starting email composition process",
                                  "Email composition completed - closing progress window",
                                  "Progress overlay dismissed"};
  // Each search starts after the last match. A missing line gives -1 and fails, but max keeps the
  // position: after a match at 4, the search for the following line still starts at 5.
  int at = -1;
  for (const QString& line : expectedOrder) {
    const int next = all.indexOf(line, at + 1);
    EXPECT_GT(next, at) << line.toStdString();
    at = std::max(at, next);
  }
  EXPECT_EQ(backend.testWindowServer().openedURLs().last().scheme(), QStringLiteral("mailto"));
  EXPECT_TRUE(backend.testWindowServer().shownAlerts().isEmpty());
}

TEST_F(TechnicalDataTest, AReportThatCannotBeWrittenEndsInTheErrorAlert) {
  // The home folder is a file: nothing can be written into it.
  const QString home = kit::paths().home;
  ASSERT_TRUE(QDir(home).removeRecursively());
  QFile blocker(home);
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();

  sending.sendTechnicalData();
  backend.virtualClock().runUntilIdle();
  EXPECT_TRUE(lines().contains(QStringLiteral("Log collection failed - unable to create log file")));
  // The flag is already down here, yet the alert appears only after another 0.3 s.
  EXPECT_FALSE(sending.showLogCollectionProgress());
  EXPECT_TRUE(backend.testWindowServer().shownAlerts().isEmpty());
  backend.virtualClock().advance(0.3);
  // Asserted, not expected, because front() below needs an entry.
  ASSERT_EQ(backend.testWindowServer().shownAlerts().size(), 1);
  EXPECT_EQ(backend.testWindowServer().shownAlerts().front().informativeText,
            QStringLiteral("Failed to collect technical data. Please try again."));
  EXPECT_TRUE(lines().filter(QStringLiteral("Starting email composition")).isEmpty());
  // Puts a folder back at the home path in place of the blocking file.
  QFile::remove(home);
  QDir().mkpath(home);
}

TEST_F(TechnicalDataTest, ASettingsWindowThatCannotCloseStays) {
  delegateHost.createSettingsWindow();
  kit::Window* w = delegateHost.settingsWindow();
  // Clears the closable bit alone and leaves the window's other styles as they were.
  w->setStyleMask(w->styleMask() & ~kit::WindowStyle::closable);
  sending.closeSettingsWindows();
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(delegateHost.settingsWindow(), w);
  // The line is logged although this window stays open, so it does not prove a close; visibility
  // has to be checked separately.
  EXPECT_TRUE(lines().contains(QStringLiteral("Settings window: closed")));
}

}  // namespace
