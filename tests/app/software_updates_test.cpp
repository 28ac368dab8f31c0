// Updates and the App Management permission: the stand-in checks nothing and installs nothing,
// the automatic-check preferences, the compact-mode raise of update windows, and the permission
// for a program outside "/Applications/".

#include "app/software_updates.h"
#include "kit/application.h"
#include "kit/backend.h"
#include "kit/test_backend.h"
#include "kit/user_defaults.h"
#include "kit/window.h"
#include "kit/window_server_testing.h"
#include "settings/settings_manager.h"
#include "window/main_window_configuration.h"

#include <gtest/gtest.h>

namespace {

// Checks how update preferences, user-started checks and the App Management permission behave over
// a simulated backend. The update functions take the settings and the controller from the fixture,
// and their effects are read back from the defaults, the controller's counters, the recorded
// alerts and the window levels. The permission manager is built separately in each test with a
// program path and a privacy interface whose answers the test chooses. Window lifting is delayed,
// so those checks depend on advancing the virtual clock.
class SoftwareUpdatesTest : public ::testing::Test {
 protected:
  SoftwareUpdatesTest() : settings(backend.standardUserDefaults()) {}
  kit::UserDefaults& defaults() { return backend.standardUserDefaults(); }

  // Must stay ahead of settings: members are initialised in declaration order, and the settings
  // manager is constructed from this backend's defaults.
  kit::TestBackend backend;
  SettingsManager settings;
  SoftwareUpdateController controller;
  QStringList lines;
};

TEST_F(SoftwareUpdatesTest, AutomaticChecksMirrorTheSettingAndRunOncePerInstallation) {
  settings.setAutoCheckUpdatesDaily(false);
  configureAutomaticUpdates(settings, controller, defaults());
  EXPECT_FALSE(defaults().boolValue(SoftwareUpdateController::automaticChecksKey));
  // With the setting off, only the flag is mirrored; no interval is written and no check starts.
  EXPECT_FALSE(defaults().contains(SoftwareUpdateController::checkIntervalKey));
  EXPECT_EQ(controller.backgroundChecks(), 0);

  settings.setAutoCheckUpdatesDaily(true);
  // An interval that is already there must survive configuration, so 3600 is expected back rather
  // than the default.
  defaults().set(SoftwareUpdateController::checkIntervalKey, 3600.0);
  configureAutomaticUpdates(settings, controller, defaults());
  // Configuring again with the setting still on must not start a second background check.
  configureAutomaticUpdates(settings, controller, defaults());
  EXPECT_TRUE(defaults().boolValue(SoftwareUpdateController::automaticChecksKey));
  EXPECT_EQ(defaults().doubleValue(SoftwareUpdateController::checkIntervalKey), 3600.0);
  EXPECT_EQ(controller.backgroundChecks(), 1);

  // With the key gone, configuring fills in the default of 86400 seconds, one day.
  defaults().remove(SoftwareUpdateController::checkIntervalKey);
  configureAutomaticUpdates(settings, controller, defaults());
  EXPECT_EQ(defaults().doubleValue(SoftwareUpdateController::checkIntervalKey), 86400.0);
}

TEST_F(SoftwareUpdatesTest, AUserCheckReportsNoUpdateAndStartsNothing) {
  checkForUpdates(settings, controller);
  EXPECT_EQ(controller.userChecks(), 1);
  ASSERT_EQ(backend.testWindowServer().shownAlerts().size(), 1);
  EXPECT_EQ(backend.testWindowServer().shownAlerts().front().messageText, QStringLiteral("You're up to date"));
  // A check that finds nothing ends at the alert: no process is run and no URL is opened.
  EXPECT_TRUE(backend.recordingRunner().calls().isEmpty());
  EXPECT_TRUE(backend.testWindowServer().openedURLs().isEmpty());
}

TEST_F(SoftwareUpdatesTest, CompactModeLiftsUpdateWindowsButNeverTheLauncher) {
  auto update = kit::Window::create(QRectF(100, 100, 400, 200));
  update->setTitle(QStringLiteral("Software Update"));
  update->orderFront();
  auto launcher = kit::Window::create(QRectF(0, 0, 600, 400));
  launcher->setIdentifier(kMainWindowIdentifier);
  // Gives the launcher the same title as the update window, so matching by title alone would lift
  // it too.
  launcher->setTitle(QStringLiteral("Software Update"));
  launcher->orderFront();

  checkForUpdates(settings, controller);  // full screen: nothing is lifted
  // Longer than the 1.36 s that suffices in compact mode below, so a lift started by this check
  // would have shown by now.
  backend.virtualClock().advance(2);
  EXPECT_EQ(update->level(), kit::WindowLevel::normal);

  settings.setCompactMode(true);
  checkForUpdates(settings, controller);
  backend.virtualClock().advance(1.36);
  EXPECT_EQ(update->level(), kit::WindowLevel::floating);
  EXPECT_EQ(launcher->level(), kit::WindowLevel::normal);
}

TEST_F(SoftwareUpdatesTest, PermissionOutsideApplicationsIsGrantedWithoutAsking) {
  int preflights = 0;
  UpdatePermissionManager::PrivacyInterface privacy;
  // Would answer 1, which means denied, so the authorized status below cannot come from here. The
  // counter shows that it is not even asked for a path outside the applications folder.
  privacy.preflight = [&preflights]() -> std::optional<int> {
    ++preflights;
    return 1;
  };
  UpdatePermissionManager manager(QStringLiteral("/home/user/Downloads/tilefold"), privacy,
                                  [this](const QString& l) { lines << l; });
  EXPECT_EQ(manager.status(), UpdatePermissionManager::Status::authorized);
  manager.requestPermission();
  manager.refresh();  // unchanged: no line
  EXPECT_EQ(preflights, 0);
  // Construction, a request and a refresh leave a single line, because only a change of status is
  // logged.
  EXPECT_EQ(lines, QStringList({"UpdatePermissionManager: App Management status unknown → authorized"}));
}

TEST_F(SoftwareUpdatesTest, PermissionUnderApplicationsFollowsThePlatform) {
  struct Case {
    std::optional<int> answer;
    UpdatePermissionManager::Status status;
  };
  using S = UpdatePermissionManager::Status;
  // 0, 1 and 2 each have their own status; any other number, here 7, reads as unknown. The empty
  // answer leaves preflight unset, and a missing function gives unknown as well.
  for (const Case& c : {Case{0, S::authorized}, Case{1, S::denied}, Case{2, S::notDetermined}, Case{7, S::unknown},
                        Case{std::nullopt, S::unknown}}) {
    UpdatePermissionManager::PrivacyInterface privacy;
    if (c.answer) privacy.preflight = [c] { return c.answer; };
    UpdatePermissionManager manager(QStringLiteral("/Applications/Tilefold.app"), privacy, nullptr);
    // The status is already settled by construction, with no refresh in between. The -1 only
    // labels the case without an answer in a failure message.
    EXPECT_EQ(manager.status(), c.status) << c.answer.value_or(-1);
  }
  // Not determined without the request function: logged, still not determined.
  UpdatePermissionManager::PrivacyInterface privacy;
  privacy.preflight = [] { return std::optional<int>(2); };
  UpdatePermissionManager manager(QStringLiteral("/Applications/Tilefold.app"), privacy, [this](const QString& l) { lines << l; });
  // Only preflight is supplied, so the request cannot be made; it must also not leave the manager
  // marked as requesting.
  manager.requestIfNeeded();
  EXPECT_TRUE(lines.contains(QStringLiteral("UpdatePermissionManager: TCCAccessRequest unavailable")));
  EXPECT_EQ(manager.status(), S::notDetermined);
  EXPECT_FALSE(manager.isRequesting());
}

}  // namespace
