/*
 * Stands in for a desktop so that a test can play the user while the program makes its usual
 * window server calls. Pointer input moves the simulated pointer, looks for a window under it, and
 * goes through `send` to the application, or to the global monitors when no window is hit.
 * Requests such as alerts and panels are recorded first and then answered from queues the test
 * filled beforehand, oldest answer first. Window peers write what they are told into a map they
 * share with the server. Frame confirmations and the time a panel stays open run on the virtual
 * clock.
 */
#include "kit/window_server_testing.h"

#include "kit/alert.h"
#include "kit/application.h"
#include "kit/backend.h"
#include "kit/cursor.h"
#include "kit/event.h"
#include "kit/menu.h"
#include "kit/panel.h"
#include "kit/status_item.h"
#include "kit/test_backend.h"
#include "kit/window.h"

#include <QLineF>
#include <utility>

namespace kit {

// Turns a window's calls into counts and states in its entry of the shared map, which exists from
// the peer's construction to its destruction. It also plays the desktop's side of a frame change
// by reporting the frame back to the window.
class TestWindowServer::Peer final : public WindowPeer {
 public:
  // The window's current alpha counts as already sent, so `alphaSends` stays 0 until the alpha
  // changes or is taken back.
  Peer(std::shared_ptr<std::map<const Window*, PeerRecord>> records, Window& window, VirtualClock& clock,
       const double& confirmationDelay)
      : records_(std::move(records)), window_(&window), clock_(clock), confirmationDelay_(confirmationDelay) {
    (*records_)[window_] = {};
    (*records_)[window_].shownAlpha = sentAlpha_ = window.alphaValue();
  }
  ~Peer() override { records_->erase(window_); }
  void alphaTakenBack() override { alphaTakenBack_ = true; }
  void attributesChanged() override {
    PeerRecord& record = (*records_)[window_];
    // While another connection owns the alpha, nothing is sent and a pending `alphaTakenBack_` is
    // kept for a later call.
    if (!window_->isAlphaSetElsewhere()) {
      const double alpha = window_->alphaValue();
      // The exchange stands first so that the flag is cleared even when the alpha differs too;
      // otherwise it would cause an extra send later. Example: 1 was sent, another connection set
      // 0.3, and the window takes back 1. The alpha still equals `sentAlpha_`, so the flag alone
      // brings `shownAlpha` back to 1.
      if (std::exchange(alphaTakenBack_, false) || alpha != sentAlpha_) {
        sentAlpha_ = record.shownAlpha = alpha;
        ++record.alphaSends;
      }
    }
    if (record.fullScreenState == window_->isFullScreenState()) return;
    record.fullScreenState = window_->isFullScreenState();
    ++record.fullScreenChanges;
  }
  // The desktop applies a new frame at once, or after the delay the test set.
  void frameChanged() override {
    const QRectF frame = window_->frame();
    if (confirmationDelay_ <= 0) {
      window_->platformFrameChanged(frame);
      return;
    }
    // The window may be released or given another frame during the delay. The weak pointer covers
    // the first case and the comparison the second: if frame A is followed by B before A's
    // confirmation is due, that confirmation finds B and does nothing.
    clock_.after(confirmationDelay_, [weak = window_->weak_from_this(), frame] {
      const auto window = weak.lock();
      if (window && window->frame() == frame) window->platformFrameChanged(frame);
    });
  }
  void orderFront() override {
    ++(*records_)[window_].orderFronts;
    // A window that never had a frame confirmed gets its confirmation here, at once, whatever
    // delay is set.
    if (!window_->confirmedFrame()) window_->platformFrameChanged(window_->frame());
  }
  void orderOut() override { ++(*records_)[window_].orderOuts; }
  void makeKey() override { ++(*records_)[window_].makeKeys; }
  void setNeedsDisplay() override { ++(*records_)[window_].displayRequests; }
  void flushingChanged() override { (*records_)[window_].flushDisabled = window_->isFlushWindowDisabled(); }
  void startSystemMove() override { ++(*records_)[window_].systemMoves; }

