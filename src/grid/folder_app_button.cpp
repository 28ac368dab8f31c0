/*
 * Draws one application tile of a folder and turns presses, clicks, holds and drags on it into
 * launches, edit mode and calls to the folder's drag code. State sits in the config and a few
 * flags; `update` derives the layers from them, so a flag changed inside an animation scope
 * animates when `update` runs in that scope. Notifications, settings and catalogue changes arrive
 * through `subscribe` and mostly end in the same `update`. A click passes the checks of
 * `handleClick`, has its path resolved by `launchTarget`, then starts the icon's flight and opens
 * the application. Delayed steps hold `life_` weakly and do nothing once the tile is gone.
 */
#include "grid/folder_app_button.h"

#include "catalogue/app_manager.h"
#include "catalogue/empty_icon_appearance.h"
#include "grid/app_store_progress_item.h"
#include "grid/deferred_tile_update.h"
#include "grid/grid_notifications.h"
#include "grid/draggable_app_button.h"
#include "grid/ease_in_out_animation.h"
#include "grid/finished_icons.h"
#include "grid/icon_cache.h"
#include "grid/jiggle_animation.h"
#include "grid/launch_icon_flight.h"
#include "grid/tile_decorations.h"
#include "grid/tile_icon_parts.h"
#include "grid/tile_launch.h"
#include "grid/tile_titles.h"
#include "kit/application.h"
#include "kit/backend.h"
#include "kit/gesture.h"
#include "kit/layer.h"
#include "kit/notification_center.h"
#include "kit/paths.h"
#include "kit/press_hand_over.h"
#include "kit/transaction.h"
#include "kit/window.h"
#include "settings/settings_manager.h"
#include "grid/tile_progress_views.h"
#include "window/pressure_touch_view.h"

#include <QDir>
#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>

namespace {

// Given to the flight both when it is prepared on the press and when it starts, so the two calls
// must keep using the same value.
constexpr double kSnapshotCornerRadius = 12;
// Seconds after a hold enters drag-and-drop mode during which the next click is swallowed.
constexpr double kTapSuppression = 0.25;
constexpr double kLaunchHold = 0.3;
// Shared by the drag recognizer and `dragGestureChanged`, so both judge the distance by the same
// limit.
constexpr double kDragThreshold = 10;

// Calls an optional service, or gives `fallback` when none is set. `R` is deduced from both the
// function and the fallback, so the two types must match exactly: a service returning an optional
// needs a typed empty optional here, not `std::nullopt`.
template <typename R, typename... A, typename... Args>
R callOr(const std::function<R(A...)>& f, R fallback, Args&&... args) {
  return f ? f(std::forward<Args>(args)...) : fallback;
}

}  // namespace

// The cell carries the whole tile's scale and opacity; the icon box holds the icon, the alias
// arrow and the badge and hides while the launch flight plays.
struct FolderAppButton::Parts : TileLayers {
  // Null on the overlay copy, as is `pressure`; code that uses either one checks it first.
  std::shared_ptr<AppLaunchIconMarkerView> marker;
  std::shared_ptr<PressureTrackingView> pressure;  // over the whole tile, for Force Touch

  std::shared_ptr<kit::DragGesture> drag;
  std::shared_ptr<kit::LongPressGesture> hold;
  std::shared_ptr<kit::TapGesture> tap;
  std::shared_ptr<kit::LongPressGesture> pressTracker;
  std::vector<kit::ObserverToken> observers;
  std::vector<QMetaObject::Connection> connections;
  // Owned here and held only weakly by the handlers made in `subscribe`, so a late signal finds
  // nothing to update.
  std::shared_ptr<DeferredTileUpdate> deferredUpdate;
  std::unique_ptr<JiggleAnimationModifier> jiggle;  // edit mode's wobble of this tile's icon
  // The application `jiggle` was made for; when the config brings another one, `update` makes a
  // new modifier.
  QUuid jiggleAppId;
  bool badgeShown = false;
  std::shared_ptr<TileRenameField> renameField;
  std::optional<kit::MonitorToken> escapeMonitor;
  QString renameDraft;
  bool renameFocused = false;
  std::shared_ptr<int> badgeGeneration = std::make_shared<int>(0);  // outdates a pending hide
  std::shared_ptr<TileDeleteBadgeView> deleteBadge;  // drag-and-drop mode's delete badge

  // The picture shown until the sized bitmap arrives, and how often the tile looked for it.
  std::tuple<qint64, int, bool> placeholderKey{0, 0, false};
  QImage placeholder;
  // True while one delayed look for the sized bitmap is pending, so repeated updates don't queue
  // more of them.
  bool waitingForSizedIcon = false;
  int sizedIconLooks = 0;
  std::shared_ptr<void> selectionObservation;
  // The App Store progress over the icon and in place of the title.
  TileProgressDecoration progress;
  // Set in `subscribe` and handed to `progress` with each icon update; stays empty when there is
  // no backend.
  std::function<void()> progressChanged;
};

void FolderAppButton::print(const QString& line) const {
  environment_.print(line);
}

// ---------------------------------------------------------------------------------------------
// Creation

FolderAppButton::FolderAppButton(Config config, TileEnvironment environment)
    : config_(std::move(config)), environment_(environment), parts_(std::make_shared<Parts>()) {
  // The order matters: layers, subviews and recognizers must exist before the closing `update`,
  // which writes to the layers and the delete badge and switches the drag and hold recognizers on
  // or off. The overlay copy gets neither a launch marker nor a pressure view, so it can't be
  // taken for the tile it floats above.
  Parts& p = *parts_;
  // Assigns only the `TileLayers` base; the other members of `Parts` keep their defaults.
  static_cast<TileLayers&>(p) = TileLayers::make();
  p.progress.attach(*p.iconBox, *p.cell);
  layer()->addSublayer(p.cell);
  if (!config_.isOverlay) {
    p.marker = kit::View::make<AppLaunchIconMarkerView>(launchMarkerId());
    addSubview(p.marker);
  }
  p.deleteBadge = kit::View::make<TileDeleteBadgeView>();
  p.deleteBadge->setHidden(true);
  addSubview(p.deleteBadge);
  if (!config_.isOverlay) {
    // The view lives inside the tile: it never calls back into a tile that is gone.
    p.pressure = kit::View::make<PressureTrackingView>(
        [this] {
          if (hasForceTouchSurface()) handleForceClick();
        },
        environment_.settingsManager(), environment_.tileServices().forceTouch);
    addSubview(p.pressure);
  }
  installGestures();
  subscribe();
  setFrame(QRectF(QPointF(), cellSize(config_.layout)));
  update();
}

