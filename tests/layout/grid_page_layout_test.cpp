// The arithmetic on layouts of tile keys: finding, inserting, reflowing, cutting into pages, the
// longest increasing subsequence and the normalisation against a new flat order.

#include "layout/app_grid_page_store.h"
#include "layout/grid_page_layout.h"
#include "layout_test_support.h"

#include <climits>
#include <gtest/gtest.h>
#include <random>

using namespace layout_test;

namespace {

// Checks layouts written as short text, where "A B | C" means two pages and each word is a tile
// key, so a whole arrangement can be compared in one line. The first half uses hand-made tables
// for single rules. The second half runs the layout code beside a slow step-by-step model on
// seeded random input and compares the pages. Reflowing underlies insertion, and normalising uses
// both, so a failure in an early test often explains failures in later ones. Very large layouts
// cover sizes the tables do not reach.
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
  // At capacity 3, putting X in front of "A B C | D E F | G" makes page 0 too long, so C moves to
  // the front of page 1, which in turn pushes F in front of G: "X A B | C D E | F G". Each key
  // that spills goes to the front of the next page, which keeps the reading order.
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
  // Page 1 holds four keys at capacity 3, so E spills into a new page. The two free places beside
  // A stay free, because filling them would pull keys backward.
  EXPECT_EQ(textOf(shortPages), "A | B C D | E");

  GridPageLayout withinCapacity = layoutFromText("A | | B C", 3);
  withinCapacity.reflow(0);
  // The two spaces between the bars are how the text form shows an empty page; reflowing does not
  // remove it.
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
  // The second argument decides what happens to a page that loses its last key: true keeps it as
  // an empty page, false drops it and moves later pages up by one.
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
  // The results are indices, not values: in 0, 3, 1, 2, 4 the longest rising run is 0, 1, 2, 4,
  // found at indices 0, 2, 3, 4. Among equally long answers the later one wins, so 4, 3, 2, 1
  // gives index 3.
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
  // The counts passed in already hold one A, so the next A becomes "A#2". This lets the numbering
  // continue from tiles counted earlier.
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

// Three apps share one path and differ only by their fresh ids, so the key of each must come from
// finding that very app in the list and counting the equal paths before it. The app with a new id
// is not found and gets no number.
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
  // A layout that ends in an empty page is a different arrangement from one without it, even
  // though both hold the same keys in the same order.
  EXPECT_NE(layoutFromText("A B | ", 3), layoutFromText("A B", 3)) << "an empty page counts";
}

