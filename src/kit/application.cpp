/*
 * Keeps the program's windows, activation and termination state, and asks the window server for
 * what the platform has to do. windows_ owns the windows, while zOrder_, key_, main_ and
 * keyBeforeDeactivation_ are bare pointers that windowOrderedOut() clears and windowClosed() does
 * not. Events pass the local monitors first, then go to a window, or to the main menu for a
 * key-down that has none. Changes of activation are recorded before the delegate hears of them,
 * and the notification follows last, so both see the new state.
 */
#include "kit/application.h"

#include "kit/backend.h"
#include "kit/clock.h"
#include "kit/menu.h"
#include "kit/notification_center.h"
#include "kit/pasteboard.h"
#include "kit/pending_writes.h"
#include "kit/session_log_sink.h"
#include "kit/window.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace kit {

Application& application() { return backend().application(); }

namespace {

// Windows closed for good, per application, until the main queue's next turn releases them. The
// queue's block holds no window: work the queue still holds when the platform's application is
// torn down at exit is deleted while the platform holds its own event lock, and a window destroyed
// there would take that lock again for its native side and never return.
std::map<const Application*, std::vector<std::shared_ptr<Window>>>& releasedWindows() {
  static std::map<const Application*, std::vector<std::shared_ptr<Window>>> released;
  return released;
}

void releaseOnNextTurn(const Application* app, std::shared_ptr<Window> window) {
  auto& pending = releasedWindows()[app];
  pending.push_back(std::move(window));
  // A second window joins the batch whose block is already queued. Without a backend there is no
  // main queue to ask, and the window stays in the list.
  if (pending.size() > 1 || !hasBackend()) return;
  mainQueue().async([app] {
    const auto it = releasedWindows().find(app);
    if (it == releasedWindows().end()) return;  // the application went first and took them
    // A window's release may close another one, which waits for the next turn.
    auto releasing = std::exchange(it->second, {});
    // The map's list is already empty here, so a window closed by these destructors is the first
    // of a new batch and queues its own block.
    releasing.clear();
  });
}

}  // namespace

Application::Application(WindowServer& server, NotificationCenter& center, Clock& clock, PendingWrites& writes)
    : server_(server), center_(center), clock_(clock), writes_(writes) {
  monitors_.setGlobalMaskChanged([this](EventMask mask) { server_.watchGlobalEvents(mask); });
}

Application::~Application() {
  // The callback captures this object and its server, so it is taken out before anything is torn
  // down.
  monitors_.setGlobalMaskChanged({});
  // The bare pointers go before their owners, so code that runs while windows are destroyed finds
  // none that dangle.
  key_ = main_ = keyBeforeDeactivation_ = nullptr;
  zOrder_.clear();
  // Windows go before the server that made their peers.
  if (const auto it = releasedWindows().find(this); it != releasedWindows().end()) {
    auto released = std::move(it->second);
    // With the entry gone before the windows are, a block still queued for this application finds
    // nothing and returns.
    releasedWindows().erase(it);
    released.clear();
  }
  windows_.clear();
}

// --- Windows

std::vector<Window*> Application::windows() const {
  std::vector<Window*> out;
  out.reserve(windows_.size());
  for (const auto& w : windows_) out.push_back(w.get());
  return out;
}

std::vector<Window*> Application::orderedWindows() const {
  std::vector<Window*> out = zOrder_;
  // The sort must be stable to keep the front-to-back order within a level: A (level 0), B (level
  // 3), C (level 0) becomes B, A, C.
  std::stable_sort(out.begin(), out.end(), [](const Window* a, const Window* b) { return a->level() > b->level(); });
  return out;
}

Window* Application::keyWindow() const { return key_; }
Window* Application::mainWindow() const { return main_; }

Window* Application::windowWithNumber(int number) const {
  for (const auto& w : windows_) {
    // Numbers are handed out from 1, so 0 stands for no window and matches none.
    if (w->windowNumber() == number && number != 0) return w.get();
  }
  return nullptr;
}

Window* Application::windowAt(QPointF screenPoint) const {
  for (Window* w : orderedWindows()) {
    // The first hit is the frontmost. A fully transparent window, or one that ignores the mouse,
    // lets the search go on to what lies behind it.
    if (!w->ignoresMouseEvents() && w->alphaValue() > 0 && w->frame().contains(screenPoint)) return w;
  }
  return nullptr;
}

void Application::registerWindow(const std::shared_ptr<Window>& window) { windows_.push_back(window); }

void Application::windowClosed(Window* window) {
  // A window that is not released when closed stays in windows_ and remains owned here.
  if (!window->releasedWhenClosed()) return;
  auto it = std::find_if(windows_.begin(), windows_.end(), [window](const auto& w) { return w.get() == window; });
  if (it == windows_.end()) return;
  // Released on a later turn: the caller may still be inside the window.
  releaseOnNextTurn(this, std::move(*it));
  windows_.erase(it);
}

void Application::windowOrderedFront(Window* window) {
  // Erasing first keeps a window in the list once, however often it is brought forward.
  std::erase(zOrder_, window);
  zOrder_.insert(zOrder_.begin(), window);
}

