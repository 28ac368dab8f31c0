/*
 * Keeps the tile's layers in step with its `Config` and a handful of flags. Gestures,
 * notifications, the context menu and the catalogue's rename state change those inputs, and
 * `update()` then sets the whole look again from them, so handlers rarely touch a layer
 * themselves. A press darkens the icon and prepares the launch flight; the tap that follows opens
 * a folder or launches the application. Delayed and queued steps capture `this` together with a
 * weak copy of `life_` and must check it before they use the tile.
 */
#include "grid/non_draggable_app_button.h"

#include "catalogue/app_manager.h"
#include "catalogue/empty_icon_appearance.h"
#include "grid/grid_notifications.h"
#include "grid/context_menu_open_observer.h"
#include "grid/deferred_tile_update.h"
#include "grid/draggable_app_button.h"
#include "grid/ease_in_out_animation.h"
#include "grid/icon_cache.h"
#include "grid/launch_icon_flight.h"
#include "grid/liquid_glass_folder_plate.h"
#include "grid/tile_badges.h"
#include "grid/tile_decorations.h"
#include "grid/tile_icon_parts.h"
#include "grid/tile_launch.h"
#include "grid/tile_titles.h"
#include "kit/application.h"
#include "kit/backend.h"
#include "kit/gesture.h"
#include "kit/key_codes.h"
#include "kit/layer.h"
#include "kit/menu.h"
#include "kit/paths.h"
#include "kit/screens.h"
#include "kit/transaction.h"
#include "kit/view_text_field.h"
#include "kit/window.h"
#include "settings/settings_manager.h"
#include "window/pressure_touch_view.h"

#include <QFont>
#include <algorithm>

namespace {

// Passed to both `prepareFlight` and `startFlight`, so the picture prepared on press and the
// flight started on tap share one corner shape.
constexpr double kSnapshotCornerRadius = 12;
// Seconds. `kTapSuppression` is how long a Force Touch action keeps the next tap blocked; the
// departure pair gives the time to shrink and then the wait before the tile shows again.
constexpr double kTapSuppression = 0.25;
constexpr double kBackgroundCloseSuppression = 0.35;
constexpr double kDepartDuration = 0.12;
constexpr double kDepartRestore = 0.3;

// Calls an optional service, or gives `fallback` when the function is empty. The services in the
// tile environment may be left unset, so a tile with none of them shows no badges and treats edit
// mode as off.
template <typename R, typename... A, typename... Args>
R callOr(const std::function<R(A...)>& f, R fallback, Args&&... args) {
  return f ? f(std::forward<Args>(args)...) : fallback;
}

// Reads the folder id out of a folder tile's path: "folder_" followed by a UUID gives that UUID.
// Text that does not parse gives a null QUuid, which becomes an empty result here so that callers
// have a single failure to check.
std::optional<QUuid> folderIdOfPath(QString path) {
  path.remove(QStringLiteral("folder_"));
  const QUuid id = QUuid::fromString(path);
  if (id.isNull()) return std::nullopt;
  return id;
}

}  // namespace

// The cell carries the press and departure scale and the departure opacity; the icon box is
// hidden while the launch flight plays.
struct NonDraggableAppButton::Parts : TileLayers {
  std::shared_ptr<ContextMenuOpenObserver::ObserverView> menuObserver;
  std::shared_ptr<AppLaunchIconMarkerView> marker;
  std::shared_ptr<PressureTrackingView> pressure;  // over the whole tile, for Force Touch
  std::shared_ptr<TileRenameField> renameField;
  std::optional<kit::MonitorToken> escapeMonitor;  // Escape ends the rename while the field has the keys

  std::shared_ptr<kit::TapGesture> tap;
  std::shared_ptr<kit::LongPressGesture> pressTracker;
  std::vector<kit::ObserverToken> observers;
  std::vector<QMetaObject::Connection> connections;
  std::shared_ptr<DeferredTileUpdate> deferredUpdate;
  bool appliedPressed = false;  // the pressed state the cell's scale shows
  // A folder tile's mini-grid (on its plate for the glass variant); hidden on other tiles.
  FolderTileFace folderFace;
  bool badgeShown = false;
  std::shared_ptr<int> badgeGeneration = std::make_shared<int>(0);  // outdates a pending hide

  // The cache key of the picture that `darkened` was made from. A picture with another key makes
  // the cached copy stale.
  qint64 darkenedSourceKey = 0;
  QImage darkened;
};

// ---------------------------------------------------------------------------------------------
// Output

void NonDraggableAppButton::print(const QString& line) const { environment_.print(line); }

// ---------------------------------------------------------------------------------------------
// Creation

