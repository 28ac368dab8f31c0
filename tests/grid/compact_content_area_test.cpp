// The content area in the compact window and the results' empty and list forms: the page dots
// under the grid, the measured rest height and the height the page area is pinned to, the
// "No Results" label and the App Store row, the lists the grid asks the list view for.

#include "paged_grid_fixture.h"

#include "grid/icon_cache.h"
#include "grid/search_results_empty_state.h"
#include "search/launcher_search_completion.h"
#include "search/launcher_search_header.h"
#include "kit/compositor.h"
#include "kit/transaction.h"
#include "window/compact_window_height_animation.h"

#include <QPainter>

using namespace paged_grid_test;

namespace {

constexpr QSizeF kCompact(763, 632);

class CompactContentAreaTest : public PagedGridViewTest {
 protected:
  CompactContentAreaTest() { settings->setCompactMode(true); }
  ~CompactContentAreaTest() override {
    CompactWindowHeightAnimation::shared() = CompactWindowHeightAnimation{};
    FavoritesRowReveal::shared().reset();
  }

  void layoutNow() { window->contentView()->layoutSubtreeIfNeeded(); }

  LauncherSearchHeaderView* header() {
    for (const kit::ViewPtr& v : grid->gridArea()->superview()->subviews()) {
      if (auto* h = dynamic_cast<LauncherSearchHeaderView*>(v.get())) return h;
    }
    return nullptr;
  }

