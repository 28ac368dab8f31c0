/*
 * Runs one press at a time through session_: handlePress finds the marker and creates the session,
 * the drag monitors feed handleDragEvent, and finishSession and completeSettle end it. beginDrag
 * freezes the buttons' places, and later layouts are computed from that snapshot plus the pointer
 * and scroll movement, not from the moving views. The results go into offsets_, and changed()
 * tells listeners to read them. The session outlives the release until the settle delay has
 * passed, which keeps new presses out meanwhile. Delayed callbacks hold a weak alive_ and do
 * nothing once the controller is gone.
 */
#include "bars/folder_bar_reorder.h"

#include "kit/application.h"
#include "kit/backend.h"
#include "kit/scroll_view.h"
#include "kit/transaction.h"
#include "kit/window.h"

#include <algorithm>
#include <cmath>

// Created on first use and never deleted, so its destructor does not run at program exit.
FolderBarReorder& FolderBarReorder::shared() {
  static FolderBarReorder* instance = new FolderBarReorder;
  return *instance;
}

FolderBarReorder::FolderBarReorder(Environment environment) : env_(std::move(environment)) {}

FolderBarReorder::~FolderBarReorder() {
  *alive_ = false;
  removeDragMonitors();
  if (pressMonitor_ && env_.removeMonitor) env_.removeMonitor(*pressMonitor_);
}

// --- Markers

void FolderBarReorder::registerMarker(const std::shared_ptr<FolderBarReorderMarker>& marker) {
  if (!marker || !marker->folderId()) return;
  // Entries whose view has died are cleared here; until then the lookups skip them because their
  // weak pointer no longer locks.
  std::erase_if(markers_, [](const auto& entry) { return entry.second.expired(); });
  markers_[Key{marker->bar(), *marker->folderId()}] = marker;
  installPressMonitor();
}

void FolderBarReorder::unregisterMarker(const QUuid& folderId, Bar bar, const FolderBarReorderMarker* marker) {
  const auto it = markers_.find(Key{bar, folderId});
  // Another button may have taken the key meanwhile.
  if (it != markers_.end() && it->second.lock().get() == marker) markers_.erase(it);
}

// Takes the first match in key order, main bar before unified bar. The frame test alone decides
// for a button outside a scroll view; inside one, the point must also lie in the visible stretch,
// measured in document coordinates. With offset 100, width 400 and inset 20, x must be from 120 to
// 480.
std::shared_ptr<FolderBarReorderMarker> FolderBarReorder::markerAt(QPointF point, const kit::Window& window) const {
  for (const auto& [key, weak] : markers_) {
    const auto view = weak.lock();
    if (!view || view->window() != &window || view->isHiddenOrHasHiddenAncestor()) continue;
    if (!view->convertRectTo(view->bounds(), nullptr).contains(point)) continue;
    if (const kit::ScrollView* scroll = kit::ScrollView::enclosing(*view); scroll && scroll->documentView()) {
      const double inset = view->visibleInset();
      const double x = scroll->documentView()->convertPointFrom(point, nullptr).x();
      const double lo = scroll->offsetX() + inset;
      const double hi = scroll->offsetX() + scroll->bounds().width() - inset;
      if (!(x >= lo && x <= hi)) continue;
    }
    return view;
  }
  return nullptr;
}

// --- Monitors

void FolderBarReorder::installPressMonitor() {
  // Installed with the first registered marker and then kept, so registering more markers does not
  // add monitors.
  if (pressMonitor_) return;
  std::weak_ptr<bool> alive = alive_;
  kit::LocalEventHandler handler = [this, alive](const kit::Event& event) -> std::optional<kit::Event> {
    // Returning the event lets it go on to the program; returning nothing swallows it.
    if (!alive.lock()) return event;
    return handlePress(event) ? std::nullopt : std::optional<kit::Event>(event);
  };
  pressMonitor_ = env_.addLocalMonitor ? env_.addLocalMonitor(kit::EventMasks::leftMouseDown, std::move(handler))
                                       : kit::application().addLocalMonitor(kit::EventMasks::leftMouseDown, std::move(handler));
}

