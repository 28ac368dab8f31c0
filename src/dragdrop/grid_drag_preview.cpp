/*
 * Works out how a paged grid rearranges while tiles are dragged over it, and gives the views the
 * cells to draw. A drag starts with seed(); updateHover() turns the pointer's slot into a target,
 * a delayed timer passes that to reflow(), and land() or reset() ends it. Each reflow starts again
 * from the seeded layout, so hovering never accumulates changes. Observers hear only of values
 * that really changed. After landing, the final arrangement stays on the pages for a short while,
 * or until the next seed.
 */
#include "dragdrop/grid_drag_preview.h"

#include "grid/ease_in_out_animation.h"
#include "kit/backend.h"

#include <algorithm>
#include <cmath>

// The result tells the caller whether to publish, so setting equal keys again stays silent.
bool GridPagePreviewContent::setKeys(const std::optional<QStringList>& keys) {
  if (keys_ == keys) return false;
  keys_ = keys;
  return true;
}

bool GridPagePreviewContent::setLandingKeys(const std::optional<QStringList>& keys) {
  if (landingKeys_ == keys) return false;
  landingKeys_ = keys;
  return true;
}

GridDragPreview& GridDragPreview::mainGrid() {
  static GridDragPreview* instance = new GridDragPreview;  // kept for the whole run
  return *instance;
}

GridDragPreview& GridDragPreview::folder() {
  static GridDragPreview* instance = new GridDragPreview;
  return *instance;
}

GridDragPreview::GridDragPreview() : GridDragPreview(Environment{}) {}

// Delayed callbacks hold self_ weakly instead of this, so one that runs after destruction finds
// nothing to call.
GridDragPreview::GridDragPreview(Environment environment)
    : environment_(std::move(environment)), self_(std::make_shared<GridDragPreview*>(this)) {}

GridDragPreview::~GridDragPreview() {
  *self_ = nullptr;
  // The queue is touched only while the kit has a backend, since the shared instance may have none
  // left to ask.
  if (reorderTimer_ && kit::hasBackend()) queue().cancel(*reorderTimer_);
}

double GridDragPreview::now() const {
  return environment_.clock ? environment_.clock->mediaTime() : kit::clock().mediaTime();
}

kit::MainQueue& GridDragPreview::queue() const {
  return environment_.mainQueue ? *environment_.mainQueue : kit::mainQueue();
}

// The pointer leads into a member, so it must not be kept across a change of the preview or a
// reset.
const GridPageLayout* GridDragPreview::shownLayout() const {
  if (preview_) return &*preview_;
  if (original_) return &*original_;
  return nullptr;
}

std::optional<QString> GridDragPreview::keyOfApp(const QUuid& id) const {
  for (auto it = itemsByKey_.cbegin(); it != itemsByKey_.cend(); ++it) {
    if (it->id == id) return it.key();
  }
  return std::nullopt;
}

// The end only ever moves later; a shorter switch reported afterwards cannot cut the wait in
// reorderTimerFired().
void GridDragPreview::extendPageSwitchEnd(double mediaTime) { pageSwitchEndTime_ = std::max(pageSwitchEndTime_, mediaTime); }

// --- Observation

int GridDragPreview::observe(std::function<void(const GridDragPreviewChange&)> observer) {
  const int token = nextObserverToken_++;
  observers_.emplace_back(token, std::move(observer));
  return token;
}

void GridDragPreview::removeObserver(int token) {
  std::erase_if(observers_, [token](const auto& entry) { return entry.first == token; });
}

void GridDragPreview::publish(GridDragPreviewChange::Kind kind, int page) {
  const GridDragPreviewChange change{kind, page};
  // An observer may add or remove observers while it runs.
  const auto observers = observers_;
  // Because of the copy, an observer removed during the round still hears this change, and one
  // added waits for the next.
  for (const auto& [token, observer] : observers) {
    if (observer) observer(change);
  }
}

// --- Published state