  // A search for `query` that finds `results`.
  void search(const QString& query, const QList<AppInfo>& results) {
    grid->services().searchResults = [results](const QString& q) { return q.isEmpty() ? QList<AppInfo>() : results; };
    grid->setSearchText(query);
    backend.virtualClock().advance(0);
    layoutNow();
  }
};

TEST_F(CompactContentAreaTest, PageDotsSitOverThePageAreaOnTheLineBelowTheRows) {
  show({21, 21, 5}, kCompact);
  ASSERT_TRUE(grid->pageDots());
  EXPECT_TRUE(grid->pageDots()->isDescendantOf(grid->pageArea())) << "they fade and move with the page area";
  const QSizeF area = grid->pageArea()->bounds().size();
  const LayoutInfo L = grid->layoutInfo(true, area.width(), area.height());
  const double y = (100 - settings->compactPageIndicatorsPositionPercent()) + 2 * L.rowHeight + L.vPadding +
                   2 * L.spacing + 120;
  const QRectF dots = grid->pageDots()->frame();
  EXPECT_DOUBLE_EQ(dots.center().y(), y);
  EXPECT_DOUBLE_EQ(dots.center().x(), area.width() / 2);
  // Three dots: 3 x 8 + 2 x 12, and 15 points around them, take the clicks.
  EXPECT_DOUBLE_EQ(dots.width(), 78);
  EXPECT_DOUBLE_EQ(dots.height(), 38);
  EXPECT_GT(dots.top(), grid->gridTopOffset(area.height(), L) + 2 * (L.rowHeight + L.spacing) + L.rowHeight - 1)
      << "under the third row";

  settings->setBackgroundTapBehavior(BackgroundTapBehavior::always);
  // Between the first and the second dot: nothing closes, the page stays.
  click(grid->pageDots()->convertPointTo(QPointF(15 + 8 + 6, 19), nullptr));
  backend.virtualClock().advance(1.0);
  EXPECT_FALSE(calls.contains(QStringLiteral("hide"))) << calls.join('|').toStdString();
  EXPECT_EQ(catalogue->pageState().currentPage(), 0);
}

TEST_F(CompactContentAreaTest, PageDotsShowOnlyForTheGridOfSeveralPages) {
  struct Case {
    const char* name;
    QList<int> pages;
    bool launcherStyle;
    LauncherContentLayout layout;
    bool searching;
    bool folderOpen;
    bool shows;
  };
  const Case cases[] = {
      {"three pages", {21, 21, 5}, false, LauncherContentLayout::grid, false, false, true},
      {"launcher style, grid", {21, 21}, true, LauncherContentLayout::grid, false, false, true},
      {"one page", {21}, false, LauncherContentLayout::grid, false, false, false},
      {"launcher style, list", {21, 21}, true, LauncherContentLayout::list, false, false, false},
      {"launcher style, list A-Z", {21, 21}, true, LauncherContentLayout::listAZ, false, false, false},
      {"searching", {21, 21}, false, LauncherContentLayout::grid, true, false, false},
      {"a folder open", {21, 21}, false, LauncherContentLayout::grid, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    settings->setMacOSLauncherStyle(c.launcherStyle);
    settings->setLauncherContentLayout(c.layout);
    show(c.pages, kCompact);
    if (c.searching) search(QStringLiteral("a"), catalogue->pages()[0].mid(0, 2));
    if (c.folderOpen) {
      Folder f;
      f.id = QUuid::createUuid();
      grid->presentFolderView(f);
    }
    EXPECT_EQ(grid->showsCompactPageDots(), c.shows);
    EXPECT_EQ(grid->pageDots() != nullptr, c.shows);
    window->close();
    window.reset();
    grid.reset();
  }
}

TEST_F(CompactContentAreaTest, TheGridAreasHeightBecomesTheRestHeightWhenItHoldsForAMoment) {
  show({21, 21}, kCompact);
  // The launcher style's search header takes its row and separator off the top, less the
  // 10 points the content moves up under it without a folders bar: 56 + 1 - 10.
  constexpr double header = 47;
  EXPECT_TRUE(grid->tracksCompactGridAreaHeight());
  EXPECT_DOUBLE_EQ(grid->state().pendingMainGridRestHeight, 632 - header);
  EXPECT_DOUBLE_EQ(grid->state().mainGridRestHeight, 0);
  backend.virtualClock().advance(0.3);
  EXPECT_DOUBLE_EQ(grid->state().mainGridRestHeight, 632 - header);

  // Two heights in quick succession: only the one that holds is taken.
  grid->setFrame(QRectF(0, 0, 763, 500));
  layoutNow();
  backend.virtualClock().advance(0.2);
  grid->setFrame(QRectF(0, 0, 763, 520));
  layoutNow();
  backend.virtualClock().advance(0.2);
  EXPECT_DOUBLE_EQ(grid->state().mainGridRestHeight, 632 - header);
  backend.virtualClock().advance(0.1);
  EXPECT_DOUBLE_EQ(grid->state().mainGridRestHeight, 520 - header);

  // While the favourites row is revealed the height is not tracked: -1 is reported and the rest
  // height stays.
  FavoritesRowReveal::shared().isActive = true;
  EXPECT_FALSE(grid->tracksCompactGridAreaHeight());
  grid->setFrame(QRectF(0, 0, 763, 480));
  layoutNow();
  EXPECT_DOUBLE_EQ(grid->state().pendingMainGridRestHeight, -1);
  backend.virtualClock().advance(0.5);
  EXPECT_DOUBLE_EQ(grid->state().mainGridRestHeight, 520 - header);
}

TEST_F(CompactContentAreaTest, WithAFolderOpenOnlyAWindowTheHeightCodeDoesNotDriveIsTracked) {
  show({21, 21}, kCompact);
  Folder f;
  f.id = QUuid::createUuid();
  grid->presentFolderView(f);
  // A favourites row the folder hides gives its height back first.
  backend.virtualClock().advance(0.5);
  EXPECT_TRUE(grid->tracksCompactGridAreaHeight());
  CompactWindowHeightAnimation::shared().controllerWindow = window.get();
  EXPECT_FALSE(grid->tracksCompactGridAreaHeight());
  CompactWindowHeightAnimation::shared().controllerWindow = nullptr;
  CompactWindowHeightAnimation::shared().frozenContentHeight = 400;
  EXPECT_FALSE(grid->tracksCompactGridAreaHeight());
}

TEST_F(CompactContentAreaTest, ThePageAreaIsPinnedToTheRestHeightOnlyWhileTheWindowChangesHeight) {
  show({21, 21}, kCompact);
  CompactWindowHeightAnimation& heights = CompactWindowHeightAnimation::shared();
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::optional<double> pinned;
  };
  const Case cases[] = {
      {"at rest", [] {}, std::nullopt},
      {"at rest, the window's height held by the freeze", [&] { heights.freezeWindow = window.get(); }, 500.0},
      {"while the favourites row is revealed", [] { FavoritesRowReveal::shared().isActive = true; }, 500.0},
      {"while the content height is frozen", [&] { heights.frozenContentHeight = 300; }, 500.0},
      {"the row about to show", [this] {
         settings->setMacOSLauncherStyle(true);
         settings->setShowFavoriteAppsRow(true);
         // A change of style settles the row at once: this is the moment before the grid hears of it.
         grid->mutableState().favoritesRowSettledVisible = false;
       }, 500.0},
      {"the row changing in the window the controller drives", [&] {
         FavoritesRowReveal::shared().isActive = true;
         heights.controllerWindow = window.get();
       }, std::nullopt},
      {"no rest height yet", [this] {
         FavoritesRowReveal::shared().isActive = true;
         grid->mutableState().mainGridRestHeight = 1;
       }, std::nullopt},
      {"searching", [this] {
         FavoritesRowReveal::shared().isActive = true;
         grid->mutableState().searchText = QStringLiteral("a");
       }, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    heights = CompactWindowHeightAnimation{};
    FavoritesRowReveal::shared().reset();
    settings->setMacOSLauncherStyle(false);
    grid->mutableState().searchText.clear();
    grid->mutableState().mainGridRestHeight = 500;
    // The row settled hidden: only a change of what the row wants pins the area.
    grid->mutableState().favoritesRowSettledVisible = false;
    c.arrange();
    EXPECT_EQ(grid->pinnedMainGridHeight(), c.pinned);
  }

  // The pinned page area keeps its top edge, and its dots stay under its rows.
  heights = CompactWindowHeightAnimation{};
  FavoritesRowReveal::shared().reset();
  settings->setMacOSLauncherStyle(false);
  grid->mutableState().searchText.clear();
  heights.freezeWindow = window.get();
  grid->mutableState().mainGridRestHeight = 500;
  grid->setNeedsLayout();
  layoutNow();
  EXPECT_EQ(grid->pageArea()->frame(), QRectF(0, 0, 763, 500));
  EXPECT_EQ(grid->mainGridGeometry(), QSizeF(763, 500));
  settings->setCompactMode(false);
  EXPECT_FALSE(grid->pinnedMainGridHeight()) << "full screen";
}

TEST_F(CompactContentAreaTest, ASearchWithoutResultsShowsNoResultsInTheBandOfTheSettledWindow) {
  settings->setMacOSLauncherStyle(false);
  show({21, 21}, kCompact);
  search(QStringLiteral("zz"), {});
  auto* label = dynamic_cast<LaunchpadNoResultsLabel*>(grid->searchResultsEmptyView());
  ASSERT_TRUE(label);
  EXPECT_NE(grid->hitTest(label->convertPointTo(QPointF(300, 200), nullptr)), label) << "clicks pass to the results";
  ASSERT_TRUE(label->centeredArea());
  EXPECT_DOUBLE_EQ(label->centeredArea()->top, 10);
  EXPECT_DOUBLE_EQ(label->centeredArea()->height, grid->searchResultsView()->bounds().height() - 10)
      << "without a settled height: the results' bottom";

  CompactWindowHeightAnimation::shared().settledContentHeight = 400;
  grid->mutableState().compactGridAreaTopY = 90;
  grid->searchResultsView()->setNeedsLayout();
  layoutNow();
  EXPECT_DOUBLE_EQ(label->centeredArea()->height, 400 - 90 - 10);
  CompactWindowHeightAnimation::shared().settledContentHeight = 50;
  grid->searchResultsView()->setNeedsLayout();
  layoutNow();
  EXPECT_DOUBLE_EQ(label->centeredArea()->height, 0);
}

TEST_F(CompactContentAreaTest, FullScreenNoResultsSitsAtItsOwnHeight) {
  settings->setCompactMode(false);
  show();
  search(QStringLiteral("zz"), {});
  auto* label = dynamic_cast<LaunchpadNoResultsLabel*>(grid->searchResultsEmptyView());
  ASSERT_TRUE(label);
  EXPECT_FALSE(label->centeredArea());
  EXPECT_DOUBLE_EQ(label->baselineY(900), 0.4015 * 900);
  EXPECT_FALSE(label->usesDarkChrome());
  settings->setLaunchpadStyleSearchBox(true);
  settings->setBackgroundStyle(BackgroundStyle::transparentWhite);
  EXPECT_TRUE(grid->usesDarkSearchChrome());
  settings->setLaunchpadStyleSearchBox(false);
  EXPECT_FALSE(grid->usesDarkSearchChrome()) << "the capsule search bar";
}

TEST_F(CompactContentAreaTest, NoResultsOverADarkBackgroundLightensItAndDarkInkCoversALightOne) {
  // Drawn onto a backdrop, as the window draws it: the grey of the dark-background label is added
  // onto the backdrop (never darker than it anywhere, brighter under the letters); the dark ink
  // of the light chrome covers it.
  const QColor backdrop(100, 100, 160);
  for (const bool darkInk : {false, true}) {
    SCOPED_TRACE(darkInk ? "dark ink" : "added grey");
    auto label = std::make_shared<LaunchpadNoResultsLabel>(darkInk, std::nullopt);
    auto behind = std::make_shared<kit::View>();
    behind->setFrame(QRectF(0, 0, 600, 300));
    behind->layer()->setBackgroundColor(backdrop);
    behind->addSubview(label);
    label->setFrame(QRectF(0, 0, 600, 300));
    label->displayIfNeeded();
    EXPECT_EQ(label->layer()->compositingFilter(),
              darkInk ? kit::CompositingFilter::Normal : kit::CompositingFilter::PlusLighter);
    kit::Compositor compositor;
    const QImage image = compositor.renderToImage(*behind->layer(), QSize(600, 300), backend.virtualClock().mediaTime());
    int darker = 0, brighter = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        const QColor p = image.pixelColor(x, y);
        if (p.red() < backdrop.red() || p.green() < backdrop.green() || p.blue() < backdrop.blue()) ++darker;
        if (p.red() > backdrop.red() + 50 && p.blue() > backdrop.blue() + 50) ++brighter;
      }
    }
    if (darkInk) {
      EXPECT_GT(darker, 100) << "the letters are drawn in dark ink";
      EXPECT_EQ(brighter, 0);
    } else {
      EXPECT_EQ(darker, 0) << "the added grey never darkens what lies behind it";
      EXPECT_GT(brighter, 100) << "the letters lighten the backdrop";
    }
  }
}