NonDraggableAppButton::NonDraggableAppButton(Config config, TileEnvironment environment)
    : config_(std::move(config)), environment_(environment), parts_(std::make_shared<Parts>()) {
  Parts& p = *parts_;
  // Fills only the inherited layers; the members that `Parts` adds keep their own initial values.
  static_cast<TileLayers&>(p) = TileLayers::make();
  // The folder face sits directly above the icon inside the same box, so it moves with the icon
  // and `updateIcon` can show both or hide the picture beneath.
  p.iconBox->insertSublayerAbove(p.folderFace.layer(), p.icon.get());
  layer()->addSublayer(p.cell);

  // Behind everything: the observer that keeps the icon darkened while the menu is open.
  std::weak_ptr<int> life = life_;
  ContextMenuOpenObserver observer;
  // The first function reads the flag and the second writes it. Going through `setContextMenuOpen`
  // makes the darkened icon appear and disappear with the menu.
  observer.isOpen = {[life, this] { return life.lock() && isContextMenuOpen_; },
                     [life, this](bool open) {
                       if (life.lock()) setContextMenuOpen(open);
                     }};
  observer.install(*this, p.menuObserver);
  p.marker = kit::View::make<AppLaunchIconMarkerView>(launchMarkerId());
  addSubview(p.marker);
  // The view lives inside the tile: it never calls back into a tile that is gone.
  p.pressure = kit::View::make<PressureTrackingView>(
      [this] {
        // Asked at the moment of the press, since the setting, the open folder and the tile's
        // record can all change after the view was made.
        if (hasForceTouchHandler()) performForceTouchAction();
      },
      environment_.settingsManager(), environment_.tileServices().forceTouch);
  addSubview(p.pressure);

  installGestures();
  subscribe();
  // The frame comes from the layout in `Config`, and the first `update()` follows once all
  // subviews and layers exist.
  setFrame(QRectF(QPointF(), cellSize(config_.layout)));
  update();
}

// Observers and signal connections are dropped while `parts_` and `life_` are still alive; members
// are destroyed only after this body.
NonDraggableAppButton::~NonDraggableAppButton() { unsubscribe(); }

void NonDraggableAppButton::setConfig(const Config& config) {
  config_ = config;
  // Keeps the position that the parent gave the tile and takes only the size from the new layout.
  setFrame(QRectF(frame().topLeft(), cellSize(config_.layout)));
  update();
}

// Runs `step` on the main queue after the delay, or drops it if the tile has gone by then. The raw
// `this` is usable only because `life_` ends with the tile and both sides stay on the main thread.
void NonDraggableAppButton::after(double seconds, std::function<void(NonDraggableAppButton&)> step) {
  std::weak_ptr<int> life = life_;
  kit::mainQueue().after(seconds, [life, this, step = std::move(step)] {
    if (life.lock()) step(*this);
  });
}

// `body` changes the flags and `update()` applies them inside the same scope; layer changes made
// after the scope ends would not take its duration. This is why callers may write a flag directly
// instead of using its setter.
void NonDraggableAppButton::withAnimation(double duration, const std::function<void()>& body) {
  withEaseInOutAnimation(duration, [&] {
    body();
    update();
  });
}

// The counterpart of `withAnimation` for jumps, such as hiding the icon at the instant its flight
// begins.
void NonDraggableAppButton::withoutAnimation(const std::function<void()>& body) {
  ::withoutAnimation([&] {
    body();
    update();
  });
}

// ---------------------------------------------------------------------------------------------
// Derived state

std::optional<Folder> NonDraggableAppButton::folder() const {
  // Empty for three cases: not a folder tile, a path without a readable id, or an id the catalogue
  // no longer has. It is looked up on each call, so renames and changed contents show at the next
  // update.
  if (!isFolderTile()) return std::nullopt;
  const std::optional<QUuid> id = folderIdOfPath(config_.app.path);
  if (!id) return std::nullopt;
  return AppManager::findFolder(*id, environment_.appManager().folders());
}

QString NonDraggableAppButton::launchMarkerId() const {
  // The marker view, `prepareFlight` and `startFlight` must all be given the same text. QUuid
  // prints lower case, hence `toUpper()`.
  return AppLaunchIconFlight::kSearchMarkerPrefix + config_.app.id.toString(QUuid::WithoutBraces).toUpper();
}

int NonDraggableAppButton::badgeCount() const {
  if (!environment_.settingsManager().showNotificationBadges()) return 0;
  const MainGridTileServices& tiles = environment_.tileServices();
  // A folder tile asks for the count of its folder. When the folder cannot be found, the tile
  // falls through to the count for its own record.
  if (isFolderTile()) {
    if (const std::optional<Folder> resolved = folder()) return callOr(tiles.badgeCountForFolder, 0, *resolved);
  }
  return callOr(tiles.badgeCount, 0, config_.app);
}

double NonDraggableAppButton::selectionPlateWidth() const {
  const SettingsManager& settings = environment_.settingsManager();
  const LayoutInfo& l = config_.layout;
  // The update dot takes room beside the title, so the plate is widened only when a dot is
  // present.
  const double dot = indicatorKind() ? updateDotAllowance(l.fontSize) : 0;
  return tileSelectionPlateWidth(l.iconSize, l.fontSize, l.cellWidth, displayName(), settings.showsAppNames(),
                                 settings.compactMode(), dot);
}

std::optional<UpdateIndicatorKind> NonDraggableAppButton::indicatorKind() const {
  const auto& kind = environment_.tileServices().indicatorKind;
  if (isEmptyTile() || !kind) return std::nullopt;
  return kind(config_.app);
}

// The same application can stand in the favourites row and among the results at once. Comparing
// the id alone would open two fields, so the row must match as well.
bool NonDraggableAppButton::isShowingRenameField() const {
  const AppManager& catalogue = environment_.appManager();
  return !isEmptyTile() && catalogue.renamingAppId && *catalogue.renamingAppId == config_.app.id &&
         catalogue.isRenamingInFavoritesRow == isFavoritesTile();
}

// ---------------------------------------------------------------------------------------------
// State setters

