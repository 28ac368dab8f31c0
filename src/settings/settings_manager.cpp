// Construction of the settings object: reading every setting with its rule, default, clamp and
// fallback, the one-time migrations, and the deferred set-up.

#include "settings/settings_manager.h"

#include "diagnostics/log_manager.h"
#include "kit/backend.h"
#include "settings/settings_helpers.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <algorithm>

namespace {

// Marker keys of the one-time migrations.
constexpr QLatin1String kCustomPictureBlurMarker{"customPictureLaunchpadBlurDefaultV1"};
constexpr QLatin1String kLaunchAnimationMarker{"launchAnimationStyleLaunchpadEntranceDefaultV1"};
constexpr QLatin1String kFolderNameOffsetMarker{"folderNameVerticalOffsetFineStepsV2"};
constexpr QLatin1String kAdvancedLayoutMarker{"advancedLayoutFineStepsV2"};

// Clamps in 64 bits before narrowing: a stored 5000000000 becomes the maximum, where casting first
// would typically wrap it to 705032704.
int clampInt(qint64 value, int minimum, int maximum) {
  return static_cast<int>(std::clamp<qint64>(value, minimum, maximum));
}

// The reading rules (typed, plain, seeded, option) over one user-defaults domain. Writes go to the domain directly:
// values written during construction never run the change reactions.
class Reader {
 public:
  explicit Reader(kit::UserDefaults& defaults) : d_(defaults) {}

  // typed: counts only when the stored object converts exactly; else the default.
  bool typedBool(QLatin1String key, bool fallback) const { return d_.typedBool(key).value_or(fallback); }
  // Returns nothing when there is no usable integer, so callers can turn to an older key. A value
  // out of range still counts as stored and is clamped.
  std::optional<int> typedInt(QLatin1String key, int minimum, int maximum) const {
    const auto v = d_.typedInteger(key);
    if (!v) return std::nullopt;
    return clampInt(*v, minimum, maximum);
  }
  int typedInt(QLatin1String key, int fallback, int minimum, int maximum) const {
    return typedInt(key, minimum, maximum).value_or(fallback);
  }
  // A legacy step: the typed integer, 0 when absent or not an integer.
  qint64 legacyStep(QLatin1String key) const { return d_.typedInteger(key).value_or(0); }

  // plain: the user defaults' own reading.
  bool plainBool(QLatin1String key) const { return d_.boolValue(key); }
  OptionalString plainString(QLatin1String key) const { return d_.string(key); }

  // seeded: any stored object read as a Boolean; absent gives the default, written at once.
  bool seededBool(QLatin1String key, bool fallback) const {
    // Presence alone decides: an object of another type is read as well as boolValue can and left
    // as it is, not replaced by the default.
    if (d_.contains(key)) return d_.boolValue(key);
    d_.set(key, fallback);
    return fallback;
  }

  // option: the stored string parsed as a raw value. `absent` tells an absent key from an
  // unusable value (a string that is no raw value, or an object of another type).
  template <typename E>
  std::optional<E> option(QLatin1String key, bool* absent) const {
    *absent = !d_.contains(key);
    const OptionalString text = d_.string(key);
    return text ? optionFromRaw<E>(*text) : std::nullopt;
  }
  // An option with its default (absent), fallback (unusable) and whether those are written back.
  template <typename E>
  E option(QLatin1String key, E whenAbsent, E whenUnusable, bool writeResolved) const {
    bool absent = false;
    // A valid stored value returns here and is not rewritten, whatever `writeResolved` says.
    if (const auto v = option<E>(key, &absent)) return *v;
    const E value = absent ? whenAbsent : whenUnusable;
    if (writeResolved) write(key, rawValue(value));
    return value;
  }

  bool contains(QLatin1String key) const { return d_.contains(key); }
  void write(QLatin1String key, const QVariant& value) const { d_.set(key, value); }
  kit::UserDefaults& defaults() const { return d_; }

 private:
  // Being a reference, it lets the const methods above write to the domain. The domain must
  // outlive the reader, which the loading functions keep as a local.
  kit::UserDefaults& d_;
};

bool runningOnMacOS26OrLater() {
  return kit::backend().systemInfo().compatibilityVersion >= kit::OperatingSystemVersion{26, 0, 0};
}

}  // namespace

namespace {

// The system of a settings object nobody connected: it answers nothing.
AbsentSettingsSystem& absentSystem() {
  // Allocated and never deleted, so it stays usable while other static objects are destroyed at
  // exit.
  static AbsentSettingsSystem* system = new AbsentSettingsSystem;
  return *system;
}

// Not owned. Set by provideSharedSystem and read when shared() builds its object.
SettingsSystem* gSharedSystem = nullptr;
// Set at the start of that construction, so a late provideSharedSystem call can be told from one
// in time.
bool gSharedMade = false;

}  // namespace