TEST(Normalize, KeepsTheUsersArrangement) {
  // Case one: B leaves and X arrives between A and C. B stood on A's page, so X goes right after A
  // and fills the gap. Case two: nothing left between B and C, so X goes in front of C on page 1
  // instead. A pinned key does not count as a gap: with F pinned, X goes in front of B, and the
  // full page then pushes B on to the next.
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
    // Stays an empty function when the case has no placement, so the table also covers calls
    // without any lookup.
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
  // Reverses C to I, then drops G and adds N, giving A B I H F E D C J K L M N. That mixes moved,
  // removed and new keys in one call.
  std::reverse(shuffled.begin() + 2, shuffled.begin() + 9);
  shuffled.removeAt(4);
  shuffled.append("N");
  GridPageLayout layout = layoutFromText("A B | C D E F | G H I J | K L M", 4);
  AppGridPageStore::normalize(shuffled, {}, {}, layout);
  // With no pinned keys and no placements, reading the pages in order must give exactly the
  // requested order.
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
  // Index 8 is column 1 of page 0's second row, so moving down lands on column 1 of page 1, which
  // is 10 + 1 = 11. Index 13 is column 3 of page 1; moving up, page 0's last row ends at column 2,
  // so the move goes one row higher to index 3. No value means that the arrow leads nowhere.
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

// --- large and damaged layouts ---------------------------------------------------------------------
//
// The layout code streams overflow forward in one pass and lets a normalisation reflow once at the
// end. The reference below takes the steps as they are written, one insertion and one page-by-page
// cascade at a time (slow, and plain to check against the description); the layout code has to
// give the same pages on every input.

namespace {

namespace reference {

// The loop reads the page count afresh each round, so a page appended for the overflow is visited
// and cut as well. The limit is at least 1: with 0 a page would pass on all its keys and the loop
// would never end.
void reflow(GridPageLayout& layout, int from) {
  const int fits = std::max(layout.capacity, 1);
  for (qsizetype p = std::max(from, 0); p < layout.pages.size(); ++p) {
    if (layout.pages[p].size() <= fits) continue;
    const QStringList overflow = layout.pages[p].mid(fits);
    layout.pages[p] = layout.pages[p].first(fits);
    if (p + 1 < layout.pages.size()) {
      // The overflow goes in front of the next page's keys, because it came before them in reading
      // order.
      layout.pages[p + 1] = overflow + layout.pages[p + 1];
    } else {
      layout.pages.append(overflow);
    }
  }
}

// Returns before touching the pages when there are no keys; otherwise a page number past the end
// would leave an empty page behind. The page may be clamped to the page count itself, which means
// one new page. Only the target page and those after it are reflowed, so a crowded earlier page
// stays as it is.
void insert(GridPageLayout& layout, const QStringList& keys, int page, int slot) {
  if (keys.isEmpty()) return;
  const int target = std::clamp(page, 0, static_cast<int>(layout.pages.size()));
  if (target == layout.pages.size()) layout.pages.append(QStringList());
  const int at = std::clamp(slot, 0, static_cast<int>(layout.pages[target].size()));
  for (int i = 0; i < keys.size(); ++i) layout.pages[target].insert(at + i, keys[i]);
  reflow(layout, target);
}

// Keeps as many keys as possible where they are and moves the rest. It drops repeats, sets pinned
// keys aside, and finds the largest group of keys whose relative order is unchanged. All other
// unpinned keys are taken out, then the new order is walked from left to right and each missing
// run is inserted beside its nearest settled neighbours. Empty pages go last, so page numbers do
// not shift during the walk because a page ran empty.
void normalize(const QStringList& order, const QSet<QString>& candidates, const PlacementLookup& placement,
               GridPageLayout& layout) {
  // Each key at its first place only.
  QSet<QString> seen;
  QList<QStringList> pages;
  for (const QStringList& page : layout.pages) {
    QStringList firsts;
    for (const QString& key : page) {
      if (seen.contains(key)) continue;
      seen.insert(key);
      firsts.append(key);
    }
    // A page that was empty from the start is kept, while a page left empty because it held only
    // repeats is dropped.
    if (page.isEmpty() || !firsts.isEmpty()) pages.append(firsts);
  }
  layout.pages = pages;
  const QStringList flat = layout.flattened();

  // Only candidates that are actually in the layout count as pinned. One that is not laid out
  // stays in the target order and is placed like any new key.
  QSet<QString> pinned;
  for (const QString& key : flat) {
    if (candidates.contains(key)) pinned.insert(key);
  }
  QStringList target = order;
  target.removeIf([&](const QString& key) { return pinned.contains(key); });
  QStringList current = flat;
  current.removeIf([&](const QString& key) { return pinned.contains(key); });
  // Leaves before the final removal of empty pages, so an unchanged order keeps the pages the user
  // left empty.
  if (target == current) return;

  QStringList kept;
  QList<int> keptIndices;
  // Lists the surviving keys in their old order with their new positions. For "A B C | D E" and
  // the order A C D B E the positions are 0, 3, 1, 2, 4, whose longest rising run picks A, C, D
  // and E; only B has to move.
  for (const QString& key : flat) {
    if (target.contains(key)) {
      kept.append(key);
      keptIndices.append(static_cast<int>(target.indexOf(key)));
    }
  }
  QSet<QString> stable;
  for (int i : longestIncreasingSubsequence(keptIndices)) stable.insert(kept[i]);
  // The stable set grows as keys are inserted, but whether a key left its place is a question
  // about the start, so that state is copied here.
  const QSet<QString> startingStable = stable;
  const auto pageOf = [&](const QString& key) {
    int index = static_cast<int>(flat.indexOf(key));
    for (int p = 0; p < layout.pages.size(); ++p) {
      if (index < layout.pages[p].size()) return p;
      index -= static_cast<int>(layout.pages[p].size());
    }
    return -1;
  };
  // The starting pages must be recorded before the vacated keys are taken out, because the lookup
  // counts through the current page sizes.
  QHash<QString, int> startingPage;
  for (const QString& key : flat) startingPage.insert(key, pageOf(key));
  const auto vacated = [&](const QString& key) { return !startingStable.contains(key) && !pinned.contains(key); };
  // The first vacated key after `before` up to `end` (exclusive) in the starting order stood on
  // `before`'s page.
  const auto takesVacatedPlace = [&](const QString& before, qsizetype end) {
    // For "A B | C D" and the order A C D B, key B is placed after D. Nothing vacated follows D in
    // the old order, so the answer is false and B is appended to the last page.
    for (qsizetype i = flat.indexOf(before) + 1; i < end; ++i) {
      if (vacated(flat[i])) return startingPage[flat[i]] == startingPage[before];
    }
    return false;
  };

  // Removes both the keys that the order lacks and the keys that will be inserted again elsewhere.
  for (QStringList& page : layout.pages) page.removeIf([&](const QString& key) { return vacated(key); });
  const auto placed = [&](const QString& key) { return placement ? placement(key) : std::nullopt; };
  for (qsizetype x = 0; x < target.size();) {
    if (stable.contains(target[x])) {
      ++x;
      continue;
    }
    // A key with a requested position is inserted alone and counts as settled from then on, so
    // later keys can use it as a neighbour.
    if (const auto at = placed(target[x])) {
      insert(layout, {target[x]}, at->page, at->slot);
      stable.insert(target[x]);
      ++x;
      continue;
    }
    // Collects neighbouring unsettled keys, stopping at a settled key or one with a requested
    // position. Inserting them together keeps their order.
    qsizetype end = x + 1;
    while (end < target.size() && !stable.contains(target[end]) && !placed(target[end])) ++end;
    const QStringList run = target.mid(x, end - x);
    std::optional<QString> before;
    for (qsizetype i = x - 1; i >= 0 && !before; --i) {
      if (stable.contains(target[i])) before = target[i];
    }
    std::optional<QString> after;
    for (qsizetype i = end; i < target.size() && !after; ++i) {
      if (stable.contains(target[i])) after = target[i];
    }
    const auto inFront = [&](const QString& key) { return layout.position(key).value_or(GridPosition{}); };
    const auto rightAfter = [&](const QString& key) {
      const auto at = layout.position(key);
      return at ? GridPosition{at->page, at->slot + 1} : GridPosition{};
    };
    GridPosition at;
    // With no settled key before it, the run goes in front of the next settled one, or to the very
    // start when there is none.
    if (!before) {
      if (after) at = inFront(*after);
    } else if (!after) {
      if (flat.contains(*before) && takesVacatedPlace(*before, flat.size())) {
        at = rightAfter(*before);
      } else {
        // The huge slot is clamped on insertion to the end of the last page. The lower bound of 0
        // covers a layout without pages.
        at = {std::max(static_cast<int>(layout.pages.size()) - 1, 0), INT_MAX};
      }
    } else if (!layout.position(*before) || !flat.contains(*before)) {
      at = inFront(*after);
    } else {
      const qsizetype afterIndex = flat.indexOf(*after);
      // If the following key was not in the starting order its index is -1, and the search for a
      // gap then runs to the end of that order.
      at = takesVacatedPlace(*before, afterIndex < 0 ? flat.size() : afterIndex) ? rightAfter(*before) : inFront(*after);
    }
    insert(layout, run, at.page, at.slot);
    for (const QString& key : run) stable.insert(key);
    x = end;
  }
  layout.removeEmptyPages();
}

}  // namespace reference

// Keys from a small pool, so that layouts and orders share many, repeat some and miss some.
struct RandomLayouts {
  // The seed fixes the whole sequence of draws, so the seed printed with a failure is enough to
  // repeat that case.
  explicit RandomLayouts(unsigned seed) : random(seed) {}
  // Draws from 0 to n - 1, so n must be at least 1.
  int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }
  QString key() { return QStringLiteral("k%1").arg(below(pool)); }

  GridPageLayout layout() {
    GridPageLayout out;
    out.capacity = below(5);  // 0 reads as 1
    const int pages = below(6);
    for (int p = 0; p < pages; ++p) {
      QStringList page;
      // About one page in three may hold up to 11 keys whatever the capacity; the others hold at
      // most what fits. Both the overflowing and the quiet path get exercised.
      const int count = below(3) == 0 ? below(12) : below(std::max(out.capacity, 1) + 1);  // crowded now and then
      for (int i = 0; i < count; ++i) page.append(key());
      out.pages.append(page);
    }
    return out;
  }
  // The number drawn counts attempts, so an order without repeats can come out shorter than that.
  // It may also be empty.
  QStringList order(bool unique) {
    QStringList out;
    const int count = below(pool);
    for (int i = 0; i < count; ++i) {
      const QString k = key();
      if (!unique || !out.contains(k)) out.append(k);
    }
    return out;
  }

  std::mt19937 random;
  int pool = 14;
};

TEST(GridPageLayout, ReflowPushesACrowdedPageForwardInOnePass) {
  const struct {
    const char* label;
    const char* before;
    int capacity;
    int from;
    const char* after;
  } cases[] = {
      {"one crowded page at capacity 1 becomes pages of one", "A B C D", 1, 0, "A | B | C | D"},
      {"overflow fills short pages on its way", "A B C D E | F | | G", 2, 0, "A B | C D | E F | G"},
      {"overflow longer than a page passes full pages on", "A B C D E F G | H I | J", 2, 0, "A B | C D | E F | G H | I J"},
      {"a crowded later page alone", "A | B C D E | F", 2, 0, "A | B C | D E | F"},
      {"pages before the start stay crowded", "A B C | D E F", 2, 1, "A B C | D E | F"},
      {"the start past the end changes nothing", "A B C", 1, 4, "A B C"},
  };
  for (const auto& c : cases) {
    GridPageLayout layout = layoutFromText(c.before, c.capacity);
    layout.reflow(c.from);
    EXPECT_EQ(textOf(layout), c.after) << c.label;
  }

  // What a damaged stored layout holds: thousands of keys on one page of capacity 1.
  QStringList many;
  // A page-by-page cascade would copy the remaining keys at every step, about 20000 * 19999 / 2 or
  // 200 million copies.
  for (int i = 0; i < 20000; ++i) many.append(QString::number(i));
  GridPageLayout crowded{{many}, 1};
  crowded.reflow(0);
  ASSERT_EQ(crowded.pages.size(), many.size());
  EXPECT_EQ(crowded.flattened(), many);
  // This is the memory reserved by the page's list, not the layout's capacity. A page cut down
  // from the big list while keeping its storage would fail here.
  EXPECT_LT(crowded.pages.first().capacity(), 16) << "a page keeps no room of the crowd it once held";
}

TEST(GridPageLayout, RepeatedKeysAreReportedOnceInTheOrderFirstRepeated) {
  GridPageLayout layout = layoutFromText("A B | B A C | A | | C D", 3);
  // On page 1, B repeats first and then A, which leaves C. The lone A on page 2 is already
  // reported, so it adds nothing, and C comes last. The order follows the repeats, not the first
  // places.
  EXPECT_EQ(layout.removeRepeatedKeys(), (QStringList{"B", "A", "C"}));
  EXPECT_EQ(textOf(layout), "A B | C |  | D") << "a page of repeats only goes, an empty one stays";

  // Every key of a large page stands twice: each is reported once.
  QStringList many;
  for (int i = 0; i < 20000; ++i) many.append(QString::number(i));
  GridPageLayout twice{{many, many, many}, 35};
  EXPECT_EQ(twice.removeRepeatedKeys(), many);
  // The surviving page keeps all 20000 keys although the capacity is 35: removing repeats does not
  // reflow.
  EXPECT_EQ(twice.pages, QList<QStringList>{many});
}

TEST(GridPageLayout, ReflowAndInsertGiveThePagesOfTheCascade) {
  for (unsigned seed = 1; seed <= 400; ++seed) {
    RandomLayouts random(seed);
    GridPageLayout layout = random.layout();
    GridPageLayout expected = layout;
    // Ranges from -1 to 6 while a layout has at most five pages, so starts before the first page
    // and past the last are both drawn.
    const int from = random.below(8) - 1;
    layout.reflow(from);
    reference::reflow(expected, from);
    ASSERT_EQ(textOf(layout), textOf(expected)) << "reflow, seed " << seed;

    const QStringList keys = random.order(false).mid(0, random.below(6));
    // Pages run from -1 to 7 and slots from -2 to 11, which reaches the clamping at both ends. The
    // insertion works on the layout just reflowed, where pages before the start may still be
    // crowded.
    const int page = random.below(9) - 1, slot = random.below(14) - 2;
    layout.insert(keys, page, slot);
    reference::insert(expected, keys, page, slot);
    ASSERT_EQ(textOf(layout), textOf(expected)) << "insert, seed " << seed;
  }
}

TEST(Normalize, GivesThePagesOfTheStepsOneInsertionAtATime) {
  for (unsigned seed = 1; seed <= 3000; ++seed) {
    RandomLayouts random(seed);
    GridPageLayout layout = random.layout();
    // Orders free of repeats are drawn for every fifth seed; the others may name a key twice. Pins
    // come with every third seed and placements with every fourth, so all combinations occur
    // within 60 seeds.
    const QStringList order = random.order(seed % 5 == 0);  // now and then an order that repeats keys
    QSet<QString> pinned;
    if (seed % 3 == 0) pinned = {random.key(), random.key()};
    PlacementLookup placement;
    if (seed % 4 == 0) {
      // The key and its position are drawn once and stored in the lambda, so both implementations
      // get the same answer. The key may be missing from the order, and the page may lie past the
      // end.
      placement = [placed = random.key(), at = GridPosition{random.below(5), random.below(5)}](
                      const QString& key) -> std::optional<GridPosition> {
        return key == placed ? std::optional(at) : std::nullopt;
      };
    }
    GridPageLayout expected = layout;
    AppGridPageStore::normalize(order, pinned, placement, layout);
    reference::normalize(order, pinned, placement, expected);
    ASSERT_EQ(textOf(layout), textOf(expected))
        << "seed " << seed << ", order " << order.join(' ').toStdString();
    ASSERT_EQ(layout.capacity, expected.capacity) << seed;
  }
}

TEST(Normalize, ADamagedLayoutOfOneCrowdedPageKeepsTheInstalledTilesInItsOrder) {
  // The installed applications stand among thousands of unknown keys on one page of capacity 1.
  QStringList stored;
  QStringList installed;
  for (int i = 0; i < 30000; ++i) {
    stored.append(QStringLiteral("/unknown/%1").arg(i));
    if (i % 1000 == 0) installed.append(stored.last());
  }
  // Every thousandth stored key counts as installed, which gives 30 keys; the new one makes 31. It
  // stands at index 3, between known keys, so it needs a real insertion and not just an append.
  installed.insert(3, QStringLiteral("/Applications/New.app"));
  AppGridPageStore::ModeLayouts layouts =
      AppGridPageStore::layoutsFromStored({{AppGridPageStore::Mode::fullScreen, {1, {stored}}}});
  GridPageLayout& layout = layouts[AppGridPageStore::Mode::fullScreen];
  // Reading the stored layout already cuts the crowded page, so normalising starts from 30000
  // pages of one key each.
  EXPECT_EQ(layout.pages.size(), stored.size());
  AppGridPageStore::normalize(installed, {}, {}, layout);
  EXPECT_EQ(layout.flattened(), installed);
  // Removing the unknown keys empties nearly every page, and those pages must go as well, leaving
  // 31.
  EXPECT_EQ(layout.pages.size(), installed.size()) << "pages of one each";
}

TEST(AppsOrderedByKeys, TilesTheKeysLackFollowTheirNearestEarlierTile) {
  const struct {
    const char* label;
    const char* tiles;
    const char* keys;
    const char* result;
  } cases[] = {
      {"the keys' order", "A B C", "C A B", "C A B"},
      {"keys without a tile are skipped, a repeated key counts once", "A B", "B X B A", "B A"},
      {"a missing tile follows the tile before it", "A B C D", "D A C", "D A B C"},
      {"missing tiles in a row keep their order", "A B C D E", "E A", "E A B C D"},
      {"a missing first tile goes to the front", "A B C", "C B", "A C B"},
      {"no keys: the tiles' own order", "A B C", "", "A B C"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pathsOf(AppGridPageStore::appsOrderedByKeys(tiles(c.tiles), keysFromText(c.keys))),
              keysFromText(c.result))
        << c.label;
  }
  // A layout that lacks most tiles of a large catalogue.
  QList<AppInfo> many = numberedTiles(20000);
  // The tiles app0 to app4 have no listed tile before them, so they lead. Then come app19999 and
  // app5 in the keys' order, and app6 to app19998 follow app5, which puts app19998 last.
  const QList<AppInfo> ordered = AppGridPageStore::appsOrderedByKeys(many, {"app19999", "app5"});
  ASSERT_EQ(ordered.size(), many.size());
  EXPECT_EQ(ordered[0].path, "app0");
  EXPECT_EQ(ordered[5].path, "app19999") << "the missing first tiles lead, then the keys' order";
  EXPECT_EQ(ordered[6].path, "app5");
  EXPECT_EQ(ordered.last().path, "app19998");
}

}  // namespace
