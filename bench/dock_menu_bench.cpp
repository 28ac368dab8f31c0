// The launcher's menus over a large catalogue: the Dock menu and the tray item's menu with their
// icons over 1,000 applications and 100 folders (built on every request, on the main thread),
// and the badge title index over 1,000 applications (built on every badge poll).

#include "bench_support.h"
#include "catalogue/app_manager.h"
#include "dock/app_notification_manager.h"
#include "dock/dock_menu_builder.h"
#include "kit/menu.h"
#include "kit/test_backend.h"
#include "settings/settings_manager.h"
#include "triggers/hot_corners_manager.h"
#include "triggers/hot_corners_menu_bar.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kApps = 1000;
constexpr int kFolders = 100;

// Shared fixture of the benchmarks. The backend is declared first because the managers are
// constructed from its defaults, and members are destroyed in reverse order, so it would outlive
// them.
struct Catalogue {
  kit::TestBackend backend;
  std::unique_ptr<SettingsManager> settings;
  std::unique_ptr<AppManager> apps;
  std::unique_ptr<HotCornersManager> corners;

  Catalogue() {
    settings = std::make_unique<SettingsManager>(backend.standardUserDefaults());
    apps = std::make_unique<AppManager>(backend.standardUserDefaults(), AppManager::Settings{}, false);
    HotCornersHooks hooks;
    hooks.log = [](const QString&) {};
    corners = std::make_unique<HotCornersManager>(backend.standardUserDefaults(), hooks);
    QList<AppInfo> grid;
    QList<Folder> folders;
    // Each application its own 128-pixel icon, as the icon cache hands them out.
    for (int i = 0; i < kApps; ++i) {
      AppInfo a;
      a.id = QUuid::createUuid();
      // 7919 shares no factor with 1000, so the names are a permutation of App 0 to App 999: 0,
      // 919, 838, 757 and so on. They are unique, as are the paths made from them, but arrive out
      // of order. With a multiplier divisible by 2 or 5, names would repeat.
      a.name = QStringLiteral("App %1").arg((i * 7919) % kApps);
      a.path = QStringLiteral("/Applications/") + a.name + QStringLiteral(".app");
      a.bundleIdentifier = QStringLiteral("org.example.app%1").arg(i);
      a.icon = QImage(128, 128, QImage::Format_ARGB32_Premultiplied);
      a.icon.fill(QColor::fromHsv(i % 360, 200, 200));
      // The first 500 applications go into folders, five to each; the other 500 stay loose in the
      // grid.
      if (i < kFolders * 5) {
        // Grows the list by one at every fifth application: i = 5 gives size 2, and i = 6 to 9
        // leave it there. The resize must come before the reference below is taken, since it may
        // move the elements.
        folders.resize(std::max<qsizetype>(folders.size(), i / 5 + 1));
        Folder& f = folders[i / 5];
        // Only a folder's first application finds the id null; the next four skip this block and
        // keep the same id and icon.
        if (f.id.isNull()) {
          f.id = QUuid::createUuid();
          f.name = QStringLiteral("Folder %1").arg(i / 5);
          f.icon = QImage(128, 128, QImage::Format_ARGB32_Premultiplied);
          f.icon.fill(Qt::gray);
        }
        f.apps.append(a);
      } else {
        grid.append(a);
      }
    }
    // Each folder also needs a grid entry, tied to it by the shared id and a path built from that
    // id. These follow the loose applications, making 600 entries.
    for (const Folder& f : folders) {
      AppInfo tile;
      tile.id = f.id;
      tile.name = f.name;
      tile.path = QStringLiteral("folder_") + uuidString(f.id);
      grid.append(tile);
    }
    apps->setFolders(folders);
    apps->setApps(grid);
    apps->cachedAllAvailableApps = grid;
    backend.standardUserDefaults().set(AppManager::hiddenAppsKey, QStringList{});
  }
};

// Built on the first call and deliberately never deleted, so no destructor runs at exit. The
// benchmarks share it, and settings changed by one stay in force for the next, so each sets the
// modes it depends on.
Catalogue& catalogue() {
  static Catalogue* c = new Catalogue;
  return *c;
}

void BM_DockMenuOverAThousandApps(benchmark::State& state) {
  Catalogue& c = catalogue();
  c.settings->setDockIconContextMenuMode(DockIconContextMenuMode::appsAlphabetical);
  c.settings->setShowMoreOptionsInTheDock(true);
  DockMenuBuilder builder(*c.settings, *c.apps, {});
  for (auto _ : state) {
    // The result goes out of scope within the iteration, so its destruction is timed along with
    // the build.
    auto menu = builder.buildMenu();
    benchmark::DoNotOptimize(menu);
  }
}
BENCHMARK(BM_DockMenuOverAThousandApps)->Unit(benchmark::kMillisecond);

void BM_TrayMenuOverAThousandApps(benchmark::State& state) {
  Catalogue& c = catalogue();
  c.settings->setMenuBarAppsListMode(MenuBarAppsListMode::showAllVisibleApps);
  c.backend.standardUserDefaults().set(QStringLiteral("hotCornersEnabled"), true);
  HotCornersMenuBar bar(*c.settings, *c.apps, *c.corners, {});
  for (auto _ : state) {
    auto menu = bar.buildMenu();
    benchmark::DoNotOptimize(menu);
  }
}
BENCHMARK(BM_TrayMenuOverAThousandApps)->Unit(benchmark::kMillisecond);

void BM_BadgeTitleIndexOverAThousandApps(benchmark::State& state) {
  Catalogue& c = catalogue();
  AppNotificationManager manager(*c.settings, *c.apps, {});
  QList<AppInfo> all = c.apps->apps();
  // Flattened before timing starts, on a local list: 600 grid entries plus 500 applications from
  // folders make 1,100.
  for (const Folder& f : c.apps->folders()) all += f.apps;
  for (auto _ : state) {
    auto index = manager.buildTitleIndex(all);
    benchmark::DoNotOptimize(index);
  }
}
BENCHMARK(BM_BadgeTitleIndexOverAThousandApps)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::runInGuiApplication(argc, argv); }
