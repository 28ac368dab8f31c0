/*
 * Builds a glass background from three stacked parts and keeps them in step with one stored
 * configuration. configure() stores the values, makes a new glass pane when the material differs,
 * and hands over to applyGlass(), which sets frames, material or variant, and radius, and ends in
 * applyTintAndDensity(). Notifications, the desktop's appearance and a repeating timer lead back
 * to applyGlass(), so it must bear being called many times a second. Deferred callbacks hold
 * alive_ weakly and do nothing once the view is gone.
 */
#include "window/real_liquid_glass_effect_view.h"

#include "diagnostics/folder_zoom_diagnostics.h"
#include "diagnostics/launcher_glass_diagnostics.h"
#include "diagnostics/type_names.h"
#include "kit/appearance.h"
#include "kit/application.h"
#include "kit/backend.h"
#include "kit/clock.h"
#include "kit/system_view_class.h"
#include "kit/visual_effect_view.h"
#include "kit/window.h"
#include "settings/settings_helpers.h"

#include <algorithm>
#include <typeinfo>

namespace {

// Below this a density sheet or a tint would not show.
constexpr double kInvisible = 0.001;
// Seconds between two ticks of the lock timer, about twelve a second.
constexpr double kLockInterval = 0.08;
// Least media time, in seconds, between two "window shown" dumps of the same view.
constexpr double kShownTraceInterval = 3.0;
// A folder box's glass is traced once its size has settled for a moment.
constexpr double kFolderGlassTraceDelay = 0.3;
// Limits for the folder trace: depth of the layer tree, number of layer lines, and characters kept
// of a glass view's type name.
constexpr int kTraceDepth = 10, kTraceLines = 120, kGlassNameLength = 48;

// A view that never takes the mouse: the density sheet and the tint lie over the glass only to be
// seen.
class HitThroughView final : public kit::View {
 public:
  kit::View* hitTest(QPointF) override { return nullptr; }
};

}  // namespace

// The radius is rounded to one decimal, so 34.0 and 34.04 give the same identity and do not tell
// an owner to replace the view.
QString liquidGlassIdentity(LiquidGlassMaterial material, double cornerRadius) {
  return rawValue(material) + QLatin1Char('-') + QString::number(cornerRadius, 'f', 1);
}

// An alpha of 0.1 is raised to 0.28 and 0.6 stays 0.6, while 0.99 and above drop to 0.45, so that
// an opaque tint still lets the glass show through.
QColor liquidGlassTintColor(const QColor& color) {
  const QColor rgb = color.toRgb();
  const double alpha = rgb.alphaF();
  QColor tinted = rgb;
  tinted.setAlphaF(alpha < 0.99 ? std::max(alpha, 0.28) : 0.45);
  return tinted;
}

// The switch names each material without a default case; a value outside them falls through to the
// last return, which equals the hud variant.
qint64 liquidGlassVariant(LiquidGlassMaterial material) {
  switch (material) {
    case LiquidGlassMaterial::hud: return 2;
    case LiquidGlassMaterial::sidebar: return 16;
    case LiquidGlassMaterial::chromatic: return 19;
    case LiquidGlassMaterial::frosted: return 11;
    case LiquidGlassMaterial::widgets: return 4;
    case LiquidGlassMaterial::menu: return 9;
    case LiquidGlassMaterial::fullscreenUI: return 6;
  }
  return 2;
}

// Used only by the fallback pane in applyGlass(). As with the variants, an unknown value ends as
// hud.
kit::VisualEffectMaterial liquidGlassFallbackMaterial(LiquidGlassMaterial material) {
  using M = kit::VisualEffectMaterial;
  switch (material) {
    case LiquidGlassMaterial::hud: return M::hudWindow;
    case LiquidGlassMaterial::sidebar: return M::sidebar;
    case LiquidGlassMaterial::chromatic: return M::popover;
    case LiquidGlassMaterial::frosted: return M::headerView;
    case LiquidGlassMaterial::widgets: return M::contentBackground;
    case LiquidGlassMaterial::menu: return M::menu;
    case LiquidGlassMaterial::fullscreenUI: return M::fullScreenUI;
  }
  return M::hudWindow;
}

