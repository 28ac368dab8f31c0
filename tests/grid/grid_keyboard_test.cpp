// The grid's search and keyboard layer on the test backend: which keys it swallows in which state
// and where the selection lands, the page turned by an arrow or by other means, Escape in a
// compact folder, the Tab stops, the folders bar, the favourites row and the list, the seeding of
// the first result, Command-A, stale indices and the key monitor's life with the window.

#include "paged_grid_fixture.h"

#include "grid/grid_keyboard_layer.h"
#include "grid/grid_notifications.h"
#include "grid/icon_cache.h"
#include "kit/key_codes.h"
#include "kit/notification_center.h"
#include "kit/user_defaults.h"

using namespace paged_grid_test;

namespace {

using Mode = PagedGridState::NavigationMode;
using Stop = GridKeyboardLayer::TabStop;
namespace Key = kit::KeyCode;
constexpr kit::ModifierFlags kCommand = kit::ModifierFlag::command;
constexpr kit::ModifierFlags kShift = kit::ModifierFlag::shift;

// Most tests hand key events straight to the keyboard layer and then read the grid's state,
// without going through the application's event dispatch. Settings and catalogue are shared by all
// grids a test builds, whereas services belong to one grid.
class GridKeyboardTest : public PagedGridViewTest {
 protected:
  // The icon size is static and outlives the test, so it is read in the initialiser list, before
  // the body overwrites it, and put back by the destructor.
  GridKeyboardTest() : savedIconPixels(IconCache::recordIconPixels()) {
    // No folder was prepared lately: changes of the folder shown clear the multi-selection.
    PagedGridView::preparationTime = -1e9;
    settings->setEnableKeyboardSelection(true);
    // Icons decoded large enough that no tile asks the catalogue to read its records again.
    IconCache::setRecordIconPixels(4096);
  }
  // Members of this class are destroyed before the base class destructor runs. A grid left for the
  // base to close could still call services that write to those members.
  ~GridKeyboardTest() override {
    // The grid's services reach this fixture's members.
    closeGrid();
    IconCache::setRecordIconPixels(savedIconPixels);
    PagedGridView::preparationTime = 0;
  }

  // A fresh grid over `pages`, compact or full screen, in a window of its own.
  PagedGridView& fresh(bool compact, const QList<int>& pages = {35, 35, 10}) {
    // The old window and grid are let go before the mode changes, so the fixture does not keep a
    // grid of the other presentation alive through the reload.
    if (window) window->close();
    window.reset();
    grid.reset();
    if (settings->compactMode() != compact) {
      // The catalogue reloads for the other presentation; its pages are set after that.
      settings->setCompactMode(compact);
      // Runs the reload out on the virtual clock. Left pending, it could replace the pages that
      // show sets next.
      backend.virtualClock().advance(1);
    }
    // Indices run on across the pages. The default 35, 35 and 10 tiles therefore take 0 to 34, 35
    // to 69 and 70 to 79.
    PagedGridView& g = show(pages, compact ? QSizeF(763, 632) : QSizeF(1440, 900));
    // Has to be set again for each new grid, and so do any services a test replaced before calling
    // fresh.
    g.services().keyboard.clearMultiSelection = [this] { ++multiSelectionClears; };
    return g;
  }

  // The event must carry the grid's current window, because the layer lets keys meant for other
  // windows pass.
  kit::Event key(quint16 code, kit::ModifierFlags flags = 0) const {
    kit::Event e = kit::Event::key(kit::EventType::keyDown, code, flags);
    e.window = window.get();
    return e;
  }
  // True when the layer swallowed the key.
  bool press(quint16 code, kit::ModifierFlags flags = 0) {
    // The handler returns the event to pass it on and nothing to swallow it. A false result does
    // not mean the key was ignored: several keys act and still pass.
    return !grid->keyboard().handleKeyboardEvent(key(code, flags)).has_value();
  }

  // The service is replaced before the text is set, since setting the text is what asks for
  // results. They are captured by value so that they outlive the caller, and an empty query finds
  // nothing.
  void search(const QString& text, const QList<AppInfo>& results) {
    grid->services().searchResults = [results](const QString& q) { return q.isEmpty() ? QList<AppInfo>() : results; };
    grid->setSearchText(text);
  }

  // Opens a compact folder holding `count` applications.
  Folder openFolder(int count = 30) {
    // The catalogue learns of the folder before the grid presents it, so that both hold the same
    // id.
    Folder folder;
    folder.id = QUuid::createUuid();
    folder.name = QStringLiteral("Work");
    for (int i = 0; i < count; ++i) folder.apps << tile(QStringLiteral("In %1").arg(i));
    catalogue->setFolders({folder});
    grid->presentFolderView(folder);
    return folder;
  }

  // Writes the state directly, as if keys had moved there. It clears neither the favourites nor
  // the list index, so tests that switch between them do that themselves.
  void select(int index) {
    grid->mutableState().isKeyboardNavigationActive = true;
    grid->mutableState().selectedAppIndex = index;
  }

  const PagedGridState& state() const { return grid->state(); }

  // The applications whose tile on `page` is drawn with the keyboard highlight.
  QStringList highlighted(int page) {
    // A page without a tile view gives an empty list too, so an empty answer proves something only
    // where the page is known to be built.
    QStringList names;
    if (GridPageTilesView* tiles = tilesOf(page)) {
      for (const auto& [id, view] : tiles->cells()) {
        // Cells of another kind fail the cast and are left out.
        const auto* t = dynamic_cast<const StandInAppTile*>(view.get());
        if (t && t->request().isSelected) names << t->request().app.name;
      }
    }
    return names;
  }

