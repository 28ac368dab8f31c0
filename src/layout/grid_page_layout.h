#pragma once
// A paged arrangement of tile keys: the pages the user sees, where a page may hold fewer keys than
// fit on it (a gap the user left) and never holds a placeholder. The arithmetic on it (finding,
// removing, inserting, pushing overflow forward) keeps each page within `capacity` and never
// moves a key to an earlier page.

#include "catalogue/app_info.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <optional>

// A place in a layout: page and slot within the page, both counted from 0.
struct GridPosition {
  int page = 0;
  int slot = 0;
  friend bool operator==(const GridPosition&, const GridPosition&) = default;
};

// Where a tile key that is about to be placed should go, when the caller knows.
using PlacementLookup = std::function<std::optional<GridPosition>(const QString& key)>;

struct GridPageLayout {
  QList<QStringList> pages;
  int capacity = 1;  // keys one page can show; always at least 1

  friend bool operator==(const GridPageLayout&, const GridPageLayout&) = default;

  // The first occurrence of `key`, scanning pages and slots in order.
  std::optional<GridPosition> position(const QString& key) const;
  // Removes every occurrence of `keys`; the other keys keep their order.
  void removeItems(const QSet<QString>& keys, bool keepEmptyPages);
  // Inserts `keys` in order at (page, slot) and reflows from that page. The page is clamped to
  // 0...page count (a page at or past the end is one new last page); the slot to the page's
  // length. An empty list changes nothing.
  void insert(const QStringList& keys, int page, int slot);
  // Moves the keys beyond `capacity` to the front of the next page, page by page from
  // `fromPage` on, adding one page at the end when the last one overflows.
  void reflow(int fromPage);
  void removeEmptyPages();
  // Keeps every key at its first place only (a key stands in a layout once); a page that held
  // nothing but repeats goes too. Returns the keys that were repeated, once each.
  QStringList removeRepeatedKeys();
  // The keys page by page, in order.
  QStringList flattened() const;
};

// Consecutive pages of `size` elements, the last one shorter; no pages for an empty list. A size
// below 1 counts as 1.
template <typename T>
QList<QList<T>> chunked(const QList<T>& items, int size) {
  size = std::max(size, 1);
  QList<QList<T>> pages;
  pages.reserve((items.size() + size - 1) / size);
  for (qsizetype start = 0; start < items.size(); start += size) pages.append(items.mid(start, size));
  return pages;
}

// The indices of one longest strictly increasing subsequence of `values`, ascending. Which of
// several equally long ones is chosen decides which tiles keep their place, so the choice is
// fixed: patience sorting with a binary search for the first tail not below each value.
QList<int> longestIncreasingSubsequence(const QList<int>& values);

// The key of each tile in a layout: its path, with "#2", "#3", ... appended to the second and
// later tiles of one path. `occurrences` counts the paths seen so far and is updated.
QStringList tileKeys(const QList<AppInfo>& tiles, QHash<QString, int>& occurrences);
// The keys of one list, numbered afresh.
QStringList tileKeys(const QList<AppInfo>& tiles);
// The key of `app` within `apps` (the grid or folder that holds it), numbered as the store numbers
// a repeated path; the app's path when the list does not hold it.
QString gridLayoutKey(const AppInfo& app, const QList<AppInfo>& apps);

// An arrow key's direction in a grid of tiles.
enum class GridArrowDirection { left, right, up, down };

// Where an arrow key moves a selection in a grid cut into pages: `current` counts across all
// pages as one list, `pageCounts` holds the tiles of each page in order, `columns` is at least 1.
// Left and right run through the whole list across page edges; up and down move a row, and from
// a page's first or last row reach the same column of the neighbouring page (its nearest tile
// when that row is shorter). None at an edge, without pages, or for an index outside them.
std::optional<int> pagedGridNavigationIndex(int current, GridArrowDirection direction, const QList<int>& pageCounts,
                                            int columns);
