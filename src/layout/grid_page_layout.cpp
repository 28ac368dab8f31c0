// The layout type's arithmetic and the normalisation that carries a user's arrangement over to a
// new flat order of tiles. Reflowing, dropping repeats and normalising take time in line with the
// number of keys (the subsequence n log n): the layouts come from the user defaults, where a
// damaged one may hold tens of thousands of keys on one page.

#include "layout/grid_page_layout.h"

#include "layout/app_grid_page_store.h"

#include <climits>
#include <vector>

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
  const qsizetype at = std::clamp<qsizetype>(slot, 0, onPage.size());
  if (at == onPage.size()) {
    onPage += keys;
  } else {
    // One splice: inserting the keys one by one would move the rest of the page once per key.
    QStringList spliced;
    spliced.reserve(onPage.size() + keys.size());
    spliced += onPage.first(at);
    spliced += keys;
    spliced += onPage.sliced(at);
    onPage = std::move(spliced);
  }
  reflow(target);
}

void GridPageLayout::reflow(int fromPage) {
  // A capacity below 1 would push keys forward for ever.
  const qsizetype fits = std::max(capacity, 1);
  qsizetype p = std::max(fromPage, 0);
  while (p < pages.size() && pages[p].size() <= fits) ++p;
  if (p >= pages.size()) return;

  // From the first page over capacity on, the keys stream forward through the pages: each page
  // keeps the first `fits` of what the pages before pushed on followed by its own keys, and the
  // rest waits for the next page. That is the page-by-page cascade, in one pass: moving the whole
  // overflow from page to page would cost the square of the keys on one crowded page. Each page
  // gets a list of its own size, so that no page keeps the room of the crowd it once held.
  QStringList waiting;
  qsizetype head = 0;  // waiting[head...] are still to be placed, in order
  for (; p < pages.size(); ++p) {
    QStringList& page = pages[p];
    const qsizetype pending = waiting.size() - head;
    if (pending == 0) {
      if (page.size() <= fits) continue;
      waiting = page.sliced(fits);
      head = 0;
      page = page.first(fits);
      continue;
    }
    QStringList kept;
    kept.reserve(std::min(fits, pending + page.size()));
    const qsizetype fromWaiting = std::min(fits, pending);
    kept += waiting.sliced(head, fromWaiting);
    head += fromWaiting;
    const qsizetype fromPage = std::min(fits - fromWaiting, page.size());
    kept += page.first(fromPage);
    if (head == waiting.size()) {
      waiting = page.sliced(fromPage);
      head = 0;
    } else {
      waiting += page.sliced(fromPage);
      if (head > waiting.size() / 2) {
        waiting.remove(0, head);
        head = 0;
      }
    }
    page = std::move(kept);
  }
  for (; head < waiting.size(); head += fits) pages.append(waiting.sliced(head, std::min(fits, waiting.size() - head)));
}

void GridPageLayout::removeEmptyPages() {
  pages.removeIf([](const QStringList& page) { return page.isEmpty(); });
}