void NonDraggableAppButton::setPressed(bool pressed) {
  // An unchanged value returns early here and in the setters below, which spares a full redraw.
  if (isPressed_ == pressed) return;
  isPressed_ = pressed;
  update();
}

void NonDraggableAppButton::setLaunchFlightActive(bool active) {
  if (isLaunchFlightActive_ == active) return;
  isLaunchFlightActive_ = active;
  update();
}

void NonDraggableAppButton::setDeparting(bool departing) {
  if (isDeparting_ == departing) return;
  isDeparting_ = departing;
  update();
}

void NonDraggableAppButton::setContextMenuOpen(bool open) {
  if (isContextMenuOpen_ == open) return;
  isContextMenuOpen_ = open;
  update();
}

// Plays the departure, runs `step` after 0.12 s and brings the tile back 0.3 s later, 0.42 s from
// the start. A call made while the tile is already departing is ignored together with its `step`.
void NonDraggableAppButton::depart(std::function<void()> step) {
  if (isDeparting_) return;
  withAnimation(kDepartDuration, [&] { isDeparting_ = true; });
  std::weak_ptr<int> life = life_;
  kit::mainQueue().after(kDepartDuration, [life, this, step = std::move(step)] {
    // The step runs whatever became of the tile meanwhile.
    if (step) step();
    // Checked after the step, not before: the step may itself remove the tile, for example by
    // hiding its application.
    if (!life.lock()) return;
    after(kDepartRestore, [](NonDraggableAppButton& tile) {
      tile.withoutAnimation([&] { tile.isDeparting_ = false; });
    });
  });
}

// ---------------------------------------------------------------------------------------------
// Press, launch flight and notifications

void NonDraggableAppButton::beginPress() {
  // Reacts to the start of a press: it sets the held look, at once or after a delay, and prepares
  // the launch flight for applications.
  if (isMouseHeld_) return;
  IconPressMouseState::beginTilePress();
  const bool folderTile = isFolderTile();
  // Seconds before the icon darkens: 0.05 for a folder, 0.15 for an application in compact mode,
  // otherwise none. A release within the delay cancels the timer, so a quick click then shows no
  // darkening.
  const double delay = folderTile ? 0.05 : (environment_.settingsManager().compactMode() ? 0.15 : 0);
  // A press that comes while the timer is pending keeps the first schedule instead of starting the
  // delay again.
  if (!pressHoldTimer_.isPending()) {
    if (delay <= 0) {
      isMouseHeld_ = true;
      update();
    } else {
      std::weak_ptr<int> life = life_;
      pressHoldTimer_.schedule(delay, [life, this] {
        if (!life.lock()) return;
        isMouseHeld_ = true;
        update();
      });
    }
  }
  if (folderTile) return;
  std::weak_ptr<int> life = life_;
  // Queued so that the press handler returns first. `config_` is read when the block runs, so the
  // flight is prepared for the record the tile holds then.
  kit::mainQueue().async([life, this] {
    if (!life.lock()) return;
    TileLaunch& launch = environment_.tileLaunch();
    // The launch object comes from the environment, not from the tile, so a flight may already be
    // playing. Nothing is prepared in that case.
    if (launch.isFlying()) return;
    launch.prepareFlight(config_.app, launchMarkerId(), config_.layout.iconSize, kSnapshotCornerRadius);
  });
}

void NonDraggableAppButton::endMouseHold() {
  // Cancelled even when the held look is not showing yet; otherwise the pending step would darken
  // the icon after the release and nothing would clear it until the next one.
  pressHoldTimer_.cancel();
  if (isMouseHeld_) {
    isMouseHeld_ = false;
    update();
  }
}

void NonDraggableAppButton::startLaunchFlight() {
  if (isLaunchFlightActive_) return;
  const bool started = environment_.tileLaunch().startFlight(config_.app, launchMarkerId(), prefersLightIconVariant(),
                                                            config_.layout.iconSize, kSnapshotCornerRadius);
  // The icon box is hidden only if the flight really started. Were it hidden regardless, a refused
  // flight would leave the tile without its icon. The change is not animated, so icon and flight
  // do not cross-fade.
  if (started) withoutAnimation([&] { isLaunchFlightActive_ = true; });
}

void NonDraggableAppButton::handlePressDragged() {
  // The pending step sets the held look; show it now instead of after the delay.
  if (!pressHoldTimer_.isPending()) return;
  pressHoldTimer_.cancel();
  isMouseHeld_ = true;
  update();
}

// Plays the press look for a launch that did not come from a click on this tile. The notification
// reaches every subscribed tile, and only the one whose `globalIndex` matches reacts. Favourites
// count from 1,000,000, so slot 2 answers to 1,000,002 and cannot collide with result number 2.
void NonDraggableAppButton::handleTriggerAnimation(const QVariantMap& userInfo) {
  const QVariant value = userInfo.value(QStringLiteral("globalIndex"));
  // Checks the type before converting: `toLongLong()` would also accept text, and gives 0 for a
  // missing value, which would match the tile numbered 0.
  if (value.typeId() != QMetaType::Int && value.typeId() != QMetaType::LongLong) return;
  if (value.toLongLong() != config_.globalIndex) return;
  const QVariant search = userInfo.value(QStringLiteral("isSearchResult"));
  // A missing or differently typed value counts as false; the tile then shows the press without a
  // flight.
  const bool isSearchResult = search.typeId() == QMetaType::Bool && search.toBool();
  if (isSearchResult && !isFolderTile()) startLaunchFlight();
  withAnimation(0.15, [&] { isPressed_ = true; });
}

