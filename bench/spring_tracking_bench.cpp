// One left-button drag event of a spring-loaded drag over a full main-grid page of a 2560 x 1600
// window (7 columns, 5 rows): the pointer read, the targets under the icon, the edges and the
// preview's hover slot. The pointer alternates between a slot's gap (hover slot) and a tile's
// icon (a target). A step must stay under 0.2 ms.

#include "bench_support.h"
#include "catalogue/app_manager.h"
#include "dragdrop/drag_overlay_model.h"
#include "dragdrop/grid_drag_preview.h"
#include "dragdrop/spring_folder_drag.h"
#include "kit/test_backend.h"
#include "kit/window.h"
#include "layout/app_grid_page_store.h"
#include "settings/settings_manager.h"

#include <benchmark/benchmark.h>

namespace {

void BM_SpringTrackMainGridFullPage(benchmark::State& state) {
  kit::TestBackend backend;
  backend.simulatedScreens().setScreens(
      {kit::ScreenInfo{QRectF(0, 0, 2560, 1600), QRectF(0, 0, 2560, 1600), 1.0, 1, 120.0, QStringLiteral("Main")}});
  SettingsManager settings(backend.standardUserDefaults());
  settings.setNormalModeRows(5);
  AppManager::Settings catalogueSettings;
  catalogueSettings.compactMode = [&settings] { return settings.compactMode(); };
  catalogueSettings.normalModeRows = [&settings] { return settings.normalModeRows(); };
  AppManager catalogue(backend.standardUserDefaults(), catalogueSettings, false);
  AppGridPageStore store(catalogue, backend.standardUserDefaults());
  QList<AppInfo> apps;
  for (int i = 0; i < 35; ++i) {
    AppInfo app;
    app.id = QUuid::createUuid();
    app.name = QStringLiteral("App %1").arg(i);
    app.path = QStringLiteral("/Applications/App %1.app").arg(i);
    apps << app;
  }
  catalogue.setApps(apps);
  backend.virtualClock().runUntilIdle();
  store.start();
  backend.virtualClock().runUntilIdle();

  auto window = kit::Window::create(QRectF(0, 0, 2560, 1600), kit::WindowStyle::borderless);
  window->setTitle(QStringLiteral("Tilefold"));
  window->makeKeyAndOrderFront();

  GridDragPreview mainPreview, folderPreview;
  DragOverlayModel mainOverlay, folderOverlay, springOverlay;
  SpringFolderDragPeers seams;
  SpringFolderDrag::Environment e;
  e.catalogue = &catalogue;
  e.settings = &settings;
  e.pageStore = &store;
  e.mainPreview = &mainPreview;
  e.folderPreview = &folderPreview;
  e.mainOverlay = &mainOverlay;
  e.folderOverlay = &folderOverlay;
  e.springOverlay = &springOverlay;
  SpringFolderDrag spring(seams, e);
  LayoutInfo layout;
  layout.iconSize = 128;
  layout.cellWidth = 200;
  layout.rowHeight = 180;
  layout.columnSpacing = 120;
  layout.spacing = 60;
  spring.setMainGridLayout(layout);
  mainOverlay.setHostGeometry({QRectF(200, 150, 2160, 1300), 200, 320, 240, 7});

  GridDragPreview::Seed seed;
  seed.original = store.mainLayout();
  seed.keys = {apps[0].path};
  seed.anchorKey = apps[0].path;
  seed.apps = catalogue.apps();
  mainPreview.seed(seed);
  backend.simulatedScreens().setPointerLocation(QPointF(400, 300));
  SpringHandoff h;
  h.app = apps[0];
  h.memberPaths = {apps[0].path};
  h.copyCenter = QPointF(400, 300);
  h.layout.iconSize = 128;
  spring.start(h);
  if (!spring.isActive()) {
    state.SkipWithError("the session did not start");
    return;
  }

  // The last tile's icon (slot 34) and the gap to its left.
  const QPointF onIcon = SpringFolderDrag::slotCenter(34, *mainOverlay.hostGeometry(), layout.rowHeight);
  const QPointF inGap = onIcon - QPointF(160, 0);
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    backend.simulatedScreens().setPointerLocation(flip ? onIcon : inGap);
    spring.pointerMoved();
  }
  // The walk did its work: the tile under the icon is found.
  backend.simulatedScreens().setPointerLocation(onIcon);
  spring.pointerMoved();
  if (!spring.pendingTarget() && !spring.target()) state.SkipWithError("no target was found");
  spring.cancelSession();
  backend.virtualClock().advance(1);
  window->close();
}
BENCHMARK(BM_SpringTrackMainGridFullPage)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return bench::runInGuiApplication(argc, argv); }
