// The Options tab's controls at work, over a catalogue of 1,000 applications.
// Grid-scale and icon-size slider steps: one commit of the slider's position, the setting's
// observer, and the catalogue's refresh with its repagination on the main queue, the disk reload
// debounced as while the knob moves. Goal: 4 ms.
// The whole tab with every section open, built, laid out and drawn at twice the pixel density.
// Goal: 16 ms.

#include "bench_support.h"
#include "catalogue/app_manager.h"
#include "kit/test_backend.h"
#include "kit/window.h"
#include "settings/english_strings.h"
#include "settings/settings_manager.h"
#include "settings/slider_value_mapping.h"
#include "settingsui/option_section_actions.h"
#include "settingsui/option_section_shell.h"
#include "settingsui/other_tab_view.h"
#include "triggers/global_event_manager.h"
#include "triggers/hot_corners_manager.h"

#include <benchmark/benchmark.h>
#include <span>

namespace {

void BM_GridScaleSliderStep(benchmark::State& state) {
  kit::TestBackend backend;
  SettingsManager settings(backend.standardUserDefaults(), SettingsManager::Services{[](const QString&) {}, nullptr, nullptr});
  AppManager catalogue(backend.standardUserDefaults(), AppManager::Settings{}, false);
  catalogue.setApps(bench::numberedApps(1000));
  QObject::connect(&settings, &SettingsManager::appsRefreshRequested, &catalogue,
                   [&catalogue](bool skip, bool force) { catalogue.refreshApps(skip, force); });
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
}
BENCHMARK(BM_GridScaleSliderStep)->Unit(benchmark::kMillisecond);

// The settings and the catalogue of 1,000 applications as the tab sees them.
// The shell's side of the Options tab, which these measurements never reach.
class NoOptionSectionShell final : public OptionSectionShell {
 public:
  void relaunch() override {}
  kit::Window* visibleSettingsWindow() override { return nullptr; }
  QImage currentAppIcon() override { return {}; }
};

struct Scene {
  Scene() {
    installEnglishStrings();
    catalogue.setApps(bench::numberedApps(1000));
    QObject::connect(&settings, &SettingsManager::appsRefreshRequested, &catalogue,
                     [this](bool skip, bool force) { catalogue.refreshApps(skip, force); });
    backend.virtualClock().runUntilIdle();
    catalogue.lastDiskReloadTime = kit::clock().now();
  }
  ~Scene() {}

  kit::TestBackend backend;
  SettingsManager settings{backend.standardUserDefaults(), SettingsManager::Services{[](const QString&) {}, nullptr, nullptr}};
  AppManager catalogue{backend.standardUserDefaults(), AppManager::Settings{}, false};
  HotCornersManager corners{backend.standardUserDefaults()};
  GlobalEventManager events;
  NoOptionSectionShell optionsShell;
};

// The icon-size slider moves one stop (100 % to 110 % and back) without Option.
void BM_IconSizeSliderStep(benchmark::State& state) {
  Scene scene;
  const QList<int>& stops = SettingsManager::iconSizePercentSteps();
  const std::span<const int> table(stops.constData(), stops.size());
  const IntSettingBinding binding{[&] { return scene.settings.iconSizePercent(); },
                                  [&](int v) { scene.settings.setIconSizePercent(v); }};
  double position = 10;
  for (auto _ : state) {
    position = position == 10 ? 11 : 10;
    commitStopTableSliderPosition(position, binding, table, 50, 200, false);
    scene.backend.virtualClock().runUntilIdle();
  }
  if (scene.settings.iconSizePercent() != 100 && scene.settings.iconSizePercent() != 110) state.SkipWithError("no step");
}
BENCHMARK(BM_IconSizeSliderStep)->Unit(benchmark::kMillisecond);

void BM_OptionsTabAllOpenLaidOutAndDrawn(benchmark::State& state) {
  Scene scene;
  scene.settings.setCollapsedOtherSettingsSections({});
  auto window = kit::Window::create(QRectF(0, 0, 400, 747));
  bench::Frame frame(QSize(800, 1494), 2);
  for (auto _ : state) {
    auto tab = std::make_shared<OtherTabView>(
        OtherTabView::Objects{scene.settings, scene.catalogue, scene.corners, scene.events, scene.optionsShell, nullptr});
    tab->setFrame(QRectF(0, 0, 400, 747));
    window->contentView()->addSubview(tab);
    window->contentView()->layoutSubtreeIfNeeded();
    window->displayIfNeeded();
    frame.draw(*window->contentView()->layer(), 0);
    tab->removeFromSuperview();
  }
}
BENCHMARK(BM_OptionsTabAllOpenLaidOutAndDrawn)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::runInGuiApplication(argc, argv); }