void GridDragPreview::setPreview(const std::optional<GridPageLayout>& layout) {
  preview_ = layout;
  syncShownPages();
}

void GridDragPreview::setShownFigures(int firstPageCount, bool multiPage) {
  if (shownFirstPageCount_ == firstPageCount && shownIsMultiPage_ == multiPage) return;
  shownFirstPageCount_ = firstPageCount;
  shownIsMultiPage_ = multiPage;
  publish(GridDragPreviewChange::Kind::shownFigures);
}

void GridDragPreview::setPageCount(std::optional<int> count) {
  if (pageCount_ == count) return;
  pageCount_ = count;
  publish(GridDragPreviewChange::Kind::pageCount);
}

void GridDragPreview::syncShownPages() {
  for (auto& [page, content] : pageContents_) {
    std::optional<QStringList> keys;
    // A page beyond the preview's last gets an empty list, which draws as an empty page. No list
    // at all means there is no preview and the page falls back to landing or committed tiles.
    if (preview_) keys = preview_->pages.value(page);
    if (content.setKeys(keys)) publish(GridDragPreviewChange::Kind::pageKeys, page);
  }
  const GridPageLayout* shown = preview_ ? &*preview_ : (original_ ? &*original_ : nullptr);
  const int first = shown && !shown->pages.isEmpty() ? static_cast<int>(shown->pages.first().size()) : 0;
  setShownFigures(first, shown && shown->pages.size() >= 2);
}

void GridDragPreview::refreshPageCount() {
  const GridPageLayout* shown = shownLayout();
  if (!shown) return;
  int count = static_cast<int>(shown->pages.size());
  // With three pages and provisional page 3, the count is 4. Once a reflow gives the layout that
  // page, both figures agree.
  if (provisionalPage_) count = std::max(count, *provisionalPage_ + 1);
  setPageCount(count);
}

GridPagePreviewContent& GridDragPreview::pageContent(int page) {
  auto it = pageContents_.find(page);
  if (it == pageContents_.end()) {
    GridPagePreviewContent content;
    // A page first asked for in the middle of a drag starts with the current preview, without a
    // publish.
    if (preview_) content.setKeys(preview_->pages.value(page));
    it = pageContents_.emplace(page, std::move(content)).first;
  }
  return it->second;
}

// --- Seeding

void GridDragPreview::seed(const Seed& seed) {
  // reset() leaves landing keys alone, so a landing still on show has to be ended separately by
  // the next call.
  reset();
  rebuildPageContents();
  original_ = seed.original;
  keys_ = seed.keys;
  // The anchor must be among the dragged keys, or reflows would leave it in place as an ordinary
  // tile.
  if (!seed.anchorKey.isEmpty() && !keys_.contains(seed.anchorKey)) keys_.append(seed.anchorKey);
  anchorKey_ = seed.anchorKey.isEmpty() ? std::nullopt : std::optional(seed.anchorKey);
  sourcePage_ = seed.sourcePage;
  folderId_ = seed.folderId;
  draggedKeys_ = QSet<QString>(keys_.cbegin(), keys_.cend());
  itemsByKey_.clear();
  const QStringList keys = tileKeys(seed.apps);
  // Relies on tileKeys() giving one key for each app, in the same order.
  for (qsizetype i = 0; i < seed.apps.size(); ++i) itemsByKey_.insert(keys[i], seed.apps[i]);
  syncShownPages();
  refreshPageCount();
  // Set last, because the reset at the start clears it.
  rehover = seed.rehover;
}

// --- Hover and the reorder timer