void SettingsManager::provideSharedSystem(SettingsSystem& system) {
  // Too late once the shared object exists: it asked the system while it was built.
  if (gSharedMade) qWarning("SettingsManager: the running system was given after the shared settings were made");
  // Only the address is kept, and the shared settings hold the same pointer, so the system has to
  // outlive them.
  gSharedSystem = &system;
}

SettingsManager& SettingsManager::shared() {
  // The initialisation of a local static runs once even when several threads arrive together; the
  // others wait for it. Nothing that runs during the construction may call shared() itself, since
  // re-entering such an initialisation is undefined. The object is never deleted.
  static SettingsManager* instance = [] {
    gSharedMade = true;
    if (!gSharedSystem) qInfo("SettingsManager: the shared settings were made without the running system");
    Services services;
    services.system = gSharedSystem;
    return new SettingsManager(kit::standardUserDefaults(), std::move(services));
  }();
  return *instance;
}

// Empty services make the main constructor choose its fallback for each of them.
SettingsManager::SettingsManager(kit::UserDefaults& defaults) : SettingsManager(defaults, Services{}) {}

// Each empty service is replaced on its own: the initialisers choose the notification center, the
// main queue and the absent system, the body fills in the three functions. All of this has to
// stand before load(), which already logs, uses the system and queues work.
SettingsManager::SettingsManager(kit::UserDefaults& defaults, Services services)
    : defaults_(defaults),
      desktopImageURLForScreen_(std::move(services.desktopImageURLForScreen)),
      chooseDesktopPicture_(std::move(services.chooseDesktopPicture)),
      log_(std::move(services.log)),
      center_(services.notificationCenter ? services.notificationCenter : &kit::notificationCenter()),
      mainQueue_(services.mainQueue ? services.mainQueue : &kit::mainQueue()),
      system_(services.system ? services.system : &absentSystem()),
      hasSystem_(services.system != nullptr) {
  if (!log_) log_ = [](const QString& line) { LogManager::shared().log(line); };
  if (!desktopImageURLForScreen_) desktopImageURLForScreen_ = systemDesktopImageURLForScreen;
  if (!chooseDesktopPicture_) chooseDesktopPicture_ = askForDesktopPicture;
  // Built on another thread through the first access, the object still belongs to the main thread.
  if (auto* app = QCoreApplication::instance(); app && thread() != app->thread()) moveToThread(app->thread());
  load();
}

SettingsManager::~SettingsManager() = default;

void SettingsManager::log(const QString& line) const { log_(line); }

const QList<QLatin1String>& SettingsManager::publishedSettingNames() {
  static const QList<QLatin1String> names = [] {
    QList<QLatin1String> out;
// The names come from the macro lists of the settings, so one added to those lists appears here
// without further work.
#define TILEFOLD_APPEND_NAME(Type, name, Name) out.append(SettingName::name);
    TILEFOLD_PERSISTED_SETTINGS(TILEFOLD_APPEND_NAME)
    TILEFOLD_TRANSIENT_PUBLISHED(TILEFOLD_APPEND_NAME)
#undef TILEFOLD_APPEND_NAME
    return out;
  }();
  return names;
}

// Every change arrives through the one settingChanged signal, and the lambda lets through the
// wanted names. Because `context` is the receiver, the connection ends when it is destroyed, and
// the handler runs in its thread.
QMetaObject::Connection SettingsManager::observe(std::initializer_list<QLatin1String> names, QObject* context,
                                                 std::function<void()> handler) {
  // Copied because the array behind an initializer_list does not outlive the call, while the
  // lambda lives as long as the connection.
  QList<QLatin1String> wanted(names);
  return connect(this, &SettingsManager::settingChanged, context,
                 [wanted, handler = std::move(handler)](const QString& name) {
                   if (std::any_of(wanted.cbegin(), wanted.cend(), [&](QLatin1String w) { return name == w; })) {
                     handler();
                   }
                 });
}

// Fills the fields directly and leaves the setters to step 5. The order of the steps matters: the
// trackpad and first-launch steps test enableTrackpadGestures_ and hasLaunchedBefore_, which
// loadGridAndSizes has to fill first.
void SettingsManager::load() {
  Reader r(defaults_);

  // 1. Initial values (the transient members have their initial values already).
  normalModeTopContentInset_ = 0;
  wallpaperSnapshotVersion_ = 0;
  isSystemAppearanceDark_ = systemAppearanceIsDark();

  // 2. Hardware architecture, detected and logged once per installation.
  if (!defaults_.typedString(hardwareArchitectureKey)) {
    const QString architecture =
        detectAppleSiliconHardware() ? hardwareArchitectureAppleSilicon : hardwareArchitectureIntel;
    r.write(hardwareArchitectureKey, architecture);
    log(QStringLiteral("LAUNCH: Hardware architecture detected and stored: ") + architecture);
  }

  // 3. Settings, in the order of construction (later rows depend on earlier ones).
  loadAppearanceAndTiles();
  loadGridAndSizes();

  // 4. Trackpad gestures.
  if (enableTrackpadGestures_) {
    // The recognizer may be null, in which case the setting stays on and nothing is enabled here.
    if (PinchGestureRecognizer* pinch = obtainSharedPinchGestureManager(*system_)) pinch->setEnabled(true);
  }

  // 5. First launch: through the setters, so their reactions save them.
  if (!hasLaunchedBefore_) {
    // Has to follow the loading: the default of the Calendar icon depends on the stored
    // hasLaunchedBefore, and a new user would pass for an upgrader if it were already true.
    setHasLaunchedBefore(true);
    if (!isPreferredLanguageEnglish()) setTranslateAppNamesOnNextLaunch(true);
  }

  // 6. Deferred set-up.
  runDeferredSetUp();
}

