/*
 * Shows the onboarding window and carries out what the user chose on its pages. Both first-start
 * entry points share one flag, so the initial showing happens once, and both end in
 * showOnboardingWindow, which reuses a living window or builds a new one. Ways out go through
 * fadeOnboardingWindow, whose completion runs the closed handler (records onboarding as completed,
 * releases the window) and then the caller's follow-up, such as a change of mode and a relaunch.
 * Callbacks that use the object later hold a weak `alive_` and do nothing once it is destroyed.
 */
#include "app/onboarding_presentation.h"

#include "app/window_control.h"
#include "kit/application.h"
#include "kit/backend.h"
#include "kit/localized.h"
#include "kit/main_queue.h"
#include "kit/notification_center.h"
#include "kit/screens.h"
#include "kit/user_defaults.h"
#include "kit/view.h"
#include "kit/window.h"
#include "settings/settings_helpers.h"
#include "settings/settings_manager.h"
#include "window/main_window_lookup.h"

#include <algorithm>
#include <cmath>

namespace {

OnboardingPresentation* sharedPresentation = nullptr;

// The window sits this far above the centre, but only on a screen that reaches both minimums
// below.
constexpr double kLift = 15;
constexpr double kLiftMinimumWidth = 1496;
constexpr double kLiftMinimumHeight = 967;
// Added to the Dock's tile size to get the strip to keep free: a tile size of 48 gives 63. The
// default below applies when no tile size is stored.
constexpr double kDockMargin = 15;
constexpr double kDefaultDockInset = 63;

}  // namespace

// The close button fades the window out instead of closing it.
class OnboardingWindowDelegate : public kit::WindowDelegate {
 public:
  explicit OnboardingWindowDelegate(std::function<void()> onClose) : onClose_(std::move(onClose)) {}
  // Refuses the close so that the window survives until the fade has ended; the closed handler
  // then closes it, after detaching this delegate.
  bool windowShouldClose(kit::Window&) override {
    if (onClose_) onClose_();
    return false;
  }

 private:
  std::function<void()> onClose_;
};

OnboardingPresentation* OnboardingPresentation::shared() { return sharedPresentation; }

OnboardingPresentation::OnboardingPresentation(SettingsManager& settings, Hooks hooks)
    : settings_(settings), hooks_(std::move(hooks)) {
  sharedPresentation = this;
  std::weak_ptr<bool> alive = alive_;
  // Wraps an action so that it does nothing if the pages' view calls it after this object is gone.
  const auto guarded = [this, alive](auto work) {
    return [this, alive, work] {
      if (!alive.expired()) work(this);
    };
  };
  actions_.onFinish = guarded([](OnboardingPresentation* self) {
    // Read before the fade, so the follow-up acts on the choice as it stood at the click.
    const bool full = self->wantsFullScreen();
    std::weak_ptr<bool> a = self->alive_;
    self->fadeOnboardingWindow([self, a, full] {
      if (!a.expired() && full) self->finishOnboardingInFullScreenMode();
    });
  });
  actions_.onSetUpWallpaperAccess = guarded([](OnboardingPresentation* self) {
    const bool full = self->wantsFullScreen();
    std::weak_ptr<bool> a = self->alive_;
    self->fadeOnboardingWindow([self, a, full] {
      if (!a.expired()) self->grantWallpaperAccessAfterOnboarding(full);
    });
  });
  actions_.onFinishInCompactMode = guarded([](OnboardingPresentation* self) { self->finishOnboardingInCompactMode(); });
  actions_.onRequestAutomaticImport = [] {
    kit::notificationCenter().post(QStringLiteral("OnboardingAutomaticAppleLaunchpadImportRequested"));
  };
  actions_.onRequestManualImport = [] {
    kit::notificationCenter().post(QStringLiteral("OnboardingManualAppleLaunchpadImportRequested"));
  };
}

OnboardingPresentation::~OnboardingPresentation() {
  if (sharedPresentation == this) sharedPresentation = nullptr;
  // The delegate is owned by this object, so a window that outlives it must not keep the pointer.
  if (window_) window_->setDelegate(nullptr);
}

void OnboardingPresentation::log(const QString& line) const {
  if (hooks_.log) hooks_.log(line);
}

void OnboardingPresentation::handleWindowReadyToShow() {
  log(QStringLiteral("LAUNCH: TilefoldWindowReadyToShow received → configure auto updates / onboarding"));
  // Comes before the onboarding check, so the updater is configured even when onboarding was
  // completed long ago.
  if (!hasConfiguredAutoUpdatesFromWindowReady_) {
    hasConfiguredAutoUpdatesFromWindowReady_ = true;
    if (hooks_.configureAutomaticUpdates) hooks_.configureAutomaticUpdates();
  }
  if (hasPresentedInitialOnboarding_ || settings_.hasCompletedOnboarding()) return;
  hasPresentedInitialOnboarding_ = true;
  log(QStringLiteral("LAUNCH: Presenting initial onboarding"));
  presentInitialOnboarding(true);
}

