/*
 * Announces that a folder may soon open once the pointer has rested on its tile, and withdraws the
 * announcement when the hover ends. Mouse moves reach evaluate(), which starts a short timer for a
 * newly hovered folder; fireDwell() then checks everything again and posts the prepare
 * notification. Other monitored input, or a window losing key status, goes to cancelHover(). The
 * hovered id marks the tile under the pointer, and the prepared id marks an announcement still to
 * be withdrawn.
 */
#include "folders/folder_hover_prepare.h"

#include "catalogue/app_manager.h"
#include "dragdrop/app_multi_selection.h"
#include "grid/grid_notifications.h"
#include "grid/paged_grid_state.h"
#include "kit/application.h"
#include "kit/backend.h"
#include "kit/window.h"
#include "layout/launcher_main_window.h"
#include "settings/settings_manager.h"

namespace {
const QString kShowFolder = QStringLiteral("showFolder");
const QString kPrepareFolder = QStringLiteral("prepareFolder");
const QString kCancelPreparedFolder = QStringLiteral("cancelPreparedFolder");
constexpr double kDwellSeconds = 0.1;
constexpr double kRecheckSeconds = 0.35;

template <typename R>
R callOr(const std::function<R()>& f, R idle) {
  return f ? f() : idle;
}
}  // namespace

FolderHoverPrepare& FolderHoverPrepare::shared() {
  // Allocated and never deleted, so the destructor does not run for this instance at exit.
  static FolderHoverPrepare* instance = new FolderHoverPrepare;
  return *instance;
}

// Callbacks left empty get defaults from the shared objects. The presenter, drag mode and folder
// observer callbacks get none, so their uses must cope with an empty function.
FolderHoverPrepare::FolderHoverPrepare(Environment environment) : env_(std::move(environment)) {
  if (!env_.compactMode) env_.compactMode = [] { return SettingsManager::shared().compactMode(); };
  if (!env_.launchpadStyleFolderAnimation) {
    env_.launchpadStyleFolderAnimation = [] { return SettingsManager::shared().launchpadStyleFolderAnimation(); };
  }
  if (!env_.isLauncherMainWindow) env_.isLauncherMainWindow = [](const kit::Window& w) { return isLauncherMainWindow(w); };
  if (!env_.isFolderOpen) env_.isFolderOpen = [] { return AppManager::shared().currentlyOpenFolder().has_value(); };
  if (!env_.hasSelection) env_.hasSelection = [] { return !AppMultiSelection::shared().selectedIds().isEmpty(); };
  if (!env_.folderAt) env_.folderAt = [](QPointF p) { return FolderTileFrames::shared().folderID(p); };
  if (!env_.findLauncherMainWindow) {
    // The default captures `this` to go through env_, so a replaced window test is honoured here
    // too.
    env_.findLauncherMainWindow = [this]() -> kit::Window* {
      for (kit::Window* window : kit::application().windows()) {
        if (env_.isLauncherMainWindow(*window)) return window;
      }
      return nullptr;
    };
  }
}

FolderHoverPrepare::~FolderHoverPrepare() {
  cancelDwell();
  if (!kit::hasBackend()) return;
  if (monitor_) kit::application().removeMonitor(*monitor_);
  if (resignObserver_) kit::notificationCenter().removeObserver(*resignObserver_);
  if (showFolderObserver_) kit::notificationCenter().removeObserver(*showFolderObserver_);
  QObject::disconnect(folderConnection_);
}

void FolderHoverPrepare::start() {
  // The monitor token doubles as the started flag: a second call registers nothing.
  if (monitor_) return;
  const kit::EventMask mask = kit::EventMasks::mouseMoved | kit::EventMasks::leftMouseDragged |
                              kit::EventMasks::keyDown | kit::EventMasks::scrollWheel;
  // Callbacks may still be queued when this object is gone; the weak copy of life_ lets them
  // return before they touch `this`.
  std::weak_ptr<int> alive = life_;
  monitor_ = kit::application().addLocalMonitor(mask, [this, alive](const kit::Event& event) -> std::optional<kit::Event> {
    if (alive.expired()) return event;
    return handleEvent(event);
  });
  resignObserver_ = kit::notificationCenter().addObserver(kit::WindowNotification::didResignKey,
                                                          [this, alive](const kit::Notification&) {
                                                            if (!alive.expired()) cancelHover();
                                                          });
  showFolderObserver_ = kit::notificationCenter().addObserver(kShowFolder, [this, alive](const kit::Notification&) {
    if (!alive.expired()) resetHover();
  });
  noFolderOpen_ = !env_.isFolderOpen();
  if (env_.observeOpenFolder) {
    folderConnection_ = env_.observeOpenFolder([this, alive] {
      if (!alive.expired()) folderOpenChanged();
    });
  }
}

