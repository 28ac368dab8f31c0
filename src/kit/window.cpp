/*
 * Keeps a window's state in step between the program, its platform peer and its views, and routes
 * input through the view tree. Setters record the value first and then notify the peer, while the
 * platform-side calls record what has already happened without asking for it again. Key events
 * climb from the first responder; a left press fixes the view and gesture arena that its drags and
 * release go to, and hovering is worked out afresh from the tracking areas. Delegates and
 * observers can close the window or change its tree while being called, so several methods hold
 * shared references across those calls and update their fields beforehand.
 */
#include "kit/window.h"

#include "kit/alert.h"
#include "kit/application.h"
#include "kit/backend.h"
#include "kit/cursor.h"
#include "kit/gesture.h"
#include "kit/menu.h"
#include "kit/notification_center.h"
#include "kit/press_hand_over.h"
#include "kit/tool_tip_tracker.h"
#include "kit/view.h"

#include <algorithm>
#include <utility>
#include <cmath>
#include <functional>

namespace kit {

std::shared_ptr<Window> Window::create(const QRectF& frame, StyleMask style) {
  auto window = std::make_shared<Window>(Private{}, frame, style);
  Application& app = application();
  app.registerWindow(window);
  // Seeding the screen number keeps the first checkScreen from announcing a screen change for a
  // window that still sits where it was created.
  if (const auto s = window->screen()) window->lastScreenNumber_ = s->number;
  window->peer_ = app.windowServer().createWindowPeer(*window);
  // Installed after the peer exists, so that the display request at the end of setContentView
  // reaches it.
  window->setContentView(std::make_shared<View>());
  return window;
}

Window::Window(Private, const QRectF& frame, StyleMask style)
    : frame_(frame), style_(style), toolTips_(std::make_unique<ToolTipTracker>(*this)) {}

Window::~Window() {
  arena_.reset();
  toolTips_.reset();
  // The content view is shared and may outlive the window, so its subtree must not keep pointing
  // here.
  if (content_) content_->setWindowRecursively(nullptr);
}

QString Window::description() const {
  return QStringLiteral("<Window %1: number %2, title '%3', frame (%4, %5, %6, %7)>")
      .arg(QString::number(reinterpret_cast<quintptr>(this), 16))
      .arg(number_)
      .arg(title_)
      .arg(frame_.x())
      .arg(frame_.y())
      .arg(frame_.width())
      .arg(frame_.height());
}

void Window::setTitle(const QString& title) {
  if (title == title_) return;
  title_ = title;
  if (peer_) peer_->attributesChanged();
}

void Window::postNotification(const QString& name) {
  // The notification carries a raw Window pointer, which does not keep the window alive for an
  // observer that stores it.
  application().notificationCenter().post(name, QVariant::fromValue(this));
}

// --- Geometry

void Window::setFrame(const QRectF& frame, bool display) {
  applyFrame(frame, false);
  if (display) setNeedsDisplay();
}

void Window::platformFrameChanged(const QRectF& frame) {
  // Recorded before applyFrame, which returns early when the platform merely confirms a frame the
  // program has already set.
  confirmedFrame_ = frame;
  applyFrame(frame, true);
}

// Shared path for program and platform frames. Only a program's frame is passed to the peer;
// sending a platform frame back would echo the change. A move from (0, 0) to (10, 0) at the same
// size tells observers of the move but not of a resize.
void Window::applyFrame(const QRectF& frame, bool fromPlatform) {
  if (frame == frame_) return;
  const bool moved = frame.topLeft() != frame_.topLeft();
  const bool resized = frame.size() != frame_.size();
  frame_ = frame;
  if (content_) content_->setFrame(QRectF(QPointF(), frame.size()));
  if (peer_ && !fromPlatform) peer_->frameChanged();
  // A delegate or observer may close the window and drop its last other owner; this reference
  // keeps the remaining steps valid. It requires the window to be owned by a shared_ptr, as create
  // arranges.
  auto self = shared_from_this();
  if (moved) {
    if (delegate_) delegate_->windowDidMove(*this);
    postNotification(WindowNotification::didMove);
  }
  if (resized) {
    if (delegate_) delegate_->windowDidResize(*this);
    postNotification(WindowNotification::didResize);
  }
  checkScreen();
}

// Compares optional numbers, so going from some screen to none counts as a change too. The new
// number is stored before the delegate runs, so a frame set from inside the callback is compared
// with the current screen and does not announce the same change twice.
void Window::checkScreen() {
  const std::optional<ScreenInfo> now = screen();
  const std::optional<int> number = now ? std::optional<int>(now->number) : std::nullopt;
  if (number == lastScreenNumber_) return;
  lastScreenNumber_ = number;
  if (delegate_) delegate_->windowDidChangeScreen(*this);
  postNotification(WindowNotification::didChangeScreen);
}

void Window::setFrameOrigin(QPointF origin) { setFrame(QRectF(origin, frame_.size())); }

void Window::center() {
  const std::optional<ScreenInfo> s = screen();
  if (!s) return;
  const QRectF visible = s->visibleFrame;
  const QSizeF size = frame_.size();
  // A window too wide for the visible area is centred on the whole screen instead, and one wider
  // than the screen overhangs both sides equally. The vertical fallback is held at the screen's
  // top edge, so the top of an overly tall window stays reachable.
  const double x = size.width() <= visible.width() ? visible.x() + (visible.width() - size.width()) / 2
                                                   : s->frame.x() + (s->frame.width() - size.width()) / 2;
  // Somewhat above the middle, as the platform places centred windows.
  const double y = size.height() <= visible.height() ? visible.y() + (visible.height() - size.height()) * 0.4
                                                     : std::max(s->frame.y(), s->frame.y() + (s->frame.height() - size.height()) / 2);
  // With a visible area of 1000 by 800 at the origin, a 400 by 300 window lands at (300, 200):
  // half of the 600 spare points across, and 0.4 of the 500 spare points down.
  setFrameOrigin(QPointF(std::round(x), std::round(y)));
}

void Window::setMinSize(QSizeF size) {
  minSize_ = size;
  if (peer_) peer_->attributesChanged();
}

std::optional<ScreenInfo> Window::screen() const {
  if (!hasBackend()) return std::nullopt;
  const Screens& screens = backend().screens();
  std::optional<ScreenInfo> best;
  double bestArea = 0;
  for (const ScreenInfo& s : screens.screens()) {
    const QRectF overlap = s.frame.intersected(frame_);
    const double area = overlap.width() * overlap.height();
    // The comparison is strict, so the earlier screen in the list wins a tie, and a screen without
    // overlap, whose area is 0, is not chosen. A window lying off all screens therefore falls
    // through to the main screen.
    if (area > bestArea) {
      bestArea = area;
      best = s;
    }
  }
  return best ? best : screens.mainScreen();
}

// --- Level, style and look

void Window::setLevel(int level) {
  if (level == level_) return;
  level_ = level;
  if (peer_) peer_->attributesChanged();
}

void Window::setStyleMask(StyleMask style) {
  if (style == style_) return;
  style_ = style;
  if (peer_) peer_->attributesChanged();
}

void Window::setAlphaValue(double alpha) {
  // Values outside the range are pulled in before the comparison, so asking for 1.5 on a fully
  // opaque window counts as no change.
  alpha = std::clamp(alpha, 0.0, 1.0);
  // Taken back from another connection, the value goes out even when it seems unchanged: what
  // shows may be a little newer than what the window recorded.
  const bool takenBack = std::exchange(alphaSetElsewhere_, false);
  if (alpha == alpha_ && !takenBack) return;
  alpha_ = alpha;
  if (!peer_) return;
  if (takenBack) peer_->alphaTakenBack();
  peer_->alphaChanged();
}

void Window::platformAlphaChanged(double alpha) {
  // Recorded only while the other connection owns the alpha; a report arriving after setAlphaValue
  // took it back must not overwrite the program's value. The peer is not told, since the value is
  // already showing.
  if (alphaSetElsewhere_) alpha_ = std::clamp(alpha, 0.0, 1.0);
}

void Window::endPlatformAlpha(double alpha) {
  // If setAlphaValue has already taken the alpha back, the other connection's last value is out of
  // date and is dropped.
  if (!alphaSetElsewhere_) return;
  alphaSetElsewhere_ = false;
  alpha_ = std::clamp(alpha, 0.0, 1.0);
  if (!peer_) return;
  // Sent again (the same value): the platform half's idea of the alpha shown is current again.
  peer_->alphaTakenBack();
  peer_->attributesChanged();
}

void Window::setHasShadow(bool shadow) {
  if (shadow == hasShadow_) return;
  hasShadow_ = shadow;
  if (peer_) peer_->attributesChanged();
}

void Window::setFullScreenState(bool fullScreen) {
  if (fullScreen == fullScreen_) return;
  fullScreen_ = fullScreen;
  if (peer_) peer_->attributesChanged();
}

void Window::setBlurBehindRect(const void* owner, std::optional<QRectF> rect) {
  // Regions hold whole numbers, so the rectangle is widened to the integer one that contains it: a
  // left edge of 10.5 and a width of 20 become 10 to 31.
  setBlurBehindRegion(owner, rect ? std::optional<QRegion>(QRegion(rect->toAlignedRect())) : std::nullopt);
}

// The owner pointer serves only as a key and is not dereferenced. An entry stays until its owner
// passes none, so an owner must withdraw its region before it goes away. Unchanged regions and
// removals of unknown owners return before the peer is bothered.
void Window::setBlurBehindRegion(const void* owner, std::optional<QRegion> region) {
  auto it = std::find_if(blurBehind_.begin(), blurBehind_.end(), [owner](const auto& e) { return e.first == owner; });
  if (!region) {
    if (it == blurBehind_.end()) return;
    blurBehind_.erase(it);
  } else if (it == blurBehind_.end()) {
    blurBehind_.emplace_back(owner, *region);
  } else {
    if (it->second == *region) return;
    it->second = *region;
  }
  if (peer_) peer_->attributesChanged();
}

QRegion Window::blurBehindRegion() const {
  QRegion region;
  for (const auto& [owner, part] : blurBehind_) region += part;
  return region;
}

void Window::setOpaque(bool opaque) {
  if (opaque == opaque_) return;
  opaque_ = opaque;
  if (peer_) peer_->attributesChanged();
}

void Window::setBackgroundColor(const QColor& color) {
  if (color == background_) return;
  background_ = color;
  if (peer_) peer_->attributesChanged();
  setNeedsDisplay();
}

// --- Ordering, key and main

void Window::orderFront() {
  Application& app = application();
  // The number is given on the first ordering in and kept through later hiding and showing.
  if (number_ == 0) number_ = app.nextWindowNumber();
  const bool wasVisible = visible_;
  visible_ = true;
  // Ordering in counts as shown until the platform reports otherwise; without this, a window
  // hidden while minimised would come back still marked as unexposed.
  if (!wasVisible) exposed_ = true;
  app.windowOrderedFront(this);
  if (peer_) peer_->orderFront();
  // A window that was already visible is only restacked, so it needs no redraw or new screen and
  // occlusion checks.
  if (!wasVisible) {
    setNeedsDisplay();
    checkScreen();
    checkOcclusion();
  }
}

void Window::orderFrontRegardless() { orderFront(); }

// Works by raising both windows in turn. If the other window is not visible, it is left hidden and
// this one ends up in front.
void Window::orderBelow(Window& other) {
  orderFront();
  if (&other != this && other.isVisible()) other.orderFront();
}

void Window::makeKeyAndOrderFront() {
  // The order matters: makeKeyWindow asks the peer for the keyboard focus only when the window is
  // visible.
  orderFront();
  makeKeyWindow();
}

namespace {

// The deepest view under the point that registered dragged types.
View* dropTargetAt(View* content, QPointF point) {
  if (!content) return nullptr;
  View* hit = content->hitTest(point);
  for (View* v = hit; v; v = v->superview()) {
    if (!v->registeredDraggedTypes().isEmpty()) return v;
  }
  return nullptr;
}

}  // namespace

// A change of target sends the exit to the old view before the entry to the new one, and the entry
// takes the place of the update for that move. The old target is held weakly, so a view destroyed
// during the drag simply gets no exit. The result is 0 where no view accepts drags.
int Window::draggingMoved(const DraggingInfo& info) {
  View* target = dropTargetAt(content_.get(), info.locationInWindow);
  const auto current = dropTarget_.lock();
  if (current.get() != target) {
    if (current) current->draggingExited();
    dropTarget_ = target ? target->weak_from_this() : std::weak_ptr<View>();
    return target ? target->draggingEntered(info) : 0;
  }
  return target ? target->draggingUpdated(info) : 0;
}

void Window::draggingLeft() {
  if (const auto current = dropTarget_.lock()) current->draggingExited();
  dropTarget_.reset();
}

bool Window::performDrop(const DraggingInfo& info) {
  // The target is looked up again at the drop point rather than taken from the last move, and the
  // remembered one is cleared before the handler runs.
  View* target = dropTargetAt(content_.get(), info.locationInWindow);
  dropTarget_.reset();
  return target && target->performDragOperation(info);
}

void Window::performWindowDrag() {
  if (peer_) peer_->startSystemMove();
}

void Window::makeKeyWindow() {
  if (!canBecomeKeyWindow()) return;
  Application& app = application();
  // The application's key window is set even while this window is hidden; only the platform
  // request below waits for visibility.
  app.setKeyWindow(this);
  if (canBecomeMainWindow()) app.setMainWindow(this);
  if (peer_ && visible_) peer_->makeKey();
}

void Window::makeMainWindow() {
  if (canBecomeMainWindow()) application().setMainWindow(this);
}

void Window::orderOut() {
  if (!visible_) return;
  auto self = shared_from_this();
  // Cleared before the peer is told to hide, so that exposure reports caused by hiding are ignored
  // by platformExposureChanged.
  visible_ = false;
  arena_.reset();
  toolTips_->reset();
  if (peer_) peer_->orderOut();
  application().windowOrderedOut(this);
  checkOcclusion();
}

void Window::platformExposureChanged(bool exposed) {
  // The platform's word on a window it was told to hide arrives late and says nothing new.
  if (!visible_ || exposed == exposed_) return;
  exposed_ = exposed;
  checkOcclusion();
}

// Announces changes in the combined state rather than in its parts: ordering out a minimised
// window posts nothing, because it already counted as not visible. The posted state is stored
// first, so an observer that orders the window in or out starts from the right value.
void Window::checkOcclusion() {
  if (occlusionVisible() == postedOcclusionVisible_) return;
  postedOcclusionVisible_ = occlusionVisible();
  auto self = shared_from_this();
  postNotification(WindowNotification::didChangeOcclusionState);
}

// Without a backend the application is not asked, and the answer is simply no.
bool Window::isKeyWindow() const { return hasBackend() && application().keyWindow() == this; }
bool Window::isMainWindow() const { return hasBackend() && application().mainWindow() == this; }

bool Window::canBecomeKeyWindow() const {
  // A policy replaces the style rule completely: it can admit a borderless window or refuse a
  // titled one. Main status follows the same answer.
  if (keyPolicy_) return keyPolicy_(*this);
  return (style_ & WindowStyle::titled) != 0;
}

bool Window::canBecomeMainWindow() const { return canBecomeKeyWindow(); }

void Window::setKeyStatusPolicy(std::function<bool(const Window&)> canBecomeKey) { keyPolicy_ = std::move(canBecomeKey); }

void Window::becomeKey() {
  if (delegate_) delegate_->windowDidBecomeKey(*this);
  postNotification(WindowNotification::didBecomeKey);
}

void Window::resignKey() {
  // Gestures and help tags end before the delegate hears of the loss, so its handler does not run
  // with a press still being tracked.
  arena_.reset();
  toolTips_->reset();
  if (delegate_) delegate_->windowDidResignKey(*this);
  postNotification(WindowNotification::didResignKey);
}

void Window::becomeMain() { postNotification(WindowNotification::didBecomeMain); }
void Window::resignMain() { postNotification(WindowNotification::didResignMain); }

// Activates the application first, then records the key window directly; going through
// makeKeyWindow would ask the platform for a focus it has just given. Losing focus changes nothing
// here.
void Window::platformFocusChanged(bool focused) {
  Application& app = application();
  if (focused) {
    if (!app.isActive()) app.platformActivated();
    if (app.keyWindow() != this && canBecomeKeyWindow()) {
      app.setKeyWindow(this);
      if (canBecomeMainWindow()) app.setMainWindow(this);
    }
  }
}

void Window::platformPointerLeft() {
  if (!content_) return;
  // A made-up move far outside any real view makes updateTracking see the pointer in no area,
  // which yields the exits. Being a move and not a drag, it also reaches areas that do not follow
  // drags.
  Event e = Event::mouse(EventType::mouseMoved, QPointF(-1e9, -1e9));
  e.window = this;
  updateTracking(e);
  toolTips_->reset();
}

// A sheet is detached from its parent first, which also orders it out and runs the parent's
// completion with response 0. The window then announces its closing before ordering out, and the
// application is told last, when it may let go of the window; the local reference keeps it alive
// until the end.
void Window::close() {
  auto self = shared_from_this();
  if (sheetParent_) sheetParent_->endSheet(this);
  if (delegate_) delegate_->windowWillClose(*this);
  postNotification(WindowNotification::willClose);
  orderOut();
  application().windowClosed(this);
}

void Window::performClose() {
  if (delegate_ && !delegate_->windowShouldClose(*this)) return;
  close();
}

// --- Views

void Window::setContentView(ViewPtr view) {
  if (view == content_) return;
  arena_.reset();
  if (content_) {
    content_->notifyWillMoveToWindow(nullptr);
    // Run while the old content is still attached, to drop the first responder, the pressed view
    // and help tags that belong to it. Only then is its window pointer cleared and the move
    // reported as done.
    viewWillLeave(content_.get());
    content_->setWindowRecursively(nullptr);
    content_->notifyDidMoveToWindow();
  }
  content_ = std::move(view);
  if (content_) {
    // A view taken from another parent has to leave it first, or it would sit in two trees at
    // once.
    if (content_->superview()) content_->removeFromSuperview();
    content_->setFrame(QRectF(QPointF(), frame_.size()));
    content_->notifyWillMoveToWindow(this);
    content_->setWindowRecursively(this);
    content_->notifyDidMoveToWindow();
  }
  setNeedsDisplay();
}

// Unsuitable views are refused before anything changes, and a current responder that declines to
// resign stays in place. Passing null just clears the responder, after which keys start at the
// content view.
bool Window::makeFirstResponder(View* view) {
  if (view == firstResponder_) return true;
  if (view && (view->window() != this || !view->acceptsFirstResponder())) return false;
  if (firstResponder_ && !firstResponder_->resignFirstResponder()) return false;
  // The old view has already resigned by now, so if the new one declines, the call returns false
  // and the window is left with no first responder.
  firstResponder_ = nullptr;
  if (view && !view->becomeFirstResponder()) return false;
  firstResponder_ = view;
  return true;
}

void Window::viewWillLeave(View* view) {
  toolTips_->viewWillLeave(view);
  if (firstResponder_ && firstResponder_->isDescendantOf(view)) {
    // The answer is ignored because a departing view cannot refuse. The raw pointer must be
    // cleared here, or it could outlive the view.
    firstResponder_->resignFirstResponder();
    firstResponder_ = nullptr;
  }
  if (auto down = mouseDownView_.lock(); down && down->isDescendantOf(view)) mouseDownView_.reset();
}

void Window::displayIfNeeded() {
  if (!content_) return;
  // Layout comes first because it can move views and so change what has to be drawn.
  content_->layoutSubtreeIfNeeded();
  content_->displayTree();
}

void Window::setViewsNeedDisplay() { setNeedsDisplay(); }

void Window::setNeedsDisplay() {
  if (peer_) peer_->setNeedsDisplay();
}

void Window::disableFlushWindow() {
  // Calls nest, so the peer hears only of the first disable and the last enable: two disables
  // followed by one enable leave flushing off.
  if (++flushDisabled_ == 1 && peer_) peer_->flushingChanged();
}

void Window::enableFlushWindow() {
  // A surplus enable is ignored; a negative count would make the next disable go unnoticed.
  if (flushDisabled_ == 0) return;
  if (--flushDisabled_ == 0 && peer_) peer_->flushingChanged();
}

QPointF Window::mouseLocationOutsideOfEventStream() const {
  return convertPointFromScreen(application().mouseLocation());
}

// --- Sheets

void Window::beginSheet(std::shared_ptr<Window> sheet, std::function<void(int)> done) {
  // One sheet at a time: a second request is dropped without calling its completion.
  if (!sheet || sheet_) return;
  sheet_ = sheet;
  sheetDone_ = std::move(done);
  sheet->sheetParent_ = this;
  const QSizeF size = sheet->frame().size();
  // Centred across the parent and aligned with its top edge: a 400-point sheet on an 800-point
  // parent at x 100 starts at x 300.
  sheet->setFrame(QRectF(QPointF(frame_.x() + (frame_.width() - size.width()) / 2, frame_.y()), size));
  sheet->setLevel(std::max(level_, sheet->level()));
  sheet->makeKeyAndOrderFront();
}

void Window::endSheet(Window* sheet, int response) {
  if (!sheet_ || sheet != sheet_.get()) return;
  // The sheet and its completion are moved out first, so the window is already free when callbacks
  // run and the completion can begin another sheet. The local reference keeps the old sheet alive,
  // since this window may have been its last owner.
  auto keep = std::move(sheet_);
  auto done = std::move(sheetDone_);
  sheet_.reset();
  sheetDone_ = nullptr;
  keep->sheetParent_ = nullptr;
  keep->orderOut();
  if (visible_) makeKeyWindow();
  if (done) done(response);
}

// --- Events

void Window::sendEvent(const Event& event) {
  if (!content_) return;
  if (event.isKey() || event.type == EventType::flagsChanged) {
    dispatchKey(event);
  } else {
    dispatchMouse(event);
  }
}

namespace {
// Mouse events being dispatched to windows right now (main thread only): a handler may be
// running inside one of them.
int mouseDispatchDepth = 0;
// The release being dispatched ends a press that another tracker took over.
bool endingHandedOverPress = false;
}  // namespace

// True only while endHostingViewDrag dispatches its made-up release, so that handlers can tell it
// from a real one.
bool isEndingHandedOverPress() { return endingHandedOverPress; }

void Window::endHostingViewDrag(std::optional<QPointF> pressLocation) {
  // The press location is only checked for presence; the release itself is placed at the current
  // pointer. No arena means no press is being tracked.
  if (!pressLocation || !content_ || !arena_) return;
  if (mouseDispatchDepth > 0) {
    // Asked from inside a gesture's handler: the press's recognisers are still at work, so the
    // release follows once this event has been handled.
    std::weak_ptr<Window> weak = weak_from_this();
    // The repeated call checks everything again: if the real release comes first, the arena is
    // gone and nothing is sent. The weak pointer lets the window be destroyed in the meantime.
    backend().mainQueue().async([weak, pressLocation] {
      if (const auto window = weak.lock()) window->endHostingViewDrag(pressLocation);
    });
    return;
  }
  Event up;
  up.type = EventType::leftMouseUp;
  up.timestamp = backend().clock().mediaTime();
  up.window = this;
  up.windowNumber = number_;
  up.locationInWindow = mouseLocationOutsideOfEventStream();
  up.locationOnScreen = convertPointToScreen(up.locationInWindow);
  up.clickCount = 1;
  // Tied to scope so the flag is cleared however the dispatch ends.
  struct HandOver {
    HandOver() { endingHandedOverPress = true; }
    ~HandOver() { endingHandedOverPress = false; }
  } handOver;
  dispatchMouse(up);
}

bool Window::performKeyEquivalent(const Event& event) {
  if (event.type != EventType::keyDown || !content_) return false;
  // Key equivalents go through the whole tree first, as the platform sends them.
  std::function<bool(View*)> walk = [&](View* v) {
    if (v->isHidden()) return false;
    if (v->performKeyEquivalent(event)) return true;
    // A copy of the list, so a handler that adds or removes views does not upset the iteration. It
    // is walked backwards, offering the key to the last subview first; a hidden view cuts off its
    // whole subtree.
    const auto children = v->subviews();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
      if (walk(it->get())) return true;
    }
    return false;
  };
  if (walk(content_.get())) return true;
  return application().performKeyEquivalent(event);
}

