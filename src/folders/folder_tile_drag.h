#pragma once
// FolderTileDrag: the drag of one tile inside an open folder, behind the folder tile's
// beginDrag / continueDrag / completeDrag seams. It lifts the icon into the folder's drag
// overlay, lets the folder's live preview make room, turns the folder's pages while the icon is
// held at a side of the box (one a second), offers the drag to the spring-loaded drag once the
// icon has left the box, hands the application to the Dock from below the box, and on the
// release either lands the icon at its new place (one undo step, the folder's layout committed)
// or, outside the box or at its side, takes the application out of the folder. One drag at a
// time, on the main thread; every delayed step carries the tile's drag session token.

#include "catalogue/app_info.h"
#include "grid/folder_app_button.h"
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
class AppGroupDrag;
class AppManager;
class AppMultiSelection;
class DragOverlayModel;
class FolderDragManager;
class FolderDragOutGeometry;
class GridDragPreview;
class GroupDragFlights;
class SettingsManager;
struct FolderTileServices;

namespace kit {
class NotificationCenter;
class Window;
}  // namespace kit

// What a drag that leaves the folder hands to the spring-loaded drag.
struct FolderDragHandoff {
  AppInfo app;
  QStringList memberPaths;
  QUuid homeFolderId;
  QPointF copyCenter;  // the lifted icon's centre, window coordinates
  FolderTileLayout layout;
  bool iconShrunk = false;
  bool dropMode = false;
};

// What the folder drag reaches in pieces built around it, one record per drag. Empty entries answer as an idle,
// absent piece would: no spring-loaded drag takes over, no folders-bar button is under the
// pointer, the Dock is not offered.
struct FolderTileDragPeers {
  using Handoff = std::function<std::optional<FolderDragHandoff>()>;
  // The spring-loaded drag: closing the folder under a drag that left it (after `delay`), taking
  // a drag over onto another folder's button, cancelling both.
  std::function<void(double delay, Handoff)> armSpringClose;
  std::function<void()> cancelSpringClose;
  std::function<void(double delay, Handoff)> armTakeOver;
  // Drops a pending take-over and releases the spring drag's overlay when it is idle.
  std::function<void()> cancelTakeOver;
  // The folders bar of the compact window: the folder of the button under a window point.
  std::function<std::optional<QUuid>(QPointF)> folderBarFolderId;
  // The Dock: whether a drag may go to it, and the system drag that carries the application
  // (true when it started).
  std::function<bool(std::optional<bool> dropMode)> canDragToDock;
  std::function<bool(FolderAppButton&, const AppInfo&, std::optional<bool> dropMode)> beginDockDragSession;

  // The entries the composition root cannot fill yet, their subsystems not being built.
  static const QStringList& waitingEntries();
  QStringList unsetEntries() const;
};

class FolderTileDrag {
 public:
  struct Environment {
    AppManager* catalogue = nullptr;  // null members: the shared objects
    SettingsManager* settings = nullptr;
    AppGridPageStore* pageStore = nullptr;  // null: the catalogue's store
    GridDragPreview* preview = nullptr;
    DragOverlayModel* overlay = nullptr;
    FolderDragOutGeometry* geometry = nullptr;
    AppMultiSelection* selection = nullptr;
    AppGroupDrag* groupDrag = nullptr;
    GroupDragFlights* flights = nullptr;
    kit::NotificationCenter* notifications = nullptr;
    // The global input hub's drag paging flag.
    std::function<void(bool)> setDragPagingActive;
    // The folder pager of the presentation: the target of its running slide, whether it is at
    // rest, and stopping it.
    std::function<std::optional<int>()> activeSlideTarget;
    std::function<bool()> isFolderPagerIdle;
    std::function<void()> resetFolderPagerMotion;
    std::function<void(const QString&)> log;
  };

  // The drag under way; empty between drags.
  struct State {
    bool active = false;
    AppInfo app;
    FolderTileLayout layout;
    int pageIndex = 0;
    int token = 0;
    std::optional<QUuid> folderId;
    FolderDragManager* manager = nullptr;
    bool isHandedToSpringDrag = false;
    int edgeHoldSide = 0;
    bool didFolderEdgePageSwitch = false;
    QPointF lastDragGlobalPoint;
    bool isFolderDockArmed = false;
    std::optional<GridPageLayout> original;
    QStringList keys;
    QString anchorKey;
    QHash<QString, AppInfo> itemsByKey;
  };

