#pragma once
// The tile of the main grid: one application, folder tile or empty tile in a page cell, or (with
// `isOverlay`) the floating copy the drag overlay draws under the pointer. The tile draws its
// icon, badges and title, darkens on press, enters edit mode on a long hold, launches its
// application with the launch flight on a tap, opens folders, renames in place and carries the
// context-menu, hide, delete and Force Touch actions. Main thread only.
//
// The creator passes the inputs in `Config` and updates them with `setConfig`; everything else
// is the tile's own state, which starts fresh with each tile object.

#include "catalogue/app_info.h"
#include "grid/grid_layout_info.h"
#include "grid/icon_press_tracking.h"
#include "grid/tile_badges.h"
#include "grid/main_grid_tile_services.h"
#include "grid/tile_context_menus.h"
#include "kit/notification_center.h"
#include "kit/view.h"

#include <QDateTime>
#include <QMetaObject>
#include <QPointF>
#include <QSet>
#include <QString>
#include <QUuid>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AppManager;
class PageContentEffects;
class SettingsManager;
class SpringFolderLook;
struct Folder;

namespace kit {
class Menu;
}  // namespace kit


class TileLaunch;

class DraggableAppButton : public kit::View {
 public:
  struct Config {
    AppInfo app;
    LayoutInfo layout;
    int pageIndex = 0;
    int appIndex = 0;
    bool isOverlay = false;
    bool overlayShrunk = false;
    bool overlayBadgeHidden = false;
    bool overlayFolderMoveIn = false;
    bool overlayPressed = false;
    bool isSelected = false;
    // The selection is the search's automatic first result (not moved with the keys): the
    // launcher style's plate then shows a neutral tint instead of the accent colour.
    bool selectionIsPassive = false;
    bool shouldAnimate = false;
    const PageContentEffects* launchZoom = nullptr;  // the page's launch zoom; none: scale 1
    bool followsGestureEntrance = false;
    bool rasterizesShadows = false;
    // What the tile reaches of the subsystems around it, from the grid that makes it.
    std::shared_ptr<const MainGridTileServices> services;
    // How the tile's icon flies at a launch, from the grid that makes it; none: no flight.
    TileLaunch* launch = nullptr;
    // The catalogue and the settings of the grid the tile belongs to; null: those of the services.
    AppManager* catalogue = nullptr;
    SettingsManager* settings = nullptr;
    // What a spring-loaded drag shows on a folder tile (its blink, the applications it carries
    // out); null: the folder as stored, never dimmed.
    SpringFolderLook* springLook = nullptr;
  };

  explicit DraggableAppButton(Config config);
  ~DraggableAppButton() override;

  const Config& config() const { return config_; }
  // Takes new inputs; the tile's own state is kept.
  void setConfig(const Config& config);
  const AppInfo& app() const { return config_.app; }
  // The services of its Config (none: an idle record, for a tile made outside a grid).
  const MainGridTileServices& services() const;
  // What the tile reads and acts on: its grid's catalogue and settings, else the services' ones,
  // else the shared instances.
  AppManager& tileCatalogue() const;
  // The launch of its Config (none: an idle one, which plays no flight).
  TileLaunch& tileLaunch() const;
  SettingsManager& tileSettings() const;

  // The tile's size for a layout: the cell width by the row height.
  static QSizeF cellSize(const LayoutInfo& layout) { return {layout.cellWidth, layout.rowHeight}; }

  // --- Derived state
  bool isFolderTile() const;
  std::optional<Folder> resolvedFolder() const;
  int tilesPerPage() const;
  int rowsPerPage() const;
  int visiblePage() const;
  QPointF liftedSlotCenter(double originX, double originY) const;
  bool isSpringExpandedFolder() const;
  // A folder tile's icon dims while the folder's spring-loaded blink runs; 1 for other tiles.
  double springOpacity() const;
  double iconScale() const;
  // Seconds of the ease-in-out scale animation, none when the scale changes at once.
  std::optional<double> iconScaleAnimationDuration() const;
  double cellOpacity() const;
  int badgeCount() const;
  bool showsDeleteBadge() const;
  QString launchMarkerId() const;  // "TilefoldIcon-" + the UUID text
  // Drawn darkened for the multi-selection; shrunk away for a bulk action or a group drag.
  bool isSelectionHighlighted() const;
  bool hasLeftForSelection() const;
  // The width of the keyboard-selection plate.
  double selectionPlateWidth() const;
  // The update dot before the title; none for an empty tile.
  std::optional<UpdateIndicatorKind> indicatorKind() const;