void OnboardingPresentation::checkInitialOnboarding() {
  if (hasPresentedInitialOnboarding_ || settings_.hasCompletedOnboarding()) return;
  // With no window visible yet, the flag stays unset and a later call can still present the
  // onboarding.
  if (!isMainWindowVisible() && !(hooks_.hasVisibleWindow && hooks_.hasVisibleWindow())) return;
  hasPresentedInitialOnboarding_ = true;
  log(QStringLiteral("LAUNCH: Presenting initial onboarding"));
  presentInitialOnboarding(true);
}

void OnboardingPresentation::presentInitialOnboarding(bool reset) {
  std::weak_ptr<bool> alive = alive_;
  kit::mainQueue().async([this, alive, reset] {
    if (!alive.expired()) showOnboardingWindow(reset);
  });
}

void OnboardingPresentation::showOnboardingWindow(bool reset) {
  // The model outlives the window, so without a reset the pages reopen where they were left.
  if (reset) {
    model_.setNavigationDirection(OnboardingModel::NavigationDirection::forward);
    model_.setCurrentPage(0);
  }
  if (window_) {
    // A window already on screen stays where the user moved it; a hidden one is centred again.
    if (!window_->isVisible()) positionOnboardingWindow(*window_);
    window_->makeKeyAndOrderFront();
    kit::application().activate(true);
    return;
  }
  using namespace kit::WindowStyle;
  auto window = kit::Window::create(QRectF(0, 0, contentWidth, contentHeight), titled | closable);
  window->setTitle(kit::localized("Onboarding", "Welcome to Tilefold", "Onboarding window title"));
  window->setReleasedWhenClosed(false);
  window->setLevel(kit::WindowLevel::floating);

  std::weak_ptr<bool> alive = alive_;
  // Moving `window_` out leaves it null, so the next showing builds a new window and a second call
  // finds nothing to close.
  onboardingClosedHandler_ = [this, alive] {
    if (alive.expired()) return;
    settings_.setHasCompletedOnboarding(true);
    if (auto released = std::move(window_)) {
      released->setDelegate(nullptr);
      // The next showing builds a new window: the application lets go of this one.
      released->setReleasedWhenClosed(true);
      released->close();
    }
  };
  windowDelegate_ = std::make_unique<OnboardingWindowDelegate>([this, alive] {
    if (!alive.expired()) fadeOnboardingWindow({});
  });
  window->setDelegate(windowDelegate_.get());

  // Starts the pages from the stored mode; wantsFullScreen later compares the two to detect a
  // change.
  model_.setPrefersCompactMode(settings_.compactMode());
  kit::ViewPtr content = hooks_.makeView ? hooks_.makeView(model_, actions_) : nullptr;
  if (!content) content = std::make_shared<kit::View>(QRectF(0, 0, contentWidth, contentHeight));
  // The content's own size is its fitting size; the window fits itself to it.
  const QSizeF fitting = content->frame().size();
  window->setContentView(content);
  window_ = window;
  if (fitting.width() > 0 && fitting.height() > 0 && fitting != window->frame().size()) {
    window->setFrame(QRectF(window->frame().topLeft(), fitting), true);
  }
  // Must follow the resize, since centring uses the window's final size.
  positionOnboardingWindow(*window);
  window->makeKeyAndOrderFront();
  kit::application().activate(true);
}

// Without a window the follow-up runs at once, before this returns. Otherwise it runs after the
// fade, once the closed handler has saved completion, so a relaunch in the follow-up comes after
// that record.
void OnboardingPresentation::fadeOnboardingWindow(std::function<void()> followUp) {
  if (!window_) {
    if (followUp) followUp();
    return;
  }
  std::weak_ptr<bool> alive = alive_;
  // This copy keeps the window alive through the animation and while the closed handler drops
  // `window_`.
  auto window = window_;
  animateWindowAlpha(window, 0.0, fadeDuration, [this, alive, window, followUp = std::move(followUp)] {
    if (alive.expired()) return;
    window->orderOut();
    window->setAlphaValue(1.0);
    if (onboardingClosedHandler_) onboardingClosedHandler_();
    if (followUp) followUp();
  });
}

// True when the stored mode is compact and the pages now ask for the other one.
bool OnboardingPresentation::wantsFullScreen() const { return settings_.compactMode() && !model_.prefersCompactMode(); }