// Undoes what a tap or a triggered animation left behind. After an application launch `isPressed_`
// and the hidden icon stay set until this runs or a setter clears them.
void NonDraggableAppButton::resetButtonState() {
  withAnimation(0.1, [&] { isPressed_ = false; });
  endMouseHold();
  if (isLaunchFlightActive_) withoutAnimation([&] { isLaunchFlightActive_ = false; });
}

// ---------------------------------------------------------------------------------------------
// Tap and launch

void NonDraggableAppButton::handleTap() {
  AppManager& catalogue = environment_.appManager();
  const MainGridTileServices& tiles = environment_.tileServices();
  if (catalogue.renamingAppId) catalogue.endRenaming();
  // In edit mode a favourites tile takes no clicks; a search result does.
  if (isFavoritesTile() && callOr(tiles.isDragDropModeActive, false)) return;
  if (suppressNextTap_) {
    // Used up by one tap. If no tap comes, the timer in `performForceTouchAction` clears the flag.
    suppressNextTap_ = false;
    return;
  }
  if (callOr(tiles.shouldSuppressIconTap, false)) return;
  if (isEmptyTile()) return;

  if (isFolderTile()) {
    const std::optional<Folder> resolved = folder();
    if (!resolved) return;
    print(QStringLiteral("=== SEARCH RESULT FOLDER BUTTON TAPPED ==="));
    print(QStringLiteral("Folder: ") + resolved->name);
    withAnimation(0.15, [&] { setIsPressedState(*this, true); });
    const QUuid id = resolved->id;
    // The folder opens 0.2 s after the click, which leaves the 0.15 s press animation time to
    // finish. Only the id is carried over, not the folder's contents.
    after(0.2, [id](NonDraggableAppButton& tile) { tile.postShowFolderAndRelease(id); });
    return;
  }

  // A copy, so the record stays the same through the launch even if one of the callbacks below
  // gives the tile a new `Config`.
  const AppInfo app = config_.app;
  // True means the service took the click as pause or resume, so nothing is launched.
  if (callOr(tiles.togglePauseResume, false, app)) return;
  print(QStringLiteral("=== SEARCH RESULT APP BUTTON TAPPED ==="));
  print(QStringLiteral("App: ") + app.name);
  print(QStringLiteral("Path: ") + app.path);
  withAnimation(0.15, [&] { isPressed_ = true; });
  AppManager* source = &catalogue;
  const QUrl url = applicationURL(
      app.path, kit::paths().userApplications(), [source] { return source->userApplicationsFolderURL(); },
      [this](const QString& line) { print(line); });
  print(QStringLiteral("Attempting to launch: ") + app.name + QStringLiteral(" at path: ") + app.path);
  // Started before the callbacks below, which may close or change what is on screen, while the
  // marker is still in place.
  startLaunchFlight();
  if (tiles.closeAfterAppLaunch) tiles.closeAfterAppLaunch();
  if (tiles.applyAppVisibility) tiles.applyAppVisibility();
  catalogue.launchApp(url, std::nullopt, environment_.settingsManager().usesRealLiquidGlass(), true);
}

void NonDraggableAppButton::postShowFolderAndRelease(const QUuid& folderId) {
  kit::notificationCenter().post(QStringLiteral("showFolder"), {},
                                 {{QStringLiteral("folderId"), QVariant::fromValue(folderId)}});
  // Lets the folder tile shrink back from its pressed scale once the request to open has been
  // posted.
  withAnimation(0.15, [&] { setIsPressedState(*this, false); });
}

// Chooses the URL to launch by. With the user folder "/Users/me/Applications/" and the path
// "/Users/me/Applications/Foo.app", the trailing slash is dropped, the rest is "/Foo.app", and it
// is appended to the path of the scoped URL. Paths outside the folder and a missing or invalid
// scoped URL give a plain file URL.
QUrl NonDraggableAppButton::applicationURL(const QString& appPath, const QString& userApplicationsPath,
                                           const std::function<std::optional<QUrl>()>& scopedFolderURL,
                                           const std::function<void(const QString&)>& print) {
  auto say = [&](const QString& line) {
    if (print) print(line);
  };
  QString folder = userApplicationsPath;
  while (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))) folder.chop(1);
  // Whole path components only: "Applications2" is not inside "Applications".
  if (folder.isEmpty() || !appPath.startsWith(folder + QLatin1Char('/'))) return QUrl::fromLocalFile(appPath);
  say(QStringLiteral("Search result app is from user Applications folder, using security-scoped access"));
  const std::optional<QUrl> base = scopedFolderURL ? scopedFolderURL() : std::nullopt;
  if (!base || !base->isValid()) {
    say(QStringLiteral("Failed to get security-scoped base URL, falling back to regular URL"));
    return QUrl::fromLocalFile(appPath);
  }
  say(QStringLiteral("Got base security-scoped URL: ") + base->path());
  // The separator comes from this part, which is why trailing slashes are cut from the base path
  // below; keeping both would give "//".
  const QString rest = appPath.mid(folder.size());  // begins with "/"
  QString basePath = base->path();
  while (basePath.endsWith(QLatin1Char('/'))) basePath.chop(1);
  // Starts from a copy of the scoped URL and replaces only its path, so whatever else that URL
  // carries is kept.
  QUrl url = *base;
  url.setPath(basePath + rest);
  say(QStringLiteral("Created app URL from security-scoped base: ") + url.path());
  return url;
}

