/*
 * Turns folder suggestions into folders, folder tiles and a grid of loose applications, and hands
 * them to the target. Both apply methods start with placeApps, which matches suggested names to
 * offered applications, then moves the applications in the fixed table, and returns the new
 * folders and the leftovers. The full layout passes no existing folders and builds the grid from
 * nothing; the partial one passes a copy that placeApps edits, then prunes the current tiles.
 * Folders are set and saved before finishPages stores the tile list and its pages.
 */
#include "ai/ai_sorting_layout.h"

#include "ai/ai_name_order.h"
#include "ai/folder_suggestion_target.h"
#include "catalogue/app_manager.h"
#include "diagnostics/log_manager.h"
#include "layout/app_grid_page_store.h"
#include "layout/grid_page_layout.h"

#include <QHash>
#include <QUuid>
#include <algorithm>

namespace {

// Candidates run from most to least preferred folder name, and the identifier must equal the one
// bundleIdentifierAt reports.
struct FixedPlacement {
  const char* bundleIdentifier;
  QStringList candidates;
};

const QList<FixedPlacement>& fixedPlacements() {
  static const QStringList systemLike = {QStringLiteral("System"), QStringLiteral("Utilities"), QStringLiteral("Apple")};
  // Rows are applied from top to bottom, and a folder created for one row can receive the next. If
  // App Store finds no match and creates "Utilities", a later Grapher finds that folder through
  // its second candidate.
  static const QList<FixedPlacement> table = {
      {"com.apple.AppStore", systemLike},
      {"com.apple.ScreenContinuity", systemLike},
      {"com.apple.bootcampassistant", systemLike},
      {"com.apple.grapher", systemLike},
      {"com.apple.stocks", {QStringLiteral("Utilities"), QStringLiteral("Finance")}},
  };
  return table;
}

// Makes folder names comparable: " Utilities " and "utilities" both give "utilities".
QString folderKey(const QString& name) { return name.trimmed().toLower(); }

void sortByDisplayName(QList<AppInfo>& apps) {
  std::stable_sort(apps.begin(), apps.end(),
                   [](const AppInfo& a, const AppInfo& b) { return lowerNameLess(a.displayName(), b.displayName()); });
}

// Empty placeholder icons do not count, so a folder that holds nothing else is treated as emptied.
bool holdsRealApp(const Folder& folder) {
  return std::any_of(folder.apps.begin(), folder.apps.end(), [](const AppInfo& a) { return !a.isEmptyIcon; });
}

// The index of the first folder matching the earliest candidate that matches any.
std::optional<qsizetype> matchingFolder(const QList<Folder>& folders, const QStringList& candidates) {
  // Candidate order outranks folder order. With folders "Finance" and "utilities" and the
  // candidates "Utilities", "Finance", the result is index 1.
  for (const QString& candidate : candidates) {
    for (qsizetype i = 0; i < folders.size(); ++i) {
      if (folderKey(folders[i].name) == folderKey(candidate)) return i;
    }
  }
  return std::nullopt;
}

// The "folder_" prefix is also what isExcluded tests for, and the partial layout rebuilds this
// same path to find the tile of a removed folder. Change all of them together.
QString folderTilePath(const QUuid& folderId) { return QStringLiteral("folder_") + uuidString(folderId); }

// The grid's tile for a new folder: an id of its own, the folder's name and icon.
AppInfo folderTile(const Folder& folder) {
  AppInfo tile;
  // The tile's id differs from the folder's, so the path is what ties the two together.
  tile.id = QUuid::createUuid();
  tile.name = folder.name;
  tile.icon = folder.icon;
  tile.path = folderTilePath(folder.id);
  tile.category = QStringLiteral("Folder");
  return tile;
}

}  // namespace

struct AISortingLayout::FirstPhase {
  QList<Folder> newFolders;
  QList<AppInfo> grid;
  QSet<QUuid> removedExistingFolders;  // partial layout: existing folders emptied by a fixed placement
};

AISortingLayout& AISortingLayout::shared() {
  // Both objects are created on the first call and never deleted, so references to them stay valid
  // until the process ends.
  static AppManagerSuggestionTarget* target = new AppManagerSuggestionTarget(AppManager::shared(), &AppGridPageStore::shared());
  static AISortingLayout* layout = new AISortingLayout(*target, LogManager::shared());
  return *layout;
}

AISortingLayout::AISortingLayout(FolderSuggestionTarget& target, LogManager& log) : target_(target), log_(log) {}

