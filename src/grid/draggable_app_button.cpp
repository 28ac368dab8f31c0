/*
 * Draws one tile of the grid, in its cell or as the lifted copy of a drag, and turns presses,
 * taps, drags and menu choices into catalogue changes, folder openings and launches. Handlers
 * change a few flags or the configuration and then call update(), which derives the look from them
 * again. Catalogue, settings and badge signals ask for one deferred update instead of drawing at
 * once. The steps of a drag are left to the hooks of services(), which are tested before use.
 * Callbacks pair a raw tile pointer with a weak pointer to the tile's parts and do nothing once
 * those are gone.
 */
#include "grid/draggable_app_button.h"

#include "catalogue/app_manager.h"
#include "catalogue/empty_icon_appearance.h"
#include "grid/app_store_progress_item.h"
#include "grid/deferred_tile_update.h"
#include "grid/grid_notifications.h"
#include "grid/ease_in_out_animation.h"
#include "grid/finished_icons.h"
#include "grid/icon_cache.h"
#include "grid/jiggle_animation.h"
#include "grid/launch_icon_flight.h"
#include "grid/tile_launch.h"
#include "grid/launchpad_layer_paging_row.h"
#include "grid/launchpad_pager.h"
#include "grid/liquid_glass_folder_plate.h"
#include "grid/paged_grid_state.h"
#include "grid/spring_folder_look.h"
#include "grid/tile_badges.h"
#include "grid/tile_decorations.h"
#include "grid/tile_icon_parts.h"
#include "grid/tile_titles.h"
#include "kit/alert.h"
#include "kit/appearance.h"
#include "kit/application.h"
#include "kit/backend.h"
#include "kit/gesture.h"
#include "kit/key_codes.h"
#include "kit/localized.h"
#include "kit/menu.h"
#include "kit/press_hand_over.h"
#include "kit/standard_output.h"
#include "kit/transaction.h"
#include "kit/view_text_field.h"
#include "kit/window.h"
#include "layout/app_grid_page_store.h"
#include "layout/grid_page_layout.h"
#include "layout/grid_undo_history.h"
#include "settings/settings_manager.h"
#include "grid/tile_progress_views.h"
#include "window/pressure_touch_view.h"

#include <QDebug>
#include <QHash>
#include <QFont>
#include <QPainter>
#include <QUrl>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <list>
#include <map>
#include <mutex>
#include <tuple>

namespace {

constexpr double kIconCornerRadius = 12;
constexpr double kSnapshotCornerRadius = 12;
constexpr double kTapSuppression = 0.25;
const QString kFolderPrefix = QStringLiteral("folder_");
const QString kTilefoldName = QStringLiteral("Tilefold");

// Calls an optional hook, or answers `fallback` when it is empty. R is deduced from the hook and
// from the fallback alike, so the two must have exactly the same type: callers write
// std::optional<int>() because std::nullopt would not compile.
template <typename R, typename... A>
R callOr(const std::function<R(A...)>& f, R fallback, A... args) {
  return f ? f(args...) : fallback;
}

void printLine(const QString& line) {
  kit::printLine(line);
}

// A path with the prefix but without a readable UUID gives nothing, while isFolderTile(), which
// tests only the prefix, still says yes. Callers therefore have to cope with a folder tile that
// has no folder.
std::optional<QUuid> folderIdOfPath(const QString& path) {
  if (!path.startsWith(kFolderPrefix)) return std::nullopt;
  QString rest = path;
  rest.remove(kFolderPrefix);
  const QUuid id = QUuid::fromString(rest);
  if (id.isNull()) return std::nullopt;
  return id;
}

// Returns a copy: a change made to it reaches the catalogue only when it is handed back, as
// addToFolderOrAlert() does with updateFolder().
std::optional<Folder> folderWithId(const AppManager& catalogue, const QUuid& id) {
  for (const Folder& folder : catalogue.folders()) {
    if (folder.id == id) return folder;
  }
  return std::nullopt;
}

// Adds up the real sizes of the pages before, since a page need not be full. With pages of 21, 18
// and 5 applications, index 3 on page 2 gives 21 + 18 + 3 = 42. Page numbers past the end add
// nothing more.
int flatAppIndex(int pageIndex, int indexInPage, const QList<QList<AppInfo>>& pages) {
  int index = 0;
  for (int p = 0; p < pageIndex && p < pages.size(); ++p) index += int(pages[p].size());
  return index + indexInPage;
}


}  // namespace

const MainGridTileServices& DraggableAppButton::services() const { return tileServicesOrIdle(config_.services); }

namespace {
// The light icon variant under the tile's settings (the same rule the icon cache applies).
bool prefersLightVariant(const SettingsManager& settings) {
  // Only the two transparent backgrounds can ask for the light variant, and a dark desktop then
  // still turns it down.
  const BackgroundStyle style = settings.backgroundStyle();
  if (style != BackgroundStyle::transparentWhite && style != BackgroundStyle::transparentBlack) return false;
  return !kit::desktopPrefersDark();
}
}  // namespace

// The configuration's own catalogue wins, then the one of the services, then the shared one.
// tileSettings() keeps the same order, so a tile given its own objects does not touch the shared
// ones through these two.
AppManager& DraggableAppButton::tileCatalogue() const {
  if (config_.catalogue) return *config_.catalogue;
  AppManager* given = services().catalogue;
  return given ? *given : AppManager::shared();
}

// The idle launch stands in when none is configured, so callers need no null test.
TileLaunch& DraggableAppButton::tileLaunch() const { return config_.launch ? *config_.launch : idleTileLaunch(); }

SettingsManager& DraggableAppButton::tileSettings() const {
  if (config_.settings) return *config_.settings;
  SettingsManager* given = services().settings;
  return given ? *given : SettingsManager::shared();
}

// The tile's layers, child views, gestures and registrations. It doubles as the tile's sign of
// life: callbacks keep a weak pointer to it, which also works for a tile that no shared pointer
// owns and during the constructor, where weak_from_this() is still empty.
struct DraggableAppButton::Impl : TileLayers {
  std::shared_ptr<TileDeleteBadgeView> deleteBadge;  // edit mode's delete badge
  std::shared_ptr<AppLaunchIconMarkerView> marker;
  std::shared_ptr<PressureTrackingView> pressure;  // over the whole tile, for Force Touch
  std::shared_ptr<TileRenameField> renameField;
  std::optional<kit::MonitorToken> escapeMonitor;

  std::shared_ptr<kit::DragGesture> drag;
  std::shared_ptr<kit::LongPressGesture> hold;
  std::shared_ptr<kit::TapGesture> tap;
  std::shared_ptr<kit::LongPressGesture> pressTracker;

  std::vector<kit::ObserverToken> observers;
  std::vector<QMetaObject::Connection> connections;
  // Meaningful only while observedEffects is set; the two are always used together to withdraw the
  // observer.
  int effectsToken = 0;
  const PageContentEffects* observedEffects = nullptr;

  std::shared_ptr<DeferredTileUpdate> deferredUpdate;
  // The dragged application as update() last saw it, so that it can tell a change from an
  // unchanged value.
  std::optional<QUuid> lastDraggedAppId;
  bool draggedAppIdSeen = false;
  bool lastRenaming = false;
  std::unique_ptr<JiggleAnimationModifier> jiggle;  // edit mode's wobble of this tile's icon
  // The application the wobble was made for; update() makes a new one when the tile comes to show
  // another.
  QUuid jiggleAppId;
  // The state before the current window change, which lets viewDidMoveToWindow() tell an arrival
  // from a move between two windows.
  bool onScreen = false;
  bool waitingForSizedIcon = false;
  // Counts the repeated looks for a bitmap that has not arrived. It returns to zero when a bitmap
  // is there, so a later icon gets its full waiting time again.
  int sizedIconLooks = 0;
  // The source image, pixel size and pressed state that `placeholder` was made from; a difference
  // in any of them makes it again.
  std::tuple<qint64, int, bool> placeholderKey{0, 0, false};
  QImage placeholder;
  // A folder tile's frame and presence, for the folder zoom and the hover preparation.
  FolderTileFrameReporter frameReporter;
  // A folder tile's mini-grid (on its plate for the glass variant); hidden on other tiles.
  FolderTileFace folderFace;
  std::shared_ptr<void> selectionObservation;
  // Whether the picture last drawn was darkened for the selection, so that a selection change
  // elsewhere does not redraw this icon.
  bool lastHighlighted = false;
  // The spring-loaded look a folder tile follows, and the applications its miniature shows.
  SpringFolderLook* springLook = nullptr;
  std::shared_ptr<void> springObservation;
  // Written by updateFolderFace() and compared by applySpringLook(), which asks for a full update
  // only when the list differs.
  QStringList shownFolderAppPaths;
  // The App Store progress over the icon and in place of the title.
  TileProgressDecoration progress;
  std::function<void()> scheduleUpdate;  // the tile's update on the next turn, once
};

DraggableAppButton::DraggableAppButton(Config config) : d_(std::make_shared<Impl>()), config_(std::move(config)) {
  // Read while the tile is on screen; the reporter withdraws it when the tile goes. A folder tile's
  // frame is its icon's square: the box grows out of it and the miniatures are sized by it.
  d_->frameReporter.setFrameReader([this] { return convertRectTo(iconFrame(), nullptr); });
  // The layers and child views come first because the later steps, and the callbacks they
  // register, reach them through d_.
  buildLayers();
  installGestures();
  subscribe();
  observeSpringLook();
  setFrame(QRectF(frame().topLeft(), cellSize(config_.layout)));
  // The look is derived when the tile enters a window, at that window's scale.
}

// The reporter is told first, while the tile its frame reader captures is still whole. The
// registrations have to be withdrawn by hand, as the plain tokens and connections do not end by
// themselves.
DraggableAppButton::~DraggableAppButton() {
  d_->frameReporter.disappeared();
  unsubscribe();
}

// Runs `step` on the main queue, and drops it when a tile held by a shared pointer has gone by
// then. Which of the two paths applies is settled at the call, so this must not be called from the
// constructor: weak_from_this() is empty there and the step would run unguarded.
void DraggableAppButton::after(double seconds, std::function<void(DraggableAppButton&)> step) {
  // A tile not held by a tree (made on the stack by a test) runs its steps without a guard.
  std::weak_ptr<kit::View> weak = weak_from_this();
  const bool shared = !weak.expired();
  DraggableAppButton* raw = this;
  kit::mainQueue().after(seconds, [weak, shared, raw, step = std::move(step)] {
    if (!shared) {
      step(*raw);
      return;
    }
    if (auto self = weak.lock()) step(static_cast<DraggableAppButton&>(*self));
  });
}

