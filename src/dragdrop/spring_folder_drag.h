#pragma once
// SpringFolderDrag: the spring-loaded drag. A tile drag resting on a folder arms its open (0.75 s,
// then the folder's blink); a drag that leaves an open folder arms its close (0.4 s); a drag that
// reaches another folder's button on the folders bar arms a take-over (0.03 s). When one fires,
// the controller takes the drag over from the tile drag: it ends the tile's gesture, watches the
// mouse itself, shows a copy of the icon moved from the copy thread, opens and closes folders
// under the pointer, finds drop targets and reflows the grids' previews until the drop, which
// fills or makes a folder, takes applications out of a folder or places them in a grid, each as
// one undo step. One controller for the run; main thread only. Every delayed step carries
// `transitionToken` or checks `isActive`, so a stale one does nothing.

#include "dragdrop/drag_overlay_model.h"
#include "dragdrop/spring_drag_copy_model.h"
#include "dragdrop/spring_folder_types.h"
#include "grid/grid_layout_info.h"
#include "kit/event.h"
#include "kit/event_monitor.h"
#include "kit/main_queue.h"
#include "kit/notification_center.h"
#include "layout/grid_page_layout.h"

#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

class AppGridPageStore;
class AppGroupDrag;
class AppManager;
struct MainGridTileServices;
class DragCopyDiagnostics;
class FolderDragOutGeometry;
class FolderSpringBlink;
class GridDragPreview;
class GroupDragFlights;
class SettingsManager;
class SpringDragCopyOverlay;
class SpringFolderTransit;

namespace kit {
class Window;
}

// What the spring-loaded drag reaches in subsystems built around it, one record per drag. An empty
// entry answers as an idle, absent piece would: no favourites row, no folders bar, no Dock, the
// pagers at rest.
struct SpringFolderDragPeers {
  // The favourites row, at a point of the main window's content (top-left origin). Whether the row
  // is on screen; the hover at a point, or cleared for none (true: the point is over the row); the
  // insertion index at a point; adding applications at an index (one undo step of its own).
  std::function<bool()> favoritesRowShown;
  std::function<bool(std::optional<QPointF>)> favoritesUpdateHover;
  std::function<std::optional<int>(QPointF)> favoritesInsertionIndex;
  std::function<void()> favoritesClearHover;
  std::function<void(const QList<AppInfo>&, int)> addFavorites;
  // The folders bar: the folder of the button at a window point; the highlighted button.
  std::function<std::optional<QUuid>(QPointF)> folderBarFolderId;
  std::function<void(std::optional<QUuid>)> setTargetedFolder;
  // The global input hub's flags.
  std::function<bool()> isDragDropModeActive;
  std::function<void(bool)> setIconDragSessionActive;
  std::function<void(bool)> setDragPagingActive;
  // The Dock: whether a drag may go there, and the drag out of an application.
  std::function<bool(bool dropMode)> canDragToDock;
  std::function<void(const AppInfo&, bool dropMode)> beginDockDragSession;
  // The pagers: the target of a running slide of the main grid and of the open folder, and
  // whether the main grid's pager is at rest.
  std::function<std::optional<int>()> mainSlideTarget;
  std::function<std::optional<int>()> folderSlideTarget;
  std::function<bool()> isMainPagerIdle;
  // Whether titles are shown under the icons (the flights' labels).
  std::function<bool()> showsAppNames;

  // The entries the composition root cannot fill yet, their subsystems not being built.
  static const QStringList& waitingEntries();
  QStringList unsetEntries() const;
};

class SpringFolderDrag {
 public:
  using Grid = SpringGrid;
  using Target = SpringTarget;
  using Handoff = SpringHandoff;
  using HandoffClosure = SpringHandoffClosure;