void Window::dispatchKey(const Event& event) {
  if (event.type == EventType::keyDown) toolTips_->dismiss();
  // Only Command or Control combinations are tried as key equivalents; one that nobody takes
  // continues below as an ordinary key-down.
  if (event.type == EventType::keyDown && (event.modifierFlags & (ModifierFlag::command | ModifierFlag::control)) &&
      performKeyEquivalent(event)) {
    return;
  }
  // Holds the starting view alive while handlers run, then climbs the superviews until one takes
  // the event.
  std::shared_ptr<View> responder = firstResponder_ ? firstResponder_->shared_from_this() : content_;
  for (View* v = responder.get(); v; v = v->superview()) {
    bool taken = false;
    switch (event.type) {
      case EventType::keyDown: taken = v->keyDown(event); break;
      case EventType::keyUp: taken = v->keyUp(event); break;
      default: taken = v->flagsChanged(event); break;
    }
    if (taken) return;
  }
}

void Window::dispatchMouse(const Event& event) {
  if (ignoresMouse_) return;
  auto self = shared_from_this();
  // Counts nested dispatches and counts down on every way out, including early returns;
  // endHostingViewDrag relies on it to know whether a handler is still running.
  struct Depth {
    int& depth;
    explicit Depth(int& d) : depth(d) { ++depth; }
    ~Depth() { --depth; }
  } depth(mouseDispatchDepth);
  const QPointF point = event.locationInWindow;
  auto chain = [](View* start, const std::function<bool(View*)>& handler) {
    // Handlers may take the view out of the tree: keep the start alive.
    std::shared_ptr<View> keep = start ? start->shared_from_this() : nullptr;
    for (View* v = start; v; v = v->superview()) {
      if (handler(v)) return true;
    }
    return false;
  };

  switch (event.type) {
    case EventType::leftMouseDown:
    case EventType::rightMouseDown:
    case EventType::otherMouseDown:
    case EventType::scrollWheel:
      toolTips_->dismiss();
      break;
    default:
      break;
  }
  switch (event.type) {
    case EventType::leftMouseDown: {
      if (!isKeyWindow() && canBecomeKeyWindow()) makeKeyWindow();
      // Looked up after the window becomes key, because the delegate and observers told of that
      // may change the tree.
      View* hit = content_->hitTest(point);
      mouseDownView_ = hit ? hit->weak_from_this() : std::weak_ptr<View>();
      arena_.reset();
      if (hit && (event.modifierFlags & ModifierFlag::control)) {
        // A Control click is a right click.
        chain(hit, [&](View* v) {
          if (auto menu = v->menuForEvent(event)) {
            Menu::popUpContextMenu(menu, event, v);
            return true;
          }
          return false;
        });
        // A Control click ends here even if no view offers a menu, so neither gestures nor
        // mouseDown see it.
        return;
      }
      // The arena sees each event of the press before the view handlers do.
      arena_ = std::make_unique<GestureArena>(hit);
      arena_->handle(event);
      chain(hit, [&](View* v) { return v->mouseDown(event); });
      break;
    }
    case EventType::leftMouseDragged: {
      if (arena_) arena_->handle(event);
      // Drags go to the view that was pressed, wherever the pointer is now; if that view is gone,
      // no handler is called.
      chain(mouseDownView_.lock().get(), [&](View* v) { return v->mouseDragged(event); });
      updateTracking(event);
      break;
    }
    case EventType::leftMouseUp: {
      if (arena_) {
        arena_->handle(event);
        arena_.reset();
      }
      chain(mouseDownView_.lock().get(), [&](View* v) { return v->mouseUp(event); });
      mouseDownView_.reset();
      break;
    }
    case EventType::rightMouseDown: {
      View* hit = content_->hitTest(point);
      // The context menu is sought only when no view on the way up takes the click itself.
      if (chain(hit, [&](View* v) { return v->rightMouseDown(event); })) break;
      chain(hit, [&](View* v) {
        if (auto menu = v->menuForEvent(event)) {
          Menu::popUpContextMenu(menu, event, v);
          return true;
        }
        return false;
      });
      break;
    }
    case EventType::rightMouseUp:
      chain(content_->hitTest(point), [&](View* v) { return v->rightMouseUp(event); });
      break;
    case EventType::otherMouseDown:
      chain(content_->hitTest(point), [&](View* v) { return v->otherMouseDown(event); });
      break;
    case EventType::otherMouseUp:
      chain(content_->hitTest(point), [&](View* v) { return v->otherMouseUp(event); });
      break;
    case EventType::mouseMoved: {
      updateTracking(event);
      toolTips_->pointerMoved(point);
      // Hit-tested after the tracking update, whose enter and exit handlers may have changed the
      // tree.
      View* hit = content_->hitTest(point);
      // When the window accepts moves, they are delivered here and updateTracking leaves them out,
      // so a view is not told twice.
      if (acceptsMouseMoved_) chain(hit, [&](View* v) { return v->mouseMoved(event); });
      std::optional<CursorShape> shape;
      // The nearest view that names a cursor wins, so a child overrides its superviews; the arrow
      // is the fallback.
      for (View* v = hit; v && !shape; v = v->superview()) shape = v->cursor();
      application().windowServer().setCursor(shape.value_or(CursorShape::arrow));
      break;
    }
    case EventType::scrollWheel:
      chain(content_->hitTest(point), [&](View* v) { return v->scrollWheel(event); });
      break;
    case EventType::magnify:
      chain(content_->hitTest(point), [&](View* v) { return v->magnify(event); });
      break;
    case EventType::pressure: {
      // Pressure belongs to the press in progress, so the pressed view comes before the one under
      // the pointer.
      View* target = mouseDownView_.lock().get();
      if (!target) target = content_->hitTest(point);
      chain(target, [&](View* v) { return v->pressureChange(event); });
      break;
    }
    default:
      break;
  }
}

