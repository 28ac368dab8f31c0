// Hiding, closing and quitting the launcher window.

#include "app/app_delegate.h"
#include "app/dock_wiring.h"
#include "app/program_shell_services.h"
#include "app/window_control.h"
#include "triggers/hot_corners_menu_bar.h"
#include "window/main_window_lookup.h"

#include "diagnostics/log_manager.h"
#include "kit/animation.h"
#include "kit/application.h"
#include "kit/backend.h"
#include "kit/transaction.h"
#include "kit/window.h"
#include "settings/settings_manager.h"
#include "settings/window_fade_state.h"

#include <QtDebug>

namespace {

// A plain close waits these 0.06 seconds and one more queue turn, then fades for kFadeDuration, so
// the window is gone after a little over 0.36 seconds.
constexpr double kHideDelay = 0.06;
constexpr double kFadeDuration = 0.3;
constexpr double kQuitWithoutWindowDelay = 0.3;
// The interval between alpha updates. A fade of 0.3 seconds gets about 18 of them; a late update
// makes the fade coarser, not longer, because progress is read from the clock.
constexpr double kAlphaStep = 1.0 / 60.0;

// These lines go to the system log, as the platform's window code writes them.
void systemLog(const QString& line) { qInfo().noquote() << line; }

QString yesNo(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }

// The window must already be owned by a shared_ptr, as shared_from_this requires. Callers keep the
// result only as a weak pointer, so queued work does not prolong the window's life.
std::shared_ptr<kit::Window> strong(kit::Window& window) { return window.shared_from_this(); }

}  // namespace

// Each step computes the alpha anew from the elapsed time: going from 1 to 0 in 0.3 seconds, the
// step at 0.15 seconds has t = 0.5 and sets 1 - curve(0.5). A zero duration calls `completion`
// before this function returns, so callers must be ready for that.
void animateWindowAlpha(const std::shared_ptr<kit::Window>& window, double target, double duration,
                        std::function<void()> completion) {
  if (duration <= 0) {
    window->setAlphaValue(target);
    if (completion) completion();
    return;
  }
  const double from = window->alphaValue();
  const double start = kit::clock().mediaTime();
  const auto curve = kit::TimingFunction::easeOut();
  // The timer's id is known only after the callback has been built, so both share this box,
  // through which the callback can cancel its own timer.
  auto timer = std::make_shared<kit::TimerId>(0);
  std::weak_ptr<kit::Window> weak = window;
  *timer = kit::mainQueue().every(kAlphaStep, [weak, from, target, start, duration, curve, timer, completion] {
    const double t = std::min(1.0, (kit::clock().mediaTime() - start) / duration);
    auto w = weak.lock();
    if (w) w->setAlphaValue(from + (target - from) * curve.value(t));
    // A window destroyed during the fade ends it early, and `completion` still runs. A completion
    // that needs the window must therefore check for it itself.
    if (t >= 1.0 || !w) {
      kit::mainQueue().cancel(*timer);
      if (completion) completion();
    }
  });
}

// Both objects are created on the first call and never deleted, so the returned reference stays
// valid even while other statics are being destroyed at exit.
WindowControl& WindowControl::shared() {
  static ProgramWindowHidingServices* services = new ProgramWindowHidingServices;
  static WindowControl* control = new WindowControl(SettingsManager::shared(), WindowFadeState::shared(), *services,
                                                    {[](const QString& line) { LogManager::shared().log(line); },
                                                     {},
                                                     {},
                                                     [] { return hotCornersMenuBar().isVisible(); },
                                                     [](bool on) { hotCornersMenuBar().setIsVisible(on); }});
  return *control;
}

WindowControl::WindowControl(SettingsManager& settings, WindowFadeState& fade, WindowHidingServices& services,
                             Dependencies dependencies)
    : settings_(settings), fade_(fade), services_(services), deps_(std::move(dependencies)) {}

// Work already queued is not cancelled here. Its closures hold a weak pointer to `alive_`, which
// expires with the members, and they test it before they touch `this`. New queued work needs the
// same test.
WindowControl::~WindowControl() { removeLaunchHoldClickMonitor(); }

void WindowControl::log(const QString& line) const {
  if (deps_.log) deps_.log(line);
}

void WindowControl::requestWindowFadeOut() {
  if (!fade_.shouldFadeOut()) fade_.setShouldFadeOut(true);
}

// Only the full-size launcher asks for the launchpad exit; compact mode passes false on either
// path.
void WindowControl::closeAfterAppLaunch() {
  const bool compact = settings_.compactMode();
  if (settings_.quitOnWindowClose()) closeWindowAndQuit(!compact);
  else closeMainWindow(!compact);
}

