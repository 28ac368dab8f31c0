/*
 * Shows applications as a scrolling list that keeps row views only near the visible part. A new
 * request is compared with the one in force; removed rows fade, then the others slide to their new
 * places, with shownItems_ holding the old order meanwhile. refreshRows brings the row views in
 * line with the request, selection, offsets and drag, so changes of state end by calling it.
 * During a reorder a timer, not the drag events, moves the drop position and scrolls near the
 * edges. Delayed callbacks check alive_ first, and the animation steps also check followToken_.
 */
#include "listview/launcher_app_list.h"

#include "catalogue/app_manager.h"
#include "diagnostics/log_manager.h"
#include "grid/grid_notifications.h"
#include "kit/appearance.h"
#include "kit/application.h"
#include "kit/backend.h"
#include "kit/clock.h"
#include "kit/notification_center.h"
#include "kit/transaction.h"
#include "kit/window.h"
#include "listview/launcher_list_menu_target.h"
#include "settings/settings_manager.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

// --- LauncherListReorderSession

LauncherListReorderSession::LauncherListReorderSession(kit::Window& window, Tick onTick, std::function<void()> onEnd)
    : window_(window.weak_from_this()), onTick_(std::move(onTick)), onEnd_(std::move(onEnd)) {
  // Starts the clock here, so the first tick measures from the session's start.
  lastTime_ = kit::clock().mediaTime();
  std::weak_ptr<bool> alive = alive_;
  // The release still reaches the window; the end runs on the next turn, after it.
  monitor_ = kit::application().addLocalMonitor(kit::EventMasks::leftMouseUp, [this, alive](const kit::Event& e) {
    kit::mainQueue().async([this, alive] {
      if (!alive.expired() && onEnd_) onEnd_();
    });
    // The event is passed on unchanged, so the row under the pointer still gets its mouse-up.
    return std::optional<kit::Event>(e);
  });
  timer_ = kit::mainQueue().every(kTickInterval, [this, alive] {
    if (!alive.expired()) this->tick();
  });
}

LauncherListReorderSession::~LauncherListReorderSession() { stop(); }

// May be called more than once: both handles are cleared, so the destructor's call after
// endReorder finds nothing left to do.
void LauncherListReorderSession::stop() {
  if (timer_) kit::mainQueue().cancel(timer_);
  timer_ = 0;
  if (monitor_) kit::application().removeMonitor(*monitor_);
  monitor_.reset();
}

void LauncherListReorderSession::tick() {
  const auto window = window_.lock();
  if (!window || !window->contentView()) return;
  const double now = kit::clock().mediaTime();
  // A late tick counts for at most kLargestStep, so a stall does not turn into one large scroll
  // jump.
  const double dt = std::min(now - lastTime_, kLargestStep);
  lastTime_ = now;
  // The window's coordinates run from the content's top: y is the distance from the top.
  const QPointF p = window->mouseLocationOutsideOfEventStream();
  if (onTick_) onTick_(p.x(), p.y(), dt);
}

// --- LauncherAppList

namespace {

// The rows' space: the padded stack; it ignores clicks between rows.
class RowsDocument final : public kit::View {};

// Rows, selection joins and slide offsets are keyed by the records' ids: records that share one
// would get row views that nothing keeps track of. The first record of each id stays; the
// selected index and the destination of a move are carried over between the two lists, so the
// creator still reads them against its own. Returns the ids that stood more than once.
QList<QUuid> keepFirstOfEachId(LauncherListRequest& request) {
  // For ids A B A C this keeps the records at 0, 1 and 3 and returns A once, however often it
  // repeats.
  QSet<QUuid> seen;
  seen.reserve(request.items.size());
  QSet<QUuid> named;
  QList<QUuid> repeated;
  QList<int> keptFrom;  // the creator's index of each record kept
  for (int i = 0; i < request.items.size(); ++i) {
    const QUuid& id = request.items.at(i).id;
    if (seen.contains(id)) {
      if (!named.contains(id)) {
        named.insert(id);
        repeated.append(id);
      }
      continue;
    }
    seen.insert(id);
    keptFrom.append(i);
  }
  // Without repeats the request stays untouched, and its move callback is not wrapped.
  if (repeated.isEmpty()) return repeated;

  const QList<AppInfo> given = request.items;
  QList<AppInfo> kept;
  kept.reserve(keptFrom.size());
  for (int i : keptFrom) kept.append(given.at(i));
  // In A B A C, selecting index 2 becomes index 0. An index outside the given list is left alone
  // and is outside the shorter list too.
  if (request.selectedIndex && *request.selectedIndex >= 0 && *request.selectedIndex < given.size()) {
    // A selected repeat selects the record that stands for it.
    const QUuid selected = given.at(*request.selectedIndex).id;
    for (int p = 0; p < kept.size(); ++p) {
      if (kept.at(p).id != selected) continue;
      request.selectedIndex = p;
      break;
    }
  }
  if (request.onMove) {
    // Turns a destination in the kept list back into the creator's index. With A B A C kept as A B
    // C, destination 2 becomes 3, and destination 3, the end, becomes 4.
    request.onMove = [move = std::move(request.onMove), keptFrom, count = static_cast<int>(given.size())](
                         const QList<AppInfo>& moved, int destination) {
      move(moved, destination >= 0 && destination < keptFrom.size() ? keptFrom.at(destination) : count);
    };
  }
  request.items = std::move(kept);
  return repeated;
}

}  // namespace

