// The layout type's arithmetic and the normalisation that carries a user's arrangement over to a
// new flat order of tiles.

#include "layout/grid_page_layout.h"

#include "layout/app_grid_page_store.h"

#include <climits>

std::optional<GridPosition> GridPageLayout::position(const QString& key) const {
  for (int p = 0; p < pages.size(); ++p) {
    const qsizetype slot = pages[p].indexOf(key);
    if (slot >= 0) return GridPosition{p, static_cast<int>(slot)};
  }
  return std::nullopt;
}

void GridPageLayout::removeItems(const QSet<QString>& keys, bool keepEmptyPages) {
  if (keys.isEmpty()) return;
  for (QStringList& page : pages) page.removeIf([&](const QString& key) { return keys.contains(key); });
  if (!keepEmptyPages) removeEmptyPages();
}

void GridPageLayout::insert(const QStringList& keys, int page, int slot) {
  if (keys.isEmpty()) return;
  const int target = std::clamp(page, 0, static_cast<int>(pages.size()));
  if (target == pages.size()) pages.append(QStringList());
  QStringList& onPage = pages[target];
  const int at = std::clamp(slot, 0, static_cast<int>(onPage.size()));
  for (int i = 0; i < keys.size(); ++i) onPage.insert(at + i, keys[i]);
  reflow(target);
}

void GridPageLayout::reflow(int fromPage) {
  // A capacity below 1 would push keys forward for ever.
  const int fits = std::max(capacity, 1);
  for (qsizetype p = std::max(fromPage, 0); p < pages.size(); ++p) {
    if (pages[p].size() <= fits) continue;
    const QStringList overflow = pages[p].mid(fits);
    pages[p].resize(fits);
    if (p + 1 < pages.size()) {
      pages[p + 1] = overflow + pages[p + 1];
    } else {
      pages.append(overflow);
    }
  }
}

void GridPageLayout::removeEmptyPages() {
  pages.removeIf([](const QStringList& page) { return page.isEmpty(); });
}

QStringList GridPageLayout::removeRepeatedKeys() {
  QSet<QString> seen;
  QStringList repeated;
  for (qsizetype p = 0; p < pages.size();) {
    QStringList& page = pages[p];
    const bool wasEmpty = page.isEmpty();
    page.removeIf([&](const QString& key) {
      if (!seen.contains(key)) {
        seen.insert(key);
        return false;
      }
      if (!repeated.contains(key)) repeated.append(key);
      return true;
    });
    if (page.isEmpty() && !wasEmpty) {
      pages.removeAt(p);
    } else {
      ++p;
    }
  }
  return repeated;
}

QStringList GridPageLayout::flattened() const {
  QStringList keys;
  for (const QStringList& page : pages) keys += page;
  return keys;
}

QList<int> longestIncreasingSubsequence(const QList<int>& values) {
  QList<int> tails;  // indices into values
  QList<int> predecessor(values.size(), -1);
  for (int i = 0; i < values.size(); ++i) {
    const auto at = std::lower_bound(tails.begin(), tails.end(), values[i],
                                     [&](int tail, int value) { return values[tail] < value; });
    const qsizetype position = at - tails.begin();
    if (position > 0) predecessor[i] = tails[position - 1];
    if (position == tails.size()) {
      tails.append(i);
    } else {
      tails[position] = i;
    }
  }
  QList<int> result;
  for (int i = tails.isEmpty() ? -1 : tails.last(); i >= 0; i = predecessor[i]) result.prepend(i);
  return result;
}

QStringList tileKeys(const QList<AppInfo>& tiles, QHash<QString, int>& occurrences) {
  QStringList keys;
  keys.reserve(tiles.size());
  for (const AppInfo& tile : tiles) {
    const int n = ++occurrences[tile.path];
    keys.append(n == 1 ? tile.path : tile.path + QLatin1Char('#') + QString::number(n));
  }
  return keys;
}

QStringList tileKeys(const QList<AppInfo>& tiles) {
  QHash<QString, int> occurrences;
  return tileKeys(tiles, occurrences);
}

QString gridLayoutKey(const AppInfo& app, const QList<AppInfo>& apps) {
  // Only the tiles up to the app's own count towards its number.
  QHash<QString, int> occurrences;
  for (const AppInfo& tile : apps) {
    const int n = ++occurrences[tile.path];
    if (tile.id == app.id) return n == 1 ? tile.path : tile.path + QLatin1Char('#') + QString::number(n);
  }
  return app.path;
}