  // The program's drag, over a record of its own that the composition root fills.
  static FolderTileDrag& shared();
  // `peers` reaches the spring-loaded close, the take-over, the folders bar and the Dock drag; it
  // outlives the drag.
  explicit FolderTileDrag(FolderTileDragPeers& peers);
  FolderTileDrag(FolderTileDragPeers& peers, Environment environment);
  ~FolderTileDrag();
  FolderTileDrag(const FolderTileDrag&) = delete;
  FolderTileDrag& operator=(const FolderTileDrag&) = delete;
  void setEnvironment(Environment environment) { env_ = std::move(environment); }
  FolderTileDragPeers& peers() const { return peers_; }
  // Connects the folder tiles' drag members of `tiles` to this drag.
  void installTileServices(FolderTileServices& tiles);

  // The tile's gesture (translation in points, location on the screen).
  void beginDrag(FolderAppButton& tile, QPointF translation, QPointF location);
  void continueDrag(FolderAppButton& tile, QPointF translation, QPointF location);
  void completeDrag(FolderAppButton& tile, QPointF translation, QPointF location);
  // "CancelDragDropDrag" reached the dragged tile.
  void cancelDrag(FolderAppButton& tile);
  // The dragged tile left the view tree.
  void tileDisappeared(FolderAppButton& tile);
  // The spring-loaded drag takes the drag over; none while it cannot.
  std::optional<FolderDragHandoff> handOffDrag();
  // The context menu's move of the tile's application one page forward (+1) or back (-1).
  void moveApps(const FolderAppButton& tile, int delta);

  const State& state() const { return s_; }
  bool hasEdgeHoldTimer() const { return edgeHoldTimer_ != 0; }
  bool hasDockHoldTimer() const { return dockHoldTimer_ != 0; }

  // Geometry of a folder page (7 columns), in the page's coordinates.
  static QPointF slotCenter(const FolderTileLayout& layout, int slot);
  // The edge band at the box's sides: a quarter cell, at least 20 points.
  static double edgeBand(const FolderTileLayout& layout);
  // The Dock's zone at the bottom of a window of that height and the band in it that commits.
  struct DockZone {
    double zone = 0;
    double commitBand = 0;
  };
  static DockZone dockZone(double windowHeight);

 private:
  AppManager& catalogue() const;
  SettingsManager& settings() const;
  AppGridPageStore& pageStore() const;
  GridDragPreview& preview() const;
  DragOverlayModel& overlay() const;
  FolderDragOutGeometry& geometry() const;
  AppMultiSelection& selection() const;
  AppGroupDrag& groupDrag() const;
  GroupDragFlights& flights() const;
  kit::NotificationCenter& notifications() const;
  FolderAppButton* tile() const;
  bool isCompact() const;
  int rows() const;
  double columnStride() const;
  double rowStride() const;
  int visiblePage() const;

  void seedPreview(FolderAppButton& tile, const QUuid& folderId);
  void seedFlights(const AppInfo& app);
  void trackDrag(QPointF translation, QPointF location);
  void rehover();
  void updateEdgeHold(QPointF translation, QPointF location);
  int edgeSide(QPointF translation, QPointF location) const;
  void edgeHoldTick(int side);
  void cancelEdgeHold();
  void armDockBelowBox(double y);
  bool tryDockDrag();
  void disarmDockBelowBox();
  kit::Window* launcherWindow() const;
  void landInFolder();
  void removeFromFolder();
  void endLandedDrag(bool changed, const std::optional<GridPageLayout>& layout, int emptyPagesBefore, int landingPage,
                     bool wasGroup);
  void scheduleOverlayRelease(double delay);
  void clearManager();
  void setDockActivationVisible(bool visible);
  void withAnimation(double duration, bool easeOut, const std::function<void()>& change);

  kit::TimerId after(double seconds, std::function<void()> work);
  void cancel(kit::TimerId& timer);

  FolderTileDragPeers& peers_;
  Environment env_;
  State s_;
  std::weak_ptr<kit::View> tile_;
  FolderAppButton* tileRaw_ = nullptr;
  int serial_ = 0;  // counts drags: a delayed step of an earlier drag leaves a newer one's state alone
  kit::TimerId edgeHoldTimer_ = 0;
  kit::TimerId dockHoldTimer_ = 0;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
