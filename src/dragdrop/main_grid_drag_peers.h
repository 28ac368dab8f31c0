#pragma once
// What the main-grid tile drag needs of the pieces that sit around it: the live reorder preview,
// the lifted icon's overlay, the multi-selection, the spring-loaded folders, the favourites row,
// the folders bar and the Dock, one record per drag. The composition root fills the program's
// drag's record, each subsystem's entries from its wiring; an empty entry answers as an idle, absent piece would, and the drag still reorders, makes folders,
// fills folders and turns pages on its own.

#include "catalogue/app_info.h"
#include "dragdrop/spring_folder_types.h"
#include "layout/grid_page_layout.h"

#include <QHash>
#include <QList>
#include <QPointF>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <optional>
#include <utility>

class DraggableAppButton;
struct Folder;

// What a new drag hands to the live preview.
struct DragPreviewSeed {
  GridPageLayout original;         // the main layout from before the drag
  QStringList keys;                // the dragged keys, in layout order
  QString anchorKey;               // the key of the tile under the pointer
  int sourcePage = 0;
  QHash<QString, AppInfo> itemsByKey;
  std::function<void()> rehover;   // evaluates the pointer again (after a reflow or a page turn)
};

// A group drag under way, as the multi-selection holds it.
struct TileGroupDrag {
  QUuid anchorId;
  QSet<QUuid> memberIds;
  QStringList memberPaths;
};

struct MainGridDragPeers {
  // The live reorder preview of the main grid (its reorder timer, speed gate and reflow).
  std::function<void(const DragPreviewSeed&)> seedPreview;
  std::function<void()> samplePointer;
  std::function<bool()> pointerIsFast;  // over 250 points per second, sampled in the last 0.05 s
  std::function<void(int page, int slot, int side)> updatePreviewHover;
  std::function<void()> cancelReorderTimer;
  std::function<void()> commitPendingReorder;
  std::function<std::optional<GridPageLayout>()> shownLayout;  // the preview, else the original
  std::function<void()> showOriginalLayout;                    // at once, the page counts refreshed
  std::function<QList<std::pair<int, AppInfo>>(int page, const QList<AppInfo>& tiles)> shownItems;
  std::function<void()> landPreview;
  std::function<void()> resetPreview;

  // The lifted icon in the main grid's drag overlay; the drag keeps the numbers it reads itself.
  std::function<void(const AppInfo&, int page, int baseIndex, QPointF offset)> overlayBeginDrag;
  std::function<void(bool lifted, QPointF offset, double duration)> overlayMove;
  std::function<void(bool shrunk, bool badgeHidden, double duration)> overlayLook;
  std::function<void(const QUuid&)> overlayEndDrag;
  std::function<void(int page)> overlayShowOnPage;  // the page whose overlay draws the icon
  std::function<void()> overlayDepartIntoFolder;

  // The multi-selection's group drag.
  std::function<bool(const AppInfo&)> isGroupDragCandidate;
  std::function<void(const AppInfo&)> beginGroupDrag;
  std::function<std::optional<TileGroupDrag>()> groupDrag;
  std::function<void()> endGroupDragSoon;
  std::function<void(const AppInfo&)> dropFolderTilesFromGroupDrag;
  std::function<void()> finishGroupDrop;        // the members follow the anchor, the selection clears
  std::function<void()> endGroupDragAfterDrop;  // a reorder dropped the group: it ends, the selection clears
  // A group dropped by a reorder: the stack of the anchor `id` flies to where its members landed,
  // `landingOffset` of each member's key seen from the anchor's landing cell, while the copy,
  // `displacement` from that cell, settles. False when no flights of that anchor were shown.
  std::function<bool(const QUuid& anchor, const std::function<std::optional<QPointF>(const QString& key)>& landingOffset,
                     QPointF displacement)>
      releaseGroupFlights;

  // Spring-loaded folders: the enlarged folder tile, and the open armed over a folder with the
  // hand-over the spring-loaded drag calls when it takes the drag over.
  std::function<void(std::optional<QUuid>)> setExpandedFolder;
  std::function<std::optional<QUuid>()> expandedFolderId;
  std::function<void(const Folder&, SpringHandoffClosure)> armSpringOpen;
  std::function<void()> cancelOpenArm;
  // What a hand-over reads: the lifted icon's centre in the overlay (window coordinates) for a
  // row height, and the paths the multi-selection hands over for a drag of a tile.
  std::function<std::optional<QPointF>(double rowHeight)> liftedIconCenter;
  std::function<QStringList(const AppInfo&)> handOverGroupDrag;

  // The favourites row (points in the main window's content, top-left origin).
  std::function<bool(QPointF)> favoritesUpdateHover;  // true: the point is over the row
  std::function<std::optional<int>(QPointF)> favoritesInsertionIndex;
  std::function<void()> favoritesClearHover;
  std::function<void(const QList<AppInfo>&, int index)> addFavorites;

  // The folders bar: the folder of the button at a window point and whether any button is
  // registered; the button highlighted under the drag.
  std::function<std::pair<std::optional<QUuid>, bool>(QPointF)> folderBarFolderId;
  std::function<void(std::optional<QUuid>)> setTargetedFolder;

  // The Dock: whether a drag may go to it, and the system drag that carries the application.
  std::function<bool(std::optional<bool> dropMode)> canDragToDock;
  std::function<void(DraggableAppButton&, const AppInfo&, const QList<AppInfo>& others, std::optional<bool> dropMode,
                     bool rememberGesture, bool checkFirst)>
      beginDockDragSession;

  // The entries the composition root cannot fill yet, their subsystems not being built.
  static const QStringList& waitingEntries();
  // The names of the entries that are not filled, in declaration order.
  QStringList unsetEntries() const;
};