void LauncherAppList::noteRepeatedIds(const QList<QUuid>& repeated) {
  // One line for each new set of repeats, not one for every request that still carries them.
  if (repeated == loggedRepeatedIds_) return;
  // An empty set is remembered as well, so repeats that go away and come back are logged again.
  loggedRepeatedIds_ = repeated;
  if (repeated.isEmpty()) return;
  constexpr qsizetype kNamed = 5;
  QStringList ids;
  for (qsizetype i = 0; i < std::min(kNamed, repeated.size()); ++i) ids.append(repeated[i].toString(QUuid::WithoutBraces));
  if (repeated.size() > kNamed) ids.append(QStringLiteral("..."));
  LogManager::shared().log(QStringLiteral("LAUNCHER LIST: Records of %1 ids share their id with an earlier record "
                                          "(%2); the list shows the first record of each id")
                               .arg(repeated.size())
                               .arg(ids.join(QStringLiteral(", "))));
}

LauncherAppList::LauncherAppList(LauncherListRequest request, LauncherListSelection listSelection,
                                 Environment environment)
    : request_(std::move(request)),
      selection_(std::make_shared<const LauncherListSelection>(std::move(listSelection))),
      env_(environment) {
  // Repeats are removed before anything reads the request, since the rows are looked up by id.
  noteRepeatedIds(keepFirstOfEachId(request_));
  scroll_ = std::make_shared<kit::ScrollView>(kit::ScrollView::Axis::vertical);
  document_ = std::make_shared<RowsDocument>();
  scroll_->setDocumentView(document_);
  addSubview(scroll_);
  indicator_ = kit::Layer::create(QStringLiteral("dropIndicator"));
  // The indicator jumps between gaps without the layer's implicit animation, and its high z
  // position keeps it above the rows.
  indicator_->setActionsDisabled(true);
  indicator_->setCornerRadius(1.5);
  indicator_->setHidden(true);
  indicator_->setZPosition(500);
  document_->layer()->addSublayer(indicator_);
  std::weak_ptr<bool> alive = alive_;
  scroll_->onScroll = [this, alive] {
    if (!alive.expired()) refreshRows();
  };
  if (selection().observe) {
    selectionObservation_ = selection().observe([this, alive] {
      if (alive.expired()) return;
      const std::optional<QUuid> cursor =
          selection().listCursorId ? selection().listCursorId() : std::nullopt;
      // The selection reports other changes too; the list scrolls only when the cursor itself has
      // moved, so it does not pull back a user who has scrolled away.
      if (cursor != lastCursorId_) {
        lastCursorId_ = cursor;
        if (cursor) {
          bool shown = selectedIdsInScope().contains(*cursor);
          for (const AppInfo& app : displayItems()) shown = shown || app.id == *cursor;
          if (shown) scrollIntoView(*cursor);
        }
      }
      refreshRows();
    });
  }
  // The cursor present at creation counts as seen, so the first selection change does not scroll
  // to it.
  lastCursorId_ = selection().listCursorId ? selection().listCursorId() : std::nullopt;
  foldersConnection_ = QObject::connect(&catalogue(), &AppManager::foldersChanged, [this, alive] {
    if (!alive.expired()) refreshRows();
  });
  // The rows' badges follow the counts and the switches that show them.
  settingsConnection_ = settings().observe({SettingName::showNotificationBadges, SettingName::showAliasIcon},
                                           &settings(), [this, alive] {
                                             if (!alive.expired()) refreshRows();
                                           });
  if (env_.notifications) {
    badgesObserver_ = kit::notificationCenter().addObserver(GridNotification::notificationBadgesChanged,
                                                            [this, alive](const kit::Notification&) {
                                                              if (!alive.expired()) refreshRows();
                                                            });
  }
}

