// The search as the program wires it: the grid the composition root builds shows the search bar
// with the field focused; typing reaches the catalogue's search through the field and its chrome,
// the results replace the pages, and Return launches the first result through the launcher.

#include "shell_fixture.h"

#include "app/subsystem_wiring.h"
#include "catalogue/app_manager.h"
#include "dragdrop/app_multi_selection.h"
#include "kit/window_drag.h"
#include "kit/window_server_testing.h"
#include "search/launcher_search_header.h"
#include "search/launchpad_search_overlay_view.h"
#include "triggers/global_event_manager.h"
#include "grid/paged_grid_view.h"
#include "kit/command_runner.h"
#include "kit/key_codes.h"
#include "kit/property_list.h"
#include "search/launchpad_search_chrome_model.h"
#include "search/search_bar_view.h"
#include "support/grid_paging_parts.h"
#include "support/recording_launch_host.h"

#include <QDir>
#include <QFileInfo>

namespace {

class SearchWiringTest : public ShellTest {
 protected:
  SearchWiringTest() {
    AppManager::Settings catalogueSettings;
    catalogueSettings.compactMode = [this] { return settings->compactMode(); };
    catalogue = std::make_unique<AppManager>(backend.standardUserDefaults(), catalogueSettings, false, &launchHost);
    const GridPagingParts paging([this] { return settings->compactMode(); });
    monitor = paging.monitor;
    pacer = paging.pacer;
    pager = paging.pager;
  }
  ~SearchWiringTest() override {
    for (kit::Window* w : mainWindows()) w->close();
    delegate.reset();
    catalogue.reset();
  }

  AppInfo bundle(const QString& name) {
    const QString path = backend.paths().system(QStringLiteral("/Applications")) + u'/' + name + QStringLiteral(".app");
    QDir().mkpath(path + QStringLiteral("/Contents/MacOS"));
    kit::writePropertyListFile(path + QStringLiteral("/Contents/Info.plist"),
                               QVariantMap{{"CFBundleName", name}, {"CFBundleExecutable", name}},
                               kit::PropertyListFormat::Xml);
    AppInfo app;
    app.id = QUuid::createUuid();
    app.name = name;
    app.path = path;
    return app;
  }

  static PagedGridView* findGrid(kit::View* view) {
    if (auto* grid = dynamic_cast<PagedGridView*>(view)) return grid;
    for (const kit::ViewPtr& child : view->subviews()) {
      if (PagedGridView* grid = findGrid(child.get())) return grid;
    }
    return nullptr;
  }

  void key(kit::Window& window, quint16 code, const QString& characters = {}) {
    kit::Event e = kit::Event::key(kit::EventType::keyDown, code, 0, characters);
    e.window = &window;
    backend.application().sendEvent(e);
  }

  // Shows the launcher over pages of `perPage` made-up applications each.
  kit::Window& showLauncher(int pages, int perPage = 3) {
    QList<QList<AppInfo>> all;
    for (int p = 0; p < pages; ++p) {
      QList<AppInfo> page;
      for (int i = 0; i < perPage; ++i) {
        AppInfo app;
        app.id = QUuid::createUuid();
        app.name = QStringLiteral("App %1-%2").arg(p).arg(i);
        app.path = QStringLiteral("/Applications/") + app.name + QStringLiteral(".app");
        page << app;
      }
      all << page;
    }
    advance(0);
    catalogue->setPages(all);
    shell.on.makeMainGridView = installMainGridView(*settings, *catalogue, *control, tileServices, pager, pacer);
    makeDelegate().showMainWindow();
    advance(1.2);
    kit::Window& window = *mainWindows().front();
    window.displayIfNeeded();
    return window;
  }