// The escape monitor is registered with the application, not with the tile, so a tile destroyed in
// the middle of a rename has to remove it here.
FolderAppButton::~FolderAppButton() {
  unsubscribe();
  if (parts_->escapeMonitor && kit::hasBackend()) kit::application().removeMonitor(*parts_->escapeMonitor);
}

void FolderAppButton::setConfig(const Config& config) {
  // The host's fade-out and its animation key change on a 0.15 s ease-in-out.
  const bool animates = config.shouldRemove != config_.shouldRemove || config.shouldAnimate != config_.shouldAnimate;
  config_ = config;
  // Only the size follows the layout; the position belongs to whoever placed the tile.
  setFrame(QRectF(frame().topLeft(), cellSize(config_.layout)));
  if (animates) {
    // The body is empty because the config is already stored: `withAnimation` calls `update`
    // itself, and that is what fades the tile when `shouldRemove` turns the opacity to 0.
    withAnimation(0.15, [] {});
  } else {
    update();
  }
}

// Runs `step` on the main queue after the delay, unless the tile has ended by then. The raw `this`
// is touched only after the weak `life_` locks, so steps need no check of their own.
void FolderAppButton::after(double seconds, std::function<void(FolderAppButton&)> step) {
  std::weak_ptr<int> life = life_;
  kit::mainQueue().after(seconds, [life, this, step = std::move(step)] {
    if (life.lock()) step(*this);
  });
}

// The body only changes flags. Running `update` inside the same scope is what makes the resulting
// layer changes animate; after the scope they would no longer take its duration.
void FolderAppButton::withAnimation(double duration, const std::function<void()>& body) {
  withEaseInOutAnimation(duration, [&] {
    body();
    update();
  });
}

// The leading `::` picks the free function. Without it the member would call itself without end.
void FolderAppButton::withoutAnimation(const std::function<void()>& body) {
  ::withoutAnimation([&] {
    body();
    update();
  });
}

// ---------------------------------------------------------------------------------------------
// Derived state

QString FolderAppButton::launchMarkerId() const { return AppLaunchIconFlight::gridMarkerId(config_.app.id); }

// Removing grows the tile while it fades, and wins when several flags are set; moving into a
// folder or hiding shrinks it. `update` multiplies this with the other scales, so a hiding tile
// that has also left for the selection ends at 0.65 * 0.65 = 0.4225.
double FolderAppButton::actionScale() const {
  if (isOptionRemoveAnimating_) return 1.35;
  if (isFolderMoveInAnimating_ || isHideAnimating_) return 0.65;
  return 1;
}

// Any of the three actions hides the tile, and so does the host's `shouldRemove`, which fades it
// without a change of scale.
double FolderAppButton::actionOpacity() const {
  if (isOptionRemoveAnimating_ || isFolderMoveInAnimating_ || isHideAnimating_ || config_.shouldRemove) return 0;
  return 1;
}

// Follows the held mouse and the services' highlight, not `isPressed_`. A tile being dragged loses
// the darkening of the mouse but keeps that of the highlight.
bool FolderAppButton::showsPressDarkening() const {
  if (config_.isOverlay) return false;
  const auto& highlighted = environment_.tileServices().isHighlighted;
  return (isMouseHeld_ && !isDragging_) || (highlighted && highlighted(config_.app.id));
}

bool FolderAppButton::hasLeftForSelection() const {
  const auto& left = environment_.tileServices().isDepartingOrFollowing;
  return !config_.isOverlay && left && left(config_.app.id);
}

bool FolderAppButton::showsAliasBadge() const {
  return AliasBadgeOverlay::shows(config_.app.isAlias, config_.app.isEmptyIcon,
                                  environment_.settingsManager().showAliasIcon());
}

// Zero means no badge, and negative counts are folded into it. While heavy interactions are
// deferred the service isn't asked at all.
int FolderAppButton::badgeCount() const {
  if (config_.deferHeavyInteractions || config_.app.isEmptyIcon) return 0;
  if (!environment_.settingsManager().showNotificationBadges()) return 0;
  const int count = callOr(environment_.tileServices().badgeCount, 0, config_.app);
  return count >= 1 ? count : 0;
}

std::optional<UpdateIndicatorKind> FolderAppButton::indicatorKind() const {
  if (config_.app.isEmptyIcon) return std::nullopt;
  return callOr(environment_.tileServices().folder.indicatorKind, std::optional<UpdateIndicatorKind>(), config_.app);
}

double FolderAppButton::selectionPlateWidth() const {
  const SettingsManager& settings = environment_.settingsManager();
  const FolderTileLayout& l = config_.layout;
  const double dot = indicatorKind() ? updateDotAllowance(l.fontSize) : 0;
  return tileSelectionPlateWidth(l.iconSize, l.fontSize, l.cellWidth, displayName(), settings.showsAppNames(),
                                 settings.compactMode(), dot);
}

// A drag already under way keeps its recognizer even if heavy interactions become deferred
// meanwhile; switching it off then would cut the drag short.
bool FolderAppButton::showsDragGesture() const {
  if (config_.isOverlay) return false;
  return !config_.deferHeavyInteractions || isDragging_;
}

// ---------------------------------------------------------------------------------------------
// State setters

void FolderAppButton::setPressed(bool pressed) {
  if (isPressed_ == pressed) return;
  isPressed_ = pressed;
  update();
}

void FolderAppButton::setLaunchFlightActive(bool active) {
  if (isLaunchFlightActive_ == active) return;
  isLaunchFlightActive_ = active;
  update();
}

void FolderAppButton::setDragging(bool dragging) {
  if (isDragging_ == dragging) return;
  // Fades the tile over 0.1 s, since `update` gives a dragged tile that isn't the overlay an
  // opacity of 0.
  withAnimation(0.1, [&] { isDragging_ = dragging; });
}