 private:
  std::shared_ptr<std::map<const Window*, PeerRecord>> records_;
  Window* window_;
  VirtualClock& clock_;
  // A reference to the server's setting, so a delay the test changes later also applies to windows
  // that already exist.
  const double& confirmationDelay_;
  // The last alpha this peer sent. It can differ from the record's `shownAlpha`, which
  // `setAlphaElsewhere` changes without telling the peer.
  double sentAlpha_ = 1;
  bool alphaTakenBack_ = false;
};

namespace {

class NullStatusItemPeer final : public StatusItemPeer {
 public:
  void update() override {}
};

}  // namespace

TestWindowServer::TestWindowServer(SimulatedScreens& screens, VirtualClock& clock)
    : screens_(screens),
      clock_(clock),
      // Like X11: the pointer, its buttons and the keyboard can be watched; magnify and
      // pressure cannot.
      globalAvailable_(EventMasks::any & ~(EventMasks::magnify | EventMasks::pressure)),
      cursor_(CursorShape::arrow) {}

TestWindowServer::~TestWindowServer() = default;

// Returns a copy, which later calls don't update. A window without a peer gives a default record,
// with zero counts and an alpha of 1.
TestWindowServer::PeerRecord TestWindowServer::peerRecord(const Window& window) const {
  const auto it = records_->find(&window);
  return it == records_->end() ? PeerRecord{} : it->second;
}

void TestWindowServer::setAlphaElsewhere(const Window& window, double alpha) {
  const auto it = records_->find(&window);
  if (it == records_->end()) return;
  it->second.shownAlpha = alpha;
  ++it->second.alphaSetsElsewhere;
}

std::unique_ptr<WindowPeer> TestWindowServer::createWindowPeer(Window& window) {
  return std::make_unique<Peer>(records_, window, clock_, frameConfirmationDelay_);
}

void TestWindowServer::send(Event event, Window* window) {
  event.window = window;
  event.windowNumber = window ? window->windowNumber() : 0;
  // A location of exactly (0, 0) counts as not given. An event that has only a window location
  // gets its screen location from it; below, the screen location decides and the window location
  // is computed from it.
  if (window && event.locationOnScreen.isNull() && !event.locationInWindow.isNull()) {
    event.locationOnScreen = window->convertPointToScreen(event.locationInWindow);
  }
  if (window && !event.isKey() && event.type != EventType::flagsChanged) {
    event.locationInWindow = window->convertPointFromScreen(event.locationOnScreen);
  }
  // A flagsChanged event keeps exactly the flags it came with. Other events gain the held
  // modifiers and can add to them, but not drop one.
  if (event.type != EventType::flagsChanged) event.modifierFlags |= modifiers_;
  application().sendEvent(event);
}

void TestWindowServer::mouse(EventType type, QPointF screenPoint, Window* window) {
  screens_.setPointerLocation(screenPoint);
  Application& app = application();
  Event e = Event::mouse(type, QPointF(), 0, 1);
  e.locationOnScreen = screenPoint;
  if (e.isMouseDown()) {
    const double now = app.clock().mediaTime();
    // Each press is compared with the one before it, not with the first of the series, and the
    // button plays no part. Presses at 0, 0.4 and 0.8 seconds on one point count 1, 2, 3; a press
    // 5 or more units away starts again at 1.
    const bool quick = lastClickTime_ >= 0 && now - lastClickTime_ <= doubleClickInterval() &&
                       QLineF(screenPoint, lastClickPoint_).length() < 5;
    clickCount_ = quick ? clickCount_ + 1 : 1;
    lastClickTime_ = now;
    lastClickPoint_ = screenPoint;
    // Updated before the event is sent, so a handler that asks for the pressed buttons already
    // sees this one. Button 0 is bit value 1, button 1 is 2.
    buttons_ |= 1 << e.buttonNumber;
  } else if (e.isMouseUp()) {
    buttons_ &= ~(1 << e.buttonNumber);
  }
  // Releases and drags repeat the count of the latest press; other mouse events carry 0.
  e.clickCount = (e.isMouseDown() || e.isMouseUp() || e.isMouseDragged()) ? clickCount_ : 0;
  // The window that got the press does not capture the pointer here: a drag or release that leaves
  // it reaches it only if the test passes `window`.
  Window* target = window ? window : app.windowAt(screenPoint);
  if (!target) {
    // Outside every window of the program: the event belongs to another program.
    injectGlobalEvent(e);
    return;
  }
  send(e, target);
}

// The target is looked up anew for the release, so it can differ if the press opened or closed a
// window. A `window` passed in must outlive the press's handlers.
void TestWindowServer::click(QPointF screenPoint, Window* window) {
  mouse(EventType::leftMouseDown, screenPoint, window);
  mouse(EventType::leftMouseUp, screenPoint, window);
}

void TestWindowServer::key(EventType type, quint16 keyCode, ModifierFlags flags) {
  Event e = Event::key(type, keyCode, flags | modifiers_);
  // The key window is read for each event: if a key-down changes it, the key-up goes to the new
  // one.
  send(e, application().keyWindow());
}

void TestWindowServer::typeKey(quint16 keyCode, ModifierFlags flags) {
  key(EventType::keyDown, keyCode, flags);
  key(EventType::keyUp, keyCode, flags);
}

// With `repeats` 2 the sequence is down, two downs marked as repeats, up. The clock does not
// advance between them.
void TestWindowServer::holdKey(quint16 keyCode, ModifierFlags flags, int repeats) {
  key(EventType::keyDown, keyCode, flags);
  for (int i = 0; i < repeats; ++i) {
    Event e = Event::key(EventType::keyDown, keyCode, flags | modifiers_);
    e.isARepeat = true;
    send(e, application().keyWindow());
  }
  key(EventType::keyUp, keyCode, flags);
}

void TestWindowServer::scroll(QPointF screenPoint, double dx, double dy, bool precise, int phase, int momentumPhase) {
  screens_.setPointerLocation(screenPoint);
  Event e = Event::scroll(QPointF(), dx, dy, precise, phase, momentumPhase);
  e.locationOnScreen = screenPoint;
  Window* target = application().windowAt(screenPoint);
  if (!target) {
    injectGlobalEvent(e);
    return;
  }
  send(e, target);
}

void TestWindowServer::injectGlobalEvent(const Event& event) {
  // Kinds the application has not asked to watch are dropped without a trace.
  if (!(watched_ & event.mask())) return;
  Event e = event;
  e.window = nullptr;
  e.windowNumber = 0;
  application().deliverGlobalEvent(e);
}

void TestWindowServer::activateOtherApplication(const RunningApplication& app) {
  // Set before the application is told, so its handlers already find the new program frontmost.
  frontmost_ = app;
  application().otherApplicationActivated(app);
}

RunningApplication TestWindowServer::currentApplication() const {
  const MainBundle& bundle = backend().mainBundle();
  return RunningApplication{bundle.infoDictionary.value(QStringLiteral("CFBundleName")).toString(),
                            bundle.bundleIdentifier(), 4242};
}

QImage TestWindowServer::symbolImage(const QString& symbolName, int side) const {
  const auto it = symbolImages_.find(symbolName);
  if (it == symbolImages_.end()) return {};
  // Stretches to a square without keeping proportions: a 20 by 10 image asked for at side 16 comes
  // back 16 by 16.
  return it->second.scaled(side, side);
}

bool TestWindowServer::openURL(const QUrl& url) {
  opened_.append(url);
  return true;
}

MenuItem* TestWindowServer::popUpMenu(Menu& menu, QPointF screenLocation) {
  shownMenus_.append(menu.title());
  lastMenuLocation_ = screenLocation;
  // The chooser runs after the menu is recorded; the chosen item is only returned, not performed
  // here.
  return menuChooser_ ? menuChooser_(menu) : nullptr;
}

int TestWindowServer::runAlert(Alert& alert) {
  shownAlerts_.append({alert.messageText, alert.informativeText, alert.buttons(), false, alert.level});
  if (alertResponses_.empty()) return Alert::firstButtonReturn;
  const int response = alertResponses_.front();
  alertResponses_.pop_front();
  return response;
}

// Sheets don't use the queued alert responses: the callback waits until `answerAlertSheet`. There
// is one per window, and a later sheet on the same window replaces it.
void TestWindowServer::beginAlertSheet(Alert& alert, Window& window, std::function<void(int)> done) {
  shownAlerts_.append({alert.messageText, alert.informativeText, alert.buttons(), true, alert.level});
  pendingSheets_[&window] = std::move(done);
}

bool TestWindowServer::answerAlertSheet(Window& window, int response) {
  const auto it = pendingSheets_.find(&window);
  if (it == pendingSheets_.end()) return false;
  auto done = std::move(it->second);
  // Erased before the callback runs, so the callback can begin another sheet on the same window
  // without having it removed here.
  pendingSheets_.erase(it);
  if (done) done(response);
  return true;
}

std::optional<QList<QUrl>> TestWindowServer::runOpenPanel(OpenPanel& panel) {
  ++panelsShown_;
  shownOpenPanels_.append({panel.message, panel.prompt, panel.accessoryCheckBoxTitle, panel.canChooseFiles,
                           panel.canChooseDirectories, panel.allowsMultipleSelection, panel.allowedFileExtensions,
                           panel.directoryURL, panel.parentWindow.lock().get()});
  if (openResults_.empty()) return std::nullopt;
  const OpenPanelAnswer answer = openResults_.front();
  openResults_.pop_front();
  // Applied before the cancel check, so the box keeps the user's change even when the panel is
  // dismissed.
  if (answer.checkBox && !panel.accessoryCheckBoxTitle.isEmpty()) panel.accessoryCheckBoxChecked = *answer.checkBox;
  if (!answer.chosen) return std::nullopt;
  return answer.urls;
}

void TestWindowServer::showToolTip(const QString& text, QPointF screenLocation, const QRectF& area, Window& window) {
  visibleToolTip_ = ShownToolTip{text, screenLocation, area, &window};
  shownToolTips_.append(*visibleToolTip_);
}

std::optional<QColor> TestWindowServer::runColorPanel(ColorPanel& panel) {
  ++colorPanelsShown_;
  lastColorPanelStart_ = panel.color;
  if (colorResults_.empty()) return std::nullopt;
  const ColorAnswer answer = colorResults_.front();
  // Removed before the changes are reported, so a colour panel opened by a handler takes the next
  // answer.
  colorResults_.pop_front();
  for (const QColor& change : answer.changes) {
    if (panel.onChange) panel.onChange(change);
    // Runs the work already due without moving time on, so each change takes effect before the
    // next.
    clock_.advance(0);
  }
  return answer.color;
}

namespace {

// Records the raises of a save panel while it is shown.
class RecordingPanelPeer final : public PanelPeer {
 public:
  // Registered with the panel just for this object's lifetime, so raises outside it are not
  // recorded.
  RecordingPanelPeer(SavePanel& panel, QList<int>& raises) : panel_(panel), raises_(raises) { panel_.setPeer(this); }
  ~RecordingPanelPeer() override { panel_.setPeer(nullptr); }
  void raise(int level) override { raises_.append(level); }

