/*
 * Checks how the settings object reads, migrates, clamps, saves and announces its values, with a
 * test backend in place of the real system. A test fills the stored defaults, builds a
 * SettingsManager over them and usually runs the virtual clock until the deferred set-up is done.
 * It then calls setters and compares three things: the getters, the stored keys, and the fixture's
 * records of writes, signals, notifications and system calls. Two parameterized tables cover
 * reading rules and legacy conversions, and the single tests cover construction, reactions and
 * derived values. The system fake and the shared pinch recognizer live outside the fixture, so
 * each fixture has to connect or reset them before it builds a settings object.
 */
#include "settings/settings_manager.h"

#include "kit/test_backend.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <cmath>
#include <thread>

namespace {

// A pinch recognizer that records what the settings object asks of it.
class FakePinch final : public PinchGestureRecognizer {
 public:
  // This and setEnabled are recorded under different texts because the settings object uses both:
  // construction ends in "setEnabled(1)", while the gesture setter gives "isEnabled=1" followed by
  // "startIfNeeded". A bool fills %1 as 0 or 1.
  void setIsEnabled(bool enabled) override { calls << QStringLiteral("isEnabled=%1").arg(enabled); }
  void setEnabled(bool enabled) override { calls << QStringLiteral("setEnabled(%1)").arg(enabled); }
  void startIfNeeded() override { calls << QStringLiteral("startIfNeeded"); }
  void stop() override { calls << QStringLiteral("stop"); }
  QStringList calls;
};

// The running system as the settings object asks it, recording into the current test's lists. It
// outlives every test: the login-item read runs on a background queue.
class FakeSystem final : public SettingsSystem {
 public:
  // Reports no status and records nothing. This is the read that runs on a background queue, so
  // touching the per-test lists here would race with the test or reach lists that are already
  // gone.
  std::optional<bool> readLoginItemStatus() override { return std::nullopt; }
  // Keeps the callback instead of watching a mouse, so a test can call mouseUp() itself at the
  // moment it needs a button release.
  std::optional<quint64> installLeftMouseUpMonitor(std::function<void()> onLeftMouseUp) override {
    *calls << QStringLiteral("installMouseUpMonitor");
    *mouseUp = std::move(onLeftMouseUp);
    // An arbitrary token. Tests compare it with optionKeyMonitor to see that the monitor was
    // installed and its result kept, so change it there as well.
    return 7;
  }
  // Drops the callback, so no appearance change arrives by itself. Tests call
  // handleSystemAppearanceChange() directly.
  std::shared_ptr<void> observeApplicationAppearance(std::function<void()>) override { return nullptr; }
  void clearLocalizedNamesCache() override { *calls << QStringLiteral("replaceLocalizedNamesCache(0)"); }
  void resetDidLocalizeNamesThisLaunch() override { *calls << QStringLiteral("didLocalize=0"); }
  // Ownership goes to the caller through the shared pointer. The fixture gets a raw pointer for
  // reading the recorded calls, which is valid while somebody still holds the recognizer, in these
  // tests the shared manager.
  std::shared_ptr<PinchGestureRecognizer> makePinchGestureManager() override {
    *calls << QStringLiteral("makePinch");
    auto made = std::make_shared<FakePinch>();
    *pinch = made.get();
    return made;
  }
  // These three point into the current fixture and are not owned. They are used without a null
  // check, so a fixture has to set them before any settings object can reach this system.
  QStringList* calls = nullptr;
  std::function<void()>* mouseUp = nullptr;
  FakePinch** pinch = nullptr;
};

// Created on first use and not deleted, so there is no destruction at program exit that a late
// background read could run into. Every test gets the same object, and only its pointers change.
FakeSystem& fakeSystem() {
  static FakeSystem* system = new FakeSystem;
  return *system;
}

// Holds the backend, the stored defaults and all records for one test. GoogleTest builds a new
// fixture for each test, so stored keys and records do not carry over, but the shared recognizer
// does unless it is reset.
class SettingsManagerTest : public ::testing::Test {
 protected:
  SettingsManagerTest() {
    // A recognizer left in the shared manager would be used again, and then "makePinch" would be
    // missing from the calls and pinch would stay null.
    sharedPinchGestureManager().reset();
    FakeSystem& system = fakeSystem();
    system.calls = &calls;
    system.mouseUp = &mouseUp;
    system.pinch = &pinch;
    // The empty name subscribes to notifications of every name, so posted shows their full order
    // and also reveals one that a test did not expect.
    center().addObserver(QString(), [this](const kit::Notification& n) { posted << n.name; });
    // Records each change with its value, in order. Values that a test stores through defaults
    // land here too, which is why makeOver clears the records before it returns.
    defaults.setChangeHandler([this](const QString& key, const QVariant& value) { writes << qMakePair(key, value); });
  }
  ~SettingsManagerTest() override {
    // Lets go of the recognizer together with the test that made it, so that neither the next test
    // nor the shared manager keeps using it.
    sharedPinchGestureManager().reset();
  }

  kit::NotificationCenter& center() { return backend.notificationCenter(); }

  // The names announced by settingChanged from now on.
  const QStringList& announce(SettingsManager& settings) {
    // Connected on request and after construction, so the list starts with the test's own
    // assignments. The result is a reference to the live list: names announced later show up in it
    // without another call.
    QObject::connect(&settings, &SettingsManager::settingChanged, [this](const QString& name) { announced << name; });
    return announced;
  }

  // Builds the settings object without running the virtual clock, so a test can look at the state
  // before the deferred work. Values and system properties that the constructor reads must be in
  // place before this call.
  std::unique_ptr<SettingsManager> make() {
    SettingsManager::Services services{[this](const QString& line) { logLines << line; }, nullptr, nullptr};
    services.system = &fakeSystem();
    auto settings = std::make_unique<SettingsManager>(defaults, std::move(services));
    // The signals can be connected only once the object exists. What the constructor itself emits
    // is therefore not in calls, while its direct calls to the system fake are, and so are signals
    // from set-up that runs later on the queue.
    record(*settings);
    return settings;
  }
  // Records what the settings object asks of the subsystems above it, as they would hear it.
  void record(SettingsManager& settings) {
    // Handles the signals whose arguments do not matter and records just a name. The settings
    // object is also the context of the connection, so the connection ends with it.
    auto note = [this, &settings](auto signal, const char* name) {
      QObject::connect(&settings, signal, &settings, [this, name] { calls << QString::fromLatin1(name); });
    };
    // Recorded with both flags as 0 or 1, in the order skip, force: "refreshApps(0,1)" is a forced
    // refresh that skips nothing.
    QObject::connect(&settings, &SettingsManager::appsRefreshRequested, &settings,
                     [this](bool skip, bool force) { calls << QStringLiteral("refreshApps(%1,%2)").arg(skip).arg(force); });
    note(&SettingsManager::folderTilesRefreshRequested, "refreshFolderTiles");
    QObject::connect(&settings, &SettingsManager::emptyIconsVisibilityChanged, &settings,
                     [this](bool v) { calls << QStringLiteral("emptyIconsVisible=%1").arg(v); });
    note(&SettingsManager::appVisibilityApplyRequested, "applyAppVisibility");
    note(&SettingsManager::openAtLoginApplyRequested, "applyOpenAtLogin");
    note(&SettingsManager::updatePermissionRequested, "requestUpdatePermission");
    note(&SettingsManager::fullScreenPresentationRefreshRequested, "refreshFullScreenPresentation");
    note(&SettingsManager::accessibilityRequested, "requestAccessibility");
    note(&SettingsManager::launchpadDockRefreshRequested, "refreshLaunchpadDock");
    note(&SettingsManager::calendarIconRefreshRequested, "calendarRefresh");
    note(&SettingsManager::stockCalendarIconRestoreRequested, "calendarStock");
    QObject::connect(&settings, &SettingsManager::updateIndicatorsEnabledChanged, &settings,
                     [this](bool v) { calls << QStringLiteral("updateDots=%1").arg(v); });
    QObject::connect(&settings, &SettingsManager::dockUpdateProgressChanged, &settings,
                     [this](bool v) { calls << QStringLiteral("dockProgress=%1").arg(v); });
  }
  // A settings object made over `stored`, with the records of construction cleared.
  std::unique_ptr<SettingsManager> makeOver(const QVariantMap& stored) {
    // Adds to what is already stored and does not empty it first. A second call in one test
    // therefore builds on everything the earlier object saved.
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) defaults.set(it.key(), it.value());
    auto settings = make();
    backend.virtualClock().runUntilIdle();  // the deferred set-up
    // Comes last, after the stored values, the construction and the queued work have all left
    // their entries. What a test finds afterwards comes from its own steps.
    clearRecords();
    return settings;
  }
  // Leaves announced, logLines and pinch as they are. A test that needs an empty log clears it
  // itself, and a recognizer made during construction keeps its earlier calls.
  void clearRecords() {
    writes.clear();
    calls.clear();
    posted.clear();
  }
  // Gives the values written under one key, oldest first and with repeats kept, so a test can tell
  // one write from two equal ones. An empty list means that the key was not written since the last
  // clear.
  QList<QVariant> writesOf(const QString& key) const {
    QList<QVariant> out;
    for (const auto& w : writes) {
      if (w.first == key) out << w.second;
    }
    return out;
  }