void FolderBarReorder::installDragMonitors() {
  std::weak_ptr<bool> alive = alive_;
  kit::LocalEventHandler handler = [this, alive](const kit::Event& event) -> std::optional<kit::Event> {
    if (!alive.lock()) return event;
    return handleDragEvent(event);
  };
  const kit::EventMask mask = kit::EventMasks::leftMouseUp | kit::EventMasks::leftMouseDragged | kit::EventMasks::keyDown;
  dragMonitor_ = env_.addLocalMonitor ? env_.addLocalMonitor(mask, std::move(handler))
                                      : kit::application().addLocalMonitor(mask, std::move(handler));
  const std::shared_ptr<kit::Window> window = session_ ? session_->window.lock() : nullptr;
  // Used only to compare identity with the notification's object, never dereferenced, so it need
  // not keep the window alive.
  const kit::Window* watched = window.get();
  resignObserver_ = kit::notificationCenter().addObserver(
      kit::WindowNotification::didResignKey, [this, alive, watched](const kit::Notification& note) {
        if (!alive.lock() || note.object.value<kit::Window*>() != watched) return;
        finishSession(false);
      });
}

// May be called repeatedly, since each token is reset after use. The destructor comes here too, so
// the kit's own services are touched only while a backend exists.
void FolderBarReorder::removeDragMonitors() {
  if (dragMonitor_) {
    if (env_.removeMonitor) env_.removeMonitor(*dragMonitor_);
    else if (kit::hasBackend()) kit::application().removeMonitor(*dragMonitor_);
  }
  if (resignObserver_ && kit::hasBackend()) kit::notificationCenter().removeObserver(*resignObserver_);
  if (scrollTimer_ && kit::hasBackend()) kit::mainQueue().cancel(*scrollTimer_);
  dragMonitor_.reset();
  resignObserver_.reset();
  scrollTimer_.reset();
}

// --- The session

bool FolderBarReorder::handlePress(const kit::Event& event) {
  using namespace kit::ModifierFlag;
  // Each test that fails returns false and leaves the press to the program. compactMode,
  // isMainWindow and folderIds must be supplied for a press to be taken, whereas a missing
  // isBlocked counts as not blocked.
  if (event.modifierFlags & (shift | control | option)) return false;
  // session_ stays set while a drop settles, so a press during the settle is not taken.
  if (session_ || draggedFolderId_ || event.clickCount != 1) return false;
  if (!env_.compactMode || !env_.compactMode()) return false;
  kit::Window* window = event.window;
  if (!window || !window->isKeyWindow() || !env_.isMainWindow || !env_.isMainWindow(*window)) return false;
  if (!env_.folderIds || env_.folderIds().size() <= 1) return false;
  if (env_.isBlocked && env_.isBlocked()) return false;
  const auto marker = markerAt(event.locationInWindow, *window);
  if (!marker) return false;
  Session s;
  s.folderId = *marker->folderId();
  s.bar = marker->bar();
  s.window = window->weak_from_this();
  s.pressEvent = event;
  s.pressX = s.pointerX = event.locationInWindow.x();
  s.marker = marker;
  // The session must be stored before the monitors are installed, because installDragMonitors
  // reads its window to know which one to watch.
  session_ = s;
  installDragMonitors();
  return true;
}

// Drags and Escape are swallowed while a session's monitors are installed; other keys pass
// through.
std::optional<kit::Event> FolderBarReorder::handleDragEvent(const kit::Event& event) {
  switch (event.type) {
    case kit::EventType::leftMouseUp:
      return handleRelease(event);
    case kit::EventType::leftMouseDragged:
      pointerMoved(event.locationInWindow.x());
      return std::nullopt;
    case kit::EventType::keyDown:
      if (event.keyCode == kit::KeyCode::escape) {
        finishSession(false);
        return std::nullopt;
      }
      return event;
    default:
      return event;
  }
}

// A press at x 100 starts dragging at 106 or 94. If beginDrag refuses, the session stays a plain
// press and the next move past the threshold tries again.
void FolderBarReorder::pointerMoved(double x) {
  if (!session_ || isSettling_) return;
  session_->pointerX = x;
  if (session_->hasStarted) {
    updateLayout();
  } else if (std::abs(x - session_->pressX) >= kStartDistance && beginDrag()) {
    updateLayout();
  }
}