void Application::windowOrderedOut(Window* window) {
  std::erase(zOrder_, window);
  // Otherwise the next activation would follow a pointer to a window that may be gone by then.
  if (keyBeforeDeactivation_ == window) keyBeforeDeactivation_ = nullptr;
  if (key_ == window) {
    // The window has already left zOrder_, so the search below cannot choose it again.
    setKeyWindow(nullptr);
    // The next window in front that may become key takes over, as on the platform.
    for (Window* w : orderedWindows()) {
      if (w->canBecomeKeyWindow()) {
        w->makeKeyWindow();
        break;
      }
    }
  }
  // This comes after the key status has moved on, so key_ is the successor by now, or null if no
  // window could take over.
  if (main_ == window) setMainWindow(key_ && key_->canBecomeMainWindow() ? key_ : nullptr);
}

void Application::setKeyWindow(Window* window) {
  if (window == key_) return;
  Window* old = key_;
  // Stored before either window is told: their handlers already see the new key window, and a
  // nested call for the same window returns at once. The old window resigns before the new one
  // takes over.
  key_ = window;
  if (old) old->resignKey();
  if (window) window->becomeKey();
}

void Application::setMainWindow(Window* window) {
  if (window == main_) return;
  Window* old = main_;
  main_ = window;
  if (old) old->resignMain();
  if (window) window->becomeMain();
}

// --- Activation

void Application::activate(bool ignoringOtherApps) {
  (void)ignoringOtherApps;  // the desktop has one way to raise a program
  if (policy_ == ActivationPolicy::prohibited) return;
  server_.activateApplication();
  becomeActive();
}

void Application::platformActivated() {
  if (policy_ == ActivationPolicy::prohibited) return;
  becomeActive();
}

void Application::becomeActive() {
  // Unhiding comes before the check on active_, so a program that is hidden but still marked
  // active is shown too.
  if (hidden_) unhide();
  if (active_) return;
  active_ = true;
  // The earlier key window returns only if no other became key in the meantime and it is still
  // visible.
  if (!key_ && keyBeforeDeactivation_ && keyBeforeDeactivation_->isVisible()) keyBeforeDeactivation_->makeKeyWindow();
  keyBeforeDeactivation_ = nullptr;
  if (delegate_) delegate_->applicationDidBecomeActive();
  center_.post(AppNotification::didBecomeActive);
}

void Application::deactivate() {
  if (!active_) return;
  active_ = false;
  // Must be saved before the next line clears key_; becomeActive() reads it to give the status
  // back.
  keyBeforeDeactivation_ = key_;
  setKeyWindow(nullptr);
  if (delegate_) delegate_->applicationDidResignActive();
  center_.post(AppNotification::didResignActive);
}

void Application::hide() {
  if (hidden_) return;
  hidden_ = true;
  // windows() returns a copy, so a handler that closes a window during orderOut() does not upset
  // the loop.
  for (Window* w : windows()) {
    if (w->isVisible() && w->canHide()) w->orderOut();
  }
  server_.hideApplication();
  deactivate();
  center_.post(AppNotification::didHide);
}

void Application::unhide() {
  if (!hidden_) return;
  hidden_ = false;
  server_.unhideApplication();
  center_.post(AppNotification::didUnhide);
}

bool Application::setActivationPolicy(ActivationPolicy policy) {
  policy_ = policy;
  return true;
}

void Application::setApplicationIconImage(const QImage& image) {
  icon_ = image;
  server_.setApplicationIcon(image);
}

// --- Termination

void Application::terminate() {
  if (terminating_) return;
  const TerminateReply reply = delegate_ ? delegate_->applicationShouldTerminate() : TerminateReply::now;
  switch (reply) {
    case TerminateReply::now:
      finishTermination();
      break;
    case TerminateReply::cancel:
      break;
    case TerminateReply::later:
      // The delegate has to reply after returning `later`: until this is set,
      // replyToApplicationShouldTerminate() ignores the answer.
      terminating_ = true;
      break;
  }
}

void Application::replyToApplicationShouldTerminate(bool shouldTerminate) {
  if (!terminating_) return;
  // Cleared so that after a refusal terminate() can ask the delegate afresh.
  terminating_ = false;
  if (shouldTerminate) finishTermination();
}

void Application::finishTermination() {
  // Set before the delegate and observers run, so a terminate() called from one of them returns at
  // once.
  terminating_ = true;
  if (delegate_) delegate_->applicationWillTerminate();
  center_.post(AppNotification::willTerminate);
  server_.terminateApplication();
}

void Application::exitProcess(int status) {
  // The writes still on their way to the disk get there first, unless the disk keeps them longer
  // than the bound.
  if (!writes_.finish(exitWriteSeconds)) {
    reportToSessionLog(QStringLiteral("EXIT: %1 writes were still unfinished after %2 s; the program ends without them")
                           .arg(writes_.pendingCount())
                           .arg(exitWriteSeconds));
  }
  server_.exitProcess(status);
}

// --- Other programs

