// Importing the former Launchpad's arrangement over the catalogue.

#include "backup/launchpad_importer.h"

#include "backup/standard_output.h"
#include "catalogue/app_bundle.h"
#include "catalogue/app_manager.h"
#include "kit/backend.h"
#include "layout/app_grid_page_store.h"
#include "settings/settings_manager.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <algorithm>
#include <mutex>

namespace {

// Reading is one import at a time; the applies are serial on the main queue anyway.
std::mutex& readingMutex() {
  // A local static is constructed on first use, and the language makes that safe when two threads
  // arrive together.
  static std::mutex mutex;
  return mutex;
}

QString keyList(const QList<qint64>& keys) {
  QStringList parts;
  for (qint64 k : keys) parts << QString::number(k);
  return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// Makes an accented letter stored as one code point equal to the same letter stored as base plus
// accent. Case still counts.
bool sameText(const QString& a, const QString& b) {
  return a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

QString flag(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

}  // namespace

// The instance is never deleted, so references to it stay valid while other statics are destroyed
// at exit.
LaunchpadImportTarget& LaunchpadImportTarget::shared() {
  static LaunchpadImportTarget* instance = new LaunchpadImportTarget{AppManager::shared(), &SettingsManager::shared()};
  return *instance;
}

// --- entry points -----------------------------------------------------------------------------

bool LaunchpadImporter::importFromAppleLaunchpad(LaunchpadImportTarget& target) {
  printImportLine(QStringLiteral("IMPORT START: Beginning Apple Launchpad import process"));
  const auto path = findLaunchpadDatabase();
  if (!path) {
    printImportLine(QStringLiteral("IMPORT START: Could not find Apple Launchpad database"));
    return false;
  }
  return importFromDatabase(*path, target);
}

// Runs the whole import: close the open folder, read the database, then hand the result to
// beginImport. It gives true only once the layout has been applied. The folder is closed first, so
// it stays closed even when a later step fails.
bool LaunchpadImporter::importFromDatabase(const QString& path, LaunchpadImportTarget& target, int workLimit) {
  printImportLine(QStringLiteral("IMPORT START: Beginning Apple Launchpad import from custom path: ") + path);
  runOnMainSync(target);
  if (!QFileInfo(path).isFile()) {
    printImportLine(QStringLiteral("IMPORT START: Database file not found at: ") + path);
    return false;
  }
  printImportLine(QStringLiteral("IMPORT START: Found database at: ") + path);

  std::pair<QList<LaunchpadFolder>, QList<LaunchpadApp>> read;
  {
    // The lock covers the reading alone and is released before beginImport waits for the main
    // queue. Held across that wait, it could deadlock with an import started on the main thread,
    // which would be waiting for this mutex.
    std::lock_guard lock(readingMutex());
    LaunchpadImporter importer(workLimit);
    if (!importer.openDatabase(path)) {
      printImportLine(QStringLiteral("IMPORT START: Failed to open Launchpad database at: ") + path);
      return false;
    }
    printImportLine(QStringLiteral("IMPORT START: Successfully opened database"));
    // Entries can come back even when reading stopped early, so the result counts only after the
    // readError() check below.
    read = importer.readFolders();
    importer.removeTemporaryCopy();
    // Part of an arrangement would put the rest of the user's applications in the wrong order.
    if (const auto& error = importer.readError()) {
      printImportLine(QStringLiteral("IMPORT START: Could not read the Launchpad database at ") + path +
                      QStringLiteral(" to its end (") + *error + QStringLiteral("); the layout was not changed"));
      return false;
    }
  }
  // These names refer into the pair declared outside the locked block, which is why it lives
  // there.
  const auto& [folders, apps] = read;
  printImportLine(QStringLiteral("📊 IMPORT START: Database read complete - found %1 folders and %2 main grid apps")
                      .arg(folders.size())
                      .arg(apps.size()));
  if (folders.isEmpty() && apps.isEmpty()) {
    printImportLine(QStringLiteral("IMPORT START: No apps or folders found in Launchpad database"));
    return false;
  }
  return beginImport(folders, apps, target);
}

bool LaunchpadImporter::beginImport(const QList<LaunchpadFolder>& folders, const QList<LaunchpadApp>& apps,
                                    LaunchpadImportTarget& target) {
  printImportLine(QStringLiteral("IMPORT PROCESS: Starting import with %1 folders and %2 main grid apps")
                      .arg(folders.size())
                      .arg(apps.size()));
  for (const LaunchpadFolder& folder : folders) {
    printImportLine(QStringLiteral("INPUT FOLDER: '") + folder.name + QStringLiteral("' with ") +
                    QString::number(folder.apps.size()) + QStringLiteral(" apps at position ") +
                    QString::number(folder.ordering));
  }
  for (const LaunchpadApp& app : apps) {
    printImportLine(QStringLiteral("INPUT APP: '") + app.title + QStringLiteral("' at position ") +
                    QString::number(app.ordering));
  }
  // Everything is matched before the layout is touched: an import that would place nothing
  // must not throw the user's arrangement away.
  QList<AppInfo> candidates;
  // The candidates are copied on the main queue, but the matching then runs on the calling thread.
  // The catalogue can change before the second sync, so applyImport looks every planned path up
  // again.
  kit::mainQueue().sync([&] { candidates = importCandidates(target.catalogue); });
  const LaunchpadImportPlan plan = planImport(folders, apps, candidates);
  if (plan.matchedNothing()) {
    // Counts applications, not folders: two folders with 3 and 4 apps plus 5 on the main grid are
    // reported as 12 entries.
    qsizetype entries = apps.size();
    for (const LaunchpadFolder& folder : folders) entries += folder.apps.size();
    printImportLine(QStringLiteral("IMPORT PROCESS: None of the %1 Launchpad entries matches an installed app; the "
                                   "layout was not changed")
                        .arg(entries));
    return false;
  }
  // The caller learns the real outcome: the apply has run when this returns.
  bool applied = false;
  kit::mainQueue().sync([&] {
    applyImport(plan, target);
    applied = true;
  });
  return applied;
}

// --- closing an open folder -------------------------------------------------------------------

bool LaunchpadImporter::closeOpenFolderForImport(LaunchpadImportTarget& target) {
  // Closes the folder in three places: the view through the notification, the catalogue's open
  // folder, and the remembered view state. Returns whether there was anything to close, which
  // runOnMainSync uses to decide on its pause.
  AppManager& catalogue = target.catalogue;
  SettingsManager* settings = target.settings;
  // Settings may be null. The remembered flag then counts as false, and only an open folder in the
  // catalogue leads to closing.
  const bool wasInFolderView = settings && settings->wasInFolderView;
  // Either sign is enough, so a remembered folder view is cleared even when the catalogue has no
  // folder open.
  if (!catalogue.currentlyOpenFolder() && !wasInFolderView) return false;
  printImportLine(QStringLiteral("IMPORT START: Closing open folder before Launchpad import"));
  kit::notificationCenter().post(QStringLiteral("closeFolder"));
  catalogue.setCurrentlyOpenFolder(std::nullopt);
  if (settings) {
    settings->setLastSelectedFolderID(std::nullopt);
    // The flag is kept both in memory and in the stored defaults, and both are cleared so that
    // they agree.
    settings->wasInFolderView = false;
    settings->userDefaults().set(QStringLiteral("wasInFolderView"), false);
  } else {
    catalogue.userDefaults().set(QStringLiteral("wasInFolderView"), false);
  }
  return true;
}

// Used twice in an import: before the reading, and again in applyImport for a folder opened in the
// meantime. The second call usually finds nothing to close and costs no pause.
bool LaunchpadImporter::runOnMainSync(LaunchpadImportTarget& target) {
  bool closed = false;
  // The pause is for other threads only. Sleeping on the main thread would hold up the very view
  // that has to close.
  const bool onMain = kit::mainQueue().isMainThread();
  kit::mainQueue().sync([&] { closed = closeOpenFolderForImport(target); });
  // Gives the folder view time to finish closing before the grid is replaced.
  if (closed && !onMain) kit::clock().sleep(0.3);
  return closed;
}

// --- matching ---------------------------------------------------------------------------------

QString LaunchpadImporter::normalizedPath(const QString& path) {
  // An empty result means "no path" to matchApp. Cleaning works on the text alone:
  // "/Applications//A.app/" becomes "/Applications/A.app", while symbolic links stay unresolved.
  if (path.isEmpty()) return {};
  return QDir::cleanPath(path).normalized(QString::NormalizationForm_C);
}

// Finds the installed application for one Launchpad entry among those not yet taken. Real
// applications go through all the criteria before any alias is looked at, so a real one matched
// merely by name wins over an alias at the exact path. Skipping used paths lets two entries with
// the same bundle ID claim two separate copies instead of the same one twice.
std::optional<AppInfo> LaunchpadImporter::findInstalledApp(const LaunchpadApp& entry, const QList<AppInfo>& catalogue,
                                                           const QSet<QString>& usedPaths) {
  QList<AppInfo> plain;
  QList<AppInfo> aliases;
  for (const AppInfo& app : catalogue) {
    if (usedPaths.contains(app.path)) continue;
    (app.isAlias ? aliases : plain) << app;
  }
  const QString path = normalizedPath(entry.path);
  if (auto found = matchApp(entry, path, plain, false)) return found;
  return matchApp(entry, path, aliases, true);
}

// Tries path, then bundle ID, then title, each over the whole candidate list before the next. A
// path match on the last candidate therefore beats a title match on the first. An empty field
// skips its criterion, since it would identify nothing. Among equals the first candidate wins.
std::optional<AppInfo> LaunchpadImporter::matchApp(const LaunchpadApp& entry, const QString& normalizedEntryPath,
                                                   const QList<AppInfo>& candidates, bool aliasPass) {
  if (!normalizedEntryPath.isEmpty()) {
    for (const AppInfo& app : candidates) {
      if (normalizedPath(app.path) != normalizedEntryPath) continue;
      printImportLine(QStringLiteral("IMPORT MATCH: '") + entry.title + QStringLiteral("' by path -> '") + app.name +
                      QStringLiteral("' (alias=") + flag(app.isAlias) + QLatin1Char(')'));
      return app;
    }
    // Aliases are compared by their own location first; only when none of them fits are their
    // targets resolved. An alias on the desktop can so stand for an entry that names the
    // application it points to.
    if (aliasPass) {
      for (const AppInfo& app : candidates) {
        const auto target = resolveAliasTargetPath(app.path);
        if (!target || normalizedPath(*target) != normalizedEntryPath) continue;
        printImportLine(QStringLiteral("IMPORT MATCH: '") + entry.title + QStringLiteral("' by alias target path -> '") +
                        app.name + QLatin1Char('\''));
        return app;
      }
    }
  }
  if (!entry.bundleId.isEmpty()) {
    for (const AppInfo& app : candidates) {
      // The catalogue's identifier is preferred, and the bundle is consulted only when the record
      // has none. An application without any identifier is passed over here but can still match by
      // title.
      const auto identifier = app.bundleIdentifier ? app.bundleIdentifier : bundleIdentifierAt(app.path);
      if (!identifier || *identifier != entry.bundleId) continue;
      printImportLine(QStringLiteral("IMPORT MATCH: '") + entry.title + QStringLiteral("' by bundle ID -> '") + app.name +
                      QStringLiteral("' (alias=") + flag(app.isAlias) + QLatin1Char(')'));
      return app;
    }
  }
  if (!entry.title.isEmpty()) {
    for (const AppInfo& app : candidates) {
      const bool byName = sameText(app.name, entry.title);
      // A user's custom name counts as well as the application's own, so an entry can match under
      // either.
      const bool byCustomName = app.customName && !app.customName->isEmpty() && sameText(*app.customName, entry.title);
      if (!byName && !byCustomName) continue;
      printImportLine(QStringLiteral("IMPORT MATCH: '") + entry.title + QStringLiteral("' by name -> '") + app.name +
                      QStringLiteral("' (alias=") + flag(app.isAlias) + QLatin1Char(')'));
      return app;
    }
  }
  return std::nullopt;
}

// --- planning ---------------------------------------------------------------------------------

QList<AppInfo> LaunchpadImporter::importCandidates(AppManager& catalogue) {
  // The reset empties the hidden set and the folders, so everything installed is a candidate.
  return catalogue.allAppsIncludingHidden();
}

// Decides which installed application each entry stands for, without changing the catalogue.
// Folders are handled before the main grid and share one set of used paths with it, so an
// application listed in both places goes to the folder. Unmatched entries are logged and dropped,
// while the others keep their Launchpad ordering; the holes this leaves are closed in applyImport.
LaunchpadImportPlan LaunchpadImporter::planImport(const QList<LaunchpadFolder>& launchpadFolders,
                                                  const QList<LaunchpadApp>& launchpadApps,
                                                  const QList<AppInfo>& candidates) {
  printImportLine(QStringLiteral("IMPORT PROCESS: Created app catalog with %1 entries").arg(candidates.size()));
  LaunchpadImportPlan plan;
  QSet<QString> usedPaths;

  printImportLine(QStringLiteral("FOLDER CREATION: Starting to process %1 folders").arg(launchpadFolders.size()));
  for (const LaunchpadFolder& lf : launchpadFolders) {
    printImportLine(QStringLiteral("FOLDER CREATION: Processing folder '") + lf.name + QStringLiteral("' with ") +
                    QString::number(lf.apps.size()) + QStringLiteral(" apps"));
    LaunchpadImportPlan::PlannedFolder folder{lf.name, lf.ordering, {}};
    for (const LaunchpadApp& entry : lf.apps) {
      printImportLine(QStringLiteral("FOLDER CREATION: Looking for app '") + entry.title + QStringLiteral("' (bundleId: ") +
                      entry.bundleId + QStringLiteral(", path: ") + entry.path + QLatin1Char(')'));
      const auto found = findInstalledApp(entry, candidates, usedPaths);
      if (!found) {
        printImportLine(QStringLiteral("FOLDER CREATION: Could not find app: '") + entry.title + QLatin1Char('\''));
        continue;
      }
      folder.appPaths << found->path;
      // Marked at once, so the next entry of the same folder can no longer take this application.
      usedPaths.insert(found->path);
      printImportLine(QStringLiteral("FOLDER CREATION: Added app '") + found->name + QStringLiteral("' to folder"));
    }
    // A folder none of whose entries matched is left out of the plan, so it does not count for
    // matchedNothing() through an empty shell.
    if (folder.appPaths.isEmpty()) {
      printImportLine(QStringLiteral("FOLDER CREATION: Skipped folder '") + lf.name + QStringLiteral("' - no valid apps found"));
      continue;
    }
    plan.folders << folder;
  }

  printImportLine(QStringLiteral("📊 POSITIONING: Starting to position items"));
  printImportLine(QStringLiteral("POSITIONING: Processing %1 main grid apps").arg(launchpadApps.size()));
  for (const LaunchpadApp& entry : launchpadApps) {
    printImportLine(QStringLiteral("POSITIONING: Looking for app '") + entry.title + QStringLiteral("' at position ") +
                    QString::number(entry.ordering));
    const auto found = findInstalledApp(entry, candidates, usedPaths);
    if (!found) {
      printImportLine(QStringLiteral("POSITIONING: Could not find app: '") + entry.title + QLatin1Char('\''));
      continue;
    }
    plan.apps << LaunchpadImportPlan::PlannedApp{entry.ordering, found->path};
    usedPaths.insert(found->path);
    printImportLine(QStringLiteral("POSITIONING: Matched app '") + found->name + QStringLiteral("' for position ") +
                    QString::number(entry.ordering));
  }
  return plan;
}

// --- apply ------------------------------------------------------------------------------------

namespace {

// The empty places between two placed tiles, which the following tiles close up.
void printGap(qint64 from, qint64 to) {
  // Both ends are inclusive. Neighbouring tiles give an empty range: after position 3, a tile at 4
  // asks for 4 to 3 and prints nothing.
  if (to < from) return;
  // A gap of up to gapLinesLimit places gets a line for each place; a longer one gets a single
  // summary, so a huge position in the database cannot flood the output.
  if (to - from < LaunchpadImporter::gapLinesLimit) {
    for (qint64 position = from; position <= to; ++position) {
      printImportLine(QStringLiteral("⭕ POSITIONING: Gap at position %1").arg(position));
    }
    return;
  }
  printImportLine(QStringLiteral("⭕ POSITIONING: Gap at positions %1 to %2 (%3 empty places)")
                      .arg(from)
                      .arg(to)
                      .arg(to - from + 1));
}

}  // namespace

// Replaces the layout with the planned one. It touches the catalogue directly, so it belongs on
// the main queue, and beginImport calls it there. The grid is built in three parts: tiles at their
// positions, matched tiles that found no free position, then installed applications the plan does
// not use. From the reset on the old arrangement is gone, so callers must rule out an empty plan
// beforehand.
void LaunchpadImporter::applyImport(const LaunchpadImportPlan& plan, LaunchpadImportTarget& target) {
  runOnMainSync(target);
  AppManager& catalogue = target.catalogue;

  printImportLine(QStringLiteral("🔄 IMPORT PROCESS: Resetting layout"));
  catalogue.resetLayoutForImport();
  // Taken after the reset, so it reflects what the reset left and not the candidates used for
  // planning.
  const QList<AppInfo> installed = catalogue.allAvailableApps();
  printImportLine(QStringLiteral("📲 IMPORT PROCESS: Found %1 available apps after reset").arg(installed.size()));
  QHash<QString, AppInfo> installedByPath;
  for (const AppInfo& app : installed) {
    // If two records share a path, the first one is kept.
    if (!installedByPath.contains(app.path)) installedByPath.insert(app.path, app);
  }
  // The plan names applications by path; the tiles are the records the reset left.
  const auto installedAt = [&](const QString& path) -> std::optional<AppInfo> {
    const auto found = installedByPath.constFind(path);
    if (found != installedByPath.cend()) return *found;
    printImportLine(QStringLiteral("IMPORT PROCESS: Matched app at '") + path +
                    QStringLiteral("' is no longer available and is left out"));
    return std::nullopt;
  };

  QSet<QString> usedPaths;
  QMap<qint64, AppInfo> foldersByPosition;  // the folder tiles
  QMap<qint64, AppInfo> appsByPosition;
  // Everything placed, in the order it was matched, to place what the positions cannot hold.
  struct Matched {
    qint64 position;
    bool isFolder;
    AppInfo tile;
  };
  QList<Matched> matched;
  QList<Folder> createdFolders;

  for (const LaunchpadImportPlan::PlannedFolder& planned : plan.folders) {
    QList<AppInfo> members;
    for (const QString& path : planned.appPaths) {
      if (const auto app = installedAt(path)) {
        members << *app;
        // Recorded only for applications that still exist; these are later kept out of the
        // remaining ones, so a folder's member does not show up on the main grid too.
        usedPaths.insert(path);
      }
    }
    // Can happen although the plan holds no empty folders: all its members may have gone since the
    // matching.
    if (members.isEmpty()) {
      printImportLine(QStringLiteral("FOLDER CREATION: Skipped folder '") + planned.name +
                      QStringLiteral("' - no valid apps found"));
      continue;
    }
    printImportLine(QStringLiteral("FOLDER CREATION: Creating folder '") + planned.name + QStringLiteral("' with ") +
                    QString::number(members.size()) + QStringLiteral(" apps"));
    const Folder folder = catalogue.createFolder(planned.name, members, true);
    createdFolders << folder;
    const AppInfo tile = AppManager::makeFolderTile(folder);
    // Inserting replaces an earlier folder at the same position. The replaced tile is not lost,
    // because the matched list below keeps it for the appending step.
    foldersByPosition.insert(planned.ordering, tile);
    matched << Matched{planned.ordering, true, tile};
    printImportLine(QStringLiteral("FOLDER CREATION: Created folder '") + planned.name + QStringLiteral("' with ") +
                    QString::number(members.size()) + QStringLiteral(" apps at position ") +
                    QString::number(planned.ordering));
  }

  for (const LaunchpadImportPlan::PlannedApp& planned : plan.apps) {
    const auto app = installedAt(planned.path);
    if (!app) continue;
    // A later application at the same position likewise replaces the earlier one here, which then
    // survives only in the matched list.
    appsByPosition.insert(planned.ordering, *app);
    matched << Matched{planned.ordering, false, *app};
    usedPaths.insert(planned.path);
    printImportLine(QStringLiteral("POSITIONING: Placed app '") + app->name + QStringLiteral("' at position ") +
                    QString::number(planned.ordering));
  }

  // The maps are sorted by key, so lastKey() is the highest position. The value is only reported;
  // placement does not depend on it.
  const qint64 maxPosition = std::max(appsByPosition.isEmpty() ? 0 : appsByPosition.lastKey(),
                                      foldersByPosition.isEmpty() ? 0 : foldersByPosition.lastKey());
  printImportLine(QStringLiteral("📊 POSITIONING: Max position is %1").arg(maxPosition));
  printImportLine(QStringLiteral("📊 POSITIONING: Apps by position: ") + keyList(appsByPosition.keys()));
  printImportLine(QStringLiteral("📊 POSITIONING: Folders by position: ") + keyList(foldersByPosition.keys()));

  // The occupied positions in ascending order: the work follows the entries, never the size of
  // the numbers the database holds. Positions below 0 are not places of the grid.
  QList<qint64> positions = foldersByPosition.keys() + appsByPosition.keys();
  // Sorting has to come first, because unique() removes only equal neighbours. A position held by
  // both a folder and an application is then visited once.
  std::sort(positions.begin(), positions.end());
  positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
  QList<AppInfo> grid;
  QSet<QUuid> placedTiles;
  qint64 nextPlace = 0;
  for (qint64 position : positions) {
    if (position < 0) continue;
    // Gaps are reported but not kept. With tiles at 0 and 3, places 1 and 2 are logged as empty
    // and the second tile becomes the grid's second item.
    printGap(nextPlace, position - 1);
    nextPlace = position + 1;
    // The folder wins a shared position; the application there stays out of placedTiles and is
    // appended later.
    if (const auto folder = foldersByPosition.constFind(position); folder != foldersByPosition.cend()) {
      grid << *folder;
      placedTiles.insert(folder->id);
      printImportLine(QStringLiteral("POSITIONING: Placed folder '") + folder->name + QStringLiteral("' at position ") +
                      QString::number(position));
    } else {
      // The position came from one of the two maps and is not in the folders' map, so the key
      // exists here and the lookup does not insert an empty record.
      const AppInfo& app = appsByPosition[position];
      grid << app;
      placedTiles.insert(app.id);
      printImportLine(QStringLiteral("POSITIONING: Placed app '") + app.name + QStringLiteral("' at position ") +
                      QString::number(position));
    }
  }

  // What the positions could not hold (a negative position, a position taken by a folder or by
  // a later entry) still belongs on the grid: after the placed tiles, in Launchpad order.
  std::stable_sort(matched.begin(), matched.end(), [](const Matched& a, const Matched& b) {
    // At equal positions folders go before applications, and the stable sort keeps the matching
    // order among the rest.
    return a.position < b.position || (a.position == b.position && a.isFolder && !b.isFolder);
  });
  for (const Matched& m : matched) {
    // Identity is the tile's id, not its position. If X and then Y were matched to position 4, Y
    // is already on the grid and passes by here, while X is appended.
    if (placedTiles.contains(m.tile.id)) continue;
    placedTiles.insert(m.tile.id);
    grid << m.tile;
    printImportLine(QStringLiteral("POSITIONING: Appended unplaced ") +
                    (m.isFolder ? QStringLiteral("folder '") : QStringLiteral("app '")) + m.tile.name +
                    QStringLiteral("' from position ") + QString::number(m.position));
  }

  QList<AppInfo> remaining;
  for (const AppInfo& app : installed) {
    // Members of folders are in usedPaths too, so only applications that the import placed nowhere
    // remain.
    if (!usedPaths.contains(app.path)) remaining << app;
  }
  // Names are compared in lower case, so "alpha" sorts before "Beta"; equal names keep the
  // catalogue's order.
  std::stable_sort(remaining.begin(), remaining.end(),
                   [](const AppInfo& a, const AppInfo& b) { return a.name.toLower() < b.name.toLower(); });
  printImportLine(QStringLiteral("📲 POSITIONING: Adding %1 remaining apps at the end").arg(remaining.size()));
  for (const AppInfo& app : remaining) {
    grid << app;
    printImportLine(QStringLiteral("📲 POSITIONING: Added remaining app '") + app.name + QLatin1Char('\''));
  }

  printImportLine(QStringLiteral("📊 FINAL RESULT: Total items in grid: %1").arg(grid.size()));
  // The numbers printed here are indexes in the finished grid, not Launchpad positions: a tile
  // from position 40 may stand at 3.
  for (qsizetype i = 0; i < grid.size(); ++i) {
    printImportLine(QStringLiteral("📊 FINAL RESULT: Position ") + QString::number(i) +
                    (grid[i].isFolderTile() ? QStringLiteral(": FOLDER '") : QStringLiteral(": APP '")) + grid[i].name +
                    QLatin1Char('\''));
  }

  // The next two calls take no grid of their own, so the new one must be in the catalogue before
  // pages are rebuilt and saved.
  catalogue.setApps(grid);
  catalogue.rebuildPages();
  catalogue.saveApps();
  // There may be no page store for this catalogue, in which case there are no page layouts to
  // reset.
  if (AppGridPageStore* store = AppGridPageStore::forCatalogue(catalogue)) store->resetAllLayouts();
  catalogue.hideSystemLauncherApps(installed);
  catalogue.refreshApps(false, false);

  printImportLine(QStringLiteral("Import completed successfully!"));
  printImportLine(QStringLiteral("- Created %1 folders").arg(createdFolders.size()));
  // The total counts each folder as one tile and leaves out its members: 3 folders and 20 single
  // applications make 23.
  printImportLine(QStringLiteral("- Main grid has %1 apps (including %2 folder placeholders)")
                      .arg(grid.size())
                      .arg(createdFolders.size()));
  printImportLine(QStringLiteral("- Added %1 apps that weren't in Launchpad").arg(remaining.size()));
  // Loaded after the launcher applications were hidden, so the count is taken from the state the
  // import leaves behind.
  printImportLine(QStringLiteral("- Hidden apps count: %1").arg(catalogue.loadHiddenApps().size()));
}
