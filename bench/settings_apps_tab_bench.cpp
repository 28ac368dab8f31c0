// The settings window's Apps tab over 1,000 applications: opening the tab (made, loaded, sorted,
// laid out, its visible rows drawn and the frame composited) should stay under 30 ms, and one
// keystroke in its search field (filtered, the list laid out again, the frame drawn) under 4 ms.

#include "bench_support.h"
#include "catalogue/app_manager.h"
#include "kit/test_backend.h"
#include "kit/window.h"
#include "layout/grid_undo_history.h"
#include "settings/settings_manager.h"
#include "settingsui/apps_list_icon_cache.h"
#include "settingsui/apps_tab_view.h"
#include "settingsui/option_section_shell.h"

#include <benchmark/benchmark.h>

namespace {

constexpr QSize kWindow(400, 747);
constexpr int kApps = 1000;

QList<AppInfo> thousandApps() {
  QImage icon(64, 64, QImage::Format_ARGB32_Premultiplied);
  icon.fill(QColor(30, 140, 220));
  // Names in no order, so the sort has work to do.
  return bench::numberedApps(kApps, icon, 7919);
}

// The shell's side of the Options tab, which these measurements never reach.
class NoOptionSectionShell final : public OptionSectionShell {
 public:
  void relaunch() override {}
  kit::Window* visibleSettingsWindow() override { return nullptr; }
  QImage currentAppIcon() override { return {}; }
};

struct Scene {
  kit::TestBackend backend;
  SettingsManager settings{backend.standardUserDefaults()};
  AppManager catalogue{backend.standardUserDefaults(), AppManager::Settings{}, false};
  GridUndoHistory undo{catalogue, {}};
  AppsListIconCache icons;
  NoOptionSectionShell optionsShell;
  std::shared_ptr<kit::Window> window = kit::Window::create(QRectF(0, 0, kWindow.width(), kWindow.height()));
  bench::Frame frame{kWindow};

  Scene() {
    bench::setMainScreen(backend, QSizeF(1440, 900), 2, 60, QRectF(0, 25, 1440, 875));
    catalogue.cachedAllAvailableApps = thousandApps();
  }
  std::shared_ptr<AppsTabView> open() {
    auto tab = std::make_shared<AppsTabView>(SettingsTabContext{settings, catalogue, undo, icons, {}, optionsShell, {}});
    tab->setFrame(QRectF(0, 56, kWindow.width(), kWindow.height() - 56));
    window->contentView()->addSubview(tab);
    render();
    return tab;
  }
  void render() {
    window->contentView()->layoutSubtreeIfNeeded();
    window->displayIfNeeded();
    frame.draw(*window->contentView()->layer(), 0);
  }
};

void BM_OpenAppsTabOfAThousandApps(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) {
    auto tab = scene.open();
    benchmark::DoNotOptimize(scene.frame.image.bits());
    state.PauseTiming();
    tab->removeFromSuperview();
    tab.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenAppsTabOfAThousandApps)->Unit(benchmark::kMillisecond);

void BM_SearchKeystrokeOverAThousandApps(benchmark::State& state) {
  Scene scene;
  auto tab = scene.open();
  const QStringList typed = {QStringLiteral("a"), QStringLiteral("ap"), QStringLiteral("app"), QStringLiteral("appl"),
                             QStringLiteral("app"), QStringLiteral("ap"), QStringLiteral("a"), QString()};
  int i = 0;
  for (auto _ : state) {
    tab->setSearchText(typed[i % typed.size()] + (i % 16 < 8 ? QString() : QStringLiteral("ication 1")));
    ++i;
    scene.render();
    benchmark::DoNotOptimize(scene.frame.image.bits());
  }
}
BENCHMARK(BM_SearchKeystrokeOverAThousandApps)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::runInGuiApplication(argc, argv); }