LauncherAppList::~LauncherAppList() {
  // Observers are released first, so none calls into a list that is being taken down.
  selectionObservation_.reset();
  QObject::disconnect(foldersConnection_);
  QObject::disconnect(settingsConnection_);
  // The list may be destroyed after the backend, and then there is no notification centre to ask.
  if (badgesObserver_ && kit::hasBackend()) kit::notificationCenter().removeObserver(*badgesObserver_);
  reorderSession_.reset();
}

// The environment can supply its own catalogue, settings and menu target; the shared ones stand in
// where it does not.
AppManager& LauncherAppList::catalogue() const { return env_.catalogue ? *env_.catalogue : AppManager::shared(); }
SettingsManager& LauncherAppList::settings() const {
  return env_.settings ? *env_.settings : SettingsManager::shared();
}
LauncherListMenuTarget& LauncherAppList::menuTarget() const {
  return env_.menuTarget ? *env_.menuTarget : LauncherListMenuTarget::shared();
}

void LauncherAppList::setRequest(LauncherListRequest request) {
  const QList<QUuid> repeated = keepFirstOfEachId(request);
  auto ids = [](const QList<AppInfo>& items) {
    QList<QUuid> out;
    out.reserve(items.size());
    for (const AppInfo& app : items) out.append(app.id);
    return out;
  };
  auto names = [](const QList<AppInfo>& items) {
    QStringList out;
    out.reserve(items.size());
    for (const AppInfo& app : items) out.append(app.displayName());
    return out;
  };
  // The lists are compared in order, so a pure reordering counts as a change. This must come
  // before request_ is replaced.
  const bool idsChanged = ids(request.items) != ids(request_.items);
  const bool namesChanged = names(request.items) != names(request_.items);
  const bool indexChanged = request.selectedIndex != request_.selectedIndex;
  const bool clipChanged = request.clipsToWindowCorners != request_.clipsToWindowCorners;
  request_ = std::move(request);
  noteRepeatedIds(repeated);
  // The item change is handled after the new request is stored, because it works out which rows
  // leave by comparing the request with what is shown.
  if (idsChanged) itemsDidChange();
  if (namesChanged) namesDidChange();
  // Scrolls only when the index changed, so a request that repeats the selection leaves the scroll
  // position alone. An index outside the list is ignored.
  if (indexChanged && request_.selectedIndex && *request_.selectedIndex >= 0 &&
      *request_.selectedIndex < request_.items.size()) {
    scrollIntoView(request_.items.at(*request_.selectedIndex).id);
  }
  if (clipChanged) updateCornerClip();
  setNeedsLayout();
  refreshRows();
}

void LauncherAppList::setZoomScale(double scale) {
  // An unchanged scale needs no new layout.
  if (zoomScale_ == scale) return;
  zoomScale_ = scale;
  setNeedsLayout();
}

// --- Derived values

QList<AppInfo> LauncherAppList::displayItems() const {
  // Until the list first appears or its items change, there is no older order to hold on to.
  if (!shownItems_) return request_.items;
  // Settled (no change under way): the request's own list, shared rather than copied.
  if (shownItems_->size() == request_.items.size() &&
      std::equal(shownItems_->cbegin(), shownItems_->cend(), request_.items.cbegin(),
                 [](const AppInfo& a, const AppInfo& b) { return a.id == b.id; })) {
    return request_.items;
  }
  // During a change the old order stays, with current records where they exist; rows about to
  // leave keep their last record, and new ones go at the end. Shown A B C with a request of A C D
  // gives A B C D.
  QHash<QUuid, int> current;
  current.reserve(request_.items.size());
  for (int i = 0; i < request_.items.size(); ++i) current.insert(request_.items.at(i).id, i);
  QList<AppInfo> out;
  out.reserve(shownItems_->size() + request_.items.size());
  QSet<QUuid> shown;
  shown.reserve(shownItems_->size());
  for (const AppInfo& app : *shownItems_) {
    shown.insert(app.id);
    const auto it = current.constFind(app.id);
    out.append(it != current.constEnd() ? request_.items.at(*it) : app);
  }
  for (const AppInfo& app : request_.items) {
    if (!shown.contains(app.id)) out.append(app);
  }
  return out;
}

// Selected ids count only while the selection is a list selection in this list's own scope.
// Otherwise another list's selection would mark rows here.
QSet<QUuid> LauncherAppList::selectedIdsInScope() const {
  if (!request_.selectionScope) return {};
  const LauncherListSelection& s = selection();
  if (!s.isListSelection || !s.isListSelection() || !s.scope || !s.selectedIds) return {};
  if (s.scope() != *request_.selectionScope) return {};
  return s.selectedIds();
}