void GridDragPreview::samplePointer() {
  const QPointF location =
      environment_.pointerLocation ? environment_.pointerLocation() : kit::backend().screens().pointerLocation();
  const double time = now();
  if (pointerSample_) {
    const double dt = time - pointerSample_->time;
    // Samples 2 ms apart or less would give wild speeds, so they replace the stored position but
    // leave the speed as it was.
    if (dt > 0.002) {
      const QPointF d = location - pointerSample_->location;
      const double v = std::hypot(d.x(), d.y()) / dt;
      // Exponential smoothing with a 40 ms time constant: from rest, a sample 40 ms later at 1000
      // per second raises the speed to about 632. Weighting by elapsed time keeps the result
      // largely independent of how often hovers arrive.
      pointerSpeed_ += (v - pointerSpeed_) * (1 - std::exp(-dt / 0.04));
    }
  }
  pointerSample_ = PointerSample{location, time};
}

void GridDragPreview::updateHover(int page, int slot, GridHoverSide side) {
  if (!original_) return;
  samplePointer();

  // Targets count slots in the seeded layout without the dragged tiles, the same numbering
  // reflow() inserts into.
  GridPageLayout base = *original_;
  base.removeItems(draggedKeys_, true);
  const QStringList basePage = base.pages.value(page);
  const GridPageLayout& shown = preview_ ? *preview_ : *original_;
  const QStringList shownPage = shown.pages.value(page);

  int raw = slot;
  // Translates the shown slot into that numbering. With A B C D on the page and B dragged,
  // hovering D in slot 3 finds it at 2 among A C D, so before gives 2 and after gives 3. A slot
  // past the end, or one holding a dragged tile, is used as it is.
  if (slot >= 0 && slot < shownPage.size() && !draggedKeys_.contains(shownPage[slot])) {
    const int i = static_cast<int>(basePage.indexOf(shownPage[slot]));
    if (i >= 0) {
      switch (side) {
        case GridHoverSide::before:
          raw = i;
          break;
        case GridHoverSide::after:
          raw = i + 1;
          break;
        case GridHoverSide::either: {
          // Keep the dragged tiles on the side of the hovered tile where they show now.
          const auto anchor = anchorKey_ ? shown.position(*anchorKey_) : std::nullopt;
          const bool anchorAfter = anchor && (anchor->page > page || (anchor->page == page && anchor->slot > slot));
          raw = anchorAfter ? i + 1 : i;
          break;
        }
      }
    }
  }
  // The upper bound is the page's size, not its last index, so dropping behind the last tile is
  // possible.
  const GridPreviewTarget target{page, std::clamp(raw, 0, static_cast<int>(basePage.size()))};

  // The pointer is back at the arrangement already shown, so a reorder waiting for some other
  // target must not fire.
  if (hoverTarget_ == target && preview_) {
    cancelReorderTimer();
    return;
  }
  // Repeated hovers over one target let its timer run on; restarting it each time would put the
  // reorder off for as long as the pointer kept moving.
  if (pendingTarget_ == target && reorderTimer_) {
    // A pointer still sweeping fast pushes the reorder back.
    const bool fresh = pointerSample_ && now() - pointerSample_->time < kReorderDelay;
    if (!(fresh && pointerSpeed_ > kFastPointerSpeed)) return;
  }
  // A new target, or a fast sweep over the same one, begins the full delay again.
  pendingTarget_ = target;
  scheduleReorderTimer(kReorderDelay);
}

void GridDragPreview::scheduleReorderTimer(double delay) {
  // At most one reorder timer exists at a time, so a new one replaces the old.
  if (reorderTimer_) queue().cancel(*reorderTimer_);
  std::weak_ptr<GridDragPreview*> weak = self_;
  reorderTimer_ = queue().after(delay, [weak] {
    const auto self = weak.lock();
    if (!self || !*self) return;
    (*self)->reorderTimer_.reset();
    (*self)->reorderTimerFired();
  });
}