// ---------------------------------------------------------------------------------------------
// Context menu, rename and Force Touch

AppTileContextMenu NonDraggableAppButton::contextMenu() const {
  AppTileContextMenu menu;
  menu.app = config_.app;
  menu.favoriteActions = config_.favoriteActions;
  std::weak_ptr<int> life = life_;
  // The method is const because building the menu changes nothing; the departure that a menu
  // action may start later does change the tile.
  auto* self = const_cast<NonDraggableAppButton*>(this);
  // The menu may outlive the tile. The action must still happen then, so the step runs directly,
  // without the animation.
  menu.depart = [life, self](std::function<void()> step) {
    if (life.lock()) {
      self->depart(std::move(step));
    } else if (step) {
      step();
    }
  };
  menu.allowsRename = true;
  menu.environment = environment_;
  return menu;
}

std::shared_ptr<kit::Menu> NonDraggableAppButton::menuForEvent(const kit::Event&) { return contextMenu().makeMenu(); }

// Force Touch applies to plain application tiles only, needs an action chosen in the settings, and
// is off while a folder is open.
bool NonDraggableAppButton::hasForceTouchHandler() const {
  if (isEmptyTile() || isFolderTile()) return false;
  if (environment_.settingsManager().forceTouchAction() == ForceTouchAction::none) return false;
  return !environment_.appManager().currentlyOpenFolder();
}

void NonDraggableAppButton::performForceTouchAction() {
  const ForceTouchAction action = environment_.settingsManager().forceTouchAction();
  if (action == ForceTouchAction::none) return;
  // The same press can also end as a tap, which would launch the application that was just hidden
  // or deleted.
  suppressNextTap_ = true;
  AppManager& catalogue = environment_.appManager();
  const AppInfo app = config_.app;
  if (action == ForceTouchAction::hideApp) {
    if (const auto& suppress = environment_.tileServices().suppressBackgroundCloseUntil) {
      // An absolute time on the media clock: an action at 100.0 holds back the background close
      // until 100.35.
      suppress(kit::clock().mediaTime() + kBackgroundCloseSuppression);
    }
    catalogue.toggleHidden(app.path);
  } else if (action == ForceTouchAction::deleteApp) {
    // These applications are refused without a question. For others, declining the confirmation
    // ends quietly, and the alert appears only when the move to the Trash fails.
    if (AppManager::isSystemApp(app) || app.name == QLatin1String("Tilefold")) {
      AppRemovalAlerts::showRemoveFailed(app.name);
    } else if (AppRemovalAlerts::confirmMoveToTrash(app.name) && !catalogue.moveToTrash(app, true)) {
      AppRemovalAlerts::showRemoveFailed(app.name);
    }
  }
  // The delay is counted from the end of the action, so the time spent in the confirmation does
  // not use it up.
  after(kTapSuppression, [](NonDraggableAppButton& tile) { tile.suppressNextTap_ = false; });
}

// The draft is kept twice: `submitRename` commits the tile's copy, and the catalogue's copy is
// there for others to read.
void NonDraggableAppButton::setRenameDraft(const QString& text) {
  renameDraft_ = text;
  environment_.appManager().renamingDraft = text;
}

void NonDraggableAppButton::submitRename() { environment_.appManager().commitRename(config_.app.id, renameDraft_); }

void NonDraggableAppButton::cancelRename() { environment_.appManager().endRenaming(); }

void NonDraggableAppButton::renameFocusChanged(bool focused) {
  if (renameFocused_ == focused) return;
  renameFocused_ = focused;
  // Losing the focus ends the rename without committing the draft. The check limits this to a
  // rename still shown on this tile, so a field that goes late cannot end one begun elsewhere.
  if (!focused && isShowingRenameField()) environment_.appManager().endRenaming();
}