  // Has to stay ahead of defaults, whose initializer takes this backend's virtual clock. Members
  // are built in the order of declaration and destroyed in reverse, so the clock also outlasts the
  // defaults.
  kit::TestBackend backend;
  kit::UserDefaults defaults{QStringLiteral("com.marvek.ostrel.app"), QString(), &backend.virtualClock()};
  QStringList logLines;
  QStringList calls;
  QStringList posted;
  QStringList announced;
  // Key and value of each change, kept in one list so that tests can also check how many writes an
  // assignment caused over all keys.
  QList<QPair<QString, QVariant>> writes;
  std::function<void()> mouseUp;
  // Not owned, and null until the system fake makes a recognizer. Tests use the null to show that
  // none was created.
  FakePinch* pinch = nullptr;
};

// --- Reading rules ----------------------------------------------------------------------------------

struct ReadCase {
  // Becomes part of the test's name, with other characters replaced by underscores, so two names
  // must differ in more than punctuation.
  const char* name;
  QVariantMap stored;
  // Takes the settings object and returns one value as a QVariant. This lets getters of different
  // types share one table.
  std::function<QVariant(const SettingsManager&)> read;
  QVariant expected;
};

// GoogleTest finds this function by the argument's type and prints the short name instead of the
// raw bytes of the struct.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

// Joins the fixture with the table parameter, so each row runs on its own backend, defaults and
// records.
class ReadingRuleTest : public SettingsManagerTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadingRuleTest, ResolvesTheStoredValue) {
  const ReadCase& c = GetParam();
  // The deferred set-up has run by the time the value is read, so the row checks the settled value
  // and not one that the queue could still change.
  auto settings = makeOver(c.stored);
  EXPECT_EQ(c.read(*settings), c.expected);
}

// The lambda captures nothing, so a row can be built before any settings object exists. The object
// is handed in when the test runs.
#define READ(getter) [](const SettingsManager& s) { return QVariant::fromValue(s.getter()); }
// For options: compares the text that is stored for a choice and not the enum constant, so a
// changed raw value fails the test even if the enum still matches itself.
#define RAW(getter) [](const SettingsManager& s) { return QVariant(rawValue(s.getter())); }

// A usable value out of range goes to the nearest bound, and an unusable one goes to the default:
// rows 9 gives 7 and rows 2 gives 4, but the string "6" gives 5. Size factors are multiplied by
// 100 and then bounded, so 3.0 is 300 and ends at 200, and a name scale of 0.3 is 30 and ends at
// 50. A negative factor counts as unusable, so -1.0 gives 100 and not a lower bound.
INSTANTIATE_TEST_SUITE_P(
    Rules, ReadingRuleTest,
    ::testing::Values(
        // typed Boolean: only a Boolean counts; a string, even "yes", gives the default.
        ReadCase{"typed bool yes string", {{"showEmptyIcons", "no"}}, READ(showEmptyIcons), true},
        ReadCase{"typed bool yes string default off", {{"showNotificationBadges", "yes"}}, READ(showNotificationBadges), false},
        ReadCase{"typed bool stored false", {{"showEmptyIcons", false}}, READ(showEmptyIcons), false},
        ReadCase{"typed bool under its own key", {{"enablePinchToOpen", false}}, READ(enableTrackpadGestures), false},
        // plain Boolean: the user defaults' own reading of a string.
        ReadCase{"plain bool yes string", {{"showAliases", "yes"}}, READ(showAliases), true},
        ReadCase{"plain bool number", {{"showAliases", 2}}, READ(showAliases), true},
        ReadCase{"plain bool no string", {{"showAliases", "no"}}, READ(showAliases), false},
        // typed integer: 7.5 is no integer; stored integers are clamped.
        ReadCase{"typed int 7.5", {{"normalModeRows", 7.5}}, READ(normalModeRows), 5},
        ReadCase{"typed int 4.5", {{"normalModeRows", 4.5}}, READ(normalModeRows), 5},
        ReadCase{"typed int 9", {{"normalModeRows", 9}}, READ(normalModeRows), 7},
        ReadCase{"typed int 2", {{"normalModeRows", 2}}, READ(normalModeRows), 4},
        ReadCase{"typed int string", {{"normalModeRows", "6"}}, READ(normalModeRows), 5},
        ReadCase{"sensitivity 7", {{"gestureSensitivityIndex", 7}}, READ(gestureSensitivityIndex), 4},
        ReadCase{"sensitivity -1", {{"gestureSensitivityIndex", -1}}, READ(gestureSensitivityIndex), 0},
        ReadCase{"transparency 250", {{"liquidGlassTransparency", 250}}, READ(liquidGlassTransparency), 100},
        ReadCase{"transparency -5", {{"liquidGlassTransparency", -5}}, READ(liquidGlassTransparency), 0},
        ReadCase{"tab 5", {{"settingsSelectedTab", 5}}, READ(settingsSelectedTab), 3},
        ReadCase{"search box 140", {{"normalModeSearchBoxPositionPercent", 140}}, READ(normalModeSearchBoxPositionPercent), 130},
        // typed double: an integer counts, the value is clamped to 300...747.
        ReadCase{"height 1200", {{"settingsWindowHeight", 1200.0}}, READ(settingsWindowHeight), 747.0},
        ReadCase{"height 120", {{"settingsWindowHeight", 120.0}}, READ(settingsWindowHeight), 300.0},
        ReadCase{"height integer 500", {{"settingsWindowHeight", 500}}, READ(settingsWindowHeight), 500.0},
        ReadCase{"height string", {{"settingsWindowHeight", "500"}}, READ(settingsWindowHeight), 747.0},
        // seeded: any stored object read as a Boolean.
        ReadCase{"seeded string no", {{"enableKeyboardSelection", "no"}}, READ(enableKeyboardSelection), false},
        ReadCase{"seeded number 0", {{"clickAndHoldToEnterDragDropMode", 0}}, READ(clickAndHoldToEnterDragDropMode), false},
        ReadCase{"seeded absent", {}, READ(unifiedFoldersBar), true},
        // option: exact raw values only; absent and unusable have their own values.
        ReadCase{"option lower case", {{"tilefoldVisibility", "hidden"}}, RAW(tilefoldVisibility), "DockOnly"},
        ReadCase{"option exact", {{"tilefoldVisibility", "Hidden"}}, RAW(tilefoldVisibility), "Hidden"},
        ReadCase{"option trailing blank", {{"folderPersistenceOnLaunch", "Always "}}, RAW(folderPersistenceOnLaunch), "CompactOnly"},
        ReadCase{"background absent", {}, RAW(backgroundStyle), "AppleLaunchpadBlurWallpaper"},
        ReadCase{"background unusable", {{"backgroundStyle", "Blurry"}}, RAW(backgroundStyle), "Classic"},
        ReadCase{"background number", {{"backgroundStyle", 3}}, RAW(backgroundStyle), "Classic"},
        ReadCase{"background picture", {{"backgroundStyle", "Background picture"}}, RAW(backgroundStyle), "Background picture"},
        ReadCase{"page switching none", {{"pageSwitchingStyle", "NoneAnimation"}}, RAW(pageSwitchingStyle), "NoneAnimation"},
        ReadCase{"mouse drag legacy true", {{"enableMouseDragPageSwitching", true}}, RAW(mouseDragAction), "SwitchPages"},
        ReadCase{"mouse drag legacy string", {{"enableMouseDragPageSwitching", "true"}}, RAW(mouseDragAction), "MultipleAppsSelection"},
        ReadCase{"tint empty", {{"liquidGlassTintHex", ""}}, [](const SettingsManager& s) { return QVariant(s.liquidGlassTintHex().has_value()); }, false},
        // sizes from their double factors
        ReadCase{"icon 0.85", {{"iconSize", 0.85}}, READ(iconSizePercent), 85},
        ReadCase{"icon 1.33", {{"iconSize", 1.33}}, READ(iconSizePercent), 133},
        ReadCase{"icon 3.0", {{"iconSize", 3.0}}, READ(iconSizePercent), 200},
        ReadCase{"icon -1", {{"iconSize", -1.0}}, READ(iconSizePercent), 100},
        ReadCase{"name 0.3", {{"appNameScale", 0.3}}, READ(appNameScalePercent), 50},
        ReadCase{"name 0.6", {{"appNameScale", 0.6}}, READ(appNameScalePercent), 60}),
    [](const ::testing::TestParamInfo<ReadCase>& info) {
      QString name = QString::fromUtf8(info.param.name);
      // Test names may hold only letters, digits and underscores. "typed int 7.5" becomes
      // "typed_int_7_5", and a minus sign also turns into an underscore.
      name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")), QStringLiteral("_"));
      return name.toStdString();
    });

