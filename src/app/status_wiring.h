#pragma once
// The app status decorations in the program: the live Calendar icon behind the icon cache, the
// catalogue, the settings and the shell, with the system's time notifications it follows; the
// update dots behind the catalogue's loads and launches, the settings and both kinds of tile;
// App Store progress behind the settings, the shell's start-up, launching and the tiles.

#include "grid/paged_grid_view.h"

class AppStoreUpdateProgressManager;
class DockTileBridge;

// `watchMachine`: also follow the real clock and time zone (the qt backend); the tiles' update
// dots and progress go into `tiles`.
void installStatusWiring(bool watchMachine, MainGridTileServices& tiles);

// The live Calendar icon starts with the program, following the machine's clock when `watchMachine`.
void startCalendarIcon(bool watchMachine);
// Starts or stops App Store progress when the setting differs from the manager's state.
void syncAppStoreProgress();

// The program's one App Store progress manager and launcher-tile bridge, made on first use.
AppStoreUpdateProgressManager& appStoreProgressManager();
DockTileBridge& dockTileBridge();
// The grid's click on a downloading application pauses or resumes it instead of launching.
void fillGridStatusServices(PagedGridView::Services& services);
