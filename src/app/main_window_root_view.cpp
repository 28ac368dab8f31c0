#include "app/main_window_root_view.h"

#include "app/launch_presentation_gate.h"
#include "app/shell_menus_and_windows.h"
#include "app/shell_services.h"
#include "app/window_control.h"
#include "grid/folder_zoom_markers.h"
#include "kit/animation.h"
#include "kit/application.h"
#include "kit/backend.h"
#include "kit/transaction.h"
#include "kit/window.h"
#include "listview/launcher_window_background.h"
#include "settings/settings_manager.h"
#include "settings/window_fade_state.h"
#include "window/main_window_lookup.h"
#include "window/window_backgrounds.h"

#include <QPointer>

namespace {
constexpr double kRevealDuration = 0.3;
// In the compact launcher-style window until its own background exists: a plain fill that the
// titles stand out on (dark under white titles, light under black ones).
const QColor kPlainDarkBackground(16, 18, 26, 214);
const QColor kPlainLightBackground(236, 237, 241, 235);
// The grid's smallest frame in each presentation.
constexpr QSizeF kCompactGridMinimum(600, 120);
constexpr QSizeF kFullScreenGridMinimum(800, 600);
}  // namespace

MainWindowRootView::MainWindowRootView(bool isCompact, SettingsManager& settings, WindowFadeState& fade,
                                       LaunchPresentationGate& gate, WindowControl& control,
                                       ShellServices& services, ShellMenusAndWindows& menus,
                                       const AppManager* catalogue,
                                       const FullScreenPresentationController* presentation)
    : isCompact_(isCompact),
      settings_(settings),
      fade_(fade),
      gate_(gate),
      services_(services),
      windowDelegate_(settings, {[&control](kit::Window& w) { control.hideWindow(w); },
                                 [&control](bool launchpadExit) { control.closeWindowAndQuit(launchpadExit); },
                                 [&menus] { menus.closeSettingsWindow(); }},
                      catalogue, presentation) {
  background_ = kit::Layer::create(QStringLiteral("background"));
  layer()->addSublayer(background_);
  styleBackground_ = std::make_shared<MainWindowBackgroundView>(settings_);
  addSubview(styleBackground_);
  if (!isCompact_) {
    styleLayer_ = std::make_shared<StyleBackgroundLayer>(settings_);
    addSubview(styleLayer_);
  }
  // The folder zoom takes the grid's layers from after this marker, leaving the background out.
  gridStartMarker_ = std::make_shared<FolderZoomGridStartMarkerView>();
  addSubview(gridStartMarker_);
  gridHost_ = std::make_shared<kit::View>();
  addSubview(gridHost_);
  shownObserver_ = kit::notificationCenter().addObserver(QStringLiteral("TilefoldWindowShown"),
                                                         [this](const kit::Notification&) { windowShown(); });
  fadeConnection_ = QObject::connect(&fade_, &WindowFadeState::shouldFadeOutChanged, [this](bool) { update(); });
  insetConnection_ = settings_.observe({SettingName::normalModeTopContentInset}, &settings_, [this] { setNeedsLayout(); });
  textColorConnection_ = settings_.observe({SettingName::textColorStyle, SettingName::compactMode,
                                            SettingName::macOSLauncherStyle, SettingName::isSystemAppearanceDark},
                                           &settings_, [this] { update(); });
  kit::Transaction::withoutActions([this] { update(); });
}

MainWindowRootView::~MainWindowRootView() {
  if (kit::hasBackend()) kit::notificationCenter().removeObserver(shownObserver_);
  QObject::disconnect(fadeConnection_);
  QObject::disconnect(insetConnection_);
  QObject::disconnect(textColorConnection_);
}

kit::View* MainWindowRootView::launcherBackground() const { return launcherBackground_.get(); }

double MainWindowRootView::contentOpacity() const {
  if (fade_.shouldFadeOut()) return 0.0;
  return isVisible_ ? 1.0 : 0.0;
}

double MainWindowRootView::revealDuration() const {
  return settings_.isInteractiveGestureSessionActive ? 0.0 : kRevealDuration;
}

void MainWindowRootView::setGridView(kit::ViewPtr grid) {
  gridHost_->removeFromSuperview();
  gridHost_ = std::move(grid);
  addSubview(gridHost_);
  setNeedsLayout();
  // A new grid takes the content's current opacity at once: one coming into a root that has
  // not appeared yet must not be drawn fading out.
  kit::Transaction::withoutActions([this] { update(); });
}