QList<AppInfo> LauncherAppList::draggedGroup(const AppInfo& app) const {
  const QSet<QUuid> selected = selectedIdsInScope();
  // A row outside the selection is dragged alone, even while others are selected.
  if (selected.size() <= 1 || !selected.contains(app.id)) return {app};
  QList<AppInfo> out;
  // The group follows the displayed order, since a set has none, and leaves out empty tiles.
  for (const AppInfo& item : displayItems()) {
    if (selected.contains(item.id) && !item.isEmptyIcon) out.append(item);
  }
  return out;
}

QList<TileMenuFolderChoice> LauncherAppList::bulkMenuFolders() const {
  QList<TileMenuFolderChoice> out;
  const std::optional<QUuid> left = request_.selectionScope ? request_.selectionScope->folderId : std::nullopt;
  for (const Folder& folder : catalogue().folders()) {
    // The folder that the list itself shows is not offered as a destination.
    if (left && folder.id == *left) continue;
    out.append({folder.id, folder.name});
  }
  return out;
}

LauncherAppListRowInputs LauncherAppList::rowInputs(const QList<AppInfo>& displayed, int p) const {
  // Works out the selection for a single row; refreshRows does this once and passes the same set
  // for all its rows.
  return rowInputs(displayed, p, selectedIdsInScope());
}

LauncherAppListRowInputs LauncherAppList::rowInputs(const QList<AppInfo>& displayed, int p,
                                                    const QSet<QUuid>& S) const {
  const AppInfo& app = displayed.at(p);
  // The index refers to the request, but rows are placed by displayItems, which may differ during
  // a change. The index is therefore turned into an id first.
  std::optional<QUuid> selectedId;
  if (request_.selectedIndex && *request_.selectedIndex >= 0 && *request_.selectedIndex < request_.items.size()) {
    selectedId = request_.items.at(*request_.selectedIndex).id;
  }
  const bool inS = S.contains(app.id);
  const bool above = p > 0 && S.contains(displayed.at(p - 1).id);
  const bool below = p + 1 < displayed.size() && S.contains(displayed.at(p + 1).id);

  LauncherAppListRowInputs in;
  in.app = app;
  // A preselected row counts as fully selected once it also belongs to the multiple selection, and
  // then loses its preselected look.
  in.isSelected = (selectedId == app.id && !request_.isSelectionPreselect) || inS;
  in.isPreselected = selectedId == app.id && request_.isSelectionPreselect && !inS;
  in.isRenaming = request_.renamingId == app.id;
  // Two adjoining selected rows join at their shared edge; a lone selected row joins on neither
  // side.
  in.joinsAbove = inS && above;
  in.joinsBelow = inS && below;
  // The callbacks run later and change the list, so they need a non-const pointer; alive guards
  // its use.
  LauncherAppList* self = const_cast<LauncherAppList*>(this);
  std::weak_ptr<bool> alive = alive_;
  // Rows offer reordering only when the creator takes moves.
  if (request_.onMove) {
    LauncherListRowReorder reorder;
    reorder.coordinateSpace = kCoordinateSpace;
    reorder.changed = [self, alive, app](double y) {
      if (!alive.expired()) self->reorderDragChanged(app, y);
    };
    reorder.ended = [self, alive] {
      if (!alive.expired()) self->endReorder();
    };
    in.reorder = reorder;
  }
  for (const AppInfo& item : reorderItems_) in.isReorderDragged = in.isReorderDragged || item.id == app.id;
  if (request_.selectionScope) {
    const LauncherListScope scope = *request_.selectionScope;
    in.selectionClick = [self, alive, app, scope] {
      if (alive.expired()) return false;
      const LauncherListSelection& s = self->selection();
      if (!s.handleListClick) return false;
      // The order is read at the moment of the click, so it matches what is displayed then. A
      // false result means the click was not handled here.
      QList<QUuid> ordered;
      for (const AppInfo& item : self->displayItems()) ordered.append(item.id);
      return s.handleListClick(app, scope, ordered);
    };
  }
  in.dragApps = [self, alive, app] { return alive.expired() ? QList<AppInfo>{app} : self->draggedGroup(app); };
  // The bulk menu needs at least two selected rows, and goes only to rows that are among them.
  if (S.size() >= 2 && inS) {
    in.bulkMenuFolders = bulkMenuFolders();
    in.menuSelectionIds = S;
  }
  in.action = [self, alive, app] {
    if (!alive.expired() && self->request_.onSelect) self->request_.onSelect(app);
  };
  return in;
}

