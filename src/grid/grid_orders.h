#pragma once
// Orders and positions the main grid shares with keyboard navigation, the lists and the pagers:
// the flat index of a tile over all pages and its inverse, the name order of the alphabetical
// list, the folder order of a search, the tile key of an application in a page layout, and the
// applications the content area shows. Pure functions.

#include "catalogue/app_info.h"
#include "settings/settings_options.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

namespace GridOrders {

// The position of tile `indexInPage` of page `pageIndex` in all pages put end to end. A page
// index of 0 or less counts no pages; one beyond the last page counts them all.
int flatAppIndex(int pageIndex, int indexInPage, const QList<QList<AppInfo>>& pages);
// The inverse: (page, index in page), or none for an index outside the tiles.
std::optional<std::pair<int, int>> pagePosition(int flatIndex, const QList<QList<AppInfo>>& pages);

// Ascending by display name in the user's language: case ignored, numbers by value; stable.
void sortAppsByDisplayName(QList<AppInfo>& apps);
// Exact name matches first, then names beginning with the query, then by name; stable.
// `query` is already lower-cased.
void sortFoldersBySearchRelevance(QList<Folder>& folders, const QString& query);
// The folders a search text lists: all in stored order without a text, else those whose name
// contains it (case ignored), by search relevance.
QList<Folder> filteredFolders(const QList<Folder>& folders, const QString& searchText);

// The key of an application in a page layout's keys: its path, or else its first "path#n"
// occurrence; none when the layout does not hold it.
std::optional<QString> tileKey(const AppInfo& app, const QStringList& keys);

// What the content area lists: the tiles without empty ones, by display name for "ListAZ".
QList<AppInfo> contentAppsFrom(const QList<AppInfo>& tiles, LauncherContentLayout layout);

}  // namespace GridOrders