void SettingsManager::loadAppearanceAndTiles() {
  Reader r(defaults_);
  const auto key = [](const char* k) { return QLatin1String(k); };

  // 3.1 appearance. A legacy "Transparent" is tested before the raw-value parse.
  if (r.plainString(key("backgroundStyle")) == QStringLiteral("Transparent")) {
    backgroundStyle_ = BackgroundStyle::transparentWhite;
    r.write(key("backgroundStyle"), rawValue(backgroundStyle_));
  } else {
    // A missing key and an unusable value lead to different styles, and neither result is written
    // back.
    backgroundStyle_ = r.option(key("backgroundStyle"), BackgroundStyle::appleLaunchpadBlur,
                                BackgroundStyle::blurredBackground, false);
  }
  // Checked after both branches and before the text colour is chosen, which depends on the final
  // style. The replacement is stored, so the blurred background remains after a later system
  // upgrade.
  if (backgroundStyle_ == BackgroundStyle::realLiquidGlass && !runningOnMacOS26OrLater()) {
    backgroundStyle_ = BackgroundStyle::blurredBackground;
    r.write(key("backgroundStyle"), rawValue(backgroundStyle_));
  }
  liquidGlassMainWindowMaterial_ =
      r.option(key("liquidGlassMainWindowMaterial"), LiquidGlassMaterial::hud, LiquidGlassMaterial::hud, false);
  liquidGlassFoldersBackgroundMaterial_ = r.option(key("liquidGlassFoldersBackgroundMaterial"),
                                                   LiquidGlassMaterial::chromatic, LiquidGlassMaterial::chromatic, false);
  liquidGlassFolderIcons_ = r.typedBool(key("liquidGlassFolderIcons"), true);
  liquidGlassTransparency_ = r.typedInt(key("liquidGlassTransparency"), 100, 0, 100);
  liquidGlassTintHex_ = r.plainString(key("liquidGlassTintHex"));
  // An empty string counts as no tint, so the optional alone tells whether one is set.
  if (liquidGlassTintHex_ && liquidGlassTintHex_->isEmpty()) liquidGlassTintHex_.reset();

  // 3.2 tiles.
  showEmptyIcons_ = r.typedBool(key("showEmptyIcons"), true);
  showAliases_ = r.plainBool(key("showAliases"));
  showAliasIcon_ = r.typedBool(key("showAliasIcon"), true);
  showNotificationBadges_ = r.typedBool(key("showNotificationBadges"), false);
  showUpdateDots_ = r.typedBool(key("showUpdateDots"), true);

  // 3.3 background picture, then the blur migration.
  customBackgroundImagePath_ = r.plainString(key("customBackgroundImagePath"));
  applyBlur_ = r.plainBool(key("applyBlur"));
  applyLaunchpadBlurToBackgroundImage_ = r.plainBool(key("applyLaunchpadBlurToBackgroundImage"));
  imageDimmingEnabled_ = r.plainBool(key("imageDimmingEnabled"));
  imageLighteningEnabled_ = r.plainBool(key("imageLighteningEnabled"));
  // A picture that is dimmed or lightened keeps its settings. The marker is written in either
  // case, so someone who turns the Launchpad blur off afterwards does not get it back at the next
  // start.
  if (!r.contains(kCustomPictureBlurMarker)) {
    if (!imageDimmingEnabled_ && !imageLighteningEnabled_) {
      applyLaunchpadBlurToBackgroundImage_ = true;
      applyBlur_ = false;
      r.write(key("applyLaunchpadBlurToBackgroundImage"), true);
      r.write(key("applyBlur"), false);
    }
    r.write(kCustomPictureBlurMarker, true);
  }

  // 3.4 titles; the text colour's default follows the background style.
  const TextColorStyle suitedColor = (backgroundStyle_ == BackgroundStyle::transparentWhite ||
                                      backgroundStyle_ == BackgroundStyle::blurredBackground)
                                         ? TextColorStyle::black
                                         : TextColorStyle::white;
  // The suited colour serves only a missing key; an unusable value gives white on any background.
  // The result is stored, so changing the background later does not change the colour at the next
  // start.
  textColorStyle_ = r.option(key("textColorStyle"), suitedColor, TextColorStyle::white, true);
  showAppTitleShadows_ = r.typedBool(key("showAppTitleShadows"), true);
  appNamesVisibility_ =
      r.option(key("appNamesVisibility"), AppNamesVisibility::inBothModes, AppNamesVisibility::inBothModes, false);
  enableKeyboardSelection_ = r.seededBool(key("enableKeyboardSelection"), true);

  // 3.5 page indicators, Launchpad styles, Dock drags, the Calendar icon.
  autoDetectGridScale_ = r.typedBool(key("autoDetectGridScale"), true);
  showPageIndicators_ = r.typedBool(key("showPageIndicators"), true);
  compactPageIndicatorsPositionPercent_ = r.typedInt(key("compactPageIndicatorsPositionPercent"), 100, 90, 130);
  launchpadStyleSearchBox_ = r.typedBool(key("launchpadStyleSearchBox"), true);
  launchpadStyleFolderSize_ = r.typedBool(key("launchpadStyleFolderSize"), true);
  launchpadStyleFolderAnimation_ = r.typedBool(key("launchpadStyleFolderAnimation"), true);
  draggingIconsToDock_ = r.typedBool(key("draggingIconsToDock"), true);
  darkerPageIndicatorDots_ = r.typedBool(key("darkerPageIndicatorDots"), false);
  // The test below reads hasLaunchedBefore from the defaults because the field of that name is
  // filled only later, in loadGridAndSizes.
  if (const auto stored = defaults_.typedBool(key("showDynamicCalendarIcon"))) {
    showDynamicCalendarIcon_ = *stored;
  } else {
    // A new user (no completed launch yet) gets the live icon; an upgrader does not.
    showDynamicCalendarIcon_ = !r.plainBool(key("hasLaunchedBefore"));
    // Stored at once, since the next start will find hasLaunchedBefore set and would decide the
    // other way.
    r.write(key("showDynamicCalendarIcon"), showDynamicCalendarIcon_);
  }

  // 3.6 column distances; the legacy "gridStyle" "Wide" widens both.
  const int columnsDefault = r.plainString(key("gridStyle")) == QStringLiteral("Wide") ? 150 : 100;
  normalModeMainGridColumnsDistancePercent_ =
      clampInt(defaults_.typedInteger(key("normalModeMainGridColumnsDistancePercent")).value_or(columnsDefault), 0, 150);
  normalModeFolderColumnsDistancePercent_ = clampInt(
      defaults_.typedInteger(key("normalModeFolderColumnsDistancePercent")).value_or(columnsDefault), -100, 150);
  // Both distances are stored after clamping, so from the next start on they win over "gridStyle".
  r.write(key("normalModeMainGridColumnsDistancePercent"), normalModeMainGridColumnsDistancePercent_);
  r.write(key("normalModeFolderColumnsDistancePercent"), normalModeFolderColumnsDistancePercent_);

  // 3.7 launching, the launch animation with its migration, folder names with theirs.
  retryQuickQuitLaunches_ = r.typedBool(key("retryQuickQuitLaunches"), false);
  launchAnimationStyle_ = r.option(key("launchAnimationStyle"), LaunchAnimationStyle::launchpadEntrance,
                                   LaunchAnimationStyle::launchpadEntrance, false);
  // Before the marker exists, a stored `disabled` is turned into the entrance animation;
  // afterwards the choice to disable it is respected.
  if (!r.contains(kLaunchAnimationMarker)) {
    if (launchAnimationStyle_ == LaunchAnimationStyle::disabled) {
      launchAnimationStyle_ = LaunchAnimationStyle::launchpadEntrance;
    }
    r.write(kLaunchAnimationMarker, true);
  }
  // Written at each start, which also replaces a missing or unusable value by a valid one.
  r.write(key("launchAnimationStyle"), rawValue(launchAnimationStyle_));
  showFolderNamesInNormalMode_ = r.typedBool(key("showFolderNamesInNormalMode"), true);
  // Three sources in order: the percentage, the older step, the default of 110. The last two store
  // a percentage, so the next start ends in the first branch.
  if (const auto stored = r.typedInt(key("folderNamePositionPercent"), 70, 130)) {
    folderNamePositionPercent_ = *stored;
  } else if (r.contains(key("folderNameVerticalOffsetStep"))) {
    qint64 step = r.legacyStep(key("folderNameVerticalOffsetStep"));
    if (!r.contains(kFolderNameOffsetMarker)) {
      // Without the marker a step of 2 is coarse: it becomes 4 and gives 100 + 5 * 4 = 120. A step
      // of 5 is outside the coarse range, is left as it is and gives 125.
      if (step >= -3 && step <= 3) step *= 2;  // coarse steps become fine steps
      r.write(kFolderNameOffsetMarker, true);
    }
    folderNamePositionPercent_ = 100 + 5 * clampInt(step, -6, 6);
    r.write(key("folderNamePositionPercent"), folderNamePositionPercent_);
  } else {
    folderNamePositionPercent_ = 110;
    r.write(key("folderNamePositionPercent"), folderNamePositionPercent_);
  }

  // 3.8 rows, row distances and the six layout positions with the fine-steps migration.
  normalModeRows_ = r.typedInt(key("normalModeRows"), 5, 4, 7);
  if (const auto stored = r.typedInt(key("normalModeRowsDistancePercent"), 0, 500)) {
    normalModeRowsDistancePercent_ = *stored;
  } else {
    // Older steps reach from -4, which gives 0, to 8, which gives 300; a stored percentage may go
    // up to 500. An absent step counts as 0 and gives 100.
    normalModeRowsDistancePercent_ = 100 + 25 * clampInt(r.legacyStep(key("normalModeRowsDistanceStep")), -4, 8);
    r.write(key("normalModeRowsDistancePercent"), normalModeRowsDistancePercent_);
  }
  if (const auto stored = r.typedInt(key("normalModeFolderRowsDistancePercent"), 0, 175)) {
    normalModeFolderRowsDistancePercent_ = *stored;
  } else {
    // The highest step, 8, would give 180 and is cut to 175, the limit for stored percentages as
    // well; -10 gives 0.
    normalModeFolderRowsDistancePercent_ =
        std::min(175, 100 + 10 * clampInt(r.legacyStep(key("normalModeFolderRowsDistanceStep")), -10, 8));
    r.write(key("normalModeFolderRowsDistancePercent"), normalModeFolderRowsDistancePercent_);
  }
  const qint64 appGridStep = r.legacyStep(key("normalModeAppGridPositionStep"));
  const qint64 searchBoxStep = r.legacyStep(key("normalModeSearchBoxPositionStep"));
  const qint64 pageIndicatorsStep = r.legacyStep(key("normalModePageIndicatorsPositionStep"));
  // Read once, before the first position is converted, so all three follow the same rule. The
  // marker itself is written after them.
  const bool fineStepsMarker = r.contains(kAdvancedLayoutMarker);
  // The sign turns round: a positive step lowers the percentage. Without the marker a step of 2
  // becomes 4 and gives 100 - 20 = 80; with it the step stays 2 and gives 90. A coarse -5 becomes
  // -10, is clamped to -6 and gives 130.
  const auto position = [&](const char* name, int& field, qint64 step, int minimum, int maximum) {
    if (const auto stored = r.typedInt(key(name), minimum, maximum)) {
      field = *stored;
      return;
    }
    // Without the marker the step is coarse: doubled first (whatever its size), then clamped.
    const int fine = clampInt(fineStepsMarker ? step : step * 2, -6, 6);
    field = 100 - 5 * fine;
    r.write(key(name), field);
  };
  position("normalModeAppGridPositionPercent", normalModeAppGridPositionPercent_, appGridStep, 70, 130);
  position("normalModeSearchBoxPositionPercent", normalModeSearchBoxPositionPercent_, searchBoxStep, 70, 130);
  // The wider range concerns stored percentages; a converted step lies within 70...130 here too.
  position("normalModePageIndicatorsPositionPercent", normalModePageIndicatorsPositionPercent_, pageIndicatorsStep,
           0, 150);
  // For settings without an older step: a missing or unusable value becomes 100 and is stored.
  const auto percentOr100 = [&](const char* name, int& field, int minimum, int maximum) {
    if (const auto stored = r.typedInt(key(name), minimum, maximum)) {
      field = *stored;
    } else {
      field = 100;
      r.write(key(name), field);
    }
  };
  percentOr100("normalModeFolderBoxHeightPercent", normalModeFolderBoxHeightPercent_, 0, 200);
  percentOr100("normalModeFolderBoxPositionPercent", normalModeFolderBoxPositionPercent_, 70, 130);
  percentOr100("normalModeFolderPageIndicatorsPositionPercent", normalModeFolderPageIndicatorsPositionPercent_, 70,
               130);
  if (!fineStepsMarker) r.write(kAdvancedLayoutMarker, true);

  // 3.9 updates, usage data, the settings window, window behaviour, mouse drags.
  autoCheckUpdatesDaily_ = r.typedBool(key("autoCheckUpdatesDaily"), true);
  // Copied at each start, so this key follows the setting even when the setting itself was never
  // stored.
  r.write(key("SUEnableAutomaticChecks"), autoCheckUpdatesDaily_);
  sendAnonymousUsageData_ = r.typedBool(key("sendAnonymousUsageData"), true);
  settingsSelectedTab_ = r.typedInt(key("settingsSelectedTab"), 2, 0, 3);
  // std::clamp returns a NaN unchanged, because its comparisons are false for it; the negated test
  // on the next line is needed to catch that case.
  settingsWindowHeight_ = std::clamp(defaults_.typedDouble(key("settingsWindowHeight")).value_or(747.0), 300.0, 747.0);
  if (!(settingsWindowHeight_ >= 300.0)) settingsWindowHeight_ = 300.0;  // not a number
  backgroundTapBehavior_ = r.option(key("backgroundTapBehavior"), BackgroundTapBehavior::always,
                                    BackgroundTapBehavior::always, false);
  folderPersistenceOnLaunch_ = r.option(key("folderPersistenceOnLaunch"), FolderPersistenceOnLaunch::compactOnly,
                                        FolderPersistenceOnLaunch::compactOnly, false);
  quitOnWindowClose_ = r.typedBool(key("quitOnWindowClose"), false);
  closeOnFocusLost_ = r.typedBool(key("closeOnFocusLost"), true);
  {
    bool absent = false;
    // A missing and an unusable action both fall back to the older Boolean. Nothing is stored, so
    // the fallback is worked out again at each start until a valid action is there.
    if (const auto stored = r.option<MouseDragAction>(key("mouseDragAction"), &absent)) {
      mouseDragAction_ = *stored;
    } else {
      mouseDragAction_ = defaults_.typedBool(key("enableMouseDragPageSwitching")) == true
                             ? MouseDragAction::switchPages
                             : MouseDragAction::multipleAppsSelection;
    }
  }
  applyScalingToFolders_ = r.typedBool(key("applyScalingToFolders"), false);
}