  // Null members: the shared objects.
  struct Environment {
    AppManager* catalogue = nullptr;
    SettingsManager* settings = nullptr;
    AppGridPageStore* pageStore = nullptr;  // null: the catalogue's
    GridDragPreview* mainPreview = nullptr;
    GridDragPreview* folderPreview = nullptr;
    DragOverlayModel* mainOverlay = nullptr;
    DragOverlayModel* folderOverlay = nullptr;
    DragOverlayModel* springOverlay = nullptr;
    FolderDragOutGeometry* geometry = nullptr;
    FolderSpringBlink* blink = nullptr;
    SpringFolderTransit* transit = nullptr;
    AppGroupDrag* groupDrag = nullptr;
    GroupDragFlights* flights = nullptr;
    DragCopyDiagnostics* trace = nullptr;
    // The copy's overlay, made on first need (empty: a SpringDragCopyOverlay).
    std::function<std::unique_ptr<SpringDragCopyOverlay>()> makeOverlay;
    // What the copy's tile reaches, as the grid's tiles do (none: an idle record).
    std::shared_ptr<const MainGridTileServices> copyTiles;
  };

  // Timings and sizes.
  static constexpr double kOpenArmDelay = 0.75;
  static constexpr double kCloseArmDelay = 0.4;
  static constexpr double kTakeOverDelay = 0.03;
  static constexpr double kAfterHandOffDelay = 0.02;
  static constexpr double kSettleDelay = 0.3;
  static constexpr double kFolderDwell = 0.06;
  static constexpr double kAppDwell = 0.09;
  static constexpr double kFastSampleAge = 0.05;
  static constexpr double kFastSpeed = 250;
  static constexpr double kEdgeInterval = 1.0;
  static constexpr double kRehoverAfterPageSwitch = 0.55;
  static constexpr double kBarRearmDistance = 20;
  static constexpr double kCloseDistance = 60;
  static constexpr double kCancelFade = 0.2;
  static constexpr double kCancelEnd = 0.22;
  static constexpr double kTargetDeparture = 0.18;
  static constexpr double kOutsideDeparture = 0.28 / 3;
  static constexpr double kCommitGap = 0.05;
  static constexpr double kGlide = 0.25;
  static constexpr double kGroupGlide = 0.34;
  static constexpr double kPlacementGap = 0.03;

  // The program's drag, over a record of its own that the composition root fills.
  static SpringFolderDrag& shared();
  // `peers` reaches the favourites row, the folders bar, the input hub, the Dock and the pagers;
  // it outlives the drag.
  explicit SpringFolderDrag(SpringFolderDragPeers& peers);
  SpringFolderDrag(SpringFolderDragPeers& peers, Environment environment);
  ~SpringFolderDrag();
  SpringFolderDrag(const SpringFolderDrag&) = delete;
  SpringFolderDrag& operator=(const SpringFolderDrag&) = delete;
  void setEnvironment(Environment environment);
  SpringFolderDragPeers& peers() const { return peers_; }

  // --- State others read
  bool isActive() const { return isActive_; }
  bool isOverlayPrepared() const { return isOverlayPrepared_; }
  const Grid& phase() const { return phase_; }
  const Grid& home() const { return home_; }
  const std::optional<AppInfo>& app() const { return app_; }
  const QStringList& memberPaths() const { return memberPaths_; }
  const std::optional<QString>& key() const { return key_; }
  QPointF pointer() const { return pointer_; }
  QPointF grabOffset() const { return grabOffset_; }
  double hoverReadyAt() const { return hoverReadyAt_; }
  int transitionToken() const { return transitionToken_; }
  const std::optional<QUuid>& openArmFolderId() const { return openArmFolderId_; }
  bool isOpenArmTimerRunning() const { return openArmTimer_ != 0; }
  bool isCloseArmed() const { return closeArmTimer_ != 0; }
  bool isTakeOverArmed() const { return takeOverTimer_ != 0; }
  const std::optional<Target>& target() const { return target_; }
  const std::optional<Target>& pendingTarget() const { return pendingTarget_; }
  int edgeSide() const { return edgeSide_; }
  bool hasEnteredFolder() const { return hasEnteredFolder_; }
  bool areBarTargetsArmed() const { return areBarTargetsArmed_; }
  SpringDragCopyModel& copy() { return copy_; }
  SpringDragCopyOverlay* overlay() const { return overlay_.get(); }
  bool hasMouseMonitor() const { return mouseMonitor_.has_value(); }
  // The main grid's latest layout; the main grid view writes it at each page layout.
  const std::optional<LayoutInfo>& mainGridLayout() const { return mainGridLayout_; }
  void setMainGridLayout(const LayoutInfo& layout) { mainGridLayout_ = layout; }

