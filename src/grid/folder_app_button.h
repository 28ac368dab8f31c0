#pragma once
// The tile of one application, or one empty tile, on a page of an open folder, or (with
// `isOverlay`) the lifted copy a folder drag moves under the pointer. It draws the icon with its
// alias arrow and notification badge and the title with its update dot, darkens while the mouse
// is held, and on a click launches its application through the catalogue with the launch flight,
// closing the launcher after the launch. Main thread only.
//
// The creator (the folder's page grid) passes the inputs in `Config` and updates them with
// `setConfig`; everything else is the tile's own state, which starts fresh with each tile.
// What it reaches of the subsystems around it comes in its TileEnvironment: the record it shares
// with the main grid's tiles, whose `folder` part only a folder's tile asks.

#include "catalogue/app_info.h"
#include "grid/app_tile_context_menu.h"
#include "grid/icon_press_tracking.h"
#include "grid/tile_badges.h"
#include "kit/view.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

// The metrics of an open folder's grid as its tiles read them, field for field the folder view's
// layout (points).
struct FolderTileLayout {
  double baseRowSpacing = 0;
  double spacing = 0;
  double columnSpacing = 0;
  double cellWidth = 0;
  double iconSize = 0;
  double fontSize = 0;
  double rowHeight = 0;
  double iconTextSpacing = 0;

  friend bool operator==(const FolderTileLayout&, const FolderTileLayout&) = default;
};

class FolderAppButton;
class FolderDragManager;
class FolderAppStableContextMenu;
struct Folder;
namespace kit {
class Menu;
class TextField;
}

class FolderAppButton : public kit::View {
 public:
  struct Config {
    AppInfo app;
    int appIndex = 0;  // among all the folder's apps across pages; compared with "globalIndex"
    std::function<void(const AppInfo&)> onAppRemove;
    std::function<void()> onAppLaunch;
    std::function<std::optional<QUuid>()> draggedAppId;  // the folder's drag state; none: no drag
    FolderDragManager* dragManager = nullptr;            // the folder's drag state the drag writes
    QList<AppInfo> folderApps;
    FolderTileLayout layout;
    bool isSelected = false;
    bool shouldAnimate = false;
    bool shouldRemove = false;
    bool isOnCurrentPage = true;
    bool deferHeavyInteractions = false;
    bool isOverlay = false;
    int pageIndex = 0;
    int slotIndex = 0;
  };

  static constexpr double kIconCornerRadius = 12;

  explicit FolderAppButton(Config config, TileEnvironment environment = {});
  ~FolderAppButton() override;

  const Config& config() const { return config_; }
  // The catalogue, settings and undo history the tile acts on.
  const TileEnvironment& environment() const { return environment_; }
  // Takes new inputs; the tile's own state is kept.
  void setConfig(const Config& config);
  const AppInfo& app() const { return config_.app; }
  static QSizeF cellSize(const FolderTileLayout& layout) { return {layout.cellWidth, layout.rowHeight}; }

  // --- Derived state
  QString displayName() const { return config_.app.displayName(); }
  QString launchMarkerId() const;  // "TilefoldIcon-" + the UUID text in upper case
  // Whole-tile scale and opacity of the remove, move-in, hide and fade-out animations.
  double actionScale() const;
  double actionOpacity() const;
  bool showsPressDarkening() const;
  // Shrunk away for a bulk action or as a follower of a group drag.
  bool hasLeftForSelection() const;
  bool showsAliasBadge() const;
  int badgeCount() const;  // 0 while no badge shows
  std::optional<UpdateIndicatorKind> indicatorKind() const;
  double selectionPlateWidth() const;
  bool showsDragGesture() const;

  // --- State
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
  void setSuppressNextTap(bool suppress) { suppressNextTap_ = suppress; }
  double launchScale() const { return launchScale_; }
  bool isOptionRemoveAnimating() const { return isOptionRemoveAnimating_; }
  bool isFolderMoveInAnimating() const { return isFolderMoveInAnimating_; }
  bool isHideAnimating() const { return isHideAnimating_; }
  void setActionAnimations(bool optionRemove, bool folderMoveIn, bool hide);
  IconPressHoldTimer& pressHoldTimer() { return pressHoldTimer_; }

  // --- Press and hold
  void pressBegan();
  void pressDragged();
  void pressReleased();
  void enterMouseDragDropMode();

