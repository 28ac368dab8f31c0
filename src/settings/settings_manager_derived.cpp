// Derived values, the localized-name operations, the system
// appearance and the deferred set-up steps that construction runs.

#include "settings/settings_manager.h"

#include "kit/system_view_class.h"
#include "settings/macos_launcher_glass_options.h"

#include "kit/backend.h"
#include "kit/dispatch_queue.h"
#include "settings/settings_helpers.h"
#include "settings/window_fade_state.h"

#include <QPointer>
#include <algorithm>
#include <cmath>

// --- Derived values: never cached, compact mode neutralises the full-screen adjustments ----------

double SettingsManager::percentScale(int percent) const { return compactMode_ ? 1.0 : percent / 100.0; }

// A stored 150 gives 1.5 in normal mode but 1.0 in compact mode, because percentScale ignores the
// percent there.
double SettingsManager::folderIconSizeScale() const { return percentScale(folderIconSizePercent_); }
double SettingsManager::normalModeRowsDistanceScale() const { return percentScale(normalModeRowsDistancePercent_); }
double SettingsManager::normalModeFolderRowsDistanceScale() const {
  return percentScale(normalModeFolderRowsDistancePercent_);
}

// Two units for each percent away from 100. The setter keeps the percent within 70 to 130, so 70
// gives 60, 100 gives 0 and 130 gives -60.
double SettingsManager::normalModeAppGridOffset() const {
  return compactMode_ ? 0.0 : (100 - normalModeAppGridPositionPercent_) * 2;
}
// One unit per percent here, not two: 70 gives 30 and 130 gives -30.
double SettingsManager::normalModeSearchBoxOffset() const {
  return compactMode_ ? 0.0 : 100 - normalModeSearchBoxPositionPercent_;
}
// The setter's range is 0 to 150, so the result runs from 100 down to -50.
double SettingsManager::normalModePageIndicatorsOffset() const {
  return compactMode_ ? 0.0 : 100 - normalModePageIndicatorsPositionPercent_;
}
double SettingsManager::normalModeFolderBoxOffset() const {
  return compactMode_ ? 0.0 : (100 - normalModeFolderBoxPositionPercent_) * 2;
}
// The subtraction is the other way round from the offsets, so a larger percent gives a larger
// delta: 0 gives -200 and 200 gives 200.
double SettingsManager::normalModeFolderBoxHeightDelta() const {
  return compactMode_ ? 0.0 : (normalModeFolderBoxHeightPercent_ - 100) * 2;
}
double SettingsManager::normalModeFolderPageIndicatorsOffset() const {
  return compactMode_ ? 0.0 : 100 - normalModeFolderPageIndicatorsPositionPercent_;
}

// The leading :: is required. Without it the name would resolve to this member function, which
// takes no arguments, instead of the free helper.
double SettingsManager::iconLabelSpacing() const {
  return ::iconLabelSpacing(iconSizePercent_ / 100.0, appNameScalePercent_ / 100.0, compactMode_);
}

// In compact mode with the launcher style the stored background style is ignored. The launcher's
// own options, the system version and the availability of the glass view decide instead, and the
// options are read anew on each call.
bool SettingsManager::usesRealLiquidGlass() const {
  if (compactMode_ && macOSLauncherStyle_) {
    const bool launcherUsesBlur = MacOSLauncherGlassOptions::current(defaults_).usesBlur;
    const bool onMacOS26 = kit::backend().systemInfo().compatibilityVersion >= kit::OperatingSystemVersion{26, 0, 0};
    return onMacOS26 && kit::glassEffectViewAvailable() && !launcherUsesBlur;
  }
  return backgroundStyle_ == BackgroundStyle::realLiquidGlass;
}

// True means white text. The launcher style in compact mode follows the system instead of the
// user's choice: a dark appearance gives white.
bool SettingsManager::effectiveTextColorStyle() const {
  if (compactMode_ && macOSLauncherStyle_) return isSystemAppearanceDark_;
  return textColorStyle_ == TextColorStyle::white;
}

bool SettingsManager::effectiveShowAppTitleShadows() const {
  if (compactMode_ && macOSLauncherStyle_) return false;
  return showAppTitleShadows_;
}

bool SettingsManager::showsDockIcon() const {
  return tilefoldVisibility_ == TilefoldVisibility::dockOnly || tilefoldVisibility_ == TilefoldVisibility::dockAndMenuBar;
}