// --- Construction ----------------------------------------------------------------------------------

TEST_F(SettingsManagerTest, EmptyDefaultsTakeEveryDefaultAndWriteTheMarkers) {
  // The virtual clock is not run here, so everything checked below was done by the constructor
  // itself.
  auto settings = make();
  const QVariantMap stored = defaults.dictionaryRepresentation();

  for (const char* marker : {"customPictureLaunchpadBlurDefaultV1", "launchAnimationStyleLaunchpadEntranceDefaultV1",
                             "advancedLayoutFineStepsV2"}) {
    EXPECT_EQ(stored.value(marker), QVariant(true)) << marker;
  }
  // This marker is tied to a stored folderNameVerticalOffsetStep. With none stored there is
  // nothing to convert and no marker; the migration rows below see it written after a conversion.
  EXPECT_FALSE(stored.contains("folderNameVerticalOffsetFineStepsV2"));
  EXPECT_EQ(stored.value("hardwareArchitecture"), QVariant("Intel"));
  EXPECT_EQ(logLines, QStringList{"LAUNCH: Hardware architecture detected and stored: Intel"});

  // What a new user's store must hold after the first construction. The loop looks up just these
  // keys, so a newly saved default needs its own entry, and one that should stay in memory belongs
  // in the list of absent keys further down.
  const QVariantMap expectedWrites{
      {"applyLaunchpadBlurToBackgroundImage", true}, {"applyBlur", false}, {"textColorStyle", "White text"},
      {"enableKeyboardSelection", true}, {"showDynamicCalendarIcon", true},
      {"normalModeMainGridColumnsDistancePercent", 100}, {"normalModeFolderColumnsDistancePercent", 100},
      {"launchAnimationStyle", "LaunchpadEntrance"}, {"folderNamePositionPercent", 110},
      {"normalModeRowsDistancePercent", 100}, {"normalModeFolderRowsDistancePercent", 100},
      {"normalModeAppGridPositionPercent", 100}, {"normalModeSearchBoxPositionPercent", 100},
      {"normalModePageIndicatorsPositionPercent", 100}, {"normalModeFolderBoxHeightPercent", 100},
      {"normalModeFolderBoxPositionPercent", 100}, {"normalModeFolderPageIndicatorsPositionPercent", 100},
      {"SUEnableAutomaticChecks", true}, {"folderAppNameScale", 1.05},
      {"appleLaunchpadBlurWallpaperAccess", "undecided"}, {"unifiedFoldersBar", true}, {"macOSLauncherStyle", true},
      {"launchpadDockBehavior", true}, {"pageSwitchingStyle", "Standard"}, {"simplifyAnimationForTwoPages", false},
      {"tilefoldOpeningScreenPreference", "ActiveScreen"}, {"menuBarAppsListMode", "Disabled"},
      {"dockIconContextMenuMode", "AppsAlphabetical"}, {"menuBarIcon", "square.grid.4x3.fill"},
      {"clickAndHoldToEnterDragDropMode", true}, {"aiSortingModelPreference", "gemini-flash-lite-latest"},
      {"aiSortingOnlyAppsNotInFolders", true}, {"aiSortingCollapsedInSettings", false},
      {"foldersListSortOption", "NewestFirst"}, {"hasLaunchedBefore", true}};
  for (auto it = expectedWrites.cbegin(); it != expectedWrites.cend(); ++it) {
    EXPECT_EQ(stored.value(it.key()), it.value()) << it.key().toStdString();
  }
  EXPECT_EQ(stored.value("collapsedOtherSettingsSections").toStringList().size(), 9);
  // Not written: resolved in memory only.
  for (const char* key : {"backgroundStyle", "compactPageIndicatorsPositionPercent", "gridScalePercent", "gridScale",
                          "folderIconSize", "iconSize", "tilefoldVisibility", "openShortcut", "autoCheckUpdatesDaily",
                          "translateAppNamesOnNextLaunch"}) {
    EXPECT_FALSE(stored.contains(key)) << key;
  }
  EXPECT_EQ(settings->backgroundStyle(), BackgroundStyle::appleLaunchpadBlur);
  EXPECT_EQ(settings->gridScalePercent(), 100);  // detected: no screen gives 100 %
  EXPECT_TRUE(settings->hasLaunchedBefore());
  EXPECT_FALSE(settings->translateAppNamesOnNextLaunch());
  EXPECT_EQ(settings->collapsedOtherSettingsSections(), defaultCollapsedOtherSettingsSections());
  EXPECT_TRUE(settings->isOtherSettingsSectionCollapsed(OtherSettingsSectionID::launchpadImport));
  // Both entries come straight from the system fake, the recognizer before the monitor.
  // "applyAppVisibility" is not here because the deferred set-up has not run.
  EXPECT_EQ(calls, (QStringList{"makePinch", "installMouseUpMonitor"}));
  EXPECT_EQ(pinch->calls, QStringList{"setEnabled(1)"});
}