  // --- Arms, open and close
  void armSpringOpen(const QUuid& folderId, HandoffClosure handOff = {});
  void cancelOpenArm();
  void armSpringClose(HandoffClosure handOff = {});
  void cancelCloseArm();
  void armTakeOver(HandoffClosure handOff);
  void springOpen(const QUuid& folderId, HandoffClosure handOff = {});
  void springClose(HandoffClosure handOff = {});
  void takeOver(const HandoffClosure& handOff);
  void prepareOverlay(DragOverlayModel& model);
  void releaseOverlayIfIdle();

  // --- The session
  void start(const Handoff& handoff);
  void pointerMoved();
  void trackPointer();
  std::optional<kit::Event> handleMouseEvent(const kit::Event& event);

  // --- Tracking
  bool checkFavoritesRow();
  void trackMainGrid();
  void trackFolderGrid(const QUuid& folderId);
  bool checkDockZone();
  std::optional<Target> mainGridTarget(const DragOverlayModel::HostGeometry& g, const LayoutInfo& L, double x,
                                       double y);
  bool isOverOtherIcon(const DragOverlayModel::HostGeometry& g, const LayoutInfo& L, double x, double y) const;
  std::optional<Target> folderBarTarget(const QUuid& openFolderId);
  void offerTarget(const Target& target);
  void pendingTargetFired(const Target& target);
  void clearTarget(bool animated);
  void stopEdgeTimer();
  void setEdgeSide(int side);
  int folderEdgeSide(const DragOverlayModel::HostGeometry& g, double x, double band) const;
  void edgeTimerFired(int side);

  // --- Drop, cancel and end
  void drop();
  void cancelSession();
  void endSession(double delay);
  QList<AppInfo> memberApps() const;
  QStringList memberKeys(const QList<AppInfo>& apps) const;

  // --- Shared operations
  std::optional<DragOverlayModel::HostGeometry> folderHostGeometry() const;
  int viewedMainPage() const;
  int viewedFolderPage() const;
  // The centre of slot `i`'s icon of a page drawn with `g` and row height `h`; needs a column.
  static QPointF slotCenter(int i, const DragOverlayModel::HostGeometry& g, double h);
  // A tile key's application path: the key, or the part before a last "#" followed by digits only.
  static QString pathOfKey(const QString& key);
  // The dragged icon's centre relative to the rows of a grid drawn with `g`, and the rows' width.
  struct GridPoint {
    double x = 0;
    double y = 0;
    double rowWidth = 0;
  };
  static GridPoint gridPoint(QPointF iconCenter, const DragOverlayModel::HostGeometry& g);
  // The slot the icon points at and its side (0 left half, 1 right half, 2 off the icon band).
  struct HoverSlot {
    int slot = 0;
    int side = 0;
    friend bool operator==(const HoverSlot&, const HoverSlot&) = default;
  };
  static HoverSlot hoverSlot(const DragOverlayModel::HostGeometry& g, double x, double y, int rows, double rowOffset,
                             double rowHeight, double iconSize);
  // A host geometry the computations can use: at least one column.
  static bool isUsable(const std::optional<DragOverlayModel::HostGeometry>& g);

 private:
  struct CapturedDrop;