void DraggableAppButton::afterMainTurn(std::function<void(DraggableAppButton&)> step) { after(0, std::move(step)); }

// `body` only changes fields. The update() that moves the layers to match runs inside the same
// animated scope; called after it, the new values would appear without this duration.
void DraggableAppButton::withAnimation(double duration, const std::function<void()>& body) {
  withEaseInOutAnimation(duration, [&] {
    body();
    update();
  });
}

void DraggableAppButton::withoutAnimation(const std::function<void()>& body) {
  ::withoutAnimation([&] {
    // As in withAnimation(), update() belongs inside the scope, so that the layer changes made
    // here take effect at once.
    body();
    update();
  });
}

// ---------------------------------------------------------------------------------------------
// Inputs

void DraggableAppButton::setConfig(const Config& config) {
  // Both comparisons need the old configuration and so come before it is replaced.
  const bool sizeChanged = !(config.layout == config_.layout);
  const bool effectsChanged = config.launchZoom != config_.launchZoom;
  config_ = config;
  observeSpringLook();
  if (effectsChanged) {
    // The old effects lose their observer first. observedEffects must be null before subscribe()
    // runs, as that is its condition for observing the new ones; its other parts see that they are
    // already set up and do nothing.
    if (d_->observedEffects) const_cast<PageContentEffects*>(d_->observedEffects)->removeObserver(d_->effectsToken);
    d_->observedEffects = nullptr;
    subscribe();
  }
  if (sizeChanged) setFrame(QRectF(frame().topLeft(), cellSize(config_.layout)));
  setNeedsLayout();
  // A change of the catalogue gives every tile a new configuration and asks for its update as
  // well: the one already asked for draws the new configuration, on a turn of its own.
  if (!d_->deferredUpdate || !d_->deferredUpdate->isScheduled()) update();
}

// ---------------------------------------------------------------------------------------------
// Derived state

bool DraggableAppButton::isFolderTile() const { return config_.app.path.startsWith(kFolderPrefix); }

std::optional<Folder> DraggableAppButton::resolvedFolder() const {
  const std::optional<QUuid> id = folderIdOfPath(config_.app.path);
  if (!id) return std::nullopt;
  return folderWithId(tileCatalogue(), *id);
}

// Compact mode has 3 rows of 7, which makes 21 tiles. Otherwise the row setting decides: 5 rows
// give 35. rowsPerPage() must keep to the same row counts.
int DraggableAppButton::tilesPerPage() const {
  const SettingsManager& s = tileSettings();
  return s.compactMode() ? 21 : s.normalModeRows() * 7;
}

int DraggableAppButton::rowsPerPage() const {
  const SettingsManager& s = tileSettings();
  return s.compactMode() ? 3 : s.normalModeRows();
}

// The page a provider names comes first, then the target of a slide under way, and the catalogue's
// page last. Taking the target means that the tiles of the page sliding in already count as
// visible and make their placeholders.
int DraggableAppButton::visiblePage() const {
  if (auto viewed = callOr(services().viewedPageProvider, std::optional<int>())) return *viewed;
  if (const auto slide = LaunchpadPager::mainGrid().activeSlide()) return slide->target;
  return tileCatalogue().pageState().currentPage();
}

// Centre of the cell that the overlay's index points to, filled row by row with 7 columns. Index 9
// is column 2, row 1: with cells 100 wide and 20 apart, rows 120 high and 10 apart and an origin
// of 0, that is x = 50 + 2 × 120 = 290 and y = 60 + 130 = 190.
QPointF DraggableAppButton::liftedSlotCenter(double originX, double originY) const {
  const int n = callOr(services().overlayBaseIndexInPage, 0);
  const int column = n % 7, row = n / 7;
  const LayoutInfo& l = config_.layout;
  return {originX + l.cellWidth / 2 + (l.columnSpacing + l.cellWidth) * column,
          originY + l.rowHeight / 2 + (l.spacing + l.rowHeight) * row};
}

bool DraggableAppButton::isSpringExpandedFolder() const {
  if (config_.isOverlay) return false;
  const std::optional<Folder> folder = resolvedFolder();
  if (!folder) return false;
  const std::optional<QUuid> expanded = callOr(services().expandedFolderId, std::optional<QUuid>());
  return expanded && *expanded == folder->id;
}

double DraggableAppButton::springOpacity() const {
  if (!config_.springLook || config_.isOverlay || !isFolderTile()) return 1;
  const std::optional<QUuid> id = folderIdOfPath(config_.app.path);
  return id ? config_.springLook->opacity(*id) : 1.0;
}

// The icon halves only while it is lifted: the copy follows its own configuration, and a tile in
// its cell needs both the overlay's shrunk flag and its own drag. Folders keep full size, and so
// does a tile moving into a folder or hiding, since updateCellTransform() already shrinks its
// whole cell.
double DraggableAppButton::iconScale() const {
  if (isFolderTile()) return 1;
  if (config_.isOverlay) {
    if (config_.overlayFolderMoveIn) return 1;
    return config_.overlayShrunk ? 0.5 : 1;
  }
  if (isFolderMoveInAnimating_ || isHideAnimating_) return 1;
  if (!callOr(services().overlayIsIconShrunk, false)) return 1;
  return isDragging_ ? 0.5 : 1;
}

// No value means that the scale jumps instead of animating. That covers the cases where
// iconScale() is forced to 1 by a folder move or a hide, so the icon does not grow back inside a
// cell that is shrinking.
std::optional<double> DraggableAppButton::iconScaleAnimationDuration() const {
  if (!config_.isOverlay && (isFolderMoveInAnimating_ || isHideAnimating_)) return std::nullopt;
  if (config_.isOverlay && config_.overlayFolderMoveIn) return std::nullopt;
  return 0.3;
}

// The cell of a dragged tile is invisible but stays in place, as the lifted copy stands for it.
// The copy itself is never hidden by these flags.
double DraggableAppButton::cellOpacity() const {
  if (config_.isOverlay) return 1;
  return isDragging_ || isFolderMoveInAnimating_ || isHideAnimating_ ? 0 : 1;
}

int DraggableAppButton::badgeCount() const {
  if (!tileSettings().showNotificationBadges()) return 0;
  const MainGridTileServices& tiles = services();
  if (isFolderTile()) {
    if (const std::optional<Folder> folder = resolvedFolder()) {
      return tiles.badgeCountForFolder ? tiles.badgeCountForFolder(*folder) : 0;
    }
  }
  // A folder tile gets here only when its folder was not found in the catalogue.
  if (config_.app.isEmptyIcon || isFolderTile()) return 0;
  return tiles.badgeCount ? tiles.badgeCount(config_.app) : 0;
}

// Leaves out what confirmDelete() is not meant for: folders, empty icons, system applications and
// the one named kTilefoldName. The last two tests also appear in menuModel() and
// performForceTouchAction(), and have to stay in step with them.
bool DraggableAppButton::showsDeleteBadge() const {
  if (!callOr(services().isDragDropModeActive, false)) return false;
  if (tileCatalogue().currentlyOpenFolder()) return false;
  if (config_.app.isEmptyIcon) return false;
  if (isFolderTile()) return false;
  if (AppManager::isSystemApp(config_.app)) return false;
  return config_.app.name != kTilefoldName;
}

QString DraggableAppButton::launchMarkerId() const { return AppLaunchIconFlight::gridMarkerId(config_.app.id); }

double DraggableAppButton::selectionPlateWidth() const {
  const SettingsManager& settings = tileSettings();
  // Room for the dot is added only when the application has an indicator; otherwise the plate is
  // measured for the name alone.
  const double dot = indicatorKind() ? updateDotAllowance(config_.layout.fontSize) : 0;
  return tileSelectionPlateWidth(config_.layout.iconSize, config_.layout.fontSize, config_.layout.cellWidth,
                                 config_.app.displayName(), settings.showsAppNames(), settings.compactMode(), dot);
}

std::optional<UpdateIndicatorKind> DraggableAppButton::indicatorKind() const {
  const auto& kind = services().indicatorKind;
  if (config_.app.isEmptyIcon || !kind) return std::nullopt;
  return kind(config_.app);
}

// ---------------------------------------------------------------------------------------------
// State setters

void DraggableAppButton::setPressed(bool pressed) {
  // update() derives the whole tile again, so the setters return early when the value stays the
  // same.
  if (isPressed_ == pressed) return;
  isPressed_ = pressed;
  update();
}

void DraggableAppButton::setLaunchFlightActive(bool active) {
  if (isLaunchFlightActive_ == active) return;
  isLaunchFlightActive_ = active;
  update();
}

void DraggableAppButton::setDragging(bool dragging) {
  if (isDragging_ == dragging) return;
  withAnimation(0.1, [&] { isDragging_ = dragging; });
}

void DraggableAppButton::setInstallAppearing(bool appearing) {
  if (isInstallAppearing_ == appearing) return;
  isInstallAppearing_ = appearing;
  update();
}

// ---------------------------------------------------------------------------------------------
// Drag bookkeeping

void DraggableAppButton::scheduleStateReset(double delay) {
  // The token is captured now and compared when the step runs. If it has changed by then,
  // isDragging_ belongs to another drag session and is left alone.
  const int token = dragSessionToken_;
  after(delay, [token](DraggableAppButton& tile) {
    if (tile.dragSessionToken_ != token || !tile.isDragging_) return;
    tile.withoutAnimation([&] { tile.clearDragState(); });
  });
}

void DraggableAppButton::clearDragState() {
  // The flag falls before the hook is called, so a hook that reads the tile finds it no longer
  // dragged.
  isDragging_ = false;
  if (services().overlayEndDrag) services().overlayEndDrag(config_.app);
  update();
}

void DraggableAppButton::resetTransientFlags() {
  // The lifted copy takes its state from its configuration and has no flags to reset.
  if (config_.isOverlay) return;
  bool changed = false;
  if (isFolderMoveInAnimating_) isFolderMoveInAnimating_ = false, changed = true;
  if (isHideAnimating_) isHideAnimating_ = false, changed = true;
  if (isDragging_) {
    // A tile that the catalogue still names as dragged keeps its flag. Such a tile can leave the
    // window and come back in the middle of its own drag, and clearing the flag would show it in
    // its cell beside the lifted copy.
    const std::optional<QUuid>& dragged = tileCatalogue().draggedAppId;
    if (!dragged || *dragged != config_.app.id) isDragging_ = false, changed = true;
  }
  if (changed) update();
}