// The density sheet is added before the tint, so the tint lies above it; the glass goes in at
// index 0 later, below both. With layer actions disabled, the frequent changes of frame and colour
// do not animate.
RealLiquidGlassEffectView::RealLiquidGlassEffectView(RealLiquidGlassConfiguration configuration)
    : density_(std::make_shared<HitThroughView>()), tint_(std::make_shared<HitThroughView>()) {
  layer()->setActionsDisabled(true);
  layer()->setBackgroundColor(Qt::transparent);
  for (const kit::ViewPtr& part : {density_, tint_}) {
    part->layer()->setActionsDisabled(true);
    addSubview(part);
  }
  density_->layer()->setName(QStringLiteral("glassDensity"));
  tint_->layer()->setName(QStringLiteral("glassTint"));
  // Must be read before configure(), whose applyGlass() already picks the variant and the base
  // colour by it.
  dark_ = kit::desktopPrefersDark();
  configure(std::move(configuration));
}

// The repeating timer would otherwise go on after the view has ended. The queue is touched only
// while a backend exists, as the view may outlive it.
RealLiquidGlassEffectView::~RealLiquidGlassEffectView() {
  if (lockTimer_ && kit::hasBackend()) kit::mainQueue().cancel(lockTimer_);
  removeObservers();
}

// Needs glass_, which the constructor's configure() creates.
const kit::LayerPtr& RealLiquidGlassEffectView::paneLayer() const { return glass_->layer(); }

// Both comparisons must come before the move, since they need the old values. A first call finds
// no glass and so builds one whatever the material. Clearing the remembered variant keeps
// appliedLauncherVariant() from reporting a value that belongs to earlier launcher options.
void RealLiquidGlassEffectView::configure(RealLiquidGlassConfiguration configuration) {
  if (configuration.launcherGlass != configuration_.launcherGlass) appliedLauncherVariant_.reset();
  const bool rebuild = !glass_ || configuration.material != configuration_.material;
  // Out-of-range input is pulled in: 130 becomes 100 and -5 becomes 0.
  configuration.transparency = std::clamp(configuration.transparency, 0, 100);
  configuration_ = std::move(configuration);
  if (rebuild) rebuildGlassView();
  applyGlass(false);
  updateActiveAppearanceLock();
}

void RealLiquidGlassEffectView::update() { applyGlass(false); }

void RealLiquidGlassEffectView::setDarkAppearance(bool dark) {
  if (dark_ == dark) return;
  dark_ = dark;
  applyGlass(false);
}

// Replaces only the pane, at the same place in the stack. The new pane has been given no variant
// yet, so the remembered one is dropped. Variant, tint and, for system glass, the radius are still
// unset on return: the caller has to run applyGlass() next.
void RealLiquidGlassEffectView::rebuildGlassView() {
  if (glass_) glass_->removeFromSuperview();
  appliedLauncherVariant_.reset();
  // The lookup is made at run time; an empty result selects the visual-effect view, and
  // systemGlass_ records which of the two is in place.
  if (const kit::SystemViewClass glassClass = kit::lookupSystemViewClass(QStringLiteral("NSGlassEffectView"))) {
    glass_ = glassClass(bounds());
    systemGlass_ = true;
  } else {
    auto fallback = std::make_shared<kit::VisualEffectView>();
    fallback->setFrame(bounds());
    fallback->setBlendingMode(kit::VisualEffectBlendingMode::behindWindow);
    fallback->setState(kit::VisualEffectState::active);
    fallback->setEmphasized(true);
    glass_ = fallback;
    systemGlass_ = false;
  }
  glass_->layer()->setName(QStringLiteral("glass"));
  glass_->layer()->setActionsDisabled(true);
  insertSubview(glass_, 0);  // directly below the density sheet
}

// Does nothing for the fallback pane or for a system view that does not answer to the selector, so
// callers need not check first.
void RealLiquidGlassEffectView::perform(const QString& selector, const QVariant& value) {
  auto* system = dynamic_cast<kit::SystemView*>(glass_.get());
  if (system && system->respondsTo(selector)) system->perform(selector, value);
}

// Read from the defaults at each call, so switching the trace takes effect without a restart; a
// missing value counts as off.
bool RealLiquidGlassEffectView::traceOn() const {
  return kit::hasBackend() &&
         kit::standardUserDefaults().typedBool(LauncherGlassDiagnostics::kSwitchKey).value_or(false);
}