void MainWindowRootView::layout() {
  kit::Transaction::withoutActions([this] {
    const QRectF b = bounds();
    background_->setFrame(b);
    styleBackground_->setFrame(b);
    if (styleLayer_) styleLayer_->setFrame(b);
    if (launcherBackground_) launcherBackground_->setFrame(b);
    gridStartMarker_->setFrame(folderZoomMarkerFrame(b.center()));
    const QSizeF minimum = isCompact_ ? kCompactGridMinimum : kFullScreenGridMinimum;
    const double top = isCompact_ ? 0.0 : settings_.normalModeTopContentInset();
    gridHost_->setFrame(QRectF(0, top, std::max(minimum.width(), b.width()), std::max(minimum.height(), b.height() - top)));
  });
}

void MainWindowRootView::update() {
  const double o = contentOpacity();
  // In full screen with the Launchpad entrance the background fades with the content.
  const bool backgroundFollows = !isCompact_ && settings_.launchAnimationStyle() == LaunchAnimationStyle::launchpadEntrance;
  kit::Transaction::Scope scope;
  kit::Transaction::setAnimationDuration(revealDuration());
  kit::Transaction::setAnimationTimingFunction(kit::TimingFunction::easeInEaseOut());
  background_->setOpacity(backgroundFollows ? o : 1.0);
  styleBackground_->layer()->setOpacity(backgroundFollows ? o : 1.0);
  if (styleLayer_) styleLayer_->layer()->setOpacity(o);
  {
    kit::Transaction::Scope still;
    kit::Transaction::setDisableActions(true);
    background_->setBackgroundColor(settings_.effectiveTextColorStyle() ? kPlainDarkBackground : kPlainLightBackground);
    // The compact launcher style draws its own background, placed once as the first row.
    const bool launcher = isCompact_ && settings_.compactMode() && settings_.macOSLauncherStyle();
    if (launcher && !launcherBackground_) {
      launcherBackground_ = std::make_shared<MacOSLauncherWindowBackground>();
      insertSubview(launcherBackground_, 0);
      launcherBackground_->setFrame(bounds());
    } else if (!launcher && launcherBackground_) {
      launcherBackground_->removeFromSuperview();
      launcherBackground_.reset();
    }
    if (launcherBackground_) {
      launcherBackground_->setDark(settings_.isSystemAppearanceDark());
      launcherBackground_->update();
    }
    // The stand-in fill stays hidden: the launcher style has its own background now.
    background_->setHidden(true);
  }
  gridHost_->layer()->setOpacity(o);
}

void MainWindowRootView::setVisibleState(bool visible) {
  if (isVisible_ == visible) return;
  isVisible_ = visible;
  update();
}

void MainWindowRootView::viewDidMoveToWindow() {
  kit::Window* w = window();
  if (!w || w == configuredWindow_) return;
  configuredWindow_ = w;
  // The main view is shown: the backgrounds get their pictures (each step returns at once when
  // there is nothing to do).
  settings_.prepareWallpaperSnapshotsIfNeeded();
  settings_.primeCustomPictureImage();
  if (isCompact_) {
    const bool keepTransparent = !w->isVisible() && !gate_.hasOpened(w);
    configureCompactWindow(*w, settings_, windowDelegate_, keepTransparent);
  } else {
    configureFullScreenWindow(*w, settings_, windowDelegate_);
  }
  setNeedsLayout();
  // The first window in the list that is a main window, visible or not, is the one held.
  kit::Window* held = nullptr;
  for (kit::Window* candidate : kit::application().windows()) {
    if (isMainWindow(*candidate)) {
      held = candidate;
      break;
    }
  }
  std::weak_ptr<kit::View> self = weak_from_this();
  // Until it first appears the held window shows nothing of its own (its content is hidden and
  // clear): it draws no frames meanwhile, which leaves the main thread and the display server to
  // the launch, and it draws again just before the reveal.
  std::weak_ptr<kit::Window> heldWindow;
  if (held && !gate_.hasOpened(held)) {
    held->disableFlushWindow();
    heldWindow = held->weak_from_this();
  }
  gate_.holdFirstAppearance(held, [self, heldWindow] {
    if (auto w = heldWindow.lock()) w->enableFlushWindow();
    if (auto view = std::static_pointer_cast<MainWindowRootView>(self.lock())) view->reveal();
  });
}

void MainWindowRootView::reveal() {
  // The presenter fades the window in; without it the window's alpha comes up here.
  if (!services_.fadeInMainWindow()) {
    if (kit::Window* w = findVisibleMainWindow(); w && w->alphaValue() < 1.0) {
      animateWindowAlpha(w->shared_from_this(), 1.0, revealDuration(), {});
    }
  }
  setVisibleState(true);
  kit::notificationCenter().post(QStringLiteral("TriggerLaunchAnimation"));
}

void MainWindowRootView::windowShown() {
  if (fade_.shouldFadeOut()) fade_.setShouldFadeOut(false);
  setVisibleState(true);
  kit::notificationCenter().post(QStringLiteral("TriggerLaunchAnimation"));
}