// Takes the full set of flags, so a caller changing one must pass the current values of the
// others. If remove and hide both change in one call, both run at the pace of remove, 7/75 or
// about 0.093 s.
void FolderAppButton::setActionAnimations(bool optionRemove, bool folderMoveIn, bool hide) {
  // Each flag has its own ease-in-out; the first that changes sets the pace.
  double duration = 0;
  if (optionRemove != isOptionRemoveAnimating_) {
    duration = 7.0 / 75;
  } else if (folderMoveIn != isFolderMoveInAnimating_) {
    duration = 0.18;
  } else if (hide != isHideAnimating_) {
    duration = 0.12;
  }
  auto apply = [&] {
    isOptionRemoveAnimating_ = optionRemove;
    isFolderMoveInAnimating_ = folderMoveIn;
    isHideAnimating_ = hide;
  };
  if (duration > 0) {
    withAnimation(duration, apply);
  } else {
    apply();
    update();
  }
}

// ---------------------------------------------------------------------------------------------
// Press and hold

void FolderAppButton::pressBegan() {
  // Darkens the tile and prepares a possible launch. In compact mode the darkening waits 0.15 s: a
  // release before that cancels it, so a 0.1 s press never darkens, while a drag brings it forward
  // through `pressDragged`. A wait already pending is not restarted.
  if (config_.isOverlay || isMouseHeld_) return;
  IconPressMouseState::beginTilePress();
  if (!pressHoldTimer_.isPending()) {
    if (environment_.settingsManager().compactMode()) {
      std::weak_ptr<int> life = life_;
      pressHoldTimer_.schedule(0.15, [life, this] {
        if (!life.lock()) return;
        isMouseHeld_ = true;
        update();
      });
    } else {
      isMouseHeld_ = true;
      update();
    }
  }
  // The flight's snapshot is made on the press, so that a following click flies at once.
  after(0, [](FolderAppButton& tile) {
    // Runs on a later turn of the main queue, so the press itself isn't held up by making the
    // snapshot. A flight already running is left alone, but the press is still recorded.
    TileLaunch& launch = tile.environment_.tileLaunch();
    const double size = tile.config_.layout.iconSize;
    if (!launch.isFlying()) launch.prepareFlight(tile.config_.app, tile.launchMarkerId(), size, kSnapshotCornerRadius);
    if (const auto& record = tile.environment_.tileServices().recordIconPress) record(tile.config_.app, size);
  });
}

void FolderAppButton::pressDragged() {
  // Matters only during the compact-mode wait: movement ends the wait and darkens the tile at
  // once. Without a pending timer there is nothing to bring forward.
  if (!pressHoldTimer_.isPending()) return;
  pressHoldTimer_.cancel();
  isMouseHeld_ = true;
  update();
}

void FolderAppButton::pressReleased() {
  // Cancelled before the flag is looked at, otherwise a timer still pending would darken the tile
  // after the mouse was let go.
  pressHoldTimer_.cancel();
  if (isMouseHeld_) {
    isMouseHeld_ = false;
    update();
  }
}

// Runs when the long hold completes. It needs the setting, a real application on the current page,
// no drag in progress, no suppression by the services and the mode still off; otherwise the hold
// has no effect.
void FolderAppButton::enterMouseDragDropMode() {
  const MainGridTileServices& tiles = environment_.tileServices();
  if (!environment_.settingsManager().clickAndHoldToEnterDragDropMode()) return;
  if (!config_.isOnCurrentPage || config_.app.isEmptyIcon || isDragging_) return;
  if (callOr(tiles.shouldSuppressMouseDragDrop, false)) return;
  if (callOr(tiles.isDragDropModeActive, false)) return;
  // Letting go after the hold can still count as a click, which would launch the application. The
  // flag swallows one such click, and the delayed step clears it after 0.25 s so that it can't eat
  // a later one.
  suppressNextTap_ = true;
  if (tiles.setMouseDragDropMode) tiles.setMouseDragDropMode(true);
  after(kTapSuppression, [](FolderAppButton& tile) { tile.suppressNextTap_ = false; });
}

// ---------------------------------------------------------------------------------------------
// Click and launch

void FolderAppButton::tapped() {
  if (!isDragging_) handleClick();
}

void FolderAppButton::handleClick() {
  // The checks run in a fixed order and the first that applies ends the click. An open rename is
  // closed before them, so even a swallowed click ends it.
  AppManager& catalogue = environment_.appManager();
  const MainGridTileServices& tiles = environment_.tileServices();
  if (catalogue.renamingAppId) catalogue.endRenaming();
  if (suppressNextTap_) {
    suppressNextTap_ = false;
    return;
  }
  // These checks drop the click without any trace: suppression by the services, a tile off the
  // current page, a held deselect press, or a tap-free period that hasn't run out yet.
  if (callOr(tiles.shouldSuppressIconTap, false) || !config_.isOnCurrentPage) return;
  if (callOr(tiles.isDeselectPressHeld, false)) return;
  if (const std::optional<QDateTime> until = callOr(tiles.tapSuppressedUntil, std::optional<QDateTime>());
      until && *until > kit::clock().now()) {
    return;
  }
  const AppInfo app = config_.app;
  // Comes before the empty-tile and edit-mode checks, so the handler gets the click in those cases
  // too. A true result means that it has dealt with the click.
  if (const std::optional<Folder>& open = catalogue.currentlyOpenFolder()) {
    if (callOr(environment_.tileServices().folder.handleCommandClick, false, app, open->id)) return;
  }
  if (app.isEmptyIcon || callOr(tiles.isDragDropModeActive, false)) return;
  // A true result means the click paused or resumed something for this application, so it must not
  // launch it as well.
  if (callOr(tiles.togglePauseResume, false, app)) return;

  withAnimation(0.15, [&] { isPressed_ = true; });
  if (tiles.extendLaunchAnimationHold) tiles.extendLaunchAnimationHold(kLaunchHold);
  // Recorded before the target is resolved, so a click counts even when access to the folder is
  // refused just below.
  catalogue.recordFolderAppLaunch(app);

  TileLaunch& launch = environment_.tileLaunch();
  const std::optional<LaunchTarget> target = launchTarget(
      app.path, kit::paths().home, [&catalogue] { return catalogue.userApplicationsFolderURL(); },
      [&launch](const QUrl& folder) { return launch.startAccessing(folder); },
      [this](const QString& line) { print(line); });
  if (!target) {
    // Access was refused: no flight starts and the launcher isn't closed, only its visibility is
    // applied again.
    if (tiles.applyAppVisibility) tiles.applyAppVisibility();
    return;
  }
  // The flight starts before the launcher is told to close, while the tile's icon is still in
  // place to fly from.
  startLaunchFlight();
  if (tiles.closeAfterAppLaunch) tiles.closeAfterAppLaunch();
  if (tiles.applyAppVisibility) tiles.applyAppVisibility();
  // Every launch goes through the catalogue, which logs a failed open, falls back to the open
  // command, ends the folder access and hands the Dock back.
  launch.launch(target->url, target->scopedBase, true, true);
  if (config_.onAppLaunch) config_.onAppLaunch();
}

