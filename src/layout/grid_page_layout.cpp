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

// The keys of one normalisation, numbered once: everything after the numbering reads plain
// arrays indexed by number rather than hashing strings again and again, which is what keeps a
// layout of tens of thousands of keys quick.
class KeyNumbers {
 public:
  explicit KeyNumbers(qsizetype expected) {
    numbers_.reserve(expected);
    keys_.reserve(expected);
  }
  int numberOf(const QString& key) {
    int& slot = numbers_[key];  // 0: not numbered yet; otherwise the number plus 1
    if (slot == 0) {
      keys_.append(key);
      slot = static_cast<int>(keys_.size());
    }
    return slot - 1;
  }
  std::optional<int> find(const QString& key) const {
    const auto it = numbers_.constFind(key);
    return it == numbers_.cend() ? std::nullopt : std::optional(*it - 1);
  }
  const QString& key(int number) const { return keys_[number]; }
  int count() const { return static_cast<int>(keys_.size()); }

 private:
  QHash<QString, int> numbers_;
  QStringList keys_;
};

// The layout while a normalisation places its runs: the keys' numbers in page order as a linked
// list, each with its page, and each key's first node. A run goes in right before or after a key,
// at the very start or at the very end, so the insertions and the reflows that follow each of
// them commute: one reflow, from the first page an insertion touched, gives the pages that a
// reflow after every insertion gives. The walk links keys in and reflows once at the end; a
// placement that names a page and a slot needs the pages as they stand and gets them first.
class PlacementWalk {
 public:
  PlacementWalk(GridPageLayout& layout, KeyNumbers& numbers, const std::vector<std::vector<int>>& pages)
      : layout_(layout), numbers_(numbers) {
    load(pages);
  }

  bool contains(int key) const { return key < static_cast<int>(first_.size()) && first_[key] >= 0; }
  // At the start of page 0 (a page is added when there is none).
  void insertAtStart(const std::vector<int>& run) {
    pageCount_ = std::max(pageCount_, 1);
    link(run, -1, 0);
  }
  // After the last key, on the last page (page 0 when there is none).
  void append(const std::vector<int>& run) {
    pageCount_ = std::max(pageCount_, 1);
    link(run, tail_, pageCount_ - 1);
  }
  // Directly in front of `anchor`, on its page; at the start when it is not laid out.
  void insertBefore(int anchor, const std::vector<int>& run) {
    if (!contains(anchor)) return insertAtStart(run);
    const int node = first_[anchor];
    link(run, prev_[node], page_[node]);
  }
  // Directly after `anchor`, on its page; at the start when it is not laid out.
  void insertAfter(int anchor, const std::vector<int>& run) {
    if (!contains(anchor)) return insertAtStart(run);
    const int node = first_[anchor];
    link(run, node, page_[node]);
  }
  // At a page and slot, with the rules of GridPageLayout::insert.
  void insertAt(int key, int page, int slot) {
    store();
    layout_.insert({numbers_.key(key)}, page, slot);
    std::vector<std::vector<int>> pages;
    pages.reserve(layout_.pages.size());
    for (const QStringList& keys : layout_.pages) {
      std::vector<int>& numbered = pages.emplace_back();
      numbered.reserve(keys.size());
      for (const QString& k : keys) numbered.push_back(numbers_.numberOf(k));
    }
    load(pages);
  }
  // Writes the pages back into the layout, reflowed.
  void store() {
    QList<QStringList> pages(pageCount_);
    for (int n = head_; n >= 0; n = next_[n]) pages[page_[n]].append(numbers_.key(key_[n]));
    layout_.pages = std::move(pages);
    if (touched_ != INT_MAX) layout_.reflow(touched_);
    touched_ = INT_MAX;
  }

