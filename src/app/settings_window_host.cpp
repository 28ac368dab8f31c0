/*
 * Builds and tears down the settings window for two kinds of owner, the delegate and the scene,
 * and puts the folder sheets on it. The latest host of each kind is found through a static
 * pointer; requests arrive as direct calls or notifications and end in createSettingsWindow, which
 * replaces any earlier window. Closing runs through the willClose observer, which saves the height
 * and resets the owner's state. Sheets are retried on the main queue until a window is found, and
 * a newer request cancels an older one. Queued work and observers check `alive_` before they touch
 * the host.
 */
#include "app/settings_window_host.h"

#include "kit/application.h"
#include "kit/backend.h"
#include "kit/key_codes.h"
#include "kit/localized.h"
#include "kit/main_queue.h"
#include "kit/notification_center.h"
#include "kit/view.h"
#include "kit/window.h"
#include "settings/settings_manager.h"
#include "settingsui/settings_window_lookup.h"
#include "window/main_window_configuration.h"

#include <algorithm>

namespace {

// Neither pointer owns its host: the constructor sets the one for its kind and the destructor
// clears it.
SettingsWindowHost* delegateHost = nullptr;
SettingsWindowHost* sceneHost = nullptr;
// Number of the latest sheet request; a queued request with a lower number gives up.
qint64 generationCounter = 0;

kit::ViewPtr emptyView(const QRectF& frame) { return std::make_shared<kit::View>(frame); }

// Gives a sheet a view of zero size when the content has no builder or the builder returns null.
kit::ViewPtr sheetContentOrEmpty(kit::ViewPtr view) { return view ? view : emptyView(QRectF()); }

// The width given is ignored and the fixed one used; only the height is kept within its limits, so
// 500 by 800 becomes 400 by 747.
QSizeF clampedSize(QSizeF size) {
  return QSizeF(SettingsWindowHost::width,
                std::clamp(size.height(), SettingsWindowHost::minimumHeight, SettingsWindowHost::maximumHeight));
}

}  // namespace

// Keeps user resizes within the window's limits: 400 wide, 300 to 747 high.
class SettingsWindowDelegate : public kit::WindowDelegate {
 public:
  bool windowShouldClose(kit::Window&) override { return true; }
  void windowDidResize(kit::Window& window) override {
    const QRectF frame = window.frame();
    const QSizeF allowed = clampedSize(frame.size());
    // Setting the frame can bring another resize report. The corrected size then equals the
    // allowed one, which ends the exchange.
    if (allowed != frame.size()) window.setFrame(QRectF(frame.topLeft(), allowed), true);
  }
};

QString SettingsWindowHost::title() { return settingsWindowTitle(); }

SettingsWindowHost* SettingsWindowHost::forDelegate() { return delegateHost; }
SettingsWindowHost* SettingsWindowHost::forScene() { return sceneHost; }

// A null `content` is replaced by an empty one, so later code reads `content_` without a check and
// tests only the builders in it. A second host of the same kind takes over the static pointer.
SettingsWindowHost::SettingsWindowHost(Owner owner, SettingsManager& settings, std::function<void(const QString&)> log,
                                       std::shared_ptr<const SettingsWindowContent> content)
    : owner_(owner),
      settings_(settings),
      log_(std::move(log)),
      content_(content ? std::move(content) : std::make_shared<const SettingsWindowContent>()) {
  (owner_ == Owner::delegate ? delegateHost : sceneHost) = this;
}

SettingsWindowHost::~SettingsWindowHost() {
  // Cleared before the backend check, because a lookup must not find a destroyed host even when
  // the backend has gone first. The comparison leaves a newer host's registration alone.
  if (delegateHost == this) delegateHost = nullptr;
  if (sceneHost == this) sceneHost = nullptr;
  if (!kit::hasBackend()) return;
  removeEscapeMonitor();
  auto& center = kit::notificationCenter();
  for (quint64 token : windowObservers_) center.removeObserver(token);
  for (quint64 token : keyObservers_) center.removeObserver(token);
  for (quint64 token : requestObservers_) center.removeObserver(token);
  if (settingsLevelObserver_) center.removeObserver(*settingsLevelObserver_);
  if (settingsClosingPressMonitor_) kit::application().removeMonitor(*settingsClosingPressMonitor_);
  // The window may live on elsewhere and holds a plain pointer to the delegate, which is destroyed
  // with this host.
  if (window_) window_->setDelegate(nullptr);
}