TEST_F(CompactContentAreaTest, TheLauncherStyleShowsItsSearchHeaderAboveTheContent) {
  // Without the folders bar the content moves 10 points up under the separator.
  struct Case {
    const char* name;
    bool folders;
    double contentTop;
  };
  for (const Case& c : {Case{"no folders bar", false, 56 + 1 - 10}, Case{"folders bar", true, 56 + 1}}) {
    SCOPED_TRACE(c.name);
    settings->setMacOSLauncherStyle(true);
    Folder folder;
    folder.id = QUuid::createUuid();
    folder.name = QStringLiteral("Tools");
    catalogue->setFolders(c.folders ? QList<Folder>{folder} : QList<Folder>{});
    show({21, 21}, kCompact);
    layoutNow();
    EXPECT_FALSE(grid->searchBar()) << "the header replaces the bar";
    LauncherSearchHeaderView* header = nullptr;
    for (const kit::ViewPtr& v : grid->gridArea()->superview()->subviews()) {
      if (auto* h = dynamic_cast<LauncherSearchHeaderView*>(v.get())) header = h;
    }
    ASSERT_TRUE(header);
    EXPECT_EQ(header->frame(), QRectF(0, 0, 763, 57));
    EXPECT_DOUBLE_EQ(grid->gridArea()->frame().top(), c.contentTop);
    ASSERT_TRUE(header->searchField());
    EXPECT_EQ(window->firstResponder(), &header->searchField()->field()) << "the header's field takes the keys";
    // What the field passes on is the search, and the text as typed.
    for (const auto& [code, text] : {std::pair<quint16, const char*>{46, "M"}, {0, "a"}}) {
      kit::Event key = kit::Event::key(kit::EventType::keyDown, code, 0, QString::fromLatin1(text));
      key.window = window.get();
      backend.application().sendEvent(key);
    }
    backend.virtualClock().advance(0.25);
    EXPECT_EQ(grid->searchText(), QStringLiteral("Ma"));
    EXPECT_EQ(grid->state().launcherSearchLiveText, QStringLiteral("Ma"));
    grid->clearSearch();
  }
}