// Decides which URL to open. A path outside the home's Applications folder, or one inside it with
// no valid folder URL available, comes back as a plain file URL with an empty base. With access
// started, the URL is rebuilt on that base, which travels along so that the launch can end the
// access. No value comes back only when starting access fails. The inputs are passed in, so the
// choice depends on no tile state.
std::optional<FolderAppButton::LaunchTarget> FolderAppButton::launchTarget(
    const QString& appPath, const QString& homeFolder, const std::function<std::optional<QUrl>()>& scopedFolderURL,
    const std::function<bool(const QUrl&)>& startAccessing, const std::function<void(const QString&)>& print) {
  auto say = [&](const QString& line) {
    if (print) print(line);
  };
  const QString path = QDir::cleanPath(appPath);
  // The real home's Applications folder, by whole path components of the standardised path: a
  // sibling named "Applications Old" or a path that climbs out with ".." is not inside it.
  const QString folder = homeFolder.isEmpty() ? QString() : QDir::cleanPath(homeFolder + QStringLiteral("/Applications"));
  // The added slash makes this a test of whole folders: with home "/Users/me",
  // "/Users/me/Applications/Draw.app" matches while "/Users/me/Applications Old/Draw.app" does
  // not. An empty home counts as outside.
  if (folder.isEmpty() || !path.startsWith(folder + QLatin1Char('/'))) return LaunchTarget{QUrl::fromLocalFile(path), {}};
  say(QStringLiteral("Folder app is from user Applications folder, checking security-scoped access"));
  const std::optional<QUrl> base = scopedFolderURL ? scopedFolderURL() : std::nullopt;
  if (!base || !base->isValid()) {
    say(QStringLiteral("Failed to get security-scoped base URL, falling back to regular URL"));
    return LaunchTarget{QUrl::fromLocalFile(path), {}};
  }
  say(QStringLiteral("Got base security-scoped URL: ") + base->path());
  // Without a `startAccessing` function the step counts as granted. A refusal has no fallback to
  // the plain path, unlike a missing base above.
  if (startAccessing && !startAccessing(*base)) {
    say(QStringLiteral("Failed to start accessing security-scoped resource for app launch"));
    return std::nullopt;
  }
  say(QStringLiteral("Started accessing security-scoped resource for app launch"));
  // Skips the folder and its slash. For "/Users/me/Applications/Tools/Draw.app" the folder has 22
  // characters, so the rest starts at 23 and reads "Tools/Draw.app". It is then joined to the
  // base; cleaning the result removes the doubled slash of a base that ends in one.
  const QString rest = path.mid(folder.size() + 1);
  const QUrl url = QUrl::fromLocalFile(QDir::cleanPath(base->toLocalFile() + QLatin1Char('/') + rest));
  say(QStringLiteral("Created app URL from security-scoped base: ") + url.path());
  return LaunchTarget{url, *base};
}

void FolderAppButton::startLaunchFlight() {
  // A tile whose flight is already active doesn't start another, so a keyboard trigger and a click
  // close together play one flight.
  if (config_.isOverlay || isLaunchFlightActive_) return;
  const bool started = environment_.tileLaunch().startFlight(config_.app, launchMarkerId(), prefersLightIconVariant(),
                                                            config_.layout.iconSize, kSnapshotCornerRadius);
  // The icon box must vanish at once, not fade, or the icon would show in its place beside the
  // flying copy. If no flight started, the icon stays visible.
  if (started) withoutAnimation([&] { isLaunchFlightActive_ = true; });
}

void FolderAppButton::triggerKeyboardLaunch(const QVariantMap& userInfo) {
  const QVariant value = userInfo.value(QStringLiteral("globalIndex"));
  // The type is checked because a missing value would convert to 0 and make the tile with index 0
  // react to it.
  if (value.typeId() != QMetaType::Int && value.typeId() != QMetaType::LongLong) return;
  // The notification reaches the tiles alike, so each compares the index with its own. Only the
  // look of a launch is played here; opening the application is not part of this method.
  if (value.toLongLong() != config_.appIndex) return;
  startLaunchFlight();
  withAnimation(0.15, [&] { isPressed_ = true; });
}

void FolderAppButton::playGrowingEntrance() {
  const SettingsManager& settings = environment_.settingsManager();
  if (settings.launchAnimationStyle() != LaunchAnimationStyle::growing) return;
  if (settings.isInteractiveGestureSessionActive) return;
  // Two steps in separate scopes: the first puts the layer at 0.85 without animation, the second
  // animates from there to 1 in 0.16 s. Set in one scope, the start value would never reach the
  // layer and nothing would grow.
  withoutAnimation([&] { launchScale_ = 0.85; });
  kit::Transaction::Scope scope;
  kit::Transaction::setAnimationDuration(0.16);
  kit::Transaction::setAnimationTimingFunction(kit::TimingFunction::easeOut());
  launchScale_ = 1;
  update();
}

// Brings the tile back after a launch. The icon reappears at once, because a fade would leave a
// gap where the flying copy was, and `pressReleased` also drops a darkening that is still waiting.
void FolderAppButton::resetState() {
  withAnimation(0.1, [&] { isPressed_ = false; });
  if (isLaunchFlightActive_) withoutAnimation([&] { isLaunchFlightActive_ = false; });
  pressReleased();
}

// ---------------------------------------------------------------------------------------------
// Drag routing

