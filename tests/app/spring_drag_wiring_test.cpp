// The spring-loaded drag as the program wires it, over the full-screen grid the program builds: a
// tile dragged onto a folder tile and resting there blinks the folder, hands the drag over and
// opens the folder under the icon; released inside the folder, the application lands in it, and
// one undo takes it back out; dragged back out of the box, the folder closes under it.

#include "shell_fixture.h"

#include "app/drag_preview_wiring.h"
#include "app/subsystem_wiring.h"
#include "catalogue/app_manager.h"
#include "dragdrop/drag_overlay_model.h"
#include "dragdrop/grid_drag_preview.h"
#include "dragdrop/main_grid_drag_peers.h"
#include "dragdrop/main_grid_tile_drag.h"
#include "dragdrop/spring_folder_drag.h"
#include "dragdrop/spring_folder_state.h"
#include "folders/folder_detail_view.h"
#include "folders/folder_page_view.h"
#include "folders/folder_tile_drag.h"
#include "grid/draggable_app_button.h"
#include "grid/grid_notifications.h"
#include "grid/icon_press_tracking.h"
#include "grid/main_grid_paging.h"
#include "grid/paged_grid_view.h"
#include "kit/window_server_testing.h"
#include "layout/app_grid_page_store.h"
#include "layout/grid_undo_history.h"
#include "layout/layout_test_support.h"
#include "support/grid_paging_parts.h"
#include "support/launcher_program.h"

#include <QDir>

namespace {

class SpringDragWiringTest : public ShellTest {
 protected:
  SpringDragWiringTest()
      : savedDrag(MainGridTileDrag::shared().peers()),
        savedFolderDrag(FolderTileDrag::shared().peers()),
        savedSpring(SpringFolderDrag::shared().peers()) {
    AppManager::Settings catalogueSettings;
    catalogueSettings.compactMode = [this] { return settings->compactMode(); };
    catalogue = std::make_unique<AppManager>(backend.standardUserDefaults(), catalogueSettings, false);
    const GridPagingParts paging([this] { return settings->compactMode(); });
    // The press monitor of the process belongs to this test's application.
    IconPressMouseState::pressState() = {};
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
    MainGridTileDrag::shared().peers() = savedDrag;
    FolderTileDrag::shared().peers() = savedFolderDrag;
    SpringFolderDrag::shared().peers() = savedSpring;
    delegate.reset();
    store.reset();
    catalogue.reset();
  }

  MainGridDragPeers savedDrag;
  FolderTileDragPeers savedFolderDrag;
  SpringFolderDragPeers savedSpring;
  void showGridWithFolder();
  void springOpenFolderUnderA();
  QPointF centreOf(const QString& path) const;
  QString folderPath() const;
  QStringList pathsInFolder() const;