// ---------------------------------------------------------------------------------------------
// Press, hold and delete

void DraggableAppButton::beginPress() {
  if (config_.isOverlay || isMouseHeld_) return;
  IconPressMouseState::beginTilePress();
  const bool folder = isFolderTile();
  // The darkened look waits 0.05 s on a folder, 0.15 s in compact mode and not at all otherwise. A
  // press that ends sooner never darkens, because endMouseHold() cancels the timer, while a press
  // that starts to move gets the look at once from handlePressDragged().
  const double delay = folder ? 0.05 : (tileSettings().compactMode() ? 0.15 : 0);
  // A timer already running keeps its original time instead of starting over.
  if (!pressHoldTimer_.isPending()) {
    if (delay <= 0) {
      isMouseHeld_ = true;
      update();
    } else {
      std::weak_ptr<Impl> weak = d_;
      DraggableAppButton* self = this;
      pressHoldTimer_.schedule(delay, [weak, self] {
        if (!weak.lock()) return;
        self->isMouseHeld_ = true;
        self->update();
      });
    }
  }
  if (folder) {
    const bool command = kit::hasBackend() &&
                         (kit::application().currentModifierFlags() & kit::ModifierFlag::command);
    // A press with Command held, or with a selection present, does not prepare the folder for
    // opening.
    if (command || callOr(services().hasSelection, false)) return;
    if (const std::optional<Folder> resolved = resolvedFolder()) {
      const QUuid id = resolved->id;
      // Only the identifier travels to the later turn, so the post does not depend on the tile
      // still being there.
      kit::mainQueue().async([id] {
        kit::notificationCenter().post(QStringLiteral("prepareFolder"), {},
                                       {{QStringLiteral("folderId"), QVariant::fromValue(id)}});
      });
    }
    return;
  }
  // The press returns first and the flight is prepared on the next turn. A flight already in the
  // air is left undisturbed. The marker, size and corner radius are the same ones that
  // startLaunchFlight() passes later.
  afterMainTurn([](DraggableAppButton& tile) {
    TileLaunch& launch = tile.tileLaunch();
    if (!launch.isFlying()) {
      launch.prepareFlight(tile.config_.app, tile.launchMarkerId(), tile.config_.layout.iconSize,
                           kSnapshotCornerRadius);
    }
    if (tile.services().recordIconPress) {
      tile.services().recordIconPress(tile.config_.app, tile.config_.layout.iconSize);
    }
  });
}

void DraggableAppButton::endMouseHold() {
  // The timer is cancelled even when the held look is not yet showing; otherwise its step would
  // darken the tile after the release.
  pressHoldTimer_.cancel();
  if (isMouseHeld_) {
    isMouseHeld_ = false;
    update();
  }
}

void DraggableAppButton::enterEditModeByHold() {
  const MainGridTileServices& tiles = services();
  if (!tileSettings().clickAndHoldToEnterDragDropMode() || config_.isOverlay) return;
  if (tileCatalogue().currentlyOpenFolder() || config_.app.isEmptyIcon) return;
  if (isDragging_) return;
  if (callOr(tiles.shouldSuppressMouseDragDrop, false)) return;
  if (callOr(tiles.isDragDropModeActive, false)) return;
  // The release of this same press must not launch the application. performTap() swallows one tap
  // while the flag is up, and the timer lowers it after 0.25 s in case no tap comes, so that the
  // next real tap counts.
  suppressNextTap_ = true;
  if (tiles.setMouseDragDropMode) tiles.setMouseDragDropMode(true);
  after(kTapSuppression, [](DraggableAppButton& tile) { tile.suppressNextTap_ = false; });
}

void DraggableAppButton::deleteBadgeAction() {
  // confirmDelete() blocks while its alert is open. The flag therefore goes up before it, and the
  // 0.25 s begin only after the alert has closed.
  suppressNextTap_ = true;
  confirmDelete();
  after(kTapSuppression, [](DraggableAppButton& tile) { tile.suppressNextTap_ = false; });
}

void DraggableAppButton::confirmDelete() {
  kit::Alert alert;
  alert.style = kit::Alert::Style::warning;
  alert.messageText = kit::localized("DraggableAppButton", "Delete App", "Delete app alert title");
  alert.informativeText =
      kit::localized("DraggableAppButton", "Are you sure you want to move '%@' to the Trash?", "Delete app alert message")
          .replace(QStringLiteral("%@"), config_.app.name);
  // The order matters: the first button added is the one that answers firstButtonReturn, which is
  // the only answer that goes on to delete.
  alert.addButton(kit::localized("DraggableAppButton", "Delete", "Delete button"));
  alert.addButton(kit::localized("DraggableAppButton", "Cancel", "Cancel button"));
  if (alert.runModal() != kit::Alert::firstButtonReturn) return;
  // A copy, because the last step runs after a delay, when the tile and its configuration may be
  // gone.
  const AppInfo app = config_.app;
  // The move to the Trash is tried first, and the tile fades only if it worked.
  // finishMoveToTrash() follows the fade, so a failed move leaves the tile as it was and shows the
  // alert.
  if (tileCatalogue().moveToTrash(app, false)) {
    hideThenPerform([app, &catalogue = tileCatalogue()] { catalogue.finishMoveToTrash(app); });
  } else {
    showRemoveFailedAlert();
  }
}

// ---------------------------------------------------------------------------------------------
// Gestures and notifications

void DraggableAppButton::handleDragChanged(QPointF translation, QPointF location) {
  // After a cancellation the mouse is still down and changes keep coming. They are ignored until
  // handleDragEnded() closes the gesture and lowers the flag.
  if (dragWasCancelled_) return;
  // Read at the first change and kept for the whole gesture, so edit mode starting or ending in
  // mid-drag does not alter how the drag is treated.
  if (!dragStartedInDropMode_) dragStartedInDropMode_ = callOr(services().isDragDropModeActive, false);
  lastDragLocation_ = location;
  const MainGridTileServices& tiles = services();
  if (isDragging_) {
    if (tiles.updateDrag) tiles.updateDrag(*this, translation, location);
    return;
  }
  // The distance has to exceed 10: a move of (6, 8) is exactly 10 and does nothing, while (8, 7)
  // is about 10.6 and begins the drag. If the hook does not raise isDragging_, the next change
  // offers the drag again.
  if (std::hypot(translation.x(), translation.y()) > 10) {
    if (tiles.beginDrag) tiles.beginDrag(*this, translation, location, dragStartedInDropMode_.value_or(false));
  }
}

void DraggableAppButton::handleDragEnded(QPointF translation, QPointF location) {
  // The end of a cancelled gesture is neither a drop nor a tap; it only makes the tile ready for
  // the next one.
  if (dragWasCancelled_) {
    dragWasCancelled_ = false;
    dragStartedInDropMode_.reset();
    return;
  }
  // A gesture that moved but never lifted the tile ends as a tap, so a slightly unsteady click
  // still opens the application.
  if (isDragging_) {
    if (services().completeDrag) services().completeDrag(*this, translation, location);
  } else if (!kit::isEndingHandedOverPress()) {
    // A press another tracker took over was never released on the tile: no tap.
    performTap();
  }
  dragStartedInDropMode_.reset();
}

void DraggableAppButton::handleTap() {
  if (!isDragging_) performTap();
}

void DraggableAppButton::handlePressDragged() {
  // The pending step sets the held look; run it now instead of after the delay.
  if (!pressHoldTimer_.isPending()) return;
  // Cancelled before the look is set by hand, so that the same step does not run a second time
  // later.
  pressHoldTimer_.cancel();
  isMouseHeld_ = true;
  update();
}

void DraggableAppButton::handleTriggerAnimation(const QVariantMap& userInfo) {
  const QVariant value = userInfo.value(QStringLiteral("globalIndex"));
  if (!value.isValid()) return;
  bool ok = false;
  const int globalIndex = value.toInt(&ok);
  // Only real integers are accepted. Text such as "5" would convert with `ok` true and is turned
  // away by the type test.
  if (!ok || (value.typeId() != QMetaType::Int && value.typeId() != QMetaType::LongLong)) return;
  // Every tile hears the notification; the one whose position across all pages equals the index
  // reacts.
  if (flatAppIndex(config_.pageIndex, config_.appIndex, tileCatalogue().pages()) != globalIndex) return;
  const QVariant search = userInfo.value(QStringLiteral("isSearchResult"));
  // A search result gets the pressed look but no flight from this tile. A missing flag, or one
  // that is not a boolean, counts as false.
  const bool isSearchResult = search.typeId() == QMetaType::Bool && search.toBool();
  if (!isSearchResult && !isFolderTile()) startLaunchFlight();
  // Nothing here lowers the flag again: it stays up until resetButtonState() runs for its
  // notification.
  withAnimation(0.15, [&] { isPressed_ = true; });
}

void DraggableAppButton::handleDraggedAppChange(const std::optional<QUuid>& newValue) {
  // Of interest only when the catalogue's drag has ended while this tile still believes it is
  // dragged.
  if (newValue || !isDragging_ || config_.isOverlay) return;
  // The overlay is asked one turn later, not at once. If it still carries this application the
  // drag is being finished elsewhere and the flags stay; otherwise they are stale and are cleared.
  afterMainTurn([](DraggableAppButton& tile) {
    const std::optional<QUuid> dragged = callOr(tile.services().overlayDraggedAppId, std::optional<QUuid>());
    if (!dragged || *dragged != tile.config_.app.id) tile.resetTransientFlags();
  });
}

void DraggableAppButton::resetButtonState() {
  withAnimation(0.1, [&] { isPressed_ = false; });
  // The icon comes back without a fade, unlike the pressed look, which eases out over 0.1 s.
  if (isLaunchFlightActive_) withoutAnimation([&] { isLaunchFlightActive_ = false; });
  endMouseHold();
  resetTransientFlags();
}