QStringList GridPageLayout::removeRepeatedKeys() {
  QSet<QString> seen;
  QSet<QString> reported;
  QStringList repeated;
  QList<QStringList> kept;
  kept.reserve(pages.size());
  for (QStringList& page : pages) {
    const bool wasEmpty = page.isEmpty();
    page.removeIf([&](const QString& key) {
      if (!seen.contains(key)) {
        seen.insert(key);
        return false;
      }
      if (!reported.contains(key)) {
        reported.insert(key);
        repeated.append(key);
      }
      return true;
    });
    if (wasEmpty || !page.isEmpty()) kept.append(std::move(page));
  }
  pages = std::move(kept);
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

namespace {

// The layout while a normalisation places its runs: the keys in page order as a linked list, each
// with its page, and a table from key to its first place. A run goes in right before or after a
// key, at the very start or at the very end, so the insertions and the reflows that follow each
// of them commute: one reflow, from the first page an insertion touched, gives the pages that a
// reflow after every insertion gives. The walk links keys in and reflows once at the end; a
// placement that names a page and a slot needs the pages as they stand and gets them first.
class PlacementWalk {
 public:
  explicit PlacementWalk(GridPageLayout& layout) : layout_(layout) { load(); }

  bool contains(const QString& key) const { return first_.contains(key); }
  // At the start of page 0 (a page is added when there is none).
  void insertAtStart(const QStringList& run) {
    pageCount_ = std::max(pageCount_, 1);
    link(run, -1, 0);
  }
  // After the last key, on the last page (page 0 when there is none).
  void append(const QStringList& run) {
    pageCount_ = std::max(pageCount_, 1);
    link(run, tail_, pageCount_ - 1);
  }
  // Directly in front of `anchor`, on its page; at the start when it is not laid out.
  void insertBefore(const QString& anchor, const QStringList& run) {
    const auto it = first_.constFind(anchor);
    if (it == first_.cend()) return insertAtStart(run);
    link(run, prev_[*it], page_[*it]);
  }
  // Directly after `anchor`, on its page; at the start when it is not laid out.
  void insertAfter(const QString& anchor, const QStringList& run) {
    const auto it = first_.constFind(anchor);
    if (it == first_.cend()) return insertAtStart(run);
    link(run, *it, page_[*it]);
  }
  // At a page and slot, with the rules of GridPageLayout::insert.
  void insertAt(const QStringList& keys, int page, int slot) {
    store();
    layout_.insert(keys, page, slot);
    load();
  }
  // Writes the pages back into the layout, reflowed.
  void store() {
    QList<QStringList> pages(pageCount_);
    for (int n = head_; n >= 0; n = next_[n]) pages[page_[n]].append(keys_[n]);
    layout_.pages = std::move(pages);
    if (touched_ != INT_MAX) layout_.reflow(touched_);
    touched_ = INT_MAX;
  }

 private:
  void load() {
    keys_.clear();
    next_.clear();
    prev_.clear();
    page_.clear();
    first_.clear();
    head_ = tail_ = -1;
    pageCount_ = static_cast<int>(layout_.pages.size());
    for (int p = 0; p < pageCount_; ++p) {
      for (const QString& key : layout_.pages[p]) tail_ = linkOne(key, tail_, p);
    }
  }

  // Links the run's keys in order after node `after` (-1: at the front), all on `page`.
  void link(const QStringList& run, int after, int page) {
    if (run.isEmpty()) return;
    for (const QString& key : run) after = linkOne(key, after, page);
    touched_ = std::min(touched_, page);
  }

  int linkOne(const QString& key, int after, int page) {
    const int n = static_cast<int>(keys_.size());
    keys_.append(key);
    page_.push_back(page);
    const int following = after >= 0 ? next_[after] : head_;
    prev_.push_back(after);
    next_.push_back(following);
    if (after >= 0) {
      next_[after] = n;
    } else {
      head_ = n;
    }
    if (following >= 0) {
      prev_[following] = n;
    } else {
      tail_ = n;
    }
    // A key the order names twice enters twice within one run; its first place is the one that
    // counts, and it is linked first.
    if (!first_.contains(key)) first_.insert(key, n);
    return n;
  }

  GridPageLayout& layout_;
  QStringList keys_;
  std::vector<int> next_;
  std::vector<int> prev_;
  std::vector<int> page_;
  QHash<QString, int> first_;
  int head_ = -1;
  int tail_ = -1;
  int pageCount_ = 0;
  int touched_ = INT_MAX;  // the first page an insertion touched since the pages were stored
};

}  // namespace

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
  for (int i = 0; i < target.size(); ++i) {
    if (!orderIndex.contains(target[i])) orderIndex.insert(target[i], i);
  }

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

  // Where each key stood, and for each place of the starting order the next key from there on
  // that left its place: the first vacated place after a key is then one look-up.
  const int startingCount = static_cast<int>(startingFlat.size());
  QHash<QString, int> flatIndex;
  flatIndex.reserve(startingCount);
  std::vector<int> startingPage;
  startingPage.reserve(startingCount);
  for (int p = 0; p < layout.pages.size(); ++p) {
    for (const QString& key : layout.pages[p]) {
      flatIndex.insert(key, static_cast<int>(startingPage.size()));
      startingPage.push_back(p);
    }
  }
  std::vector<int> nextVacated(startingCount + 1, startingCount);
  for (int i = startingCount - 1; i >= 0; --i) {
    const QString& key = startingFlat[i];
    nextVacated[i] = !startingStable.contains(key) && !pinned.contains(key) ? i : nextVacated[i + 1];
  }
  // Whether the first key that left its place after `before` in the starting order (and before
  // `endIndex`) stood on `before`'s page: then a run takes that place, right after `before`.
  const auto takesVacatedPlace = [&](const QString& before, int endIndex) {
    const int from = flatIndex.value(before);
    const int vacated = nextVacated[from + 1];
    return vacated < endIndex && startingPage[vacated] == startingPage[from];
  };

  for (QStringList& page : layout.pages) {
    page.removeIf([&](const QString& key) { return !stable.contains(key) && !pinned.contains(key); });
  }

  const auto placedBy = [&](const QString& key) -> std::optional<GridPosition> {
    return placement ? placement(key) : std::nullopt;
  };

  PlacementWalk walk(layout);
  for (int x = 0; x < target.size();) {
    const QString& key = target[x];
    if (stable.contains(key)) {
      ++x;
      continue;
    }
    if (const auto at = placedBy(key)) {
      walk.insertAt({key}, at->page, at->slot);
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

    if (!before) {
      if (after) {
        walk.insertBefore(*after, run);
      } else {
        walk.insertAtStart(run);
      }
    } else {
      const bool beforeWasLaidOut = flatIndex.contains(*before);
      if (!after) {
        if (beforeWasLaidOut && takesVacatedPlace(*before, startingCount)) {
          walk.insertAfter(*before, run);
        } else {
          walk.append(run);
        }
      } else if (!walk.contains(*before) || !beforeWasLaidOut) {
        walk.insertBefore(*after, run);
      } else if (takesVacatedPlace(*before, flatIndex.value(*after, startingCount))) {
        walk.insertAfter(*before, run);
      } else {
        walk.insertBefore(*after, run);
      }
    }
    for (const QString& k : run) stable.insert(k);
    x = end;
  }
  walk.store();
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
