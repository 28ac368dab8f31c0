#pragma once
// What the open folder's view reaches in subsystems that are built later: the layered folder
// zoom, the first click into a just-opened box, the tile drags with their preview and lifted
// icon, the drag-out geometry, the multi-selection, spring-loaded drags and the Dock. Until a
// subsystem fills its entries the answers are those of an idle program: no drag, no preview, no
// selection, nothing to hand back.

#include "grid/grid_layout_metrics.h"
#include "kit/event.h"
#include "kit/event_monitor.h"
#include "kit/gesture.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QUuid>
#include <functional>
#include <optional>

// One open or close of the layered folder zoom, in the host view's coordinates (the tile frame
// and the grid anchor in the window content view's).
struct FolderZoomGeometry {
  QRectF tileFrame;
  QRectF boxFrame;
  QPointF gridAnchor;
  double gridScale = 1;
  QList<QRectF> previewCells;
  double folderIconSize = 0;
  double boxCornerRadius = 34;
  double collapsedBoxScale = 0.8;
  bool startsFromTile = false;

  friend bool operator==(const FolderZoomGeometry&, const FolderZoomGeometry&) = default;
};

// The layered zoom of folders, as the folder view and the main grid use it. Its implementation
// comes with the folder-opening work; until then the grid asks for the view's own zoom, and
// tests stand in a recording double.
class FolderZoomTransition {
 public:
  enum class Phase { idle, opening, open, closing };

  virtual ~FolderZoomTransition() = default;

  virtual Phase phase() const = 0;
  // A prepared folder's open waits for the click; an open meanwhile only records its geometry.
  virtual bool isOpenHeld() const = 0;
  virtual void setOpenHeld(bool held) = 0;
  virtual std::optional<FolderZoomGeometry> takeHeldGeometry() = 0;
  virtual void open(const FolderZoomGeometry& geometry) = 0;
  // Starts the closing zoom; the token of the close, or none when nothing was animated. The
  // landing time is `closeLandsAt`, never the token.
  virtual std::optional<int> close(const std::optional<FolderZoomGeometry>& geometry, bool skipPreviewPairing,
                                   std::function<void()> onCloseLanded) = 0;
  // Media time at which the running close lands.
  virtual double closeLandsAt() const = 0;
  virtual void showOpenWithoutAnimation() = 0;
  virtual void reset() = 0;
  // Keeps the zoom's container drawing for `seconds` (page changes right after an open).
  virtual void keepRendering(double seconds) = 0;
};

// The first click into a just-opened box: the box rectangle it tests against, written by the
// folder view; its monitor is installed by the main grid when a folder is shown. A quick click
// outside the box after the click that opened it is reported by the platform as a double click;
// it reaches the views as the single click it is, and so does its mouse-up.
struct FolderFirstClick {
  std::optional<kit::MonitorToken> monitor;
  bool isArmed = false;
  bool rewritesMouseUp = false;
  QRectF boxFrame;

  // Whether the launcher shows in compact mode now, as the monitor reads it.
  std::function<bool()> compactMode;

  // Installs the monitor once (left mouse-down and mouse-up) and examines the next mouse-down.
  void arm();
  // The event to deliver in place of `event`.
  kit::Event rewriteEvent(const kit::Event& event, bool compactMode);

  static FolderFirstClick& shared();
};

// The folder's part of a spring-loaded drag's reflow preview.
struct FolderDragPreviewInfo {
  QUuid folderId;
  bool shownIsMultiPage = false;
  int shownFirstPageCount = 0;
};

// The page host of the open folder as a drag out of it needs it.
struct FolderDragOutHost {
  QRectF overlayHostGlobal;
  double cellWidth = 0;
  double columnStride = 0;
  double rowStride = 0;
  FolderLayoutInfo folderLayout;
};

struct FolderViewSeams {
  // The zoom (null: none; the view then never asks for the layered zoom's work).
  std::function<FolderZoomTransition*()> zoomTransition;

  // GlobalEventManager: drag-and-drop mode and leaving it, an icon drag session, cancelling an
  // icon drag (true when one was cancelled).
  std::function<bool()> isDragDropModeActive;
  std::function<void()> exitDragDropMode;
  std::function<bool()> isIconDragSessionActive;
  std::function<bool()> cancelIconDrag;

  // GridDragPreview of the folder: it holds the layout from before a drag.
  std::function<bool()> folderDragPreviewHoldsOriginalLayout;
  // SpringFolderDrag over a folder grid, with the folder preview it shows (none: no such drag).
  std::function<std::optional<FolderDragPreviewInfo>()> springFolderDragPreview;
  // DragOverlayModel of the folder: the page of the lifted tile (none: nothing lifted).
  std::function<std::optional<int>()> folderDragOverlayPage;
  // FolderDragOutGeometry: the page host, the keep zone, and the host's frame as last published
  // (a null rectangle when none was).
  std::function<void(const FolderDragOutHost&)> publishDragOutHost;
  std::function<void(const QRectF&)> publishKeepZone;
  std::function<QRectF()> overlayHostGlobal;
  // FolderDragOutGeometry: the overlay's frame in global coordinates; the reset of keep zone, page
  // host and layout when the folder goes away.
  std::function<void(const QRectF&)> publishWindowBounds;
  std::function<void()> resetDragOutGeometry;
  // DragOverlayModel of the folder: ends the drag of the lifted tile, if one is lifted.
  std::function<void()> endFolderOverlayDrag;
  // GridDragPreview of the folder: its page count while it previews a reflow.
  std::function<std::optional<int>()> folderDragPreviewPageCount;
  // GridDragPreview of the folder: accepts an existing page, and for a multi-page preview one past
  // the last, which it adds as a provisional page (none: existing pages only).
  std::function<bool(int page)> ensureFolderDragPreviewPage;
  // GridDragPreview of the folder: the paging facts it asks the folder view for.
  std::function<void(std::function<int()> viewedPage, std::function<bool()> isPagingInFlight,
                     std::function<bool()> isOpenWorkPending)>
      installFolderDragPreviewHooks;

  // GlobalEventManager: system uptime of the last keyboard navigation (idle: never), and its
  // record by the folder's key handler.
  std::function<double()> lastKeyboardNavigationUptime;
  std::function<void(double)> setLastKeyboardNavigationUptime;

  // Dock: a folder is closing; the Dock goes back to its own state.
  std::function<void()> folderWillClose;
  std::function<void()> handDockBack;

  static FolderViewSeams& shared();
};