void DraggableAppButton::cancelDragFromNotification() {
  edgeHoldSide_ = 0;
  // A lifted copy already on its way into a folder is left to finish, and a second notification
  // for the same drag changes nothing.
  if (isDragging_ && !dragWasCancelled_ && !callOr(services().overlayIsFolderMoveInAnimating, false)) {
    // Raised before the hook runs, so a change or an end of the gesture that arrives from inside
    // it is already treated as cancelled.
    dragWasCancelled_ = true;
    // The drag half owns the preview, the overlay, the hover state and the catalogue's drag.
    if (services().cancelDragFromNotification) services().cancelDragFromNotification();
    dragStartGlobalIndex_.reset();
    // isDragging_ stays up for another 0.32 s, which keeps the cell invisible until
    // scheduleStateReset() ends the drag.
    scheduleStateReset(0.32);
  }
  dragStartedInDropMode_.reset();
}

// ---------------------------------------------------------------------------------------------
// Tap and launch

void DraggableAppButton::performTap() {
  AppManager& catalogue = tileCatalogue();
  const MainGridTileServices& tiles = services();
  SettingsManager& settings = tileSettings();
  // Comes ahead of the suppression tests, so a tap that is otherwise swallowed still ends a
  // rename, without saving its draft.
  if (catalogue.renamingAppId) catalogue.endRenaming();
  if (suppressNextTap_) {
    // The flag swallows exactly one tap, and the timer that would lower it later then finds
    // nothing to do.
    suppressNextTap_ = false;
    return;
  }
  if (callOr(tiles.shouldSuppressIconTap, false)) return;
  if (!callOr(tiles.isDeselectPressHeld, false)) {
    // The time limit is not consulted while a deselecting press is held; without that hook, or
    // with no limit set, the tap goes through.
    const std::optional<QDateTime> until = callOr(tiles.tapSuppressedUntil, std::optional<QDateTime>());
    if (until && *until > kit::clock().now()) return;
  }
  if (tiles.handleCommandClick && tiles.handleCommandClick(config_.app)) return;

  if (config_.app.isEmptyIcon) {
    // Where empty icons are not shown, a tap on one acts like a tap on the background and closes
    // the window; where they are shown, it does nothing.
    if (!settings.showEmptyIcons()) {
      qInfo().noquote() << QStringLiteral("Empty icon tapped → closing (showEmptyIcons=false)");
      if (tiles.closeMainWindow) tiles.closeMainWindow(false);
    }
    return;
  }

  if (isFolderTile()) {
    const std::optional<Folder> folder = resolvedFolder();
    if (!folder) return;
    printLine(QStringLiteral("=== FOLDER BUTTON TAPPED ==="));
    printLine(QStringLiteral("Folder: ") + folder->name);
    const QUuid id = folder->id;
    // The style the grid latched for its open folder wins over the setting. (Asked apart from the
    // setting's fallback: a missing latch is never read, not even as a byte the result ignores.)
    bool launcherStyle = settings.launchpadStyleFolderAnimation();
    if (tiles.effectiveLaunchpadStyleFolderAnimation) {
      if (const std::optional<bool> latched = tiles.effectiveLaunchpadStyleFolderAnimation()) launcherStyle = *latched;
    }
    const QVariantMap info{{QStringLiteral("folderId"), QVariant::fromValue(id)}};
    // Outside compact mode the launcher style opens the folder at once. Otherwise the tile first
    // grows to 1.1 through isPressed_ and updateCellTransform(), the folder is shown after 0.2 s,
    // and the tile eases back. If the tile goes in those 0.2 s, after() drops the step.
    if (!settings.compactMode() && launcherStyle) {
      kit::notificationCenter().post(QStringLiteral("showFolder"), {}, info);
    } else {
      withAnimation(0.15, [&] { isPressed_ = true; });
      after(0.2, [info](DraggableAppButton& tile) {
        kit::notificationCenter().post(QStringLiteral("showFolder"), {}, info);
        tile.withAnimation(0.15, [&] { tile.isPressed_ = false; });
      });
    }
    return;
  }

  // A copy, because the hooks called below could lead to a new configuration; the launch stays
  // with the application that was tapped.
  const AppInfo app = config_.app;
  // A hook that answers true has used the tap to pause or resume, and nothing is launched.
  if (tiles.togglePauseResume && tiles.togglePauseResume(app)) return;
  printLine(QStringLiteral("=== APP BUTTON TAPPED ==="));
  printLine(QStringLiteral("App: ") + app.name);
  printLine(QStringLiteral("Path: ") + app.path);
  if (tiles.extendLaunchAnimationHold) tiles.extendLaunchAnimationHold(0.22);
  withAnimation(0.15, [&] { isPressed_ = true; });
  const QUrl url = QUrl::fromLocalFile(app.path);
  printLine(QStringLiteral("Attempting to launch: ") + app.name + QStringLiteral(" at path: ") + app.path);
  // The flight takes off from this tile's marker, so it starts ahead of the hooks that may close
  // the window. The application itself is launched last.
  startLaunchFlight();
  if (tiles.closeAfterAppLaunch) tiles.closeAfterAppLaunch();
  if (tiles.applyAppVisibility) tiles.applyAppVisibility();
  tileCatalogue().launchApp(url, std::nullopt, settings.usesRealLiquidGlass(), true);
}

void DraggableAppButton::startLaunchFlight() {
  if (config_.isOverlay || isLaunchFlightActive_) return;
  const bool light = prefersLightVariant(tileSettings());
  // The icon is hidden only if a flight really started, and without a fade, so that it does not
  // show beside its flying copy. When startFlight() declines, the tile keeps its icon.
  // resetButtonState() brings a hidden icon back.
  if (tileLaunch().startFlight(config_.app, launchMarkerId(), light, config_.layout.iconSize, kSnapshotCornerRadius)) {
    withoutAnimation([&] { isLaunchFlightActive_ = true; });
  }
}

// ---------------------------------------------------------------------------------------------
// Rename

// A tile out of sight (the grid's pages behind the launcher-style list, which renames in its row)
// takes no field: its field would take the keyboard from the one shown.
bool DraggableAppButton::isShowingRenameField() const {
  const AppManager& catalogue = tileCatalogue();
  return !config_.app.isEmptyIcon && catalogue.renamingAppId && *catalogue.renamingAppId == config_.app.id &&
         !catalogue.isRenamingInFavoritesRow && !isHiddenOrHasHiddenAncestor();
}

void DraggableAppButton::setRenameDraft(const QString& text) {
  // The draft is kept here for submitRename() and in the catalogue for whoever else shows the
  // rename.
  renameDraft_ = text;
  tileCatalogue().renamingDraft = text;
}

void DraggableAppButton::submitRename() { tileCatalogue().commitRename(config_.app.id, renameDraft_); }

void DraggableAppButton::cancelRename() { tileCatalogue().endRenaming(); }

void DraggableAppButton::renameFocusChanged(bool focused) {
  if (renameFocused_ == focused) return;
  renameFocused_ = focused;
  // Losing the keyboard ends the rename without committing the draft. The second test skips a
  // rename that has already been committed, cancelled or moved to another tile.
  if (!focused && isShowingRenameField()) tileCatalogue().endRenaming();
}

void DraggableAppButton::updateRenameField() {
  const bool show = isShowingRenameField();
  // update() calls this each time; the field is made on the first call that finds a rename here
  // and kept until the rename ends, so the text being typed is not reset.
  if (show && !d_->renameField) {
    auto field = kit::View::make<TileRenameField>();
    field->setBordered(false);
    field->setAlignment(Qt::AlignCenter);
    QFont font;
    font.setPointSizeF(std::max(1.0, config_.layout.fontSize));
    field->setFont(font);
    field->setTextColor(Qt::white);
    std::weak_ptr<Impl> weak = d_;
    DraggableAppButton* self = this;
    field->onTextChanged = [weak, self](const QString& text) {
      if (weak.lock()) self->setRenameDraft(text);
    };
    field->onSubmit = [weak, self] {
      if (weak.lock()) self->submitRename();
    };
    field->onCancel = [weak, self] {
      if (weak.lock()) self->cancelRename();
    };
    field->onBeginEditing = [weak, self] {
      if (weak.lock()) self->renameFocused_ = true;
    };
    field->onEndEditing = [weak, self] {
      if (weak.lock()) self->renameFocusChanged(false);
    };
    d_->renameField = field;
    addSubview(field);
    // The field starts from the display name; the draft is not kept between renames.
    renameDraft_ = config_.app.displayName();
    field->setText(renameDraft_);
    // The keyboard is taken one turn later, when the new field has had time to be laid out. The
    // rename may have ended by then, hence the test for the field.
    afterMainTurn([](DraggableAppButton& tile) {
      if (!tile.d_->renameField) return;
      if (kit::Window* window = tile.window()) window->makeFirstResponder(tile.d_->renameField.get());
      tile.renameFocused_ = true;
      tile.d_->renameField->selectAll();
    });
    setNeedsLayout();
  } else if (!show && d_->renameField) {
    // The field leaves d_ and loses its end-of-editing callback before it gives up the keyboard.
    // Otherwise taking it down would be reported to the tile as a loss of focus.
    auto field = std::move(d_->renameField);
    field->onEndEditing = nullptr;
    if (kit::Window* window = this->window(); window && window->firstResponder() == field.get()) {
      window->makeFirstResponder(nullptr);
    }
    field->removeFromSuperview();
    renameFocused_ = false;
  }
  if (d_->renameField) {
    d_->renameField->setHidden(false);
    // Transparent (but present and editable) when titles are hidden.
    d_->renameField->layer()->setOpacity(tileSettings().showsAppNames() ? 1 : 0);
  }
}

// ---------------------------------------------------------------------------------------------
// Context-menu actions