// Creates or removes the field to match `isShowingRenameField()`. It runs in every `update()`, so
// it must do nothing when field and state already agree; a second creation would lose the typed
// text.
void NonDraggableAppButton::updateRenameField() {
  Parts& p = *parts_;
  const bool show = isShowingRenameField();
  if (show && !p.renameField) {
    auto field = kit::View::make<TileRenameField>();
    field->setBordered(false);
    field->setAlignment(Qt::AlignCenter);
    QFont font;
    // QFont does not accept a point size of zero or less, which an empty layout could give.
    font.setPointSizeF(std::max(1.0, config_.layout.fontSize));
    field->setFont(font);
    field->setTextColor(Qt::white);
    std::weak_ptr<int> life = life_;
    field->onTextChanged = [life, this](const QString& text) {
      if (life.lock()) setRenameDraft(text);
    };
    field->onSubmit = [life, this] {
      if (life.lock()) submitRename();
    };
    field->onCancel = [life, this] {
      if (life.lock()) cancelRename();
    };
    field->onBeginEditing = [life, this] {
      if (life.lock()) renameFocused_ = true;
    };
    field->onEndEditing = [life, this] {
      if (life.lock()) renameFocusChanged(false);
    };
    p.renameField = field;
    addSubview(field);
    renameDraft_ = displayName();
    field->setText(renameDraft_);
    // The focus is set on the next turn of the queue, after the field has been laid out. The
    // rename may have ended by then, hence the second look at `renameField`.
    kit::mainQueue().async([life, this] {
      if (!life.lock() || !parts_->renameField) return;
      if (kit::Window* window = this->window()) window->makeFirstResponder(parts_->renameField.get());
      renameFocused_ = true;
      parts_->renameField->selectAll();
    });
    setNeedsLayout();
  } else if (!show && p.renameField) {
    // Moving the pointer out leaves `renameField` empty before any callback can run, so code
    // reached from here already sees the field as gone.
    auto field = std::move(p.renameField);
    // Cleared before the focus is taken away. Otherwise the end of editing would reach
    // `renameFocusChanged` during this removal and could call `endRenaming` again.
    field->onEndEditing = nullptr;
    if (kit::Window* window = this->window(); window && window->firstResponder() == field.get()) {
      window->makeFirstResponder(nullptr);
    }
    field->removeFromSuperview();
    renameFocused_ = false;
  }
  // With names switched off the field turns transparent but is not removed, so the rename itself
  // goes on.
  if (p.renameField) p.renameField->layer()->setOpacity(environment_.settingsManager().showsAppNames() ? 1 : 0);

  // The native control may hold the keys: Escape reaches the field through a local monitor.
  if (p.renameField && !p.escapeMonitor && kit::hasBackend()) {
    // Weak, because the monitor is registered with the application and must not keep the parts
    // alive.
    std::weak_ptr<Parts> weakParts = parts_;
    p.escapeMonitor = kit::application().addLocalMonitor(
        kit::EventMasks::keyDown, [weakParts](const kit::Event& event) -> std::optional<kit::Event> {
          auto parts = weakParts.lock();
          // Every other key is handed back unchanged. Escape is swallowed after the cancel, so
          // nothing else acts on it.
          if (!parts || !parts->renameField || event.keyCode != kit::KeyCode::escape) return event;
          if (parts->renameField->onCancel) parts->renameField->onCancel();
          return std::nullopt;
        });
  } else if (!p.renameField && p.escapeMonitor) {
    if (kit::hasBackend()) kit::application().removeMonitor(*p.escapeMonitor);
    p.escapeMonitor.reset();
  }
}

// ---------------------------------------------------------------------------------------------
// Gestures and subscriptions

void NonDraggableAppButton::installGestures() {
  Parts& p = *parts_;
  std::weak_ptr<int> life = life_;
  p.tap = std::make_shared<kit::TapGesture>(1);
  p.tap->onEnded = [life, this](QPointF) {
    if (life.lock()) handleTap();
  };
  addGestureRecognizer(p.tap);
  // Used only for its report that pressing began.
  p.pressTracker = std::make_shared<kit::LongPressGesture>(kit::LongPressGesture::infinite, 25);
  // Simultaneous, so that following the press does not take the click away from the tap gesture.
  p.pressTracker->setPriority(kit::GesturePriority::simultaneous);
  p.pressTracker->onPressingChanged = [life, this](bool pressing) {
    if (life.lock()) pressBeganHandler(pressing, true, [this] { beginPress(); });
  };
  addGestureRecognizer(p.pressTracker);
}

// Connects the tile to notifications and to catalogue and settings signals. It needs a backend,
// and the check for existing observers keeps a repeated call from doubling every reaction.
void NonDraggableAppButton::subscribe() {
  Parts& p = *parts_;
  if (!kit::hasBackend() || !p.observers.empty()) return;
  std::weak_ptr<int> life = life_;
  kit::NotificationCenter& center = kit::notificationCenter();
  // Wraps each handler in the life check, so the handlers below can use `this` without their own.
  auto on = [&](const QString& name, std::function<void(const kit::Notification&)> handler) {
    p.observers.push_back(center.addObserver(name, [life, handler](const kit::Notification& n) {
      if (life.lock()) handler(n);
    }));
  };
  // The press tracker above reports only the beginning of a press; its end arrives here as a
  // notification, which every subscribed tile receives. For a tile that is not held this does
  // nothing.
  on(IconPressNotification::released, [this](const kit::Notification&) { endMouseHold(); });
  on(IconPressNotification::dragged, [this](const kit::Notification&) { handlePressDragged(); });
  on(QStringLiteral("triggerAppButtonAnimation"),
     [this](const kit::Notification& n) { handleTriggerAnimation(n.userInfo); });
  on(QStringLiteral("ResetAppButtonState"), [this](const kit::Notification&) { resetButtonState(); });

  // The update object lives in the tile's parts, which end with the tile.
  if (!parts_->deferredUpdate) parts_->deferredUpdate = DeferredTileUpdate::make([this] { update(); });
  // Holds the update object weakly: a signal that comes after the parts are gone finds nothing to
  // schedule.
  auto scheduleUpdate = [deferred = std::weak_ptr<DeferredTileUpdate>(parts_->deferredUpdate)] {
    if (auto update = deferred.lock()) update->schedule();
  };
  on(GridNotification::notificationBadgesChanged, [scheduleUpdate](const kit::Notification&) { scheduleUpdate(); });
  on(kUpdateIndicatorsChangedNotification, [scheduleUpdate](const kit::Notification&) { scheduleUpdate(); });
  AppManager& catalogue = environment_.appManager();
  p.connections.push_back(QObject::connect(&catalogue, &AppManager::objectWillChange, scheduleUpdate));
  p.connections.push_back(QObject::connect(&catalogue, &AppManager::foldersChanged, scheduleUpdate));
  p.connections.push_back(QObject::connect(&catalogue, &AppManager::currentlyOpenFolderChanged, scheduleUpdate));
  p.connections.push_back(
      QObject::connect(&environment_.settingsManager(), &SettingsManager::settingChanged, scheduleUpdate));
  p.connections.push_back(
      QObject::connect(&EmptyIconAppearance::shared(), &EmptyIconAppearance::isVisibleChanged, scheduleUpdate));
}

