// A tile dragged inside the folder open in the compact window, through the program's wiring: the
// window's floating host draws its lifted icon over the folder's page, and the drop reorders the
// folder's page layout in the store.

#include "shell_fixture.h"

#include "app/subsystem_wiring.h"
#include "catalogue/app_manager.h"
#include "dragdrop/drag_overlay_model.h"
#include "dragdrop/folder_drag_out_geometry.h"
#include "dragdrop/folder_floating_drag_overlay_host.h"
#include "folders/folder_tile_drag.h"
#include "grid/folder_app_button.h"
#include "grid/grid_notifications.h"
#include "grid/paged_grid_view.h"
#include "kit/notification_center.h"
#include "kit/window_server_testing.h"
#include "layout/app_grid_page_store.h"
#include "layout/layout_test_support.h"
#include "support/grid_paging_parts.h"

namespace {

// Searches depth first, testing a view before its subviews, and returns the first T that `accept`
// lets through; an empty `accept` takes the first T. `view` must not be null. The pointer returned
// owns nothing and is good only while the tree keeps that view.
template <typename T>
T* findView(kit::View* view, const std::function<bool(T&)>& accept = {}) {
  if (auto* found = dynamic_cast<T*>(view); found && (!accept || accept(*found))) return found;
  for (const kit::ViewPtr& child : view->subviews()) {
    if (T* found = findView<T>(child.get(), accept)) return found;
  }
  return nullptr;
}

class FolderDragWiringTest : public ShellTest {
 protected:
  // The catalogue and the paging parts read compact mode through callbacks, so a test can change
  // the setting after construction. `paging` is a local, and the shared pointers copied from it
  // keep the pacer and pager for the grid.
  FolderDragWiringTest() {
    AppManager::Settings catalogueSettings;
    catalogueSettings.compactMode = [this] { return settings->compactMode(); };
    catalogue = std::make_unique<AppManager>(backend.standardUserDefaults(), catalogueSettings, false);
    const GridPagingParts paging([this] { return settings->compactMode(); });
    pacer = paging.pacer;
    pager = paging.pager;
  }
  // Order matters: the windows close first and get time to finish, then the shared drag objects,
  // which outlive this fixture, are cleared so that nothing carries over to the next test. The
  // delegate goes before the catalogue, and the tile drag's environment, installed with that
  // catalogue, is replaced while it still exists.
  ~FolderDragWiringTest() override {
    for (kit::Window* w : mainWindows()) w->close();
    advance(1);
    FolderTileDrag::shared().setEnvironment({});
    DragOverlayModel::folder().reset();
    FolderDragOutGeometry::shared().resetFolder();
    delegate.reset();
    catalogue.reset();
  }

