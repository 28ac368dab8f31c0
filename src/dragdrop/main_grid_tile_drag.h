#pragma once
// MainGridTileDrag: the drag of one main-grid tile from the gesture's first 10 points to the drop,
// behind the tile's beginDrag / updateDrag / completeDrag seams. It lifts the icon, tells the
// catalogue, the grid and the live preview that a drag is under way, finds the tile or folder
// under the lifted icon (dwell, lock after 0.15 s over a folder and 0.5 s over an application,
// the hover look), turns pages while the icon is held at a side edge (one a second), hands the
// application to the Dock in the band at the window's bottom, and on the release reorders,
// fills a folder or makes a new folder, each as one undo step. One drag at a time, on the main
// thread; every delayed step carries the tile's drag session token.

#include "catalogue/app_info.h"
#include "dragdrop/spring_folder_types.h"
#include "grid/grid_layout_info.h"
#include "kit/main_queue.h"
#include "layout/grid_page_layout.h"

#include <QHash>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

class AppGridPageStore;
class AppManager;
class DraggableAppButton;
class MainGridDragManager;
class SettingsManager;
struct MainGridDragPeers;
struct Folder;

namespace kit {
class View;
class Window;
}  // namespace kit

class MainGridTileDrag {
 public:
  struct Environment {
    AppManager* catalogue = nullptr;         // null: the shared catalogue
    SettingsManager* settings = nullptr;     // null: the shared settings
    AppGridPageStore* pageStore = nullptr;   // null: the catalogue's store
    MainGridDragManager* manager = nullptr;  // null: the shared manager
    std::function<bool()> isDragDropModeActive;
    std::function<void(bool)> setDragPagingActive;
    // The main grid's pager: no slide in flight; stop every slide at once.
    std::function<bool()> isMainPagerIdle;
    std::function<void()> resetMainPagerMotion;
    std::function<void(const QString&)> printLine;  // the standard output
    std::function<void(const QString&)> log;        // the session log
  };

  // A slot of the visible page the lifted icon points at, and which part of it: 0 the left
  // half, 1 the right half, 2 above or below the icon band.
  struct SlotHover {
    int page = 0;
    int slot = 0;
    int side = 0;
    friend bool operator==(const SlotHover&, const SlotHover&) = default;
  };

  // The drag under way; empty between drags.
  struct State {
    bool active = false;
    AppInfo app;
    LayoutInfo layout;
    int pageIndex = 0;
    bool startedInDropMode = false;
    int token = 0;
    bool isHoveringOverTarget = false;
    std::optional<AppInfo> targetAppUnderHover;
    std::optional<double> hoverStartTime;
    std::optional<AppInfo> lockedTarget;
    std::optional<AppInfo> pendingHoverCandidate;
    std::optional<double> pendingHoverStartTime;
    bool isOverFavoritesRow = false;
    int edgeHoldSide = 0;
    std::optional<GridPageLayout> original;
    QStringList keys;
    QString anchorKey;
    QHash<QString, AppInfo> itemsByKey;
    std::optional<SlotHover> slotHover;
  };

  // The lifted icon as the drag last set it. It outlives a drag, as the overlay's look does.
  struct LiftedIcon {
    std::optional<QUuid> appId;
    int baseIndexInPage = 0;
    QPointF dragOffset;
    bool isLifted = false;
    bool isIconShrunk = false;
    bool isDeleteBadgeHidden = false;
  };

  // The program's drag, over a record of its own that the composition root fills.
  static MainGridTileDrag& shared();
  // `peers` reaches the overlay, the preview, the selection and the bars; it outlives the drag.
  explicit MainGridTileDrag(MainGridDragPeers& peers);
  MainGridTileDrag(MainGridDragPeers& peers, Environment environment);
  ~MainGridTileDrag();
  // The composition root connects the shared drag to the input hub, the pager and the output.
  void setEnvironment(Environment environment) { env_ = std::move(environment); }
  MainGridDragPeers& peers() const { return peers_; }
  MainGridTileDrag(const MainGridTileDrag&) = delete;
  MainGridTileDrag& operator=(const MainGridTileDrag&) = delete;

  // The tile's gesture.
  void beginDrag(DraggableAppButton& tile, QPointF translation, bool startedInDropMode);
  void trackDrag(DraggableAppButton& tile, QPointF translation, QPointF location);
  void completeDrag(DraggableAppButton& tile);
  // "CancelDragDropDrag" reached the dragged tile, which has marked its drag cancelled.
  void cancelDrag();
  // The dragged tile left the view tree.
  void tileDisappeared(DraggableAppButton& tile);
  // The spring-loaded drag takes the tile's drag over: what it needs to go on, the tile drag
  // stepping aside. None while the tile is not dragging, was handed over already, or shows no
  // lifted icon.
  std::optional<SpringHandoff> handOffToSpring(DraggableAppButton& tile);

