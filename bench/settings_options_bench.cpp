// The Options tab's controls at work, over a catalogue of 1,000 applications.
// Grid-scale slider step: one commit of the slider's position (between the 95 % and 105 % stops,
// automatic scaling off), the setting's observer, and the catalogue's refresh with its
// repagination on the main queue, the disk reload debounced as while the knob moves. Goal: 4 ms.

#include "catalogue/app_manager.h"
#include "kit/test_backend.h"
#include "settings/settings_manager.h"
#include "settings/settings_seams.h"
#include "settingsui/option_section_actions.h"

#include <QGuiApplication>
#include <QUuid>
#include <benchmark/benchmark.h>

namespace {

QList<AppInfo> thousandApps() {
  QList<AppInfo> apps;
  for (int i = 0; i < 1000; ++i) {
    AppInfo app;
    app.id = QUuid::createUuid();
    app.name = QStringLiteral("Application %1").arg(i);
    app.path = QStringLiteral("/Applications/App%1.app").arg(i);
    apps.append(app);
  }
  return apps;
}

void BM_GridScaleSliderStep(benchmark::State& state) {
  kit::TestBackend backend;
  settingsSeams() = SettingsSeams{};
  SettingsManager settings(backend.standardUserDefaults(), SettingsManager::Services{[](const QString&) {}, nullptr, nullptr});
  AppManager catalogue(backend.standardUserDefaults(), AppManager::Settings{}, false);
  catalogue.setApps(thousandApps());
  settingsSeams().refreshApps = [&catalogue](bool skip, bool force) { catalogue.refreshApps(skip, force); };
  settings.setAutoDetectGridScale(false);
  backend.virtualClock().runUntilIdle();
  // The knob moves while the last reload is recent: the refresh keeps the catalogue in memory.
  catalogue.lastDiskReloadTime = kit::clock().now();
  OptionSectionActions actions(settings);
  bool up = false;
  for (auto _ : state) {
    up = !up;
    actions.commitGridScalePosition(up ? 5 : 3, false);
    backend.virtualClock().runUntilIdle();
  }
  if (settings.gridScalePercent() != 95 && settings.gridScalePercent() != 105) state.SkipWithError("no step");
  settingsSeams() = SettingsSeams{};
}
BENCHMARK(BM_GridScaleSliderStep)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
