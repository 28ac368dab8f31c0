// The spring-loaded drag as the program wires it, over the full-screen grid the program builds: a
// tile dragged onto a folder tile and resting there blinks the folder, hands the drag over and
// opens the folder under the icon; released inside the folder, the application lands in it.

#include "shell_fixture.h"

#include "app/drag_preview_wiring.h"
#include "app/subsystem_wiring.h"
#include "catalogue/app_manager.h"
#include "dragdrop/drag_overlay_model.h"
#include "dragdrop/grid_drag_preview.h"
#include "dragdrop/main_grid_drag_seams.h"
#include "dragdrop/main_grid_tile_drag.h"
#include "dragdrop/spring_folder_drag.h"
#include "dragdrop/spring_folder_state.h"
#include "folders/folder_page_view.h"
#include "folders/folder_tile_drag.h"
#include "folders/folder_view_seams.h"
#include "grid/draggable_app_button.h"
#include "grid/main_grid_paging.h"
#include "grid/paged_grid_view.h"
#include "kit/window_server_testing.h"
#include "layout/app_grid_page_store.h"
#include "layout/layout_test_support.h"
#include "support/grid_paging_parts.h"

namespace {

DraggableAppButton* findTile(kit::View* view, const QString& path) {
  if (auto* tile = dynamic_cast<DraggableAppButton*>(view); tile && !tile->config().isOverlay && tile->app().path == path) {
    return tile;
  }
  for (const kit::ViewPtr& child : view->subviews()) {
    if (DraggableAppButton* tile = findTile(child.get(), path)) return tile;
  }
  return nullptr;
}

class SpringDragWiringTest : public ShellTest {
 protected:
  SpringDragWiringTest()
      : savedDrag(MainGridDragSeams::shared()),
        savedPaging(MainGridPagingSeams::shared()),
        savedFolder(FolderViewSeams::shared()),
        savedPages(FolderPageSeams::shared()),
        savedFolderDrag(FolderTileDragSeams::shared()),
        savedSpring(SpringFolderDragSeams::shared()),
        savedHooks(DragOverlayModel::hooks()),
        savedTiles(mainGridTileSeams()) {
    AppManager::Settings catalogueSettings;
    catalogueSettings.compactMode = [this] { return settings->compactMode(); };
    catalogue = std::make_unique<AppManager>(backend.standardUserDefaults(), catalogueSettings, false);
    const GridPagingParts paging([this] { return settings->compactMode(); });
    pacer = paging.pacer;
    pager = paging.pager;
  }
  ~SpringDragWiringTest() override {
    for (kit::Window* w : mainWindows()) w->close();
    advance(1);
    SpringFolderDrag::shared().cancelSession();
    advance(1);
    SpringFolderDrag::shared().setEnvironment({});
    MainGridTileDrag::shared().setEnvironment({});
    DragOverlayModel::mainGrid().reset();
    DragOverlayModel::folder().reset();
    GridDragPreview::mainGrid().reset();
    GridDragPreview::folder().reset();
    MainGridDragSeams::shared() = savedDrag;
    MainGridPagingSeams::shared() = savedPaging;
    FolderViewSeams::shared() = savedFolder;
    FolderPageSeams::shared() = savedPages;
    FolderTileDragSeams::shared() = savedFolderDrag;
    SpringFolderDragSeams::shared() = savedSpring;
    DragOverlayModel::hooks() = savedHooks;
    mainGridTileSeams() = savedTiles;
    delegate.reset();
    catalogue.reset();
  }