bool SettingsManager::showsAppNames() const {
  switch (appNamesVisibility_) {
    case AppNamesVisibility::inBothModes: return true;
    case AppNamesVisibility::normalModeOnly: return !compactMode_;
    case AppNamesVisibility::never: return false;
  }
  // Reached only if the member holds a value outside the enumerators; names are then shown.
  return true;
}

// An absent path and an empty one both count as no picture.
bool SettingsManager::hasCustomBackgroundImage() const {
  return customBackgroundImagePath_ && !customBackgroundImagePath_->isEmpty();
}

// Writes the current value without going through the setter, so settingChanged is not emitted.
void SettingsManager::saveAppleLaunchpadBlurWallpaperAccess() {
  defaults_.set(QStringLiteral("appleLaunchpadBlurWallpaperAccess"), rawValue(appleLaunchpadBlurWallpaperAccess_));
}

const QList<int>& SettingsManager::iconSizePercentSteps() {
  // Built once, on the first call, so the returned reference stays valid. The steps are 50, 55 and
  // so on to 100, then 110, 120 and so on to 200, which matches the limits of setIconSizePercent.
  static const QList<int> steps = [] {
    QList<int> out;
    for (int p = 50; p <= 100; p += 5) out.append(p);
    for (int p = 110; p <= 200; p += 10) out.append(p);
    return out;
  }();
  return steps;
}

const QList<int>& SettingsManager::nameScalePercentSteps() {
  // The first and last steps equal the bounds to which the two name-scale setters clamp.
  static const QList<int> steps{50, 70, 80, 90, 95, 100, 105, 110, 120, 130, 150};
  return steps;
}

// Alpha goes last, as in "#FF000080" for red at half opacity. QColor reads eight digits with alpha
// first, so such a string must not be handed to it unchanged.
QString SettingsManager::tintHexString(const QColor& color) {
  if (!color.isValid()) return QStringLiteral("#000000");
  const QColor srgb = color.toRgb();
  const auto byte = [](double component) {
    // Converting a NaN to int is undefined, and clamp would let it through, so a non-finite
    // component becomes 0. A component of 0.5 rounds from 127.5 to 128.
    if (!std::isfinite(component)) return 0;
    return static_cast<int>(std::clamp(std::round(component * 255.0), 0.0, 255.0));
  };
  const int r = byte(srgb.redF()), g = byte(srgb.greenF()), b = byte(srgb.blueF()), a = byte(srgb.alphaF());
  const auto hex = [](int v) { return QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper(); };
  QString out = QStringLiteral("#") + hex(r) + hex(g) + hex(b);
  // Full opacity is left out, so an opaque colour keeps the six-digit form.
  if (a <= 254) out += hex(a);
  return out;
}

bool SettingsManager::isOtherSettingsSectionCollapsed(OtherSettingsSectionID section) const {
  return collapsedOtherSettingsSections_.contains(rawValue(section));
}

void SettingsManager::toggleOtherSettingsSection(OtherSettingsSectionID section, bool collapsed) {
  // The change is made on a copy and assigned through the setter, so that it is also announced and
  // written to the defaults.
  StringSet copy = collapsedOtherSettingsSections_;
  if (collapsed) {
    copy.insert(rawValue(section));
  } else {
    copy.remove(rawValue(section));
  }
  setCollapsedOtherSettingsSections(copy);
}

// --- Localized names -------------------------------------------------------------------------------

void SettingsManager::markAppNamesLocalized() {
  if (mainQueue_->isMainThread()) {
    applyMarkLocalizedOnMainThread();
    return;
  }
  QPointer<SettingsManager> self(this);
  // The manager may be destroyed before the queue reaches this task; the QPointer is then null and
  // nothing happens.
  mainQueue_->async([self] {
    if (self) self->applyMarkLocalizedOnMainThread();
  });
}

void SettingsManager::applyMarkLocalizedOnMainThread() {
  setAppNamesLocalized(true);
  // Passing false skips the invalidation in that setter, which would otherwise undo the line
  // above.
  setTranslateAppNamesOnNextLaunch(false);
}

void SettingsManager::invalidateLocalizedAppNames() {
  // On the main thread the names are invalidated before this returns; from another thread it
  // happens later, so the caller can't count on it yet.
  if (mainQueue_->isMainThread()) {
    applyInvalidationOnMainThread();
    return;
  }
  QPointer<SettingsManager> self(this);
  mainQueue_->async([self] {
    if (self) self->applyInvalidationOnMainThread();
  });
}