MainGridAppStableContextMenu DraggableAppButton::menuModel() {
  AppManager& catalogue = tileCatalogue();
  MainGridAppStableContextMenu m;
  m.appId = config_.app.id;
  m.appPath = config_.app.path;
  m.isFolderApp = isFolderTile();
  m.isEmptyIcon = config_.app.isEmptyIcon;
  // A move forward is offered on every page, the last included; a move back needs a page before
  // this one.
  m.canMoveNext = true;
  m.canMovePrevious = config_.pageIndex > 0;
  m.isDeleteDisabled = AppManager::isSystemApp(config_.app) || config_.app.name == kTilefoldName;
  for (const Folder& folder : catalogue.folders()) m.folders.append({folder.id, folder.name});

  // Each action holds the tile weakly and acts on its state as it is then.
  std::weak_ptr<Impl> weak = d_;
  DraggableAppButton* self = this;
  auto guarded = [weak, self](std::function<void(DraggableAppButton&)> body) {
    return [weak, self, body = std::move(body)] {
      if (weak.lock()) body(*self);
    };
  };
  m.onEditFolder = guarded([](DraggableAppButton& tile) {
    if (!tile.isFolderTile()) return;
    if (const std::optional<Folder> folder = tile.resolvedFolder()) {
      kit::notificationCenter().post(QStringLiteral("openSettingsWithFolderEdit"), {},
                                     {{QStringLiteral("folder"), QVariant::fromValue(*folder)}});
    }
  });
  m.onMoveToNextPage = guarded([](DraggableAppButton& tile) {
    const QString key = gridLayoutKey(tile.config_.app, tile.tileCatalogue().apps());
    tile.withAnimation(0.25, [&] { AppGridPageStore::shared().moveItems({key}, +1, std::nullopt); });
  });
  m.onMoveToPreviousPage = guarded([](DraggableAppButton& tile) {
    // The page is tested again when the action runs, since the tile may have been given another
    // position while the menu was open.
    if (tile.config_.pageIndex <= 0) return;
    const QString key = gridLayoutKey(tile.config_.app, tile.tileCatalogue().apps());
    const auto& offer = tile.services().moveEmptyingCurrentPage;
    // The hook is offered the move first, and the plain move by one page follows only when it
    // declines or is absent.
    if (offer && offer({key}, {tile.config_.app.id})) return;
    tile.withAnimation(0.25, [&] { AppGridPageStore::shared().moveItems({key}, -1, std::nullopt); });
  });
  m.onCreateNewFolder = guarded([](DraggableAppButton& tile) {
    kit::notificationCenter().post(QStringLiteral("openSettingsWithNewFolder"), {},
                                   {{QStringLiteral("app"), QVariant::fromValue(tile.config_.app)}});
  });
  // Written out because `guarded` passes no argument. The folder is looked up when the item is
  // chosen, so one removed while the menu was open is quietly ignored.
  m.onAddToFolder = [weak, self](const QUuid& folderId) {
    if (!weak.lock()) return;
    const std::optional<Folder> folder = folderWithId(self->tileCatalogue(), folderId);
    if (folder) self->animateIntoFolder(*folder);
  };
  m.onRemoveFolder = guarded([](DraggableAppButton& tile) {
    // The recorded steps are dropped before the folder goes, so none of them can refer to it
    // afterwards.
    GridUndoHistory::shared().reset();
    tile.tileCatalogue().deleteFolderTile(tile.config_.app);
    tile.tileCatalogue().refreshApps(true, false);
  });
  m.onRemoveEmptyIcon = guarded([](DraggableAppButton& tile) {
    tile.tileCatalogue().removeEmptyIcon(tile.config_.app.id);
  });
  m.onHideApp = guarded([](DraggableAppButton& tile) {
    const QString path = tile.config_.app.path;
    tile.hideThenPerform([path, &catalogue = tile.tileCatalogue()] { catalogue.toggleHidden(path); });
  });
  m.onRenameApp = guarded([](DraggableAppButton& tile) {
    tile.tileCatalogue().beginRenaming(tile.config_.app, false);
  });
  m.onDeleteApp = guarded([](DraggableAppButton& tile) { tile.confirmDelete(); });
  return m;
}

void DraggableAppButton::animateIntoFolder(const Folder& folder) {
  // A move into a folder or a hide already under way is not started again; a second call would add
  // the application twice.
  if (config_.app.isEmptyIcon || isFolderMoveInAnimating_ || isHideAnimating_) return;
  const bool already = std::any_of(folder.apps.begin(), folder.apps.end(),
                                   [&](const AppInfo& a) { return a.path == config_.app.path; });
  // An application already in the folder goes straight to the alert, so its tile does not fade
  // away for nothing.
  if (already) {
    addToFolderOrAlert(folder);
    return;
  }
  withAnimation(0.18, [&] { isFolderMoveInAnimating_ = true; });
  // The fade takes 0.18 s. Compact mode waits exactly that long and the full grid 0.05 s more, so
  // the catalogue changes only when the tile is out of sight.
  const double delay = tileSettings().compactMode() ? 0.18 : 0.23;
  after(delay, [folder](DraggableAppButton& tile) { tile.addToFolderOrAlert(folder); });
}

void DraggableAppButton::addToFolderOrAlert(const Folder& given) {
  const bool already = std::any_of(given.apps.begin(), given.apps.end(),
                                   [&](const AppInfo& a) { return a.path == config_.app.path; });
  if (already) {
    kit::Alert alert;
    alert.style = kit::Alert::Style::informational;
    alert.messageText = kit::localized("DraggableAppButton", "App Already in Folder", "App already in folder alert title");
    QString message =
        kit::localized("DraggableAppButton", "'%@' is already in the folder '%@'.", "App already in folder alert message");
    // Each call fills the first placeholder that is left, so the application's name must come
    // before the folder's. Replacing all placeholders at once would put the same name in both.
    message.replace(message.indexOf(QStringLiteral("%@")), 2, config_.app.name);
    message.replace(message.indexOf(QStringLiteral("%@")), 2, given.name);
    alert.informativeText = message;
    alert.addButton(kit::localized("DraggableAppButton", "OK", "OK button"));
    alert.runModal();
    return;
  }
  AppManager& catalogue = tileCatalogue();
  // The change is opened before anything is altered, so that the history can keep the arrangement
  // from before.
  GridUndoHistory::shared().beginChange();
  Folder folder = given;
  folder.apps.append(config_.app);
  // The picture is made from the new list of applications, so it has to follow the append and
  // precede updateFolder().
  folder.icon = catalogue.makeFolderIcon(folder.apps, catalogue.loadHiddenApps());
  catalogue.updateFolder(folder, true);
  QList<AppInfo> apps = catalogue.apps();
  const qsizetype before = apps.size();
  const QUuid id = config_.app.id;
  apps.removeIf([&](const AppInfo& a) { return a.id == id; });
  // When the application is not in the main list there is nothing to lay out again; the folder has
  // already been updated.
  if (apps.size() == before) return;
  // At least 1, because the loop advances by this number and would never end with 0. Fifty
  // applications at 21 a page make pages of 21, 21 and 8.
  const int perPage = std::max(1, tilesPerPage());
  QList<QList<AppInfo>> pages;
  for (qsizetype i = 0; i < apps.size(); i += perPage) pages.append(apps.mid(i, perPage));
  catalogue.setApps(apps);
  catalogue.setPages(pages);
  AppGridPageStore& store = AppGridPageStore::shared();
  // A running page store lays its own arrangement over the evenly cut pages. While it is already
  // applying an order it is not called again from inside that work.
  if (store.isStarted() && !store.isApplyingOrder()) {
    store.syncAndApplyToAppManager();
  }
  // The list may now need fewer pages: going from 22 to 21 applications at 21 a page takes two
  // pages to one, and a current page of 1 would point past the end.
  catalogue.clampCurrentPage();
  catalogue.saveApps();
}

// ---------------------------------------------------------------------------------------------
// Hide, delete and Force Touch

void DraggableAppButton::hideThenPerform(std::function<void()> action) {
  // Folders and empty icons have no hiding animation, so their action runs before this returns.
  if (config_.app.isEmptyIcon || isFolderTile()) {
    action();
    return;
  }
  // A request that arrives during a running animation is dropped together with its action, so
  // nothing is hidden or removed twice.
  if (isFolderMoveInAnimating_ || isHideAnimating_) return;
  withAnimation(0.12, [&] { isHideAnimating_ = true; });
  const double delay = tileSettings().compactMode() ? 0.12 : 0.17;
  // Posted directly and not through after(), which would drop it with the tile: the action must
  // run even if the tile goes during the fade. Callers therefore capture copies and the catalogue,
  // never the tile.
  kit::mainQueue().after(delay, std::move(action));
}

void DraggableAppButton::showRemoveFailedAlert() {
  kit::Alert alert;
  alert.style = kit::Alert::Style::critical;
  alert.messageText = kit::localized("DraggableAppButton", "Error", "Error alert title");
  alert.informativeText =
      kit::localized("DraggableAppButton",
                     "Failed to remove '%@'. It may be a system app, an app from the App Store, or you may not have "
                     "permission to remove it for some other reasons.",
                     "Remove app error message")
          .replace(QStringLiteral("%@"), config_.app.name);
  alert.addButton(kit::localized("DraggableAppButton", "OK", "OK button"));
  alert.runModal();
}

bool DraggableAppButton::hasForceTouchSurface() const {
  if (config_.app.isEmptyIcon || isFolderTile()) return false;
  if (tileSettings().forceTouchAction() == ForceTouchAction::none) return false;
  return !tileCatalogue().currentlyOpenFolder();
}

void DraggableAppButton::performForceTouchAction() {
  const ForceTouchAction action = tileSettings().forceTouchAction();
  if (action == ForceTouchAction::none) return;
  // The press that triggered the action still has to be released, and that release must not count
  // as a tap.
  suppressNextTap_ = true;
  if (action == ForceTouchAction::hideApp) {
    if (services().suppressBackgroundCloseUntil) {
      // Keeps the background from closing the window for the next 0.35 s, counted on the media
      // clock.
      services().suppressBackgroundCloseUntil(kit::clock().mediaTime() + 0.35);
    }
    const QString path = config_.app.path;
    hideThenPerform([path, &catalogue = tileCatalogue()] { catalogue.toggleHidden(path); });
  } else {
    if (!AppManager::isSystemApp(config_.app) && config_.app.name != kTilefoldName) {
      confirmDelete();
    } else {
      showRemoveFailedAlert();
    }
  }
  after(kTapSuppression, [](DraggableAppButton& tile) { tile.suppressNextTap_ = false; });
}

std::shared_ptr<kit::Menu> DraggableAppButton::menuForEvent(const kit::Event&) {
  // The lifted copy has no menu. For a tile in its cell the model is built at each opening, so its
  // titles and enabled items match the state at that moment.
  if (config_.isOverlay) return nullptr;
  const auto& make = services().makeContextMenu;
  if (!make) return nullptr;
  return make(menuModel());
}

// ---------------------------------------------------------------------------------------------
// Gestures and subscriptions