TEST_F(CompactContentAreaTest, DragAndDropModeTradesTheHeadersViewMenuForDoneWhichEndsTheMode) {
  // The hub's drag-and-drop mode, as the grid's services see it; it outlives the grid.
  struct Hub {
    bool on = false;
    int exits = 0;
    int nextToken = 0;
    std::map<int, std::function<void(bool)>> observers;
    void set(bool value) {
      on = value;
      const auto heard = observers;
      for (const auto& [token, changed] : heard) changed(value);
    }
  };
  auto hub = std::make_shared<Hub>();
  adjustServices = [hub](PagedGridView::Services& s) {
    s.isDragDropModeActive = [hub] { return hub->on; };
    s.exitDragDropMode = [hub] {
      ++hub->exits;
      hub->set(false);
    };
    s.keyboard.observeJiggleMode = [hub](std::function<void(bool)> changed) {
      const int token = hub->nextToken++;
      hub->observers[token] = std::move(changed);
      return std::function<void()>([hub, token] { hub->observers.erase(token); });
    };
  };
  settings->setMacOSLauncherStyle(true);
  show({21, 21}, kCompact);
  layoutNow();
  LauncherSearchHeaderView* h = header();
  ASSERT_TRUE(h);
  ASSERT_TRUE(h->viewMenuButton());
  EXPECT_FALSE(h->doneButton());
  EXPECT_FALSE(h->viewMenuButton()->isHidden());

  // The mode comes on: the header follows it by itself.
  hub->set(true);
  layoutNow();
  ASSERT_TRUE(h->doneButton());
  EXPECT_TRUE(h->viewMenuButton()->isHidden());
  EXPECT_FALSE(grid->doneButton()) << "the grid's own Done stays away in the launcher style";
  const QRectF done = h->doneButton()->frame();
  EXPECT_DOUBLE_EQ(done.right(), 763 - 20) << "at the row's trailing end";
  EXPECT_DOUBLE_EQ(done.center().y(), LauncherSearchHeaderView::kRowHeight / 2);
  EXPECT_LE(h->searchField()->frame().right() + 12, done.left()) << "the field leaves it room";

  // Typed text takes its place (the view menu does not come back meanwhile either).
  search(QStringLiteral("M"), {});
  EXPECT_FALSE(h->doneButton());
  search(QString(), {});
  ASSERT_TRUE(h->doneButton());

  // A click on it ends the mode, and the view menu is back.
  click(h->doneButton()->convertPointTo(h->doneButton()->bounds().center(), nullptr));
  EXPECT_EQ(hub->exits, 1);
  EXPECT_FALSE(hub->on);
  EXPECT_FALSE(h->doneButton());
  EXPECT_FALSE(h->viewMenuButton()->isHidden());
}

