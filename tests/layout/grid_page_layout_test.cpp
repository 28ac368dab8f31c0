// The arithmetic on layouts of tile keys: finding, inserting, reflowing, cutting into pages, the
// longest increasing subsequence and the normalisation against a new flat order.

#include "layout/app_grid_page_store.h"
#include "layout/grid_page_layout.h"
#include "layout_test_support.h"

#include <gtest/gtest.h>

using namespace layout_test;

namespace {

TEST(GridPageLayout, PositionFindsTheFirstOccurrence) {
  const GridPageLayout layout = layoutFromText("A B | C | D E", 3);
  EXPECT_EQ(layout.position("D"), (GridPosition{2, 0}));
  EXPECT_EQ(layout.position("C"), (GridPosition{1, 0}));
  EXPECT_EQ(layout.position("X"), std::nullopt);
}

struct InsertCase {
  const char* label;
  const char* before;
  const char* keys;
  int page;
  int slot;
  const char* after;
};

TEST(GridPageLayout, InsertClampsAndReflowsForward) {
  const InsertCase cases[] = {
      {"empty list changes nothing, even past the end", "A B | C", "", 5, 0, "A B | C"},
      {"a page past the end is one new page", "A B | C", "X Y", 5, 0, "A B | C | X Y"},
      {"a negative slot is slot 0", "A B | C", "X", 1, -3, "A B | X C"},
      {"a slot past the end follows the last key", "A B | C", "X", 1, 9, "A B | C X"},
      {"a negative page is page 0", "A B | C", "X", -2, 1, "A X B | C"},
      {"overflow cascades page by page", "A B C | D E F | G", "X", 0, 0, "X A B | C D E | F G"},
      {"the last page overflows into a new one", "A B C", "X", 0, 0, "X A B | C"},
      {"into no pages at all", "", "X Y Z W", 0, 0, "X Y Z | W"},
  };
  for (const auto& c : cases) {
    GridPageLayout layout = layoutFromText(c.before, 3);
    layout.insert(keysFromText(c.keys), c.page, c.slot);
    EXPECT_EQ(textOf(layout), c.after) << c.label;
    EXPECT_EQ(layout.capacity, 3) << c.label;
  }
}

TEST(GridPageLayout, ReflowNeverMovesKeysBackward) {
  GridPageLayout shortPages = layoutFromText("A | B C D E", 3);
  shortPages.reflow(0);
  EXPECT_EQ(textOf(shortPages), "A | B C D | E");

  GridPageLayout withinCapacity = layoutFromText("A | | B C", 3);
  withinCapacity.reflow(0);
  EXPECT_EQ(textOf(withinCapacity), "A |  | B C");

  GridPageLayout fromLaterPage = layoutFromText("A B C D | E", 3);
  fromLaterPage.reflow(1);
  EXPECT_EQ(textOf(fromLaterPage), "A B C D | E") << "pages before the start are left alone";

  GridPageLayout zeroCapacity = layoutFromText("A B", 0);
  zeroCapacity.reflow(0);
  EXPECT_EQ(textOf(zeroCapacity), "A | B") << "a capacity of 0 reflows as 1 and ends";
}

TEST(GridPageLayout, RemoveItemsKeepsOrEmptiesPages) {
  GridPageLayout kept = layoutFromText("A B | C | D", 3);
  kept.removeItems({"C", "A"}, true);
  EXPECT_EQ(textOf(kept), "B |  | D");
  GridPageLayout dropped = layoutFromText("A B | C | D", 3);
  dropped.removeItems({"C"}, false);
  EXPECT_EQ(textOf(dropped), "A B | D");
}

TEST(Chunked, CutsIntoPagesOfTheSize) {
  const auto pages = chunked(numberedTiles(43), 21);
  EXPECT_EQ(pageSizes(pages), (QList<int>{21, 21, 1}));
  EXPECT_TRUE(chunked(QList<AppInfo>(), 21).isEmpty());
  EXPECT_EQ(chunked(keysFromText("A B C"), 0).size(), 3) << "a size below 1 counts as 1";
}

TEST(LongestIncreasingSubsequence, PicksTheSubsequenceTheStepsDefine) {
  const std::pair<QList<int>, QList<int>> cases[] = {
      {{}, {}},
      {{0, 3, 1, 2, 4}, {0, 2, 3, 4}},
      {{3, 1, 2}, {1, 2}},
      {{2, 2, 2}, {2}},  // strictly increasing: equal values replace each other
      {{4, 3, 2, 1}, {3}},
      {{0, 1, 2}, {0, 1, 2}},
  };
  for (const auto& [values, indices] : cases) EXPECT_EQ(longestIncreasingSubsequence(values), indices) << values.size();
}

TEST(TileKeys, NumberRepeatedPaths) {
  EXPECT_EQ(tileKeys(tiles("A B A A")), (QStringList{"A", "B", "A#2", "A#3"}));
  EXPECT_TRUE(tileKeys(QList<AppInfo>()).isEmpty());
  QHash<QString, int> counts{{"A", 1}};
  EXPECT_EQ(tileKeys(tiles("A"), counts), QStringList{"A#2"});
}

struct NormalizeCase {
  const char* label;
  const char* layout;
  const char* order;
  QSet<QString> pinned;
  std::optional<std::pair<QString, GridPosition>> placement;
  const char* result;
};

TEST(GridLayoutKey, NumbersARepeatedPathAsTheStoreDoes) {
  const auto app = [](const char* path) {
    AppInfo a;
    a.id = QUuid::createUuid();
    a.path = QString::fromLatin1(path);
    return a;
  };
  const AppInfo first = app("/P.app");
  const AppInfo other = app("/Q.app");
  const AppInfo second = app("/P.app");
  const AppInfo third = app("/P.app");
  const QList<AppInfo> list{first, other, second, third};
  EXPECT_EQ(gridLayoutKey(first, list), "/P.app");
  EXPECT_EQ(gridLayoutKey(other, list), "/Q.app");
  EXPECT_EQ(gridLayoutKey(second, list), "/P.app#2");
  EXPECT_EQ(gridLayoutKey(third, list), "/P.app#3");
  EXPECT_EQ(gridLayoutKey(app("/P.app"), list), "/P.app") << "an app the list does not hold: its path";
}

TEST(GridPageLayout, EqualityComparesCapacityAndEveryPage) {
  EXPECT_EQ(layoutFromText("A B | C", 3), layoutFromText("A B | C", 3));
  EXPECT_NE(layoutFromText("A B | C", 3), layoutFromText("A B | C", 4));
  EXPECT_NE(layoutFromText("A B | C", 3), layoutFromText("A B C", 3));
  EXPECT_NE(layoutFromText("A B | ", 3), layoutFromText("A B", 3)) << "an empty page counts";
}

TEST(Normalize, KeepsTheUsersArrangement) {
  const NormalizeCase cases[] = {
      {"a new key takes the place of a removed one", "A B C | D E", "A X C D E", {}, {}, "A X C | D E"},
      {"nothing vacated: in front of the next stable key", "A B | C D", "A B X C D", {}, {}, "A B | X C D"},
      {"a moved key goes in front of the next stable key", "A B C | D E", "A C D B E", {}, {}, "A C | D B E"},
      {"a new last key goes to the last page", "A B C | D", "A B C D Y", {}, {}, "A B C | D Y"},
      {"an empty layout is filled from (0, 0)", "", "A B C D E F G", {}, {}, "A B C | D E F | G"},
      {"an unchanged order leaves even empty pages", "A B | | C", "A B C", {}, {}, "A B |  | C"},
      {"a key the order lacks goes, with its page", "A B C | D", "A B C", {}, {}, "A B C"},
      {"a new first key goes to the front", "A B | C", "X A B C", {}, {}, "X A B | C"},
      {"a replacement stays on the page of the key it replaces", "A B | C D", "A X C D", {}, {}, "A X | C D"},
      {"a replacement at the end stays on that page too", "A B | C D", "A X", {}, {}, "A X"},
      {"vacated place on another page: append", "A B | C D", "A C D B", {}, {}, "A | C D B"},
      {"pinned keys stay although the order lacks them", "A F B | C", "A B C", {"F"}, {}, "A F B | C"},
      {"pinned keys stay although the order moves them", "A F B | C", "F A B C", {"F"}, {}, "A F B | C"},
      {"pinned keys only shift around insertions", "A F B | C", "A X B C", {"F"}, {}, "A F X | B C"},
      {"pinned candidates not laid out are placed normally", "A B", "A B F", {"F"}, {}, "A B F"},
      {"a placement puts the key there", "A B C | D E", "A B C D E N", {}, {{"N", {1, 0}}}, "A B C | N D E"},
      {"a placement past the end makes a new page", "A B C | D E", "A B C D E N", {}, {{"N", {9, 9}}},
       "A B C | D E | N"},
      {"a repeated key keeps its first place only", "A B | A C", "A B C", {}, {}, "A B | C"},
      {"a repeat on the same page goes too", "A B A | C", "A B C", {}, {}, "A B | C"},
      {"a page of repeats only goes with them", "A | B | A", "A B", {}, {}, "A | B"},
      {"a repeated key that moves is placed once", "A B | C A", "B C A", {}, {}, "B | C A"},
      {"a repeated pinned key keeps its first place only", "F A | F B", "A B", {"F"}, {}, "F A | B"},
  };
  for (const auto& c : cases) {
    GridPageLayout layout = layoutFromText(c.layout, 3);
    PlacementLookup lookup;
    if (c.placement) {
      lookup = [p = *c.placement](const QString& key) -> std::optional<GridPosition> {
        return key == p.first ? std::optional(p.second) : std::nullopt;
      };
    }
    AppGridPageStore::normalize(keysFromText(c.order), c.pinned, lookup, layout);
    EXPECT_EQ(textOf(layout), c.result) << c.label;
    EXPECT_EQ(layout.capacity, 3) << c.label;
  }
}

TEST(Normalize, FollowsAnyReorderWithoutLosingOrDuplicatingKeys) {
  const QStringList order = keysFromText("A B C D E F G H I J K L M");
  QStringList shuffled = order;
  std::reverse(shuffled.begin() + 2, shuffled.begin() + 9);
  shuffled.removeAt(4);
  shuffled.append("N");
  GridPageLayout layout = layoutFromText("A B | C D E F | G H I J | K L M", 4);
  AppGridPageStore::normalize(shuffled, {}, {}, layout);
  EXPECT_EQ(layout.flattened(), shuffled);
  for (const QStringList& page : layout.pages) EXPECT_LE(page.size(), 4);
}

}  // namespace