void FolderAppButton::dragGestureChanged(QPointF translation, QPointF location) {
  // After a cancel the recognizer may go on reporting the same press; those changes are ignored
  // until `dragGestureEnded` clears the flag.
  if (dragWasCancelled_) return;
  // A drag can't begin off the current page, but one already running goes on when the page changes
  // under it.
  if (!config_.isOnCurrentPage && !isDragging_) return;
  // Remembered once, on the first change, because the drag may itself switch the mode and the end
  // has to know how the press began.
  if (!dragStartedInDropMode_) dragStartedInDropMode_ = callOr(environment_.tileServices().isDragDropModeActive, false);
  const FolderTileServices& folder = environment_.tileServices().folder;
  // A running drag is passed on; otherwise a new one begins strictly beyond 10 points: a move of
  // (6, 8) measures exactly 10 and does not start it, (8, 8) measures about 11.3 and does.
  // `isDragging_` isn't set here, so `beginDrag` is called again on each further change until
  // something sets it.
  if (isDragging_) {
    if (folder.continueDrag) folder.continueDrag(*this, translation, location);
  } else if (std::hypot(translation.x(), translation.y()) > kDragThreshold) {
    if (folder.beginDrag) folder.beginDrag(*this, translation, location);
  }
}

void FolderAppButton::dragGestureEnded(QPointF translation, QPointF location) {
  // The end of a cancelled drag is neither a drop nor a click. It only clears the flags, so that
  // the next press starts afresh.
  if (dragWasCancelled_) {
    dragWasCancelled_ = false;
    dragStartedInDropMode_.reset();
    return;
  }
  const bool startedInDropMode =
      dragStartedInDropMode_.value_or(callOr(environment_.tileServices().isDragDropModeActive, false));
  // A real drag is completed by the folder's code. A press that never became one counts as a
  // click, unless it began in drag-and-drop mode, where clicks don't launch.
  if (isDragging_) {
    if (environment_.tileServices().folder.completeDrag) environment_.tileServices().folder.completeDrag(*this, translation, location);
  } else if (!startedInDropMode && !kit::isEndingHandedOverPress()) {
    // (A press another tracker took over was never released on the tile: no click.)
    handleClick();
  }
  dragStartedInDropMode_.reset();
}

void FolderAppButton::cancelDrag() {
  if (isDragging_ && !config_.isOverlay && !dragWasCancelled_ && environment_.tileServices().folder.cancelDrag) {
    environment_.tileServices().folder.cancelDrag(*this);
  }
  // Set only for a drag in progress, since its later end is what clears the flag. On an idle tile
  // it would stay set and swallow the next press.
  if (isDragging_) dragWasCancelled_ = true;
  dragStartedInDropMode_.reset();
}

// ---------------------------------------------------------------------------------------------
// Gestures and subscriptions

void FolderAppButton::installGestures() {
  // The recognizers share the tile, told apart by priority: the 0.75 s hold goes ahead of the
  // others, and the press tracker runs beside them. Its endless duration means it never completes,
  // so it can't compete for the click. Releases don't come from it but from the
  // `IconPressNotification::released` observer.
  Parts& p = *parts_;
  std::weak_ptr<int> life = life_;
  p.drag = std::make_shared<kit::DragGesture>(kDragThreshold, kit::CoordinateSpace::global);
  p.drag->onChanged = [life, this](const kit::DragValue& v) {
    if (life.lock()) dragGestureChanged(v.translation, v.location);
  };
  p.drag->onEnded = [life, this](const kit::DragValue& v) {
    if (life.lock()) dragGestureEnded(v.translation, v.location);
  };
  addGestureRecognizer(p.drag);
  p.hold = std::make_shared<kit::LongPressGesture>(0.75, 25);
  p.hold->setPriority(kit::GesturePriority::high);
  p.hold->onEnded = [life, this] {
    if (life.lock()) enterMouseDragDropMode();
  };
  addGestureRecognizer(p.hold);
  p.tap = std::make_shared<kit::TapGesture>(1);
  p.tap->onEnded = [life, this](QPointF) {
    if (life.lock()) tapped();
  };
  addGestureRecognizer(p.tap);
  // Used only for its report that pressing began.
  p.pressTracker = std::make_shared<kit::LongPressGesture>(kit::LongPressGesture::infinite, 25);
  p.pressTracker->setPriority(kit::GesturePriority::simultaneous);
  p.pressTracker->onPressingChanged = [life, this](bool pressing) {
    if (life.lock()) pressBeganHandler(pressing, !config_.isOverlay, [this] { pressBegan(); });
  };
  addGestureRecognizer(p.pressTracker);
}

void FolderAppButton::subscribe() {
  Parts& p = *parts_;
  // Existing observers make a second call do nothing, so handlers are never registered twice;
  // `unsubscribe` empties the list and so allows a new start.
  if (!kit::hasBackend() || !p.observers.empty()) return;
  std::weak_ptr<int> life = life_;
  kit::NotificationCenter& center = kit::notificationCenter();
  auto on = [&](const QString& name, std::function<void(const kit::Notification&)> handler) {
    p.observers.push_back(center.addObserver(name, [life, handler](const kit::Notification& n) {
      if (life.lock()) handler(n);
    }));
  };
  on(QStringLiteral("TriggerLaunchAnimation"), [this](const kit::Notification&) { playGrowingEntrance(); });
  on(IconPressNotification::released, [this](const kit::Notification&) { pressReleased(); });
  on(IconPressNotification::dragged, [this](const kit::Notification&) { pressDragged(); });
  on(QStringLiteral("ResetAppButtonState"), [this](const kit::Notification&) { resetState(); });
  on(QStringLiteral("triggerAppButtonAnimation"),
     [this](const kit::Notification& n) { triggerKeyboardLaunch(n.userInfo); });
  on(QStringLiteral("CancelDragDropDrag"), [this](const kit::Notification&) { cancelDrag(); });

  // The update object lives in the tile's parts, which end with the tile.
  if (!parts_->deferredUpdate) parts_->deferredUpdate = DeferredTileUpdate::make([this] { update(); });
  // Shared by the sources whose changes may wait for a scheduled update, unlike the selection,
  // which updates directly.
  auto scheduleUpdate = [deferred = std::weak_ptr<DeferredTileUpdate>(parts_->deferredUpdate)] {
    if (auto update = deferred.lock()) update->schedule();
  };
  on(GridNotification::notificationBadgesChanged, [scheduleUpdate](const kit::Notification&) { scheduleUpdate(); });
  // Selection changes redraw at once, inside the animation that made them.
  if (const auto& observe = environment_.tileServices().observeSelection) {
    p.selectionObservation = observe([life, this] {
      if (life.lock()) update();
    });
  }
  on(kUpdateIndicatorsChangedNotification, [scheduleUpdate](const kit::Notification&) { scheduleUpdate(); });
  on(kAppStoreProgressItemsChangedNotification, [scheduleUpdate](const kit::Notification&) { scheduleUpdate(); });
  p.progressChanged = scheduleUpdate;
  AppManager& catalogue = environment_.appManager();
  // These connections name no receiver, so Qt can't cut them when the tile ends. They are kept to
  // be disconnected by hand in `unsubscribe`.
  p.connections.push_back(QObject::connect(&catalogue, &AppManager::objectWillChange, scheduleUpdate));
  p.connections.push_back(
      QObject::connect(&environment_.settingsManager(), &SettingsManager::settingChanged, scheduleUpdate));
  p.connections.push_back(
      QObject::connect(&EmptyIconAppearance::shared(), &EmptyIconAppearance::isVisibleChanged, scheduleUpdate));
}

