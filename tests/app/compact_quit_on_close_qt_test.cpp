// Quitting after a launch in compact mode with quit-on-close on, on the Qt backend: the window
// fades to alpha 0 and is left on screen, and the program still ends, after its shutdown steps.

#include "fake_shell_services.h"

#include "app/window_control.h"
#include "kit/application.h"
#include "kit/backend.h"
#include "kit/notification_center.h"
#include "kit/window.h"
#include "settings/settings_manager.h"
#include "settings/window_fade_state.h"
#include "support/qt_backend_fixture.h"
#include "window/main_window_configuration.h"

#include <QTimer>
#include <gtest/gtest.h>

namespace {

TEST(CompactQuitOnCloseQtTest, TheFadedWindowStaysOnScreenAndTheProgramEnds) {
  TemporaryHome home;
  InstalledQtBackend qt;
  {
    SettingsManager settings(kit::standardUserDefaults());
    settings.setCompactMode(true);
    settings.setQuitOnWindowClose(true);
    WindowFadeState fade;
    FakeShellServices shell;
    WindowControl control(settings, fade, shell, {{}, home.path() + QStringLiteral("/autostart"), QStringLiteral("/opt/tilefold/bin/tilefold")});
    QStringList steps;
    shell.on.shutdownLaunchpadDock = [&steps] { steps << QStringLiteral("Dock handed back"); };
    const kit::ObserverToken observer = kit::notificationCenter().addObserver(
        kit::AppNotification::willTerminate, [&steps](const kit::Notification&) { steps << QStringLiteral("will terminate"); });

    // Its close button quits in this mode, through the same close; it never just closes.
    MainWindowDelegate windowDelegate(settings, {[&control](kit::Window& w) { control.hideWindow(w); },
                                                 [&control](bool launchpadExit) { control.closeWindowAndQuit(launchpadExit); },
                                                 {}});
    auto window = kit::Window::create(QRectF(200, 150, 800, 600));
    window->setTitle(kMainWindowTitle);
    window->setDelegate(&windowDelegate);
    window->setLevel(kit::WindowLevel::floating);
    window->makeKeyAndOrderFront();

    QTimer::singleShot(0, [&control] { control.closeAfterAppLaunch(); });
    EXPECT_EQ(runEventLoopUntilExit(), std::optional(0));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->alphaValue(), 0.0);
    EXPECT_EQ(steps, (QStringList{QStringLiteral("Dock handed back"), QStringLiteral("will terminate")}));
    kit::notificationCenter().removeObserver(observer);
    window->setDelegate(nullptr);
  }
}

}  // namespace