namespace {

struct NavigationCase {
  int from;
  GridArrowDirection direction;
  QList<int> counts;
  std::optional<int> to;
};

// Pages of 10 and 4 tiles in 7 columns: page 0 holds 0...6 and 7...9, page 1 holds 10...13.
TEST(PagedGridNavigationIndex, MovesByRowsAndAcrossPageEdges) {
  using D = GridArrowDirection;
  const QList<int> two{10, 4};
  const NavigationCase cases[] = {
      {2, D::down, two, 9},          // below a short row: the page's last tile
      {5, D::down, two, 9},
      {8, D::down, two, 11},         // last row: same column of the next page
      {9, D::down, two, 12},
      {12, D::down, two, std::nullopt},
      {8, D::up, two, 1},
      {3, D::up, two, std::nullopt},
      {11, D::up, two, 8},           // first row: same column of the previous page's last row
      {13, D::up, two, 3},           // that row has no column 3: the row above it
      {9, D::right, two, 10},        // left and right run through page edges
      {10, D::left, two, 9},
      {13, D::right, two, std::nullopt},
      {0, D::left, two, std::nullopt},
      {0, D::down, {7, 7}, 7},       // a full page's last row is its first too
      {6, D::down, {3, 2}, std::nullopt} /* outside the pages */,
      {-1, D::right, two, std::nullopt},
      {0, D::right, {}, std::nullopt},
      {1, D::down, {3, 2}, 4},       // next page shorter than the column: its last tile
  };
  for (const NavigationCase& c : cases) {
    EXPECT_EQ(pagedGridNavigationIndex(c.from, c.direction, c.counts, 7), c.to)
        << "from " << c.from << " direction " << static_cast<int>(c.direction);
  }
}

}  // namespace