// `skip` guards the material or variant and the radius; frames, tint and density are applied on
// each call. Ordinary glass skips whenever the window is inactive. Launcher glass skips only if
// its variant is also the one already applied: with variant 5 applied, an inactive window skips
// while 5 is wanted, but a switch of appearance that asks for 7 still goes through.
void RealLiquidGlassEffectView::applyGlass(bool windowInactive) {
  std::optional<qint64> variant;
  qint64 subdued = 1;
  bool skip = windowInactive;
  const auto& launcher = configuration_.launcherGlass;
  if (launcher && glass_) {
    const bool dark = dark_;
    // No appearance is remembered during the constructor's call, so shared_from_this(), which
    // needs an owning shared pointer, is not reached there.
    if (appliedLauncherIsDark_ && *appliedLauncherIsDark_ != dark && traceOn()) {
      LauncherGlassDiagnostics::shared().log(QStringLiteral("glass: appearance flipped to ") +
                                             (dark ? QStringLiteral("Dark") : QStringLiteral("Light")));
      LauncherGlassDiagnostics::shared().logGlassState(shared_from_this(), QStringLiteral("after the flip"),
                                                       {0.3, 1.5});
    }
    appliedLauncherIsDark_ = dark;
    variant = dark ? launcher->darkVariant : launcher->lightVariant;
    subdued = launcher->subduedState;
    // An empty remembered variant equals no wanted one, so the first application goes through even
    // in an inactive window.
    skip = appliedLauncherVariant_ == variant ? windowInactive : false;
    // An empty target means that the options pin no appearance. It is compared with the current
    // one before it is set, because the timer comes through here on each tick.
    const std::optional<kit::AppearanceName> target =
        launcher->pinsAppearance ? std::optional(dark ? kit::AppearanceName::darkAqua : kit::AppearanceName::aqua)
                                 : std::nullopt;
    if (auto* system = dynamic_cast<kit::SystemView*>(glass_.get())) {
      if (system->appearance() != target) system->setAppearance(target);
    } else if (auto* fallback = dynamic_cast<kit::VisualEffectView*>(glass_.get())) {
      if (fallback->appearance() != target) fallback->setAppearance(target);
    }
  } else {
    variant = liquidGlassVariant(configuration_.material);
  }
  if (!glass_) return;

  glass_->setFrame(bounds());
  density_->setFrame(bounds());
  tint_->setFrame(bounds());
  glass_->layer()->setOpacity(1.0);
  // A negative radius counts as 0, which also turns off the clipping below.
  const double radius = std::max(0.0, configuration_.cornerRadius);
  if (auto* fallback = dynamic_cast<kit::VisualEffectView*>(glass_.get())) {
    if (!skip) {
      fallback->setMaterial(liquidGlassFallbackMaterial(configuration_.material));
      fallback->setBlendingMode(kit::VisualEffectBlendingMode::behindWindow);
      fallback->setState(kit::VisualEffectState::active);
      fallback->setEmphasized(true);
      fallback->layer()->setCornerRadius(radius);
      fallback->layer()->setMasksToBounds(radius > 0);
    }
  } else {
    // `variant` holds a value here, as both branches above set it.
    if (!skip) {
      perform(QStringLiteral("set_variant:"), *variant);
      // A glass view that takes a radius itself rounds its own shape and is told not to clip;
      // otherwise its layer does the rounding, which needs the mask to cut the corners.
      if (auto* system = dynamic_cast<kit::SystemView*>(glass_.get());
          system && system->respondsTo(QStringLiteral("setCornerRadius:"))) {
        perform(QStringLiteral("setCornerRadius:"), radius);
        perform(QStringLiteral("setClipsToBounds:"), false);
      } else {
        glass_->layer()->setCornerRadius(radius);
        glass_->layer()->setMasksToBounds(radius > 0);
      }
    }
    // Sent even when `skip` is set, so the subdued state is renewed while the window is inactive.
    // It is 1 unless the launcher options give another.
    perform(QStringLiteral("set_subduedState:"), subdued);
    perform(QStringLiteral("set_interactionState:"), qint64(0));
    perform(QStringLiteral("setEffectIsInteractive:"), false);
  }
  applyTintAndDensity();
  // Remembered for launcher glass only, and only after it was really applied; the next call
  // decides by it whether to skip.
  if (launcher && !skip) appliedLauncherVariant_ = variant;
}

