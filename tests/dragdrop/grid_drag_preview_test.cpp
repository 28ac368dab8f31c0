// The drag preview of a paged grid on the virtual clock: the reorder timer and its speed gate, the
// waits for page switches and a folder's opening work, the provisional page, the landing and its
// stale end, the hand-over to a spring-loaded drag, and the cells the pages draw.

#include "dragdrop/grid_drag_preview.h"
#include "kit/test_backend.h"

#include <gtest/gtest.h>

namespace {

// "A B | C" is two pages; the apps have the keys as paths.
QList<QStringList> pagesOf(const QString& text) {
  QList<QStringList> pages;
  if (text.trimmed().isEmpty()) return pages;
  for (const QString& page : text.split(QLatin1Char('|'))) pages.append(page.split(QLatin1Char(' '), Qt::SkipEmptyParts));
  return pages;
}

QString textOf(const GridPageLayout& layout) {
  QStringList pages;
  for (const QStringList& page : layout.pages) pages.append(page.join(QLatin1Char(' ')));
  return pages.join(QStringLiteral(" | "));
}

AppInfo appAt(const QString& path) {
  AppInfo app;
  app.id = QUuid::createUuidV5(QUuid(), path);
  app.path = path;
  app.name = path;
  return app;
}

QString textOf(const QList<GridPageCell>& cells) {
  QStringList out;
  for (const GridPageCell& cell : cells) out.append(cell.item ? cell.item->path : QStringLiteral("_") + cell.gapKey);
  return out.join(QLatin1Char(' '));
}

class GridDragPreviewTest : public ::testing::Test {
 protected:
  GridDragPreviewTest() : preview(environment()) {}

  GridDragPreview::Environment environment() {
    GridDragPreview::Environment e;
    e.pointerLocation = [this] { return pointer; };
    return e;
  }

  // Seeds a drag of `dragged` (the first is the anchor) over `layout` of capacity `capacity`.
  void seed(const QString& layout, const QStringList& dragged, int capacity = 3) {
    GridDragPreview::Seed s;
    s.original.pages = pagesOf(layout);
    s.original.capacity = capacity;
    s.keys = dragged;
    s.anchorKey = dragged.first();
    s.sourcePage = s.original.position(dragged.first()).value_or(GridPosition{}).page;
    for (const QStringList& page : s.original.pages) {
      for (const QString& key : page) s.apps.append(appAt(key));
    }
    apps = s.apps;
    preview.seed(s);
  }

  QList<AppInfo> committedPage(const QString& text) {
    QList<AppInfo> page;
    for (const QString& key : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) page.append(appAt(key));
    return page;
  }

  void advance(double seconds) { backend.virtualClock().advance(seconds); }