  std::unique_ptr<AppManager> catalogue;
  std::shared_ptr<PageTransitionFramePacer> pacer;
  std::shared_ptr<LaunchpadPager> pager;
  std::unique_ptr<AppGridPageStore> store;
  QList<AppInfo> apps;
  Folder folder;
  kit::Window* window = nullptr;
};

// The full-screen grid of A, B and the folder "Work" (holding X) in a window, with the drag, the
// spring-loaded drag and the grid as the program wires them.
void SpringDragWiringTest::showGridWithFolder() {
  settings->setCompactMode(false);
  settings->setMacOSLauncherStyle(false);
  advance(0);
  store = std::make_unique<AppGridPageStore>(*catalogue, backend.standardUserDefaults());
  AppManagerTestAccess::completeInitialLoad(*catalogue);
  store->start();
  for (const char* name : {"A", "B", "X"}) {
    AppInfo app;
    app.id = QUuid::createUuid();
    app.name = QString::fromLatin1(name);
    // On disk: an undo brings back only applications that are still there.
    app.path = backend.root() + QStringLiteral("/Applications/%1.app").arg(app.name);
    QDir().mkpath(app.path);
    apps << app;
  }
  catalogue->setApps(apps);
  advance(0);
  folder = catalogue->createFolder(QStringLiteral("Work"), {apps[2]}, true);
  catalogue->addFolderTile(folder, 2);
  advance(0);

  installDragOverlayWiring(*catalogue, *tileServices);
  installDragPreviewWiring(*tileServices);
  installMainGridTileDrag(*settings, *catalogue, *tileServices);
  installSpringFolderDragWiring(*settings, *catalogue, tileServices);
  shell.on.makeMainGridView = installMainGridView(*settings, *catalogue, *control, tileServices, pager, pacer);
  makeDelegate().showMainWindow();
  advance(1.2);
  window = mainWindows().front();
  window->displayIfNeeded();
}

QPointF SpringDragWiringTest::centreOf(const QString& path) const {
  DraggableAppButton* tile = findGridTile(window->contentView(), path);
  return tile ? window->convertPointToScreen(tile->convertPointTo(tile->bounds().center(), nullptr)) : QPointF();
}

QString SpringDragWiringTest::folderPath() const { return QStringLiteral("folder_") + uuidString(folder.id); }

// Picks A up, rests it on the folder's tile until the spring-loaded drag has taken it over and
// opened the folder, and moves it into the middle of the open folder.
void SpringDragWiringTest::springOpenFolderUnderA() {
  const QPointF from = centreOf(apps[0].path);
  const QPointF onFolder = centreOf(folderPath());
  ASSERT_FALSE(from.isNull());
  ASSERT_FALSE(onFolder.isNull());
  kit::TestWindowServer& server = backend.testWindowServer();
  server.mouse(kit::EventType::leftMouseDown, from);
  for (int i = 0; i < 4; ++i) {
    advance(0.1);
    server.mouse(kit::EventType::leftMouseDragged, onFolder + QPointF(i, 0));
    window->displayIfNeeded();
  }
  SpringFolderDrag& spring = SpringFolderDrag::shared();
  ASSERT_EQ(spring.openArmFolderId(), folder.id);
  advance(1.3);
  window->displayIfNeeded();
  ASSERT_TRUE(spring.isActive()) << "the tile drag was handed over";
  PagedGridView* grid = findViewOf<PagedGridView>(window->contentView());
  ASSERT_TRUE(grid);
  EXPECT_TRUE(grid->pagingServices().springDragActive());
  EXPECT_EQ(spring.phase(), SpringGrid::ofFolder(folder.id));
  ASSERT_TRUE(catalogue->currentlyOpenFolder());
  EXPECT_EQ(catalogue->currentlyOpenFolder()->id, folder.id) << "the grid opened the folder";

  advance(0.4);
  const QPointF middle = window->frame().center();
  server.mouse(kit::EventType::leftMouseDragged, middle);
  advance(0.2);
  server.mouse(kit::EventType::leftMouseDragged, middle + QPointF(1, 0));
  advance(0.2);
  window->displayIfNeeded();
}

QStringList SpringDragWiringTest::pathsInFolder() const {
  QStringList paths;
  if (const std::optional<Folder> f = AppManager::findFolder(folder.id, catalogue->folders())) {
    for (const AppInfo& a : f->apps) paths << a.path;
  }
  return paths;
}

// The messages the program logs while one lives.
class LoggedMessages {
 public:
  LoggedMessages() : previous_(qInstallMessageHandler(&LoggedMessages::capture)) { lines().clear(); }
  ~LoggedMessages() { qInstallMessageHandler(previous_); }
  static QStringList& lines() {
    static QStringList all;
    return all;
  }

