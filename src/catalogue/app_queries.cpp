// Lists of every installed application for the favourites row, search, imports and the
// settings window, answered from the records of the last scan (no disk reads, so the main
// thread may ask); the alphabetical sorts of the grid and of a folder; and the reset of the
// catalogue before an import.

#include "catalogue/app_bundle.h"
#include "catalogue/app_manager.h"
#include "catalogue/catalogue_page_store.h"
#include "kit/backend.h"
#include "kit/standard_output.h"
#include "kit/user_defaults.h"

#include <algorithm>

namespace {

void printLine(const QString& line) {
  kit::printLine(line);
}

}  // namespace

// The scan supplies everything except the id and custom name, which come from the catalogue record
// at the same path. An application the catalogue doesn't know is returned as scanned.
AppInfo AppManager::mergedWithCatalogue(const AppInfo& scanned) const {
  AppInfo merged = scanned;
  if (const auto known = currentAppInfo(scanned.path)) {
    merged.id = known->id;
    merged.customName = known->customName;
  }
  return merged;
}

// The cache keeps hidden applications too, and hiding is applied to each answer, so a change to
// the hidden set shows without emptying the cache. Cached records are merged again on every call,
// which picks up later renames. An empty cache counts as not filled.
QList<AppInfo> AppManager::allAvailableApps() {
  const bool cached = !cachedAllAvailableApps.isEmpty();
  const QList<AppInfo> source = cached ? cachedAllAvailableApps : installedRecords();
  const QSet<QString> hidden = loadHiddenApps();
  QList<AppInfo> merged;
  merged.reserve(source.size());
  for (const AppInfo& app : source) merged << mergedWithCatalogue(app);
  if (!cached) cachedAllAvailableApps = merged;
  QList<AppInfo> out;
  for (const AppInfo& app : merged) {
    if (!hidden.contains(app.path)) out << app;
  }
  return out;
}

QList<AppInfo> AppManager::installedRecords() const {
  if (hasScannedApps_) return scannedApps_;
  // The first load has not finished: the saved tiles stand for what is installed until it has.
  QList<AppInfo> out;
  QSet<QString> seen;
  const auto add = [&](const AppInfo& tile) {
    // Folder tiles are skipped because their contents are added from folders_ below. The first
    // record seen for a path wins, so one in apps_ takes precedence over the same path on a page
    // or in a folder.
    if (tile.isEmptyIcon || tile.isFolderTile() || seen.contains(tile.path)) return;
    seen.insert(tile.path);
    out << tile;
  };
  for (const AppInfo& tile : apps_) add(tile);
  for (const QList<AppInfo>& page : pages_) {
    for (const AppInfo& tile : page) add(tile);
  }
  for (const Folder& folder : folders_) {
    for (const AppInfo& tile : folder.apps) add(tile);
  }
  return out;
}

// Hidden applications are already missing from the list this filters. An application is left out
// when a folder holds its path or, if neither is an alias, its bundle identifier.
QList<AppInfo> AppManager::appsNotInFolders() {
  const auto heldByFolder = [this](const AppInfo& app) {
    for (const Folder& folder : folders_) {
      for (const AppInfo& f : folder.apps) {
        if (f.isEmptyIcon) continue;
        if (f.path == app.path) return true;
        if (!f.isAlias && !app.isAlias && f.bundleIdentifier && app.bundleIdentifier &&
            *f.bundleIdentifier == *app.bundleIdentifier) {
          return true;
        }
      }
    }
    return false;
  };
  QList<AppInfo> out;
  for (const AppInfo& app : allAvailableApps()) {
    if (!heldByFolder(app)) out << app;
  }
  return out;
}

// Compares paths only, so a second copy with the same bundle identifier remains available. The
// edited folder is passed over so that its own applications don't count as taken; without an id,
// all folders are checked.
bool AppManager::isAppAvailableForFolder(const AppInfo& app, const std::optional<QUuid>& editedFolderId) const {
  for (const Folder& folder : folders_) {
    if (editedFolderId && folder.id == *editedFolderId) continue;
    for (const AppInfo& f : folder.apps) {
      if (f.path == app.path) return false;
    }
  }
  return true;
}

// Normalizing to composed form gives an "é" typed as one character and one typed as "e" plus a
// combining accent the same key.
QString AppManager::sortKey(const AppInfo& app) {
  return app.displayName().toLower().normalized(QString::NormalizationForm_C);
}

// No locale rules apply: "z" (U+007A) sorts before "é" (U+00E9). Callers must fold case
// beforehand, since "Z" would otherwise precede "a".
bool AppManager::sortKeyLess(const QString& a, const QString& b) {
  // Unicode scalar order; UTF-16 unit order would misplace characters beyond the BMP.
  const QList<uint> ua = a.toUcs4();
  const QList<uint> ub = b.toUcs4();
  return std::lexicographical_compare(ua.cbegin(), ua.cend(), ub.cbegin(), ub.cend());
}