 private:
  SavePanel& panel_;
  QList<int>& raises_;
};

}  // namespace

std::optional<QUrl> TestWindowServer::runSavePanel(SavePanel& panel) {
  ++panelsShown_;
  SaveAnswer answer;
  if (!saveResults_.empty()) {
    answer = std::move(saveResults_.front());
    saveResults_.pop_front();
  }
  shownSavePanels_.append({panel.title, panel.level, {}});
  // Work run while the panel is shown may open another save panel and grow the list, so the entry
  // is found again by index rather than held by reference.
  const qsizetype index = shownSavePanels_.size() - 1;
  QList<int> raises;
  {
    const RecordingPanelPeer peer(panel, raises);
    // Without a queued answer this is 0 seconds and the panel ends as cancelled.
    clock_.advance(answer.secondsShown);
  }
  shownSavePanels_[index].raisedAtLevels = raises;
  return answer.url;
}

int TestWindowServer::runDragSession(View&, const DragItem& item, const Event&, int allowed) {
  dragged_.append(item);
  offeredDragOperations_.append(allowed);
  // An operation that was not offered is masked out: a result of 2 with 1 allowed gives 0, a
  // cancelled drag.
  return dragResult_ & allowed;
}

bool TestWindowServer::beginDraggingSession(View&, const QList<DraggingItem>& items, const Event& event,
                                            DraggingSource& owner) {
  if (draggingOwner_) return false;
  draggingSessions_.append({items, owner.draggingSourceOperationMask(), event.locationOnScreen});
  // Kept as a plain pointer, so the owner must live until the session ends.
  draggingOwner_ = &owner;
  return true;
}

void TestWindowServer::moveDraggingSession(QPointF screenPoint) {
  if (draggingOwner_) draggingOwner_->draggingSessionMoved(screenPoint);
}

void TestWindowServer::endDraggingSession(QPointF screenPoint, int operation) {
  // Cleared before the owner is told, so it can begin a new session from its handler. The mask is
  // computed before that call and so still comes from the session being ended.
  DraggingSource* owner = std::exchange(draggingOwner_, nullptr);
  if (owner) owner->draggingSessionEnded(screenPoint, operation & draggingSessions_.last().offeredOperations);
}

std::unique_ptr<StatusItemPeer> TestWindowServer::createStatusItemPeer(StatusItem&) {
  return std::make_unique<NullStatusItemPeer>();
}

}  // namespace kit
