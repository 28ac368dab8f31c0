// The launcher-style list as the program shows it: in the compact launcher style with the list
// layout the grid's factory makes one list and hands it each new content, the window's root puts
// the launcher background first, the header carries the App Store glyph and the view menu, and
// the App Store's opening goes through the window control.

#include "shell_fixture.h"

#include "app/launcher_list_wiring.h"
#include "app/main_window_root_view.h"
#include "app/subsystem_wiring.h"
#include "catalogue/app_manager.h"
#include "dock/app_notification_manager.h"
#include "dock/launcher_list_drag.h"
#include "dragdrop/app_multi_selection.h"
#include "grid/paged_grid_view.h"
#include "kit/compositor.h"
#include "kit/menu.h"
#include "kit/notification_center.h"
#include "kit/view_text_field.h"
#include "kit/window_server_testing.h"
#include "layout/layout_test_support.h"
#include "listview/launcher_app_list.h"
#include "listview/launcher_list_selection.h"
#include "listview/launcher_window_background.h"
#include "search/launcher_chrome.h"
#include "search/launcher_search_header.h"
#include "support/grid_paging_parts.h"
#include "support/launcher_program.h"

namespace {

template <typename T>
T* findView(kit::View* view) {
  if (auto* found = dynamic_cast<T*>(view)) return found;
  for (const kit::ViewPtr& child : view->subviews()) {
    if (T* found = findView<T>(child.get())) return found;
  }
  return nullptr;
}

class LauncherListWiringTest : public ShellTest {
 protected:
  LauncherListWiringTest() {
    AppManager::Settings catalogueSettings;
    catalogueSettings.compactMode = [this] { return settings->compactMode(); };
    catalogue = std::make_unique<AppManager>(backend.standardUserDefaults(), catalogueSettings, false);
    // The Dock's counts as the program reads them, over this test's settings and catalogue.
    notifications = std::make_unique<AppNotificationManager>(*settings, *catalogue, AppNotificationManager::Sources{});
    const GridPagingParts paging([this] { return settings->compactMode(); });
    monitor = paging.monitor;
    pacer = paging.pacer;
    pager = paging.pager;
  }
  ~LauncherListWiringTest() override {
    for (kit::Window* w : mainWindows()) w->close();
    delegate.reset();
    installLauncherListWiring(nullptr);
    notifications.reset();
    catalogue.reset();
  }

  kit::Window& showList() {
    settings->setCompactMode(true);
    settings->setMacOSLauncherStyle(true);
    settings->setLauncherContentLayout(LauncherContentLayout::list);
    advance(0);
    installLauncherListWiring(notifications.get());
    shell.on.makeMainGridView = installMainGridView(*settings, *catalogue, *control, tileServices, pager, pacer);
    makeDelegate().showMainWindow();
    advance(1.2);
    // The applications the window lists (the load found none on disk).
    catalogue->setPages({layout_test::tiles("Alpha Beta Gamma")});
    advance(0);
    kit::Window& window = *mainWindows().front();
    window.displayIfNeeded();
    return window;
  }