void NonDraggableAppButton::unsubscribe() {
  Parts& p = *parts_;
  if (kit::hasBackend()) {
    for (kit::ObserverToken token : p.observers) kit::notificationCenter().removeObserver(token);
  }
  p.observers.clear();
  // The connections have no receiver object that would end them with the tile, so each is cut by
  // hand.
  for (const QMetaObject::Connection& c : p.connections) QObject::disconnect(c);
  p.connections.clear();
  if (p.escapeMonitor && kit::hasBackend()) kit::application().removeMonitor(*p.escapeMonitor);
  p.escapeMonitor.reset();
}

// The screen scale is asked for the tile in `update()`, and titles and badges drawn before the
// tile had this window may be at the wrong scale.
void NonDraggableAppButton::viewDidMoveToWindow() { update(); }

// ---------------------------------------------------------------------------------------------
// Look

QRectF NonDraggableAppButton::iconFrame() const {
  // Centres icon, spacing and label as one column. With a cell of 120 by 130, an icon of 64,
  // spacing 6 and a label line of 16, the column is 86 high, so the icon starts at x 28, y 22. An
  // empty tile has no label, so its icon alone is centred, at y 33.
  const LayoutInfo& l = config_.layout;
  const double S = l.iconSize;
  const double spacing = environment_.settingsManager().iconLabelSpacing();
  const double column = isEmptyTile() ? S : S + spacing + labelLineHeight(l.fontSize);
  return {(l.cellWidth - S) / 2, (l.rowHeight - column) / 2, S, S};
}

QRectF NonDraggableAppButton::titleFrame() const {
  const LayoutInfo& l = config_.layout;
  const double spacing = environment_.settingsManager().iconLabelSpacing();
  // Starts below the icon, so both move together: in the example above at 22 + 64 + 6 = 92.
  // QRectF's `bottom()` is the true lower edge, without the offset by one that QRect has.
  return {0, iconFrame().bottom() + spacing, l.cellWidth, labelLineHeight(l.fontSize)};
}

// Places the subviews only; the layers get their geometry in `update()`. The observer and the
// pressure view cover the whole tile, while the marker covers just the icon, where the flight
// begins.
void NonDraggableAppButton::layout() {
  Parts& p = *parts_;
  if (p.menuObserver) p.menuObserver->setFrame(bounds());
  if (p.marker) p.marker->setFrame(iconFrame());
  if (p.pressure) p.pressure->setFrame(bounds());
  if (p.renameField) p.renameField->setFrame(titleFrame());
}

void NonDraggableAppButton::updateIcon(double scale) {
  Parts& p = *parts_;
  const SettingsManager& settings = environment_.settingsManager();
  const AppInfo& app = config_.app;
  const double S = config_.layout.iconSize;
  const QRectF iconRect = iconFrame();
  const bool folderTile = isFolderTile();
  const bool light = prefersLightIconVariant();

  p.iconBox->setBounds(QRectF(0, 0, S, S));
  p.iconBox->setPosition(iconRect.center());
  // Only the application composition hides for the launch flight.
  p.iconBox->setOpacity(isLaunchFlightActive_ && !folderTile ? 0 : 1);

  QImage source;
  if (app.isEmptyIcon) {
    source = EmptyIconAppearance::placeholderImage();
  } else {
    source = app.icon;
  }
  // Folder pictures are used as they are; applications and empty tiles go through the rasterizing
  // step.
  QImage picture = folderTile ? source : rasterizedTileIcon(source, app, config_.rasterizesTileShadows, S);
  if (showsPressedIcon() && !picture.isNull()) {
    // The darkening is computed once per picture and reused by later updates during the same
    // press.
    if (p.darkenedSourceKey != picture.cacheKey() || p.darkened.isNull()) {
      IconPressDarkening darkening;
      darkening.isActive = true;
      darkening.style = IconPressDarkening::Style::multiply();
      p.darkened = darkening.applied(picture);
      p.darkenedSourceKey = picture.cacheKey();
    }
    picture = p.darkened;
  }
  const QRectF box(0, 0, S, S);
  p.icon->setFrame(box);
  p.icon->setContents(picture);
  p.icon->setCornerRadius(kIconCornerRadius);
  p.icon->setMasksToBounds(true);
  const double emptyOpacity = EmptyIconAppearance::shared().isVisible() ? 0.3 : 0;
  // An empty tile's placeholder is faint when such tiles are to be seen and fully transparent
  // otherwise; the tile keeps its place in both cases.
  p.icon->setOpacity(app.isEmptyIcon ? emptyOpacity : 1);

  const bool shadow = light && !app.isEmptyIcon && !folderTile;
  p.iconShadow->setHidden(!shadow);
  if (shadow) {
    p.iconShadow->setFrame(box);
    // Uses the same picture as the icon, so the shadow layer also follows the darkened version.
    p.iconShadow->setContents(picture);
  }
  // A classic folder casts its own faint shadow in compact mode under the light variant.
  const bool folderShadow = folderTile && settings.compactMode() && light;
  p.icon->setShadowOpacity(folderShadow ? 0.15 : 0);
  p.icon->setShadowRadius(2.5);
  p.icon->setShadowOffset(QSizeF(1, 2));

  // A folder tile shows its mini-grid over its picture, or on the glass plate in its place.
  const std::optional<Folder> shownFolder = folder();
  p.folderFace.layer()->setHidden(!shownFolder);
  // Reset on each pass, because the tile may have been a glass folder before a new `Config` or
  // setting. Without it the picture would stay hidden.
  p.icon->setHidden(false);
  if (shownFolder) {
    FolderTileFace::Input face;
    face.apps = shownFolder->apps;
    face.hiddenPaths = environment_.appManager().loadHiddenApps();
    face.iconSize = S;
    face.glass = usesLiquidGlassFolderIconVariant(settings);
    face.emptyIconsVisible = EmptyIconAppearance::shared().isVisible();
    face.darkened = showsPressedIcon();
    face.pixelScale = scale;
    p.folderFace.update(face);
    p.icon->setHidden(face.glass);
  }

  applyAliasBadge(*p.alias, AliasBadgeOverlay::shows(app.isAlias, app.isEmptyIcon, settings.showAliasIcon()), S);

  const int count = app.isEmptyIcon ? 0 : badgeCount();
  const bool showBadge = count >= 1;
  // The image is renewed only while there is something to count. When the count falls to zero, the
  // layer keeps its last number for the disappearing animation.
  if (showBadge) {
    const NotificationBadge badge{count, S};
    double width = 0;
    const QImage image = badge.render(scale, &width);
    const QRectF frame = badge.frame(width);
    kit::Transaction::Scope scope;
    // The badge changes width with its number; without this the change of size and place would
    // animate.
    kit::Transaction::setDisableActions(true);
    p.badge->setBounds(QRectF(QPointF(), frame.size()));
    p.badge->setPosition(frame.center());
    p.badge->setContents(image);
  }
  // Animates only when the badge comes or goes, not when the number changes from one positive
  // value to another.
  if (showBadge != p.badgeShown) {
    p.badgeShown = showBadge;
    animateBadgePresence(p.badge, showBadge, p.badgeGeneration);
  }
}