// The first construction stores hasLaunchedBefore and the chosen defaults, so the second one
// starts from a different store. It must take those saved choices as they are, not pick them again
// as for an earlier user, and must not convert or log anything twice.
TEST_F(SettingsManagerTest, ASecondConstructionChangesNothing) {
  auto first = make();
  const QVariantMap afterFirst = defaults.dictionaryRepresentation();
  logLines.clear();
  auto second = make();
  EXPECT_EQ(defaults.dictionaryRepresentation(), afterFirst);
  EXPECT_TRUE(logLines.isEmpty());
  EXPECT_EQ(second->folderAppNameScalePercent(), first->folderAppNameScalePercent());
  EXPECT_EQ(second->textColorStyle(), first->textColorStyle());
  EXPECT_EQ(second->collapsedOtherSettingsSections(), first->collapsedOtherSettingsSections());
  EXPECT_EQ(second->showDynamicCalendarIcon(), first->showDynamicCalendarIcon());
}

TEST_F(SettingsManagerTest, GarbageNeverCrashesNorTouchesOtherKeys) {
  QVariantMap garbage;
  // A map holding a list is neither a Boolean, a number nor a string, so the getters checked below
  // have to fall back. Every published name gets it, as do the older keys that migrations read.
  const QVariant weird = QVariantMap{{"nested", QVariantList{1, "x"}}};
  for (QLatin1String name : SettingsManager::publishedSettingNames()) garbage.insert(QString(name), weird);
  for (const char* key : {"iconSize", "appNameScale", "folderAppNameScale", "folderIconSize", "enablePinchToOpen",
                          "gridScale", "AutomaticLayoutBackupsEnabled", "hardwareArchitecture"}) {
    garbage.insert(key, weird);
  }
  // Stored data that is not a setting. It must come through construction byte for byte, whatever
  // happens to the damaged keys around it.
  garbage.insert("savedApps", QByteArray("[{\"id\":1}]"));
  auto settings = makeOver(garbage);
  EXPECT_EQ(defaults.object("savedApps"), QVariant(QByteArray("[{\"id\":1}]")));
  EXPECT_EQ(settings->normalModeRows(), 5);
  EXPECT_EQ(settings->iconSizePercent(), 100);
  EXPECT_EQ(settings->backgroundStyle(), BackgroundStyle::blurredBackground);
  EXPECT_EQ(settings->collapsedOtherSettingsSections(), defaultCollapsedOtherSettingsSections());
}

// The counterpart of the empty store: with signs of earlier use, several defaults turn out
// differently. Calendar icon true becomes false, sorting "NewestFirst" becomes "Custom", and
// wallpaper access "undecided" becomes "granted".
TEST_F(SettingsManagerTest, UpgraderDefaultsFollowOnboardingAndEarlierLaunches) {
  auto settings = makeOver({{"hasCompletedOnboarding", true}, {"hasLaunchedBefore", true}, {"savedFolders", QByteArray("[]")}});
  EXPECT_FALSE(settings->macOSLauncherStyle());
  EXPECT_FALSE(settings->launchpadDockBehavior());
  // For an earlier user these two values stay in memory and are not saved, while a new user gets
  // both stored as true.
  EXPECT_FALSE(defaults.contains("macOSLauncherStyle"));
  EXPECT_FALSE(defaults.contains("launchpadDockBehavior"));
  EXPECT_EQ(defaults.object("appleLaunchpadBlurWallpaperAccess"), QVariant("granted"));
  EXPECT_EQ(defaults.object("showDynamicCalendarIcon"), QVariant(false));
  EXPECT_EQ(defaults.object("foldersListSortOption"), QVariant("Custom"));
}

// One legacy store and what must become of it. The value in memory and the stored keys are given
// separately because they can differ: a stored gridScalePercent of 40 reads as 50 but stays 40 in
// the store.
struct MigrationCase {
  const char* name;
  QVariantMap stored;
  std::function<QVariant(const SettingsManager&)> read;
  QVariant expected;
  QVariantMap expectedStored;  // keys that must hold these values afterwards (invalid: absent)
};

void PrintTo(const MigrationCase& c, std::ostream* os) { *os << c.name; }

class MigrationTest : public SettingsManagerTest, public ::testing::WithParamInterface<MigrationCase> {};

// Some rows come in pairs, with and without a marker key. The marker says that a conversion was
// already done, so the same stored value must then be taken as it stands: "Disabled" is replaced
// without the marker and kept with it. Losing a marker would convert a user's value a second time.
TEST_P(MigrationTest, ConvertsLegacyValues) {
  const MigrationCase& c = GetParam();
  auto settings = makeOver(c.stored);
  EXPECT_EQ(c.read(*settings), c.expected);
  // An entry written as {} is an invalid QVariant, which equals what object() returns for a key
  // that is not stored. Keys left out of the row are not checked.
  for (auto it = c.expectedStored.cbegin(); it != c.expectedStored.cend(); ++it) {
    EXPECT_EQ(defaults.object(it.key()), it.value()) << it.key().toStdString();
  }
}