// The presenter is offered the close first, and the plain fade below runs only when it declines or
// there is no delegate or visible window. Renaming and drag mode end even if another close is
// already running.
void WindowControl::closeMainWindow(bool launchpadExit) {
  services_.endRenaming();
  services_.exitDragDropMode();
  if (settings_.isCloseAnimationInProgress) return;
  if (AppDelegate::shared()) {
    if (kit::Window* visible = findVisibleMainWindow()) {
      if (services_.beginTimedClose(*visible, launchpadExit, {})) return;
    }
  }
  // Blocks further closes through the check above until finishWindowHide, or the branch below that
  // finds no window, clears it.
  settings_.isCloseAnimationInProgress = true;
  requestWindowFadeOut();

  auto& app = kit::application();
  std::vector<kit::Window*> launcherWindows;
  for (kit::Window* w : app.windows()) {
    if (isLauncherTitledWindow(*w)) launcherWindows.push_back(w);
  }
  systemLog(QStringLiteral("SettingsManager - Found %1 Tilefold windows").arg(launcherWindows.size()));
  for (size_t i = 0; i < launcherWindows.size(); ++i) {
    const kit::Window* w = launcherWindows[i];
    systemLog(QStringLiteral("SettingsManager - Window %1: %2, isVisible: %3, isKeyWindow: %4, isMainWindow: %5")
                  .arg(i)
                  .arg(w->description(), yesNo(w->isVisible()), yesNo(w->isKeyWindow()), yesNo(w->isMainWindow())));
  }
  // The key window wins, then the main window, then the first visible launcher window. If a panel
  // with another title is key, for example, the launcher is still found as the main window.
  kit::Window* chosen = nullptr;
  if (kit::Window* key = app.keyWindow(); key && isLauncherTitledWindow(*key)) {
    chosen = key;
    systemLog(QStringLiteral("SettingsManager - Found focused Tilefold window to close: ") + key->description());
  } else if (kit::Window* main = app.mainWindow(); main && isLauncherTitledWindow(*main)) {
    chosen = main;
    systemLog(QStringLiteral("SettingsManager - Using main Tilefold window: ") + main->description());
  } else {
    for (kit::Window* w : launcherWindows) {
      if (w->isVisible()) {
        chosen = w;
        break;
      }
    }
    systemLog(QStringLiteral("SettingsManager - Using fallback visible window: ") +
              (chosen ? chosen->description() : QStringLiteral("none")));
  }
  // No finishWindowHide will follow, so its essential parts happen here: without the reset of the
  // flag, later closes would return early, and a launched application would keep waiting to come
  // forward.
  if (!chosen) {
    systemLog(QStringLiteral("SettingsManager - No Tilefold window found to close"));
    settings_.isCloseAnimationInProgress = false;
    services_.refreshFullScreenPresentation();
    services_.refreshLaunchpadDock();
    activatePendingLaunchedApp();
    return;
  }
  systemLog(QStringLiteral("SettingsManager - Closing window: ") + chosen->description());
  std::weak_ptr<kit::Window> weak = strong(*chosen);
  std::weak_ptr<bool> alive = alive_;
  kit::mainQueue().after(kHideDelay, [this, weak, alive] {
    if (alive.expired()) return;
    // Queued once more, so the fade never starts within the turn that asked for it.
    kit::mainQueue().async([this, weak, alive] {
      if (auto w = weak.lock(); w && !alive.expired()) fadeOutWindow(w);
    });
  });
}

// The same sequence as closeMainWindow for a window the caller has already chosen: no search, no
// launchpad exit, and the presenter is asked even without a delegate.
void WindowControl::hideWindow(kit::Window& window) {
  services_.endRenaming();
  services_.exitDragDropMode();
  if (settings_.isCloseAnimationInProgress) return;
  if (services_.beginTimedClose(window, false, {})) return;
  settings_.isCloseAnimationInProgress = true;
  requestWindowFadeOut();
  std::weak_ptr<kit::Window> weak = strong(window);
  std::weak_ptr<bool> alive = alive_;
  kit::mainQueue().after(kHideDelay, [this, weak, alive] {
    if (alive.expired()) return;
    kit::mainQueue().async([this, weak, alive] {
      if (auto w = weak.lock(); w && !alive.expired()) fadeOutWindow(w);
    });
  });
}

void WindowControl::fadeOutWindow(const std::shared_ptr<kit::Window>& window) {
  // During an interactive gesture the duration is zero, so the alpha drops to 0 at once and the
  // completion runs inside this call.
  const double duration = settings_.isInteractiveGestureSessionActive ? 0.0 : kFadeDuration;
  std::weak_ptr<kit::Window> weak = window;
  std::weak_ptr<bool> alive = alive_;
  animateWindowAlpha(window, 0.0, duration, [this, weak, alive] {
    if (alive.expired()) return;
    completeWindowFadeOut([this, weak] {
      if (auto w = weak.lock()) finishWindowHide(*w);
    });
  });
}