  // A press at `from` (window coordinates), moved by `by` in two steps, released there.
  void drag(kit::Window& window, QPointF from, QPointF by) {
    kit::TestWindowServer& server = backend.testWindowServer();
    const QPointF start = window.convertPointToScreen(from);
    server.mouse(kit::EventType::leftMouseDown, start, &window);
    server.mouse(kit::EventType::leftMouseDragged, start + by / 2, &window);
    server.mouse(kit::EventType::leftMouseDragged, start + by, &window);
    server.mouse(kit::EventType::leftMouseUp, start + by, &window);
    advance(1.0);  // past the double-click interval too
  }

  RecordingLaunchHost launchHost;
  std::unique_ptr<AppManager> catalogue;
  std::shared_ptr<PresentationCadenceMonitor> monitor;
  std::shared_ptr<PageTransitionFramePacer> pacer;
  std::shared_ptr<LaunchpadPager> pager;
};

TEST_F(SearchWiringTest, TypedTextFindsTheAppsAndReturnLaunchesTheFirst) {
  // The search answers from what the catalogue's last load found: the applications are installed
  // before the mode change that loads them.
  QList<AppInfo> apps;
  for (const char* name : {"Automator", "Calendar", "Maps", "Mail", "Photos"}) apps << bundle(QString::fromLatin1(name));
  settings->setCompactMode(false);
  advance(0);
  catalogue->setPages({apps});
  shell.on.makeMainGridView = installMainGridView(*settings, *catalogue, *control, tileServices, pager, pacer);
  makeDelegate().showMainWindow();
  advance(1.2);
  ASSERT_EQ(mainWindows().size(), 1u);
  kit::Window& window = *mainWindows().front();
  window.displayIfNeeded();
  PagedGridView* grid = findGrid(window.contentView());
  ASSERT_TRUE(grid);
  ASSERT_TRUE(grid->searchBar());
  AutoFocusSearchField* field = grid->searchBar()->searchField();
  ASSERT_TRUE(field);
  EXPECT_EQ(window.firstResponder(), &field->field()) << "the field takes the focus by itself";

  key(window, 46, QStringLiteral("m"));
  key(window, 0, QStringLiteral("a"));
  EXPECT_EQ(grid->searchText(), QString()) << "the chrome holds the first keystrokes back";
  advance(0.25);
  EXPECT_EQ(grid->searchText(), QStringLiteral("ma"));
  QStringList found;
  for (const AppInfo& app : grid->searchResults(grid->searchText())) found << app.name;
  EXPECT_EQ(found, (QStringList{QStringLiteral("Mail"), QStringLiteral("Maps"), QStringLiteral("Automator")}));
  EXPECT_TRUE(grid->searchResultsView());

  // The launch reaches the catalogue's launching, which stops here before starting a process.
  QStringList launched;
  launchHost.onIsTrackingInstall = [&launched](const QString& path) {
    launched << QFileInfo(path).fileName();
    return true;
  };
  key(window, kit::KeyCode::returnKey);
  advance(1.0);
  launchHost.onIsTrackingInstall = nullptr;
  EXPECT_EQ(launched, QStringList{QStringLiteral("Mail.app")});

  // The clear button empties the search; Escape in the field does the same for new text.
  grid->clearSearch();
  EXPECT_EQ(grid->searchText(), QString());
  EXPECT_EQ(field->field().text(), QString());
}

// Beside the full-screen search bar the row behaves as the grid's background: a horizontal drag
// turns the page (wrapping at the ends) unless a search or a folder is under way, and a click
// closes the window.
TEST_F(SearchWiringTest, TheSearchRowsSidesTurnPagesAndCloseTheWindow) {
  settings->setCompactMode(false);
  settings->setQuitOnWindowClose(false);
  settings->setPageSwitchingStyle(PageSwitchingStyle::none);
  settings->setMouseDragAction(MouseDragAction::switchPages);
  settings->setBackgroundTapBehavior(BackgroundTapBehavior::always);
  settings->setLaunchpadStyleSearchBox(false);
  kit::Window& window = showLauncher(3);
  PagedGridView* grid = findGrid(window.contentView());
  ASSERT_TRUE(grid);
  kit::View* leading = grid->searchRowSideStrip(false);
  kit::View* trailing = grid->searchRowSideStrip(true);
  ASSERT_TRUE(leading && trailing);
  const QRectF bar = grid->searchBar()->convertRectTo(grid->searchBar()->bounds(), nullptr);
  const QRectF left = leading->convertRectTo(leading->bounds(), nullptr);
  const QRectF right = trailing->convertRectTo(trailing->bounds(), nullptr);
  EXPECT_LT(left.right(), bar.left());
  EXPECT_GT(right.left(), bar.right());
  EXPECT_DOUBLE_EQ(right.left() - left.right(), 252) << "the gap left for the capsule";

  struct Step {
    kit::View* strip;
    double dx;
    int page;
  };
  for (const Step& step : {Step{leading, -100, 1}, Step{trailing, 100, 0}, Step{leading, 100, 2}, Step{trailing, -100, 0},
                           Step{leading, -10, 0}}) {
    drag(window, step.strip->convertPointTo(step.strip->bounds().center(), nullptr), QPointF(step.dx, 4));
    EXPECT_EQ(grid->currentPage(), step.page) << step.dx;
    EXPECT_FALSE(GlobalEventManager::shared().isDragPagingActive);
  }

  grid->setSearchText(QStringLiteral("app"));
  drag(window, leading->convertPointTo(leading->bounds().center(), nullptr), QPointF(-100, 0));
  EXPECT_EQ(grid->currentPage(), 0) << "no page turns while searching";
  grid->setSearchText(QString());

  drag(window, trailing->convertPointTo(trailing->bounds().center(), nullptr), QPointF(2, 0));
  EXPECT_FALSE(window.isVisible()) << "a press that moved 2 points is a click, which closes";
}

TEST_F(SearchWiringTest, TheSideStripsExistOnlyInFullScreenWhereTheyHaveSomethingToDo) {
  settings->setCompactMode(false);
  kit::Window& window = showLauncher(1);
  PagedGridView* grid = findGrid(window.contentView());
  ASSERT_TRUE(grid);
  struct Case {
    bool compact;
    BackgroundTapBehavior tap;
    MouseDragAction drag;
    bool present;
  };
  const Case cases[] = {
      {false, BackgroundTapBehavior::never, MouseDragAction::doNothing, false},
      {false, BackgroundTapBehavior::normalModeOnly, MouseDragAction::doNothing, true},
      {false, BackgroundTapBehavior::never, MouseDragAction::switchPages, true},
      {false, BackgroundTapBehavior::never, MouseDragAction::multipleAppsSelection, false},
      {true, BackgroundTapBehavior::always, MouseDragAction::switchPages, false},
  };
  for (const Case& c : cases) {
    settings->setBackgroundTapBehavior(c.tap);
    settings->setMouseDragAction(c.drag);
    settings->setCompactMode(c.compact);
    EXPECT_EQ(grid->hasSearchRowSideStrips(), c.present) << int(c.tap) << int(c.drag) << c.compact;
  }
}

// The drawn box's glyph and word are the overlay the chrome moves: the first keystroke hides the
// field while they glide aside, and the text reaches the search 0.2 s later.
TEST_F(SearchWiringTest, TheDrawnBoxGlidesItsGlyphAsideOnTheFirstKeystroke) {
  settings->setCompactMode(false);
  settings->setLaunchpadStyleSearchBox(true);
  kit::Window& window = showLauncher(1);
  PagedGridView* grid = findGrid(window.contentView());
  ASSERT_TRUE(grid && grid->searchBar());
  LaunchpadSearchOverlayView* overlay = grid->searchBar()->overlay();
  ASSERT_TRUE(overlay);
  EXPECT_EQ(grid->launchpadSearchChrome()->overlay.lock().get(), static_cast<SearchChromeOverlay*>(overlay));
  EXPECT_FALSE(overlay->isLeading());
  EXPECT_DOUBLE_EQ(grid->searchRowSideStrip(true)->frame().left() - grid->searchRowSideStrip(false)->frame().right(), 270);

  key(window, 1, QStringLiteral("s"));
  EXPECT_EQ(grid->searchBar()->searchField()->field().alpha(), 0);
  EXPECT_TRUE(overlay->isLeading());
  advance(0.25);
  EXPECT_EQ(grid->searchText(), QStringLiteral("s"));
  EXPECT_TRUE(overlay->isPlaceholderHidden());
  EXPECT_EQ(grid->searchBar()->searchField()->field().alpha(), 1);
}

// Entering drag-and-drop mode through the input hub clears the multi-selection; leaving it keeps
// what was selected since.
TEST_F(SearchWiringTest, EnteringDragAndDropModeClearsTheMultiSelection) {
  settings->setCompactMode(false);
  kit::Window& window = showLauncher(1);
  ASSERT_TRUE(findGrid(window.contentView()));
  const QList<AppInfo> page = catalogue->pages().value(0);
  ASSERT_FALSE(page.isEmpty());
  AppMultiSelection& selection = AppMultiSelection::shared();
  GlobalEventManager& hub = GlobalEventManager::shared();

  selection.selectAllInList({page[0].id, page[1].id}, AppMultiSelection::Scope::mainGrid());
  ASSERT_EQ(selection.selectedIds().size(), 2);
  hub.setMouseDragDropMode(true);
  advance(0);
  ASSERT_TRUE(hub.isJiggleModeActive);
  EXPECT_TRUE(selection.selectedIds().isEmpty());

  selection.selectAllInList({page[0].id}, AppMultiSelection::Scope::mainGrid());
  hub.exitDragDropMode();
  advance(0);
  EXPECT_FALSE(hub.isJiggleModeActive);
  EXPECT_EQ(selection.selectedIds().size(), 1);
  selection.clearSelection();
}

// The compact launcher style's header field moves the window by its empty part, and a press
// released there activates the field with the caret at the end.
TEST_F(SearchWiringTest, TheLauncherHeadersFieldMovesTheCompactWindowByItsEmptyPart) {
  settings->setCompactMode(true);
  settings->setMacOSLauncherStyle(true);
  kit::WindowDrag::simulateSystemMove(false);  // no window manager moves it here
  kit::Window& window = showLauncher(1);
  PagedGridView* grid = findGrid(window.contentView());
  ASSERT_TRUE(grid);
  LauncherSearchHeaderView* header = nullptr;
  std::function<void(kit::View*)> find = [&](kit::View* v) {
    if (auto* h = dynamic_cast<LauncherSearchHeaderView*>(v)) header = h;
    for (const kit::ViewPtr& child : v->subviews()) find(child.get());
  };
  find(window.contentView());
  ASSERT_TRUE(header && header->searchField());
  WindowDraggingSearchField& field = header->searchField()->field();
  ASSERT_TRUE(field.dragsWindowFromEmptyArea());

  const QPointF empty = field.convertPointTo(QPointF(field.bounds().width() - 20, field.bounds().height() / 2), nullptr);
  const QPointF origin = window.frame().topLeft();
  drag(window, empty, QPointF(-40, 30));
  EXPECT_EQ(window.frame().topLeft(), origin + QPointF(-40, 30));

  window.makeFirstResponder(nullptr);
  backend.testWindowServer().click(window.convertPointToScreen(empty), &window);
  advance(0.1);
  EXPECT_EQ(window.frame().topLeft(), origin + QPointF(-40, 30));
  EXPECT_TRUE(field.isFirstResponder());
  EXPECT_TRUE(header->searchField()->isCaretVisible());
  kit::WindowDrag::simulateSystemMove(std::nullopt);
}

}  // namespace