kit::ScrollView* FolderBarReorder::scrollView() const {
  const auto marker = session_ ? session_->marker.lock() : nullptr;
  return marker ? kit::ScrollView::enclosing(*marker) : nullptr;
}

bool FolderBarReorder::beginDrag() {
  kit::ScrollView* scroll = scrollView();
  // Measuring in the document view makes the stored places independent of scrolling. Without a
  // scroll view the frames are in window coordinates.
  const kit::View* clip = scroll ? scroll->documentView() : nullptr;
  QList<Slot> places;
  for (const QUuid& id : env_.folderIds()) {
    const auto it = markers_.find(Key{session_->bar, id});
    const auto view = it == markers_.end() ? nullptr : it->second.lock();
    // Every folder must have a live button in this bar: the bar shows the whole list.
    if (!view || !view->window()) return false;
    const QRectF frame = view->convertRectTo(view->bounds(), clip);
    places.append(Slot{id, frame.left(), frame.width()});
  }
  const auto own = std::find_if(places.cbegin(), places.cend(), [&](const Slot& s) { return s.folderId == session_->folderId; });
  if (own == places.cend()) return false;
  session_->hasStarted = true;
  session_->places = places;
  session_->targetIndex = static_cast<int>(own - places.cbegin());
  // updateLayout adds the scrolling since this moment to the pointer's movement, so the dragged
  // button stays under a pointer that is standing still.
  session_->startScrollX = scroll ? scroll->offsetX() : 0;
  setDragged(session_->folderId);
  std::weak_ptr<bool> alive = alive_;
  scrollTimer_ = kit::mainQueue().every(kTickInterval, [this, alive] {
    if (alive.lock()) autoScrollTick();
  });
  return true;
}

// The space between the first two buttons is taken as the spacing of the whole row: starts at 10
// and 98 with a first width of 80 give 8.
double FolderBarReorder::gap() const {
  const QList<Slot>& places = session_->places;
  if (places.size() < 2) return 8;
  return places[1].minX - places[0].minX - places[0].width;
}

void FolderBarReorder::updateLayout() {
  if (!session_ || !session_->hasStarted) return;
  const QList<Slot>& places = session_->places;
  const auto dragged = std::find_if(places.cbegin(), places.cend(), [&](const Slot& s) { return s.folderId == session_->folderId; });
  if (dragged == places.cend()) return;
  const Slot first = places.first();
  const Slot last = places.last();
  const Slot d = *dragged;
  const kit::ScrollView* scroll = scrollView();
  const double scrollX = scroll ? scroll->offsetX() : 0;
  const double g = gap();
  // A pointer moved 40 right while the row scrolled 30 gives t = 70. The clamp then keeps the
  // dragged button between the left edge of the first place and the right edge of the last.
  double t = (session_->pointerX - session_->pressX) + (scrollX - session_->startScrollX);
  t = std::min(std::max(t, first.minX - d.minX), (last.minX + last.width) - (d.minX + d.width));

  QList<Slot> others;
  for (const Slot& s : places) {
    if (s.folderId != d.folderId) others.append(s);
  }
  // The dragged button passes another when its centre crosses the midpoint of that button's
  // centres in the two layouts; no hysteresis.
  const double centre = d.minX + t + d.width / 2;
  // Example: A, B and C are 80 wide with gap 8, at 0, 88 and 176. Dragging A, half is 44 and B is
  // passed when the centre exceeds 0 + 40 + 44 = 84, so when t exceeds 44. The index counts the
  // other buttons passed, which is the dragged folder's position once it is taken out of the list
  // and put back.
  const double half = (d.width + g) / 2;
  double x = first.minX;
  int index = 0;
  for (const Slot& o : others) {
    if (centre > x + o.width / 2 + half) ++index;
    x += o.width + g;
  }
  session_->targetIndex = index;

  QHash<QUuid, double> next;
  next.insert(d.folderId, t);
  // Lays the others out from the row's start, leaving the hole at index. With A dragged to index 1
  // above, B lands at 0 and gets offset -88, while C stays at 176 with offset 0.
  x = first.minX;
  for (int i = 0; i < others.size(); ++i) {
    if (i == index) x += d.width + g;  // the hole for the dragged button
    next.insert(others[i].folderId, x - others[i].minX);
    x += others[i].width + g;
  }
  setOffsets(std::move(next));
}