void DraggableAppButton::installGestures() {
  std::weak_ptr<Impl> weak = d_;
  DraggableAppButton* self = this;
  // Wraps a handler of any signature so that it runs only while the tile's parts exist. The raw
  // `self` captured by the handlers is valid under that same test.
  auto guard = [weak](auto body) {
    return [weak, body](auto&&... args) {
      if (weak.lock()) body(std::forward<decltype(args)>(args)...);
    };
  };
  if (!config_.isOverlay) {
    // Global coordinates keep the translation and location independent of the tile's own position,
    // which can change while its page moves.
    d_->drag = std::make_shared<kit::DragGesture>(10, kit::CoordinateSpace::global);
    d_->drag->onChanged = guard([self](const kit::DragValue& v) { self->handleDragChanged(v.translation, v.location); });
    d_->drag->onEnded = guard([self](const kit::DragValue& v) { self->handleDragEnded(v.translation, v.location); });
    addGestureRecognizer(d_->drag);
  }
  d_->hold = std::make_shared<kit::LongPressGesture>(0.75, 25);
  // High priority lets a hold that is recognised win over the tap on the same press.
  d_->hold->setPriority(kit::GesturePriority::high);
  d_->hold->onEnded = guard([self] { self->enterEditModeByHold(); });
  addGestureRecognizer(d_->hold);
  d_->tap = std::make_shared<kit::TapGesture>(1);
  d_->tap->onEnded = guard([self](QPointF) { self->handleTap(); });
  addGestureRecognizer(d_->tap);
  // A press of infinite length never completes, so it serves only to report when pressing begins
  // and ends. Being simultaneous, it does not keep the hold, the tap or the drag from being
  // recognised.
  d_->pressTracker = std::make_shared<kit::LongPressGesture>(kit::LongPressGesture::infinite, 25);
  d_->pressTracker->setPriority(kit::GesturePriority::simultaneous);
  d_->pressTracker->onPressingChanged = guard([self](bool pressing) {
    pressBeganHandler(pressing, !self->config_.isOverlay, [self] { self->beginPress(); });
  });
  addGestureRecognizer(d_->pressTracker);
}

void DraggableAppButton::subscribe() {
  // Safe to call again, as setConfig() does: each part tests whether it is already registered, so
  // a second call adds only what is missing.
  std::weak_ptr<Impl> weak = d_;
  DraggableAppButton* self = this;
  // The update object lives in the tile's parts, which end with the tile.
  if (!d_->deferredUpdate) d_->deferredUpdate = DeferredTileUpdate::make([self] { self->update(); });
  // Holds the deferred update weakly, so a signal that arrives after the tile has gone does
  // nothing. Several signals before the next turn lead to a single update.
  auto scheduleUpdate = [deferred = std::weak_ptr<DeferredTileUpdate>(d_->deferredUpdate)] {
    if (auto update = deferred.lock()) update->schedule();
  };
  if (d_->observers.empty()) {
    kit::NotificationCenter& center = kit::notificationCenter();
    auto on = [&](const QString& name, std::function<void(const kit::Notification&)> handler) {
      d_->observers.push_back(center.addObserver(name, [weak, handler](const kit::Notification& n) {
        if (weak.lock()) handler(n);
      }));
    };
    on(IconPressNotification::released, [self](const kit::Notification&) { self->endMouseHold(); });
    on(IconPressNotification::dragged, [self](const kit::Notification&) { self->handlePressDragged(); });
    on(QStringLiteral("triggerAppButtonAnimation"),
       [self](const kit::Notification& n) { self->handleTriggerAnimation(n.userInfo); });
    on(QStringLiteral("ResetAppButtonState"), [self](const kit::Notification&) { self->resetButtonState(); });
    on(QStringLiteral("CancelDragDropDrag"), [self](const kit::Notification&) { self->cancelDragFromNotification(); });
    on(GridNotification::notificationBadgesChanged, [scheduleUpdate](const kit::Notification&) { scheduleUpdate(); });

    on(kUpdateIndicatorsChangedNotification, [scheduleUpdate](const kit::Notification&) { scheduleUpdate(); });
    on(kAppStoreProgressItemsChangedNotification, [scheduleUpdate](const kit::Notification&) { scheduleUpdate(); });
    d_->scheduleUpdate = scheduleUpdate;
    AppManager& catalogue = tileCatalogue();
    // These connections name no receiver object, so Qt cannot end them when the tile goes;
    // unsubscribe() disconnects each one.
    d_->connections.push_back(QObject::connect(&catalogue, &AppManager::objectWillChange, scheduleUpdate));
    d_->connections.push_back(QObject::connect(&catalogue, &AppManager::foldersChanged, scheduleUpdate));
    d_->connections.push_back(QObject::connect(&catalogue, &AppManager::currentlyOpenFolderChanged, scheduleUpdate));
    d_->connections.push_back(
        QObject::connect(&tileSettings(), &SettingsManager::settingChanged, scheduleUpdate));
    d_->connections.push_back(
        QObject::connect(&EmptyIconAppearance::shared(), &EmptyIconAppearance::isVisibleChanged, scheduleUpdate));
    // Starting from the present value keeps the first update() from taking a drag already under
    // way for a change.
    d_->lastDraggedAppId = catalogue.draggedAppId;
  }
  if (!d_->selectionObservation && services().observeSelection) {
    d_->lastHighlighted = isSelectionHighlighted();
    d_->selectionObservation = services().observeSelection([weak, self] {
      if (!weak.lock()) return;
      // The transform is renewed at every selection change, because hasLeftForSelection() can
      // shrink and hide a tile whose highlight stays the same.
      self->updateCellTransform();
      // The darkened picture is made again only when the highlight changed.
      if (self->d_->lastHighlighted != self->isSelectionHighlighted()) self->updateIconLayers();
    });
  }
  if (config_.launchZoom && !d_->observedEffects) {
    d_->observedEffects = config_.launchZoom;
    d_->effectsToken = const_cast<PageContentEffects*>(config_.launchZoom)->observe([weak, self] {
      if (weak.lock()) self->updateCellTransform();
    });
  }
}

void DraggableAppButton::unsubscribe() {
  // The notification centre belongs to the backend, so its tokens are merely dropped when there is
  // none.
  if (kit::hasBackend()) {
    for (kit::ObserverToken token : d_->observers) kit::notificationCenter().removeObserver(token);
  }
  d_->observers.clear();
  d_->selectionObservation.reset();
  d_->springObservation.reset();
  d_->springLook = nullptr;
  for (const QMetaObject::Connection& c : d_->connections) QObject::disconnect(c);
  d_->connections.clear();
  // The effects are reached through a plain pointer, so they must still exist when the tile is
  // destroyed or given other effects.
  if (d_->observedEffects) const_cast<PageContentEffects*>(d_->observedEffects)->removeObserver(d_->effectsToken);
  d_->observedEffects = nullptr;
  if (d_->escapeMonitor && kit::hasBackend()) kit::application().removeMonitor(*d_->escapeMonitor);
  d_->escapeMonitor.reset();
}

void DraggableAppButton::observeSpringLook() {
  // Only a folder tile in a cell shows the look; the lifted copy of a folder is not blinked.
  SpringFolderLook* look = !config_.isOverlay && isFolderTile() ? config_.springLook : nullptr;
  // The same look keeps its observation. This runs with every new configuration, and most often
  // nothing has changed here.
  if (look == d_->springLook) return;
  d_->springObservation.reset();
  d_->springLook = look;
  if (!look) return;
  std::weak_ptr<Impl> weak = d_;
  DraggableAppButton* self = this;
  d_->springObservation = look->observe([weak, self] {
    if (weak.lock()) self->applySpringLook();
  });
}

void DraggableAppButton::applySpringLook() {
  Impl& d = *d_;
  const double opacity = springOpacity();
  // Opacity is set directly on the two layers, which spares a full update at every step of a
  // blink. Only a different set of displayed applications asks for one.
  d.icon->setOpacity(opacity);
  d.folderFace.layer()->setOpacity(opacity);
  const std::optional<Folder> folder = resolvedFolder();
  if (!folder || !d.springLook) return;
  QStringList paths;
  for (const AppInfo& app : d.springLook->displayedApps(*folder)) paths << app.path;
  if (paths != d.shownFolderAppPaths && d.scheduleUpdate) d.scheduleUpdate();
}

void DraggableAppButton::viewDidMoveToWindow() {
  const bool nowOnScreen = window() != nullptr;
  if (nowOnScreen && !d_->onScreen) {
    // Flags left from an earlier stay on screen would keep the tile invisible, so they are cleared
    // before it is drawn.
    resetTransientFlags();
    runInstallPopIn();
    // The reporter needs the folder and the enabled state before it is told that the tile has
    // appeared.
    configureFrameReporter();
    d_->frameReporter.appeared();
  } else if (!nowOnScreen && d_->onScreen) {
    d_->frameReporter.disappeared();
  }
  d_->onScreen = nowOnScreen;
  update();
}

void DraggableAppButton::viewWillMoveToWindow(kit::Window* newWindow) {
  // The last frame on screen stays for the zoom of a folder whose tile has gone.
  if (!newWindow && window()) d_->frameReporter.reportFrame(convertRectTo(iconFrame(), nullptr));
  // Done while the tile is still in its window. A drag handed over to a spring-loaded folder goes
  // on without this tile and must not be ended with it.
  if (!newWindow && window() && !config_.isOverlay && isDragging_ && !isHandedToSpringDrag_ &&
      services().endDragOnDisappear) {
    services().endDragOnDisappear(*this);
  }
}

void DraggableAppButton::configureFrameReporter() {
  // Folder tiles of the full-screen grid report; compact mode and the lifted copy do not.
  const bool enabled = !config_.isOverlay && !tileSettings().compactMode();
  d_->frameReporter.configure(folderIdOfPath(config_.app.path), enabled);
}

void DraggableAppButton::runInstallPopIn() {
  if (config_.isOverlay) return;
  double duration = 0;
  const auto& consume = services().consumeAppearingTile;
  // A tile announced as newly appearing takes 0.18 s, one recently unhidden 0.12 s, and any other
  // tile shows at once.
  if (consume && consume(config_.app)) {
    duration = 0.18;
  } else if (tileCatalogue().isRecentlyUnhidden(config_.app.id)) {
    duration = 0.12;
  } else {
    return;
  }
  // The tile is first put at scale 0.65 and opacity 0 without animation, and the flag is lowered
  // one turn later. Raising and lowering it in the same turn would leave no starting point to grow
  // from.
  withoutAnimation([&] { isInstallAppearing_ = true; });
  afterMainTurn([duration](DraggableAppButton& tile) {
    tile.withAnimation(duration, [&] { tile.isInstallAppearing_ = false; });
  });
}