// Holds the reorder back while a page is turning or open work is pending. Each wait sets a new
// timer and keeps pendingTarget_, so the target survives until the grid is ready.
void GridDragPreview::reorderTimerFired() {
  if (!pendingTarget_) return;
  if (isPagingInFlight && isPagingInFlight()) {
    scheduleReorderTimer(kReorderDelay);
    return;
  }
  if (now() < pageSwitchEndTime_) {
    scheduleReorderTimer(kReorderDelay);
    return;
  }
  if (isOpenWorkPending && isOpenWorkPending()) {
    // The first refusal starts the clock. Once kOpenWorkMaxWait has passed, the reorder goes ahead
    // even if the work is still pending, so it cannot be blocked for good.
    if (!openWorkWaitStart_) openWorkWaitStart_ = now();
    if (now() - *openWorkWaitStart_ < kOpenWorkMaxWait) {
      scheduleReorderTimer(kOpenWorkRetryDelay);
      return;
    }
  }
  openWorkWaitStart_.reset();
  reorderTimer_.reset();
  const GridPreviewTarget target = *pendingTarget_;
  reflow(target.page, target.slot);
}

void GridDragPreview::cancelReorderTimer() {
  if (reorderTimer_) queue().cancel(*reorderTimer_);
  reorderTimer_.reset();
  pendingTarget_.reset();
}

// Applies a waiting reorder at once, without the checks of reorderTimerFired(). It does nothing
// unless both a timer and a target are waiting, so a settled preview is left alone.
void GridDragPreview::commitPendingReorder() {
  if (!reorderTimer_ || !pendingTarget_) return;
  const GridPreviewTarget target = *pendingTarget_;
  queue().cancel(*reorderTimer_);
  reorderTimer_.reset();
  reflow(target.page, target.slot);
}

// --- Reflows

void GridDragPreview::reflow(int page, int slot) {
  if (!original_) return;
  pendingTarget_.reset();
  // Recorded even if the layout turns out unchanged, so that updateHover() recognises this target
  // next time.
  hoverTarget_ = GridPreviewTarget{page, slot};
  // Building on the seeded layout makes the result depend on the target alone. With A B C D and B
  // dragged to slot 2, removal leaves A C D and B goes in before D.
  GridPageLayout layout = *original_;
  if (!keys_.isEmpty()) {
    layout.removeItems(draggedKeys_, true);
    layout.insert(keys_, page, slot);
  }
  // An equal layout starts no animation and publishes nothing.
  if (preview_ && *preview_ == layout) return;
  withEaseInOutAnimation(kReflowDuration, [&] { setPreview(layout); });
  refreshPageCount();
}

// Shows the seeded layout with the dragged tiles taken out and no gap for them. The drag itself
// goes on, and clearing hoverTarget_ lets the next hover schedule a reflow again.
void GridDragPreview::revertToOriginal() {
  if (!original_) return;
  cancelReorderTimer();
  hoverTarget_.reset();
  GridPageLayout layout = *original_;
  layout.removeItems(draggedKeys_, true);
  if (preview_ && *preview_ == layout) return;
  withEaseInOutAnimation(kReflowDuration, [&] { setPreview(layout); });
  refreshPageCount();
}

// Works on a copy, so empty pages remain in the shown layout while the drag lasts.
std::optional<GridPageLayout> GridDragPreview::compactedLayout() const {
  const GridPageLayout* shown = shownLayout();
  if (!shown) return std::nullopt;
  GridPageLayout layout = *shown;
  layout.removeEmptyPages();
  return layout;
}

// Tells whether a drag may go to this page. One page directly after the last can be added per
// drag; with three pages, 3 is accepted and 4 refused. Asking for 3 again gives false until a
// reflow has put it into the shown layout, and reset() frees the allowance.
bool GridDragPreview::ensurePage(int page) {
  const GridPageLayout* shown = shownLayout();
  if (!shown) return false;
  const int count = static_cast<int>(shown->pages.size());
  if (page >= 0 && page < count) return true;
  if (!provisionalPage_ && page == count) {
    provisionalPage_ = page;
    refreshPageCount();
    return true;
  }
  return false;
}

// --- The end of a drag

