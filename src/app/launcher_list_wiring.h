#pragma once
// The launcher-style list view in the program: the list's reach into the shared multi-selection,
// the App Store's opening through the shell and the catalogue, and the main grid's list.

#include "grid/paged_grid_view.h"

class AppManager;
class SettingsManager;
class WindowControl;

void installLauncherListWiring(SettingsManager& settings, AppManager& catalogue, WindowControl& control);
// The grid's list: made once per list shown, then handed each new request; the App Store row's
// search.
void fillLauncherListServices(PagedGridView::Services& services, SettingsManager& settings, AppManager& catalogue);