// Old units turn into percent. A grid factor counts in tenths: 1.2 gives 100 + 0.2 * 10 = 102. An
// app grid step takes off 10 and is doubled when unmarked: step 2 gives 100 - 4 * 10 = 80, or 90
// with the marker, and step 5 would give 0 but stops at 70. A folder name step adds 5, also
// doubled when unmarked: -3 gives 100 - 6 * 5 = 70, or 85 with the marker. A row step adds 25:
// step 2 gives 150, and step 12 would give 400 but stops at 300.
INSTANTIATE_TEST_SUITE_P(
    Legacy, MigrationTest,
    ::testing::Values(
        MigrationCase{"grid scale 1.2", {{"autoDetectGridScale", false}, {"gridScale", 1.2}}, READ(gridScalePercent), 102, {{"gridScalePercent", {}}}},
        MigrationCase{"grid scale 1.5", {{"autoDetectGridScale", false}, {"gridScale", 1.5}}, READ(gridScalePercent), 105, {}},
        MigrationCase{"grid scale percent 40", {{"autoDetectGridScale", false}, {"gridScalePercent", 40}}, READ(gridScalePercent), 50, {{"gridScalePercent", 40}}},
        MigrationCase{"grid scale detected", {{"gridScalePercent", 130}}, READ(gridScalePercent), 100, {}},
        MigrationCase{"app grid step 2", {{"normalModeAppGridPositionStep", 2}}, READ(normalModeAppGridPositionPercent), 80,
                      {{"normalModeAppGridPositionPercent", 80}, {"advancedLayoutFineStepsV2", true}}},
        MigrationCase{"app grid step 2 marked", {{"normalModeAppGridPositionStep", 2}, {"advancedLayoutFineStepsV2", true}},
                      READ(normalModeAppGridPositionPercent), 90, {}},
        MigrationCase{"app grid step 5", {{"normalModeAppGridPositionStep", 5}}, READ(normalModeAppGridPositionPercent), 70, {}},
        MigrationCase{"indicator step -1", {{"normalModePageIndicatorsPositionStep", -1}}, READ(normalModePageIndicatorsPositionPercent), 110, {}},
        MigrationCase{"folder name step -3", {{"folderNameVerticalOffsetStep", -3}}, READ(folderNamePositionPercent), 70,
                      {{"folderNamePositionPercent", 70}, {"folderNameVerticalOffsetFineStepsV2", true}}},
        MigrationCase{"folder name step 5", {{"folderNameVerticalOffsetStep", 5}}, READ(folderNamePositionPercent), 125,
                      {{"folderNameVerticalOffsetFineStepsV2", true}}},
        MigrationCase{"folder name step marked", {{"folderNameVerticalOffsetStep", -3}, {"folderNameVerticalOffsetFineStepsV2", true}},
                      READ(folderNamePositionPercent), 85, {}},
        MigrationCase{"rows step 2", {{"normalModeRowsDistanceStep", 2}}, READ(normalModeRowsDistancePercent), 150, {}},
        MigrationCase{"rows step 12", {{"normalModeRowsDistanceStep", 12}}, READ(normalModeRowsDistancePercent), 300, {}},
        MigrationCase{"rows step -9", {{"normalModeRowsDistanceStep", -9}}, READ(normalModeRowsDistancePercent), 0, {}},
        MigrationCase{"folder rows step 8", {{"normalModeFolderRowsDistanceStep", 8}}, READ(normalModeFolderRowsDistancePercent), 175, {}},
        MigrationCase{"folder rows step -12", {{"normalModeFolderRowsDistanceStep", -12}}, READ(normalModeFolderRowsDistancePercent), 0, {}},
        MigrationCase{"wide grid", {{"gridStyle", "Wide"}}, READ(normalModeFolderColumnsDistancePercent), 150,
                      {{"normalModeMainGridColumnsDistancePercent", 150}}},
        MigrationCase{"folder columns -300", {{"normalModeFolderColumnsDistancePercent", -300}}, READ(normalModeFolderColumnsDistancePercent), -100,
                      {{"normalModeFolderColumnsDistancePercent", -100}}},
        MigrationCase{"launch disabled", {{"launchAnimationStyle", "Disabled"}}, RAW(launchAnimationStyle), "LaunchpadEntrance",
                      {{"launchAnimationStyle", "LaunchpadEntrance"}, {"launchAnimationStyleLaunchpadEntranceDefaultV1", true}}},
        MigrationCase{"launch disabled marked", {{"launchAnimationStyle", "Disabled"}, {"launchAnimationStyleLaunchpadEntranceDefaultV1", true}},
                      RAW(launchAnimationStyle), "Disabled", {}},
        MigrationCase{"launch unusable", {{"launchAnimationStyle", "Zoom"}}, RAW(launchAnimationStyle), "LaunchpadEntrance",
                      {{"launchAnimationStyle", "LaunchpadEntrance"}}},
        MigrationCase{"picture dimmed", {{"imageDimmingEnabled", true}, {"applyBlur", true}}, READ(applyBlur), true,
                      {{"customPictureLaunchpadBlurDefaultV1", true}, {"applyLaunchpadBlurToBackgroundImage", {}}}},
        MigrationCase{"picture marked", {{"applyBlur", true}, {"customPictureLaunchpadBlurDefaultV1", true}}, READ(applyLaunchpadBlurToBackgroundImage), false, {}},
        MigrationCase{"transparent", {{"backgroundStyle", "Transparent"}}, RAW(textColorStyle), "Black text",
                      {{"backgroundStyle", "TransparentWhite"}, {"textColorStyle", "Black text"}}},
        MigrationCase{"unusable text colour", {{"textColorStyle", "Grey text"}}, RAW(textColorStyle), "White text",
                      {{"textColorStyle", "White text"}}},
        MigrationCase{"folder names scale", {{"applyAppNameScaleToNormalModeFolders", true}, {"appNameScale", 1.2}},
                      READ(folderAppNameScalePercent), 120, {{"folderAppNameScale", 1.2}}},
        MigrationCase{"folder icon from icon", {{"iconSize", 1.1}}, READ(folderIconSizePercent), 110, {{"folderIconSize", 1.1}}},
        MigrationCase{"folder icon zero factor", {{"iconSize", 1.1}, {"folderIconSize", 0.0}}, READ(folderIconSizePercent), 110, {{"folderIconSize", 0.0}}},
        MigrationCase{"smooth pages", {{"smoothPageSwitching", true}}, RAW(pageSwitchingStyle), "Fast", {{"pageSwitchingStyle", "Fast"}}},
        MigrationCase{"ai better", {{"aiSortingModelPreference", "Better"}}, RAW(aiSortingModelPreference), "gemini-flash-latest",
                      {{"aiSortingModelPreference", "gemini-flash-latest"}}},
        MigrationCase{"sections mixed", {{"collapsedOtherSettingsSections", QVariantList{"grid", 3}}},
                      [](const SettingsManager& s) { return QVariant(int(s.collapsedOtherSettingsSections().size())); }, 9, {}},
        MigrationCase{"sections empty", {{"collapsedOtherSettingsSections", QVariantList{}}},
                      [](const SettingsManager& s) { return QVariant(int(s.collapsedOtherSettingsSections().size())); }, 0,
                      {{"collapsedOtherSettingsSections", QVariantList{}}}},
        MigrationCase{"wallpaper access unusable", {{"appleLaunchpadBlurWallpaperAccess", "maybe"}, {"hasCompletedOnboarding", true}},
                      RAW(appleLaunchpadBlurWallpaperAccess), "granted", {{"appleLaunchpadBlurWallpaperAccess", "granted"}}},
        MigrationCase{"wallpaper access deferred", {{"appleLaunchpadBlurWallpaperAccess", "deferred"}},
                      RAW(appleLaunchpadBlurWallpaperAccess), "deferred", {}}),
    [](const ::testing::TestParamInfo<MigrationCase>& info) {
      QString name = QString::fromUtf8(info.param.name);
      // The same rule for test names as in the reading table: "rows step -9" becomes
      // "rows_step__9".
      name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")), QStringLiteral("_"));
      return name.toStdString();
    });

TEST_F(SettingsManagerTest, RealLiquidGlassNeedsMacOS26) {
  // Has to be set before the object is made, since the stored style is checked during
  // construction. On version 15 the style is replaced in the store too, by "Classic", the raw
  // value of blurredBackground.
  backend.mutableSystemInfo().compatibilityVersion = {15, 0, 0};
  auto settings = makeOver({{"backgroundStyle", "RealLiquidGlass"}});
  EXPECT_EQ(settings->backgroundStyle(), BackgroundStyle::blurredBackground);
  EXPECT_EQ(defaults.object("backgroundStyle"), QVariant("Classic"));
}

TEST_F(SettingsManagerTest, FirstLaunchInGermanAsksForTranslatedNames) {
  // The languages and the old translation state must be there before construction, which decides
  // on them. The clock is not run, so all the effects below are the constructor's own.
  backend.mutableSystemInfo().preferredLanguages = {"de-DE", "en-US"};
  defaults.set("appNamesLocalized", true);
  defaults.set("LocalizedAppNamesCache", QVariantMap{{"/Applications/A.app", "A"}});
  auto settings = make();
  EXPECT_TRUE(settings->translateAppNamesOnNextLaunch());
  EXPECT_EQ(defaults.object("translateAppNamesOnNextLaunch"), QVariant(true));
  EXPECT_FALSE(settings->appNamesLocalized());
  // The saved names go away together with the names in memory, which the two recorded calls reset.
  // If one of them stayed, old names could show up again before the new translation.
  EXPECT_FALSE(defaults.contains("LocalizedAppNamesCache"));
  EXPECT_TRUE(calls.contains("replaceLocalizedNamesCache(0)"));
  EXPECT_TRUE(calls.contains("didLocalize=0"));
}