void FolderAppButton::unsubscribe() {
  Parts& p = *parts_;
  if (kit::hasBackend()) {
    for (kit::ObserverToken token : p.observers) kit::notificationCenter().removeObserver(token);
  }
  p.observers.clear();
  p.selectionObservation.reset();
  for (const QMetaObject::Connection& c : p.connections) QObject::disconnect(c);
  p.connections.clear();
}

void FolderAppButton::viewDidMoveToWindow() {
  if (window()) {
    // A tile shown again never keeps a remove, move-in or hide animation it was left in.
    isOptionRemoveAnimating_ = isFolderMoveInAnimating_ = isHideAnimating_ = false;
  } else if (isDragging_ && environment_.tileServices().folder.tileDisappeared) {
    // The tile left its window in the middle of a drag, for example because its page was taken
    // down, so the folder's drag code is told while the tile can still be passed to it.
    environment_.tileServices().folder.tileDisappeared(*this);
  }
  update();
}

// ---------------------------------------------------------------------------------------------
// Look

QRectF FolderAppButton::iconFrame() const {
  // Centres icon and title together as one column, rounded to whole points. With a 120 by 130
  // cell, an 80 point icon, spacing 6 and a 16 point label, the column is 102 high and the icon
  // lies at (20, 14). An empty tile has no title, so its square is centred alone, at (20, 25).
  const FolderTileLayout& l = config_.layout;
  const double S = l.iconSize;
  const double column = config_.app.isEmptyIcon ? S : S + l.iconTextSpacing + labelLineHeight(l.fontSize);
  return {std::round((l.cellWidth - S) / 2), std::round((l.rowHeight - column) / 2), S, S};
}

QRectF FolderAppButton::titleFrame() const {
  const FolderTileLayout& l = config_.layout;
  return {0, iconFrame().bottom() + l.iconTextSpacing, l.cellWidth, labelLineHeight(l.fontSize)};
}

void FolderAppButton::layout() {
  // Places only these subviews; the layers and the delete badge get their frames in `update`.
  if (parts_->marker) parts_->marker->setFrame(iconFrame());
  if (parts_->pressure) parts_->pressure->setFrame(bounds());
  if (parts_->renameField) parts_->renameField->setFrame(titleFrame());
}

void FolderAppButton::updateIcon(double scale) {
  // Chooses the icon's picture, then lays the download look, alias arrow and notification badge
  // over it. `scale` is the screen's, so the picture is made in device pixels while the layer
  // frames stay in points.
  Parts& p = *parts_;
  const AppInfo& app = config_.app;
  const double S = config_.layout.iconSize;
  const bool light = prefersLightIconVariant();

  p.iconBox->setBounds(QRectF(0, 0, S, S));
  p.iconBox->setPosition(iconFrame().center());
  // Hides the icon with its arrow and badge while the flying copy stands in for it; the title is
  // in another layer and stays.
  p.iconBox->setOpacity(isLaunchFlightActive_ ? 0 : 1);

  QImage source;
  if (app.isEmptyIcon) {
    source = EmptyIconAppearance::placeholderImage();
  } else {
    // A missing icon shows the placeholder.
    source = app.icon.isNull() ? EmptyIconAppearance::placeholderImage() : app.icon;
  }
  // The picture is cut to the icon's rounded shape (and darkened while pressed) once, at the
  // tile's device pixels, and shared with every tile that shows it: a frame copies it instead
  // of clipping each icon through an offscreen pass.
  const int pixels = std::max(1, int(std::lround(S * scale)));
  const double radius = kIconCornerRadius * scale;
  const bool pressed = showsPressDarkening();
  QImage picture;
  // Three ways to a picture: empty or pathless tiles finish their source directly, having no path
  // to look up; the light variant is rasterized first; the others use the sized bitmap cached
  // under path and pixel size.
  if (app.isEmptyIcon || app.path.isEmpty()) {
    picture = finishedIcon(source, pixels, radius, pressed);
  } else if (light) {
    picture = finishedIcon(rasterizedTileIcon(source, app, true, S), pixels, radius, pressed);
  } else {
    const int px = IconCache::pixelSize(S);
    if (std::optional<QImage> hit = IconCache::sizedIcons().cachedIcon(IconCache::sizedKey(app.path, px))) {
      picture = finishedIcon(*hit, pixels, radius, pressed);
      // A hit gives the tile its full number of looks again, in case the cache later drops the
      // bitmap.
      p.sizedIconLooks = 0;
    } else {
      requestSizedIcon(app.path, source, px, pixels, radius);
      // Until the bitmap arrives, a placeholder sampled from the source without filtering: a
      // large icon is never scaled down smoothly on the main thread. The tile looks again
      // shortly, for at most two seconds when no bitmap can be made.
      const std::tuple<qint64, int, bool> key{source.cacheKey(), pixels, pressed};
      // Remade only when source, size or press state changes, so the repeated looks below reuse
      // the same picture.
      if (p.placeholderKey != key || p.placeholder.isNull()) {
        p.placeholder = makeFinishedIcon(source, pixels, radius, pressed, false);
        p.placeholderKey = key;
      }
      picture = p.placeholder;
      // At most 60 looks, 1/30 s apart, make the two seconds. Each look is just another `update`,
      // which comes back here if the bitmap is still missing.
      if (!p.waitingForSizedIcon && p.sizedIconLooks < 60) {
        ++p.sizedIconLooks;
        p.waitingForSizedIcon = true;
        after(1.0 / 30, [](FolderAppButton& tile) {
          tile.parts_->waitingForSizedIcon = false;
          tile.update();
        });
      }
    }
  }
  // A download shows the picture grey and half transparent under its progress capsule.
  const auto& progressItem = environment_.tileServices().progressItem;
  p.progress.follow(app.isEmptyIcon || !progressItem ? nullptr : progressItem(app), p.progressChanged);
  const bool downloading = p.progress.item() != nullptr;
  if (downloading) picture = p.progress.greyedPicture(picture);
  p.progress.applyBar(S, scale, downloading);
  const QRectF box(0, 0, S, S);
  p.icon->setFrame(box);
  p.icon->setContents(picture);
  // Taken from the rounded pixel count, not from `scale`, so the picture fills the box exactly: a
  // side of 57.5 at scale 1.5 gives 86 pixels and a contents scale of about 1.496. The lower limit
  // of 1 avoids a division by zero for a tile without a size.
  p.icon->setContentsScale(double(pixels) / std::max(S, 1.0));
  const double emptyOpacity = EmptyIconAppearance::shared().isVisible() ? 0.3 : 0;
  p.icon->setOpacity(app.isEmptyIcon ? emptyOpacity : downloading ? kDownloadingIconOpacity : 1);
  // Only the light variant has a shadow, drawn from the same picture; a half-transparent
  // downloading icon would let it show through.
  const bool shadow = light && !app.isEmptyIcon && !downloading;
  p.iconShadow->setHidden(!shadow);
  if (shadow) {
    p.iconShadow->setFrame(box);
    p.iconShadow->setContents(picture);
  }

  applyAliasBadge(*p.alias, showsAliasBadge(), S);

  const int count = badgeCount();
  const bool showBadge = count >= 1;
  if (showBadge) {
    const NotificationBadgeView badge = NotificationBadgeView::forCount(count, S);
    // With an 80 point icon and a diameter of 24, the circle starts at x = 80 - 4.8 - 24 + 6 =
    // 57.2 and y = 4.8 - 7 = -2.2, slightly above the icon. The layer is larger by `room` on each
    // side, so the shadow isn't cut off, and is placed by its centre to keep the circle there.
    const double d = badge.diameter, room = NotificationBadgeView::kShadowRoom;
    // Top-trailing on the icon, 0.06 of its side inside, moved by (6, -7).
    const QRectF circle(S - 0.06 * S - d + 6, 0.06 * S - 7, d, d);
    // A new count or position must not slide or cross-fade, even when the whole update runs inside
    // an animation.
    kit::Transaction::Scope scope;
    kit::Transaction::setDisableActions(true);
    p.badge->setBounds(QRectF(0, 0, d + 2 * room, d + 2 * room));
    p.badge->setPosition(circle.center());
    p.badge->setContents(badge.render(scale));
  }
  // Animates only when the badge comes or goes. A count going from 3 to 4 just swaps the picture.
  if (showBadge != p.badgeShown) {
    p.badgeShown = showBadge;
    animateBadgePresence(p.badge, showBadge, p.badgeGeneration);
  }
}