void OnboardingPresentation::finishOnboardingInFullScreenMode() {
  if (!settings_.compactMode()) return;
  log(QStringLiteral("ONBOARDING: Finish in full screen mode → relaunch"));
  // Stored before the relaunch, so that the next start reads the new mode.
  settings_.setCompactMode(false);
  if (hooks_.relaunch) hooks_.relaunch();
}

void OnboardingPresentation::finishOnboardingInCompactMode() {
  if (settings_.compactMode()) {
    fadeOnboardingWindow({});
    return;
  }
  log(QStringLiteral("ONBOARDING: Finish in compact mode → relaunch"));
  std::weak_ptr<bool> alive = alive_;
  // The mode changes only after the fade, so the window is gone before the setting flips and the
  // program relaunches.
  fadeOnboardingWindow([this, alive] {
    if (alive.expired()) return;
    settings_.setCompactMode(true);
    if (hooks_.relaunch) hooks_.relaunch();
  });
}

void OnboardingPresentation::grantWallpaperAccessAfterOnboarding(bool wantsFullScreen) {
  std::weak_ptr<bool> alive = alive_;
  // The relaunch waits for this callback, which carries no result, so it does not depend on what
  // the user answered.
  settings_.grantWallpaperFolderAccess([this, alive, wantsFullScreen] {
    if (alive.expired()) return;
    if (wantsFullScreen) finishOnboardingInFullScreenMode();
  });
}

// --- Placement -------------------------------------------------------------------------------------------

bool OnboardingPresentation::isMainWindowVisible() { return findVisibleMainWindow() != nullptr; }

// A visible frame cut at the left, right or bottom by more than 1 is returned as it is; a cut at
// the top alone does not count. For a 1920 × 1080 screen whose visible frame starts at y 25 and is
// 1055 high, a bottom Dock with tile size 48 leaves a height of 992.
QRectF OnboardingPresentation::dockFreeVisibleFrame(const kit::ScreenInfo& screen) {
  const QRectF visible = screen.visibleFrame;
  const QRectF full = screen.frame;
  // The desktop already keeps a panel out of the visible frame.
  if (visible.bottom() < full.bottom() - 1 || visible.left() > full.left() + 1 || visible.right() < full.right() - 1) {
    return visible;
  }
  // The Dock's domain is the stand-in's, kept in this process: its values are current.
  kit::UserDefaults& dock = kit::backend().userDefaults(QStringLiteral("com.apple.dock"));
  if (dock.typedBool(QStringLiteral("autohide")).value_or(false)) return visible;
  // No Accessibility here to ask where the Dock's list is: only the first screen carries it.
  const auto screens = kit::backend().screens().screens();
  if (screens.empty() || screens.front().number != screen.number) return visible;
  const QString orientation = dock.typedString(QStringLiteral("orientation")).value_or(QStringLiteral("bottom"));
  const auto tileSize = dock.typedDouble(QStringLiteral("tilesize"));
  const double inset = tileSize ? *tileSize + kDockMargin : kDefaultDockInset;
  // A Dock on the left moves the left edge as well as narrowing the area; one on the right just
  // narrows it. Any other value is treated as bottom.
  if (orientation == QStringLiteral("left")) {
    return QRectF(visible.left() + inset, visible.top(), std::max(visible.width() - inset, 0.0), visible.height());
  }
  if (orientation == QStringLiteral("right")) {
    return QRectF(visible.left(), visible.top(), std::max(visible.width() - inset, 0.0), visible.height());
  }
  return QRectF(visible.left(), visible.top(), visible.width(), std::max(visible.height() - inset, 0.0));
}

// Prefers the screen of the visible main window, then falls back twice; with no screen at all the
// window stays where it is.
void OnboardingPresentation::positionOnboardingWindow(kit::Window& window) {
  std::optional<kit::ScreenInfo> screen;
  if (kit::Window* main = findVisibleMainWindow()) screen = main->screen();
  if (!screen) screen = kit::backend().screens().mainScreen();
  if (!screen) screen = mainDisplayScreen();
  if (!screen) return;
  const QRectF area = dockFreeVisibleFrame(*screen);
  const double lift =
      screen->frame.width() >= kLiftMinimumWidth && screen->frame.height() >= kLiftMinimumHeight ? kLift : 0;
  const QSizeF size = window.frame().size();
  // Since y grows downwards, subtracting the lift raises the window. In a free area 1920 wide and
  // 992 high from y 25, a 700 × 490 window with a lift of 15 lands at x 960 - 350 = 610 and y 521
  // - 245 - 15 = 261.
  window.setFrameOrigin(QPointF(std::round(area.center().x() - size.width() / 2),
                                std::round(area.center().y() - size.height() / 2 - lift)));
}
