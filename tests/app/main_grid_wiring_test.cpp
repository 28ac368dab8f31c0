// The grid view as the program puts it in the compact window: built by the wiring's factory when
// the delegate shows the main window, with its page dots under the rows, its rest height tracked,
// and the spring-loaded folder notifications opening and switching folders in place.

#include "shell_fixture.h"

#include "app/subsystem_wiring.h"
#include "catalogue/app_manager.h"
#include "grid/grid_notifications.h"
#include "grid/launchpad_pager.h"
#include "grid/page_transition_frame_pacer.h"
#include "grid/paged_grid_view.h"
#include "grid/presented_cadence_monitor.h"
#include "kit/notification_center.h"

namespace {

class MainGridWiringTest : public ShellTest {
 protected:
  MainGridWiringTest() {
    AppManager::Settings catalogueSettings;
    catalogueSettings.compactMode = [this] { return settings->compactMode(); };
    catalogue = std::make_unique<AppManager>(backend.standardUserDefaults(), catalogueSettings, false);
    monitor = PresentationCadenceMonitor::create(PresentationCadenceMonitor::Environment{});
    PageTransitionFramePacer::Environment pacerEnvironment;
    pacerEnvironment.monitor = monitor.get();
    pacerEnvironment.log = [](const QString&) {};
    pacer = PageTransitionFramePacer::create(std::move(pacerEnvironment));
    LaunchpadPager::Environment pagerEnvironment;
    pagerEnvironment.pacer = pacer.get();
    pagerEnvironment.compactMode = [this] { return settings->compactMode(); };
    pager = LaunchpadPager::create(std::move(pagerEnvironment));
  }
  ~MainGridWiringTest() override {
    for (kit::Window* w : mainWindows()) w->close();
    delegate.reset();
    catalogue.reset();
  }

  static PagedGridView* findGrid(kit::View* view) {
    if (auto* grid = dynamic_cast<PagedGridView*>(view)) return grid;
    for (const kit::ViewPtr& child : view->subviews()) {
      if (PagedGridView* grid = findGrid(child.get())) return grid;
    }
    return nullptr;
  }

  std::unique_ptr<AppManager> catalogue;
  std::shared_ptr<PresentationCadenceMonitor> monitor;
  std::shared_ptr<PageTransitionFramePacer> pacer;
  std::shared_ptr<LaunchpadPager> pager;
};

TEST_F(MainGridWiringTest, TheCompactWindowsGridShowsItsPageDotsUnderTheRowsAndSwitchesFolders) {
  settings->setCompactMode(true);
  settings->setMacOSLauncherStyle(false);
  settings->setCompactFoldersAnimation(true);
  QList<QList<AppInfo>> pages;
  for (int size : {21, 21, 5}) {
    QList<AppInfo> page;
    for (int i = 0; i < size; ++i) {
      AppInfo app;
      app.id = QUuid::createUuid();
      app.name = QStringLiteral("App %1").arg(pages.size() * 21 + i);
      app.path = QStringLiteral("/Applications/") + app.name + QStringLiteral(".app");
      page << app;
    }
    pages << page;
  }
  QList<Folder> folders;
  for (const char* name : {"Work", "Games"}) {
    Folder folder;
    folder.id = QUuid::createUuid();
    folder.name = QString::fromLatin1(name);
    folders << folder;
  }
  advance(0);
  catalogue->setPages(pages);
  catalogue->setFolders(folders);

  installMainGridView(*settings, *catalogue, *control, pager, pacer);
  makeDelegate().showMainWindow();
  advance(1.2);
  ASSERT_EQ(mainWindows().size(), 1u);
  kit::Window& window = *mainWindows().front();
  // The first frame lays the window out; the rest height is taken once the height has held.
  window.displayIfNeeded();
  advance(0.5);
  window.displayIfNeeded();
  PagedGridView* grid = findGrid(window.contentView());
  ASSERT_TRUE(grid);

  // The dots ride on the page area, under the third row.
  ASSERT_TRUE(grid->pageDots());
  EXPECT_TRUE(grid->pageDots()->isDescendantOf(grid->pageArea()));
  const QSizeF area = grid->pageArea()->bounds().size();
  const LayoutInfo L = grid->layoutInfo(true, area.width(), area.height());
  EXPECT_GT(grid->pageDots()->frame().top(), grid->gridTopOffset(area.height(), L) + 3 * L.rowHeight + 2 * L.spacing - 1);
  EXPECT_LT(grid->pageDots()->frame().bottom(), area.height());
  // The grid area's height has held long enough to be the rest height.
  EXPECT_GT(grid->state().mainGridRestHeight, 0);
  EXPECT_DOUBLE_EQ(grid->state().mainGridRestHeight, grid->gridArea()->bounds().height());

  // A spring-loaded folder opens in place; another one opened over it slides from the first.
  kit::notificationCenter().post(GridNotification::springOpenFolder, {},
                                 {{GridUserInfoKey::folderId, folders[0].id}});
  EXPECT_EQ(catalogue->currentlyOpenFolder()->id, folders[0].id);
  EXPECT_FALSE(grid->pageDots()) << "no dots while a folder is open";
  kit::notificationCenter().post(GridNotification::springOpenFolder, {},
                                 {{GridUserInfoKey::folderId, folders[1].id}});
  EXPECT_EQ(catalogue->currentlyOpenFolder()->id, folders[1].id);
  EXPECT_EQ(grid->state().compactFolderSwitchOutgoingFolderId, folders[0].id);
  window.displayIfNeeded();
  advance(1.0);
  EXPECT_FALSE(grid->state().compactFolderSwitchOutgoingFolderId);
  kit::notificationCenter().post(GridNotification::springCloseFolder);
  EXPECT_FALSE(catalogue->currentlyOpenFolder());
  EXPECT_TRUE(grid->pageDots());
}

// The shell sits above the grid: the grid hides its window only through what the wiring passes in.
TEST_F(MainGridWiringTest, ABackgroundTapOnTheGridHidesTheWindowThroughTheWindowControl) {
  settings->setCompactMode(false);
  settings->setQuitOnWindowClose(false);
  advance(0);
  installMainGridView(*settings, *catalogue, *control, pager, pacer);
  makeDelegate().showMainWindow();
  advance(1.2);
  ASSERT_EQ(mainWindows().size(), 1u);
  kit::Window& window = *mainWindows().front();
  window.displayIfNeeded();
  PagedGridView* grid = findGrid(window.contentView());
  ASSERT_TRUE(grid);
  ASSERT_TRUE(window.isVisible());

  grid->tapZoneTapped(QStringLiteral("background tap"));
  EXPECT_TRUE(settings->isCloseAnimationInProgress) << "the window control's hide has begun";
  advance(2.0);
  EXPECT_FALSE(window.isVisible());
}

}  // namespace