// Empty tiles keep their positions and the others are sorted into the slots between them: C,
// empty, A, B becomes A, empty, B, C.
QList<AppInfo> AppManager::sortedKeepingEmptyTiles(
    const QList<AppInfo>& tiles, const std::function<bool(const AppInfo&, const AppInfo&)>& less) const {
  QList<AppInfo> others;
  for (const AppInfo& t : tiles) {
    if (!t.isEmptyIcon) others << t;
  }
  std::stable_sort(others.begin(), others.end(), less);
  QList<AppInfo> out;
  out.reserve(tiles.size());
  qsizetype next = 0;
  for (const AppInfo& t : tiles) {
    // The index stays in range because this pass meets exactly as many non-empty tiles as the
    // first one collected. Each gap gets a newly made empty tile with the old path.
    out << (t.isEmptyIcon ? makeEmptyIcon(t.path) : others[next++]);
  }
  return out;
}

// Applications with equal keys keep their present order, as the sort is stable and the comparison
// has no tie-breaker.
void AppManager::sortAllAppsAlphabetically() {
  const auto less = [](const AppInfo& a, const AppInfo& b) { return sortKeyLess(sortKey(a), sortKey(b)); };
  setApps(sortedKeepingEmptyTiles(apps_, less));
  rebuildPages();
  if (!folders_.isEmpty()) {
    const QSet<QString> hidden = loadHiddenApps();
    QList<Folder> sorted = folders_;
    for (Folder& folder : sorted) {
      folder.apps = sortedKeepingEmptyTiles(folder.apps, less);
      folder.icon = makeFolderIcon(folder.apps, hidden);
    }
    setFolders(sorted);
    // The open folder is held apart from folders_, so it has to be set again from the sorted list
    // or it would keep the old order.
    if (currentlyOpenFolder_) {
      if (const auto open = findFolder(currentlyOpenFolder_->id, folders_)) setCurrentlyOpenFolder(*open);
    }
    saveFolders();
  }
  saveApps();
  if (CataloguePageStore* store = pageStore()) store->resetAllLayouts();
}

void AppManager::sortOpenFolderAlphabetically() {
  if (!currentlyOpenFolder_) return;
  const QUuid id = currentlyOpenFolder_->id;  // a copy: the sort replaces the open folder
  sortFolderAlphabetically(id);
}

void AppManager::sortFolderAlphabetically(const QUuid& folderId) {
  auto folder = findFolder(folderId, folders_);
  if (!folder) return;
  folder->apps = sortedKeepingEmptyTiles(folder->apps, [](const AppInfo& a, const AppInfo& b) {
    const QString ka = sortKey(a);
    const QString kb = sortKey(b);
    if (ka != kb) return sortKeyLess(ka, kb);
    // Equal names are ordered by path, so duplicates land in the same order whatever their
    // arrangement was before.
    return sortKeyLess(a.path.toLower(), b.path.toLower());
  });
  updateFolder(*folder, true);
  if (CataloguePageStore* store = pageStore()) store->resetFolderLayout(folderId);
}

void AppManager::resetLayoutForImport() {
  printLine(QStringLiteral("Resetting layout for import..."));
  QList<AppInfo> folderApps;
  // Collected before folders_ is emptied. If no scan has finished, installedRecords reads the
  // saved tiles and could no longer find these through their folders.
  for (const Folder& folder : folders_) folderApps << folder.apps;
  setFolders({});
  saveFolders();
  // Emptying the hidden list brings hidden applications back into the grid.
  defaults_.set(hiddenAppsKey, QStringList());
  recentlyUnhiddenAppPaths.clear();

  // The last scan's records: a scan here would stall the main thread for as long as it reads.
  QList<AppInfo> list = installedRecords();
  QSet<QString> present;
  for (const AppInfo& a : list) present.insert(a.path);
  // Adds folder contents that the records lack, once per path, so an application held only by a
  // folder survives the reset.
  for (const AppInfo& a : folderApps) {
    if (present.contains(a.path)) continue;
    present.insert(a.path);
    list << a;
  }
  // Launchpad is recognised by path, name or bundle identifier, so a renamed copy is still
  // dropped. The identifier is looked up only when the path and name tests before it have failed.
  list.removeIf([](const AppInfo& a) {
    return a.path == QLatin1String("/System/Applications/Launchpad.app") ||
           a.path.contains(QLatin1String("Launchpad.app")) || a.name == QLatin1String("Launchpad") ||
           bundleIdentifierAt(a.path) == QStringLiteral("com.apple.launchpad.launcher") ||
           a.path.contains(QLatin1String("Ostrel")) || a.path.contains(QLatin1String("Tilefold"));
  });
  // Sorts by the record's name rather than by sortKey, which uses the display name.
  std::stable_sort(list.begin(), list.end(), [](const AppInfo& a, const AppInfo& b) {
    return sortKeyLess(a.name.toLower(), b.name.toLower());
  });
  // The list goes in before the pages are rebuilt, and stored layouts are reset only after the new
  // list is saved.
  setApps(list);
  rebuildPages();
  saveApps();
  if (CataloguePageStore* store = pageStore()) store->resetAllLayouts();
  defaults_.set(emptyIconsCountKey, 0);
  printLine(QStringLiteral("Layout reset complete. Total apps: %1").arg(apps_.size()));
}
