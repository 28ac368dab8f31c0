// Opening a full-screen folder of 35 applications: the folder view is made, put in the launcher
// window (its appearance and subscriptions run), laid out with its box and first page of tiles,
// and drawn once through the compositor into a 2560 x 1600 frame, with every icon bitmap already
// in the sized cache; and one more frame of the open folder. One frame at 120 Hz is 8.33 ms.

#include "bench_support.h"
#include "catalogue/app_manager.h"
#include "folders/folder_detail_view.h"
#include "folders/folder_geometry.h"
#include "grid/draggable_app_button.h"
#include "grid/icon_cache.h"
#include "kit/dispatch_queue.h"
#include "kit/test_backend.h"
#include "kit/window.h"
#include "layout/app_grid_page_store.h"
#include "settings/settings_manager.h"

#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kApps = 35;

Folder sampleFolder() {
  Folder folder;
  folder.id = QUuid::createUuid();
  folder.name = QStringLiteral("Work");
  for (int i = 0; i < kApps; ++i) {
    folder.apps << bench::app(QStringLiteral("Application %1").arg(i),
                              QStringLiteral("/Applications/Folder App %1.app").arg(i), bench::bundleIcon(i));
  }
  return folder;
}

struct Environment {
  Environment() : backend(kit::TestBackend::Options{false}) {
    // A 1280 x 800 point screen at 2x: a 2560 x 1600 pixel frame.
    bench::setMainScreen(backend, QSizeF(1280, 800), 2);
    settings = std::make_unique<SettingsManager>(backend.standardUserDefaults());
    settings->setCompactMode(false);
    AppManager::Settings catalogueSettings;
    catalogueSettings.compactMode = [] { return false; };
    catalogueSettings.normalModeRows = [this] { return settings->normalModeRows(); };
    catalogue = std::make_unique<AppManager>(backend.standardUserDefaults(), catalogueSettings, false);
    catalogue->setHiddenApps({});
    store = std::make_unique<AppGridPageStore>(*catalogue, backend.standardUserDefaults());
    folder = sampleFolder();
    catalogue->setFolders({folder});
    catalogue->setCurrentlyOpenFolder(folder);
    window = bench::frontWindow(QRectF(0, 0, 1280, 800));
    window->setTitle(QStringLiteral("Tilefold"));
    warmIconCache();
    settleCatalogue();
  }
  ~Environment() {
    window->contentView()->removeAllSubviews();
    settleCatalogue();
  }

  // A load of the catalogue that a setting started hands its result to the main queue: it ends
  // before the timing starts, and before the backend goes.
  void settleCatalogue() {
    do {
      backend.virtualClock().runUntilIdle();
    } while (catalogue->isLoadingApps);
  }

  void warmIconCache() {
    const auto pixels = folderPrerenderPixelSize(FolderGeometrySettings::from(*settings), 1280.0, 2.0);
    QList<IconCache::Item> items;
    for (const AppInfo& app : folder.apps) items.append({app.path, app.icon});
    if (pixels) IconCache::sizedIcons().prefetchSizedIcons(items, *pixels);
    IconCache::rasterQueue().sync([] {});
  }

  // Opens the folder, lays it out and draws one frame; the view stays until the next open.
  void open(bench::Frame& frame) {
    window->contentView()->removeAllSubviews();
    FolderDetailEnvironment environment;
    environment.settings = settings.get();
    environment.appManager = catalogue.get();
    environment.pageStore = store.get();
    environment.printLine = [](const QString&) {};
    auto view = std::make_shared<FolderDetailView>(folder, [] {}, [](const AppInfo&) {}, false, true, std::nullopt,
                                                   std::nullopt, 0.0, false, services, std::move(environment));
    view->setFrame(QRectF(0, 0, 1280, 800));
    window->contentView()->addSubview(view);
    window->displayIfNeeded();
    frame.draw(*window->contentView()->layer(), backend.clock().mediaTime(), Qt::black);
  }

  kit::TestBackend backend;
  std::unique_ptr<SettingsManager> settings;
  std::unique_ptr<AppManager> catalogue;
  std::unique_ptr<AppGridPageStore> store;
  Folder folder;
  std::shared_ptr<const FolderViewServices> services = std::make_shared<const FolderViewServices>();
  std::shared_ptr<kit::Window> window;
};

void BM_FolderViewOpenWarm(benchmark::State& state) {
  Environment env;
  bench::Frame frame(bench::kRetinaFrame, 2);
  env.open(frame);  // titles and the box's pieces drawn once, as after the first folder of a run
  for (auto _ : state) env.open(frame);
  // The compositor's offscreen passes of one frame (rounded clips and masks).
  state.counters["scratchPasses"] =
      benchmark::Counter(double(frame.compositor.stats().scratchPasses) / double(state.iterations() + 1));
}
BENCHMARK(BM_FolderViewOpenWarm)->Unit(benchmark::kMillisecond);

// One frame of an open folder, drawn again with nothing changed: what each frame of a page slide
// costs at the least, the rounded clip of the box's pane included.
void BM_FolderViewFrame(benchmark::State& state) {
  Environment env;
  bench::Frame frame(bench::kRetinaFrame, 2);
  env.open(frame);
  const auto passes = frame.compositor.stats().scratchPasses;
  for (auto _ : state) frame.draw(*env.window->contentView()->layer(), env.backend.clock().mediaTime(), Qt::black);
  state.counters["scratchPasses"] =
      benchmark::Counter(double(frame.compositor.stats().scratchPasses - passes) / double(state.iterations()));
}
BENCHMARK(BM_FolderViewFrame)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::runInGuiApplication(argc, argv); }
