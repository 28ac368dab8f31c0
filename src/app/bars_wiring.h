#pragma once
// The folders bar and the favourites row: the favourites store's start, undo and hidden apps, the
// menus' "Add to Favorites", the drags' favourites and folder-bar targets, the input hub's bars
// and the grid's keyboard, and the views the main grid stacks in its column.

#include "grid/paged_grid_view.h"

class AppManager;
class SettingsManager;

void installBarsWiring(SettingsManager& settings, AppManager& catalogue);
// The grid's bars (its favourites row and folders bar) and the keyboard's favourites.
void fillGridBarServices(PagedGridView::Services& services, SettingsManager& settings, AppManager& catalogue);
// The keyboard's reach into the row once the grid exists.
void connectGridBars(PagedGridView& grid);