void SettingsWindowHost::log(const QString& line) const {
  if (log_) log_(line);
}

// The window is built on a later turn of the main queue. The weak flag keeps that turn from
// touching a host destroyed in the meantime.
void SettingsWindowHost::openSettingsWindow() {
  std::weak_ptr<bool> alive = alive_;
  kit::mainQueue().async([this, alive] {
    if (!alive.expired()) createSettingsWindow();
  });
}

void SettingsWindowHost::tearDownPrevious() {
  if (!window_) return;
  // This reference keeps the window alive through close(), whose handler may already drop
  // `window_`.
  auto previous = window_;
  if (kit::Window* sheet = previous->attachedSheet()) previous->endSheet(sheet);
  previous->setContentView(nullptr);
  previous->close();
  if (window_ == previous) window_.reset();
}

void SettingsWindowHost::configureSettingsWindowSize(kit::Window& window) const {
  window.setMinSize(QSizeF(width, minimumHeight));
  // Applies the remembered height within the limits: a stored 200 opens at 300. The top left
  // corner stays where it is.
  const QRectF frame = window.frame();
  window.setFrame(QRectF(frame.topLeft(), clampedSize(QSizeF(width, settings_.settingsWindowHeight()))), true);
  window.setStyleMask(window.styleMask() | kit::WindowStyle::resizable);
}

void SettingsWindowHost::createSettingsWindow() {
  tearDownPrevious();
  for (kit::Window* w : kit::application().windows()) {
    if (isAboutWindow(*w)) w->close();
  }

  using namespace kit::WindowStyle;
  const double height = clampedSize(QSizeF(width, settings_.settingsWindowHeight())).height();
  auto window = kit::Window::create(QRectF(0, 0, width, height), titled | closable | resizable);
  window->setTitle(title());
  // A closed settings window is never shown again: the application lets go of it, and this
  // host's reference is the last one.
  window->setReleasedWhenClosed(true);

  // The monitor holds the window weakly, so it does not keep a closed window alive.
  std::weak_ptr<kit::Window> weak = window;
  escapeMonitor_ = kit::application().addLocalMonitor(
      kit::EventMasks::keyDown, [weak](const kit::Event& event) -> std::optional<kit::Event> {
        auto w = weak.lock();
        // Only Escape pressed in this very window is taken; any other key press goes on unchanged.
        if (!w || event.window != w.get() || event.keyCode != kit::KeyCode::escape) return event;
        // A folder sheet takes its own Escape.
        if (w->hasAttachedSheet()) return event;
        // Closing is left to the next turn because the close handler removes this monitor, which
        // would otherwise happen inside its own call.
        kit::mainQueue().async([weak] {
          if (auto target = weak.lock()) target->close();
        });
        // The empty result swallows the key press.
        return std::nullopt;
      });

  if (settings_.compactMode()) {
    window->setLevel(owner_ == Owner::delegate ? delegateCompactLevel : kit::WindowLevel::floating);
  }
  const bool bringsFolder = folderToEdit_ || appForNewFolder_;
  // A scene window opened for a folder request starts on tab 1, where 0 is the first; in all other
  // cases the remembered tab is used.
  const int tab = owner_ == Owner::scene && bringsFolder ? 1 : settings_.settingsSelectedTab();
  kit::ViewPtr root;
  if (content_->makeRootView) root = content_->makeRootView(tab, folderToEdit_, appForNewFolder_);
  window->setContentView(root ? root : emptyView(QRectF(0, 0, width, height)));

  configureSettingsWindowSize(*window);
  observeSettingsWindowResize(window);
  window->center();
  // The host owns the delegate, as the window is given a plain pointer.
  windowDelegate_ = std::make_unique<SettingsWindowDelegate>();
  window->setDelegate(windowDelegate_.get());

  // Set before the window becomes key: the level observer compares the key window with `window_`
  // and does nothing while it is null.
  window_ = window;
  if (owner_ == Owner::delegate) {
    installSettingsClosingPressMonitor();
    installSettingsLevelObserver();
  }
  window->makeKeyAndOrderFront();
  kit::application().activate(true);
  if (owner_ == Owner::scene) installSceneKeyWindowHandlers();
}

void SettingsWindowHost::saveHeight(const kit::Window& window) const {
  settings_.setSettingsWindowHeight(window.frame().height());
}