void FolderHoverPrepare::folderOpenChanged() {
  const bool none = !env_.isFolderOpen();
  // Repeated reports of the same state stop here, so one closing schedules one recheck.
  if (noFolderOpen_ == none) return;
  noFolderOpen_ = none;
  if (!none) return;
  // The folder closed: the pointer may already rest on a folder tile, without moving.
  std::weak_ptr<int> alive = life_;
  kit::mainQueue().after(kRecheckSeconds, [this, alive] {
    if (alive.expired()) return;
    if (kit::Window* window = env_.findLauncherMainWindow()) evaluate(*window);
  });
}

kit::Event FolderHoverPrepare::handleEvent(const kit::Event& event) {
  // A move without a window counts as the end of the hover, like a drag, key or scroll. The event
  // itself is passed on unchanged in either case.
  if (event.type == kit::EventType::mouseMoved && event.window) {
    evaluate(*event.window);
  } else {
    cancelHover();
  }
  return event;
}

// Asked both when the pointer moves and when the dwell ends, because a button press, an opened
// folder or a selection can come in between.
bool FolderHoverPrepare::isEligible(const kit::Window& window) const {
  return !env_.compactMode() && env_.launchpadStyleFolderAnimation() && env_.isLauncherMainWindow(window) &&
         window.isVisible() && window.isKeyWindow() && kit::application().pressedMouseButtons() == 0 &&
         !callOr(env_.isPresenterBusy, false) && !callOr(env_.isDragDropModeActive, false) && !env_.isFolderOpen() &&
         !env_.hasSelection();
}

std::optional<QUuid> FolderHoverPrepare::folderUnderPointer(const kit::Window& window) const {
  return env_.folderAt(window.mouseLocationOutsideOfEventStream());
}

void FolderHoverPrepare::evaluate(kit::Window& window) {
  if (!isEligible(window)) {
    cancelHover();
    return;
  }
  const std::optional<QUuid> folder = folderUnderPointer(window);
  // Moves within one tile leave the running timer alone; restarting it would keep a slowly moving
  // pointer from ever completing the dwell.
  if (folder == hoveredFolderId_) return;
  // Must come before the new id is stored, since it clears hoveredFolderId_. Going from a prepared
  // folder A to B thus withdraws A first and then times B.
  cancelHover();
  hoveredFolderId_ = folder;
  if (!folder) return;
  std::weak_ptr<int> alive = life_;
  // Held weakly, so a window destroyed during the dwell arrives in fireDwell() as null and nothing
  // is posted.
  std::weak_ptr<kit::Window> target = window.weak_from_this();
  const QUuid id = *folder;
  dwellWork_ = kit::mainQueue().after(kDwellSeconds, [this, alive, target, id] {
    if (alive.expired()) return;
    const auto shown = target.lock();
    fireDwell(id, shown.get());
  });
}

void FolderHoverPrepare::fireDwell(const QUuid& folderId, kit::Window* window) {
  // The work item has run, so its token is dropped before any return; cancelDwell() then has
  // nothing stale to cancel.
  dwellWork_.reset();
  if (hoveredFolderId_ != folderId || !window || !isEligible(*window)) return;
  // The pointer is located anew, because the tiles may have moved under it without a mouse event.
  if (folderUnderPointer(*window) != folderId) return;
  preparedFolderId_ = folderId;
  kit::notificationCenter().post(kPrepareFolder, {},
                                 {{GridUserInfoKey::folderId, QVariant::fromValue(folderId)},
                                  {GridUserInfoKey::hover, true}});
}

void FolderHoverPrepare::cancelDwell() {
  if (dwellWork_ && kit::hasBackend()) kit::mainQueue().cancel(*dwellWork_);
  dwellWork_.reset();
}

void FolderHoverPrepare::cancelHover() {
  cancelDwell();
  hoveredFolderId_.reset();
  // A cancellation is posted only after a matching prepare; a hover that ends during the dwell
  // stays silent.
  if (!preparedFolderId_) return;
  preparedFolderId_.reset();
  kit::notificationCenter().post(kCancelPreparedFolder, {}, {{GridUserInfoKey::hover, true}});
}

// Used when a folder is being shown: it forgets the hover without posting a cancellation, so the
// preparation is not withdrawn just as the folder opens. A later cancelHover() finds no prepared
// id and posts nothing either.
void FolderHoverPrepare::resetHover() {
  cancelDwell();
  hoveredFolderId_.reset();
  preparedFolderId_.reset();
}