  MainGridDragSeams savedDrag;
  MainGridPagingSeams savedPaging;
  FolderViewSeams savedFolder;
  FolderPageSeams savedPages;
  FolderTileDragSeams savedFolderDrag;
  SpringFolderDragSeams savedSpring;
  DragOverlayModel::Hooks savedHooks;
  MainGridTileSeams savedTiles;
  std::unique_ptr<AppManager> catalogue;
  std::shared_ptr<PageTransitionFramePacer> pacer;
  std::shared_ptr<LaunchpadPager> pager;
};

TEST_F(SpringDragWiringTest, ATileRestingOnAFolderOpensItAndLandsInsideWhenReleasedThere) {
  settings->setCompactMode(false);
  settings->setMacOSLauncherStyle(false);
  advance(0);
  AppGridPageStore store(*catalogue, backend.standardUserDefaults());
  AppManagerTestAccess::completeInitialLoad(*catalogue);
  store.start();
  QList<AppInfo> apps;
  for (const char* name : {"A", "B", "X"}) {
    AppInfo app;
    app.id = QUuid::createUuid();
    app.name = QString::fromLatin1(name);
    app.path = QStringLiteral("/Applications/%1.app").arg(app.name);
    apps << app;
  }
  catalogue->setApps(apps);
  advance(0);
  const Folder folder = catalogue->createFolder(QStringLiteral("Work"), {apps[2]}, true);
  catalogue->addFolderTile(folder, 2);
  advance(0);

  installDragOverlayWiring(*catalogue);
  installDragPreviewWiring(*catalogue);
  installMainGridTileDrag(*settings, *catalogue);
  installSpringFolderDragWiring(*settings, *catalogue);
  installMainGridView(*settings, *catalogue, *control, pager, pacer);
  makeDelegate().showMainWindow();
  advance(1.2);
  kit::Window& window = *mainWindows().front();
  window.displayIfNeeded();
  ASSERT_TRUE(SpringFolderDrag::shared().mainGridLayout()) << "the grid published its layout";

  const auto centreOf = [&](const QString& path) {
    DraggableAppButton* tile = findTile(window.contentView(), path);
    return tile ? window.convertPointToScreen(tile->convertPointTo(tile->bounds().center(), nullptr)) : QPointF();
  };
  const QPointF from = centreOf(apps[0].path);
  const QPointF onFolder = centreOf(QStringLiteral("folder_") + uuidString(folder.id));
  ASSERT_FALSE(from.isNull());
  ASSERT_FALSE(onFolder.isNull());
  kit::TestWindowServer& server = backend.testWindowServer();
  server.mouse(kit::EventType::leftMouseDown, from);
  for (int i = 0; i < 4; ++i) {
    advance(0.1);
    server.mouse(kit::EventType::leftMouseDragged, onFolder + QPointF(i, 0));
    window.displayIfNeeded();
  }
  SpringFolderDrag& spring = SpringFolderDrag::shared();
  ASSERT_EQ(spring.openArmFolderId(), folder.id);
  advance(1.3);
  window.displayIfNeeded();
  ASSERT_TRUE(spring.isActive()) << "the tile drag was handed over";
  EXPECT_TRUE(MainGridPagingSeams::shared().springDragActive());
  EXPECT_EQ(spring.phase(), SpringGrid::ofFolder(folder.id));
  ASSERT_TRUE(catalogue->currentlyOpenFolder());
  EXPECT_EQ(catalogue->currentlyOpenFolder()->id, folder.id) << "the grid opened the folder";

  // Into the middle of the open folder, then the release.
  advance(0.4);
  const QPointF middle = window.frame().center();
  server.mouse(kit::EventType::leftMouseDragged, middle);
  advance(0.2);
  server.mouse(kit::EventType::leftMouseDragged, middle + QPointF(1, 0));
  advance(0.2);
  server.mouse(kit::EventType::leftMouseUp, middle + QPointF(1, 0));
  advance(1.0);
  EXPECT_FALSE(spring.isActive());
  const std::optional<Folder> landed = AppManager::findFolder(folder.id, catalogue->folders());
  ASSERT_TRUE(landed);
  QStringList paths;
  for (const AppInfo& a : landed->apps) paths << a.path;
  EXPECT_TRUE(paths.contains(apps[0].path)) << paths.join(QLatin1Char(' ')).toStdString();
  EXPECT_FALSE(store.mainLayout().position(apps[0].path).has_value());
}

}  // namespace