// Relies on autoDetectGridScale_ from loadAppearanceAndTiles. Within it, the icon and name sizes
// come before the folder sizes derived from them, and hasCompletedOnboarding_ before the defaults
// that depend on it.
void SettingsManager::loadGridAndSizes() {
  Reader r(defaults_);
  const auto key = [](const char* k) { return QLatin1String(k); };

  // 3.10 sizes, stored as double factors under their older keys (a factor not above 0 gives the
  // default, unclamped).
  iconSizePercent_ = legacyIconScalePercent(defaults_.typedDouble(key("iconSize")), 100, 50, 200);
  appNameScalePercent_ = legacyNameScalePercent(defaults_.typedDouble(key("appNameScale")), 100, 50, 150);
  // The folder's own factor comes first, then the older switch that tied folder names to the main
  // name scale, then 105. A stored factor of 0 or less takes the main name scale.
  if (const auto factor = defaults_.typedDouble(key("folderAppNameScale"))) {
    folderAppNameScalePercent_ = legacyNameScalePercent(factor, appNameScalePercent_, 50, 150);
  } else {
    if (r.contains(key("applyAppNameScaleToNormalModeFolders"))) {
      folderAppNameScalePercent_ = r.plainBool(key("applyAppNameScaleToNormalModeFolders")) ? appNameScalePercent_ : 100;
    } else {
      folderAppNameScalePercent_ = 105;
    }
    // Stored as a factor, as the key has always to be read: 105 is written as 1.05.
    r.write(key("folderAppNameScale"), folderAppNameScalePercent_ / 100.0);
  }
  if (const auto factor = defaults_.typedDouble(key("folderIconSize"))) {
    folderIconSizePercent_ = legacyIconScalePercent(factor, iconSizePercent_, 50, 200);
  } else {
    folderIconSizePercent_ = iconSizePercent_;
    // At 100 the key stays absent, so the folder size goes on following the icon size at later
    // starts; any other value is stored and from then on stands by itself.
    if (folderIconSizePercent_ != 100) r.write(key("folderIconSize"), folderIconSizePercent_ / 100.0);
  }

  // 3.11 localisation, first-launch and onboarding flags, wallpaper access, login item.
  translateAppNamesOnNextLaunch_ = r.plainBool(key("translateAppNamesOnNextLaunch"));
  appNamesLocalized_ = r.plainBool(key("appNamesLocalized"));
  hasLaunchedBefore_ = r.plainBool(key("hasLaunchedBefore"));
  hasCompletedOnboarding_ = r.plainBool(key("hasCompletedOnboarding"));
  {
    // The same value serves a missing and an unusable key and is stored, so completing the
    // onboarding later does not by itself change the access at the next start.
    const auto access = hasCompletedOnboarding_ ? AppleLaunchpadWallpaperAccess::granted
                                                : AppleLaunchpadWallpaperAccess::undecided;
    appleLaunchpadBlurWallpaperAccess_ = r.option(key("appleLaunchpadBlurWallpaperAccess"), access, access, true);
  }
  openAtLogin_ = r.plainBool(key("openAtLogin"));

  // 3.12 the grid scale (detected while auto-detection is on), presentation, shortcuts, menu bar, Dock.
  if (autoDetectGridScale_) {
    // While detection is on, a stored percentage is not looked at, and the detected one is not
    // stored here. The clamp keeps the index within the nine steps.
    gridScalePercent_ = gridScaleSteps[static_cast<std::size_t>(std::clamp(detectGridScaleStep(), 0, 8))];
  } else if (const auto stored = r.typedInt(key("gridScalePercent"), 50, 150)) {
    gridScalePercent_ = *stored;
  } else {
    const double factor = defaults_.doubleValue(key("gridScale"));
    // Tested before the interpolation, which would turn a factor of 0 into the smallest step, 50.
    if (factor == 0) {
      gridScalePercent_ = 100;
    } else if (const auto step = legacyGridScaleStep(factor)) {
      // An exact anchor gives its step directly, so 1.5 becomes 105; a factor between two anchors
      // is interpolated, so 3.0 becomes 126.
      gridScalePercent_ = gridScaleSteps[static_cast<std::size_t>(*step)];
    } else {
      gridScalePercent_ = interpolatedGridScalePercent(factor);
    }
  }
  compactMode_ = r.typedBool(key("compactMode"), false);
  unifiedFoldersBar_ = r.seededBool(key("unifiedFoldersBar"), true);
  compactFoldersAnimation_ = r.typedBool(key("compactFoldersAnimation"), true);
  // New users get the launcher style and the Launchpad Dock behaviour; upgraders keep them off.
  const auto onboardingDependent = [&](const char* name) {
    if (r.contains(key(name))) return r.plainBool(key(name));
    // Returns without storing, so the key stays absent for an upgrader. The true for a new user is
    // stored, because once the onboarding is completed this line would otherwise turn the option
    // off.
    if (hasCompletedOnboarding_) return false;
    r.write(key(name), true);
    return true;
  };
  macOSLauncherStyle_ = onboardingDependent("macOSLauncherStyle");
  showFavoriteAppsRow_ = r.typedBool(key("showFavoriteAppsRow"), true);
  hideFavoriteAppsRowInFolders_ = r.typedBool(key("hideFavoriteAppsRowInFolders"), true);
  stopSearchCursorBlinking_ = r.plainBool(key("stopSearchCursorBlinking"));
  launcherContentLayout_ =
      r.option(key("launcherContentLayout"), LauncherContentLayout::grid, LauncherContentLayout::grid, false);
  hideMenuBarInFullScreen_ = r.plainBool(key("hideMenuBarInFullScreen"));
  launchpadDockBehavior_ = onboardingDependent("launchpadDockBehavior");
  lastSelectedFolderID_ = r.plainString(key("lastSelectedFolderID"));
  wasInFolderView = r.plainBool(key("wasInFolderView"));
  {
    bool absent = false;
    // A missing and an unusable style are treated alike: the older Boolean chooses between fast
    // and standard, and the stored result replaces it from the next start on.
    if (const auto stored = r.option<PageSwitchingStyle>(key("pageSwitchingStyle"), &absent)) {
      pageSwitchingStyle_ = *stored;
    } else {
      pageSwitchingStyle_ = defaults_.typedBool(key("smoothPageSwitching")) == true ? PageSwitchingStyle::fast
                                                                                     : PageSwitchingStyle::standard;
      r.write(key("pageSwitchingStyle"), rawValue(pageSwitchingStyle_));
    }
  }
  simplifyAnimationForTwoPages_ = r.seededBool(key("simplifyAnimationForTwoPages"), false);
  tilefoldOpeningScreenPreference_ =
      r.option(key("tilefoldOpeningScreenPreference"), TilefoldOpeningScreenPreference::activeScreen,
               TilefoldOpeningScreenPreference::activeScreen, true);
  openShortcut_ = r.option(key("openShortcut"), OpenShortcutType::none, OpenShortcutType::none, false);
  customOpenShortcut_ = r.plainString(key("customOpenShortcut"));
  tilefoldVisibility_ =
      r.option(key("tilefoldVisibility"), TilefoldVisibility::dockOnly, TilefoldVisibility::dockOnly, false);
  // The final true stores the default at the first start, so a different default introduced later
  // would not reach people who already have the key. Calls that end in false leave the key absent.
  menuBarAppsListMode_ =
      r.option(key("menuBarAppsListMode"), MenuBarAppsListMode::disabled, MenuBarAppsListMode::disabled, true);
  dockIconContextMenuMode_ = r.option(key("dockIconContextMenuMode"), DockIconContextMenuMode::appsAlphabetical,
                                      DockIconContextMenuMode::appsAlphabetical, true);
  showMoreOptionsInTheDock_ = r.typedBool(key("showMoreOptionsInTheDock"), false);
  showMoreOptionsInContextMenus_ = r.typedBool(key("showMoreOptionsInContextMenus"), true);
  showDockUpdateProgress_ = r.typedBool(key("showDockUpdateProgress"), true);
  menuBarIcon_ = r.option(key("menuBarIcon"), MenuBarIcon::grid4x4, MenuBarIcon::grid4x4, true);
  forceTouchAction_ = r.option(key("forceTouchAction"), ForceTouchAction::none, ForceTouchAction::none, false);
  clickAndHoldToEnterDragDropMode_ = r.seededBool(key("clickAndHoldToEnterDragDropMode"), true);

  // 3.13 gestures.
  enableTrackpadGestures_ = r.typedBool(key("enablePinchToOpen"), true);
  enablePinchOpenGesture_ = r.typedBool(key("enablePinchOpenGesture"), true);
  enableSpreadCloseGesture_ = r.typedBool(key("enableSpreadCloseGesture"), true);
  requireFiveFingerGestures_ = r.typedBool(key("requireFiveFingerGestures"), false);
  gestureSensitivityIndex_ = r.typedInt(key("gestureSensitivityIndex"), 2, 0, 4);
  dynamicGestureAnimation_ = r.typedBool(key("dynamicGestureAnimation"), true);

  // 3.14 AI sorting and the settings window's sections and folder list.
  {
    bool absent = false;
    if (const auto stored = r.option<AISortingModelPreference>(key("aiSortingModelPreference"), &absent)) {
      aiSortingModelPreference_ = *stored;
    } else {
      // An older quality name maps to a model; anything else gets the default model.
      const OptionalString older = absent ? std::nullopt : r.plainString(key("aiSortingModelPreference"));
      // A missing key gives no string, which is unequal to "Better", so it gets the same model as
      // any other unknown text.
      aiSortingModelPreference_ = older == QStringLiteral("Better") ? AISortingModelPreference::geminiFlashLatest
                                                                     : AISortingModelPreference::geminiFlashLiteLatest;
      // Replaces an older quality name by a valid raw value, so the mapping is not needed again.
      r.write(key("aiSortingModelPreference"), rawValue(aiSortingModelPreference_));
    }
  }
  aiSortingOnlyAppsNotInFolders_ = r.seededBool(key("aiSortingOnlyAppsNotInFolders"), true);
  if (const auto stored = defaults_.typedBool(key("aiSortingCollapsedInSettings"))) {
    aiSortingCollapsedInSettings_ = *stored;
  } else {
    aiSortingCollapsedInSettings_ = false;
    r.write(key("aiSortingCollapsedInSettings"), false);
  }
  // A list that can be read is taken as it is, even an empty one; the default sections apply only
  // when there is none.
  if (const auto stored = defaults_.stringArray(key("collapsedOtherSettingsSections"))) {
    collapsedOtherSettingsSections_ = StringSet(stored->cbegin(), stored->cend());
  } else {
    collapsedOtherSettingsSections_ = defaultCollapsedOtherSettingsSections();
    // Sorted so that the stored array does not depend on the order in which the set hands out its
    // elements.
    QStringList sorted(collapsedOtherSettingsSections_.cbegin(), collapsedOtherSettingsSections_.cend());
    sorted.sort();
    r.write(key("collapsedOtherSettingsSections"), sorted);
  }
  {
    bool absent = false;
    if (const auto stored = r.option<FoldersListSortOption>(key("foldersListSortOption"), &absent)) {
      foldersListSortOption_ = *stored;
    } else {
      // An upgrader with stored folders keeps their order.
      foldersListSortOption_ = defaults_.data(key("savedFolders")) ? FoldersListSortOption::custom
                                                                    : FoldersListSortOption::newestFirst;
      // Stored at once: folders saved during this session would otherwise make a newcomer look
      // like an upgrader at the next start and change the order to custom.
      r.write(key("foldersListSortOption"), rawValue(foldersListSortOption_));
    }
  }
  showHiddenAppsInSearch_ = r.plainBool(key("showHiddenAppsInSearch"));
  automaticLayoutBackups_ = r.typedBool(key("AutomaticLayoutBackupsEnabled"), true);
}