// Gives the anchor as fractions, with y measured on the whole content, so zooming keeps the middle
// of the viewport in place. With a height of 600, an offset of 300 and 1200 of content, y is (300
// + 300) / 1200 = 0.5.
QPointF LauncherAppList::zoomAnchor() const {
  if (zoomScale_ == 1) return QPointF(0.5, 0.5);
  const double height = std::max(viewportFrame().height(), 1.0);
  const double content = std::max(contentHeight(static_cast<int>(displayItems().size())), 1.0);
  return QPointF(0.5, (height * 0.5 + scroll_->offsetY()) / content);
}

QRectF LauncherAppList::viewportFrame() const {
  if (!window()) return QRectF();
  // Window coordinates, so that the pointer position from a reorder tick can be compared with it
  // directly.
  return scroll_->convertRectTo(scroll_->bounds(), nullptr);
}

// --- Changes of the items

void LauncherAppList::itemsDidChange() {
  // Raising the token makes delayed steps of an earlier change stop when they run.
  const int token = ++followToken_;
  if (!request_.animatesChanges) {
    // Order, fades and offsets are settled at once, without animation.
    kit::Transaction::withoutActions([&] {
      shownItems_ = request_.items;
      leavingIds_.clear();
      rowOffsets_.clear();
      refreshRows();
    });
    return;
  }
  QSet<QUuid> current;
  for (const AppInfo& app : request_.items) current.insert(app.id);
  QSet<QUuid> leaving;
  // Rows leave when they are displayed but not in the new request; they stay in place until the
  // commit.
  for (const AppInfo& app : displayItems()) {
    if (!current.contains(app.id)) leaving.insert(app.id);
  }
  std::weak_ptr<bool> alive = alive_;
  double commitDelay = 0;
  if (!leaving.isEmpty()) {
    // The fade starts after 0.05 s and lasts 0.15 s, so the commit at 0.2 s removes the rows when
    // they have just become invisible.
    kit::mainQueue().after(0.05, [this, alive, token, leaving] {
      if (alive.expired() || token != followToken_) return;
      kit::Transaction::begin();
      kit::Transaction::setAnimationDuration(0.15);
      kit::Transaction::setAnimationTimingFunction(kit::TimingFunction::easeOut());
      leavingIds_ = leaving;
      refreshRows();
      kit::Transaction::commit();
    });
    // Only a change that removes rows waits; additions and moves are committed at once.
    commitDelay = 0.2;
  }
  if (commitDelay > 0) {
    kit::mainQueue().after(commitDelay, [this, alive, token] {
      if (!alive.expired()) commitItemChange(token);
    });
  } else {
    commitItemChange(token);
  }
}

void LauncherAppList::commitItemChange(int token) {
  if (token != followToken_) return;
  // The old positions must be read before shownItems_ is replaced, as displayItems depends on it.
  QHash<QUuid, int> old;
  const QList<AppInfo> displayed = displayItems();
  for (int i = 0; i < displayed.size(); ++i) old.insert(displayed.at(i).id, i);
  QHash<QUuid, double> offsets;
  for (int n = 0; n < request_.items.size(); ++n) {
    const auto it = old.constFind(request_.items.at(n).id);
    // The offset puts a row where it was drawn before. With A B C D shown and A C D requested, C
    // goes from 2 to 1 and D from 3 to 2, so both start one row pitch lower and slide up.
    if (it != old.constEnd() && *it != n) offsets.insert(request_.items.at(n).id, (*it - n) * kRowPitch);
  }
  // The new order and the offsets that cancel it take effect together without animation, so
  // nothing appears to move yet.
  kit::Transaction::withoutActions([&] {
    shownItems_ = request_.items;
    leavingIds_.clear();
    rowOffsets_ = offsets;
    refreshRows();
  });
  if (offsets.isEmpty()) return;
  std::weak_ptr<bool> alive = alive_;
  // The short wait lets the offset rows be drawn first; clearing the offsets inside an animated
  // transaction then makes them slide.
  kit::mainQueue().after(0.03, [this, alive, token] {
    if (alive.expired() || token != followToken_) return;
    kit::Transaction::begin();
    kit::Transaction::setAnimationDuration(0.25);
    kit::Transaction::setAnimationTimingFunction(kit::TimingFunction::easeInEaseOut());
    rowOffsets_.clear();
    refreshRows();
    kit::Transaction::commit();
  });
}

void LauncherAppList::namesDidChange() {
  if (!shownItems_) return;
  QHash<QUuid, int> current;
  for (int i = 0; i < request_.items.size(); ++i) current.insert(request_.items.at(i).id, i);
  // Updates the records held for the old order. Rows that are no longer in the request keep the
  // name they had while they fade.
  for (AppInfo& app : *shownItems_) {
    const auto it = current.constFind(app.id);
    if (it != current.constEnd()) app = request_.items.at(*it);
  }
}

