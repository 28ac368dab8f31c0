// The launcher-style list on its hot paths in a 1280 x 800 point window at 2x (a 2560 x 1600
// pixel frame): the first display of a list of 1,000 rows (made, laid out, its visible rows drawn
// and the frame composited) and one scroll frame of it (a trackpad step, the rows brought in and
// out, the frame composited). Each should stay within one frame of a 120 Hz display (8.33 ms).

#include "bench_support.h"
#include "catalogue/app_manager.h"
#include "kit/test_backend.h"
#include "kit/window.h"
#include "listview/launcher_app_list.h"
#include "listview/launcher_list_menu_target.h"
#include "listview/launcher_list_selection.h"
#include "settings/settings_manager.h"

#include <benchmark/benchmark.h>

namespace {

constexpr QSizeF kWindow(1280, 800);
constexpr double kScale = 2;
constexpr int kRows = 1000;

QList<AppInfo> thousandApps() {
  QImage icon(64, 64, QImage::Format_ARGB32_Premultiplied);
  icon.fill(QColor(30, 140, 220));
  return bench::numberedApps(kRows, icon);
}

struct Scene {
  Scene() {
    bench::setMainScreen(backend, kWindow, kScale);
    window->orderFront();
  }
  kit::TestBackend backend;
  SettingsManager settings{backend.standardUserDefaults()};
  AppManager catalogue{backend.standardUserDefaults(), AppManager::Settings{}, false};
  LauncherListMenuTarget menuTarget{backend.notificationCenter()};
  std::shared_ptr<kit::Window> window = kit::Window::create(QRectF(QPointF(), kWindow));
  bench::Frame frame{bench::kRetinaFrame, kScale};
  QList<AppInfo> apps = thousandApps();

  std::shared_ptr<LauncherAppList> show() {
    LauncherListRequest request;
    request.items = apps;
    request.onMove = [](const QList<AppInfo>&, int) {};
    request.onSelect = [](const AppInfo&) {};
    auto list = std::make_shared<LauncherAppList>(request, LauncherListSelection{},
                                                  LauncherAppList::Environment{&catalogue, &settings, &menuTarget, nullptr, nullptr, {}});
    list->setFrame(QRectF(QPointF(), kWindow));
    window->contentView()->addSubview(list);
    render();
    return list;
  }
  void render() {
    window->displayIfNeeded();
    frame.draw(*window->contentView()->layer(), 0);
  }
};

void BM_FirstDisplayOfAThousandRows(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) {
    auto list = scene.show();
    benchmark::DoNotOptimize(scene.frame.image.bits());
    state.PauseTiming();
    list->removeFromSuperview();
    list.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FirstDisplayOfAThousandRows)->Unit(benchmark::kMillisecond);

void BM_ScrollFrameOfAThousandRows(benchmark::State& state) {
  Scene scene;
  auto list = scene.show();
  kit::ScrollView& scroll = *list->scrollView();
  double direction = 1;
  for (auto _ : state) {
    if (scroll.offsetY() >= scroll.maxOffsetY()) direction = -1;
    if (scroll.offsetY() <= 0) direction = 1;
    scroll.scrollWheel(kit::Event::scroll(QPointF(400, 400), 0, -40 * direction, true));
    scene.render();
    benchmark::DoNotOptimize(scene.frame.image.bits());
  }
}
BENCHMARK(BM_ScrollFrameOfAThousandRows)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::runInGuiApplication(argc, argv); }