// On the main thread the inset and the mouse-up monitor are set up directly; on another thread the
// inset is queued and the monitor takes its deferred path. Observing the system appearance is
// queued in both cases, so on the main thread it starts only after the constructor has returned to
// the queue.
void SettingsManager::runDeferredSetUp() {
  // Becomes null when the settings object is destroyed, so a closure still waiting in the queue
  // then does nothing instead of using a dangling pointer.
  QPointer<SettingsManager> self(this);
  // The hooks are given by position: the first prepares the wallpaper snapshots, the second loads
  // the custom picture. Both guard against a destroyed object in the same way as the queued
  // closures.
  const WallpaperStartupHooks wallpaperHooks{[self] {
                                               if (self) self->prepareWallpaperSnapshotsIfNeeded();
                                             },
                                             [self] {
                                               if (self) self->primeCustomPictureImage();
                                             }};
  if (mainQueue_->isMainThread()) {
    updateNormalModeTopContentInset();
    prepareWallpaperSnapshotsAtStart(wallpaperHooks);
    mainQueue_->async([self] {
      if (self) self->observeSystemAppearance();
    });
    installMouseUpMonitor();
  } else {
    mainQueue_->async([self] {
      if (self) self->updateNormalModeTopContentInset();
    });
    prepareWallpaperSnapshotsAtStart(wallpaperHooks);  // queues itself on the main queue
    mainQueue_->async([self] {
      if (self) self->observeSystemAppearance();
    });
    installMouseUpMonitorDeferred();
  }
  readLoginItemStatusAsync();
}