  const State& state() const { return s_; }
  const LiftedIcon& liftedIcon() const { return lifted_; }
  // The layout a drop now would commit, empty pages removed; none without a layout.
  std::optional<GridPageLayout> droppedLayout() const;

  // Geometry of a grid page (7 columns), in the page's coordinates.
  static QPointF slotCenter(const LayoutInfo& layout, int slot);
  // -1 at the left edge, +1 at the right edge, 0 between, for the icon of slot `baseIndex` moved by dx.
  static int edgeSide(const LayoutInfo& layout, int baseIndex, double dx);
  // The height of the band at the bottom of a window of that height that hands a drag to the Dock.
  static double dockBandHeight(double windowHeight);
  // The slot a lifted icon centre points at on a page of `rows` rows; none for a non-finite centre.
  static std::optional<SlotHover> slotUnder(const LayoutInfo& layout, QPointF center, int page, int rows);
  // Where `keys` land when dropped at the hover (the preview's reflow, done at once).
  static GridPageLayout movedLayout(const GridPageLayout& original, const QStringList& keys, const SlotHover& hover);

 private:
  AppManager& catalogue() const;
  SettingsManager& settings() const;
  AppGridPageStore& pageStore() const;
  MainGridDragManager& manager() const;
  DraggableAppButton* tile() const;
  bool isCompact() const;
  double now() const;

  // Start.
  void seedDragPreview(DraggableAppButton& tile);
  // Tracking.
  void evaluatePointer(QPointF offset);
  void rehover();
  void updateHover(QPointF offset);
  bool isOverTileIcon(QPointF offset) const;
  void updatePreviewHover(QPointF offset);
  void clearHoverState();
  std::optional<QPointF> liftedCenter(QPointF offset) const;
  QList<std::pair<int, AppInfo>> shownItems(int page) const;
  bool skipsAsGroupMember(const AppInfo& item) const;
  std::optional<AppInfo> tileUnderIcon(QPointF offset) const;
  std::optional<Folder> folderBarFolderUnderIcon(QPointF offset) const;
  std::optional<Folder> folderForTile(const AppInfo& tile) const;
  std::optional<Folder> hoveredFolder(const AppInfo& tile) const;
  void startHoverTimer();
  void clearPendingHover();
  void pendingHoverTimerFired(const QUuid& candidateId, QPointF offset);
  void showHoverLook(const AppInfo& target);
  void endHoverLook();
  void shrinkLiftedIcon();
  void cancelPendingLiftEffects();
  void setLook(bool shrunk, bool badgeHidden, double duration);
  void moveLifted(bool lifted, QPointF offset, double duration);
  void dropHoverFields();
  // Edges and the Dock.
  void updateEdgeHold(QPointF offset);
  void edgeHoldFired(int side);
  void followShownPage();
  void cancelEdgeHold();
  void updateDockHandOver(DraggableAppButton& tile);
  bool canDragToDock() const;
  void handToDock(DraggableAppButton& tile, kit::Window& window);
  // Drop.
  void scheduleFolderDrop(DraggableAppButton& tile, std::function<void()> action);
  void dropIntoFolder(const std::optional<GridPageLayout>& layout, const Folder& folder);
  void dropOntoApp(std::optional<GridPageLayout> layout, const QString& targetKey, const AppInfo& target,
                   std::optional<GridPosition> targetPosition);
  void finishReorderDrop(DraggableAppButton& tile);
  void commitReorderDrop(DraggableAppButton& tile, bool changed, const std::optional<GridPageLayout>& dropped,
                         int emptyPagesBefore, int landingPage, bool wasGroup);
  QList<AppInfo> draggedApps() const;
  std::optional<GridPageLayout> shownLayout() const;
  void endOverlayDrag(const QUuid& id);
  void resetPreview();
  // Ends the drag state this object keeps (timers, hover, preview hover); the lifted icon stays.
  void endState();

  kit::TimerId after(double seconds, std::function<void()> work);
  void cancel(kit::TimerId& timer);

  MainGridDragPeers& peers_;
  Environment env_;
  State s_;
  LiftedIcon lifted_;
  std::weak_ptr<kit::View> tile_;
  DraggableAppButton* tileRaw_ = nullptr;
  kit::TimerId hoverTimer_ = 0;
  kit::TimerId pendingHoverTimer_ = 0;
  kit::TimerId shrinkWork_ = 0;
  kit::TimerId badgeWork_ = 0;
  kit::TimerId edgeHoldTimer_ = 0;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
