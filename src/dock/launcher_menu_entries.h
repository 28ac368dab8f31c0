#pragma once
// What the launcher's own menus (the Dock menu and the menu-bar item's list) list of the
// catalogue: which tiles stand inside a folder, which applications of a folder are visible, and
// the small images the items carry. Main thread only.

#include "catalogue/app_info.h"

#include <QImage>
#include <QList>
#include <QSet>
#include <QString>

namespace launcher_menu {

// An application tile that a menu may list: not hidden, not an empty tile, not a folder tile.
bool isVisibleApp(const AppInfo& tile, const QSet<QString>& hidden);
// Whether some folder holds a non-empty tile with the same path, or, when neither is an alias and
// both have one, the same bundle identifier.
bool isInsideFolder(const AppInfo& tile, const QList<Folder>& folders);
// The folder's visible applications in the folder's own order.
QList<AppInfo> visibleFolderApps(const Folder& folder, const QSet<QString>& hidden);
// Sorts by the menus' name order on the display names, keeping equal names in their order.
void sortByMenuNameOrder(QList<AppInfo>& apps);

// `image` at `side` × `side` pixels, kept per image for later menus (the same icon image gives
// the same scaled copy without scaling it again). An empty image stays empty.
QImage menuIcon(const QImage& image, int side);

}  // namespace launcher_menu
