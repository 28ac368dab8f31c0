#pragma once
// What the open folder's view reaches in subsystems that are built later: the layered folder
// zoom, the tile drags with their preview and lifted icon, the drag-out geometry, spring-loaded
// drags, the input hub and the Dock. The composition root hands each folder view the record it
// fills; an empty entry answers as an idle program would: no drag, no preview, nothing to hand
// back.

#include "folders/folder_zoom.h"
#include "grid/grid_layout_metrics.h"

#include <QPointF>
#include <QRectF>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

// The folder's part of a spring-loaded drag's reflow preview.
struct MainGridTileServices;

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

struct FolderViewServices {
  // The zoom (null: none; the view then never asks for the layered zoom's work).
  std::function<FolderZoomTransition*()> zoomTransition;

  // What the folder's tiles reach of the subsystems around them, the record the main grid's
  // tiles share; its keyboard launch holds and closes the launcher through it (null: an idle record).
  std::shared_ptr<const MainGridTileServices> tiles;

  // GlobalEventManager: drag-and-drop mode, its changes (the subscription returns what ends it)
  // and leaving it, an icon drag session, cancelling an icon drag (true when one was cancelled).
  std::function<bool()> isDragDropModeActive;
  std::function<std::function<void()>(std::function<void(bool)> changed)> observeDragDropMode;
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
};