void GridDragPreview::land() {
  // The layout and the items are copied before reset(), which clears what both are made from.
  const std::optional<GridPageLayout> layout = compactedLayout();
  if (!layout) {
    reset();
    return;
  }
  const QHash<QString, AppInfo> items = itemsByKey_;
  reset();
  landingItems_ = items;
  const int pages = static_cast<int>(layout->pages.size());
  for (auto& [page, content] : pageContents_) {
    // Pages past the end of the new layout drop the landing keys an earlier drag may have left.
    if (page >= pages && content.setLandingKeys(std::nullopt)) publish(GridDragPreviewChange::Kind::pageKeys, page);
  }
  for (int p = 0; p < pages; ++p) {
    if (pageContent(p).setLandingKeys(layout->pages[p])) publish(GridDragPreviewChange::Kind::pageKeys, p);
  }
  // Each landing takes a new token and rebuildPageContents() also raises it, so a late callback
  // cannot wipe the keys of a newer landing or drag.
  const int token = ++landingToken_;
  std::weak_ptr<GridDragPreview*> weak = self_;
  queue().after(kLandingDuration, [weak, token] {
    const auto self = weak.lock();
    if (self && *self && (*self)->landingToken_ == token) (*self)->rebuildPageContents();
  });
}

// Ends the drag but keeps landing keys, which land() and rebuildPageContents() manage. The timer,
// hover and pointer state are cleared even when no drag was seeded; the early return then avoids
// needless publishing.
void GridDragPreview::reset() {
  if (reorderTimer_) queue().cancel(*reorderTimer_);
  reorderTimer_.reset();
  pendingTarget_.reset();
  hoverTarget_.reset();
  rehover = nullptr;
  pointerSample_.reset();
  pointerSpeed_ = 0;
  if (!original_ && !preview_ && !pageCount_ && !provisionalPage_) return;

  provisionalPage_.reset();
  setPreview(std::nullopt);
  setPageCount(std::nullopt);
  original_.reset();
  // The sync inside setPreview() still counted the seeded layout. Now that it is gone, this one
  // brings the shown figures down to zero and a single page.
  syncShownPages();
  keys_.clear();
  anchorKey_.reset();
  draggedKeys_.clear();
  itemsByKey_.clear();
  folderId_.reset();
  openWorkWaitStart_.reset();
}

void GridDragPreview::rebuildPageContents() {
  // Also makes a landing callback that is still waiting do nothing.
  ++landingToken_;
  landingItems_.clear();
  for (auto& [page, content] : pageContents_) {
    if (content.setLandingKeys(std::nullopt)) publish(GridDragPreviewChange::Kind::pageKeys, page);
  }
}

// Carries a running drag over to a fresh start without seeding again: the seeded layout and the
// items stay, while the pending reorder and the source page go.
void GridDragPreview::resetForSpringDrag(const std::optional<QStringList>& newKeys, std::function<void()> callback) {
  if (!original_) return;
  cancelReorderTimer();
  sourcePage_ = -1;  // no page keeps the anchor tile any more
  rehover = std::move(callback);
  // New keys count only if they differ and still include the anchor; otherwise the present group
  // is kept.
  const bool takesNewKeys = newKeys && *newKeys != keys_ && anchorKey_ && newKeys->contains(*anchorKey_);
  if (takesNewKeys) {
    keys_ = *newKeys;
    draggedKeys_ = QSet<QString>(keys_.cbegin(), keys_.cend());
  } else if (preview_) {
    // With the same group and a preview on show, the arrangement stays as it is and only the
    // callback and source page have changed.
    return;
  }
  cancelReorderTimer();
  hoverTarget_.reset();
  // The committed arrangement, where the dragged tiles now show as gaps.
  withoutAnimation([&] { setPreview(original_); });
  refreshPageCount();
}

// --- What the views draw