void LauncherAppList::scrollIntoView(const QUuid& id) {
  const QList<AppInfo> displayed = displayItems();
  for (int p = 0; p < displayed.size(); ++p) {
    if (displayed.at(p).id != id) continue;
    // Computes the row's place from its index, so it also works for rows that have no view at the
    // moment. An id that is not displayed does nothing.
    scroll_->scrollRectToVisible(kVerticalPadding + p * kRowPitch, kRowPitch, true, 0.15);
    return;
  }
}

// --- Reordering

void LauncherAppList::reorderDragChanged(const AppInfo& app, double) {
  // Only the first drag event starts a reorder; from then on the session's timer reads the pointer
  // itself, so the list keeps scrolling while the pointer rests.
  if (!reorderSession_) beginReorder(app);
}

void LauncherAppList::beginReorder(const AppInfo& app) {
  kit::Window* w = window();
  if (!w) {
    // The scroll view under the pointer, in the key or main window.
    return;
  }
  // The group is fixed at the start, so later selection changes do not alter what is being moved.
  reorderItems_ = draggedGroup(app);
  if (reorderItems_.size() > 1 && selection().releaseDeselectPress) selection().releaseDeselectPress();
  reorderDraggedId_ = app.id;
  // Auto-scroll starts at its lowest pace for each new drag.
  autoScrollHeld_ = 0;
  std::weak_ptr<bool> alive = alive_;
  reorderSession_ = std::make_unique<LauncherListReorderSession>(
      *w,
      [this, alive](double x, double y, double dt) {
        if (!alive.expired()) reorderTick(x, y, dt);
      },
      [this, alive] {
        if (!alive.expired()) endReorder();
      });
  refreshRows();
}

void LauncherAppList::reorderTick(double, double y, double dt) {
  if (!window()) return;
  autoScroll(*scroll_, y, dt);
  // Converts the pointer from window to content coordinates: with an offset of 100, a viewport top
  // of 50 and y = 130, v is 180. It is read after autoScroll, so it uses the new offset.
  const double v = scroll_->offsetY() + (y - viewportFrame().top());
  const int i = reorderIndexFor(v, static_cast<int>(request_.items.size()));
  // The rows are refreshed only when the pointer reaches another gap, not on every tick.
  if (reorderIndex_ != i) {
    reorderIndex_ = i;
    refreshRows();
  }
}

int LauncherAppList::reorderIndexFor(double v, int count) {
  // Gives the nearest gap between rows: 2.4 pitches below the padding gives 2, and 2.5 gives 3.
  // The result may equal count, the gap after the last row.
  const double r = std::round((v - kVerticalPadding) / kRowPitch);  // halves away from zero
  // NaN passes through clamp, and converting it to int is undefined, so it is caught first.
  if (std::isnan(r)) return 0;
  return static_cast<int>(std::clamp(r, 0.0, static_cast<double>(count)));
}

// Returns the distance to scroll in this step, negative towards the top and zero outside the edge
// zones. "held" and "direction" carry over between ticks.
double LauncherAppList::autoScrollDistance(double top, double bottom, double y, double dt, double& held,
                                           double& direction) {
  double d = 0;
  // d grows from 0 at the inner border of the zone to 1 at its outer edge and stays there beyond
  // it. The lower zone ends above the bottom margin, not at the viewport's edge.
  if (y < top + kEdgeZone) {
    d = -std::min((top + kEdgeZone - y) / kEdgeZone, 1.0);
  } else if (y > bottom - kBottomSafeArea - kEdgeZone) {
    d = std::min((y - (bottom - kBottomSafeArea - kEdgeZone)) / kEdgeZone, 1.0);
  }
  if (d == 0) {
    held = 0;
    return 0;
  }
  // Changing from one edge to the other starts the speed-up afresh.
  if ((d > 0) != (direction > 0)) held = 0;
  direction = d > 0 ? 1 : -1;
  held += dt;
  // Speed rises with the square of the depth and, over 3 s of holding, up to threefold. At d = 1
  // it goes from 600 to 1800 points per second; at d = 0.5 and 0.75 s held it is 195 * 1.5 =
  // 292.5.
  const double step = (540 * d * d + 60) * std::min(held / 1.5 + 1, 3.0) * dt;
  return step * direction;
}

void LauncherAppList::autoScroll(kit::ScrollView& scroll, double y, double dt) {
  const QRectF viewport = viewportFrame();
  const double distance =
      autoScrollDistance(viewport.top(), viewport.bottom(), y, dt, autoScrollHeld_, autoScrollDirection_);
  if (distance != 0) scroll.scrollBy(distance);
}