// Runs on a timer because a pointer resting near an edge sends no events; it uses the last
// pointerX recorded by pointerMoved.
void FolderBarReorder::autoScrollTick() {
  if (!session_ || !session_->hasStarted || isSettling_ || session_->places.isEmpty()) return;
  kit::ScrollView* scroll = scrollView();
  if (!scroll || !scroll->documentView()) return;
  const auto marker = session_->marker.lock();
  const double inset = marker ? marker->visibleInset() : 0;
  const double lo = scroll->offsetX() + inset;
  const double hi = scroll->offsetX() + scroll->bounds().width() - inset;
  const double p =
      scroll->documentView()->convertPointFrom(QPointF(session_->pointerX, session_->pressEvent.locationInWindow.y()), nullptr).x();
  const Slot& first = session_->places.first();
  const Slot& last = session_->places.last();
  double step = 0;
  // The step grows linearly through the edge zone and is full at the edge or beyond: 15 points
  // inside it, the step is 7 * 45 / 60 = 5.25. Scrolling that way stops once the visible edge is
  // kEndSlack or more past the end of the row.
  if (p < lo + kEdgeZone && lo > first.minX - kEndSlack) {
    step = -kMaxScrollStep * std::min((lo + kEdgeZone - p) / kEdgeZone, 1.0);
  } else if (p > hi - kEdgeZone && hi < last.minX + last.width + kEndSlack) {
    step = kMaxScrollStep * std::min((p - (hi - kEdgeZone)) / kEdgeZone, 1.0);
  }
  if (step == 0) return;
  const double x = std::clamp(scroll->offsetX() + step, 0.0, scroll->maxOffsetX());
  if (x == scroll->offsetX()) return;
  scroll->scrollTo(x);
  // The scroll changes t even though the pointer has not moved, so the offsets must be computed
  // again.
  updateLayout();
}

std::optional<kit::Event> FolderBarReorder::handleRelease(const kit::Event& event) {
  if (!session_) return event;
  if (session_->hasStarted) {
    // The release is swallowed after a drag, so this callback is how the code outside learns of
    // it.
    if (env_.releaseEnded) env_.releaseEnded(event);
    finishSession(true);
    return std::nullopt;
  }
  // A click: the button gets its held press now, and the release goes on as usual.
  const kit::Event press = session_->pressEvent;
  const std::shared_ptr<kit::Window> window = session_->window.lock();
  // The press and window are copied out first because the reset destroys the session. Ending it
  // before the replay means that whatever the press sets off finds no session, and returning the
  // release afterwards keeps press and release in order.
  removeDragMonitors();
  session_.reset();
  if (window) window->sendEvent(press);
  return event;
}

void FolderBarReorder::finishSession(bool commit) {
  if (!session_ || isSettling_) return;
  // A press that never became a drag is dropped here without being replayed; only handleRelease
  // replays it.
  if (!session_->hasStarted) {
    removeDragMonitors();
    session_.reset();
    return;
  }
  if (scrollTimer_) kit::mainQueue().cancel(*scrollTimer_);
  scrollTimer_.reset();
  // Set before the final offsets, so listeners already see isSettling() when those arrive. It also
  // stops pointerMoved and autoScrollTick from changing the layout during the settle.
  setSettling(true);
  std::optional<int> target;
  if (!commit) {
    // An empty map reads as offset 0 for every folder, which sends the buttons back to their
    // starting places.
    setOffsets({});
  } else {
    const QList<Slot>& places = session_->places;
    const auto dragged = std::find_if(places.cbegin(), places.cend(), [&](const Slot& s) { return s.folderId == session_->folderId; });
    const double g = gap();
    // Walks past targetIndex other buttons to find the slot's left edge. With A at 0 dropped at
    // index 1 behind an 80-wide button and gap 8, x is 88 and so is A's final offset; the others
    // keep the offsets they have.
    double x = places.first().minX;
    int counted = 0;
    for (const Slot& o : places) {
      if (o.folderId == session_->folderId) continue;
      if (counted++ >= session_->targetIndex) break;
      x += o.width + g;
    }
    QHash<QUuid, double> next = offsets_;
    next.insert(session_->folderId, x - dragged->minX);
    setOffsets(std::move(next));
    target = session_->targetIndex;
  }
  std::weak_ptr<bool> alive = alive_;
  kit::mainQueue().after(kSettleDuration, [this, alive, target] {
    if (alive.lock()) completeSettle(target);
  });
}