  // --- State the gestures, the drag code and the actions change
  bool isPressed() const { return isPressed_; }
  void setPressed(bool pressed);
  bool isLaunchFlightActive() const { return isLaunchFlightActive_; }
  void setLaunchFlightActive(bool active);
  bool isMouseHeld() const { return isMouseHeld_; }
  bool isDragging() const { return isDragging_; }
  void setDragging(bool dragging);
  int dragSessionToken() const { return dragSessionToken_; }
  void setDragSessionToken(int token) { dragSessionToken_ = token; }
  bool suppressNextTap() const { return suppressNextTap_; }
  bool isFolderMoveInAnimating() const { return isFolderMoveInAnimating_; }
  bool isHideAnimating() const { return isHideAnimating_; }
  bool isInstallAppearing() const { return isInstallAppearing_; }
  void setInstallAppearing(bool appearing);
  IconPressHoldTimer& pressHoldTimer() { return pressHoldTimer_; }
  // The drag fields the drag code writes besides `isDragging` and the session token.
  bool dragWasCancelled() const { return dragWasCancelled_; }
  void setDragWasCancelled(bool cancelled) { dragWasCancelled_ = cancelled; }
  bool isHandedToSpringDrag() const { return isHandedToSpringDrag_; }
  void setHandedToSpringDrag(bool handed) { isHandedToSpringDrag_ = handed; }
  std::optional<int> dragStartGlobalIndex() const { return dragStartGlobalIndex_; }
  void setDragStartGlobalIndex(std::optional<int> index) { dragStartGlobalIndex_ = index; }
  std::optional<bool> dragStartedInDropMode() const { return dragStartedInDropMode_; }
  void clearDragStartedInDropMode() { dragStartedInDropMode_.reset(); }
  QPointF lastDragLocation() const { return lastDragLocation_; }

  // --- Drag bookkeeping
  void scheduleStateReset(double delay);
  void clearDragState();
  void resetTransientFlags();

  // --- Press, hold and delete
  void beginPress();
  void endMouseHold();
  void enterEditModeByHold();
  void deleteBadgeAction();
  void confirmDelete();

  // --- Gestures and notifications
  void handleDragChanged(QPointF translation, QPointF location);
  void handleDragEnded(QPointF translation, QPointF location);
  void handleTap();
  void handlePressDragged();
  void handleTriggerAnimation(const QVariantMap& userInfo);
  void handleDraggedAppChange(const std::optional<QUuid>& newValue);
  void resetButtonState();
  void cancelDragFromNotification();

  // --- Tap and launch
  void performTap();
  void startLaunchFlight();

  // --- Rename
  bool isShowingRenameField() const;
  QString renameDraft() const { return renameDraft_; }
  void setRenameDraft(const QString& text);
  void submitRename();
  void cancelRename();
  void renameFocusChanged(bool focused);

  // --- Context-menu actions
  MainGridAppStableContextMenu menuModel();
  void animateIntoFolder(const Folder& folder);
  void addToFolderOrAlert(const Folder& folder);

  // --- Hide, delete and Force Touch
  void hideThenPerform(std::function<void()> action);
  void showRemoveFailedAlert();
  bool hasForceTouchSurface() const;
  void performForceTouchAction();

  // --- Look
  // The icon's frame in the tile's coordinates.
  QRectF iconFrame() const;
  QRectF titleFrame() const;

  // View
  void layout() override;
  void update() override;
  void viewWillMoveToWindow(kit::Window* newWindow) override;
  void viewDidMoveToWindow() override;
  std::shared_ptr<kit::Menu> menuForEvent(const kit::Event& event) override;

 private:
  struct Impl;
  std::shared_ptr<Impl> d_;
  Config config_;
  void after(double seconds, std::function<void(DraggableAppButton&)> step);
  void afterMainTurn(std::function<void(DraggableAppButton&)> step);
  void withAnimation(double duration, const std::function<void()>& body);
  void withoutAnimation(const std::function<void()>& body);
  void installGestures();
  void subscribe();
  void unsubscribe();
  void buildLayers();
  void updateIconLayers();
  // A folder tile's mini-grid, on the glass plate or over the folder's picture.
  void updateFolderFace(bool pressed, double scale);
  // A folder tile follows the spring-loaded look: the dim at once (inside the blink's animation),
  // the miniature when the carried applications changed.
  void observeSpringLook();
  void applySpringLook();
  void updateCellTransform();
  void updateRenameField();
  void runInstallPopIn();
  void handleRenamingChanged();
  void configureFrameReporter();

  bool isPressed_ = false;
  bool isLaunchFlightActive_ = false;
  bool isMouseHeld_ = false;
  IconPressHoldTimer pressHoldTimer_;
  bool isDragging_ = false;
  int dragSessionToken_ = 0;
  std::optional<int> dragStartGlobalIndex_;
  QPointF lastDragLocation_;
  std::optional<bool> dragStartedInDropMode_;
  bool dragWasCancelled_ = false;
  bool isHandedToSpringDrag_ = false;
  bool suppressNextTap_ = false;
  bool isFolderMoveInAnimating_ = false;
  bool isHideAnimating_ = false;
  bool isInstallAppearing_ = false;
  QString renameDraft_;
  bool renameFocused_ = false;
  int edgeHoldSide_ = 0;
};