void AppGridPageStore::normalize(const QStringList& order, const QSet<QString>& pinnedCandidates,
                                 const PlacementLookup& placement, GridPageLayout& layout) {
  // A key standing twice would keep both places (stable and pinned are sets of keys) and so show
  // its tile twice; its first place is the one that counts.
  layout.removeRepeatedKeys();
  const QStringList startingFlat = layout.flattened();

  QSet<QString> pinned;
  for (const QString& key : startingFlat) {
    if (pinnedCandidates.contains(key)) pinned.insert(key);
  }
  const auto unpinned = [&](const QStringList& keys) {
    if (pinned.isEmpty()) return keys;
    QStringList out;
    out.reserve(keys.size());
    for (const QString& key : keys) {
      if (!pinned.contains(key)) out.append(key);
    }
    return out;
  };
  const QStringList target = unpinned(order);
  if (target == unpinned(startingFlat)) return;

  QHash<QString, int> orderIndex;
  orderIndex.reserve(target.size());
  for (int i = 0; i < target.size(); ++i) orderIndex.insert(target[i], i);  // keeps the first index

  // The largest group of laid-out keys whose relative order already agrees with the target.
  QStringList kept;
  QList<int> keptIndices;
  for (const QString& key : startingFlat) {
    const auto it = orderIndex.constFind(key);
    if (it == orderIndex.cend()) continue;
    kept.append(key);
    keptIndices.append(*it);
  }
  QSet<QString> stable;
  for (int i : longestIncreasingSubsequence(keptIndices)) stable.insert(kept[i]);
  const QSet<QString> startingStable = stable;

  QHash<QString, int> flatIndex;
  QHash<QString, int> startingPage;
  for (int p = 0, i = 0; p < layout.pages.size(); ++p) {
    for (const QString& key : layout.pages[p]) {
      if (!flatIndex.contains(key)) {
        flatIndex.insert(key, i);
        startingPage.insert(key, p);
      }
      ++i;
    }
  }
  const auto isVacated = [&](const QString& key) { return !startingStable.contains(key) && !pinned.contains(key); };

  for (QStringList& page : layout.pages) {
    page.removeIf([&](const QString& key) { return !stable.contains(key) && !pinned.contains(key); });
  }

  const auto placedBy = [&](const QString& key) -> std::optional<GridPosition> {
    return placement ? placement(key) : std::nullopt;
  };
  const auto inFrontOf = [&](const QString& anchor) {
    return layout.position(anchor).value_or(GridPosition{});
  };
  // Whether the first key that left its place after `before` in the starting order (and before
  // `endIndex`) stood on `before`'s page: then a run takes that place, right after `before`.
  const auto takesVacatedPlace = [&](const QString& before, int endIndex) {
    const int beforePage = startingPage.value(before);
    for (int i = flatIndex.value(before) + 1; i < endIndex; ++i) {
      if (isVacated(startingFlat[i])) return startingPage.value(startingFlat[i]) == beforePage;
    }
    return false;
  };

  for (int x = 0; x < target.size();) {
    const QString& key = target[x];
    if (stable.contains(key)) {
      ++x;
      continue;
    }
    if (const auto at = placedBy(key)) {
      layout.insert({key}, at->page, at->slot);
      stable.insert(key);
      ++x;
      continue;
    }

    int end = x + 1;
    while (end < target.size() && !stable.contains(target[end]) && !placedBy(target[end])) ++end;
    const QStringList run = target.mid(x, end - x);

    // Every key before the run has been kept or placed by now, so the nearest one is the anchor.
    const std::optional<QString> before = x > 0 ? std::optional(target[x - 1]) : std::nullopt;
    std::optional<QString> after;
    for (int i = end; i < target.size(); ++i) {
      if (stable.contains(target[i])) {
        after = target[i];
        break;
      }
    }

    GridPosition at;
    bool append = false;
    if (!before) {
      if (after) at = inFrontOf(*after);
    } else {
      const auto beforePosition = layout.position(*before);
      const bool beforeWasLaidOut = flatIndex.contains(*before);
      const auto rightAfterBefore = [&] {
        return beforePosition ? GridPosition{beforePosition->page, beforePosition->slot + 1} : GridPosition{};
      };
      if (!after) {
        if (beforeWasLaidOut && takesVacatedPlace(*before, static_cast<int>(startingFlat.size()))) {
          at = rightAfterBefore();
        } else {
          append = true;
        }
      } else if (!beforePosition || !beforeWasLaidOut) {
        at = inFrontOf(*after);
      } else {
        const int endIndex = flatIndex.value(*after, static_cast<int>(startingFlat.size()));
        at = takesVacatedPlace(*before, endIndex) ? rightAfterBefore() : inFrontOf(*after);
      }
    }
    if (append) at = GridPosition{std::max(static_cast<int>(layout.pages.size()) - 1, 0), INT_MAX};

    layout.insert(run, at.page, at.slot);
    for (const QString& k : run) stable.insert(k);
    x = end;
  }
  layout.removeEmptyPages();
}

std::optional<int> pagedGridNavigationIndex(int current, GridArrowDirection direction, const QList<int>& pageCounts,
                                            int columns) {
  if (pageCounts.isEmpty()) return std::nullopt;
  columns = std::max(columns, 1);
  int total = 0;
  for (int count : pageCounts) total += std::max(count, 0);
  if (current < 0 || current >= total) return std::nullopt;

  switch (direction) {
    case GridArrowDirection::left:
      return current > 0 ? std::optional(current - 1) : std::nullopt;
    case GridArrowDirection::right:
      return current + 1 < total ? std::optional(current + 1) : std::nullopt;
    case GridArrowDirection::up:
    case GridArrowDirection::down:
      break;
  }

  // The page that holds the index; empty pages hold nothing and are passed over.
  int page = 0;
  int start = 0;
  while (current >= start + std::max(pageCounts[page], 0)) start += std::max(pageCounts[page++], 0);
  const int count = pageCounts[page];
  const int end = start + count;
  const int local = current - start;
  const int row = local / columns;
  const int column = local % columns;

  if (direction == GridArrowDirection::up) {
    if (local >= columns) return current - columns;
    if (page == 0) return std::nullopt;
    const int n = std::max(pageCounts[page - 1], 0);
    if (n == 0) return std::nullopt;
    const int last = n - 1;
    int candidate = (last / columns) * columns + column;
    if (candidate >= n) candidate = std::max(candidate - columns, 0);
    return start - n + std::min(last, candidate);
  }
  if (local + columns < count) return current + columns;
  // A shorter last row below without this column: its page's last tile.
  if (row < (count - 1) / columns) return end - 1;
  if (page + 1 >= pageCounts.size()) return std::nullopt;
  const int next = std::max(pageCounts[page + 1], 0);
  if (next == 0) return std::nullopt;
  return end + std::min(next - 1, column);
}