std::optional<RunningApplication> Application::frontmostApplication() const {
  // When another program is in front and the server cannot name it, the last one reported to
  // otherApplicationActivated() serves as the answer.
  if (active_) return server_.currentApplication();
  if (auto app = server_.frontmostApplication()) return app;
  return lastOtherFrontmost_;
}

RunningApplication Application::currentApplication() const { return server_.currentApplication(); }

void Application::otherApplicationActivated(const RunningApplication& app) {
  // Recorded before deactivate(), whose delegate call and notification may already ask for the
  // frontmost application.
  lastOtherFrontmost_ = app;
  deactivate();
  center_.post(AppNotification::workspaceDidActivateApplication, {},
               {{QStringLiteral("application"), app.localizedName},
                {QStringLiteral("bundleIdentifier"), app.bundleIdentifier},
                {QStringLiteral("pid"), app.processIdentifier}});
}

bool Application::openURL(const QUrl& url) { return server_.openURL(url); }
bool Application::hasURLHandler(const QString& scheme) const { return server_.hasURLHandler(scheme); }

bool Application::revealInFileManager(const QList<QUrl>& fileURLs) {
  // File managers differ in how they select; opening the folder works everywhere.
  QStringList folders;
  for (const QUrl& url : fileURLs) {
    if (!url.isLocalFile()) continue;
    const QString folder = QFileInfo(url.toLocalFile()).absolutePath();
    // Each folder is opened once: /a/x, /a/y and /b/z open /a and /b.
    if (!folders.contains(folder)) folders.append(folder);
  }
  // With no local file among the URLs nothing is opened, and the result is false.
  bool all = !folders.isEmpty();
  // The call stands left of &&, so the remaining folders are still opened after one has failed.
  for (const QString& folder : folders) all = server_.openURL(QUrl::fromLocalFile(folder)) && all;
  return all;
}

Pasteboard& Application::namedPasteboard(const QString& name) {
  // The map holds pointers, so a reference handed out earlier stays valid as more names are added.
  auto& slot = pasteboards_[name];
  if (!slot) slot = std::make_unique<MemoryPasteboard>();
  return *slot;
}

// --- Menus

void Application::setMainMenu(std::shared_ptr<Menu> menu) {
  mainMenu_ = std::move(menu);
  server_.mainMenuChanged(mainMenu_.get());
}

void Application::holdMenuBar() { server_.setMenuBarHeld(true); }

void Application::releaseMenuBar() { server_.setMenuBarHeld(false); }

bool Application::hasGlobalMenuBar() const { return server_.hasGlobalMenuBar(); }

bool Application::performKeyEquivalent(const Event& event) {
  if (!mainMenu_ || event.type != EventType::keyDown) return false;
  // A second owner for the length of the call: a menu action may replace the main menu, which
  // would otherwise destroy the menu it runs in.
  auto keep = mainMenu_;
  return keep->performKeyEquivalent(event);
}

// --- Events

MonitorToken Application::addLocalMonitor(EventMask mask, LocalEventHandler handler) {
  return monitors_.addLocal(mask, std::move(handler));
}

std::optional<MonitorToken> Application::addGlobalMonitor(EventMask mask, GlobalEventHandler handler) {
  return monitors_.addGlobal(mask, server_.globalEventsAvailable(), std::move(handler));
}

void Application::removeMonitor(MonitorToken token) { monitors_.remove(token); }

void Application::sendEvent(const Event& event) {
  // Dispatch can nest when a handler sends another event, so the outer event is put back
  // afterwards. current_ points at the caller's object and holds for this dispatch alone.
  const Event* outer = current_;
  current_ = &event;
  // A monitor may hand back a changed event, which is the one that travels on; an empty result
  // means it was swallowed.
  if (std::optional<Event> passed = monitors_.runLocal(event)) {
    current_ = outer;
    sendEventPastMonitors(*passed);
    return;
  }
  current_ = outer;
  // A swallowed event still counts as dispatched. On the other path sendEventPastMonitors() posts
  // this, so it goes out once either way.
  center_.post(AppNotification::didUpdate);
}

void Application::sendEventPastMonitors(const Event& event) {
  const Event* outer = current_;
  current_ = &event;
  const bool keyboard = event.isKey() || event.type == EventType::flagsChanged;
  // The event's own window wins. Keyboard events without one go to the key window, while a mouse
  // event without one reaches no window.
  Window* window = event.window ? event.window : (keyboard ? key_ : nullptr);
  if (window) {
    // Keeps the window alive if its handler closes it. The window must be owned by a shared_ptr,
    // or shared_from_this() throws.
    std::shared_ptr<Window> keep = window->shared_from_this();
    window->sendEvent(event);
  } else if (event.type == EventType::keyDown) {
    performKeyEquivalent(event);
  }
  current_ = outer;
  center_.post(AppNotification::didUpdate);
}

void Application::deliverGlobalEvent(const Event& event) { monitors_.deliverGlobal(event); }

ModifierFlags Application::currentModifierFlags() const { return server_.currentModifierFlags(); }
int Application::pressedMouseButtons() const { return server_.pressedMouseButtons(); }
QPointF Application::mouseLocation() const { return backend().screens().pointerLocation(); }

}  // namespace kit