// Sets the whole look from `config_`, the flags and the settings. It may be called at any time and
// any number of times, and the animation scope around the call decides how most changes move.
void NonDraggableAppButton::update() {
  Parts& p = *parts_;
  const SettingsManager& settings = environment_.settingsManager();
  const LayoutInfo& l = config_.layout;
  const QSizeF size = cellSize(l);
  const double scale = tileScreenScale(*this);

  p.cell->setBounds(QRectF(QPointF(), size));
  p.cell->setPosition(QPointF(size.width() / 2, size.height() / 2));
  // Only folder tiles grow when pressed. The two factors multiply, so a pressed folder that
  // departs is drawn at 1.1 * 0.65 = 0.715.
  const double press = isFolderTile() && isPressed_ ? 1.1 : 1.0;
  const double departure = isDeparting_ ? 0.65 : 1.0;
  const QTransform cellScale = QTransform::fromScale(press * departure, press * departure);
  if (p.appliedPressed != isPressed_ && !kit::Transaction::disableActions()) {
    // A change of the pressed state always animates on its own curve, whoever changed it.
    kit::Transaction::Scope scope;
    kit::Transaction::setAnimationDuration(0.15);
    kit::Transaction::setAnimationTimingFunction(kit::TimingFunction::easeInEaseOut());
    p.cell->setTransform(cellScale);
  } else {
    // Used when the pressed state is unchanged or actions are disabled. A departure then takes the
    // duration of the scope around it, and a jump stays a jump.
    p.cell->setTransform(cellScale);
  }
  // Recorded only after the comparison above, so the next update sees no change and does not start
  // the press curve again.
  p.appliedPressed = isPressed_;
  p.cell->setOpacity(isDeparting_ ? 0 : 1);

  AppSelectionHighlight highlight;
  highlight.width = selectionPlateWidth();
  // The same sum that `iconFrame()` uses for a tile with a label, which keeps the plate around
  // icon and title.
  highlight.contentHeight = settings.iconLabelSpacing() + l.iconSize + labelLineHeight(l.fontSize);
  highlight.iconSize = l.iconSize;
  highlight.isSelected = config_.isSelected;
  highlight.blendsWithBackdrop = true;
  highlight.icon = config_.app.icon;
  applySelectionPlate(*p.plate, highlight, size, settings.compactMode(), settings.macOSLauncherStyle(),
                      settings.isSystemAppearanceDark());

  updateIcon(scale);

  const bool renaming = isShowingRenameField();
  // The rename field takes the title's frame, so the title makes way while it is shown.
  const bool hasTitle = !isEmptyTile() && !renaming;
  p.title->setHidden(!hasTitle);
  // Hidden first, so that a dot from an earlier record does not remain when no title is drawn.
  p.titleDot->setHidden(true);
  if (hasTitle) {
    applyTileTitleWithDot(*p.title, *p.titleDot, displayName(), indicatorKind(), l.fontSize, l.cellWidth, titleFrame(),
                          settings, scale, settings.showsAppNames() ? 1 : 0);
  }
  updateRenameField();

  // A new `Config` may bring another application, and the flight finds the icon by this id.
  if (p.marker) p.marker->setMarkerId(launchMarkerId());
  // The overlays follow the tile at once: a right click may come before the next layout pass.
  layout();
  setNeedsLayout();
}