QList<GridPageCell> GridDragPreview::buildPreviewPages(int page, const QList<AppInfo>& committed) {
  const GridPagePreviewContent& content = pageContent(page);
  QList<GridPageCell> cells;
  if (content.keys() && anchorKey_) {
    const QString& anchor = *anchorKey_;
    bool anchorPlaced = false;
    // The extra place is for the anchor, which may be appended after the loop.
    cells.reserve(content.keys()->size() + 1);
    for (const QString& key : *content.keys()) {
      if (draggedKeys_.contains(key)) {
        // The anchor tile stays in the view tree on its page, so its gesture goes on.
        if (key == anchor && page == sourcePage_ && itemsByKey_.contains(key)) {
          cells.append(GridPageCell{itemsByKey_.value(key), {}});
          anchorPlaced = true;
        } else {
          // A cell without an app is a gap: it holds the slot open for a dragged tile and carries
          // its key.
          cells.append(GridPageCell{std::nullopt, key});
        }
        continue;
      }
      const auto it = itemsByKey_.constFind(key);
      // A key with no known app gives no cell, so the tiles after it move up.
      if (it != itemsByKey_.cend()) cells.append(GridPageCell{*it, {}});
    }
    // When the preview has moved the anchor to another page, its source page still gets its tile,
    // as the last cell. Without it the view under the running gesture would vanish.
    if (page == sourcePage_ && !anchorPlaced && itemsByKey_.contains(anchor)) {
      cells.append(GridPageCell{itemsByKey_.value(anchor), {}});
    }
    return cells;
  }
  // As soon as the committed tiles have the landed order, they are drawn directly, even before the
  // landing time is over.
  if (content.landingKeys() && *content.landingKeys() != tileKeys(committed)) {
    for (const QString& key : *content.landingKeys()) {
      if (auto cell = landingCell(key, committed)) cells.append(std::move(*cell));
    }
    return cells;
  }
  cells.reserve(committed.size());
  for (const AppInfo& app : committed) cells.append(GridPageCell{app, {}});
  return cells;
}

std::optional<GridPageCell> GridDragPreview::landingCell(const QString& key, const QList<AppInfo>& committed) const {
  // Apps known to the drag come first; the committed list serves only for keys the drag did not
  // have.
  if (const auto it = landingItems_.constFind(key); it != landingItems_.cend()) return GridPageCell{*it, {}};
  // A repeat's key is its path with "#" and its number.
  QString base = key;
  const qsizetype hash = key.lastIndexOf(QLatin1Char('#'));
  if (hash >= 0) {
    const QString number = key.mid(hash + 1);
    const bool decimal =
        !number.isEmpty() && std::all_of(number.cbegin(), number.cend(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
    // Only a suffix made wholly of digits is cut: "/x/A.app#2" becomes "/x/A.app", while "/x/C#"
    // and "/x/C#b" stay whole because "#" may belong to the path.
    if (decimal) base = key.left(hash);
  }
  for (const AppInfo& app : committed) {
    if (app.path == base) return GridPageCell{app, {}};
  }
  // No app matches, so the caller leaves this key out of the page.
  return std::nullopt;
}

// Lists the tiles that are not dragged with the slots they occupy, so numbers can be skipped: A,
// dragged B, C gives A at 0 and C at 2.
QList<std::pair<int, AppInfo>> GridDragPreview::shownItems(int page, const QList<AppInfo>& committed) const {
  QList<std::pair<int, AppInfo>> items;
  if (preview_) {
    const QStringList keys = preview_->pages.value(page);
    for (int slot = 0; slot < keys.size(); ++slot) {
      if (draggedKeys_.contains(keys[slot])) continue;
      const auto it = itemsByKey_.constFind(keys[slot]);
      if (it != itemsByKey_.cend()) items.append({slot, *it});
    }
    return items;
  }
  // Without a preview the slots are those of the committed tiles, again leaving out the dragged
  // ones.
  const QStringList keys = tileKeys(committed);
  for (int slot = 0; slot < committed.size(); ++slot) {
    if (!draggedKeys_.contains(keys[slot])) items.append({slot, committed[slot]});
  }
  return items;
}