// ---------------------------------------------------------------------------------------------
// Look

void DraggableAppButton::buildLayers() {
  Impl& d = *d_;
  // Assigns only the TileLayers part of Impl; the rest of its members stay as they are.
  static_cast<TileLayers&>(d) = TileLayers::make();
  // The folder's miniature lies above its picture, so it shows on a classic folder picture as well
  // as on the glass plate.
  d.iconBox->insertSublayerAbove(d.folderFace.layer(), d.icon.get());
  d.progress.attach(*d.iconBox, *d.cell);
  layer()->addSublayer(d.cell);
  // The lifted copy gets no marker, so the flight's marker for an application stays unique to its
  // cell, and no Force Touch view.
  if (!config_.isOverlay) {
    d.marker = kit::View::make<AppLaunchIconMarkerView>(launchMarkerId());
    addSubview(d.marker);
  }
  d.deleteBadge = kit::View::make<TileDeleteBadgeView>();
  d.deleteBadge->setHidden(true);
  addSubview(d.deleteBadge);
  if (!config_.isOverlay) {
    // The view lives inside the tile: it never calls back into a tile that is gone.
    d.pressure = kit::View::make<PressureTrackingView>(
        [this] {
          if (hasForceTouchSurface()) performForceTouchAction();
        },
        tileSettings(), services().forceTouch);
    addSubview(d.pressure);
  }
}

QRectF DraggableAppButton::iconFrame() const {
  const LayoutInfo& l = config_.layout;
  const double S = l.iconSize;
  const bool hasTitle = !config_.app.isEmptyIcon;
  const double spacing = tileSettings().iconLabelSpacing();
  // The icon and title are centred together as one column. With a row of 140, an icon of 80,
  // spacing 6 and a title of 16 the column is 102 and the top (140 − 102) / 2 = 19. An empty icon
  // has no title, so the same row puts it at 30.
  const double column = hasTitle ? S + spacing + labelLineHeight(l.fontSize) : S;
  // On whole points, so that the icon's pixels land on whole device pixels.
  const double top = std::round((l.rowHeight - column) / 2);
  return {std::round((l.cellWidth - S) / 2), top, S, S};
}

QRectF DraggableAppButton::titleFrame() const {
  const LayoutInfo& l = config_.layout;
  const QRectF icon = iconFrame();
  const double spacing = tileSettings().iconLabelSpacing();
  // As wide as the cell rather than the icon, so a name may extend past the icon on both sides.
  // The rename field uses the same frame.
  return {0, icon.bottom() + spacing, l.cellWidth, labelLineHeight(l.fontSize)};
}

void DraggableAppButton::layout() {
  // Off screen there is no meaningful window position, so the reporter keeps the last one.
  if (window()) d_->frameReporter.reportFrame(convertRectTo(iconFrame(), nullptr));
  if (d_->marker) d_->marker->setFrame(iconFrame());
  if (d_->pressure) d_->pressure->setFrame(bounds());
  if (d_->renameField) d_->renameField->setFrame(titleFrame());
}

bool DraggableAppButton::isSelectionHighlighted() const {
  const auto& highlighted = services().isHighlighted;
  return !config_.isOverlay && highlighted && highlighted(config_.app.id);
}

bool DraggableAppButton::hasLeftForSelection() const {
  const auto& left = services().isDepartingOrFollowing;
  return !config_.isOverlay && left && left(config_.app.id);
}

void DraggableAppButton::updateCellTransform() {
  // A tile leaving its place shrinks to 0.65, which wins over the 1.1 of a pressed or animated
  // folder. Only folders grow when pressed; an application shows a press by its darkened picture.
  const double fold = (isFolderMoveInAnimating_ || isHideAnimating_ || hasLeftForSelection()) ? 0.65
                      : (isFolderTile() && (isPressed_ || config_.shouldAnimate)) ? 1.1
                                                                                   : 1.0;
  const double zoom = config_.launchZoom ? config_.launchZoom->launchZoomScale() : 1.0;
  const double install = isInstallAppearing_ ? 0.65 : 1.0;
  // The factors multiply: a hiding tile under a launch zoom of 1.2 gets 0.65 × 1.2 = 0.78. The
  // opacity below is a product as well, so a single zero hides the cell.
  const double k = fold * zoom * install;
  QTransform transform;
  transform.scale(k, k);
  d_->cell->setTransform(transform);
  const double opacity = (isInstallAppearing_ ? 0 : 1) *
                         ((isFolderMoveInAnimating_ || isHideAnimating_ || hasLeftForSelection()) ? 0 : 1) *
                         cellOpacity();
  d_->cell->setOpacity(opacity);
}

void DraggableAppButton::updateIconLayers() {
  Impl& d = *d_;
  const SettingsManager& settings = tileSettings();
  const LayoutInfo& l = config_.layout;
  const double S = l.iconSize;
  const QRectF iconRect = iconFrame();
  const double scale = tileScreenScale(*this);

  // Bounds and position are set instead of a frame because the box carries a scale; it grows and
  // shrinks about its centre.
  d.iconBox->setBounds(QRectF(0, 0, S, S));
  d.iconBox->setPosition(iconRect.center());
  {
    // The icon scale animates on its own curve (or not at all).
    const std::optional<double> duration = iconScaleAnimationDuration();
    kit::Transaction::Scope scope;
    if (duration) {
      kit::Transaction::setAnimationDuration(*duration);
      kit::Transaction::setAnimationTimingFunction(kit::TimingFunction::easeInEaseOut());
    } else {
      kit::Transaction::setDisableActions(true);
    }
    const double k = iconScale();
    d.iconBox->setTransform(QTransform::fromScale(k, k));
  }
  // A flying copy stands for the icon meanwhile. Only the icon box is hidden, so the title stays
  // where it is.
  d.iconBox->setOpacity(isLaunchFlightActive_ ? 0 : 1);

  // The picture.
  const AppInfo& app = config_.app;
  const bool light = prefersLightVariant(tileSettings());
  QImage source;
  if (app.isEmptyIcon) {
    source = EmptyIconAppearance::placeholderImage();
  } else {
    source = app.icon;
  }
  // Applications draw the bitmap made at the tile's pixel size (the sized cache is what the
  // rasterised-shadow path asks for; the plain path uses it too, so that a page draws bitmaps
  // at their size instead of scaling large icons down on the main thread). Until the bitmap
  // exists a placeholder drawing the source stands in, and the tile looks again shortly.
  const bool sized = !app.isEmptyIcon && !isFolderTile() && !app.path.isEmpty();
  // An icon of 80 on a screen of scale 2 is drawn with 160 pixels, and the corner radius of 12
  // becomes 24 pixels.
  const int pixels = int(std::lround(S * scale));
  // Folder pictures are drawn whole (they are the folder's plate); everything else is cut to
  // the rounded icon shape.
  const double radius = isFolderTile() ? 0 : kIconCornerRadius * scale;
  QImage picture = source;
  bool arrived = true;
  if (sized) {
    IconCache& cache = IconCache::sizedIcons();
    const int px = IconCache::pixelSize(S);
    if (std::optional<QImage> hit = cache.lookup(IconCache::sizedKey(app.path, px), source)) {
      picture = *hit;
    } else {
      arrived = false;
      requestSizedIcon(app.path, source, px, pixels, radius);
    }
  }
  if (arrived) d.sizedIconLooks = 0;
  // A bitmap that cannot be made (no source) is not waited for beyond two seconds.
  if (!arrived && !d.waitingForSizedIcon && d.sizedIconLooks < 60) {
    // Sixty looks a thirtieth of a second apart make up the two seconds. waitingForSizedIcon
    // allows one pending look at a time, so updates made for other reasons in between do not use
    // up the count.
    ++d.sizedIconLooks;
    d.waitingForSizedIcon = true;
    after(1.0 / 30, [](DraggableAppButton& tile) {
      // Lowered before update(), which may find the bitmap still missing and arrange the next
      // look.
      tile.d_->waitingForSizedIcon = false;
      tile.update();
    });
  }
  d.lastHighlighted = isSelectionHighlighted();
  // A held mouse and a selection darken the picture alike. isPressed_ plays no part here: it
  // drives the cell's scale, not the picture.
  const bool pressed = config_.isOverlay ? config_.overlayPressed : isMouseHeld_ || d.lastHighlighted;
  const QRectF box(0, 0, S, S);
  if (sized && !arrived && !pressed && config_.pageIndex != visiblePage()) {
    // Off the page in view, the source stands in until the bitmap arrives, fitted into the box
    // if it is drawn at all: the pages beside the current one make no pictures while they wait.
    picture = source;
  } else if (sized && !arrived) {
    // A placeholder, sampled from the source without filtering: a large icon is never scaled
    // down smoothly on the main thread.
    const std::tuple<qint64, int, bool> key{source.cacheKey(), pixels, pressed};
    if (d.placeholderKey != key || d.placeholder.isNull()) {
      d.placeholder = makeFinishedIcon(source, pixels, radius, pressed, false);
      d.placeholderKey = key;
    }
    picture = d.placeholder;
  } else {
    picture = finishedIcon(picture, pixels, radius, pressed);
  }
  // A download shows the picture grey and half transparent under its progress capsule.
  const bool downloading = d.progress.item() && !isFolderTile();
  if (downloading) picture = d.progress.greyedPicture(picture);
  d.progress.applyBar(S, scale, downloading);
  d.icon->setFrame(box);
  d.icon->setContents(picture);
  // The scale comes from the picture's longer side, so any size fits the box: 160 pixels in a box
  // of 80 give 2, a source of 512 gives 6.4. The lower limit of 1 avoids a division by zero.
  d.icon->setContentsScale(picture.isNull() ? pixels / std::max(S, 1.0)
                                            : std::max(picture.width(), picture.height()) / std::max(S, 1.0));
  const double emptyOpacity = EmptyIconAppearance::shared().isVisible() ? 0.3 : 0;
  // An empty icon is faint or invisible by its setting, a download has its own opacity, and
  // anything else follows the spring look, which is 1 except on a blinking folder.
  d.icon->setOpacity(app.isEmptyIcon ? emptyOpacity : downloading ? kDownloadingIconOpacity : springOpacity());
  const bool shadow = light && !app.isEmptyIcon && !isFolderTile() && !downloading;
  d.iconShadow->setHidden(!shadow);
  if (shadow) {
    d.iconShadow->setFrame(box);
    // The shadow layer is given the same picture, so its outline matches the icon, placeholder or
    // not.
    d.iconShadow->setContents(picture);
  }
  // A classic folder in compact mode casts its shadow under the light variant.
  const bool folderShadow = isFolderTile() && settings.compactMode() && light;
  d.icon->setShadowOpacity(folderShadow ? 0.15 : 0);
  d.icon->setShadowRadius(2.5);
  d.icon->setShadowOffset(QSizeF(1, 2));

  updateFolderFace(pressed, scale);

  applyAliasBadge(*d.alias, AliasBadgeOverlay::shows(app.isAlias, app.isEmptyIcon, settings.showAliasIcon()), S);

  // The notification badge, over the icon's top-trailing corner.
  const int count = app.isEmptyIcon ? 0 : badgeCount();
  d.badge->setHidden(count < 1);
  if (count >= 1) {
    // The badge is sized by the icon as shown, so it shrinks with a lifted icon. For S = 80 at
    // half scale B is 40, and the shift of 40 − 20 = 20 puts the badge on the corner of the
    // smaller, centred icon.
    const double B = iconScale() * S;
    const NotificationBadge model{count, B};
    double width = 0;
    const QImage image = model.render(scale, &width);
    // The badge's frame in the scaled icon's square, which is centred in the tile's square.
    const QRectF inIcon = model.frame(width);
    d.badge->setFrame(inIcon.translated(S / 2 - B / 2, S / 2 - B / 2));
    d.badge->setContents(image);
  }
}