void SettingsWindowHost::observeSettingsWindowResize(const std::shared_ptr<kit::Window>& window) {
  auto& center = kit::notificationCenter();
  // The observers of an earlier window go first, so at most one pair is registered.
  for (quint64 token : windowObservers_) center.removeObserver(token);
  windowObservers_.clear();
  std::weak_ptr<kit::Window> weak = window;
  std::weak_ptr<bool> alive = alive_;
  // The desktop reports no end of a live resize: every settled size is remembered.
  windowObservers_.push_back(center.addObserver(kit::WindowNotification::didResize, [this, weak, alive](const kit::Notification& n) {
    auto w = weak.lock();
    if (alive.expired() || !w || n.object.value<kit::Window*>() != w.get()) return;
    const QSizeF size = w->frame().size();
    // A size outside the limits is not stored. At 400 by 800 the delegate sets the height back to
    // 747, and that size is one that passes.
    if (clampedSize(size) == size) saveHeight(*w);
  }));
  windowObservers_.push_back(center.addObserver(kit::WindowNotification::willClose, [this, weak, alive](const kit::Notification& n) {
    // The locked pointer keeps the window alive to the end of the handler, although the calls
    // below drop the host's reference.
    auto w = weak.lock();
    if (alive.expired() || !w || n.object.value<kit::Window*>() != w.get()) return;
    auto& c = kit::notificationCenter();
    // Both observers go before anything else happens, so neither a late resize nor a second close
    // report is handled for this window.
    for (quint64 token : windowObservers_) c.removeObserver(token);
    windowObservers_.clear();
    saveHeight(*w);
    // Sheet and content are released a turn later, once the close has run through. If the window
    // is already gone there is nothing left to release.
    kit::mainQueue().async([weak] {
      auto closed = weak.lock();
      if (!closed) return;
      if (kit::Window* sheet = closed->attachedSheet()) closed->endSheet(sheet);
      closed->setContentView(nullptr);
    });
    if (owner_ == Owner::delegate) settingsWindowWillClose(*w);
    else sceneWindowWillClose(*w);
  }));
}

void SettingsWindowHost::removeEscapeMonitor() {
  if (!escapeMonitor_) return;
  kit::application().removeMonitor(*escapeMonitor_);
  escapeMonitor_.reset();
}

void SettingsWindowHost::settingsWindowWillClose(kit::Window& window) {
  // Posted for the delegate's window only; the scene's close handler sends no such request.
  kit::notificationCenter().post(QStringLiteral("aiSortingCancelRequested"));
  removeEscapeMonitor();
  // Compared first, so that the close of an older window does not drop a newer one.
  if (window_.get() == &window) window_.reset();
}

void SettingsWindowHost::sceneWindowWillClose(kit::Window& window) {
  removeEscapeMonitor();
  if (kit::Window* sheet = window.attachedSheet()) window.endSheet(sheet);
  window.setContentView(nullptr);
  // Must go back to false, or setShowSettings(true) would see no change and build no window the
  // next time.
  showSettings_ = false;
  logSettingsWindowState();
  // Left set, these would send the next window to the folder tab with a request that is over.
  folderToEdit_.reset();
  appForNewFolder_.reset();
  if (window_.get() == &window) window_.reset();
}

// --- The delegate's monitors ------------------------------------------------------------------------

void SettingsWindowHost::installSettingsClosingPressMonitor() {
  // One monitor serves every later window, since it reads `window_` at each press.
  if (settingsClosingPressMonitor_) return;
  std::weak_ptr<bool> alive = alive_;
  settingsClosingPressMonitor_ = kit::application().addLocalMonitor(
      kit::EventMasks::leftMouseDown, [this, alive](const kit::Event& event) -> std::optional<kit::Event> {
        if (alive.expired()) return event;
        kit::Window* w = window_.get();
        if (!w || !w->isVisible() || !(w->styleMask() & kit::WindowStyle::closable)) return event;
        if (!settings_.compactMode()) return event;
        if (!event.window || event.window->identifier() != kMainWindowIdentifier) return event;
        // Hidden at once and closed a turn later, so the press on the main window takes effect
        // first.
        w->orderOut();
        kit::mainQueue().async([this, alive] {
          if (!alive.expired()) closeSettingsWindowIfClosable();
        });
        // The press is passed on, so the same click also does its work in the main window.
        return event;
      });
}

void SettingsWindowHost::closeSettingsWindowIfClosable() {
  if (!window_) return;
  // Keeps the window alive while its close handler resets `window_`.
  auto w = window_;
  if (w->styleMask() & kit::WindowStyle::closable) w->close();
  window_.reset();
}