TEST_F(SettingsManagerTest, AppearanceFollowsAppleInterfaceStyle) {
  auto settings = makeOver({{"AppleInterfaceStyle", "Dark"}});
  EXPECT_TRUE(settings->isSystemAppearanceDark());
  // A reference to the live list, so the size checks below see each new announcement.
  const QStringList& spy = announce(*settings);
  defaults.remove("AppleInterfaceStyle");
  // Without an argument the appearance comes from the stored AppleInterfaceStyle, and a missing
  // key means light. That is why the key is removed first.
  settings->handleSystemAppearanceChange();
  EXPECT_TRUE(settings->isSystemAppearanceDark());  // applied on the main queue
  backend.virtualClock().runUntilIdle();
  EXPECT_FALSE(settings->isSystemAppearanceDark());
  ASSERT_EQ(spy.size(), 1);
  EXPECT_EQ(spy.at(0), QString(SettingName::isSystemAppearanceDark));
  settings->handleSystemAppearanceChange();
  backend.virtualClock().runUntilIdle();
  EXPECT_EQ(spy.size(), 1);  // no change, no announcement
}

// --- Reactions -------------------------------------------------------------------------------------

TEST_F(SettingsManagerTest, OutOfRangeAssignmentWritesOnlyTheBoundOnce) {
  // Follows one assignment beyond the range: 250 is bounded to 200 and saved once as the factor
  // 2.0, with one refresh. The value 250 must not reach the store, although it is announced.
  auto settings = makeOver({});
  const QStringList& spy = announce(*settings);
  settings->setIconSizePercent(250);
  EXPECT_EQ(settings->iconSizePercent(), 200);
  EXPECT_EQ(writesOf("iconSize"), QList<QVariant>{2.0});
  EXPECT_EQ(calls, QStringList{"refreshApps(0,0)"});
  EXPECT_EQ(spy.size(), 2);  // the assignment, then the bound
  clearRecords();
  settings->setIconSizePercent(120);
  settings->setIconSizePercent(120);
  // An equal value is not skipped: 120 is written as 1.2 both times and each assignment asks for
  // its own refresh.
  EXPECT_EQ(writesOf("iconSize"), (QList<QVariant>{1.2, 1.2}));
  EXPECT_EQ(calls.size(), 2);
}

TEST_F(SettingsManagerTest, ClampsOnAssignment) {
  auto settings = makeOver({});
  // The two column distances have different lower bounds. The same -150 ends at -100 for folders
  // and at 0 for the main grid.
  settings->setNormalModeFolderColumnsDistancePercent(-150);
  EXPECT_EQ(settings->normalModeFolderColumnsDistancePercent(), -100);
  settings->setNormalModeMainGridColumnsDistancePercent(-150);
  EXPECT_EQ(settings->normalModeMainGridColumnsDistancePercent(), 0);
  settings->setSettingsWindowHeight(1000);
  EXPECT_EQ(defaults.object("settingsWindowHeight"), QVariant(747.0));
  settings->setSettingsWindowHeight(100);
  EXPECT_EQ(settings->settingsWindowHeight(), 300.0);
  // NaN compares false with both bounds, so a plain range check would let it through. The height
  // must still be a real number within 300...747, here 300.
  settings->setSettingsWindowHeight(std::nan(""));
  EXPECT_EQ(settings->settingsWindowHeight(), 300.0);
  settings->setLiquidGlassTintHex(QStringLiteral("  #FF8000\n"));
  EXPECT_EQ(defaults.object("liquidGlassTintHex"), QVariant("#FF8000"));
  // A single write shows that the text is trimmed before it is saved. The form with blanks around
  // it does not reach the store.
  EXPECT_EQ(writesOf("liquidGlassTintHex").size(), 1);
  // Blank text means no tint. The getter gives no value and the key is removed, so no empty string
  // stays behind.
  settings->setLiquidGlassTintHex(QStringLiteral("   "));
  EXPECT_FALSE(settings->liquidGlassTintHex().has_value());
  EXPECT_FALSE(defaults.contains("liquidGlassTintHex"));
}

TEST_F(SettingsManagerTest, RowsAdjustIconSizeAndGridScaleOutsideCompactMode) {
  auto settings = makeOver({});
  // One assignment sets off a chain: 9 rows are bounded to 7, which sets the icon size to 80
  // percent, saved as 0.8, and the grid scale to 50, which stays in memory.
  settings->setNormalModeRows(9);
  EXPECT_EQ(settings->normalModeRows(), 7);
  EXPECT_EQ(writesOf("normalModeRows"), QList<QVariant>{7});
  EXPECT_EQ(settings->iconSizePercent(), 80);
  EXPECT_EQ(writesOf("iconSize"), QList<QVariant>{0.8});
  EXPECT_EQ(settings->gridScalePercent(), 50);
  EXPECT_TRUE(writesOf("gridScalePercent").isEmpty());  // auto-detection is on
  EXPECT_TRUE(writesOf("gridScale").isEmpty());

  // The second object reads the same store, which still holds the first one's icon factor 0.8. In
  // compact mode the chain must not run, so the row count is the only write and one refresh the
  // only call.
  auto compact = makeOver({{"compactMode", true}});
  compact->setNormalModeRows(6);
  EXPECT_EQ(writes.size(), 1);
  EXPECT_EQ(writes.first().first, QStringLiteral("normalModeRows"));
  EXPECT_EQ(calls, QStringList{"refreshApps(0,0)"});
  EXPECT_EQ(compact->iconSizePercent(), 80);  // as the first object left it
}

TEST_F(SettingsManagerTest, GridScaleIsSavedOnlyWithoutDetection) {
  auto settings = makeOver({});
  // With detection on, the value changes and asks for a refresh, but nothing is written.
  settings->setGridScalePercent(120);
  EXPECT_EQ(settings->gridScalePercent(), 120);
  EXPECT_TRUE(writes.isEmpty());
  EXPECT_EQ(calls, QStringList{"refreshApps(0,0)"});
  settings->setGridScalePercent(105);
  // Turning detection off saves the value held in memory in both forms: 105 percent, and the older
  // factor 1 + (105 - 100) / 10 = 1.5.
  settings->setAutoDetectGridScale(false);
  EXPECT_EQ(defaults.object("gridScalePercent"), QVariant(105));
  EXPECT_EQ(defaults.object("gridScale"), QVariant(1.5));
  // In compact mode the same assignment saves the neutral pair 100 and 1.0, while the value in
  // memory stays 105. The last step depends on that difference.
  settings->setCompactMode(true);
  settings->setAutoDetectGridScale(false);
  EXPECT_EQ(defaults.object("gridScalePercent"), QVariant(100));
  EXPECT_EQ(defaults.object("gridScale"), QVariant(1.0));
  settings->setCompactMode(false);
  settings->setAutoDetectGridScale(true);  // detected 100 differs from 105: assigned, not saved
  EXPECT_EQ(settings->gridScalePercent(), 100);
  EXPECT_EQ(defaults.object("gridScalePercent"), QVariant(100));
}