bool AISortingLayout::isExcluded(const AppInfo& app) {
  // Path tests are case sensitive and match anywhere in the path, while name tests need the whole
  // name to be equal.
  return app.isEmptyIcon || app.path.startsWith(QLatin1String("folder_")) || app.path.contains(QLatin1String("Launchpad.app")) ||
         app.name == QLatin1String("Launchpad") || app.path.contains(QLatin1String("Apps.app")) ||
         app.name == QLatin1String("Apps") || app.path.contains(QLatin1String("Ostrel")) ||
         app.path.contains(QLatin1String("Tilefold"));
}

AISortingLayout::FirstPhase AISortingLayout::placeApps(const QList<AISortingFolderSuggestion>& suggestions,
                                                       const QList<AppInfo>& offered, QList<Folder>* existingFolders) {
  FirstPhase phase;
  const QSet<QString> hidden = target_.loadHiddenApps();
  const auto newFolder = [&](const QString& name, QList<AppInfo> apps) {
    Folder folder;
    folder.id = QUuid::createUuid();
    folder.name = name;
    folder.apps = std::move(apps);
    folder.createdAt = target_.now();
    // The icon is made from folder.apps, so the applications must be in place before this step.
    // Every later change to a folder's contents here makes the icon again for the same reason.
    folder.icon = target_.makeFolderIcon(folder.apps, hidden);
    return folder;
  };

  // Several applications can share one display name, so each name maps to a list and a suggested
  // name takes all of them.
  QHash<QString, QList<AppInfo>> byName;
  for (const AppInfo& app : offered) byName[app.displayName()].append(app);

  // Sorting first settles which folder wins an application that is suggested twice: "Safari" under
  // both "Browsers" and "Apple" goes to "Apple", because that suggestion is handled first.
  QList<AISortingFolderSuggestion> ordered = suggestions;
  std::stable_sort(ordered.begin(), ordered.end(), [](const AISortingFolderSuggestion& a, const AISortingFolderSuggestion& b) {
    return lowerNameLess(a.name, b.name);
  });
  QSet<QUuid> used;
  for (const AISortingFolderSuggestion& suggestion : ordered) {
    QList<AppInfo> placed;
    for (const QString& appName : suggestion.appNames) {
      const auto found = byName.constFind(appName);
      if (found == byName.constEnd()) continue;
      for (const AppInfo& app : *found) {
        // The used set spans all suggestions, so an id is placed once however often its name
        // recurs.
        if (used.contains(app.id) || isExcluded(app)) continue;
        placed.append(app);
        used.insert(app.id);
      }
    }
    sortByDisplayName(placed);
    // A suggestion whose names match nothing that can be placed creates no folder.
    if (!placed.isEmpty()) phase.newFolders.append(newFolder(suggestion.name, placed));
  }

  QHash<QString, AppInfo> byBundle;
  for (const AppInfo& app : offered) {
    if (isExcluded(app)) continue;
    if (const auto identifier = target_.bundleIdentifierAt(app.path); identifier && !identifier->isEmpty()) {
      // When two offered applications share an identifier, the later one replaces the earlier, and
      // the fixed placement moves that one alone.
      byBundle.insert(*identifier, app);
    }
  }

  for (const FixedPlacement& placement : fixedPlacements()) {
    const auto found = byBundle.constFind(QString::fromLatin1(placement.bundleIdentifier));
    if (found == byBundle.constEnd()) continue;
    const AppInfo app = *found;
    // Marks the application as placed even if no suggestion named it; otherwise it would also land
    // in the grid below.
    used.insert(app.id);
    // Walks backwards so that removeAt does not shift folders still to be visited. A folder
    // emptied here is gone before the destination is chosen, so it cannot be matched again.
    for (qsizetype i = phase.newFolders.size() - 1; i >= 0; --i) {
      Folder& folder = phase.newFolders[i];
      const auto removed = folder.apps.removeIf([&](const AppInfo& a) { return a.id == app.id; });
      if (removed == 0) continue;
      if (folder.apps.isEmpty()) {
        phase.newFolders.removeAt(i);
      } else {
        folder.icon = target_.makeFolderIcon(folder.apps, hidden);
      }
    }
    if (existingFolders) {
      // Only the existing folders that held the application lose it; a folder it emptied goes,
      // and its tile with it (see the partial layout).
      for (qsizetype i = existingFolders->size() - 1; i >= 0; --i) {
        Folder& folder = (*existingFolders)[i];
        // Either the id or the path is enough, so a stored entry with a different id but the same
        // path is removed too.
        const auto removed = folder.apps.removeIf([&](const AppInfo& a) { return a.id == app.id || a.path == app.path; });
        if (removed == 0) continue;
        if (!holdsRealApp(folder)) {
          phase.removedExistingFolders.insert(folder.id);
          existingFolders->removeAt(i);
        } else {
          folder.icon = target_.makeFolderIcon(folder.apps, hidden);
        }
      }
    }
    const auto receive = [&](Folder& folder) {
      folder.apps.append(app);
      sortByDisplayName(folder.apps);
      folder.icon = target_.makeFolderIcon(folder.apps, hidden);
    };
    // New folders are searched with all candidates before existing ones are looked at, so a new
    // "Utilities" beats an existing "System".
    if (const auto index = matchingFolder(phase.newFolders, placement.candidates)) {
      receive(phase.newFolders[*index]);
    } else if (const auto existing = existingFolders ? matchingFolder(*existingFolders, placement.candidates) : std::nullopt) {
      receive((*existingFolders)[*existing]);
    } else {
      phase.newFolders.append(newFolder(QStringLiteral("Utilities"), {app}));
    }
  }

  // What no folder took goes to the grid, including applications the suggestions never mentioned.
  for (const AppInfo& app : offered) {
    if (!used.contains(app.id) && !isExcluded(app)) phase.grid.append(app);
  }
  sortByDisplayName(phase.grid);
  return phase;
}

