#pragma once
// The lifted copy of a tile dragged inside an open folder, as the folder's drag overlay draws it:
// the folder tile itself in its overlay look (icon, alias arrow, title, no press handling), and
// around the anchor of a group drag the group's flying icons and its count badge. Both
// presentations use it: the full-screen folder's overlay over its box and the compact window's
// floating host. Main thread only.

#include "dragdrop/grid_drag_overlay_view.h"
#include "grid/folder_app_button.h"

#include <memory>

class GroupDragFlights;
class AppMultiSelection;

// The icon view for the folder overlay's lifted tile, laid out with `layout`, over the catalogue
// and settings of `environment`.
GridDragOverlayView::Content folderDragOverlayContent(FolderTileLayout layout, TileEnvironment environment = {});
// The group decoration of the folder overlay: the shared flights and selection (null: the shared ones).
GridDragOverlayView::GroupDecoration folderDragOverlayGroupDecoration(GroupDragFlights* flights = nullptr,
                                                                      AppMultiSelection* selection = nullptr);
// The compact window's host of the folder overlay: the content laid out with the metrics the
// folder's page last published into `geometry`, decorated for group drags.
class FolderDragOutGeometry;
kit::ViewPtr makeCompactFolderDragHost(DragOverlayModel& model, FolderDragOutGeometry& geometry,
                                       TileEnvironment environment = {});
// The folder overlay's layer for `model` over a page of the open folder, decorated for group drags.
std::shared_ptr<GridDragOverlayView> makeFolderDragOverlay(DragOverlayModel& model, const GridDragOverlayView::Grid& grid,
                                                           FolderTileLayout layout, TileEnvironment environment = {});