// Collects the areas now under the pointer, then compares them with the previous list: exits are
// sent first, entries after. Moving from area A to area B gives a previous list of A and an inside
// list of B, hence an exit for A and then an entry for B.
void Window::updateTracking(const Event& event) {
  const bool dragging = event.isMouseDragged();
  const QPointF point = event.locationInWindow;
  const bool key = isKeyWindow();
  const bool active = application().isActive();
  // During a drag only the areas that ask for it follow the pointer; the others keep their state.
  auto follows = [dragging](const TrackingArea& a) {
    return !dragging || (a.options & TrackingArea::enabledDuringMouseDrag);
  };
  struct Hit {
    std::shared_ptr<View> view;
    int id;
    TrackingArea area;
  };
  // Holds shared views and copies of their areas, so entries can still be delivered if an earlier
  // handler removes a view.
  std::vector<Hit> inside;
  std::function<void(View*)> walk = [&](View* v) {
    if (v->isHidden()) return;
    for (const auto& [id, area] : v->trackingAreas()) {
      if (!follows(area)) continue;
      // An area whose condition fails counts as not containing the pointer, so one that needs the
      // key window gets its exit at the next event after key status is lost.
      if ((area.options & TrackingArea::activeInKeyWindow) && !key) continue;
      if ((area.options & TrackingArea::activeInActiveApp) && !active) continue;
      if ((area.options & TrackingArea::activeWhenFirstResponder) && !v->isFirstResponder()) continue;
      if (v->convertRectTo(v->rectOf(area), nullptr).contains(point)) inside.push_back({v->shared_from_this(), id, area});
    }
    for (const auto& child : v->subviews()) walk(child.get());
  };
  walk(content_.get());

  auto isInside = [&](const View* view, int id) {
    return std::any_of(inside.begin(), inside.end(), [&](const Hit& h) { return h.view.get() == view && h.id == id; });
  };
  // Copied because the list is cleared and rebuilt below while the old one is still needed for
  // comparison.
  const auto previous = hovered_;
  auto wasInside = [&](const View* view, int id) {
    return std::any_of(previous.begin(), previous.end(),
                       [&](const auto& e) { return e.first.lock().get() == view && e.second == id; });
  };
  hovered_.clear();
  for (const auto& [weak, id] : previous) {
    auto view = weak.lock();
    // Destroyed views and removed areas drop out of the list without an exit.
    if (!view) continue;
    for (const auto& [areaId, area] : view->trackingAreas()) {
      if (areaId != id) continue;
      if (!follows(area)) {
        // Carried over unchanged during a drag, so that the first move after the release can still
        // produce the exit if the pointer has left.
        hovered_.push_back({view, id});
      } else if (!isInside(view.get(), id) && (area.options & TrackingArea::mouseEnteredAndExited)) {
        view->mouseExited(event, area);
      }
    }
  }
  for (const Hit& h : inside) {
    hovered_.push_back({h.view, h.id});
    if (!wasInside(h.view.get(), h.id) && (h.area.options & TrackingArea::mouseEnteredAndExited)) {
      h.view->mouseEntered(event, h.area);
    }
    if ((h.area.options & TrackingArea::mouseMoved) && !acceptsMouseMoved_) h.view->mouseMoved(event);
  }
}

}  // namespace kit
