/*
 * Sets a kit window up for the full-screen or the compact presentation, then holds it there
 * through one delegate. Each configure function writes identity, key policy, style, level and
 * frame and installs the delegate; from then on the window's events reach MainWindowDelegate,
 * which reads compactMode() anew on each move and resize and either saves the compact frame or
 * corrects the full-screen one. Screen lookups run through fallbacks and can still end empty.
 * Deferred steps that touch the window or the delegate check weak pointers first, since either may
 * be gone by then.
 */
#include "window/main_window_configuration.h"

#include "catalogue/app_manager.h"
#include "kit/application.h"
#include "kit/backend.h"
#include "kit/layer.h"
#include "kit/view.h"
#include "settings/settings_helpers.h"
#include "settings/settings_manager.h"
#include "window/compact_window_frame.h"
#include "window/full_screen_presentation_controller.h"

#include <QPointer>
#include <QtDebug>
#include <cmath>

namespace {

QString rectText(const QRectF& r) {
  return QStringLiteral("(%1, %2, %3, %4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

std::optional<kit::ScreenInfo> preferenceScreen(const SettingsManager& settings) {
  return settings.tilefoldOpeningScreenPreference() == TilefoldOpeningScreenPreference::mainScreen
             ? mainDisplayScreen()
             : activeScreenUnderMouse();
}

// The collection-behaviour edits every main window gets.
void applyCollectionBehavior(kit::Window& window, quint32 base) {
  using namespace kit::CollectionBehavior;
  // Bits not named here pass through from base, which is how fullScreenPrimary survives for the
  // full-screen window: managed | fullScreenPrimary comes out as moveToActiveSpace | stationary |
  // fullScreenPrimary.
  quint32 b = base;
  b |= moveToActiveSpace;
  b &= ~(managed | transient);
  b |= stationary;
  window.setCollectionBehavior(b);
}

void logConfiguration(const char* who, const kit::Window& window) {
  const auto yes = [](bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); };
  qInfo().noquote() << QString::fromLatin1(who) + QStringLiteral(" - Window configuration:");
  qInfo().noquote() << QStringLiteral("- Can become key: ") + yes(window.canBecomeKeyWindow());
  qInfo().noquote() << QStringLiteral("- Can become main: ") + yes(window.canBecomeMainWindow());
  qInfo().noquote() << QStringLiteral("- Is key: ") + yes(window.isKeyWindow());
  qInfo().noquote() << QStringLiteral("- Is main: ") + yes(window.isMainWindow());
  qInfo().noquote() << QStringLiteral("- Window delegate set: ") + yes(window.delegate() != nullptr);
}

// Borderless windows cannot take the keyboard on their own; the launcher's can, in the
// presentation they were configured for.
void installKeyStatusPolicy(kit::Window& window, const SettingsManager& settings, bool launcherStyleWindow) {
  // The policy is stored in the window and can be asked after the settings object is gone; the
  // QPointer then reads null and only a titled window may become key.
  QPointer<const SettingsManager> guard(&settings);
  window.setKeyStatusPolicy([guard, launcherStyleWindow](const kit::Window& w) {
    const bool titled = (w.styleMask() & kit::WindowStyle::titled) != 0;
    if (!guard) return titled;
    // The settings are read at each query, not at install time, so a borderless full-screen window
    // stops qualifying as soon as compact mode is switched on.
    if (!launcherStyleWindow) return !guard->compactMode() || titled;
    if (guard->compactMode() && guard->macOSLauncherStyle()) return true;
    return titled;
  });
}

}  // namespace

QRectF fullScreenWindowFrame(const kit::ScreenInfo& screen) {
  const QRectF f = screen.frame;
  const QRectF v = screen.visibleFrame;
  // Differing heights make the window cover the whole screen, side strips included: a 1440 x 900
  // screen with a visible height of 875 gives 1440 x 900 even with a strip at the left.
  if (std::abs(v.height() - f.height()) >= 0.5) return f;
  if (std::abs(v.width() - f.width()) > 0.5 || std::abs(v.x() - f.x()) > 0.5) {
    // Only x and width come from the visible part. A 1440 x 900 screen whose visible frame is (80,
    // 0, 1360, 900) gives exactly that rectangle, so the 80 at the left stays uncovered.
    return {v.x(), f.y(), v.width(), f.height()};
  }
  return f;
}

std::optional<kit::ScreenInfo> preferenceFirstScreen(const SettingsManager& settings, const kit::Window& window) {
  if (auto s = preferenceScreen(settings)) return s;
  if (auto s = window.screen()) return s;
  return mainDisplayScreen();
}

std::optional<kit::ScreenInfo> windowFirstScreen(const SettingsManager& settings, const kit::Window& window) {
  // The preference can mean the screen under the mouse, so asking it first would let a frame
  // correction drag the window to whichever display the pointer is on.
  if (auto s = window.screen()) return s;
  if (auto s = preferenceScreen(settings)) return s;
  return mainDisplayScreen();
}

bool usesLauncherStyle(const SettingsManager& settings) {
  return settings.compactMode() && settings.macOSLauncherStyle();
}

QColor compactWindowBackgroundColor(const SettingsManager& settings) {
  return usesLauncherStyle(settings) ? QColor(0, 0, 0, 1) : QColor(Qt::transparent);
}

// --- MainWindowDelegate -------------------------------------------------------------------------

MainWindowDelegate::MainWindowDelegate(SettingsManager& settings, Actions actions, const AppManager* catalogue,
                                       const FullScreenPresentationController* presentation)
    : settings_(settings), actions_(std::move(actions)), catalogue_(catalogue), presentation_(presentation) {}

bool MainWindowDelegate::windowShouldClose(kit::Window& window) {
  qInfo().noquote() << QStringLiteral("MainWindowDelegate - Close button clicked, evaluating quit-on-close policy");
  // The window is told not to close in either case; the chosen action does the work. When quitting
  // is chosen but closeWindowAndQuit is empty, nothing happens: hiding is not a fallback.
  if (settings_.compactMode() && settings_.quitOnWindowClose()) {
    if (actions_.closeWindowAndQuit) actions_.closeWindowAndQuit(false);
  } else if (actions_.hideWindow) {
    actions_.hideWindow(window);
  }
  return false;
}

MainWindowDelegate::~MainWindowDelegate() {
  if (!kit::hasBackend()) return;
  // Both observers capture a bare this, so they have to be unregistered here. Blocks already
  // queued test alive_ instead, which expires together with the delegate.
  if (styleObserver_) kit::notificationCenter().removeObserver(*styleObserver_);
  if (screensObserver_) kit::notificationCenter().removeObserver(*screensObserver_);
}

void MainWindowDelegate::observeLauncherStyle(kit::Window& window) {
  if (styleObserver_) return;
  std::weak_ptr<kit::Window> weakWindow = window.weak_from_this();
  styleObserver_ = kit::notificationCenter().addObserver(QString(macOSLauncherStyleChangedNotification),
                                                         [this, weakWindow](const kit::Notification&) {
                                                           if (auto w = weakWindow.lock()) handleLauncherStyleChange(*w);
                                                         });
}

void MainWindowDelegate::handleLauncherStyleChange(kit::Window& window) {
  if (!settings_.compactMode()) return;
  const CompactAdjustmentState& state = compactAdjustmentState();
  // Read before the style is applied, so the height tests below judge the size from before the
  // change, whatever the new style mask does to the frame.
  const QRectF frame = window.frame();
  applyCompactWindowStyle(window, settings_);
  // A window above its smallest height, or one whose height is being adjusted, only changes style.
  if (frame.height() > window.minSize().height() + 1 || &window == state.compactAdjustmentWindow ||
      &window == state.collapsedCompactWindow) {
    return;
  }
  // A height of 121 or less already counts as the single row. A window at a minimum height of 300,
  // say, goes to 120 with x, y and width kept; turning the launcher style off does not grow it
  // back here.
  if (&window != state.expandedCompactWindow && usesLauncherStyle(settings_) && frame.height() > 121) {
    window.setFrame(QRectF(frame.x(), frame.y(), frame.width(), 120), true);
  }
}

void MainWindowDelegate::windowWillClose(kit::Window&) {
  qInfo().noquote() << QStringLiteral("MainWindowDelegate - Window will close");
  qInfo().noquote() << QStringLiteral("MainWindowDelegate - Window closed, but keeping app running for hot corners");
}

void MainWindowDelegate::windowDidBecomeKey(kit::Window&) {
  if (actions_.closeSettingsWindow) actions_.closeSettingsWindow();
}

void MainWindowDelegate::windowDidMove(kit::Window& window) {
  if (settings_.compactMode()) {
    compactFrameChanged(window, "moved");
    settings_.autoRefreshWallpaper(window.screen());
  } else {
    enforceFullScreenFrame(window);
  }
}

void MainWindowDelegate::windowDidResize(kit::Window& window) {
  if (settings_.compactMode()) compactFrameChanged(window, "resized");
  else enforceFullScreenFrame(window);
}

void MainWindowDelegate::windowDidChangeScreen(kit::Window& window) {
  if (!settings_.compactMode()) updateTopContentInset(window);
  settings_.autoRefreshWallpaper(window.screen());
}

void MainWindowDelegate::compactFrameChanged(kit::Window& window, const char* what) {
  // Only a window that is up is the user's choice; frames set while it is ordered out are ours.
  if (!window.isVisible()) return;
  const QRectF f = window.frame();
  qInfo().noquote() << QStringLiteral("CompactWindowAccessor - Window %1, saving position and size:").arg(QLatin1String(what));
  qInfo().noquote() << QStringLiteral("- Current frame: ") + rectText(f);
  CompactModeWindowFramePersistence::saveFrame(window, QStringLiteral("CompactWindowAccessor"),
                                               catalogue_);
}

void MainWindowDelegate::enforceFullScreenFrame(kit::Window& window) {
  // setFrame below can report a move or resize straight back to this delegate, which calls this
  // method again; the flag ends such nested calls. The mode is tested here too because a retry may
  // run after a switch to compact.
  if (isEnforcingFullScreenFrame_ || settings_.compactMode()) return;
  const auto screen = windowFirstScreen(settings_, window);
  if (!screen) return;
  const QRectF target = fullScreenWindowFrame(*screen);
  // A target covering the whole screen must match in position and size. When a side strip is left
  // free, matching size is enough and the position is not compared.
  const auto inPlace = [&] {
    if (target == screen->frame) return window.frame() == target;
    return window.frame().size() == target.size();
  };
  if (inPlace()) {
    failures_ = 0;
    return;
  }
  isEnforcingFullScreenFrame_ = true;
  qInfo().noquote() << QStringLiteral("NormalWindowAccessor - Correcting externally constrained frame ") +
                           rectText(window.frame()) + QStringLiteral(" -> ") + rectText(target);
  window.setFrame(target, true);
  isEnforcingFullScreenFrame_ = false;
  if (inPlace()) {
    failures_ = 0;
    return;
  }
  ++failures_;
  // Failures 1 to 20 each queue a retry and the 21st queues none; with retries alone that is about
  // 20 x 0.06 = 1.2 s. The count stays up until the frame is found in place, so a later move or
  // resize gets one correction attempt but no new series.
  if (failures_ > 20) {
    qInfo().noquote() << QStringLiteral("NormalWindowAccessor - Giving up frame correction after repeated external overrides");
    return;
  }
  qInfo().noquote() << QStringLiteral("NormalWindowAccessor - Frame correction overridden (attempt %1), retrying shortly").arg(failures_);
  std::weak_ptr<kit::Window> weakWindow = window.weak_from_this();
  std::weak_ptr<bool> alive = alive_;
  kit::mainQueue().after(0.06, [this, weakWindow, alive] {
    auto w = weakWindow.lock();
    if (w && !alive.expired()) enforceFullScreenFrame(*w);
  });
}

void MainWindowDelegate::followScreens(kit::Window& window) {
  // Replaced on each call, while the observer below is registered once: it reads this member when
  // it fires and so serves the window configured last.
  screensWindow_ = window.weak_from_this();
  updateTopContentInset(window);
  // Only the window this delegate still serves: a window given to another configuration since
  // then is not this one's to move.
  const auto stillServed = [this](const std::weak_ptr<kit::Window>& weak) -> std::shared_ptr<kit::Window> {
    auto w = weak.lock();
    return w && w->delegate() == this ? w : nullptr;
  };
  std::weak_ptr<bool> alive = alive_;
  kit::mainQueue().async([this, alive, stillServed, weak = screensWindow_] {
    if (alive.expired()) return;
    if (auto w = stillServed(weak)) enforceFullScreenFrame(*w);
  });
  if (screensObserver_) return;
  screensObserver_ = kit::notificationCenter().addObserver(kit::AppNotification::didChangeScreenParameters,
                                                           [this, stillServed](const kit::Notification&) {
    const auto w = stillServed(screensWindow_);
    if (!w) return;
    enforceFullScreenFrame(*w);
    updateTopContentInset(*w);
  });
}

void MainWindowDelegate::updateTopContentInset(kit::Window& window) {
  if (settings_.compactMode()) return;
  // With the menu bar hidden over the window (or being handed back as the program ends) the
  // screen's reserved strip is not what the grid must keep clear of.
  if (presentation_ && (presentation_->isActive() || presentation_->isTerminationPending())) return;
  const auto screen = windowFirstScreen(settings_, window);
  // The height of a menu bar or panel along the screen's top edge.
  const double inset = screen ? std::max(0.0, screen->visibleFrame.top() - screen->frame.top()) : 0.0;
  // An inset of 25 (frame top 0, visible top 25) against a stored 25.4 is dropped as unchanged,
  // which spares the grid a new layout for so small a difference.
  if (std::abs(inset - settings_.normalModeTopContentInset()) <= 0.5) return;
  // Assigned on a later turn: the grid lays itself out again for it, not in the middle of the
  // window's own configuration or frame change.
  std::weak_ptr<bool> alive = alive_;
  kit::mainQueue().async([this, alive, inset] {
    if (!alive.expired()) settings_.setNormalModeTopContentInset(inset);
  });
}

// --- Configurations -------------------------------------------------------------------------------

void configureFullScreenWindow(kit::Window& window, SettingsManager& settings, MainWindowDelegate& delegate) {
  if (window.identifier() != kMainWindowIdentifier) window.setIdentifier(kMainWindowIdentifier);
  window.setTitle(kMainWindowTitle);
  window.setReleasedWhenClosed(false);
  window.setCanHide(true);
  installKeyStatusPolicy(window, settings, false);
  window.setStyleMask(kit::WindowStyle::fullSizeContentView);
  applyCollectionBehavior(window, window.collectionBehavior() | kit::CollectionBehavior::fullScreenPrimary);
  window.setLevel(kit::WindowLevel::normal);
  const auto screen = preferenceFirstScreen(settings, window);
  // With no screen at all the frame is empty; the observer set up by followScreens corrects it
  // when a screen change brings one.
  window.setFrame(screen ? fullScreenWindowFrame(*screen) : QRectF(), true);
  window.setOpaque(false);
  window.setBackgroundColor(Qt::transparent);
  window.setHasShadow(false);
  // Comes before followScreens, whose queued check and observer skip a window that has some other
  // delegate.
  window.setDelegate(&delegate);
  delegate.followScreens(window);
  window.setAcceptsMouseMovedEvents(true);
  settings.autoRefreshWallpaper(window.screen());
  logConfiguration("NormalWindowAccessor", window);
}

void applyCompactWindowStyle(kit::Window& window, const SettingsManager& settings) {
  using namespace kit::WindowStyle;
  const bool launcher = usesLauncherStyle(settings);
  if (launcher) {
    // Applying an unchanged launcher style leaves the mask alone and posts no refocus. On a real
    // change the refocus waits for a later turn, when the layer, background and shadow below are
    // set too.
    if (window.styleMask() != (resizable | fullSizeContentView)) {
      window.setStyleMask(resizable | fullSizeContentView);
      kit::mainQueue().async([] { kit::notificationCenter().post(QStringLiteral("RefocusSearchField")); });
    }
  } else {
    window.setStyleMask(titled | closable | miniaturizable | resizable | fullSizeContentView);
  }
  if (kit::View* content = window.contentView()) {
    // The values for the titled style matter on a reused window: they take away the rounding and
    // clipping that the launcher style left on the layer.
    content->layer()->setCornerRadius(launcher ? kLauncherStyleCornerRadius : 0);
    content->layer()->setMasksToBounds(launcher);
  }
  window.setBackgroundColor(compactWindowBackgroundColor(settings));
  window.setHasShadow(true);
}

void configureCompactWindow(kit::Window& window, SettingsManager& settings, MainWindowDelegate& delegate,
                            bool keepTransparentUntilShown) {
  if (window.identifier() != kMainWindowIdentifier) window.setIdentifier(kMainWindowIdentifier);
  window.setTitle(kMainWindowTitle);
  window.setReleasedWhenClosed(false);
  window.setCanHide(true);
  auto screen = preferenceScreen(settings);
  if (!screen) screen = window.screen();
  if (!screen) screen = mainDisplayScreen();
  const QRectF visible = screen ? screen->visibleFrame : QRectF();
  const AppManager* catalogue = delegate.catalogue();
  QRectF restored;
  // A headless window takes only its width from storage, from the collapsed frame; otherwise width
  // and height both come from the saved full frame. With nothing saved the compact defaults stand
  // in.
  if (compactWindowIsHeadless(settings, catalogue)) {
    const auto collapsed = CompactModeWindowFramePersistence::loadCollapsedVisibleFrame();
    restored = CompactModeWindowFramePersistence::restoredFrame(screen, visible,
                                                                collapsed ? collapsed->width() : kCompactDefaultWidth);
  } else {
    const auto saved = CompactModeWindowFramePersistence::loadFrame();
    restored = CompactModeWindowFramePersistence::restoredFullFrame(
        screen, visible, saved ? saved->width() : kCompactDefaultWidth, saved ? saved->height() : kCompactDefaultHeight);
  }
  qInfo().noquote() << QStringLiteral("CompactWindowAccessor - Applying compact frame:");
  qInfo().noquote() << QStringLiteral("- Screen frame: ") + rectText(visible);
  qInfo().noquote() << QStringLiteral("- Restored frame: ") + rectText(restored);
  // Set before the delegate is installed, so a window new to this delegate does not report the
  // restored frame as a move or resize to be saved.
  window.setFrame(restored, true);
  installKeyStatusPolicy(window, settings, true);
  applyCompactWindowStyle(window, settings);
  // Overwrites instead of adding, so bits left by the full-screen setup, such as
  // fullScreenPrimary, are gone. After the next call the window has moveToActiveSpace |
  // stationary.
  window.setCollectionBehavior(kit::CollectionBehavior::moveToActiveSpace);
  applyCollectionBehavior(window, window.collectionBehavior());
  window.setLevel(kit::WindowLevel::floating);
  window.setOpaque(false);
  window.setMinSize(QSizeF(kCompactMinimumWidth, kCompactMinimumHeight));
  if (keepTransparentUntilShown) window.setAlphaValue(0);
  delegate.observeLauncherStyle(window);
  window.setDelegate(&delegate);
  window.setAcceptsMouseMovedEvents(true);
  settings.autoRefreshWallpaper(window.screen());
  logConfiguration("CompactWindowAccessor", window);
}