  std::unique_ptr<AppManager> catalogue;
  std::unique_ptr<AppNotificationManager> notifications;
  std::shared_ptr<PresentationCadenceMonitor> monitor;
  std::shared_ptr<PageTransitionFramePacer> pacer;
  std::shared_ptr<LaunchpadPager> pager;
};

TEST_F(LauncherListWiringTest, TheGridShowsOneListThatFollowsItsContent) {
  kit::Window& window = showList();
  LauncherAppList* list = findView<LauncherAppList>(window.contentView());
  ASSERT_NE(list, nullptr);
  // A change of the catalogue reaches the same list: it is made once and handed new requests.
  catalogue->setPages({layout_test::tiles("Delta Zeta")});
  advance(0);
  window.displayIfNeeded();
  EXPECT_EQ(findView<LauncherAppList>(window.contentView()), list);
  EXPECT_EQ(layout_test::pathsOf(list->request().items), QStringList({"Delta", "Zeta"}));

  // The root's first row is the launcher background, in its blur form here.
  auto* root = findView<MainWindowRootView>(window.contentView());
  ASSERT_NE(root, nullptr);
  auto* background = dynamic_cast<MacOSLauncherWindowBackground*>(root->launcherBackground());
  ASSERT_NE(background, nullptr);
  EXPECT_EQ(root->subviews().front().get(), background);
  EXPECT_NE(background->blurView(), nullptr);

  // The header carries the glyph and the view menu.
  auto* header = findView<LauncherSearchHeaderView>(window.contentView());
  ASSERT_NE(header, nullptr);
  EXPECT_NE(header->appStoreButton(), nullptr);
  EXPECT_NE(header->viewMenuButton(), nullptr);

  // The store row of a search without results finds the App Store's bundle for its icon.
  auto* grid = findView<PagedGridView>(window.contentView());
  ASSERT_NE(grid, nullptr);
  EXPECT_TRUE(grid->services().appStoreApplicationPath);
}

// "Rename App" on a row puts the rename field in that row: the catalogue's renaming reaches the
// list, which holds no tile of its own that would look again.
TEST_F(LauncherListWiringTest, RenamingARowShowsItsFieldAndEndingItTakesItAway) {
  kit::Window& window = showList();
  LauncherAppList* list = findView<LauncherAppList>(window.contentView());
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(findView<kit::TextField>(list), nullptr);
  ASSERT_EQ(list->request().items.size(), 3);
  const AppInfo beta = list->request().items.at(1);
  catalogue->beginRenaming(beta, false);
  advance(0.1);
  window.displayIfNeeded();
  ASSERT_TRUE(catalogue->renamingAppId.has_value());
  EXPECT_EQ(list->request().renamingId, beta.id);
  kit::TextField* field = findView<kit::TextField>(list);
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->text(), beta.displayName());
  catalogue->endRenaming();
  advance(0.1);
  window.displayIfNeeded();
  EXPECT_EQ(findView<kit::TextField>(list), nullptr);
}

// What a person sees of the window: the background reaches every edge (a masked background inside
// the window's rounded content once lost its right edge between the corners), and the header's
// glyphs are drawn in the light appearance too.
TEST_F(LauncherListWiringTest, TheWindowShowsItsWholeBackgroundAndTheHeaderGlyphs) {
  kit::Window& window = showList();
  ASSERT_FALSE(settings->isSystemAppearanceDark());
  kit::View& content = *window.contentView();
  const QSize size = content.bounds().size().toSize();
  kit::Compositor compositor;
  const QImage seen = compositor.renderToImage(*content.layer(), size, backend.virtualClock().mediaTime());
  if (qEnvironmentVariableIsSet("TILEFOLD_SNAPSHOT_DIR")) {
    seen.save(qEnvironmentVariable("TILEFOLD_SNAPSHOT_DIR") + QStringLiteral("/launcher-list-window.png"));
  }
  // Two points in from each edge, past the 30-point corners.
  const double r = MacOSLauncherWindowBackground::kCornerRadius;
  for (int y = int(r) + 1; y < size.height() - int(r) - 1; y += 7) {
    ASSERT_GT(qAlpha(seen.pixel(size.width() - 3, y)), 100) << "right edge at " << y;
    ASSERT_GT(qAlpha(seen.pixel(2, y)), 100) << "left edge at " << y;
  }
  for (int x = int(r) + 1; x < size.width() - int(r) - 1; x += 7) {
    ASSERT_GT(qAlpha(seen.pixel(x, 2)), 100) << "top edge at " << x;
    ASSERT_GT(qAlpha(seen.pixel(x, size.height() - 3)), 100) << "bottom edge at " << x;
  }
  auto* header = findView<LauncherSearchHeaderView>(&content);
  ASSERT_NE(header, nullptr);
  const QRgb plain = seen.pixel(size.width() / 2, 200);  // the background under nothing
  for (kit::View* glyph : {header->appStoreButton(), header->viewMenuButton()}) {
    ASSERT_NE(glyph, nullptr);
    const QRect area = glyph->convertRectTo(glyph->bounds(), &content).toAlignedRect();
    int inked = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
      for (int x = area.left(); x <= area.right(); ++x) {
        if (qGray(seen.pixel(x, y)) < qGray(plain) - 60) ++inked;
      }
    }
    EXPECT_GT(inked, 20) << "the glyph at " << area.x() << ", " << area.y() << " is drawn";
  }
}