  AppManager& catalogue() const;
  SettingsManager& settings() const;
  AppGridPageStore& pageStore() const;
  GridDragPreview& mainPreview() const;
  GridDragPreview& folderPreview() const;
  DragOverlayModel& mainOverlay() const;
  DragOverlayModel& folderOverlay() const;
  DragOverlayModel& springOverlay() const;
  FolderDragOutGeometry& geometry() const;
  FolderSpringBlink& blink() const;
  SpringFolderTransit& transit() const;
  AppGroupDrag& groupDrag() const;
  GroupDragFlights& flights() const;
  DragCopyDiagnostics& trace() const;
  bool isCompact() const;
  double now() const;
  double iconLabelSpacing() const;
  FolderLayoutInfo folderLayoutOf(const LayoutInfo& layout) const;
  GridDragPreview& gridPreview() const;  // of the grid the session is over
  kit::Window* visibleMainWindow() const;
  QPointF readPointer() const;
  std::optional<QPointF> pointerInContent() const;
  bool isPointerFast() const;
  void ensureOverlay();
  void logState(const QString& label, bool followUps);
  QStringList describeState() const;

  // Open and close.
  void afterHandOff(std::function<void()> step);
  void endTileCopy();
  void prepareFolderPreview(const QUuid& folderId);
  void prepareMainPreview();
  void setTargetedFolder(std::optional<QUuid> folderId);

  // Drop.
  CapturedDrop captureDrop() const;
  void dropOnTarget(const Target& target);
  void commitTargetDrop(const Target& target, const CapturedDrop& captured);
  void makeFolderWithTarget(const Target& target, const CapturedDrop& captured);
  void moveMembersIntoFolder(const QUuid& folderId, const CapturedDrop& captured);
  void dropOutsideFolder(const QUuid& folderId);
  void fadeOutCopy();
  void holdCopy();
  void removeMouseMonitor();
  void finishGroup(bool dropped);
  QList<AppInfo> memberAppsOf(const Grid& home, const QStringList& paths) const;

  // Placement.
  void place(std::optional<QUuid> folderId);
  void morphCopyLayout(const FolderLayoutInfo& layout, double duration);
  void commitMainPlacement(const CapturedDrop& captured, const GridPageLayout& layout, int page);
  void commitFolderPlacement(const QUuid& folderId, const CapturedDrop& captured, const GridPageLayout& layout,
                             int page);
  void releaseFlights(const GridPageLayout& layout, int page, int slot, const DragOverlayModel::HostGeometry& g,
                      const FolderLayoutInfo& L, QPointF dest);

  kit::TimerId after(double seconds, std::function<void()> work);
  void cancel(kit::TimerId& timer);
  void withAnimation(double duration, bool easeOut, const std::function<void()>& change);

  SpringFolderDragPeers& peers_;
  Environment env_;
  std::optional<QUuid> openArmFolderId_;
  kit::TimerId openArmTimer_ = 0;
  HandoffClosure openArmHandOff_;
  kit::TimerId closeArmTimer_ = 0;
  HandoffClosure closeArmHandOff_;
  kit::TimerId takeOverTimer_ = 0;
  bool isOverlayPrepared_ = false;
  bool isActive_ = false;
  std::optional<AppInfo> app_;
  Grid home_;
  Grid phase_;
  bool dropMode_ = false;
  QPointF grabOffset_;
  QPointF pointer_;
  double hoverReadyAt_ = 0;
  std::optional<QString> key_;
  QStringList memberPaths_;
  std::optional<kit::MonitorToken> mouseMonitor_;
  std::optional<kit::ObserverToken> cancelObserver_;
  int transitionToken_ = 0;
  kit::TimerId edgeTimer_ = 0;
  int edgeSide_ = 0;
  bool hasEnteredFolder_ = false;
  QPointF folderOpenPointer_;
  bool areBarTargetsArmed_ = true;
  std::optional<Target> target_;
  std::optional<Target> pendingTarget_;
  kit::TimerId pendingTargetTimer_ = 0;
  SpringDragCopyModel copy_;
  std::unique_ptr<SpringDragCopyOverlay> overlay_;
  std::optional<LayoutInfo> mainGridLayout_;
  DragOverlayModel* tileCopy_ = nullptr;
  QPointF travelOrigin_;
  // Delayed work holds the controller weakly through this.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