void FolderAppButton::updateTitle(double scale) {
  Parts& p = *parts_;
  const SettingsManager& settings = environment_.settingsManager();
  const FolderTileLayout& l = config_.layout;
  const bool hasTitle = !config_.app.isEmptyIcon && !isShowingRenameField();
  p.title->setHidden(!hasTitle);
  // Starts hidden on each update, so a dot from an earlier state can't remain when the title gives
  // way to the rename field or the progress label.
  p.titleDot->setHidden(true);
  updateRenameField();
  if (!hasTitle) {
    // The progress label's second line is a separate layer and would otherwise stay visible under
    // the rename field.
    p.progress.secondLineLayer()->setHidden(true);
    return;
  }
  const double shown = settings.showsAppNames() ? 1 : 0;
  // A true result means the progress text has taken the title's place, so the name must not be
  // written over it.
  if (p.progress.applyLabel(*p.title, *p.titleDot, std::nullopt, l.fontSize, l.cellWidth, titleFrame(), settings,
                            scale, shown)) {
    return;
  }
  applyTileTitleWithDot(*p.title, *p.titleDot, displayName(), indicatorKind(), l.fontSize, l.cellWidth, titleFrame(),
                        settings, scale, shown);
}

void FolderAppButton::update() {
  // Rewrites the look from the current state and can be called at any time and repeatedly. It
  // opens no animation for the tile as a whole: whether changes move or jump is decided by the
  // caller's scope.
  Parts& p = *parts_;
  const SettingsManager& settings = environment_.settingsManager();
  const FolderTileLayout& l = config_.layout;
  const QSizeF size = cellSize(l);
  const double scale = tileScreenScale(*this);

  p.cell->setBounds(QRectF(QPointF(), size));
  p.cell->setPosition(QPointF(size.width() / 2, size.height() / 2));
  const bool left = hasLeftForSelection();
  // The entrance, the running action and the selection each give a factor, so they combine without
  // knowing of each other. Bounds and a centred position are set above, which makes the tile scale
  // about its middle.
  const double k = launchScale_ * actionScale() * (left ? 0.65 : 1);
  p.cell->setTransform(QTransform::fromScale(k, k));
  // The tile being dragged disappears from its cell because the overlay copy is shown instead; the
  // overlay itself must stay visible.
  const double dragOpacity = config_.isOverlay || !isDragging_ ? 1 : 0;
  p.cell->setOpacity(actionOpacity() * dragOpacity * (left ? 0 : 1));

  AppSelectionHighlight highlight;
  highlight.width = selectionPlateWidth();
  highlight.contentHeight = labelLineHeight(l.fontSize) + l.iconTextSpacing + l.iconSize;
  highlight.iconSize = l.iconSize;
  highlight.isSelected = config_.isSelected;
  highlight.blendsWithBackdrop = false;
  highlight.icon = config_.app.icon;
  applySelectionPlate(*p.plate, highlight, size, settings.compactMode(), settings.macOSLauncherStyle(),
                      settings.isSystemAppearanceDark());

  updateIcon(scale);
  updateTitle(scale);

  // The delete badge of drag-and-drop mode, at the icon's top-leading corner.
  const bool badge = showsDeleteBadge();
  p.deleteBadge->setHidden(!badge);
  if (badge) {
    std::weak_ptr<int> life = life_;
    DragDropDeleteBadge model{l.iconSize, QStringLiteral("xmark"), [life, this] {
                                if (life.lock()) deleteBadgeTapped();
                              }};
    p.deleteBadge->configure(model, scale);
    // Kept at 0 when the icon is wider than the cell. For a 120 point cell and an 80 point icon
    // the badge starts at x = 20 before the model's offset.
    const QPointF origin = QPointF(std::max(0.0, (l.cellWidth - l.iconSize) * 0.5), iconFrame().top()) + model.offset();
    p.deleteBadge->setFrame(QRectF(origin, QSizeF(model.diameter(), model.diameter())));
  }

  // Edit mode's wobble; never on the lifted copy or the tile being dragged.
  const std::optional<QUuid> dragged = config_.draggedAppId ? config_.draggedAppId() : std::nullopt;
  if (!config_.isOverlay) {
    // The modifier is bound to one application's id, so a tile reused for another application
    // needs a new one.
    if (!p.jiggle || p.jiggleAppId != config_.app.id) {
      p.jiggle = std::make_unique<JiggleAnimationModifier>(config_.app.id);
      p.jiggleAppId = config_.app.id;
      p.jiggle->attach(p.iconBox);
    }
    p.jiggle->setInputs(dragged, callOr(environment_.tileServices().isJiggleModeActive, false));
  }

  if (p.drag) p.drag->setEnabled(showsDragGesture());
  if (p.hold) {
    // The hold only serves to enter drag-and-drop mode, so it is switched off once that mode is on
    // and can't fire again during a drag.
    const bool holdLive = settings.clickAndHoldToEnterDragDropMode() &&
                          !callOr(environment_.tileServices().isDragDropModeActive, false) && !config_.isOverlay;
    p.hold->setEnabled(holdLive);
  }
  if (p.marker) {
    p.marker->setMarkerId(launchMarkerId());
    p.marker->setHidden(config_.app.isEmptyIcon);
  }
  layout();
  setNeedsLayout();
}