 private:
  void load(const std::vector<std::vector<int>>& pages) {
    key_.clear();
    next_.clear();
    prev_.clear();
    page_.clear();
    first_.assign(numbers_.count(), -1);
    head_ = tail_ = -1;
    pageCount_ = static_cast<int>(pages.size());
    for (int p = 0; p < pageCount_; ++p) {
      for (int key : pages[p]) tail_ = linkOne(key, tail_, p);
    }
  }

  // Links the run's keys in order after node `after` (-1: at the front), all on `page`.
  void link(const std::vector<int>& run, int after, int page) {
    if (run.empty()) return;
    for (int key : run) after = linkOne(key, after, page);
    touched_ = std::min(touched_, page);
  }

  int linkOne(int key, int after, int page) {
    const int n = static_cast<int>(key_.size());
    key_.push_back(key);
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
    if (key >= static_cast<int>(first_.size())) first_.resize(key + 1, -1);
    if (first_[key] < 0) first_[key] = n;
    return n;
  }

  GridPageLayout& layout_;
  KeyNumbers& numbers_;
  std::vector<int> key_;
  std::vector<int> next_;
  std::vector<int> prev_;
  std::vector<int> page_;
  std::vector<int> first_;  // by key number: its first node, or -1
  int head_ = -1;
  int tail_ = -1;
  int pageCount_ = 0;
  int touched_ = INT_MAX;  // the first page an insertion touched since the pages were stored
};

}  // namespace

