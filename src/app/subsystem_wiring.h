#pragma once
// Connects the shared objects of the subsystems to each other once they all exist: the catalogue's
// hooks, the icon cache, the undo history, launch statistics and layout backups.

#include "dragdrop/app_multi_selection.h"

#include <QString>
#include <functional>
#include <memory>

class AppFileActions;
class AppManager;
class AppRelaunch;
struct FolderViewServices;
class ShellSettingsSystem;
struct FolderPageServices;
struct MainGridPagingServices;
struct MainGridTileServices;
struct SettingsWindowContent;
namespace kit {
class View;
}

// Makes the grid view a new main window shows.
using MainGridViewFactory = std::function<std::shared_ptr<kit::View>()>;

// `settingsSystem`: what the shared settings object asks of the running system, completed here;
// `relaunch`: the program's, which the Options tab restarts it through; `tiles`: the tiles'
// record, which the subsystems' wirings fill and the grid hands to its tiles. Returns the maker
// of the main grid view (installMainGridView's).
MainGridViewFactory installSubsystemWiring(ShellSettingsSystem& settingsSystem, AppRelaunch& relaunch,
                                           std::shared_ptr<MainGridTileServices> tiles,
                                           SettingsWindowContent& settingsWindow);

// The layered folder zoom: the open folder's page changes that keep its container drawing, and
// the input hub's paging that waits for a closing folder.
void installFolderZoomWiring();
// What an open folder's view reaches: the input hub's drag modes and keyboard navigation, the
// layered zoom, the folder's drag overlay, drag-out geometry and preview, the spring-loaded drag
// and the Dock; its tiles reach `tiles`.
std::shared_ptr<const FolderViewServices> makeFolderViewServices(std::shared_ptr<const MainGridTileServices> tiles);
// What a main grid's page switching reaches: the tile drag and its preview, the lifted tile, the
// spring-loaded drag, the multi-selection and the input hub's drag-paging flag.
std::shared_ptr<MainGridPagingServices> makeMainGridPagingServices();

// The drag overlays of the main grid and the open folder, and the folder's drag-out geometry; the
// tiles read the main grid's lifted tile through `tiles`.
void installDragOverlayWiring(MainGridTileServices& tiles);
// The open folder's view reaches its drag overlay and drag-out geometry.
void fillFolderDragOverlayServices(FolderViewServices& view);
// Over `catalogue` in place of the shared one (the group drag reads its pages).
void installDragOverlayWiring(AppManager& catalogue, MainGridTileServices& tiles);
// What an open folder's pages reach of the drag-out geometry.
void fillFolderPageDragOut(FolderPageServices& pages);
// The main grid's page switching sees whether the grid's lifted tile is shown.
void fillMainGridPagingOverlay(MainGridPagingServices& paging);
// Forms the main grid's group drag led by `tile` and starts its flights from `catalogue`'s pages.
void beginMainGridGroupDrag(const AppInfo& tile, AppManager& catalogue);

class LaunchpadPager;
class PageTransitionFramePacer;
class PagedGridView;
class SettingsManager;
class WindowControl;

struct PageDragOverlayRequest;
namespace kit {
class View;
}
// The gather of a main-grid group drag: the other members fly from their cells (or, from other
// pages, start in the stack) to the lifted icon; a grid without an icon size or strides flies none.
class GroupDragFlights;
struct LayoutInfo;
void startGroupDragFlights(const AppMultiSelection::GroupDrag& drag, const LayoutInfo& layout, int columns,
                           GroupDragFlights& flights, const AppManager& catalogue);
// The layer over a main-grid page that draws the grid's lifted tile, a tile over `tiles`.
std::shared_ptr<kit::View> makeMainGridDragOverlay(const PageDragOverlayRequest& request,
                                                   std::shared_ptr<const MainGridTileServices> tiles);

// The grid view every main window shows, over `settings` and `catalogue`, hiding and closing
// windows through `control`, its tiles over `tiles`; its page transitions run on `pager` and
// `pacer`, an open folder's on `folderPager` (none: the program's shared ones). Connects what the
// grid reads of the tiles and the folder zoom, and returns the maker of the grid.
MainGridViewFactory installMainGridView(SettingsManager& settings, AppManager& catalogue, WindowControl& control,
                                        std::shared_ptr<MainGridTileServices> tiles,
                                        std::shared_ptr<LaunchpadPager> pager = {},
                                        std::shared_ptr<PageTransitionFramePacer> pacer = {},
                                        std::shared_ptr<LaunchpadPager> folderPager = {});

// The tiles' file actions (Show in Finder, Get Info, Quick Look) over `settings`, the window
// control that closes the launcher first, and the session log `log`; with their two windows.
std::shared_ptr<AppFileActions> makeAppFileActions(SettingsManager& settings, WindowControl& control,
                                                   std::function<void(const QString&)> log);

// The main grid's tile drag behind the tiles' drag members of `tiles`, over `settings` and
// `catalogue`: the shared drag, its manager's place in the grid's paging, and the drag out to the Dock.
void installMainGridTileDrag(SettingsManager& settings, AppManager& catalogue, MainGridTileServices& tiles);

// The drag of a tile inside an open folder behind the folder tiles' drag members of `tiles`, over
// `settings` and `catalogue`, with the drag out to the Dock (src/app/folder_drag_wiring.cpp).
void installFolderTileDrag(SettingsManager& settings, AppManager& catalogue, MainGridTileServices& tiles);
// The compact window's folder: the host of its drag's lifted icon and the report of its place.
void connectCompactFolderDrag(PagedGridView& grid);

// The spring-loaded drag over `settings` and `catalogue`, behind the tile drags' spring seams, the
// main grid's paging and the folder view (src/app/spring_drag_wiring.cpp); and a grid view's part.
// The copy a spring-loaded drag carries is a tile over `tiles`.
void installSpringFolderDragWiring(SettingsManager& settings, AppManager& catalogue,
                                   std::shared_ptr<const MainGridTileServices> tiles);
// The open folder's view reads the spring-loaded drag's preview of its grid.
void fillFolderSpringDragServices(FolderViewServices& folder);
// The main grid's paging asks whether a spring-loaded drag runs and publishes its layout to it.
void fillMainGridPagingSpringDrag(MainGridPagingServices& paging);
void connectSpringFolderDrag(PagedGridView& grid);