void SettingsWindowHost::installSettingsLevelObserver() {
  // Registered once per host; the handler looks at the current `window_`.
  if (settingsLevelObserver_) return;
  std::weak_ptr<bool> alive = alive_;
  settingsLevelObserver_ = kit::notificationCenter().addObserver(
      kit::WindowNotification::didBecomeKey, [this, alive](const kit::Notification& n) {
        if (!alive.expired()) updateSettingsWindowLevel(n.object.value<kit::Window*>());
      });
}

void SettingsWindowHost::updateSettingsWindowLevel(kit::Window* key) {
  if (!window_ || !settings_.compactMode() || !(window_->styleMask() & kit::WindowStyle::closable)) return;
  // When the main window becomes key the level stays as it is. A sheet or another window lowers
  // the settings window to floating, and its own turn as key raises it again.
  if (!key || key->identifier() == kMainWindowIdentifier) return;
  window_->setLevel(key == window_.get() ? delegateCompactLevel : kit::WindowLevel::floating);
}

// Tries the host's own window, then an exact match of the localized title, then a title containing
// "Settings". Hidden windows never count, and null means that none is on screen. The pointer gives
// no ownership.
kit::Window* SettingsWindowHost::visibleSettingsWindow() const {
  if (window_ && window_->isVisible()) return window_.get();
  const QString localized = title();
  for (kit::Window* w : kit::application().windows()) {
    if (w->isVisible() && w->title() == localized) return w;
  }
  for (kit::Window* w : kit::application().windows()) {
    if (w->isVisible() && w->title().contains(QStringLiteral("Settings"))) return w;
  }
  return nullptr;
}

// --- The scene's settings window --------------------------------------------------------------------

bool SettingsWindowHost::isAboutWindow(const kit::Window& window) {
  // Goes by the title alone and ignores case, so "About Notes" and "ABOUT" both match.
  return window.title().toLower().contains(QStringLiteral("about"));
}

// Tells which windows push the settings aside when they become key. Sheets, About windows and
// modal panels do not, so a folder sheet or a panel opened from the settings leaves them open.
bool SettingsWindowHost::isOrdinaryKeyWindow(const kit::Window& window) {
  if (window.sheetParent()) return false;
  if (window.title().toLower().contains(QStringLiteral("about"))) return false;
  return window.level() != kit::WindowLevel::modalPanel;
}

void SettingsWindowHost::logSettingsWindowState() const {
  log(QStringLiteral("Settings window: ") + (showSettings_ ? QStringLiteral("opened") : QStringLiteral("closed")));
}

// Only the change to true builds a window. Setting false just clears the flag and closes nothing.
void SettingsWindowHost::setShowSettings(bool show) {
  if (show == showSettings_) return;
  showSettings_ = show;
  if (show) createSettingsWindow();
}

void SettingsWindowHost::handleOpenAppSettings() {
  // The delegate's window answers the request where there is one: two owners each building a
  // window for one request would show two settings windows.
  if (owner_ == Owner::scene && delegateHost) return;
  // A repeated request while the scene's window is open changes nothing.
  if (showSettings_) return;
  setShowSettings(true);
  logSettingsWindowState();
}

void SettingsWindowHost::handleFolderEditRequest(const Folder& folder) {
  // Stored before the choice below, because a newly built window reads it to pick its tab and to
  // fill its root view.
  folderToEdit_ = folder;
  // The delegate's visible window comes before the scene's own, so the sheet request goes with the
  // window the user already sees.
  kit::Window* w = delegateHost ? delegateHost->visibleSettingsWindow() : nullptr;
  if (!w) w = window_.get();
  if (w && w->isVisible()) {
    w->makeKeyAndOrderFront();
    kit::application().activate(true);
    kit::notificationCenter().post(QStringLiteral("triggerFolderEdit"), {},
                                   {{QStringLiteral("folder"), QVariant::fromValue(folder)}});
    // The closure copies the folder and shares the content, so the sheet can still be built if
    // this host is destroyed before the delay is over.
    FolderSheets::presentEditFolderSheet(0, [folder, content = content_](std::function<void()> dismiss) {
      const auto& make = content->makeEditFolderView;
      return sheetContentOrEmpty(make ? make(folder, std::move(dismiss)) : nullptr);
    });
    return;
  }
  setShowSettings(true);
  logSettingsWindowState();
}