TEST_F(CompactContentAreaTest, TheHeadersCompletionFollowsTheTextAsTypedAheadOfTheSearch) {
  settings->setMacOSLauncherStyle(true);
  show({21, 21}, kCompact);
  const AppInfo mail = tile(QStringLiteral("Mail")), maps = tile(QStringLiteral("Maps"));
  grid->services().searchResults = [mail, maps](const QString& q) {
    QList<AppInfo> found;
    for (const AppInfo& app : {mail, maps}) {
      if (!q.isEmpty() && app.name.startsWith(q, Qt::CaseInsensitive)) found << app;
    }
    return found;
  };
  grid->setSearchText(QStringLiteral("Ma"));
  layoutNow();
  LauncherSearchHeaderView* h = header();
  ASSERT_TRUE(h && h->completionModel() && h->completionOverlay());
  const QString open = QStringLiteral("Open");
  // The field holds "p" back from the search: the completion is for what the user sees typed.
  h->completionModel()->setLiveText(QStringLiteral("Map"));
  EXPECT_EQ(h->completionOverlay()->shownCompletion(), (LauncherSearchCompletion{QStringLiteral("s"), open}));
  h->completionModel()->setLiveText(QStringLiteral("Mx"));
  EXPECT_EQ(h->completionOverlay()->shownCompletion(),
            (LauncherSearchCompletion{QString(), QStringLiteral("Search in App Store")}));
  // With the text caught up, the keyboard's selected result is the one completed.
  h->completionModel()->setLiveText(QStringLiteral("Ma"));
  EXPECT_EQ(h->completionOverlay()->shownCompletion(), (LauncherSearchCompletion{QStringLiteral("il"), open}));
  grid->mutableState().selectedAppIndex = 1;
  EXPECT_EQ(h->completionOverlay()->shownCompletion(), (LauncherSearchCompletion{QStringLiteral("ps"), open}));
  grid->mutableState().selectionBelongsToSearch = false;
  EXPECT_EQ(h->completionOverlay()->shownCompletion(), (LauncherSearchCompletion{QStringLiteral("il"), open}))
      << "a selection of the grid's tiles is not a result";
}