void AppGridPageStore::normalize(const QStringList& order, const QSet<QString>& pinnedCandidates,
                                 const PlacementLookup& placement, GridPageLayout& layout) {
  qsizetype laidOut = 0;
  for (const QStringList& page : layout.pages) laidOut += page.size();
  KeyNumbers numbers(laidOut + order.size());

  // A key standing twice would keep both places (stable and pinned are sets of keys) and so show
  // its tile twice; its first place is the one that counts, and a page left with nothing goes.
  std::vector<std::vector<int>> pages;
  pages.reserve(layout.pages.size());
  std::vector<int> startingFlat;  // the keys in page order, each once
  startingFlat.reserve(laidOut);
  std::vector<int> startingPage;  // by place in startingFlat
  startingPage.reserve(laidOut);
  bool repeats = false;
  for (const QStringList& keys : layout.pages) {
    std::vector<int> page;
    page.reserve(keys.size());
    for (const QString& key : keys) {
      const int before = numbers.count();
      const int n = numbers.numberOf(key);
      if (n < before) {
        repeats = true;
        continue;
      }
      page.push_back(n);
    }
    if (!keys.isEmpty() && page.empty()) continue;
    for (int n : page) {
      startingFlat.push_back(n);
      startingPage.push_back(static_cast<int>(pages.size()));
    }
    pages.push_back(std::move(page));
  }
  // Numbers below this are the laid-out keys; each stands once, at startingFlat[its number].
  const int laidOutKeys = numbers.count();
  if (repeats) {
    QList<QStringList> deduplicated;
    deduplicated.reserve(static_cast<qsizetype>(pages.size()));
    for (const std::vector<int>& page : pages) {
      QStringList& keys = deduplicated.emplaceBack();
      keys.reserve(static_cast<qsizetype>(page.size()));
      for (int n : page) keys.append(numbers.key(n));
    }
    layout.pages = std::move(deduplicated);
  }

  std::vector<char> pinned(laidOutKeys, 0);
  bool anyPinned = false;
  for (const QString& candidate : pinnedCandidates) {
    if (const auto n = numbers.find(candidate)) {
      pinned[*n] = 1;
      anyPinned = true;
    }
  }
  const auto isPinnedKey = [&](const QString& key) {
    if (!anyPinned) return false;
    const auto n = numbers.find(key);
    return n && *n < laidOutKeys && pinned[*n];
  };
  const auto unchanged = [&] {
    // The order without the pinned keys against the layout's keys without them, before the
    // order is numbered: the sync after an unrelated change ends here.
    qsizetype t = 0;
    for (int n : startingFlat) {
      if (pinned[n]) continue;
      while (t < order.size() && isPinnedKey(order[t])) ++t;
      if (t >= order.size() || order[t] != numbers.key(n)) return false;
      ++t;
    }
    while (t < order.size() && isPinnedKey(order[t])) ++t;
    return t == order.size();
  };
  if (unchanged()) return;
  std::vector<int> target;
  target.reserve(order.size());
  for (const QString& key : order) {
    const int n = numbers.numberOf(key);
    if (n >= laidOutKeys || !pinned[n]) target.push_back(n);
  }
  const int keyCount = numbers.count();

  std::vector<int> orderIndex(keyCount, -1);  // each key's first index in the target
  for (int i = 0; i < static_cast<int>(target.size()); ++i) {
    if (orderIndex[target[i]] < 0) orderIndex[target[i]] = i;
  }

  // The largest group of laid-out keys whose relative order already agrees with the target.
  QList<int> kept;
  QList<int> keptIndices;
  for (int n : startingFlat) {
    if (orderIndex[n] < 0) continue;
    kept.append(n);
    keptIndices.append(orderIndex[n]);
  }
  std::vector<char> stable(keyCount, 0);
  for (int i : longestIncreasingSubsequence(keptIndices)) stable[kept[i]] = 1;
  const std::vector<char> startingStable = stable;

  // For each place of the starting order, the next key from there on that left its place: the
  // first vacated place after a key is then one look-up.
  const int startingCount = static_cast<int>(startingFlat.size());
  std::vector<int> nextVacated(startingCount + 1, startingCount);
  for (int i = startingCount - 1; i >= 0; --i) {
    const int n = startingFlat[i];
    nextVacated[i] = !startingStable[n] && !pinned[n] ? i : nextVacated[i + 1];
  }
  // Whether the first key that left its place after `before` in the starting order (and before
  // `endIndex`) stood on `before`'s page: then a run takes that place, right after `before`.
  // A laid-out key's number is its place in the starting order.
  const auto takesVacatedPlace = [&](int before, int endIndex) {
    const int vacated = nextVacated[before + 1];
    return vacated < endIndex && startingPage[vacated] == startingPage[before];
  };

  for (std::vector<int>& page : pages) {
    std::erase_if(page, [&](int n) { return !stable[n] && !pinned[n]; });
  }

  const auto placedBy = [&](int n) -> std::optional<GridPosition> {
    return placement ? placement(numbers.key(n)) : std::nullopt;
  };

  PlacementWalk walk(layout, numbers, pages);
  std::vector<int> run;
  for (int x = 0; x < static_cast<int>(target.size());) {
    const int key = target[x];
    if (stable[key]) {
      ++x;
      continue;
    }
    if (const auto at = placedBy(key)) {
      walk.insertAt(key, at->page, at->slot);
      stable[key] = 1;
      ++x;
      continue;
    }

    int end = x + 1;
    while (end < static_cast<int>(target.size()) && !stable[target[end]] && !placedBy(target[end])) ++end;
    run.assign(target.begin() + x, target.begin() + end);

    // Every key before the run has been kept or placed by now, so the nearest one is the anchor.
    const std::optional<int> before = x > 0 ? std::optional(target[x - 1]) : std::nullopt;
    std::optional<int> after;
    for (int i = end; i < static_cast<int>(target.size()); ++i) {
      if (stable[target[i]]) {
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
      const bool beforeWasLaidOut = *before < laidOutKeys;
      if (!after) {
        if (beforeWasLaidOut && takesVacatedPlace(*before, startingCount)) {
          walk.insertAfter(*before, run);
        } else {
          walk.append(run);
        }
      } else if (!walk.contains(*before) || !beforeWasLaidOut) {
        walk.insertBefore(*after, run);
      } else if (takesVacatedPlace(*before, *after < laidOutKeys ? *after : startingCount)) {
        walk.insertAfter(*before, run);
      } else {
        walk.insertBefore(*after, run);
      }
    }
    for (int n : run) stable[n] = 1;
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