// Turns transparency into density: 70 gives 0.3, hence a veil of alpha 0.126 (0.42 × 0.3) and a
// sheet of alpha 0.054 (0.18 × 0.3), black in dark appearance and white in light. At 100 the
// density is 0 and the sheet is hidden.
void RealLiquidGlassEffectView::applyTintAndDensity() {
  const QColor base = dark_ ? QColor(Qt::black) : QColor(Qt::white);
  const double density = std::clamp((100 - configuration_.transparency) / 100.0, 0.0, 1.0);
  const std::optional<QColor> tint =
      configuration_.tintHex ? colorFromHex(*configuration_.tintHex) : std::optional<QColor>();
  // The glass's own tint: cleared when the overlay draws one, else the base colour's veil.
  if (tint) {
    // An empty variant clears the colour. The setTintColor: calls reach system glass only, so over
    // the fallback the density shows through the sheet alone.
    perform(QStringLiteral("setTintColor:"), QVariant());
  } else if (density > kInvisible) {
    QColor veil = base;
    veil.setAlphaF(0.42 * density);
    perform(QStringLiteral("setTintColor:"), veil);
  } else {
    perform(QStringLiteral("setTintColor:"), QVariant());
  }
  const double radius = std::max(0.0, configuration_.cornerRadius);
  const kit::LayerPtr& sheet = density_->layer();
  sheet->setCornerRadius(radius);
  if (density > kInvisible) {
    QColor color = base;
    color.setAlphaF(0.18 * density);
    sheet->setBackgroundColor(color);
    sheet->setHidden(false);
  } else {
    sheet->setBackgroundColor(Qt::transparent);
    sheet->setHidden(true);
  }
  const kit::LayerPtr& overlay = tint_->layer();
  overlay->setCornerRadius(radius);
  overlay->setHidden(!tint);
  overlay->setBackgroundColor(tint ? liquidGlassTintColor(*tint) : QColor(Qt::transparent));
}

// Keeps the three parts at the full bounds. The rest runs only for a folder box with its trace on.
void RealLiquidGlassEffectView::layout() {
  if (glass_) glass_->setFrame(bounds());
  density_->setFrame(bounds());
  tint_->setFrame(bounds());
  if (!configuration_.isFolderBox || !kit::hasBackend() || !FolderZoomDiagnostics::shared().isEnabled()) return;
  const QSizeF size = bounds().size();
  // A repeated layout at the same size, or one before the box has a real width, schedules nothing.
  if (size == loggedGlassSize_ || size.width() <= 1) return;
  loggedGlassSize_ = size;
  // The entry describes the view as it is when the delay ends, not as it was when scheduled.
  kit::mainQueue().after(kFolderGlassTraceDelay, [this, alive = std::weak_ptr<bool>(alive_)] {
    if (!alive.expired()) logFolderGlassLayout();
  });
}

// Writes nothing if the view has left its window during the delay. A null view as the target
// converts to window coordinates, so all the rectangles can be compared.
void RealLiquidGlassEffectView::logFolderGlassLayout() {
  kit::Window* w = window();
  if (!w) return;
  const kit::Layer& own = *layer();
  QStringList layerLines;
  FolderZoomDiagnostics::describeLayerTree(own, own, 0, kTraceDepth, layerLines, kTraceLines);
  const QRectF inWindow = convertRectTo(bounds(), nullptr);
  QStringList others;
  if (const kit::View* content = w->contentView()) collectGlassViews(*content, others);
  FolderZoomDiagnostics::shared().logFolderGlass(rawValue(configuration_.material), inWindow, others, layerLines);
}

// Walks the whole tree below `view`, parents before children. typeid on the reference yields the
// object's actual class. Only this view's own pane is left out, by address; the match on "Glass"
// is case-sensitive.
void RealLiquidGlassEffectView::collectGlassViews(const kit::View& view, QStringList& lines) const {
  const QString name = diagnosticsTypeName(typeid(view));
  if (&view != glass_.get() && name.contains(QStringLiteral("Glass"))) {
    const QRectF inWindow = view.convertRectTo(view.bounds(), nullptr);
    lines << name.left(kGlassNameLength) + FolderZoomDiagnostics::formatRect(inWindow);
  }
  for (const kit::ViewPtr& child : view.subviews()) collectGlassViews(*child, lines);
}

bool RealLiquidGlassEffectView::windowOnScreen() const {
  const kit::Window* w = window();
  return w && w->occlusionVisible();
}

// Active means both that the window is key and that the application is active; a view without a
// window counts as inactive.
bool RealLiquidGlassEffectView::computedWindowInactive() const {
  kit::Window* w = window();
  return !(w && w->isKeyWindow() && kit::application().isActive());
}

void RealLiquidGlassEffectView::removeObservers() {
  if (!kit::hasBackend()) return;
  for (kit::ObserverToken token : observers_) kit::application().notificationCenter().removeObserver(token);
  observers_.clear();
}