void DraggableAppButton::updateFolderFace(bool pressed, double scale) {
  Impl& d = *d_;
  const std::optional<Folder> folder = isFolderTile() ? resolvedFolder() : std::nullopt;
  d.folderFace.layer()->setHidden(!folder);
  if (!folder) {
    // Without a folder the picture has to be shown again, as an earlier update with the glass
    // plate may have hidden it.
    d.icon->setHidden(false);
    return;
  }
  const SettingsManager& settings = tileSettings();
  FolderTileFace::Input face;
  // The spring look may show other applications than the folder now holds; without one, the
  // folder's own list is used.
  face.apps = config_.springLook ? config_.springLook->displayedApps(*folder) : folder->apps;
  d.shownFolderAppPaths.clear();
  for (const AppInfo& app : face.apps) d.shownFolderAppPaths << app.path;
  face.hiddenPaths = tileCatalogue().loadHiddenApps();
  face.iconSize = config_.layout.iconSize;
  face.glass = usesLiquidGlassFolderIconVariant(settings);
  face.expanded = isSpringExpandedFolder();
  face.emptyIconsVisible = EmptyIconAppearance::shared().isVisible();
  face.darkened = pressed;
  face.pixelScale = scale;
  d.folderFace.update(face);
  d.folderFace.layer()->setOpacity(springOpacity());
  // The glass plate takes the place of the folder's picture; a classic picture grows with an
  // expanded folder.
  kit::Transaction::Scope scope;
  // The exchange of plate and picture and the picture's scale happen at once, even when update()
  // runs inside an animation.
  kit::Transaction::setDisableActions(true);
  d.icon->setHidden(face.glass);
  const double k = face.expanded ? FolderTileFace::kExpandedBackgroundScale : 1;
  d.icon->setTransform(QTransform::fromScale(k, k));
}

void DraggableAppButton::update() {
  Impl& d = *d_;
  const SettingsManager& settings = tileSettings();
  const LayoutInfo& l = config_.layout;
  const QSizeF size = cellSize(l);
  const double scale = tileScreenScale(*this);

  // A change of the dragged tile (not its first value) may clear a stale drag.
  const std::optional<QUuid> dragged = tileCatalogue().draggedAppId;
  if (dragged != d.lastDraggedAppId) {
    d.lastDraggedAppId = dragged;
    handleDraggedAppChange(dragged);
  }

  // Repeated at every update, since the tile can come to show another folder and compact mode can
  // be switched while it is on screen.
  configureFrameReporter();
  d.cell->setBounds(QRectF(QPointF(), size));
  d.cell->setPosition(QPointF(size.width() / 2, size.height() / 2));
  {
    kit::Transaction::Scope scope;
    updateCellTransform();
  }

  // Selection plate.
  AppSelectionHighlight highlight;
  highlight.width = selectionPlateWidth();
  highlight.contentHeight = settings.iconLabelSpacing() + l.iconSize + labelLineHeight(l.fontSize);
  highlight.iconSize = l.iconSize;
  highlight.isSelected = config_.isSelected;
  highlight.icon = config_.app.icon;
  highlight.isPassive = config_.selectionIsPassive;
  highlight.blendsWithBackdrop = true;
  applySelectionPlate(*d.plate, highlight, size, settings.compactMode(), settings.macOSLauncherStyle(),
                      settings.isSystemAppearanceDark());

  {
    // The App Store progress of the application, or of a folder's applications.
    std::shared_ptr<AppStoreProgressItem> item;
    const MainGridTileServices& progress = services();
    if (!config_.app.isEmptyIcon) {
      if (isFolderTile()) {
        const std::optional<Folder> folder = resolvedFolder();
        if (folder && progress.folderProgressItem) item = progress.folderProgressItem(folder->apps);
      } else if (progress.progressItem) {
        item = progress.progressItem(config_.app);
      }
    }
    // Must come before updateIconLayers() and the title, which both read the followed item from
    // d.progress. Later progress changes come back through the deferred update.
    d.progress.follow(std::move(item), d.scheduleUpdate);
  }
  updateIconLayers();

  // Title (or the rename field in its place).
  const bool renaming = isShowingRenameField();
  const bool hasTitle = !config_.app.isEmptyIcon && !renaming;
  d.title->setHidden(!hasTitle);
  // Hidden by default, so a dot from an earlier state does not remain when neither of the calls
  // below shows it.
  d.titleDot->setHidden(true);
  if (hasTitle) {
    // An expanded folder and hidden names make the title transparent but keep it laid out.
    const double shown = isSpringExpandedFolder() ? 0 : settings.showsAppNames() ? 1 : 0;
    const std::optional<QString> folderName =
        isFolderTile() ? std::optional(config_.app.displayName()) : std::nullopt;
    // An answer of true means that progress text has taken the title's place; only otherwise is
    // the ordinary name drawn, with its update dot.
    if (!d.progress.applyLabel(*d.title, *d.titleDot, folderName, l.fontSize, l.cellWidth, titleFrame(), settings,
                               scale, shown)) {
      applyTileTitleWithDot(*d.title, *d.titleDot, config_.app.displayName(), indicatorKind(), l.fontSize,
                            l.cellWidth, titleFrame(), settings, scale, shown);
    }
  } else {
    d.progress.secondLineLayer()->setHidden(true);
  }
  updateRenameField();
  if (renaming && !d.escapeMonitor && kit::hasBackend()) {
    // Escape ends the rename also when the native control has the keys.
    std::weak_ptr<Impl> weak = d_;
    // Installed once per rename and removed when it ends, so the tile listens to keys only while
    // its field is up.
    d.escapeMonitor = kit::application().addLocalMonitor(
        kit::EventMasks::keyDown, [weak](const kit::Event& event) -> std::optional<kit::Event> {
          auto impl = weak.lock();
          // Keys other than Escape go on unchanged. Escape is swallowed after the cancel, so it
          // does not also close something behind the tile.
          if (!impl || !impl->renameField || event.keyCode != kit::KeyCode::escape) return event;
          if (impl->renameField->onCancel) impl->renameField->onCancel();
          return std::nullopt;
        });
  } else if (!renaming && d.escapeMonitor) {
    if (kit::hasBackend()) kit::application().removeMonitor(*d.escapeMonitor);
    d.escapeMonitor.reset();
  }

  // Delete badge of edit mode.
  const bool badge = showsDeleteBadge();
  d.deleteBadge->setHidden(!badge);
  if (badge) {
    std::weak_ptr<Impl> weak = d_;
    DraggableAppButton* self = this;
    DragDropDeleteBadge model{l.iconSize, QStringLiteral("xmark"), [weak, self] {
                                if (weak.lock()) self->deleteBadgeAction();
                              }};
    d.deleteBadge->configure(model, scale);
    // Over the icon area's top-leading corner, following the icon scale and the cell's scale.
    const QPointF origin = iconFrame().topLeft() + model.offset();
    d.deleteBadge->setFrame(QRectF(origin, QSizeF(model.diameter(), model.diameter())));
    double opacity = 1;
    bool hitTestable = true;
    if (config_.isOverlay) {
      opacity = config_.overlayBadgeHidden ? 0 : 1;
      // The copy's badge is only a picture, so a click on it cannot open the delete alert.
      hitTestable = false;
    } else if (isDragging_ && callOr(services().overlayIsDeleteBadgeHidden, false)) {
      opacity = 0;
      hitTestable = false;
    }
    // Set along with the opacity, because a badge faded to 0 would otherwise still take clicks.
    d.deleteBadge->setHitTestable(hitTestable);
    kit::Transaction::Scope scope;
    kit::Transaction::setAnimationDuration(0.08);
    kit::Transaction::setAnimationTimingFunction(kit::TimingFunction::easeOut());
    // The badge is a child view outside the cell layer, so the cell's opacity and the hiding
    // during a flight do not reach it and are multiplied in here.
    d.deleteBadge->layer()->setOpacity(opacity * cellOpacity() * (isLaunchFlightActive_ ? 0 : 1));
  }

  // Edit mode's wobble; never on the lifted copy.
  if (!config_.isOverlay) {
    // The wobble is tied to one application's identifier, so a tile given another one needs a new
    // modifier attached to the same icon box.
    if (!d.jiggle || d.jiggleAppId != config_.app.id) {
      d.jiggle = std::make_unique<JiggleAnimationModifier>(config_.app.id);
      d.jiggleAppId = config_.app.id;
      d.jiggle->attach(d.iconBox);
    }
    d.jiggle->setInputs(dragged, callOr(services().isJiggleModeActive, false));
  }

  if (d.marker) {
    // The identifier follows the application, which a new configuration can change while the view
    // stays; the flight finds the icon by it.
    d.marker->setMarkerId(launchMarkerId());
    d.marker->setFrame(iconFrame());
    // Only the application composition carries the marker.
    d.marker->setHidden(isFolderTile() || config_.app.isEmptyIcon);
  }
  setNeedsLayout();
}