TEST_F(CompactContentAreaTest, TheLauncherStyleOffersTheAppStoreForTheTextAsTyped) {
  settings->setMacOSLauncherStyle(true);
  show({21, 21}, kCompact);
  QStringList queries;
  grid->services().openAppStoreSearch = [&queries](const QString& q) { queries << q; };
  // The header's field hands the text on as typed, blank and capital included.
  search(QStringLiteral("Pages "), {});
  kit::View* row = grid->searchResultsEmptyView();
  ASSERT_TRUE(dynamic_cast<LauncherAppStoreSearchRow*>(row));
  EXPECT_EQ(row->frame(), QRectF(10, 16, 763 - 20, 56));
  click(row->convertPointTo(QPointF(200, 28), nullptr));
  EXPECT_EQ(queries, QStringList{QStringLiteral("Pages ")});
}

// The store row shows the App Store application's icon, as the workspace gives it for the bundle,
// in the 36-point square before its title; without an App Store that square stays clear. Both
// forms of the results (tiles and list) make the same row.
TEST_F(CompactContentAreaTest, TheStoreRowShowsTheAppStoresIcon) {
  settings->setMacOSLauncherStyle(true);
  const QString store = QStringLiteral("/System/Applications/App Store %1.app").arg(QUuid::createUuid().toString());
  // The workspace's icon of the bundle, as the icon cache holds it once it was asked.
  QImage storeIcon(64, 64, QImage::Format_ARGB32_Premultiplied);
  storeIcon.fill(QColor(0, 120, 255));
  IconCache::shared().store(store, storeIcon);
  const auto drawn = [](kit::View& row) {
    QImage image(row.bounds().size().toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    row.draw(painter);
    painter.end();
    return image;
  };
  struct Case {
    const char* what;
    LauncherContentLayout layout;
    bool installed;
  };
  const Case cases[] = {{"tiles, installed", LauncherContentLayout::grid, true},
                        {"list, installed", LauncherContentLayout::list, true},
                        {"tiles, not installed", LauncherContentLayout::grid, false}};
  for (const Case& c : cases) {
    settings->setLauncherContentLayout(c.layout);
    backend.virtualClock().advance(0);
    show({21, 21}, kCompact);
    grid->services().appStoreApplicationPath = [&c, store] {
      return c.installed ? std::optional<QString>(store) : std::nullopt;
    };
    search(QStringLiteral("zzz"), {});
    auto* row = dynamic_cast<LauncherAppStoreSearchRow*>(grid->searchResultsEmptyView());
    ASSERT_NE(row, nullptr) << c.what;
    EXPECT_EQ(row->iconFrame(), QRectF(8.5, 10, 36, 36)) << c.what;
    const QImage seen = drawn(*row);
    const QColor middle = seen.pixelColor(row->iconFrame().center().toPoint());
    if (c.installed) {
      EXPECT_EQ(middle, QColor(0, 120, 255)) << c.what;
    } else {
      EXPECT_TRUE(row->icon().isNull()) << c.what;
      EXPECT_LT(middle.alpha(), 40) << c.what << ": only the row's faint plate";
    }
    grid->clearSearch();
  }
  IconCache::shared().pruneKeys(store);
}

TEST_F(CompactContentAreaTest, TheListFormOfTheResultsTakesTheKeyboardSelectionOnlyWhileKeysNavigate) {
  settings->setMacOSLauncherStyle(true);
  settings->setLauncherContentLayout(LauncherContentLayout::listAZ);
  backend.virtualClock().advance(0);  // the catalogue follows the new settings before the pages are set
  show({21, 21}, kCompact);
  QList<LauncherListRequest> requests;
  grid->services().makeLauncherList = [&requests](const LauncherListRequest& r) {
    requests << r;
    return std::make_shared<kit::View>();
  };
  grid->update();
  ASSERT_FALSE(requests.isEmpty());
  EXPECT_FALSE(requests.last().onMove) << "A-Z: rows are not dragged";
  ASSERT_TRUE(requests.last().selectionScope);
  EXPECT_FALSE(requests.last().selectionScope->folderId) << "the main grid's scope";

  const QList<AppInfo> results = catalogue->pages()[0].mid(0, 4);
  grid->mutableState().selectedAppIndex = 2;
  requests.clear();
  search(QStringLiteral("a"), results);
  ASSERT_FALSE(requests.isEmpty());
  LauncherListRequest r = requests.last();
  EXPECT_EQ(r.items.size(), 4);
  // Typing preselects the first result; the keys have not moved it.
  EXPECT_EQ(r.selectedIndex, 0);
  EXPECT_TRUE(r.isSelectionPreselect);
  EXPECT_TRUE(r.clipsToWindowCorners);
  EXPECT_FALSE(r.animatesChanges);
  EXPECT_FALSE(r.onMove);
  EXPECT_FALSE(r.selectionScope);
  grid->mutableState().isKeyboardNavigationActive = true;
  grid->mutableState().searchSelectionMovedByKeys = true;
  grid->mutableState().selectedAppIndex = 2;
  r = grid->searchResultsListRequest(results);
  EXPECT_EQ(r.selectedIndex, 2);
  EXPECT_FALSE(r.isSelectionPreselect);
  r.onSelect(results[1]);
  EXPECT_TRUE(calls.contains(QStringLiteral("launch ") + results[1].path + QStringLiteral(" recorded")));

  // Nothing found: the store row in the list's place.
  search(QStringLiteral("zz"), {});
  EXPECT_TRUE(dynamic_cast<LauncherAppStoreSearchRow*>(grid->searchResultsEmptyView()));
}

}  // namespace