// Starts by removing the earlier observers, so moving between windows does not register them
// twice. The two application observers are added even without a window; the others need one.
void RealLiquidGlassEffectView::installObservers() {
  removeObservers();
  kit::NotificationCenter& center = kit::application().notificationCenter();
  std::weak_ptr<bool> alive = alive_;
  const auto onActivity = [this, alive](const kit::Notification&) {
    if (alive.expired()) return;
    applyGlass(computedWindowInactive());
    updateActiveAppearanceLock();
    // Applied once more on the next turn of the main queue, when the key and active flags may
    // differ from what they were during the notification.
    kit::mainQueue().async([this, alive] {
      if (!alive.expired()) applyGlass(computedWindowInactive());
    });
  };
  for (const QString& name : {kit::AppNotification::didResignActive, kit::AppNotification::didBecomeActive}) {
    observers_.push_back(center.addObserver(name, onActivity));
  }
  kit::Window* w = window();
  if (!w) return;
  for (const QString& name : {kit::WindowNotification::didBecomeKey, kit::WindowNotification::didResignKey,
                              kit::WindowNotification::didBecomeMain, kit::WindowNotification::didResignMain}) {
    // A resign is taken as inactive at once, without asking the window. Losing main while still
    // key is put right by the queued call, which uses the computed state.
    const bool resigns = name == kit::WindowNotification::didResignKey || name == kit::WindowNotification::didResignMain;
    // `w` is only compared, not dereferenced, so a notification that arrives after the view has
    // changed windows is dropped here.
    observers_.push_back(center.addObserver(name, [this, alive, w, resigns](const kit::Notification& n) {
      if (alive.expired() || n.object.value<kit::Window*>() != w || window() != w) return;
      applyGlass(resigns ? true : computedWindowInactive());
      updateActiveAppearanceLock();
      kit::mainQueue().async([this, alive] {
        if (!alive.expired()) applyGlass(computedWindowInactive());
      });
    }));
  }
  const auto onOcclusion = [this, alive, w](const kit::Notification& n) {
    if (!alive.expired() && n.object.value<kit::Window*>() == w && window() == w) logWindowShown();
  };
  observers_.push_back(center.addObserver(kit::WindowNotification::didChangeOcclusionState, onOcclusion));
}

// Does its work whether or not tracing is on: a window that has become visible gets its glass
// applied before the next tick. Dumps at 10.0 and 12.0 s of media time yield one, as 2.0 does not
// exceed the interval; one at 13.5 s is written again.
void RealLiquidGlassEffectView::logWindowShown() {
  if (windowOnScreen()) {
    applyGlass(computedWindowInactive());
    const double now = kit::backend().clock().mediaTime();
    if (configuration_.launcherGlass && traceOn() &&
        (!lastLauncherShownDump_ || now - *lastLauncherShownDump_ > kShownTraceInterval)) {
      lastLauncherShownDump_ = now;
      LauncherGlassDiagnostics::shared().logGlassState(shared_from_this(), QStringLiteral("window shown"), {0.6});
    }
  }
  // Reached for a hidden window too, where it stops the timer.
  updateActiveAppearanceLock();
}

// May be called at any time: a running timer is kept, not restarted. A tick that finds the window
// off screen calls back in here and so cancels its own timer. An id of 0 means that none runs.
void RealLiquidGlassEffectView::updateActiveAppearanceLock() {
  if (windowOnScreen()) {
    if (lockTimer_) return;
    std::weak_ptr<bool> alive = alive_;
    lockTimer_ = kit::mainQueue().every(kLockInterval, [this, alive] {
      if (alive.expired()) return;
      if (windowOnScreen()) {
        applyGlass(computedWindowInactive());
      } else {
        updateActiveAppearanceLock();
      }
    });
    return;
  }
  if (lockTimer_) kit::mainQueue().cancel(lockTimer_);
  lockTimer_ = 0;
}

// Called on entering and on leaving a window. The appearance is read afresh on entering, since
// changes are not observed while the view has no window.
void RealLiquidGlassEffectView::viewDidMoveToWindow() {
  installObservers();
  if (window()) {
    setDarkAppearance(kit::desktopPrefersDark());
    std::weak_ptr<bool> alive = alive_;
    appearanceObservation_ = kit::observeDesktopAppearance([this, alive](bool dark) {
      if (alive.expired()) return;
      if (configuration_.launcherGlass && traceOn()) {
        LauncherGlassDiagnostics::shared().log(QStringLiteral("glass host effectiveAppearance -> ") +
                                               kit::appearanceRawName(dark ? kit::AppearanceName::darkAqua
                                                                           : kit::AppearanceName::aqua));
      }
      setDarkAppearance(dark);
    });
  } else {
    appearanceObservation_.reset();
  }
  // Needed even after setDarkAppearance(), which returns early when the appearance is the same.
  applyGlass(false);
  updateActiveAppearanceLock();
  if (configuration_.launcherGlass && window() && traceOn()) {
    LauncherGlassDiagnostics::shared().track(shared_from_this());
    LauncherGlassDiagnostics::shared().logGlassState(shared_from_this(), QStringLiteral("glass moved to window"),
                                                     {0.5});
  }
}
