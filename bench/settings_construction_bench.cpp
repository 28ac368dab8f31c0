// Constructing the settings object over a full user-defaults domain: every setting's key written
// once (by a first construction and by assigning every published setting), then construction timed
// over it: over the loaded domain, and as a start does it, reading the property-list file and
// saving it again (construction writes a few keys at every start, e.g. "SUEnableAutomaticChecks").

#include "bench_support.h"
#include "kit/test_backend.h"
#include "settings/settings_manager.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

namespace {

// Measures the cost of constructing the settings object against a defaults file prepared once per
// run. The first benchmark to run calls fixture(), which fills a defaults object through
// fillEveryKey, synchronizes it to a file and records how many keys it held. Both benchmarks then
// open that file by the same domain name and path, one before its timed loop and the other inside
// it. The settings objects share these services: a callback that discards its string, and two null
// entries.
SettingsManager::Services quietServices() { return {[](const QString&) {}, nullptr, nullptr}; }

// Writes every key once: construction writes the defaults, the setters every remaining setting.
void fillEveryKey(kit::UserDefaults& defaults) {
  // This construction makes the first writes, and the setters below then go through the same
  // object into the caller's defaults. Nothing enumerates the settings, so a new one has to be
  // added here by hand for its setter to be exercised.
  SettingsManager settings(defaults, quietServices());
  settings.setAutoDetectGridScale(false);
  settings.setGridScalePercent(105);
  settings.setIconSizePercent(110);
  settings.setAppNameScalePercent(105);
  settings.setFolderIconSizePercent(95);
  settings.setBackgroundStyle(BackgroundStyle::transparentBlack);
  settings.setLiquidGlassMainWindowMaterial(LiquidGlassMaterial::frosted);
  settings.setLiquidGlassFoldersBackgroundMaterial(LiquidGlassMaterial::menu);
  settings.setLiquidGlassFolderIcons(true);
  settings.setLiquidGlassTransparency(80);
  settings.setLiquidGlassTintHex(QStringLiteral("#336699"));
  settings.setCustomBackgroundImagePath(QStringLiteral("/tmp/picture.jpg"));
  settings.setShowAppTitleShadows(true);
  settings.setAppNamesVisibility(AppNamesVisibility::normalModeOnly);
  settings.setShowEmptyIcons(true);
  settings.setShowAliases(false);
  settings.setShowAliasIcon(true);
  settings.setShowNotificationBadges(true);
  settings.setShowUpdateDots(true);
  settings.setNormalModeRows(5);
  settings.setApplyScalingToFolders(true);
  settings.setCompactPageIndicatorsPositionPercent(110);
  settings.setCompactMode(false);
  settings.setHideMenuBarInFullScreen(true);
  settings.setShowPageIndicators(true);
  settings.setDarkerPageIndicatorDots(true);
  settings.setLaunchpadStyleSearchBox(true);
  settings.setLaunchpadStyleFolderSize(true);
  settings.setLaunchpadStyleFolderAnimation(true);
  settings.setShowFolderNamesInNormalMode(true);
  settings.setCompactFoldersAnimation(true);
  settings.setFolderPersistenceOnLaunch(FolderPersistenceOnLaunch::always);
  settings.setBackgroundTapBehavior(BackgroundTapBehavior::never);
  settings.setQuitOnWindowClose(false);
  settings.setCloseOnFocusLost(true);
  settings.setShowFavoriteAppsRow(true);
  settings.setHideFavoriteAppsRowInFolders(true);
  settings.setStopSearchCursorBlinking(false);
  settings.setShowHiddenAppsInSearch(false);
  settings.setDraggingIconsToDock(true);
  settings.setMouseDragAction(MouseDragAction::switchPages);
  settings.setForceTouchAction(ForceTouchAction::hideApp);
  settings.setEnablePinchOpenGesture(true);
  settings.setEnableSpreadCloseGesture(true);
  settings.setRequireFiveFingerGestures(false);
  settings.setGestureSensitivityIndex(3);
  settings.setDynamicGestureAnimation(true);
  settings.setOpenShortcut(OpenShortcutType::doubleShift);
  settings.setCustomOpenShortcut(QStringLiteral("cmd+space"));
  settings.setTilefoldVisibility(TilefoldVisibility::dockAndMenuBar);
  settings.setShowMoreOptionsInTheDock(true);
  settings.setShowMoreOptionsInContextMenus(true);
  settings.setShowDockUpdateProgress(true);
  settings.setOpenAtLogin(false);
  settings.setRetryQuickQuitLaunches(true);
  settings.setAutoCheckUpdatesDaily(true);
  settings.setSendAnonymousUsageData(true);
  settings.setAppNamesLocalized(false);
  settings.setHasCompletedOnboarding(true);
  settings.setSettingsSelectedTab(1);
  settings.setSettingsWindowHeight(600);
  settings.setCompactMode(false);
  settings.setLastSelectedFolderID(QStringLiteral("6f9619ff-8b86-d011-b42d-00c04fc964ff"));
  settings.setAutomaticLayoutBackups(true);
  // These two keys are written straight to the defaults object, bypassing the settings object.
  defaults.set(QStringLiteral("wasInFolderView"), false);
  defaults.set(QStringLiteral("AppleInterfaceStyle"), QStringLiteral("Dark"));
}

struct Fixture {
  // The body runs after the members are initialized, so the backend can already supply the root
  // directory and clock although it is declared further down. The settings object inside
  // fillEveryKey is gone before synchronize is called, and the keys are counted last.
  Fixture() {
    path = backend.root() + QStringLiteral("/bench-defaults.plist");
    kit::UserDefaults filled(QStringLiteral("com.marvek.ostrel.app"), path, &backend.virtualClock());
    fillEveryKey(filled);
    filled.synchronize();
    keyCount = filled.dictionaryRepresentation().size();
  }
  kit::TestBackend backend;
  QString path;
  // Counted once after the fill and not refreshed by later constructions, so both benchmarks
  // report the same number.
  qsizetype keyCount = 0;
};

// The static local is built on the first call, which happens inside a benchmark and therefore
// after main has created the application object. Later calls return the same instance, so the fill
// is not repeated and the clock pointer handed to each defaults object stays valid throughout the
// benchmarks.
Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_ConstructOverLoadedDefaults(benchmark::State& state) {
  Fixture& f = fixture();
  // Opened outside the loop, so this step is not timed; every iteration constructs over this one
  // object, including whatever earlier iterations wrote to it.
  kit::UserDefaults defaults(QStringLiteral("com.marvek.ostrel.app"), f.path, &f.backend.virtualClock());
  for (auto _ : state) {
    SettingsManager settings(defaults, quietServices());
    // Using a value read from the new object keeps the compiler from discarding the result as
    // unused.
    benchmark::DoNotOptimize(settings.gridScalePercent());
  }
  // A plain counter, set after the loop: it is reported as is, not divided by time or iterations.
  state.counters["keys"] = static_cast<double>(f.keyCount);
}
BENCHMARK(BM_ConstructOverLoadedDefaults)->Unit(benchmark::kMicrosecond);

void BM_ReadFileConstructAndSave(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    // Declared before the settings object, so it is destroyed after it. Both destructors run
    // within the iteration and count towards its time.
    kit::UserDefaults defaults(QStringLiteral("com.marvek.ostrel.app"), f.path, &f.backend.virtualClock());
    SettingsManager settings(defaults, quietServices());
    benchmark::DoNotOptimize(settings.gridScalePercent());
  }
  state.counters["keys"] = static_cast<double>(f.keyCount);
}
BENCHMARK(BM_ReadFileConstructAndSave)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // The application object must exist before any benchmark runs. It takes argc by reference and
  // may remove arguments Qt recognizes, so the benchmark runner sees what is left.
  QCoreApplication app(argc, argv);
  return bench::runBenchmarks(argc, argv);
}