// Can be reached from the row's own end and from the session's mouse-up. The first call clears the
// dragged items, so a second finds no drop index and moves nothing.
void LauncherAppList::endReorder() {
  if (reorderSession_) reorderSession_->stop();
  reorderSession_.reset();
  // Read before the reorder state is cleared, because it depends on that state.
  const std::optional<int> index = dropIndex();
  const QList<AppInfo> taken = reorderItems_;
  reorderItems_.clear();
  reorderDraggedId_.reset();
  reorderIndex_.reset();
  refreshRows();
  // The move is reported last, when the list is settled again, since the creator may answer with a
  // new request.
  if (index && !taken.isEmpty() && request_.onMove) request_.onMove(taken, *index);
}

std::optional<int> LauncherAppList::dropIndex() const {
  if (!reorderIndex_ || reorderItems_.isEmpty()) return std::nullopt;
  QSet<QUuid> ids;
  for (const AppInfo& app : reorderItems_) ids.insert(app.id);
  QList<int> positions;
  for (int i = 0; i < request_.items.size(); ++i) {
    if (ids.contains(request_.items.at(i).id)) positions.append(i);
  }
  if (positions.isEmpty()) return std::nullopt;
  const int f = positions.first(), l = positions.last();
  // A block without gaps that is dropped on itself or at its own edges moves nothing: with rows 2
  // and 3 taken, gaps 2, 3 and 4 are refused. A scattered group always has a move to make, as
  // gathering it changes the order.
  if (l - f + 1 == positions.size() && f <= *reorderIndex_ && *reorderIndex_ <= l + 1) return std::nullopt;
  // The gap is counted in the list with the dragged rows still in it; the receiver of the move has
  // to allow for them.
  return reorderIndex_;
}

std::optional<QRectF> LauncherAppList::dropIndicatorFrame() const {
  const std::optional<int> index = dropIndex();
  if (!index) return std::nullopt;
  const double width = document_->bounds().width() - 2 * kHorizontalPadding;
  // The bar is 3 points high and centred on the gap, hence the 1.5 taken off. It is inset by 14
  // points at each end, and a narrow list gives it no width instead of a negative one.
  return QRectF(kHorizontalPadding + 14, *index * kRowPitch + kVerticalPadding - 1.5, std::max(0.0, width - 28), 3);
}

// --- Views

LauncherAppListRow* LauncherAppList::rowView(const QUuid& id) const {
  const auto it = rows_.find(id);
  // Null also for a displayed application whose row lies too far from the visible part to have a
  // view.
  return it == rows_.end() ? nullptr : it->second.get();
}

void LauncherAppList::layout() {
  const QRectF area = bounds();
  kit::Transaction::withoutActions([&] { scroll_->setFrame(area); });
  const int count = static_cast<int>(displayItems().size());
  // The extra room at the bottom lets the last row scroll clear of the margin there.
  scroll_->setDocumentHeight(contentHeight(count) + kBottomSafeArea);
  scroll_->layoutSubtreeIfNeeded();
  // The zoom scales the rows about the anchor.
  QTransform zoom;
  if (zoomScale_ != 1) {
    const QPointF a = zoomAnchor();
    // The vertical fraction is turned back into points of content, the same measure it was divided
    // by in zoomAnchor.
    const double ax = a.x() * area.width(), ay = a.y() * contentHeight(count);
    // Moving the anchor to the origin, scaling and moving back keeps the anchor point where it
    // was.
    zoom.translate(ax, ay);
    zoom.scale(zoomScale_, zoomScale_);
    zoom.translate(-ax, -ay);
  }
  kit::Transaction::withoutActions([&] { document_->layer()->setSublayerTransform(zoom); });
  updateCornerClip();
  refreshRows();
}

void LauncherAppList::viewDidMoveToWindow() {
  // Only the first arrival in a window takes the request as the settled order; a later move
  // between windows does not cut off a change under way.
  if (!window() || appeared_) return;
  appeared_ = true;
  kit::Transaction::withoutActions([&] { shownItems_ = request_.items; });
  refreshRows();
}