 private:
  static void capture(QtMsgType, const QMessageLogContext&, const QString& line) { lines() << line; }
  QtMessageHandler previous_;
};

// One story, as the shared controller and its copy overlay live as long as the process: a drag
// handed over and dropped into the folder, its undo, and a second drag that leaves the folder.
TEST_F(SpringDragWiringTest, ATileRestingOnAFolderOpensItLandsInsideUndoesInOneStepAndLeavingClosesIt) {
  GridUndoHistory history(*catalogue, {});
  history.connectCatalogueHooks();
  showGridWithFolder();
  advance(1);
  history.reset();
  const QList<QStringList> pagesBefore = store->mainLayout().pages;

  {
    const LoggedMessages logged;
    int shows = 0;
    const kit::ObserverToken showing = kit::notificationCenter().addObserver(
        GridNotification::showFolder, [&shows](const kit::Notification&) { ++shows; });
    springOpenFolderUnderA();
    kit::notificationCenter().removeObserver(showing);
    if (HasFatalFailure()) return;
    // The hand-over ended the tile's press without a release: the grid read no click from it,
    // and the folder was shown once, by the spring-loaded open.
    EXPECT_TRUE(LoggedMessages::lines().filter(QStringLiteral("Grid click")).isEmpty())
        << LoggedMessages::lines().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(shows, 1);
  }

  // Released inside the folder: A lands there, as one undo step.
  backend.testWindowServer().mouse(kit::EventType::leftMouseUp, window->frame().center() + QPointF(1, 0));
  advance(1.5);
  EXPECT_FALSE(SpringFolderDrag::shared().isActive());
  EXPECT_TRUE(pathsInFolder().contains(apps[0].path)) << pathsInFolder().join(QLatin1Char(' ')).toStdString();
  EXPECT_FALSE(store->mainLayout().position(apps[0].path).has_value());
  ASSERT_EQ(history.undoStack().size(), 1) << "the drop is one step";
  history.undo();
  advance(1.5);
  EXPECT_EQ(pathsInFolder(), QStringList{apps[2].path});
  EXPECT_EQ(store->mainLayout().pages, pagesBefore);
  EXPECT_TRUE(history.undoStack().isEmpty());
  EXPECT_TRUE(history.canRedo());

  // Once more, and this time out of the box to the window's corner, held past the close delay.
  PagedGridView* grid = findViewOf<PagedGridView>(window->contentView());
  ASSERT_TRUE(grid);
  if (grid->state().showingFolderView) {
    // A click beside the box closes the folder the drop left open.
    backend.testWindowServer().click(window->frame().bottomLeft() + QPointF(40, -40));
    advance(1.5);
  }
  ASSERT_FALSE(grid->state().showingFolderView);
  window->displayIfNeeded();
  springOpenFolderUnderA();
  if (HasFatalFailure()) return;
  SpringFolderDrag& spring = SpringFolderDrag::shared();
  ASSERT_TRUE(grid->state().showingFolderView);
  ASSERT_TRUE(findViewOf<FolderDetailView>(window->contentView()));
  kit::TestWindowServer& server = backend.testWindowServer();
  const QPointF outside = window->frame().topLeft() + QPointF(30, 60);
  for (int i = 0; i < 3; ++i) {
    server.mouse(kit::EventType::leftMouseDragged, outside + QPointF(i, 0));
    advance(0.1);
  }
  advance(0.5);
  window->displayIfNeeded();
  EXPECT_EQ(spring.phase(), SpringGrid::main());
  advance(1.5);
  window->displayIfNeeded();
  EXPECT_TRUE(spring.isActive()) << "the drag goes on over the main grid";
  EXPECT_FALSE(grid->state().showingFolderView) << "the full-screen folder closed";
  EXPECT_FALSE(catalogue->currentlyOpenFolder());
  EXPECT_FALSE(findViewOf<FolderDetailView>(window->contentView()));

  // Released over the main grid, A stays out of the folder.
  server.mouse(kit::EventType::leftMouseUp, outside + QPointF(2, 0));
  advance(1.5);
  EXPECT_FALSE(spring.isActive());
  EXPECT_EQ(pathsInFolder(), QStringList{apps[2].path});
}

}  // namespace