// The header's App Store glyph closes the launcher through the window control before the App
// Store opens, and the view menu's Settings item asks for the settings window.
TEST_F(LauncherListWiringTest, OpeningTheAppStoreClosesTheLauncherThroughTheShell) {
  kit::Window& window = showList();
  QDir().mkpath(backend.paths().system(QStringLiteral("/Applications/App Store.app")));
  auto* header = findView<LauncherSearchHeaderView>(window.contentView());
  ASSERT_NE(header, nullptr);
  kit::View* glyph = header->appStoreButton();
  ASSERT_NE(glyph, nullptr);
  EXPECT_FALSE(fade.shouldFadeOut());
  kit::Event up;
  up.type = kit::EventType::leftMouseUp;
  up.window = &window;
  up.locationInWindow = glyph->convertPointTo(glyph->bounds().center(), nullptr);
  glyph->mouseUp(up);
  EXPECT_TRUE(fade.shouldFadeOut()) << "the launcher closes as for a launch";

  int settingsRequests = 0;
  const kit::ObserverToken observer = kit::notificationCenter().addObserver(
      QStringLiteral("OpenAppSettings"), [&](const kit::Notification&) { ++settingsRequests; });
  auto* viewMenu = dynamic_cast<LauncherViewMenuButton*>(header->viewMenuButton());
  ASSERT_NE(viewMenu, nullptr);
  viewMenu->makeMenu()->itemWithTitle(QStringLiteral("Settings…"))->performAction();
  kit::notificationCenter().removeObserver(observer);
  EXPECT_EQ(settingsRequests, 1);
  // Every entry of the list's multi-selection is connected.
  LauncherAppList* list = findView<LauncherAppList>(window.contentView());
  ASSERT_NE(list, nullptr);
  const LauncherListSelection& s = list->selection();
  for (bool connected : {bool(s.selectedIds), bool(s.scope), bool(s.isListSelection), bool(s.listCursorId),
                         bool(s.handleListClick), bool(s.releaseDeselectPress), bool(s.isDeselectPressHeld),
                         bool(s.isTapSuppressed), bool(s.setContextMenuAppId), bool(s.clearContextMenuApp),
                         bool(s.makeBulkMenu), bool(s.clearSelection), bool(s.observe)}) {
    EXPECT_TRUE(connected);
  }
}

// The rows show the counts the program reads from the Dock, as the grid's tiles do: a new count
// reaches the row on screen, and the switch hides it.
TEST_F(LauncherListWiringTest, RowsShowTheDocksCountBadges) {
  settings->setShowNotificationBadges(true);
  kit::Window& window = showList();
  LauncherAppList* list = findView<LauncherAppList>(window.contentView());
  ASSERT_NE(list, nullptr);
  const AppInfo beta = list->request().items.at(1);
  LauncherAppListRow* row = list->rowView(beta.id);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->badgeCount(), 0);
  const auto redInBadge = [&] {
    window.displayIfNeeded();
    kit::View& content = *window.contentView();
    kit::Compositor compositor;
    const QImage seen = compositor.renderToImage(*content.layer(), content.bounds().size().toSize(),
                                                 backend.virtualClock().mediaTime());
    const QRect area = row->convertRectTo(row->badgeFrame(), &content).toAlignedRect();
    int red = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
      for (int x = area.left(); x <= area.right(); ++x) {
        const QColor c = seen.pixelColor(x, y);
        if (c.red() > 180 && c.green() < 90 && c.blue() < 90) ++red;
      }
    }
    return red;
  };
  EXPECT_EQ(redInBadge(), 0);

  notifications->publishBadgeCounts({{beta.path, 7}});
  advance(0);
  EXPECT_EQ(row->badgeCount(), 7);
  EXPECT_GT(redInBadge(), 40);

  settings->setShowNotificationBadges(false);
  advance(0);
  EXPECT_EQ(row->badgeCount(), 0);
  EXPECT_EQ(redInBadge(), 0);
}