// --- Rename

bool FolderAppButton::isShowingRenameField() const {
  const AppManager& catalogue = environment_.appManager();
  // An application can also be renamed from the favourites row; the last condition keeps its tile
  // here from opening a second field for the same rename.
  return !config_.isOverlay && !config_.app.isEmptyIcon && catalogue.renamingAppId &&
         *catalogue.renamingAppId == config_.app.id && !catalogue.isRenamingInFavoritesRow;
}

kit::TextField* FolderAppButton::renameField() const { return parts_->renameField.get(); }

void FolderAppButton::updateRenameField() {
  // Called on each update through `updateTitle`. It compares what should show with what exists,
  // and so creates or removes the field only when a rename begins or ends, leaving typed text
  // alone in between.
  Parts& p = *parts_;
  const bool show = isShowingRenameField();
  std::weak_ptr<int> life = life_;
  if (show && !p.renameField) {
    auto field = kit::View::make<TileRenameField>();
    field->setBordered(false);
    field->setAlignment(Qt::AlignCenter);
    QFont font;
    font.setPointSizeF(std::max(1.0, config_.layout.fontSize));
    field->setFont(font);
    field->setTextColor(Qt::white);
    field->onTextChanged = [life, this](const QString& text) {
      if (!life.lock()) return;
      parts_->renameDraft = text;
      // The draft is also given to the catalogue, so that it knows the typed text while the field
      // is still open.
      environment_.appManager().renamingDraft = text;
    };
    field->onSubmit = [life, this] {
      if (life.lock()) environment_.appManager().commitRename(config_.app.id, parts_->renameDraft);
    };
    field->onCancel = [life, this] {
      if (life.lock()) environment_.appManager().endRenaming();
    };
    field->onBeginEditing = [life, this] {
      if (life.lock()) parts_->renameFocused = true;
    };
    field->onEndEditing = [life, this] {
      if (!life.lock() || !parts_->renameFocused) return;
      // Cleared before the rename ends, so that a further end-of-editing call during the teardown
      // returns early. The check below avoids ending a rename that a submit or cancel has already
      // finished.
      parts_->renameFocused = false;
      if (isShowingRenameField()) environment_.appManager().endRenaming();
    };
    p.renameField = field;
    addSubview(field);
    // The field starts from the display name; the draft is not kept between renames.
    p.renameDraft = displayName();
    field->setText(p.renameDraft);
    // The focus waits for the next turn, when the new field is in place and a tile still being
    // built can have its window. The rename may have ended by then, so the field is checked again.
    kit::mainQueue().async([life, this] {
      if (!life.lock() || !parts_->renameField) return;
      if (kit::Window* w = window()) w->makeFirstResponder(parts_->renameField.get());
      parts_->renameFocused = true;
      parts_->renameField->selectAll();
    });
    setNeedsLayout();
  } else if (!show && p.renameField) {
    // The field is taken out of `parts_` and its end handler dropped before it gives up the focus;
    // otherwise losing the focus would be reported as the user leaving the field and end a rename
    // once more.
    auto field = std::move(p.renameField);
    field->onEndEditing = nullptr;
    if (kit::Window* w = window(); w && w->firstResponder() == field.get()) w->makeFirstResponder(nullptr);
    field->removeFromSuperview();
    p.renameFocused = false;
  }
  if (p.renameField) {
    // Transparent (but present and editable) when titles are hidden.
    p.renameField->layer()->setOpacity(environment_.settingsManager().showsAppNames() ? 1 : 0);
  }
  if (show && !p.escapeMonitor && kit::hasBackend()) {
    // Escape ends the rename also when the native control has the keys.
    p.escapeMonitor = kit::application().addLocalMonitor(
        kit::EventMasks::keyDown, [weak = std::weak_ptr<Parts>(parts_)](const kit::Event& event) -> std::optional<kit::Event> {
          // The monitor holds the parts weakly, so it doesn't keep them alive. Other keys are
          // passed on unchanged; Escape is consumed by returning no event, which keeps it from
          // also reaching other handlers, such as one that closes the folder.
          const auto parts = weak.lock();
          if (!parts || !parts->renameField || event.keyCode != kit::KeyCode::escape) return event;
          if (parts->renameField->onCancel) parts->renameField->onCancel();
          return std::nullopt;
        });
  } else if (!show && p.escapeMonitor) {
    // Removed as soon as no rename shows, so Escape gets its usual meaning back outside a rename.
    if (kit::hasBackend()) kit::application().removeMonitor(*p.escapeMonitor);
    p.escapeMonitor.reset();
  }
}