  // --- Click and launch
  void tapped();
  void handleClick();
  void startLaunchFlight();
  void triggerKeyboardLaunch(const QVariantMap& userInfo);
  void playGrowingEntrance();
  void resetState();

  // The URL an in-folder application is launched by, and the security-scoped base folder whose
  // access the launch ends; none when access to that folder could not be started (the click then
  // ends without a launch).
  struct LaunchTarget {
    QUrl url;
    std::optional<QUrl> scopedBase;
  };
  static std::optional<LaunchTarget> launchTarget(const QString& appPath, const QString& homeFolder,
                                                  const std::function<std::optional<QUrl>()>& scopedFolderURL,
                                                  const std::function<bool(const QUrl&)>& startAccessing,
                                                  const std::function<void(const QString&)>& print);

  // --- Drag routing
  void dragGestureChanged(QPointF translation, QPointF location);
  void dragGestureEnded(QPointF translation, QPointF location);
  void cancelDrag();  // the drag was cancelled: the gesture's end does nothing
  // The current gesture was taken away (cancel, Dock drag, hand-off): its later changes are
  // ignored and its end only clears the flag.
  bool dragWasCancelled() const { return dragWasCancelled_; }
  void setDragWasCancelled(bool cancelled) { dragWasCancelled_ = cancelled; }
  // Drag-and-drop mode as the gesture's first change found it; none between gestures.
  std::optional<bool> dragStartedInDropMode() const { return dragStartedInDropMode_; }
  void clearDragStartedInDropMode() { dragStartedInDropMode_.reset(); }

  // --- Actions of the context menu, the delete badge and Force Touch. A change that follows an
  // action's animation holds nothing of the tile: it is made even when the tile has gone.
  FolderAppStableContextMenu menuModel();
  // Every folder but the open one, in catalogue order.
  QList<Folder> moveDestinations() const;
  void removeFromFolder();
  void requestNewFolder();
  void moveToFolderWithId(const QUuid& folderId);
  void moveToFolder(const Folder& folder);
  void moveToPreviousPage();
  void removeEmptyIcon();
  void hideApp();
  void beginRename();
  // The field in place of the title while the catalogue renames this tile's app.
  bool isShowingRenameField() const;
  kit::TextField* renameField() const;
  void confirmDelete();
  // Plays the hide look (an empty tile skips it), then runs `action`; refused while another
  // action animates.
  void playHideAnimation(std::function<void()> action);
  // Safari, system locations and the program's own tile never show the delete badge.
  static bool isProtectedApp(const AppInfo& app);
  bool showsDeleteBadge() const;
  void deleteBadgeTapped();
  bool hasForceTouchSurface() const;
  void handleForceClick();
  void deleteOrRefuse();

  // --- Look
  QRectF iconFrame() const;
  QRectF titleFrame() const;

  // View
  void layout() override;
  void update() override;
  void viewDidMoveToWindow() override;
  std::shared_ptr<kit::Menu> menuForEvent(const kit::Event& event) override;

 private:
  struct Parts;
  void after(double seconds, std::function<void(FolderAppButton&)> step);
  void withAnimation(double duration, const std::function<void()>& body);
  void withoutAnimation(const std::function<void()>& body);
  void installGestures();
  void subscribe();
  void unsubscribe();
  void updateIcon(double scale);
  void updateTitle(double scale);
  void updateRenameField();
  void print(const QString& line) const;
  // Starts an action's animation on its flag, and makes `change` after it plus 0.05 s; false
  // (nothing happens) while another action animates.
  bool animateThen(bool FolderAppButton::*flag, double duration, std::function<void()> change);
  void showDeleteFailedAlert(const QString& name, bool removal) const;

  Config config_;
  TileEnvironment environment_;
  std::shared_ptr<Parts> parts_;
  std::shared_ptr<int> life_ = std::make_shared<int>(0);  // delayed steps hold it weakly

  bool isPressed_ = false;
  bool isLaunchFlightActive_ = false;
  bool isMouseHeld_ = false;
  IconPressHoldTimer pressHoldTimer_;
  bool isOptionRemoveAnimating_ = false;
  bool isFolderMoveInAnimating_ = false;
  bool isHideAnimating_ = false;
  bool isDragging_ = false;
  int dragSessionToken_ = 0;
  bool suppressNextTap_ = false;
  double launchScale_ = 1.0;
  std::optional<bool> dragStartedInDropMode_;
  bool dragWasCancelled_ = false;
};