  kit::TestBackend backend;
  QPointF pointer;
  QList<AppInfo> apps;
  GridDragPreview preview;
};

TEST_F(GridDragPreviewTest, AHoverReflowsOnceThePointerRestsForTheDelay) {
  seed("A B C | D E", {"A"});
  EXPECT_EQ(preview.pageCount(), 2);
  preview.updateHover(0, 2, GridHoverSide::after);  // behind C
  EXPECT_EQ(preview.pendingTarget(), (GridPreviewTarget{0, 2}));
  advance(0.049);
  EXPECT_FALSE(preview.preview()) << "nothing moves before the delay";
  advance(0.002);
  ASSERT_TRUE(preview.preview());
  EXPECT_EQ(textOf(*preview.preview()), "B C A | D E");
  EXPECT_EQ(preview.hoverTarget(), (GridPreviewTarget{0, 2}));

  // Hovering the shown target again with the pointer at rest arms nothing.
  preview.updateHover(0, 2, GridHoverSide::either);
  EXPECT_FALSE(preview.isReorderTimerArmed());
}

struct SideCase {
  const char* label;
  const char* layout;
  int page;
  int slot;
  GridHoverSide side;
  GridPreviewTarget target;
};

TEST_F(GridDragPreviewTest, TheTargetSlotFollowsTheSideOfTheHoveredTile) {
  const SideCase cases[] = {
      // Dragging B of "A B C D": the base page is A C D.
      {"before C", "A B C D", 0, 2, GridHoverSide::before, {0, 1}},
      {"after C", "A B C D", 0, 2, GridHoverSide::after, {0, 2}},
      {"either over C: the anchor shows before it", "A B C D", 0, 2, GridHoverSide::either, {0, 1}},
      {"either over A: the anchor shows after it", "A B C D", 0, 0, GridHoverSide::either, {0, 1}},
      {"over the dragged tile's own gap: the raw slot", "A B C D", 0, 1, GridHoverSide::after, {0, 1}},
      {"past the page's tiles: clamped to the base page", "A B C D", 0, 7, GridHoverSide::before, {0, 3}},
      {"a page that does not exist: slot 0", "A B C D", 3, 2, GridHoverSide::before, {3, 0}},
  };
  for (const SideCase& c : cases) {
    seed(c.layout, {"B"}, 4);
    preview.updateHover(c.page, c.slot, c.side);
    EXPECT_EQ(preview.pendingTarget(), c.target) << c.label;
  }
}

TEST_F(GridDragPreviewTest, AFastPointerPushesTheReorderBack) {
  seed("A B C | D E", {"A"});
  preview.updateHover(0, 2, GridHoverSide::after);
  // 10 points in 5 ms is 2000 points per second, well over 900 once smoothed in.
  for (int i = 1; i <= 12; ++i) {
    advance(0.005);
    pointer.rx() += 10;
    preview.updateHover(0, 2, GridHoverSide::after);
  }
  EXPECT_GT(preview.pointerSpeed(), GridDragPreview::kFastPointerSpeed);
  advance(0.049);
  EXPECT_FALSE(preview.preview()) << "each fast hover re-armed the 0.05 s timer";

  // At rest the same target keeps its armed timer.
  seed("A B C | D E", {"A"});
  preview.updateHover(0, 2, GridHoverSide::after);
  advance(0.03);
  preview.updateHover(0, 2, GridHoverSide::after);
  advance(0.021);
  EXPECT_TRUE(preview.preview()) << "a hover at rest did not push the timer back";
}

TEST_F(GridDragPreviewTest, TheReorderWaitsForPageSwitchesAndTheFoldersOpeningWork) {
  seed("A B C | D E", {"A"});
  bool inFlight = true;
  preview.isPagingInFlight = [&] { return inFlight; };
  preview.updateHover(0, 2, GridHoverSide::after);
  advance(0.2);
  EXPECT_FALSE(preview.preview()) << "held while the pager moves";
  inFlight = false;
  preview.extendPageSwitchEnd(backend.virtualClock().mediaTime() + 0.3);
  advance(0.25);
  EXPECT_FALSE(preview.preview()) << "held until the page switch ends";
  advance(0.15);
  EXPECT_TRUE(preview.preview());

  // The opening work holds it for at most 0.6 s, tested every 0.02 s.
  seed("A B C | D E", {"A"});
  preview.isPagingInFlight = nullptr;
  preview.isOpenWorkPending = [] { return true; };
  preview.updateHover(0, 2, GridHoverSide::after);
  advance(0.05 + 0.58);
  EXPECT_FALSE(preview.preview());
  advance(0.05);
  EXPECT_TRUE(preview.preview()) << "after 0.6 s the reflow goes ahead";
}

TEST_F(GridDragPreviewTest, ADropWhileAReorderIsPendingCommitsItFirst) {
  seed("A B C | D E", {"A"});
  preview.updateHover(1, 1, GridHoverSide::before);
  preview.commitPendingReorder();
  EXPECT_FALSE(preview.isReorderTimerArmed());
  ASSERT_TRUE(preview.compactedLayout());
  EXPECT_EQ(textOf(*preview.compactedLayout()), "B C | D A E");
}

TEST_F(GridDragPreviewTest, OnePageOnePastTheEndIsOfferedAndHoveringItMovesTheTilesThere) {
  seed("A B C | D E F", {"A"});
  EXPECT_TRUE(preview.ensurePage(1));
  EXPECT_TRUE(preview.ensurePage(2)) << "one past the last page";
  EXPECT_EQ(preview.provisionalPage(), 2);
  EXPECT_EQ(preview.pageCount(), 3);
  EXPECT_FALSE(preview.ensurePage(3)) << "a second page past the end";
  EXPECT_FALSE(preview.ensurePage(2)) << "the provisional page is not offered twice";
  EXPECT_FALSE(preview.ensurePage(-1));

  preview.reflow(2, 0);
  EXPECT_EQ(textOf(*preview.preview()), "B C | D E F | A");
  EXPECT_TRUE(preview.ensurePage(2)) << "the preview now has the page";
  preview.reflow(0, 0);
  EXPECT_EQ(textOf(*preview.preview()), "A B C | D E F");
  EXPECT_EQ(preview.pageCount(), 3) << "the provisional page stays offered";
  EXPECT_EQ(textOf(*preview.compactedLayout()), "A B C | D E F");

  preview.reset();
  EXPECT_FALSE(preview.ensurePage(0)) << "without a drag nothing is offered";
  EXPECT_EQ(preview.pageCount(), std::nullopt);
}

TEST_F(GridDragPreviewTest, TheLandingShowsTheDroppedPagesUntilItsEndAndAStaleEndDoesNothing) {
  seed("A B C | D E F | G", {"A"});
  for (int page = 0; page < 3; ++page) preview.pageContent(page);
  preview.reflow(2, 1);
  ASSERT_EQ(textOf(*preview.preview()), "B C | D E F | G A");
  preview.land();
  EXPECT_FALSE(preview.isActive());
  EXPECT_EQ(preview.pageContent(0).landingKeys(), QStringList({"B", "C"}));
  EXPECT_EQ(preview.pageContent(2).landingKeys(), QStringList({"G", "A"}));
  // Until the store's change arrives the landed order draws; a page whose committed order
  // already equals it draws from the committed apps.
  EXPECT_EQ(textOf(preview.buildPreviewPages(2, committedPage("G"))), "G A");
  EXPECT_EQ(textOf(preview.buildPreviewPages(0, committedPage("B C"))), "B C");

  // A drop whose compacted layout has fewer pages clears the landing keys past its end.
  seed("A | B | C", {"C"});
  preview.reflow(1, 1);
  const int tokenBefore = preview.landingToken();
  preview.land();
  EXPECT_EQ(preview.pageContent(2).landingKeys(), std::nullopt);
  EXPECT_EQ(preview.pageContent(1).landingKeys(), QStringList({"B", "C"}));

  // A new drag before the first landing's end: the old end does nothing to the new landing.
  advance(0.3);
  seed("X Y", {"X"});
  preview.reflow(0, 1);
  preview.land();
  const int newToken = preview.landingToken();
  EXPECT_GT(newToken, tokenBefore + 1);
  advance(0.25);  // the first landing's end falls due here
  EXPECT_EQ(preview.pageContent(0).landingKeys(), QStringList({"Y", "X"})) << "the stale end did nothing";
  advance(0.3);
  EXPECT_EQ(preview.pageContent(0).landingKeys(), std::nullopt);
  EXPECT_TRUE(preview.landingItems().isEmpty());
}

TEST_F(GridDragPreviewTest, TheSourcePageDrawsTheAnchorTileEvenWhenThePreviewMovedIt) {
  seed("A B C | D E", {"A", "C"});
  preview.pageContent(0);
  preview.pageContent(1);
  preview.reflow(1, 1);
  EXPECT_EQ(textOf(*preview.preview()), "B | D A C | E");
  // Page 0 keeps the anchor as an item, appended last; page 1 shows the anchor as a gap, C too.
  EXPECT_EQ(textOf(preview.buildPreviewPages(0, committedPage("A B C"))), "B A");
  EXPECT_EQ(textOf(preview.buildPreviewPages(1, committedPage("D E"))), "D _A _C");
  // Hit testing leaves the dragged tiles out and keeps their slots counted.
  const auto shown = preview.shownItems(1, committedPage("D E"));
  ASSERT_EQ(shown.size(), 1);
  EXPECT_EQ(shown[0].first, 0);
  // Seeded without a preview: the committed tiles draw, the dragged ones are not hit.
  seed("A B C | D E", {"B"});
  EXPECT_EQ(textOf(preview.buildPreviewPages(0, committedPage("A B C"))), "A B C");
  const auto seeded = preview.shownItems(0, committedPage("A B C"));
  ASSERT_EQ(seeded.size(), 2);
  EXPECT_EQ(seeded[1].first, 2);
}

TEST_F(GridDragPreviewTest, ASpringDragTakesTheCommittedArrangementWithGaps) {
  seed("A B C | D E", {"A"});
  preview.reflow(1, 0);
  bool rehovered = false;
  preview.resetForSpringDrag(QStringList{"A", "D"}, [&] { rehovered = true; });
  EXPECT_EQ(preview.sourcePage(), -1);
  EXPECT_EQ(preview.keys(), QStringList({"A", "D"}));
  EXPECT_EQ(textOf(*preview.preview()), "A B C | D E");
  EXPECT_EQ(preview.hoverTarget(), std::nullopt);
  preview.pageContent(0);
  EXPECT_EQ(textOf(preview.buildPreviewPages(0, committedPage("A B C"))), "_A B C");
  preview.rehover();
  EXPECT_TRUE(rehovered);

  // The same keys over a live preview leave it as it is.
  preview.reflow(0, 2);
  const GridPageLayout shown = *preview.preview();
  preview.resetForSpringDrag(std::nullopt, nullptr);
  EXPECT_EQ(*preview.preview(), shown);
}

TEST_F(GridDragPreviewTest, APageRerendersOnlyWhenItsKeysChange) {
  seed("A B C | D E F", {"E"});
  preview.pageContent(0);
  preview.pageContent(1);
  QList<int> changedPages;
  const int token = preview.observe([&](const GridDragPreviewChange& change) {
    if (change.kind == GridDragPreviewChange::Kind::pageKeys) changedPages.append(change.page);
  });
  preview.reflow(1, 0);
  EXPECT_EQ(changedPages, QList<int>({0, 1})) << "the first preview publishes every page";
  changedPages.clear();
  preview.reflow(1, 2);
  EXPECT_EQ(changedPages, QList<int>({1})) << "page 0's keys did not change";
  changedPages.clear();
  preview.reflow(1, 2);
  EXPECT_TRUE(changedPages.isEmpty());
  preview.removeObserver(token);
}

TEST_F(GridDragPreviewTest, ResetOnAnIdlePreviewTouchesOnlyTimersTargetsAndPointer) {
  int changes = 0;
  preview.observe([&](const GridDragPreviewChange&) { ++changes; });
  preview.extendPageSwitchEnd(5);
  preview.reset();
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(preview.pageSwitchEndTime(), 5);
  EXPECT_FALSE(preview.isActive());
  preview.updateHover(0, 0, GridHoverSide::before);
  EXPECT_FALSE(preview.isReorderTimerArmed()) << "no hover without a drag";
}

TEST(GridPageCellIdentity, AGapKeepsItsKeyAndAnItemItsUpperCaseId) {
  const QString folderKey = QStringLiteral("folder_") + QUuid::createUuid().toString(QUuid::WithoutBraces);
  EXPECT_EQ((GridPageCell{std::nullopt, folderKey}.identity()), QStringLiteral("g") + folderKey);
  AppInfo app = appAt("/Applications/A.app");
  EXPECT_EQ((GridPageCell{app, {}}.identity()), QStringLiteral("i") + app.id.toString(QUuid::WithoutBraces).toUpper());
}

TEST(GridDragPreviewLanding, ALandingKeyOfARepeatResolvesToItsPathInTheCommittedPage) {
  kit::TestBackend backend;
  GridDragPreview preview;
  GridDragPreview::Seed s;
  s.original.pages = {{"P", "P#2"}};
  s.original.capacity = 4;
  s.keys = {"P#2"};
  s.anchorKey = "P#2";
  preview.seed(s);  // no apps: the landing finds its tiles in the committed page
  preview.reflow(0, 0);
  preview.land();
  const QList<GridPageCell> cells = preview.buildPreviewPages(0, {appAt("Q"), appAt("P")});
  EXPECT_EQ(textOf(cells), "P P");
  EXPECT_TRUE(preview.buildPreviewPages(0, {appAt("Q")}).isEmpty()) << "keys that resolve to nothing are skipped";
}

}  // namespace