// An empty targetIndex means the drag was cancelled: the state is cleared but no folder is moved.
void FolderBarReorder::completeSettle(std::optional<int> targetIndex) {
  if (!session_) return;
  removeDragMonitors();
  const Session session = *session_;
  // The move and the clearing of the offsets belong in one unanimated transaction; apart, the
  // buttons would be shown in the new order with the old offsets still added.
  kit::Transaction::withoutActions([&] {
    if (targetIndex) {
      if (env_.moveFolder) env_.moveFolder(session.folderId, *targetIndex);
      compensateScroll(session, *targetIndex);
    }
    // The buttons take their new places and lose their offsets in the same update.
    setOffsets({});
    setDragged(std::nullopt);
    setSettling(false);
  });
  session_.reset();
}

// Shifts the scroll offset by half the change in the first button's width: if an 80-wide first
// button gives way to a 120-wide one, d is 20 and the offset drops by 20. When the first button
// stays the same, d is 0 and nothing happens.
void FolderBarReorder::compensateScroll(const Session& session, int newIndex) {
  if (!session.hasStarted || session.places.isEmpty()) return;
  const Slot oldFirst = session.places.first();
  std::optional<Slot> newFirst;
  if (newIndex == 0) {
    for (const Slot& s : session.places) {
      if (s.folderId == session.folderId) newFirst = s;
    }
  } else {
    for (const Slot& s : session.places) {
      if (s.folderId != session.folderId) {
        newFirst = s;
        break;
      }
    }
  }
  if (!newFirst) return;
  const double d = (newFirst->width - oldFirst.width) / 2;
  if (std::abs(d) < 0.5) return;
  const auto marker = session.marker;
  // Queued to run after the current update, and holding the marker weakly because the button may
  // be gone by then.
  kit::mainQueue().async([marker, d] {
    const auto view = marker.lock();
    if (kit::ScrollView* scroll = view ? kit::ScrollView::enclosing(*view) : nullptr) scroll->scrollTo(scroll->offsetX() - d);
  });
}

void FolderBarReorder::setOffsets(QHash<QUuid, double> offsets) {
  if (offsets == offsets_) return;
  offsets_ = std::move(offsets);
  emit changed();
}

void FolderBarReorder::setDragged(std::optional<QUuid> id) {
  if (draggedFolderId_ == id) return;
  draggedFolderId_ = id;
  emit changed();
}

void FolderBarReorder::setSettling(bool settling) {
  if (isSettling_ == settling) return;
  isSettling_ = settling;
  emit changed();
}

// --- Marker

FolderBarReorderMarker::FolderBarReorderMarker(FolderBarReorder& controller) : controller_(controller) {}

FolderBarReorderMarker::~FolderBarReorderMarker() {
  if (folderId_) controller_.unregisterMarker(*folderId_, bar_, this);
}

void FolderBarReorderMarker::configure(const QUuid& folderId, FolderBarReorder::Bar bar, double visibleInset) {
  // Stored before the early return, so a changed inset takes effect without registering again.
  visibleInset_ = visibleInset;
  if (folderId_ == folderId && bar_ == bar) return;
  // The old key must be released before the fields change, or the entry under it would still lead
  // to this view.
  if (folderId_) controller_.unregisterMarker(*folderId_, bar_, this);
  folderId_ = folderId;
  bar_ = bar;
  if (window()) controller_.registerMarker(std::static_pointer_cast<FolderBarReorderMarker>(shared_from_this()));
}

// Either this or configure registers the marker, whichever completes the pair of folder id and
// window. The marker must be owned by a shared_ptr by then, because shared_from_this needs it.
void FolderBarReorderMarker::viewDidMoveToWindow() {
  if (!folderId_) return;
  if (window()) controller_.registerMarker(std::static_pointer_cast<FolderBarReorderMarker>(shared_from_this()));
  else controller_.unregisterMarker(*folderId_, bar_, this);
}