// A row's icon dragged out of the window leaves through the program's one Dock-drag controller,
// from the grid's host view: one session that carries the row's application, and with it the
// rest of the multi-selection the row belongs to (in the list's order, which the list drag
// keeps); the list drag lasts until a turn after the session ends, whose end releases the row's
// press so that the next press drags again. The controller is the program's shared one, so the
// case runs in a process of its own.
TEST_F(LauncherListWiringTest, RowsLeaveTheWindowThroughTheDockDragController) {
  runCaseInOwnProcess(QStringLiteral("LauncherListWiringTest.DISABLED_RowDragsOut"));
}

TEST_F(LauncherListWiringTest, DISABLED_RowDragsOut) {
  kit::Window& window = showList();
  advance(0);
  LauncherAppList* list = findView<LauncherAppList>(window.contentView());
  ASSERT_NE(list, nullptr);
  const QList<AppInfo> items = list->request().items;  // Alpha, Beta, Gamma
  ASSERT_EQ(items.size(), 3);
  kit::TestWindowServer& server = backend.testWindowServer();
  const auto onScreen = [&](const AppInfo& app, bool icon) {
    LauncherAppListRow* row = list->rowView(app.id);
    const QRectF part = icon ? row->iconFrame() : row->nameFrame();
    return window.convertPointToScreen(row->convertPointTo(part.center(), nullptr));
  };
  const auto dragIcon = [&](const AppInfo& app) {
    const QPointF start = onScreen(app, true);
    server.mouse(kit::EventType::leftMouseDown, start, &window);
    server.mouse(kit::EventType::leftMouseDragged, start + QPointF(3, 0), &window);  // not yet a drag
    server.mouse(kit::EventType::leftMouseDragged, start + QPointF(8, 0), &window);
    server.mouse(kit::EventType::leftMouseDragged, start + QPointF(14, 0), &window);
  };
  const auto carried = [&] {
    QStringList paths;
    for (const kit::DraggingItem& item : server.draggingSessions().back().items) paths << item.fileURL.toLocalFile();
    return paths;
  };
  const auto endOutside = [&] {
    server.moveDraggingSession(QPointF(4, 450));
    server.endDraggingSession(QPointF(4, 450), kit::DragOperation::copy);
  };

  dragIcon(items[1]);
  ASSERT_EQ(server.draggingSessions().size(), 1);
  EXPECT_EQ(carried(), QStringList({items[1].path}));
  ASSERT_TRUE(launcherListDragApp().has_value());
  EXPECT_EQ(launcherListDragApp()->id, items[1].id);
  EXPECT_TRUE(launcherListDragOthers().isEmpty());
  endOutside();
  EXPECT_TRUE(launcherListDragApp().has_value()) << "the drops of the same turn still find it";
  advance(0);
  EXPECT_FALSE(launcherListDragApp().has_value());

  // Command-clicks select Alpha and Gamma; Gamma's icon carries both, Gamma's picture on top.
  server.setModifierFlags(kit::ModifierFlag::command);
  for (const AppInfo& app : {items[0], items[2]}) server.click(onScreen(app, false), &window);
  server.setModifierFlags(0);
  advance(0);
  ASSERT_EQ(AppMultiSelection::shared().selectedIds(), QSet<QUuid>({items[0].id, items[2].id}));
  dragIcon(items[2]);
  ASSERT_EQ(server.draggingSessions().size(), 2) << "the released press drags again, once";
  EXPECT_EQ(carried(), QStringList({items[2].path, items[0].path}));
  ASSERT_TRUE(launcherListDragApp().has_value());
  EXPECT_EQ(launcherListDragApp()->id, items[0].id);
  ASSERT_EQ(launcherListDragOthers().size(), 1);
  EXPECT_EQ(launcherListDragOthers().front().id, items[2].id);
  endOutside();
  advance(0);
  EXPECT_FALSE(launcherListDragApp().has_value());
  EXPECT_EQ(AppMultiSelection::shared().selectedIds().size(), 2) << "the selection survives the drag";
}

}  // namespace
