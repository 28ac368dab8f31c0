// The Options tab: one step of the icon-size slider (the write, the setting's reaction and the
// repagination of 1,000 applications it asks for), and the whole tab with every section open laid
// out and drawn at twice the pixel density.

#include "catalogue/app_manager.h"
#include "kit/compositor.h"
#include "kit/test_backend.h"
#include "kit/window.h"
#include "settings/english_strings.h"
#include "settings/settings_manager.h"
#include "settings/settings_seams.h"
#include "settings/slider_value_mapping.h"
#include "settingsui/other_tab_view.h"
#include "triggers/global_event_manager.h"
#include "triggers/hot_corners_manager.h"

#include <QGuiApplication>
#include <QPainter>
#include <QUuid>
#include <benchmark/benchmark.h>
#include <span>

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

struct Scene {
  Scene() {
    installEnglishStrings();
    settingsSeams().refreshApps = [this](bool skip, bool force) { catalogue.refreshApps(skip, force); };
    catalogue.setApps(thousandApps());
    backend.virtualClock().runUntilIdle();
  }
  ~Scene() { settingsSeams() = SettingsSeams{}; }

  kit::TestBackend backend;
  SettingsManager settings{backend.standardUserDefaults()};
  AppManager catalogue{backend.standardUserDefaults(), AppManager::Settings{}, false};
  HotCornersManager corners{backend.standardUserDefaults()};
  GlobalEventManager events;
};

// The slider moves one stop and back: each step writes a new icon size, whose reaction saves it and
// has the catalogue lay out its pages again.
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
}
BENCHMARK(BM_IconSizeSliderStep)->Unit(benchmark::kMillisecond);

void BM_OptionsTabAllOpenLaidOutAndDrawn(benchmark::State& state) {
  Scene scene;
  scene.settings.setCollapsedOtherSettingsSections({});
  auto window = kit::Window::create(QRectF(0, 0, 400, 747));
  kit::Compositor compositor;
  QImage frame(QSize(800, 1494), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    auto tab = std::make_shared<OtherTabView>(
        OtherTabView::Objects{scene.settings, scene.catalogue, scene.corners, scene.events, nullptr});
    tab->setFrame(QRectF(0, 0, 400, 747));
    window->contentView()->addSubview(tab);
    window->contentView()->layoutSubtreeIfNeeded();
    window->displayIfNeeded();
    QPainter painter(&frame);
    painter.scale(2, 2);
    compositor.render(painter, *window->contentView()->layer(), 0);
    painter.end();
    tab->removeFromSuperview();
  }
}
BENCHMARK(BM_OptionsTabAllOpenLaidOutAndDrawn)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