TEST_F(SettingsManagerTest, PictureEffectsAreMutuallyExclusive) {
  auto settings = makeOver({});
  // Starts from an empty store, where the Launchpad blur is on. Turning on plain blur switches it
  // off, so at most one of the four effects is on after each step.
  settings->setApplyBlur(true);
  settings->setImageLighteningEnabled(true);
  EXPECT_FALSE(settings->applyBlur());
  settings->setApplyBlur(true);
  clearRecords();
  settings->setImageLighteningEnabled(true);
  settings->setImageDimmingEnabled(true);
  EXPECT_TRUE(settings->imageDimmingEnabled());
  EXPECT_FALSE(settings->applyBlur());
  EXPECT_FALSE(settings->imageLighteningEnabled());
  EXPECT_FALSE(settings->applyLaunchpadBlurToBackgroundImage());
  EXPECT_EQ(writesOf("imageLighteningEnabled"), (QList<QVariant>{true, false}));
  // One write, although two other effects were turned on in turn. An effect is switched off and
  // saved only if it was on, so the second change finds blur already off.
  EXPECT_EQ(writesOf("applyBlur"), QList<QVariant>{false});
  EXPECT_TRUE(writesOf("applyLaunchpadBlurToBackgroundImage").isEmpty());  // it was off already
}

TEST_F(SettingsManagerTest, BackgroundStyleSetsTheTextColourAndRefreshes) {
  // This style goes with white text, so the change to transparentWhite below has to turn the text
  // black. If the colour already matched, the test would show nothing.
  auto settings = makeOver({{"backgroundStyle", "TransparentBlack"}});
  ASSERT_EQ(settings->textColorStyle(), TextColorStyle::white);
  settings->setBackgroundStyle(BackgroundStyle::transparentWhite);
  EXPECT_EQ(defaults.object("textColorStyle"), QVariant("Black text"));
  EXPECT_EQ(posted, QStringList{"textColorChanged"});
  EXPECT_EQ(calls, (QStringList{"refreshApps(0,0)", "refreshApps(0,0)", "refreshFolderTiles"}));
  clearRecords();
  // The two styles from here on do not announce a text colour, so the notifications must stay
  // empty after each of them.
  settings->setBackgroundStyle(BackgroundStyle::blurredBackground);
  EXPECT_TRUE(posted.isEmpty());
  settings->setBackgroundStyle(BackgroundStyle::realLiquidGlass);
  EXPECT_TRUE(posted.isEmpty());
}

TEST_F(SettingsManagerTest, ReactionsReachTheirSubsystems) {
  auto settings = makeOver({});
  // One assignment posts two notifications, because the launcher style has an effect only together
  // with compact mode. The lists are cleared after each block, so each expectation covers just its
  // own block.
  settings->setCompactMode(true);
  EXPECT_EQ(posted, (QStringList{"compactModeChanged", "macOSLauncherStyleChanged"}));
  EXPECT_EQ(calls, (QStringList{"refreshFullScreenPresentation", "refreshLaunchpadDock"}));
  clearRecords();

  // Every assignment posts the change, yet the three together lead to one accessibility request.
  // Choosing a shortcut must not ask for the permission each time.
  settings->setOpenShortcut(OpenShortcutType::f4);
  settings->setOpenShortcut(OpenShortcutType::doubleShift);
  settings->setOpenShortcut(OpenShortcutType::none);
  EXPECT_EQ(calls, QStringList{"requestAccessibility"});
  EXPECT_EQ(posted, (QStringList{"OpenShortcutChanged", "OpenShortcutChanged", "OpenShortcutChanged"}));
  clearRecords();

  // No shortcut means no stored key, but the change is still posted. The menu bar icon in the next
  // step posts under the hot corners name.
  settings->setCustomOpenShortcut(std::nullopt);
  EXPECT_FALSE(defaults.contains("customOpenShortcut"));
  settings->setMenuBarIcon(MenuBarIcon::home);
  settings->setSendAnonymousUsageData(false);
  EXPECT_EQ(posted, (QStringList{"OpenShortcutChanged", "HotCornersSettingsChanged", "anonymousUsageDataSettingChanged"}));
  clearRecords();

  settings->setTilefoldVisibility(TilefoldVisibility::hidden);
  settings->setAutoCheckUpdatesDaily(true);
  settings->setAutoCheckUpdatesDaily(false);
  settings->setShowEmptyIcons(false);
  settings->setShowAliases(true);
  settings->setOpenAtLogin(true);
  // Takes over a state that the system already has. It is saved, but it must not ask to apply the
  // login item again, so "applyOpenAtLogin" appears once, from the setter before it.
  settings->syncOpenAtLoginFromSystem(false);
  EXPECT_EQ(calls, (QStringList{"applyAppVisibility", "refreshFullScreenPresentation", "requestUpdatePermission",
                                "emptyIconsVisible=0", "refreshApps(0,0)", "refreshApps(0,1)", "applyOpenAtLogin"}));
  // The daily check is mirrored into this key, so turning it off last leaves false here, over the
  // true that construction stores.
  EXPECT_EQ(defaults.object("SUEnableAutomaticChecks"), QVariant(false));
  EXPECT_EQ(defaults.object("openAtLogin"), QVariant(false));
  clearRecords();

  settings->setShowDynamicCalendarIcon(false);
  settings->setShowDynamicCalendarIcon(true);  // the queued tasks read the value when they run
  backend.virtualClock().runUntilIdle();
  // If each task had kept the value it was queued with, the first would have restored the stock
  // icon and "calendarStock" would be in the list.
  EXPECT_EQ(calls, (QStringList{"calendarRefresh", "calendarRefresh"}));
}

TEST_F(SettingsManagerTest, TrackpadGesturesDriveTheSharedRecognizer) {
  // The setting is stored under enablePinchToOpen. With false there, construction makes no
  // recognizer, so the test can watch the first one being made.
  auto settings = makeOver({{"enablePinchToOpen", false}});
  EXPECT_EQ(pinch, nullptr);
  settings->setEnableTrackpadGestures(false);
  EXPECT_EQ(pinch, nullptr);  // turning off never creates one
  settings->setEnableTrackpadGestures(true);
  settings->setEnableTrackpadGestures(true);
  ASSERT_NE(pinch, nullptr);
  // The second turn-on uses the shared recognizer again. It is enabled and asked to start once
  // more, which startIfNeeded allows, but no second one is made.
  EXPECT_EQ(calls.count("makePinch"), 1);
  settings->setEnableTrackpadGestures(false);
  EXPECT_EQ(pinch->calls, (QStringList{"isEnabled=1", "startIfNeeded", "isEnabled=1", "startIfNeeded", "isEnabled=0", "stop"}));
  EXPECT_EQ(defaults.object("enablePinchToOpen"), QVariant(false));
}

// Whoever shows the progress decides whether it already does what is asked.
TEST_F(SettingsManagerTest, DockProgressAndUpdateDotsFollowEveryAssignment) {
  auto settings = makeOver({});
  settings->setShowDockUpdateProgress(true);
  settings->setShowDockUpdateProgress(false);
  settings->setShowUpdateDots(false);
  settings->setShowUpdateDots(true);
  EXPECT_EQ(calls, (QStringList{"dockProgress=1", "dockProgress=0", "updateDots=0", "updateDots=1"}));
}