// Last step of both layouts. The flat list and the pages come from the same value and must be set
// together; the current page is clamped after setPages because the number of pages may have
// changed.
void AISortingLayout::finishPages(QList<AppInfo> apps) {
  target_.setApps(apps);
  target_.setPages(chunked(apps, target_.pageSize()));
  target_.resyncPageStore();
  target_.clampCurrentPage();
  target_.saveApps();
  target_.resetAllLayouts();
}

void AISortingLayout::applyAISortingLayout(const QList<AISortingFolderSuggestion>& suggestions,
                                           const QList<AppInfo>& offered) {
  log_.log(QStringLiteral("AI SORT: Applying AI sorting layout (folders=%1)").arg(suggestions.size()));
  // The null pointer confines fixed placements to the new folders, since the existing ones are
  // about to be replaced.
  FirstPhase phase = placeApps(suggestions, offered, nullptr);

  // Sorted again because a fixed placement may have appended "Utilities" at the end, and the tiles
  // below follow this order.
  std::stable_sort(phase.newFolders.begin(), phase.newFolders.end(),
                   [](const Folder& a, const Folder& b) { return lowerNameLess(a.name, b.name); });
  QList<AppInfo> apps;
  for (const Folder& folder : phase.newFolders) apps.append(folderTile(folder));
  apps.append(phase.grid);

  target_.setFolders(phase.newFolders);
  target_.sortFoldersQuietly();
  target_.saveFolders();
  finishPages(apps);
  log_.log(QStringLiteral("AI SORT: Applied layout \u2013 folders=%1, appsInGrid=%2")
               .arg(target_.folders().size())
               .arg(target_.apps().size()));
}

void AISortingLayout::applyPartialAISortingLayout(const QList<AISortingFolderSuggestion>& suggestions,
                                                  const QList<AppInfo>& offered) {
  log_.log(QStringLiteral("AI SORT: Applying partial AI sorting layout (folders=%1)").arg(suggestions.size()));
  QList<Folder> folders = target_.folders();
  // placeApps edits the local copy in place, so its changes to existing folders take effect only
  // through setFolders below.
  const FirstPhase phase = placeApps(suggestions, offered, &folders);

  folders.append(phase.newFolders);
  target_.setFolders(folders);
  target_.sortFoldersQuietly();
  target_.saveFolders();

  QSet<QUuid> offeredIds;
  for (const AppInfo& app : offered) offeredIds.insert(app.id);
  QSet<QString> removedFolderTiles;
  for (const QUuid& id : phase.removedExistingFolders) removedFolderTiles.insert(folderTilePath(id));
  QList<AppInfo> apps = target_.apps();
  // Empty tiles stay, and folder tiles go only if their folder was removed. Offered applications
  // leave the grid here because placeApps has put them into a folder or into phase.grid, which is
  // appended below; keeping them would show them twice.
  apps.removeIf([&](const AppInfo& tile) {
    if (tile.isEmptyIcon) return false;
    if (tile.isFolderTile()) return removedFolderTiles.contains(tile.path);
    return offeredIds.contains(tile.id);
  });
  for (const Folder& folder : phase.newFolders) apps.append(folderTile(folder));
  apps.append(phase.grid);
  finishPages(apps);
  log_.log(QStringLiteral("AI SORT: Applied partial layout \u2013 addedFolders=%1, totalFolders=%2, appsInGrid=%3")
               .arg(phase.newFolders.size())
               .arg(target_.folders().size())
               .arg(target_.apps().size()));
}
