#pragma once
// The launcher-style list view in the program: the list's reach into the shared multi-selection,
// the App Store's opening through the shell and the catalogue, the Dock's counts on the rows, and
// the main grid's list.

#include "grid/paged_grid_view.h"

#include <memory>

class AppManager;
class AppNotificationManager;
class LauncherListTransfers;
class SettingsManager;
class TileMenuServices;
class WindowControl;

// `notifications`: the counts the rows show on their icons, as the grid's tiles do (none: no
// count badges).
void installLauncherListWiring(AppNotificationManager* notifications);
// The grid's list: made once per list shown, then handed each new request; the App Store's
// opening (the store row's search, the header's glyph), which closes the launcher through
// `control`, and the header's way to the settings. The rows' menus ask `tileMenus`.
void fillLauncherListServices(PagedGridView::Services& services, SettingsManager& settings, AppManager& catalogue,
                              WindowControl& control, std::shared_ptr<TileMenuServices> tileMenus,
                              std::shared_ptr<LauncherListTransfers> listTransfers);