// The generation goes up first, so that clean-up still queued from an earlier hide becomes void.
// The window is ordered out before its alpha returns to 1, since the reverse order could flash it
// at full opacity; the next show then finds it opaque.
void WindowControl::finishWindowHide(kit::Window& window) {
  const int generation = ++settings_.hiddenWindowCleanupGeneration;
  kit::notificationCenter().post(QStringLiteral("HideSearchCaret"));
  window.orderOut();
  window.setAlphaValue(1.0);
  if (AppDelegate* delegate = AppDelegate::shared()) delegate->mainWindowDidHide();
  settings_.isCloseAnimationInProgress = false;
  activatePendingLaunchedApp();
  scheduleHiddenWindowCleanup(generation, window);
}

void WindowControl::scheduleHiddenWindowCleanup(int generation, kit::Window& window) {
  std::weak_ptr<kit::Window> weak = strong(window);
  std::weak_ptr<bool> alive = alive_;
  kit::mainQueue().async([this, alive, generation, weak] {
    if (!alive.expired()) resetLauncherStateAfterHide(generation, weak);
  });
}

// Runs a turn after the hide, by which time the launcher may be back. It stops if a newer hide has
// taken over (queued with 4, the counter now 5), if a window is visible again, or if a gesture or
// landing is active; otherwise the search text would vanish from a launcher in use.
void WindowControl::resetLauncherStateAfterHide(int generation, const std::weak_ptr<kit::Window>& weak) {
  if (generation != settings_.hiddenWindowCleanupGeneration) return;
  auto window = weak.lock();
  if (window && window->isVisible()) return;
  if (AppDelegate* delegate = AppDelegate::shared(); delegate && delegate->hasVisibleWindow()) return;
  if (services_.isGestureSessionOrLandingActive()) return;
  auto& center = kit::notificationCenter();
  center.post(QStringLiteral("ResetAppButtonState"));
  center.post(QStringLiteral("ClearSearchText"));
  kit::Transaction::withoutActions([this] { requestWindowFadeOut(); });
}

// Takes the first launcher window whether or not it is visible. With none, it quits after a short
// delay; otherwise the presenter's landing or the plain fade leads to the quit.
void WindowControl::closeWindowAndQuit(bool launchpadExit) {
  services_.endRenaming();
  kit::Window* target = nullptr;
  for (kit::Window* w : kit::application().windows()) {
    if (isLauncherTitledWindow(*w)) {
      target = w;
      break;
    }
  }
  std::weak_ptr<bool> alive = alive_;
  if (!target) {
    kit::mainQueue().after(kQuitWithoutWindowDelay, [this, alive] {
      if (!alive.expired()) terminate();
    });
    return;
  }
  // The presenter runs this after its landing has finished the hide. The Dock is handed back
  // before terminate, as on the fade's path.
  const bool taken = services_.beginTimedClose(*target, launchpadExit, [this, alive] {
    if (alive.expired()) return;
    services_.shutdownLaunchpadDock();
    terminate();
  });
  if (taken) return;
  requestWindowFadeOut();
  std::weak_ptr<kit::Window> weak = strong(*target);
  kit::mainQueue().async([this, weak, alive] {
    if (auto w = weak.lock(); w && !alive.expired()) fadeWindowOutAndQuit(w);
  });
}

// Does not go through finishWindowHide, as the program ends here: the launched application is
// therefore brought forward explicitly, before terminate. If the window disappears during the
// fade, the completion still runs and the program still quits.
void WindowControl::fadeWindowOutAndQuit(const std::shared_ptr<kit::Window>& window) {
  std::weak_ptr<bool> alive = alive_;
  animateWindowAlpha(window, 0.0, kFadeDuration, [this, alive] {
    if (alive.expired()) return;
    systemLog(QStringLiteral("SettingsManager - Simple fade out animation completed"));
    services_.shutdownLaunchpadDock();
    activatePendingLaunchedApp();
    terminate();
  });
}

// Quits only when `quitOnWindowClose` is set; otherwise it just hides. If the presenter declines,
// the hide is finished here, unless a close animation is running, which will finish it itself.
void WindowControl::quitAfterMissionControl() {
  if (!AppDelegate::shared()) return;
  kit::Window* window = findVisibleMainWindow();
  if (!window) return;
  if (!services_.closeWithoutAnimation(*window) && !settings_.isCloseAnimationInProgress) finishWindowHide(*window);
  if (settings_.quitOnWindowClose()) {
    services_.shutdownLaunchpadDock();
    terminate();
  }
}

// Off the main thread it only queues itself there, since the window lookup and the presenter
// belong to the main thread.
void WindowControl::closeWindowForShortcut() {
  if (!kit::mainQueue().isMainThread()) {
    std::weak_ptr<bool> alive = alive_;
    kit::mainQueue().async([this, alive] {
      if (!alive.expired()) closeWindowForShortcut();
    });
    return;
  }
  if (AppDelegate::shared()) {
    if (kit::Window* window = findVisibleMainWindow(); window && services_.beginTimedClose(*window, false, {})) return;
  }
  // Reached when no window is visible or the presenter declines. It only raises the fade flag;
  // this method itself neither animates nor orders out a window.
  requestWindowFadeOut();
}

void WindowControl::terminate() { kit::application().terminate(); }