  const int savedIconPixels;
  int multiSelectionClears = 0;
  // The grid's services outlive the test body (ending the grid still updates it), so what a
  // replaced service reads or writes lives here, not in the body.
  bool dragMode = false;
  QStringList revealed;
};

TEST_F(GridKeyboardTest, TheRoutingTableSaysWhichKeysAreSwallowedAndWhereTheSelectionLands) {
  const QList<AppInfo> results = pagesOf({3})[0];
  // Whether a key is swallowed and where the selection ends are separate expectations, because in
  // full screen an arrow moves the selection and still passes.
  struct Route {
    const char* state;
    bool compact;
    std::function<void()> arrange;
    quint16 key;
    kit::ModifierFlags flags;
    bool swallowed;
    std::optional<int> selection;
    QString launched;  // the path launched, if any
  };
  const auto launcherStyle = [this] { settings->setMacOSLauncherStyle(true); };
  // The grid has seven columns, so down from 0 lands on 7 in the compact row. With only three
  // results that step has no target and the selection stays at 0. The search rows need no select
  // call, as typing already selects result 0.
  const Route routes[] = {
      {"full screen, nothing selected: right selects the page's first tile", false, [] {}, Key::rightArrow, 0, false, 0, {}},
      {"full screen: right moves the selection and passes", false, [this] { select(0); }, Key::rightArrow, 0, false, 1, {}},
      {"full screen: Command-right moves nothing", false, [this] { select(0); }, Key::rightArrow, kCommand, false, 0, {}},
      {"full screen: Return launches and passes", false, [this] { select(2); }, Key::returnKey, 0, false, 2,
       QStringLiteral("/Applications/App 2.app")},
      {"full screen: Return without a selection does nothing", false, [] {}, Key::returnKey, 0, false, std::nullopt, {}},
      {"full screen: Tab passes", false, [this] { select(0); }, Key::tab, 0, false, 0, {}},
      {"full screen, folder open: arrows pass untouched", false,
       [this] {
         // The selection is set although a folder is showing, so the row proves that the arrow
         // leaves an existing index alone.
         select(0);
         grid->mutableState().showingFolderView = true;
       },
       Key::rightArrow, 0, false, 0, {}},
      {"search, seven columns, three results: down stays", false, [&] { search(QStringLiteral("a"), results); },
       Key::downArrow, 0, true, 0, {}},
      {"search: right moves to the next result", false, [&] { search(QStringLiteral("a"), results); },
       Key::rightArrow, 0, true, 1, {}},
      {"search: Command-right passes", false, [&] { search(QStringLiteral("a"), results); }, Key::rightArrow,
       kCommand, false, 0, {}},
      {"search: Escape passes", false, [&] { search(QStringLiteral("a"), results); }, Key::escape, 0, false, 0, {}},
      {"search: Return launches the selected result", false, [&] { search(QStringLiteral("a"), results); },
       Key::returnKey, 0, true, 0, results[0].path},
      {"keyboard selection off: an arrow passes and selects nothing", false,
       [this] { settings->setEnableKeyboardSelection(false); }, Key::rightArrow, 0, false, std::nullopt, {}},
      {"a rename in progress: arrows pass to the field", false,
       [this] { catalogue->renamingAppId = QUuid::createUuid(); }, Key::rightArrow, 0, false, std::nullopt, {}},
      {"compact, no folder: an arrow moves and passes", true, [this] { select(0); }, Key::downArrow, 0, false, 7, {}},
      {"compact: Return launches and passes", true, [this] { select(1); }, Key::returnKey, 0, false, 1,
       QStringLiteral("/Applications/App 1.app")},
      {"compact launcher style: Return is swallowed", true,
       [&] {
         launcherStyle();
         select(1);
       },
       Key::returnKey, 0, true, 1, QStringLiteral("/Applications/App 1.app")},
      {"compact, folder open: right moves in the folder, swallowed", true,
       [this] {
         openFolder();
         select(0);
       },
       Key::rightArrow, 0, true, 1, {}},
      {"compact, folder open: Command-right passes", true,
       [this] {
         openFolder();
         select(0);
       },
       Key::rightArrow, kCommand, false, 0, {}},
      {"compact, folder open: Return launches from the folder", true,
       [this] {
         // With a folder open the index counts the folder's own apps: 3 launches "In 3", not "App
         // 3" of the page behind it.
         openFolder();
         select(3);
       },
       Key::returnKey, 0, true, 3, QStringLiteral("/Applications/In 3.app")},
      {"compact: Tab leaves the grid for the folders bar", true, [this] { select(4); }, Key::tab, 0, true,
       std::nullopt, {}},
      {"compact: Escape without a folder passes", true, [this] { select(0); }, Key::escape, 0, false, 0, {}},
  };
  for (const Route& r : routes) {
    SCOPED_TRACE(r.state);
    // Settings and catalogue survive from one row to the next, so what an earlier row changed is
    // undone before the new grid is built. The row's own arrangement comes after that, since it
    // needs the new grid.
    settings->setMacOSLauncherStyle(false);
    settings->setEnableKeyboardSelection(true);
    catalogue->setCurrentlyOpenFolder(std::nullopt);
    catalogue->setFolders({});
    fresh(r.compact);
    catalogue->renamingAppId.reset();
    r.arrange();
    // Clearing comes after the arrangement, so that only calls made by the key itself are counted.
    calls.clear();
    EXPECT_EQ(press(r.key, r.flags), r.swallowed);
    EXPECT_EQ(state().selectedAppIndex, r.selection);
    // Joining the launch entries checks their number as well: a second launch would lengthen the
    // text, and none leaves it empty.
    EXPECT_EQ(calls.filter(QStringLiteral("launch ")).join(QString()),
              r.launched.isEmpty() ? QString() : QStringLiteral("launch ") + r.launched + QStringLiteral(" recorded"));
  }
  catalogue->renamingAppId.reset();
}

TEST_F(GridKeyboardTest, AnArrowAcrossAPageEdgeTurnsThePageAndKeepsTheSelectionWhileASwipeDropsIt) {
  fresh(false);
  // The shared time of the last navigation key, which the test moves back instead of waiting.
  double lastKey = -1e9;
  // Both services go to a local variable, which lets the test age the last key press without
  // moving the clock.
  grid->services().keyboard.lastNavigationKeyUptime = [&] { return lastKey; };
  grid->services().keyboard.setLastNavigationKeyUptime = [&](double t) { lastKey = t; };
  // Index 34 is the last tile of page 0, so one step right has to reach 35 on page 1.
  select(34);
  EXPECT_FALSE(press(Key::rightArrow));
  // Advancing by zero runs what was queued for the main queue's next turn without letting time
  // pass, so the recorded key time can still be compared exactly below.
  backend.virtualClock().advance(0);
  EXPECT_EQ(catalogue->pageState().currentPage(), 1);
  EXPECT_EQ(state().selectedAppIndex, 35) << "the page turned by the arrow keeps it";
  EXPECT_DOUBLE_EQ(lastKey, backend.virtualClock().mediaTime());
  const int clears = multiSelectionClears;
  // A page change soon after a navigation key counts as the arrow's own and keeps the selection.
  // Moving the key three seconds back makes the next change count as foreign.
  lastKey -= 3;
  catalogue->pageState().setCurrentPage(2);  // as a swipe would, seconds after the last key
  EXPECT_FALSE(state().selectedAppIndex);
  EXPECT_FALSE(state().isKeyboardNavigationActive);
  EXPECT_GT(multiSelectionClears, clears);

  // Down from the last row of page 0 reaches the same column of page 1's first row; on the very
  // last tile right does nothing, and up on the first page's first row neither.
  struct Move {
    int page;
    int from;
    quint16 key;
    int to;
  };
  // With seven columns, 30 is column 2 of page 0's last row, so down gives 35 + 2 = 37. Up from
  // 70, column 0 of page 2, gives the last row of page 1: 35 + 28 = 63.
  const Move moves[] = {{0, 30, Key::downArrow, 37}, {2, 79, Key::rightArrow, 79}, {0, 2, Key::upArrow, 2},
                        {1, 35, Key::leftArrow, 34}, {2, 70, Key::upArrow, 63}};
  for (const Move& m : moves) {
    SCOPED_TRACE(m.from);
    fresh(false);
    // The page is set before the selection, because a page change not caused by a key drops
    // whatever is selected.
    catalogue->pageState().setCurrentPage(m.page);
    select(m.from);
    press(m.key);
    EXPECT_EQ(state().selectedAppIndex, m.to);
  }
}

TEST_F(GridKeyboardTest, EscapeInACompactFolderLeavesDragModeFirstThenClosesTheFolder) {
  fresh(true);
  dragMode = true;
  // The flag lives in the fixture, and the exit service clears it, so the first Escape changes
  // what the second one finds.
  grid->services().isDragDropModeActive = [this] { return dragMode; };
  grid->services().exitDragDropMode = [this] { dragMode = false; };
  grid->services().keyboard.revealFolderInBar = [this](const QUuid& id) { revealed << id.toString(); };
  const Folder folder = openFolder();
  int closes = 0;
  const kit::ObserverToken token = kit::notificationCenter().addObserver(
      GridNotification::closeFolder, [&](const kit::Notification& n) {
        ++closes;
        EXPECT_TRUE(n.userInfo.isEmpty());
      });
  select(2);
  // Drag mode takes the first Escape alone: the key is swallowed, but no close notification goes
  // out and the folder stays open.
  EXPECT_TRUE(press(Key::escape));
  EXPECT_FALSE(dragMode);
  EXPECT_EQ(closes, 0);
  EXPECT_TRUE(press(Key::escape));
  EXPECT_EQ(closes, 1);
  // Closing also asks the bar to reveal the folder just left, exactly once for the two key
  // presses.
  EXPECT_EQ(revealed, QStringList{folder.id.toString()});
  EXPECT_FALSE(catalogue->currentlyOpenFolder());
  EXPECT_FALSE(state().selectedAppIndex);
  EXPECT_EQ(state().currentNavigationMode, Mode::appGrid);
  EXPECT_FALSE(settings->lastSelectedFolderID());
  EXPECT_FALSE(settings->wasInFolderView);
  EXPECT_FALSE(backend.standardUserDefaults().boolValue(QStringLiteral("wasInFolderView")));
  // A value that reads as false does not show that anything was stored, so the key's presence is
  // checked separately.
  EXPECT_TRUE(backend.standardUserDefaults().contains(QStringLiteral("wasInFolderView")));
  // The observer refers to a local counter and has to go before that counter does.
  kit::notificationCenter().removeObserver(token);
}

TEST_F(GridKeyboardTest, TabCyclesTheStopsThatHaveContentAndShiftTabGoesBack) {
  settings->setMacOSLauncherStyle(true);
  settings->setShowFavoriteAppsRow(true);
  fresh(true);
  Folder a, b;
  a.id = QUuid::createUuid();
  a.name = QStringLiteral("A");
  b.id = QUuid::createUuid();
  b.name = QStringLiteral("B");
  // The bar is a stop only when there are folders to show, which the assertion on showsFoldersBar
  // confirms before the cycle begins.
  catalogue->setFolders({a, b});
  const QList<AppInfo> favourites = pagesOf({5})[0];
  grid->services().keyboard.favoritesRowApps = [&](const QList<AppInfo>&) { return favourites; };
  grid->services().keyboard.isFavoritesRowVisible = [] { return true; };
  // Set by hand in place of waiting for the row's appearance to settle on the clock.
  grid->mutableState().favoritesRowSettledVisible = true;
  ASSERT_TRUE(grid->showsFoldersBar());
  GridKeyboardLayer& keys = grid->keyboard();
  EXPECT_EQ(keys.availableTabStops(), (QList<Stop>{Stop::foldersBar, Stop::favorites, Stop::content}));

  const auto stop = [&] { return keys.currentTabStop(); };
  // With nothing selected there is no current stop, and the first Tab therefore starts at the
  // beginning of the list.
  EXPECT_FALSE(stop());
  EXPECT_TRUE(press(Key::tab));
  EXPECT_EQ(stop(), Stop::foldersBar);
  EXPECT_EQ(state().selectedBookmarkIndex, 0);
  EXPECT_TRUE(press(Key::tab));
  EXPECT_EQ(stop(), Stop::favorites);
  EXPECT_EQ(state().favoritesSelectedIndex, 0);
  EXPECT_EQ(state().currentNavigationMode, Mode::appGrid);
  // Moving to another stop clears the index of the one left behind. Two indices set together would
  // make the current stop ambiguous.
  EXPECT_TRUE(press(Key::tab));
  EXPECT_EQ(stop(), Stop::content);
  EXPECT_EQ(state().selectedAppIndex, 0);
  EXPECT_FALSE(state().favoritesSelectedIndex);
  // The cycle wraps from the content to the folders bar, and Shift-Tab then wraps the other way.
  EXPECT_TRUE(press(Key::tab));
  EXPECT_EQ(stop(), Stop::foldersBar);
  EXPECT_TRUE(press(Key::tab, kShift));
  EXPECT_EQ(stop(), Stop::content);
  EXPECT_TRUE(press(Key::tab, kShift));
  EXPECT_EQ(stop(), Stop::favorites);

  // With nothing selected Shift-Tab starts at the last stop; without favourites their stop goes.
  grid->keyboard().resetKeyboardSelection();
  EXPECT_TRUE(press(Key::tab, kShift));
  EXPECT_EQ(stop(), Stop::content);
  grid->services().keyboard.isFavoritesRowVisible = [] { return false; };
  // The stops are worked out on each call, so the changed service takes effect at once.
  EXPECT_EQ(keys.availableTabStops(), (QList<Stop>{Stop::foldersBar, Stop::content}));
}

TEST_F(GridKeyboardTest, TheFoldersBarHighlightStopsAtItsEndsAndReturnOpensTheFolder) {
  settings->setMacOSLauncherStyle(false);
  fresh(true);
  QList<Folder> folders;
  for (const char* name : {"One", "Two", "Three"}) {
    Folder f;
    f.id = QUuid::createUuid();
    f.name = QString::fromLatin1(name);
    f.apps = pagesOf({3})[0];
    folders << f;
  }
  catalogue->setFolders(folders);
  EXPECT_TRUE(press(Key::tab));
  EXPECT_EQ(state().currentNavigationMode, Mode::bookmarksBar);
  // Tab has already highlighted the first tab. Clearing that while staying in the bar's mode lets
  // the first right arrow land on 0, as the first step expects.
  grid->mutableState().isBookmarkNavigationActive = false;
  grid->mutableState().selectedBookmarkIndex.reset();
  // Right at index 2, the last of three, stays there without wrapping, and up and down leave the
  // highlight alone. The final left puts it on 1, the folder that Return opens below.
  const std::pair<quint16, int> steps[] = {{Key::rightArrow, 0}, {Key::rightArrow, 1}, {Key::rightArrow, 2},
                                           {Key::rightArrow, 2}, {Key::upArrow, 2},    {Key::downArrow, 2},
                                           {Key::leftArrow, 1}};
  for (const auto& [code, expected] : steps) {
    press(code);
    EXPECT_EQ(state().selectedBookmarkIndex, expected);
  }
  // Outside the launcher style the bar's arrows pass on; Return opens the highlighted folder.
  EXPECT_FALSE(press(Key::returnKey));
  // Return opens the folder although the key was passed on.
  EXPECT_TRUE(state().showingFolderView);
  ASSERT_TRUE(state().selectedFolder);
  EXPECT_EQ(state().selectedFolder->id, folders[1].id);
  EXPECT_EQ(catalogue->currentlyOpenFolder()->id, folders[1].id);
  EXPECT_EQ(state().folderCurrentPage, 0);
  // Opening moves the keyboard from the bar into the folder: its first app is selected and the
  // mode returns to the grid, so the next arrow moves among the apps.
  EXPECT_EQ(state().selectedAppIndex, 0);
  EXPECT_TRUE(state().isKeyboardNavigationActive);
  EXPECT_EQ(state().currentNavigationMode, Mode::appGrid);
  EXPECT_EQ(settings->lastSelectedFolderID(), uuidString(folders[1].id));
  EXPECT_TRUE(backend.standardUserDefaults().boolValue(QStringLiteral("wasInFolderView")));

  // A stale highlight opens nothing.
  grid->mutableState().currentNavigationMode = Mode::bookmarksBar;
  grid->mutableState().isBookmarkNavigationActive = true;
  // The bar holds three folders, so 7 is past its end. The call has to leave the folder opened
  // before as it is.
  grid->mutableState().selectedBookmarkIndex = 7;
  grid->keyboard().openSelectedBarFolder();
  EXPECT_EQ(state().selectedFolder->id, folders[1].id);
}

TEST_F(GridKeyboardTest, TheFavouritesRowSharesColumnsWithTheGridBelowIt) {
  settings->setMacOSLauncherStyle(true);
  settings->setShowFavoriteAppsRow(true);
  // Page 0 has three full rows of seven, and page 1 holds just the indices 21 and 22.
  fresh(true, {21, 2});
  const QList<AppInfo> favourites = pagesOf({5})[0];
  grid->services().keyboard.favoritesRowApps = [&](const QList<AppInfo>&) { return favourites; };
  grid->services().keyboard.isFavoritesRowVisible = [] { return true; };
  grid->mutableState().favoritesRowSettledVisible = true;
  QList<QVariantMap> animations;
  const kit::ObserverToken token = kit::notificationCenter().addObserver(
      GridNotification::triggerAppButtonAnimation, [&](const kit::Notification& n) { animations << n.userInfo; });

  // The first right arrow selects favourite 0, since nothing was selected. The row ends at 4
  // without wrapping, and an up arrow there is swallowed without moving.
  const std::pair<quint16, std::optional<int>> row[] = {{Key::rightArrow, 0}, {Key::rightArrow, 1},
                                                        {Key::rightArrow, 2}, {Key::rightArrow, 3},
                                                        {Key::rightArrow, 4}, {Key::rightArrow, 4},
                                                        {Key::upArrow, 4},    {Key::leftArrow, 3}};
  for (const auto& [code, expected] : row) {
    EXPECT_TRUE(press(code));
    EXPECT_EQ(state().favoritesSelectedIndex, expected);
  }
  // Down from favourite 3 onto a first row of seven: tile 3; up from tile 2 of the first row:
  // favourite 2; up from the second row stays in the grid.
  EXPECT_TRUE(press(Key::downArrow));
  // The row and the grid never hold a selection together: the step that sets one index clears the
  // other.
  EXPECT_FALSE(state().favoritesSelectedIndex);
  EXPECT_EQ(state().selectedAppIndex, 3);
  select(2);
  EXPECT_TRUE(press(Key::upArrow));
  EXPECT_EQ(state().favoritesSelectedIndex, 2);
  EXPECT_FALSE(state().selectedAppIndex);
  // The select helper leaves the favourites index alone, and a leftover one would send the next
  // arrow to the row instead of the grid.
  grid->mutableState().favoritesSelectedIndex.reset();
  select(9);
  // Tile 9 is column 2 of the second row, so up gives 9 - 7 = 2. This is a move within the grid,
  // and the key passes on.
  EXPECT_FALSE(press(Key::upArrow));
  EXPECT_EQ(state().selectedAppIndex, 2);
  EXPECT_FALSE(state().favoritesSelectedIndex);

  // Onto a page of two tiles: favourite 3 lands on tile 1 of that page.
  catalogue->pageState().setCurrentPage(1);
  // Starts from a clean selection, so that the favourite set next is the only place the arrow can
  // leave from.
  grid->keyboard().resetKeyboardSelection();
  grid->mutableState().favoritesSelectedIndex = 3;
  press(Key::downArrow);
  // Column 3 does not exist on a page of two tiles, so the step is limited to the page's last one:
  // 21 + 1 = 22.
  EXPECT_EQ(state().selectedAppIndex, 22);

  // Return on favourite 1 animates it as a favourite and launches it.
  grid->keyboard().resetKeyboardSelection();
  grid->mutableState().favoritesSelectedIndex = 1;
  calls.clear();
  EXPECT_TRUE(press(Key::returnKey));
  ASSERT_EQ(animations.size(), 1);
  // Favourite 1 is announced as 1000001, well clear of the tile indices on these pages, so a tile
  // with index 1 is not animated in its place.
  EXPECT_EQ(animations[0].value(QStringLiteral("globalIndex")).toInt(), 1000001);
  EXPECT_EQ(calls.filter(QStringLiteral("launch ")), QStringList{QStringLiteral("launch ") + favourites[1].path +
                                                                 QStringLiteral(" recorded")});
  // A favourite index the row no longer holds is dropped and the key passes on.
  grid->mutableState().favoritesSelectedIndex = 9;
  // The row has five favourites. An index of 9 is cleared first, and the key is then not treated
  // as the row's.
  EXPECT_FALSE(press(Key::rightArrow));
  EXPECT_FALSE(state().favoritesSelectedIndex);
  kit::notificationCenter().removeObserver(token);
}

TEST_F(GridKeyboardTest, TheListMovesItsRowAndShiftExtendsAMultiSelectionFromIt) {
  settings->setMacOSLauncherStyle(true);
  settings->setLauncherContentLayout(LauncherContentLayout::list);
  // All eight apps are on one page, so the list has rows 0 to 7.
  fresh(true, {8});
  ASSERT_TRUE(grid->isShowingList());
  const QList<AppInfo> favourites = pagesOf({2})[0];
  grid->services().keyboard.favoritesRowApps = [&](const QList<AppInfo>&) { return favourites; };
  grid->services().keyboard.isFavoritesRowVisible = [] { return true; };
  grid->mutableState().favoritesRowSettledVisible = true;
  grid->mutableState().isKeyboardNavigationActive = true;  // not the first arrow into the row

  // Without a selected row the down arrow picks row 0. From there an up arrow leaves the list for
  // favourite 0, and the row index is cleared.
  EXPECT_TRUE(press(Key::downArrow));
  EXPECT_EQ(state().listSelectedIndex, 0);
  EXPECT_TRUE(press(Key::upArrow));
  EXPECT_FALSE(state().listSelectedIndex);
  EXPECT_EQ(state().favoritesSelectedIndex, 0);
  grid->mutableState().favoritesSelectedIndex.reset();
  grid->mutableState().listSelectedIndex = 2;
  calls.clear();
  // Rows are looked up in the list's own order, so the checks do not rely on its matching the
  // order of the page.
  const QList<AppInfo> listed = grid->keyboard().listedApps();
  EXPECT_TRUE(press(Key::returnKey));
  // Return gives up the row index after launching, unlike in the grid, where the selection stays.
  EXPECT_FALSE(state().listSelectedIndex);
  EXPECT_EQ(calls.filter(QStringLiteral("launch ")),
            QStringList{QStringLiteral("launch ") + listed[2].path + QStringLiteral(" recorded")});

  // Shift-down from row 4 anchors a list selection there and hands the step to it.
  QStringList selection;
  bool listSelection = false;
  GridKeyboardServices& k = grid->services().keyboard;
  // The three replacements imitate a multi-selection that starts out absent. Beginning one sets
  // the flag, which is what extending it then reports.
  k.hasListSelection = [&] { return listSelection; };
  k.beginListSelection = [&](const QUuid& id, const std::optional<QUuid>& folder) {
    listSelection = true;
    selection << QStringLiteral("begin %1").arg(id == listed[4].id) + (folder ? QStringLiteral(" folder") : QString());
  };
  k.extendListSelection = [&](int step, bool extend, const QList<QUuid>& ids) {
    selection << QStringLiteral("extend %1 %2 %3").arg(step).arg(extend).arg(ids.size());
    return listSelection;
  };
  grid->mutableState().listSelectedIndex = 4;
  EXPECT_TRUE(press(Key::downArrow, kShift));
  // "begin 1" means that the anchor's id was that of row 4, and no folder was passed. "extend 1 1
  // 8" is a step of +1 with extending on, over all eight listed ids.
  EXPECT_EQ(selection, (QStringList{QStringLiteral("begin 1"), QStringLiteral("extend 1 1 8")}));
  // The multi-selection now holds the position, so the single row index is dropped.
  EXPECT_FALSE(state().listSelectedIndex);
}

TEST_F(GridKeyboardTest, CommandAloneWithAOnTheListSelectsEveryListedAppButEmptyTiles) {
  settings->setMacOSLauncherStyle(true);
  settings->setLauncherContentLayout(LauncherContentLayout::list);
  fresh(true, {6});
  // The pages are changed in a copy and set again. One of the six tiles becomes empty, which
  // leaves five to select.
  QList<QList<AppInfo>> pages = catalogue->pages();
  pages[0][5].isEmptyIcon = true;
  catalogue->setPages(pages);
  QList<QUuid> selected;
  int selections = 0;
  grid->services().keyboard.selectAllInList = [&](const QList<QUuid>& ids, const std::optional<QUuid>& folder) {
    selected = ids;
    ++selections;
    EXPECT_FALSE(folder);
  };
  struct Case {
    const char* name;
    kit::ModifierFlags flags;
    std::function<void()> arrange;
    bool swallowed;
  };
  // Any further modifier, Caps Lock included, makes this a different key combination that passes
  // on. The extra bit 0x8 is not counted as a modifier.
  const Case cases[] = {
      {"Command alone", kCommand, [] {}, true},
      {"Command with device bits", kCommand | 0x8, [] {}, true},
      {"with Shift", kCommand | kShift, [] {}, false},
      {"with Option", kCommand | kit::ModifierFlag::option, [] {}, false},
      {"with Caps Lock", kCommand | kit::ModifierFlag::capsLock, [] {}, false},
      {"while renaming", kCommand, [this] { catalogue->renamingAppId = QUuid::createUuid(); }, false},
      {"while searching", kCommand, [this] { search(QStringLiteral("a"), pagesOf({1})[0]); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    selections = 0;
    catalogue->renamingAppId.reset();
    // Ends the search a previous case may have begun, as both a search and a rename would block
    // the command. The case's own arrangement must come after this.
    search(QString(), {});
    c.arrange();
    EXPECT_EQ(press(Key::a, c.flags), c.swallowed);
    EXPECT_EQ(selections, c.swallowed ? 1 : 0);
  }
  catalogue->renamingAppId.reset();
  // Still holds the ids from the last case that was swallowed, since the passing cases never call
  // the service.
  EXPECT_EQ(selected.size(), 5);
}

TEST_F(GridKeyboardTest, TypingSelectsTheFirstResultAndEmptyingTheTextClearsEverySelection) {
  fresh(false);
  const QList<AppInfo> results = pagesOf({4})[0];
  search(QStringLiteral("m"), results);
  // Typing alone selects result 0 and marks the selection as belonging to the search, while the
  // flag for movement by keys stays false until an arrow is pressed.
  EXPECT_EQ(state().selectedAppIndex, 0);
  EXPECT_TRUE(state().selectionBelongsToSearch);
  EXPECT_TRUE(state().isKeyboardNavigationActive);
  EXPECT_FALSE(state().searchSelectionMovedByKeys);
  press(Key::rightArrow);
  EXPECT_TRUE(state().searchSelectionMovedByKeys);
  // The count is compared with an earlier one and not with a fixed number, as typing and building
  // the grid may clear the multi-selection too.
  const int clears = multiSelectionClears;
  // The results are handed over again but not used, because the empty query finds nothing.
  search(QString(), results);
  EXPECT_FALSE(state().selectedAppIndex);
  EXPECT_FALSE(state().isKeyboardNavigationActive);
  EXPECT_FALSE(state().selectionBelongsToSearch);
  EXPECT_GT(multiSelectionClears, clears);

  settings->setEnableKeyboardSelection(false);
  search(QStringLiteral("m"), results);
  EXPECT_FALSE(state().selectedAppIndex);
  // With keyboard selection turned off the layer returns the event even during a search, where the
  // arrow would otherwise be swallowed.
  EXPECT_EQ(grid->keyboard().handleKeyboardEvent(key(Key::downArrow)).has_value(), true);

  // "ClearSearchText" empties the text and the editing flag.
  grid->mutableState().isSearchEditing = true;
  // The catalogue keeps its own copy of the last query, which the notification has to clear along
  // with the grid's text.
  catalogue->lastSearchQuery = QStringLiteral("m");
  kit::notificationCenter().post(GridNotification::clearSearchText);
  EXPECT_TRUE(grid->searchText().isEmpty());
  EXPECT_FALSE(state().isSearchEditing);
  EXPECT_TRUE(catalogue->lastSearchQuery.isEmpty());
}

TEST_F(GridKeyboardTest, AClearedSearchLeavesNoTileHighlightedAndTheNextArrowStartsOnThePageShown) {
  const QList<AppInfo> results = pagesOf({4})[0];
  struct Case {
    const char* name;
    int page;
    QString query;  // found or not: the search resets the selection either way
    QList<AppInfo> results;
    QString firstOnPage, selectedBefore;
  };
  const Case cases[] = {
      {"first page, a search with results", 0, QStringLiteral("m"), results, QStringLiteral("App 0"),
       QStringLiteral("App 2")},
      {"first page, a search without results", 0, QStringLiteral("zz"), {}, QStringLiteral("App 0"),
       QStringLiteral("App 2")},
      {"second page", 1, QStringLiteral("m"), results, QStringLiteral("App 35"), QStringLiteral("App 37")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh(false);
    catalogue->pageState().setCurrentPage(c.page);
    // Updates the grid after the page change, so that the page has its tiles before the highlights
    // are read.
    grid->update();
    backend.virtualClock().advance(5);  // the page turned by other means long before the keys
    // The first arrow selects the page's first tile, two more move to its third.
    for (int i = 0; i < 3; ++i) press(Key::rightArrow);
    // Proves that a highlight was really drawn. Without this the later check for none could pass
    // on a page that never showed one.
    ASSERT_EQ(highlighted(c.page), QStringList{c.selectedBefore});

    search(c.query, c.results);
    // The first call takes the selection over for the search and this one ends it. The highlight
    // has to disappear even though no tile was touched.
    search(QString(), c.results);
    EXPECT_FALSE(state().selectedAppIndex);
    EXPECT_EQ(highlighted(c.page), QStringList()) << "the tile still shows the selection the search took";
    EXPECT_EQ(catalogue->pageState().currentPage(), c.page);

    // Nothing is selected: the next arrow starts on the page shown, at its first tile.
    press(Key::rightArrow);
    // Starting at the first tile shows that the old position was forgotten: continuing from the
    // third tile would give the fourth. It also confirms that the page's tiles were there when the
    // highlights were read as empty.
    EXPECT_EQ(highlighted(c.page), QStringList{c.firstOnPage});
    EXPECT_TRUE(state().isKeyboardNavigationActive);
  }
}

TEST_F(GridKeyboardTest, AFavouritesRowThatAFolderHidesAtAppearanceSettlesHiddenOnceTheWindowFirstAppears) {
  settings->setMacOSLauncherStyle(true);
  settings->setShowFavoriteAppsRow(true);
  settings->setHideFavoriteAppsRowInFolders(true);
  fresh(true);
  // The service stores the window and the action without running it, which lets the test decide
  // when the window appears.
  std::vector<std::pair<kit::Window*, std::function<void()>>> held;
  grid->services().keyboard.holdFirstAppearance = [&held](kit::Window* w, std::function<void()> action) {
    held.emplace_back(w, std::move(action));
  };
  openFolder();
  grid->update();
  // Gives the row time to finish hiding before the layer is made to appear again.
  backend.virtualClock().advance(0.4);
  ASSERT_FALSE(grid->showsFavoritesRow()) << "the folder hides the row";

  // The layer appears again (the window shown anew): the row is wanted by the settings, so its
  // bookkeeping says settled visible, but the folder hides it.
  grid->keyboard().syncFavoritesRowSettings();
  EXPECT_TRUE(state().favoritesRowSettledVisible);
  EXPECT_TRUE(held.empty()) << "on the main queue's next turn";
  // The check is queued and not made at once; advancing by zero lets that turn run without the
  // settling time passing.
  backend.virtualClock().advance(0);
  ASSERT_EQ(held.size(), 1u);
  EXPECT_EQ(held.front().first, window.get()) << "held for the launcher window's first appearance";
  EXPECT_TRUE(state().favoritesRowSettledVisible) << "nothing until the window appears";

  // Stands for the window's first appearance. The bookkeeping changes only after the further time
  // that follows, not on the call itself.
  held.front().second();
  backend.virtualClock().advance(0.4);
  EXPECT_FALSE(state().favoritesRowSettledVisible) << "the row follows the folder that hides it";

  // A row that shows needs nothing afterwards.
  held.clear();
  // Without the folder the row shows again, so what is wanted and what is shown agree and no
  // action is queued.
  grid->closeCompactFolderAtOnce();
  grid->update();
  backend.virtualClock().advance(0.4);
  grid->keyboard().syncFavoritesRowSettings();
  backend.virtualClock().advance(0);
  EXPECT_TRUE(held.empty());
}

TEST_F(GridKeyboardTest, StaleIndicesAndFolderTilesWithoutAValidIdSelectAndOpenNothing) {
  fresh(false, {3});
  QList<QList<AppInfo>> pages = catalogue->pages();
  // The three tiles fail in different ways: an id that cannot be parsed, a valid id that belongs
  // to no folder, and an empty tile.
  pages[0][0].path = QStringLiteral("folder_not-a-uuid");
  pages[0][1].path = QStringLiteral("folder_") + QUuid::createUuid().toString(QUuid::WithoutBraces);
  pages[0][2].isEmptyIcon = true;
  catalogue->setPages(pages);
  Folder real;
  real.id = QUuid::createUuid();
  catalogue->setFolders({real});
  int shown = 0;
  const kit::ObserverToken token = kit::notificationCenter().addObserver(
      GridNotification::showFolder, [&](const kit::Notification&) { ++shown; });
  // After the three bad tiles come indices outside the page: 3 is just past the end, 40 far past
  // it, and -1 below the start.
  for (int index : {0, 1, 2, 3, 40, -1}) {
    SCOPED_TRACE(index);
    calls.clear();
    select(index);
    // Called directly and not through Return, so the routing of keys cannot keep a stale index
    // from reaching the activation.
    grid->keyboard().activateMainGridSelection();
    EXPECT_EQ(shown, 0);
    EXPECT_TRUE(calls.filter(QStringLiteral("launch ")).isEmpty());
  }
  // A real folder's tile opens it with the keyboard's flag.
  pages[0][0].path = QStringLiteral("folder_") + real.id.toString(QUuid::WithoutBraces).toUpper();
  catalogue->setPages(pages);
  select(0);
  grid->keyboard().activateMainGridSelection();
  EXPECT_EQ(shown, 1);
  kit::notificationCenter().removeObserver(token);

  // Stale search and folder indices.
  search(QStringLiteral("x"), pagesOf({2})[0]);
  select(5);
  // Index 5 is past the two results, so there is nothing to launch and Return is passed on.
  EXPECT_FALSE(press(Key::returnKey));
  grid->mutableState().favoritesSelectedIndex = 3;
  grid->mutableState().selectedBookmarkIndex = 3;
  // A left arrow from 3 would give 2, but the bar has just one folder. The step is refused and the
  // old index stays.
  grid->keyboard().moveFoldersBarSelection(GridArrowDirection::left);
  EXPECT_EQ(state().selectedBookmarkIndex, 3) << "the bar holds no tab at 2";
}

TEST_F(GridKeyboardTest, TheMonitorLivesWhileTheGridIsInAWindowAndOtherWindowsKeepTheirKeys) {
  // Counted before the grid exists, so monitors installed by others do not affect the two
  // comparisons.
  const int before = backend.application().monitors().localCount();
  fresh(false);
  EXPECT_TRUE(grid->keyboard().hasKeyboardMonitor());
  EXPECT_EQ(backend.application().monitors().localCount(), before + 1);
  // A key sent to the program goes through the monitor.
  kit::Event right = key(Key::rightArrow);
  // Unlike the press helper, this takes the application's own route, so the selection moves only
  // if the monitor is really installed.
  backend.application().sendEvent(right);
  EXPECT_EQ(state().selectedAppIndex, 0);

  // The settings window keeps its keys; only the arrow's time is taken.
  auto other = kit::Window::create(QRectF(0, 0, 200, 200), kit::WindowStyle::titled);
  other->setTitle(QStringLiteral("Settings"));
  // Moves the clock on from the first arrow, so that the time checked below can only come from the
  // second one.
  backend.virtualClock().advance(5);
  kit::Event foreign = kit::Event::key(kit::EventType::keyDown, Key::rightArrow);
  foreign.window = other.get();
  EXPECT_TRUE(grid->keyboard().handleKeyboardEvent(foreign).has_value());
  EXPECT_EQ(state().selectedAppIndex, 0);
  // The time is recorded although the key belongs to another window and leaves the selection as it
  // was.
  EXPECT_DOUBLE_EQ(grid->keyboard().lastNavigationKeyUptime(), backend.virtualClock().mediaTime());
  // A window at another level keeps its keys too.
  window->setLevel(8);
  EXPECT_FALSE(press(Key::rightArrow));
  EXPECT_EQ(state().selectedAppIndex, 0);
  // The level is put back so that the steps below run with the window as it was.
  window->setLevel(0);
  other->close();

  // Taken out of its window the grid removes the monitor and drops the selection.
  grid->mutableState().currentNavigationMode = Mode::bookmarksBar;
  grid->removeFromSuperview();
  EXPECT_FALSE(grid->keyboard().hasKeyboardMonitor());
  // Back to the earlier count, so leaving the window takes away exactly the one monitor that the
  // grid added.
  EXPECT_EQ(backend.application().monitors().localCount(), before);
  EXPECT_FALSE(state().selectedAppIndex);
  EXPECT_EQ(state().currentNavigationMode, Mode::appGrid);
  // "ResetAppButtonState" (the window hid) resets the selection too.
  window->contentView()->addSubview(grid);
  select(3);
  kit::notificationCenter().post(GridNotification::resetAppButtonState);
  EXPECT_FALSE(state().selectedAppIndex);
  EXPECT_FALSE(state().isKeyboardNavigationActive);
}

}  // namespace