// Reuses row views by id, makes those newly in range and removes the rest. Frames and inputs are
// set without animation, while offsets and opacity take on the caller's transaction, which is how
// the fade and the slide happen.
void LauncherAppList::refreshRows() {
  const QList<AppInfo> displayed = displayItems();
  const QSet<QUuid> selected = selectedIdsInScope();
  const double width = document_->bounds().width();
  const QRectF visible = scroll_->documentVisibleRect();
  // The rows whose slot or drawn place (slot plus slide offset) is near the visible part.
  double reach = kRowPitch;
  // A row sliding from far away is drawn away from its slot, so the range grows by the largest
  // offset; otherwise it would have no view at the start of its slide.
  for (double offset : rowOffsets_) reach = std::max(reach, std::abs(offset) + kRowPitch);
  const double top = visible.top() - reach, bottom = visible.bottom() + reach;
  const int first = std::max(0, static_cast<int>(std::floor((top - kVerticalPadding) / kRowPitch)));
  // An empty list gives -1 here, so the loop does not run.
  const int last = std::min(static_cast<int>(displayed.size()) - 1,
                            static_cast<int>(std::ceil((bottom - kVerticalPadding) / kRowPitch)));
  std::map<QUuid, std::shared_ptr<LauncherAppListRow>> kept;
  for (int p = first; p <= last; ++p) {
    const AppInfo& app = displayed.at(p);
    // The requests hold each id once; a row view that no map kept would stay for good.
    if (kept.count(app.id)) continue;
    auto it = rows_.find(app.id);
    std::shared_ptr<LauncherAppListRow> row;
    if (it != rows_.end()) {
      row = it->second;
      // Taken out of the old map, so that what is left in it after the loop is exactly the rows to
      // remove.
      rows_.erase(it);
    } else {
      row = std::make_shared<LauncherAppListRow>(catalogue(), settings(), menuTarget(), selection_, env_.notifications,
                                                  env_.dockDrag, env_.tileMenus);
      document_->addSubview(row);
      // A new row gets its frame, offset and opacity at once; otherwise it would animate in from
      // the layer's default values.
      kit::Transaction::withoutActions([&] {
        row->setFrame(QRectF(kHorizontalPadding, kVerticalPadding + p * kRowPitch, width - 2 * kHorizontalPadding,
                             kRowPitch));
        row->layer()->setTransform(QTransform::fromTranslate(0, rowOffsets_.value(app.id, 0)));
        row->layer()->setOpacity(leavingIds_.contains(app.id) ? 0 : 1);
      });
    }
    kit::Transaction::withoutActions([&] {
      row->setFrame(
          QRectF(kHorizontalPadding, kVerticalPadding + p * kRowPitch, width - 2 * kHorizontalPadding, kRowPitch));
      row->setInputs(rowInputs(displayed, p, selected));
    });
    // Offsets and fades follow the transaction in force (the slide, the fade); the 45 % of a
    // row being reordered does not.
    row->layer()->setTransform(QTransform::fromTranslate(0, rowOffsets_.value(app.id, 0)));
    const double opacity = leavingIds_.contains(app.id) ? 0 : (row->inputs().isReorderDragged ? 0.45 : 1);
    // An unchanged opacity is not set again.
    if (row->layer()->opacity() != opacity) row->layer()->setOpacity(opacity);
    kept.emplace(app.id, row);
  }
  // These rows are out of range or no longer displayed.
  for (auto& [id, row] : rows_) row->removeFromSuperview();
  rows_ = std::move(kept);

  // The indicator is placed in the same pass as the rows, so it follows each change of the drop
  // gap and disappears when a drop would move nothing.
  kit::Transaction::withoutActions([&] {
    if (const auto frame = dropIndicatorFrame()) {
      indicator_->setBackgroundColor(kit::controlAccentColor());
      indicator_->setFrame(*frame);
      indicator_->setHidden(false);
    } else {
      indicator_->setHidden(true);
    }
  });
}

void LauncherAppList::updateCornerClip() {
  // Sizes are compared in whole points, because the mask image is drawn at that size.
  const QSize size = bounds().size().toSize();
  const bool on = request_.clipsToWindowCorners && !size.isEmpty();
  if (!on) {
    if (clipMaskOn_) layer()->setMask(nullptr);
    clipMaskOn_ = false;
    return;
  }
  // layout calls this on every pass; the image is drawn again only when the size has changed.
  if (clipMaskOn_ && clipMaskSize_ == size) return;
  clipMaskOn_ = true;
  clipMaskSize_ = size;
  // Square top corners, bottom corners rounded like the window's.
  const double r = kWindowCornerRadius;
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillPath(roundedRectPath(QRectF(QPointF(), QSizeF(size)), {0, 0, r, r}), Qt::white);
  }
  kit::LayerPtr mask = kit::Layer::create(QStringLiteral("listCornerClip"));
  // The mask must follow a resize at once, without an animation of its own.
  mask->setActionsDisabled(true);
  mask->setFrame(bounds());
  mask->setContents(image);
  mask->setContentsGravity(kit::ContentsGravity::Resize);
  layer()->setMask(mask);
}