TEST_F(SettingsManagerTest, LocalizedNamesResetAndMark) {
  auto settings = makeOver({{"appNamesLocalized", true}, {"LocalizedAppNamesCache", QVariantMap{{"a", "b"}}}});
  // Clears the saved names and both flags, replaces the names in memory and then asks for a
  // refresh, so the apps are listed again with the cache already empty.
  settings->resetLocalizedAppNames();
  EXPECT_EQ(defaults.object("appNamesLocalized"), QVariant(false));
  EXPECT_EQ(defaults.object("translateAppNamesOnNextLaunch"), QVariant(false));
  EXPECT_FALSE(defaults.contains("LocalizedAppNamesCache"));
  EXPECT_EQ(calls, (QStringList{"replaceLocalizedNamesCache(0)", "refreshApps(0,0)"}));
  // Records that the translation is done: the first flag goes up and the one for the next launch
  // stays down, so it is not asked for again.
  settings->markAppNamesLocalized();
  EXPECT_TRUE(settings->appNamesLocalized());
  EXPECT_FALSE(settings->translateAppNamesOnNextLaunch());
}

TEST_F(SettingsManagerTest, MouseUpEndsSliderTracking) {
  auto settings = makeOver({});
  ASSERT_EQ(settings->optionKeyMonitor, std::optional<quint64>(7));
  // The token from construction is already held, so this call must do nothing. A second monitor
  // would add an "installMouseUpMonitor" entry.
  settings->installMouseUpMonitor();
  EXPECT_TRUE(calls.isEmpty());  // installed once
  settings->isSliderTracking = true;
  // Runs the callback that the system fake kept at construction, in place of a real button
  // release.
  mouseUp();
  EXPECT_FALSE(settings->isSliderTracking);
}

TEST_F(SettingsManagerTest, ConstructionOnAnotherThreadDefersTheSetUpToTheMainQueue) {
  std::unique_ptr<SettingsManager> settings;
  // Builds the object away from the main thread. The join comes before any check, so the test does
  // not touch the object while the worker still uses it.
  std::thread worker([&] { settings = make(); });
  worker.join();
  // Until the main queue runs there is no monitor and the inset is still 0. Both belong to the
  // set-up that was put off.
  EXPECT_FALSE(settings->optionKeyMonitor.has_value());
  EXPECT_EQ(settings->normalModeTopContentInset(), 0.0);
  EXPECT_FALSE(calls.contains("installMouseUpMonitor"));
  const auto& screen = backend.simulatedScreens().screens();
  backend.virtualClock().runUntilIdle();
  EXPECT_EQ(settings->optionKeyMonitor, std::optional<quint64>(7));
  if (!screen.isEmpty()) {
    EXPECT_EQ(settings->normalModeTopContentInset(),
              std::max(0.0, screen.first().visibleFrame.top() - screen.first().frame.top()));
  }
  // The list is cut at the first deferred entry because the constructor's own calls come before
  // it. Visibility has to be applied before the monitor is installed.
  EXPECT_EQ(calls.mid(calls.indexOf("applyAppVisibility")), (QStringList{"applyAppVisibility", "installMouseUpMonitor"}));
}

TEST_F(SettingsManagerTest, EveryAssignmentIsAnnouncedAndWritten) {
  auto settings = makeOver({});
  const QStringList& spy = announce(*settings);
  // Assigns the value the setting already has. It must still be announced and saved, so the
  // setters may not return early when nothing changes.
  settings->setShowAliasIcon(settings->showAliasIcon());
  settings->setLaunchAnimationStyle(LaunchAnimationStyle::growing);
  ASSERT_EQ(spy.size(), 2);
  EXPECT_EQ(spy.at(0), QStringLiteral("showAliasIcon"));
  EXPECT_EQ(writesOf("showAliasIcon"), QList<QVariant>{true});
  EXPECT_EQ(defaults.object("launchAnimationStyle"), QVariant("Growing"));
}

// --- Derived values --------------------------------------------------------------------------------

TEST_F(SettingsManagerTest, CompactModeNeutralisesTheDerivedValues) {
  auto settings = makeOver({{"normalModeAppGridPositionPercent", 70}, {"normalModeFolderBoxHeightPercent", 0},
                            {"folderIconSize", 1.5}});
  // Each percent away from 100 counts as 2: (100 - 70) * 2 = 60, and the setting 130 further down
  // gives -60. The box height runs the other way: (0 - 100) * 2 = -200.
  EXPECT_EQ(settings->normalModeAppGridOffset(), 60.0);
  EXPECT_EQ(settings->normalModeFolderBoxHeightDelta(), -200.0);
  EXPECT_EQ(settings->folderIconSizeScale(), 1.5);
  settings->setNormalModeAppGridPositionPercent(130);
  EXPECT_EQ(settings->normalModeAppGridOffset(), -60.0);
  // Compact mode leaves the percentages alone but makes the derived values neutral: 0 for offsets
  // and deltas, 1.0 for scales.
  settings->setCompactMode(true);
  EXPECT_EQ(settings->normalModeAppGridOffset(), 0.0);
  EXPECT_EQ(settings->normalModeFolderBoxHeightDelta(), 0.0);
  EXPECT_EQ(settings->folderIconSizeScale(), 1.0);
  EXPECT_EQ(settings->normalModeRowsDistanceScale(), 1.0);
}

TEST_F(SettingsManagerTest, LauncherStyleFollowsTheSystemAppearance) {
  auto settings = makeOver({{"compactMode", true}, {"macOSLauncherStyle", true}, {"textColorStyle", "Black text"},
                            {"backgroundStyle", "RealLiquidGlass"}});
  EXPECT_FALSE(settings->effectiveTextColorStyle());
  EXPECT_FALSE(settings->effectiveShowAppTitleShadows());
  EXPECT_FALSE(settings->usesRealLiquidGlass());  // no glass effect view on this platform yet
  // The argument gives the new appearance directly, with no stored key involved. It still takes
  // effect through the queue, so the clock has to run before the checks.
  settings->handleSystemAppearanceChange(true);
  backend.virtualClock().runUntilIdle();
  EXPECT_TRUE(settings->effectiveTextColorStyle());
  settings->setCompactMode(false);
  // Outside compact mode the stored black text counts again. The result goes back to false
  // although the system is still dark.
  EXPECT_FALSE(settings->effectiveTextColorStyle());
  EXPECT_TRUE(settings->usesRealLiquidGlass());
}

TEST_F(SettingsManagerTest, TintHexString) {
  // An opaque colour gets six digits, and a translucent one gets its alpha as two more at the end.
  // Half alpha is 127.5 of 255 and comes out as 128, which is hex 80. An invalid colour gives
  // black.
  EXPECT_EQ(SettingsManager::tintHexString(QColor::fromRgbF(1, 0, 0)), QStringLiteral("#FF0000"));
  EXPECT_EQ(SettingsManager::tintHexString(QColor::fromRgbF(1, 0, 0, 0.5)), QStringLiteral("#FF000080"));
  EXPECT_EQ(SettingsManager::tintHexString(QColor()), QStringLiteral("#000000"));
}

TEST_F(SettingsManagerTest, SectionToggleWritesTheWholeSet) {
  auto settings = makeOver({});
  // The second argument is the wanted collapsed state, not a flip. Expanding one of the nine
  // default sections saves a list of the other eight, and collapsing it again restores the default
  // set.
  settings->toggleOtherSettingsSection(OtherSettingsSectionID::grid, false);
  EXPECT_FALSE(settings->isOtherSettingsSectionCollapsed(OtherSettingsSectionID::grid));
  EXPECT_EQ(defaults.object("collapsedOtherSettingsSections").toList().size(), 8);
  settings->toggleOtherSettingsSection(OtherSettingsSectionID::grid, true);
  EXPECT_EQ(settings->collapsedOtherSettingsSections(), defaultCollapsedOtherSettingsSections());
}

}  // namespace
