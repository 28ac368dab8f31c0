// Placing fixed system applications into folders chosen by a loose name match, for the AI
// folder sorting; the display-name order of a folder; the recently-unhidden test of a tile.

#include "catalogue/app_manager.h"
#include "kit/backend.h"

#include <algorithm>

namespace {

// Lookups compare these forms only: outer blanks and case are ignored, so " System " matches
// "system", but inner blanks still count.
QString looseName(const QString& name) { return name.trimmed().toLower(); }

// The icon is left unset; both callers build it afterwards, because they hold the icon exclusions.
Folder newFolderWith(const QString& name, const AppInfo& app) {
  Folder folder;
  folder.id = QUuid::createUuid();
  folder.name = name;
  folder.apps = {app};
  folder.createdAt = kit::clock().now();
  return folder;
}

}  // namespace

const QList<AppManager::FixedFolderPlacement>& AppManager::fixedFolderPlacements() {
  // Built once, on the first call, and shared by later callers. The order inside each name list is
  // a priority: Stocks goes to Utilities when there is one and to Finance otherwise. The new
  // folder's name is in each list, so a folder created for one row is found by the next.
  static const QList<FixedFolderPlacement> table = [] {
    const QStringList system{QStringLiteral("System"), QStringLiteral("Utilities"), QStringLiteral("Apple")};
    const QString utilities = QStringLiteral("Utilities");
    return QList<FixedFolderPlacement>{
        {QStringLiteral("com.apple.AppStore"), system, utilities},
        {QStringLiteral("com.apple.ScreenContinuity"), system, utilities},
        {QStringLiteral("com.apple.bootcampassistant"), system, utilities},
        {QStringLiteral("com.apple.grapher"), system, utilities},
        {QStringLiteral("com.apple.stocks"), {utilities, QStringLiteral("Finance")}, utilities},
    };
  }();
  return table;
}

std::optional<int> AppManager::folderIndex(const QList<Folder>& folders, const QString& name) {
  const QString wanted = looseName(name);
  for (int i = 0; i < folders.size(); ++i) {
    // With two folders of the same loose name, the earlier one wins.
    if (looseName(folders[i].name) == wanted) return i;
  }
  return std::nullopt;
}

// The result follows the order of the names, not of the folders. Names without a folder are left
// out, and two names that match the same folder give its index twice.
QList<int> AppManager::folderIndices(const QStringList& names, const QList<Folder>& folders) {
  QList<int> out;
  for (const QString& name : names) {
    if (const auto i = folderIndex(folders, name)) out << *i;
  }
  return out;
}

void AppManager::removeAppFromAllFolders(const QUuid& appId, QList<Folder>& folders,
                                         const QSet<QString>& iconExclusions) const {
  for (Folder& folder : folders) {
    const qsizetype before = folder.apps.size();
    folder.apps.removeIf([&](const AppInfo& a) { return a.id == appId; });
    // The icon is made from the folder's contents, so only folders that lost the application need
    // a new one.
    if (folder.apps.size() != before) folder.icon = makeFolderIcon(folder.apps, iconExclusions);
  }
  // Drops folders that were empty beforehand too. Indices taken before this call may no longer fit
  // the list.
  folders.removeIf([](const Folder& f) { return f.apps.isEmpty(); });
}

// A strict "less than", as the standard sorts require; names that differ only in case count as
// equal.
bool AppManager::displayNameOrder(const AppInfo& a, const AppInfo& b) {
  return a.displayName().toLower() < b.displayName().toLower();
}

namespace {

// The first folder that matches the first name with any match.
std::optional<int> targetIndex(const QList<Folder>& folders, const QStringList& names) {
  // The names' order outranks the folders' order: for names System, Utilities and folders
  // Utilities, System the result is 1.
  for (const QString& name : names) {
    if (const auto i = AppManager::folderIndex(folders, name)) return i;
  }
  return std::nullopt;
}

}  // namespace

void AppManager::placeFixedAppInFolder(const QString& bundleIdentifier, const QStringList& folderNames,
                                       const QString& newFolderName, const QHash<QString, AppInfo>& appsByBundleId,
                                       QSet<QUuid>& placedIds, QList<Folder>& newFolders,
                                       const QSet<QString>& iconExclusions) {
  const auto found = appsByBundleId.constFind(bundleIdentifier);
  // An application that is not installed leaves all the lists untouched.
  if (found == appsByBundleId.cend()) return;
  const AppInfo app = *found;
  placedIds.insert(app.id);
  // Must come before the search for a target, since it can delete folders and shift indices. A
  // folder that held only this application is gone by then and cannot be chosen.
  removeAppFromAllFolders(app.id, newFolders, iconExclusions);
  if (const auto i = targetIndex(newFolders, folderNames)) {
    Folder& target = newFolders[*i];
    target.apps << app;
    std::stable_sort(target.apps.begin(), target.apps.end(), displayNameOrder);
    target.icon = makeFolderIcon(target.apps, iconExclusions);
    return;
  }
  Folder folder = newFolderWith(newFolderName, app);
  folder.icon = makeFolderIcon(folder.apps, iconExclusions);
  newFolders << folder;
}

// Works like placeFixedAppInFolder but also considers the folders already in the catalogue. New
// folders are tried first, then existing ones, and only then is a folder created.
void AppManager::placeFixedAppInFolderPartial(const QString& bundleIdentifier, const QStringList& folderNames,
                                              const QString& newFolderName,
                                              const QHash<QString, AppInfo>& appsByBundleId, QSet<QUuid>& placedIds,
                                              const QSet<QString>& iconExclusions, QList<Folder>& newFolders) {
  const auto found = appsByBundleId.constFind(bundleIdentifier);
  if (found == appsByBundleId.cend()) return;
  const AppInfo app = *found;
  placedIds.insert(app.id);
  removeAppFromAllFolders(app.id, newFolders, iconExclusions);
  // A working copy: the catalogue changes only through setFolders, which each path below calls
  // once.
  QList<Folder> existing = folders_;
  removeAppFromAllFolders(app.id, existing, iconExclusions);
  if (const auto i = targetIndex(newFolders, folderNames)) {
    // Stores the removal, so that the application does not stay in an old folder as well as in the
    // new one.
    setFolders(existing);
    Folder& target = newFolders[*i];
    target.apps << app;
    std::stable_sort(target.apps.begin(), target.apps.end(), displayNameOrder);
    target.icon = makeFolderIcon(target.apps, iconExclusions);
    return;
  }
  if (const auto i = targetIndex(existing, folderNames)) {
    Folder& target = existing[*i];
    target.apps << app;
    std::stable_sort(target.apps.begin(), target.apps.end(), displayNameOrder);
    target.icon = makeFolderIcon(target.apps, iconExclusions);
    // Called after the insertion, so that removal and insertion arrive as one change.
    setFolders(existing);
    return;
  }
  setFolders(existing);
  Folder folder = newFolderWith(newFolderName, app);
  folder.icon = makeFolderIcon(folder.apps, iconExclusions);
  newFolders << folder;
}

bool AppManager::isRecentlyUnhidden(const QUuid& tileId) const {
  const auto it = unhideAppearingTiles.constFind(tileId);
  if (it == unhideAppearingTiles.cend()) return false;
  // True at 999 ms, false at 1000 ms. A stored time later than the clock gives a negative
  // difference and also counts as recent.
  return it.value().msecsTo(kit::clock().now()) < 1000;
}