  // Held by pointer so that the destructor can choose when it goes.
  std::unique_ptr<AppManager> catalogue;
  std::shared_ptr<PageTransitionFramePacer> pacer;
  std::shared_ptr<LaunchpadPager> pager;
};

TEST_F(FolderDragWiringTest, ACompactFoldersTileDraggedToAnotherSlotIsDrawnOverThePageAndLandsThere) {
  settings->setCompactMode(true);
  settings->setMacOSLauncherStyle(false);
  advance(0);
  // A local of the test body built on the catalogue by reference; it is destroyed before the
  // fixture's destructor resets the catalogue.
  AppGridPageStore store(*catalogue, backend.standardUserDefaults());
  AppManagerTestAccess::completeInitialLoad(*catalogue);
  store.start();
  QList<AppInfo> inFolder;
  for (const char* name : {"A", "B", "C", "D"}) {
    AppInfo app;
    app.id = QUuid::createUuid();
    app.name = QString::fromLatin1(name);
    app.path = QStringLiteral("/Applications/%1.app").arg(app.name);
    inFolder << app;
  }
  catalogue->setApps(layout_test::tiles(QStringLiteral("/Applications/G.app")));
  advance(0);
  const Folder folder = catalogue->createFolder(QStringLiteral("Work"), inFolder, false);
  advance(0);
  installFolderTileDrag(*settings, *catalogue, *tileServices);
  // Set before showMainWindow, as the fake hands out a null grid until this entry is filled.
  shell.on.makeMainGridView = installMainGridView(*settings, *catalogue, *control, tileServices, pager, pacer);
  makeDelegate().showMainWindow();
  advance(1.2);
  kit::Window& window = *mainWindows().front();
  window.displayIfNeeded();
  // The folder is opened by notification, not by a click. The next line checks the result without
  // advancing the clock, so the post has to take effect synchronously.
  kit::notificationCenter().post(GridNotification::springOpenFolder, {}, {{GridUserInfoKey::folderId, folder.id}});
  ASSERT_TRUE(catalogue->currentlyOpenFolder());
  window.displayIfNeeded();
  advance(0.5);
  window.displayIfNeeded();

  PagedGridView* grid = findView<PagedGridView>(window.contentView());
  ASSERT_TRUE(grid);
  auto* host = findView<FolderFloatingDragOverlayHost>(grid);
  ASSERT_TRUE(host) << "the compact window's folder has its drag host";
  // Overlay buttons are skipped, so a name can't match a floating copy of the tile.
  const auto tileNamed = [&](const char* name) {
    return findView<FolderAppButton>(window.contentView(), [name](FolderAppButton& t) {
      return !t.config().isOverlay && t.app().name == QString::fromLatin1(name);
    });
  };
  // Goes from tile to window coordinates (the nullptr target) and then to the screen, where the
  // test server takes its mouse points. A missing tile gives (0, 0).
  const auto centreOf = [&](const char* name) {
    FolderAppButton* tile = tileNamed(name);
    return tile ? window.convertPointToScreen(tile->convertPointTo(tile->bounds().center(), nullptr)) : QPointF();
  };
  FolderAppButton* a = tileNamed("A");
  ASSERT_TRUE(a);
  ASSERT_TRUE(FolderDragOutGeometry::shared().folderLayout) << "the folder's page reported its place";

  const QPointF from = centreOf("A");
  // The midpoint between two neighbours: with C centred at x = 200 and D at 300 in one row, the
  // drop aims at 250, between them.
  const QPointF to = (centreOf("C") + centreOf("D")) / 2;
  kit::TestWindowServer& server = backend.testWindowServer();
  server.mouse(kit::EventType::leftMouseDown, from);
  advance(0.1);
  // Stops 4 points short of the target, so that the later drags still bring a change of position.
  server.mouse(kit::EventType::leftMouseDragged, to - QPointF(4, 0));
  window.displayIfNeeded();
  ASSERT_TRUE(host->overlay()) << "the lifted icon is drawn";
  ASSERT_TRUE(host->overlay()->iconView());
  // Both rectangles are taken to window coordinates, so they can be compared directly: with `home`
  // at left 40 and a drag offset of 210, the icon should be drawn at 250, give or take half a
  // point.
  const QRectF drawn = host->overlay()->iconView()->convertRectTo(host->overlay()->iconView()->bounds(), nullptr);
  const QRectF home = a->convertRectTo(a->bounds(), nullptr);
  const QPointF offset = DragOverlayModel::folder().dragOffset();
  EXPECT_NEAR(drawn.left(), home.left() + offset.x(), 0.5);
  EXPECT_NEAR(drawn.top(), home.top() + offset.y(), 0.5);

  advance(0.1);
  server.mouse(kit::EventType::leftMouseDragged, to);
  advance(0.3);
  server.mouse(kit::EventType::leftMouseDragged, to + QPointF(1, 0));
  advance(0.3);
  // Released exactly where the last drag event was, so the release itself adds no movement.
  server.mouse(kit::EventType::leftMouseUp, to + QPointF(1, 0));
  advance(1.0);
  // Read from the store, not from the views, so the check covers what the drop saved. A goes from
  // index 0 to index 2: A B C D becomes B C A D.
  const auto stored = store.currentFolderLayout(folder.id);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->flattened(),
            (QStringList{QStringLiteral("/Applications/B.app"), QStringLiteral("/Applications/C.app"),
                         QStringLiteral("/Applications/A.app"), QStringLiteral("/Applications/D.app")}));
  EXPECT_FALSE(DragOverlayModel::folder().draggedApp());
}

}  // namespace