void SettingsWindowHost::handleNewFolderRequest(const AppInfo& app) {
  // Works as the folder edit does, with the app as the thing remembered: a visible window gets the
  // sheet, otherwise a new window is built and finds the app here.
  appForNewFolder_ = app;
  kit::Window* w = delegateHost ? delegateHost->visibleSettingsWindow() : nullptr;
  if (!w) w = window_.get();
  if (w && w->isVisible()) {
    w->makeKeyAndOrderFront();
    kit::application().activate(true);
    kit::notificationCenter().post(QStringLiteral("triggerNewFolderCreation"), {},
                                   {{QStringLiteral("app"), QVariant::fromValue(app)}});
    FolderSheets::presentCreateFolderSheet(0, [app, content = content_](std::function<void()> dismiss) {
      const auto& make = content->makeCreateFolderView;
      return sheetContentOrEmpty(make ? make(app, std::move(dismiss)) : nullptr);
    });
    return;
  }
  setShowSettings(true);
  logSettingsWindowState();
}

void SettingsWindowHost::observeSceneRequests() {
  // A second call would register every handler twice and answer each request twice.
  if (!requestObservers_.empty()) return;
  auto& center = kit::notificationCenter();
  std::weak_ptr<bool> alive = alive_;
  requestObservers_.push_back(center.addObserver(QStringLiteral("OpenAppSettings"), [this, alive](const kit::Notification&) {
    if (!alive.expired()) handleOpenAppSettings();
  }));
  requestObservers_.push_back(
      center.addObserver(QStringLiteral("openSettingsWithFolderEdit"), [this, alive](const kit::Notification& n) {
        const QVariant value = n.userInfo.value(QStringLiteral("folder"));
        // The exact type is required, so a missing or differently typed "folder" entry is dropped
        // without opening anything.
        if (!alive.expired() && value.canConvert<Folder>() && value.metaType() == QMetaType::fromType<Folder>()) {
          handleFolderEditRequest(value.value<Folder>());
        }
      }));
  requestObservers_.push_back(
      center.addObserver(QStringLiteral("openSettingsWithNewFolder"), [this, alive](const kit::Notification& n) {
        const QVariant value = n.userInfo.value(QStringLiteral("app"));
        // A missing entry yields an invalid value, whose type differs from AppInfo's, and the
        // request is ignored.
        if (!alive.expired() && value.metaType() == QMetaType::fromType<AppInfo>()) {
          handleNewFolderRequest(value.value<AppInfo>());
        }
      }));
}

// The key-window handlers are registered with the first window and serve every later one: one
// registration per build would pile up observers for the rest of the run.
void SettingsWindowHost::installSceneKeyWindowHandlers() {
  if (!keyObservers_.empty()) return;
  std::weak_ptr<bool> alive = alive_;
  keyObservers_.push_back(kit::notificationCenter().addObserver(
      kit::WindowNotification::didBecomeKey, [this, alive](const kit::Notification& n) {
        if (!alive.expired()) handleSceneKeyWindow(n.object.value<kit::Window*>());
      }));
}

// Keeps the settings and About windows from being open side by side: an About window that becomes
// key closes the settings, and any other key window closes the About windows. An ordinary window
// other than the settings closes the settings as well.
void SettingsWindowHost::handleSceneKeyWindow(kit::Window* key) {
  if (!key) return;
  if (isAboutWindow(*key)) {
    if (window_) {
      auto w = window_;
      w->close();
      showSettings_ = false;
      logSettingsWindowState();
      window_.reset();
    }
    // Remembered weakly, so an About window closed by the user is simply skipped later.
    aboutWindowsToClose_.push_back(key->weak_from_this());
    return;
  }
  // Any other window: the About windows step back.
  for (const auto& weak : aboutWindowsToClose_) {
    if (auto about = weak.lock(); about && about.get() != key && about->isVisible()) about->close();
  }
  aboutWindowsToClose_.clear();
  // Catches visible About windows that never became key and so are not in the list.
  for (kit::Window* w : kit::application().windows()) {
    if (w != key && w->isVisible() && isAboutWindow(*w)) w->close();
  }
  if (window_ && key != window_.get() && isOrdinaryKeyWindow(*key)) {
    auto w = window_;
    w->close();  // the close handler resets the scene's state
    // Reached with the window still set only if the close handler did not reset the state; then
    // the same reset is done here.
    if (window_ == w) {
      showSettings_ = false;
      logSettingsWindowState();
      folderToEdit_.reset();
      appForNewFolder_.reset();
      window_.reset();
    }
  }
}