void SettingsManager::applyInvalidationOnMainThread() {
  // Drops both the system's cache and the copy in the defaults. Unlike resetLocalizedAppNames,
  // this leaves the next-launch request as it is and asks for no refresh, so
  // setTranslateAppNamesOnNextLaunch(true) can call it without losing its own value.
  setAppNamesLocalized(false);
  system_->clearLocalizedNamesCache();
  defaults_.remove(QStringLiteral("LocalizedAppNamesCache"));
  system_->resetDidLocalizeNamesThisLaunch();
}

void SettingsManager::resetLocalizedAppNames() {
  setAppNamesLocalized(false);
  setTranslateAppNamesOnNextLaunch(false);
  system_->clearLocalizedNamesCache();
  defaults_.remove(QStringLiteral("LocalizedAppNamesCache"));
  // Comes last, so that a refresh handled at once finds the caches already cleared.
  refreshApps();
}

// --- System appearance -----------------------------------------------------------------------------

// On this platform the system appearance is the "AppleInterfaceStyle" key of the user defaults.
bool SettingsManager::systemAppearanceIsDark() const {
  // macOS leaves this key out in light mode, so a missing value counts as light.
  return defaults_.string(QStringLiteral("AppleInterfaceStyle")) == QStringLiteral("Dark");
}

void SettingsManager::handleSystemAppearanceChange() { handleSystemAppearanceChange(systemAppearanceIsDark()); }

void SettingsManager::handleSystemAppearanceChange(bool isDark) {
  QPointer<SettingsManager> self(this);
  mainQueue_->async([self, isDark] {
    // Compared when the task runs, not when it is queued, so two queued reports of the same
    // appearance announce it once. The setter itself would announce every assignment.
    if (!self || self->isSystemAppearanceDark() == isDark) return;
    self->setIsSystemAppearanceDark(isDark);
  });
}

// --- Deferred set-up -------------------------------------------------------------------------------

// The menu bar's height on the main screen: from the top of its frame to the top of its visible
// frame, never negative; 0 without a screen.
void SettingsManager::updateNormalModeTopContentInset() {
  const auto screen = kit::backend().screens().mainScreen();
  // Both tops grow downwards: a frame top of 0 and a visible top of 25 give an inset of 25.
  const double inset = screen ? std::max(0.0, screen->visibleFrame.top() - screen->frame.top()) : 0.0;
  setNormalModeTopContentInset(inset);
}

void SettingsManager::observeSystemAppearance() {
  emit appVisibilityApplyRequested();
  QPointer<SettingsManager> self(this);
  systemAppearanceObservation = system_->observeApplicationAppearance([self] {
    if (self) self->handleSystemAppearanceChange();
  });
}

void SettingsManager::installMouseUpMonitor() {
  // Keeps repeated calls from installing a second monitor. Despite its name, this member holds the
  // left mouse-up monitor.
  if (optionKeyMonitor) return;
  QPointer<SettingsManager> self(this);
  optionKeyMonitor = system_->installLeftMouseUpMonitor([self] {
    if (self && self->isSliderTracking) self->isSliderTracking = false;
  });
}

void SettingsManager::installMouseUpMonitorDeferred() {
  QPointer<SettingsManager> self(this);
  mainQueue_->async([self] {
    if (self) self->installMouseUpMonitor();
  });
}

void SettingsManager::readLoginItemStatusAsync() {
  if (!hasSystem_) return;
  QPointer<SettingsManager> self(this);
  // The queue and the system are copied out as raw pointers so that the background task does not
  // touch the manager. Both must outlive the task, and self is dereferenced only back on the main
  // queue.
  kit::MainQueue* mainQueue = mainQueue_;
  SettingsSystem* system = system_;
  kit::DispatchQueue::global(kit::QualityOfService::Utility).async([self, system, mainQueue] {
    const std::optional<bool> status = system->readLoginItemStatus();
    // No status means the system gave no answer, and the setting stays as it is.
    if (!status) return;
    mainQueue->async([self, enabled = *status] {
      if (self) self->syncOpenAtLoginFromSystem(enabled);
    });
  });
}

void SettingsManager::syncOpenAtLoginFromSystem(bool enabled) {
  if (enabled == openAtLogin_) return;
  // The flag must surround the call: setOpenAtLogin checks it before asking for the login item to
  // be applied, and a value that came from the system must not be sent back to it.
  isSyncingOpenAtLoginFromSystem = true;
  setOpenAtLogin(enabled);
  isSyncingOpenAtLoginFromSystem = false;
}

void SettingsManager::beginExternalAppLaunch() {
  QPointer<SettingsManager> self(this);
  beginExternalAppLaunchOnMainThread([self] {
    if (self) self->isLaunchingExternalApp = true;
  });
}