// --- Folder sheets ------------------------------------------------------------------------------------

kit::Window* FolderSheets::defaultFindSettingsWindow() {
  // The pointer is read when the lookup runs it, so it sees the delegate's host of that moment, or
  // none.
  return ::findSettingsWindow([]() -> kit::Window* { return delegateHost ? delegateHost->visibleSettingsWindow() : nullptr; });
}

qint64 FolderSheets::sheetRequestGeneration() { return generationCounter; }

void FolderSheets::presentEditFolderSheet(int attempt, Builder builder, Finder find) {
  presentFolderSheet(attempt, std::move(builder), std::move(find));
}

void FolderSheets::presentCreateFolderSheet(int attempt, Builder builder, Finder find) {
  presentFolderSheet(attempt, std::move(builder), std::move(find));
}

void FolderSheets::presentFolderSheet(int attempt, Builder builder, Finder find) {
  // Every new request takes the next number, edit and create alike. If request 1 is still waiting
  // when request 2 arrives, only 2 presents its sheet.
  const qint64 generation = ++generationCounter;
  kit::mainQueue().after(firstDelay, [generation, attempt, builder = std::move(builder), find = std::move(find)]() mutable {
    // After the delay one more turn is queued, which lets work already waiting on the main queue
    // finish before the window is looked up.
    kit::mainQueue().async([generation, attempt, builder = std::move(builder), find = std::move(find)]() mutable {
      presentFolderSheetNow(generation, attempt, std::move(builder), std::move(find));
    });
  });
}

void FolderSheets::presentFolderSheetNow(qint64 generation, int attempt, Builder builder, Finder find) {
  if (generation != generationCounter) return;
  kit::Window* settingsWindow = find ? find() : nullptr;
  if (!settingsWindow) {
    // Attempts count up from the one given: starting at 0, the window is looked for lastAttempt +
    // 1 times, then the request ends silently.
    if (attempt >= lastAttempt) return;
    kit::mainQueue().after(retryDelay, [generation, attempt, builder = std::move(builder), find = std::move(find)]() mutable {
      kit::mainQueue().async([generation, attempt, builder = std::move(builder), find = std::move(find)]() mutable {
        // The retry keeps its generation, so it does not cancel itself but still yields to a newer
        // request.
        presentFolderSheetNow(generation, attempt + 1, std::move(builder), std::move(find));
      });
    });
    return;
  }
  // Asked again because the finder is foreign code and may itself have led to a newer request.
  if (generation != generationCounter) return;
  // A sheet already open is ended first, so the new one takes its place.
  if (kit::Window* open = settingsWindow->attachedSheet()) settingsWindow->endSheet(open);

  using namespace kit::WindowStyle;
  // The sheet is 15 taller than the window: over a window 500 high it is 515 high.
  const double height = settingsWindow->frame().height() + 15;
  auto sheet = kit::Window::create(QRectF(0, 0, sheetWidth, height), titled | fullSizeContentView);
  sheet->setReleasedWhenClosed(true);

  // Both are held weakly: the content may keep the dismiss function, and a strong reference there
  // would tie sheet and content into a cycle.
  std::weak_ptr<kit::Window> parent = settingsWindow->weak_from_this();
  std::weak_ptr<kit::Window> weakSheet = sheet;
  kit::ViewPtr content = builder ? builder([parent, weakSheet] {
    auto p = parent.lock();
    auto s = weakSheet.lock();
    // Ends the sheet only while it is the attached one, so a late or repeated dismiss leaves a
    // successor alone.
    if (p && s && p->attachedSheet() == s.get()) p->endSheet(s.get());
  })
                                 : nullptr;
  auto host = std::make_shared<kit::View>(QRectF(0, 0, sheetWidth, height));
  if (content) {
    // The content starts below the top padding and fills the rest; the lower bound keeps the
    // height from going negative. Without content the sheet shows an empty host view.
    content->setFrame(QRectF(0, topPadding, sheetWidth, std::max(0.0, height - topPadding)));
    host->addSubview(content);
  }
  sheet->setContentView(host);
  // An ended sheet is done with: closing it lets the application forget it.
  settingsWindow->beginSheet(sheet, [weakSheet](int) {
    if (auto ended = weakSheet.lock()) ended->close();
  });
}
