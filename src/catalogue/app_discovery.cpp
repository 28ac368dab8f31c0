// Finding installed applications: the roots, the walk with its alias and link rules, the self
// rule, building tiles in parallel, and the scan that ties them together.

#include "catalogue/app_bundle.h"
#include "catalogue/app_manager.h"
#include "catalogue/desktop_entry_apps.h"
#include "diagnostics/log_manager.h"
#include "kit/backend.h"
#include "kit/desktop_entries.h"
#include "kit/main_bundle.h"
#include "kit/paths.h"
#include "kit/security_scope.h"
#include "kit/visited_folders.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include "kit/dispatch_queue.h"
#include <algorithm>

namespace {

// Compared whole and case-sensitively with each entry before any other test in the walk, so a
// folder named "Resources" is not entered while "resources" is.
const QStringList kSkippedEntryNames = {
    QStringLiteral("Contents"),     QStringLiteral("Frameworks"), QStringLiteral("SharedFrameworks"),
    QStringLiteral("SharedSupport"), QStringLiteral("PlugIns"),    QStringLiteral("Plug-ins"),
    QStringLiteral("PrivateFrameworks"), QStringLiteral("MacOS"), QStringLiteral("Resources"),
    QStringLiteral("Helpers"),
};

// Compared after ".app" is taken off, with both the found item's name and its target's. This
// leaves out copies of these bundles that lie somewhere other than the running program's own path.
const QStringList kOwnNames = {QStringLiteral("Tilefold"), QStringLiteral("Ostrel"), QStringLiteral("Ostrel 26"),
                               QStringLiteral("Quillmark 26")};

// A bundle name without ".app". Only a trailing ".app" goes: "My.applet.app" is "My.applet".
QString withoutAppSuffix(const QString& name) {
  return name.endsWith(QLatin1String(".app")) ? name.left(name.size() - 4) : name;
}

qint64 elapsedMs(const QElapsedTimer& t) { return t.nsecsElapsed() / 1000000; }

// The running program's own bundle path, if it runs from one.
QString ownBundlePath() {
  const QString executable = kit::hasBackend() ? kit::backend().mainBundle().executablePath : QString();
  const QString dir = QFileInfo(executable).path();
  const qsizetype at = dir.indexOf(QLatin1String(".app/Contents/MacOS"));
  // The 4 keeps ".app" itself: in "/Applications/Foo.app/Contents/MacOS" the match is at 17, and
  // the first 21 characters are "/Applications/Foo.app". With no backend the executable path is
  // empty and nothing matches.
  return at < 0 ? QString() : dir.left(at + 4);
}

void log(const QString& line) { LogManager::shared().log(line); }

}  // namespace

// This getter also writes: a bookmark that is stale or does not resolve is removed, so the next
// call finds none. A scan does not use it; it reports a stale bookmark and leaves the removal to
// storeScanResults.
std::optional<QUrl> AppManager::userApplicationsFolderURL() const {
  const auto data = defaults_.data(QStringLiteral("UserApplicationsBookmark"));
  if (!data) return std::nullopt;
  const auto resolved = kit::resolveSecurityScopedBookmark(*data);
  if (!resolved || resolved->isStale) {
    defaults_.remove(QStringLiteral("UserApplicationsBookmark"));
    return std::nullopt;
  }
  return resolved->url;
}

// A usable bookmark wins over the stored plain path, which serves when there is no bookmark or it
// has just been dropped.
std::optional<QString> AppManager::userApplicationsPath() const {
  if (const auto url = userApplicationsFolderURL()) return url->toLocalFile();
  if (const auto stored = defaults_.typedString(QStringLiteral("UserApplicationsPath"))) return *stored;
  return std::nullopt;
}

// One custom folder is enough for a yes, without testing that it can be read. Otherwise the
// bookmark is tested by really starting access, which is stopped again at once to keep the calls
// balanced.
bool AppManager::hasUserFolderAccess() const {
  if (!customAppFolderSettings().paths.isEmpty()) return true;
  const auto url = userApplicationsFolderURL();
  if (!url || !kit::startAccessingSecurityScopedResource(*url)) return false;
  kit::stopAccessingSecurityScopedResource(*url);
  return true;
}

AppManager::CustomAppFolderSettings AppManager::customAppFolderSettings() const {
  CustomAppFolderSettings s;
  s.paths = defaults_.stringArray(QStringLiteral("CustomAppFolderPaths")).value_or(QStringList());
  if (const auto bookmarks = defaults_.dictionary(QStringLiteral("CustomAppFolderBookmarks"))) {
    for (auto it = bookmarks->cbegin(); it != bookmarks->cend(); ++it) {
      // A bookmark of the wrong type is skipped alone; its folder stays in paths and is then
      // scanned by its plain path.
      if (it.value().metaType().id() == QMetaType::QByteArray) s.bookmarks.insert(it.key(), it.value().toByteArray());
    }
  }
  if (const auto flags = defaults_.dictionary(QStringLiteral("CustomAppFolderRecursiveFlags"))) {
    bool allBools = true;
    // The flags are taken all or none: a single value that is not a Bool discards the whole
    // dictionary and falls through to the one flag for all folders. An empty dictionary passes,
    // leaving each folder non-recursive.
    for (const QVariant& v : *flags) allBools &= v.metaType().id() == QMetaType::Bool;
    if (allBools) {
      for (auto it = flags->cbegin(); it != flags->cend(); ++it) s.recursiveFlags.insert(it.key(), it.value().toBool());
      return s;
    }
  }
  // Turns the single flag into one flag per folder. With true and the paths A and B, the stored
  // dictionary is {A: true, B: true}; the old key goes, and later calls return early with the new
  // one.
  if (defaults_.object(QStringLiteral("CustomFoldersRecursive")).isValid()) {
    const bool recursive = defaults_.boolValue(QStringLiteral("CustomFoldersRecursive"));
    QVariantMap stored;
    for (const QString& path : s.paths) {
      s.recursiveFlags.insert(path, recursive);
      stored.insert(path, recursive);
    }
    defaults_.remove(QStringLiteral("CustomFoldersRecursive"));
    defaults_.set(QStringLiteral("CustomAppFolderRecursiveFlags"), stored);
  }
  return s;
}

// Replaces all three keys as a whole, so entries absent from settings are gone afterwards. Storing
// the flags, even an empty set, also makes customAppFolderSettings return before it looks at the
// single flag.
void AppManager::storeCustomAppFolderSettings(const CustomAppFolderSettings& settings) {
  defaults_.set(QStringLiteral("CustomAppFolderPaths"), QVariant(settings.paths));
  QVariantMap bookmarks;
  for (auto it = settings.bookmarks.cbegin(); it != settings.bookmarks.cend(); ++it) bookmarks.insert(it.key(), it.value());
  defaults_.set(QStringLiteral("CustomAppFolderBookmarks"), bookmarks);
  QVariantMap flags;
  for (auto it = settings.recursiveFlags.cbegin(); it != settings.recursiveFlags.cend(); ++it) flags.insert(it.key(), it.value());
  defaults_.set(QStringLiteral("CustomAppFolderRecursiveFlags"), flags);
}

bool AppManager::isSymbolicLink(const QString& path) { return isSymbolicLinkPath(path); }

bool AppManager::isFinderAlias(const QString&) { return false; }

// Gives back the path itself when it is no link or the link cannot be read, so callers have a path
// to work with in either case.
QString AppManager::symbolicLinkTarget(const QString& path) { return symbolicLinkDestination(path).value_or(path); }

namespace {

// The walk below one root. Folders are entered once each, whatever links lead to them: a link back
// up the tree would otherwise list every bundle again at each level down to the depth limit.
QList<AppManager::DiscoveredAppCandidate> collectBundlesIn(const QString& folderPath, const QString& topRoot, int depth,
                                                           int maxDepth, bool includeAliases,
                                                           kit::VisitedFolders& visited, QStringList* walked) {
  using DiscoveredAppCandidate = AppManager::DiscoveredAppCandidate;
  QList<DiscoveredAppCandidate> found;
  const QDir dir(folderPath);
  if (!dir.exists()) return found;
  // Noted before the listing, so folders without a single application are reported as well.
  if (walked) walked->append(folderPath);
  // Qt lists links with a missing target only when System is asked for. Names starting with a dot
  // are listed as well, but the loop drops them.
  const QStringList names = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                          QDir::Unsorted);
  const QString lowered = folderPath.toLower();
  // The slash matters: "/Apps/Foo.bundle" is still searched, but "/Apps/Foo.bundle/Extra" contains
  // ".bundle/" and so yields no candidates and no further folders.
  const bool insideBundle = lowered.contains(QLatin1String(".app/")) || lowered.contains(QLatin1String(".bundle/")) ||
                            lowered.contains(QLatin1String(".framework/"));

  auto addAlias = [&](const QString& itemPath, const QString& name) {
    const auto target = resolveAliasTargetPath(itemPath);
    // Only the target's ending decides here, in any letter case; a link that leads to something
    // else adds nothing.
    if (!target || !target->toLower().endsWith(QLatin1String(".app"))) return;
    if (auto c = AppManager::discoveredCandidate(itemPath, *target, name, true, topRoot)) found.append(*c);
  };

  QStringList linkedFolders;
  for (const QString& name : names) {
    const QString itemPath = folderPath + QLatin1Char('/') + name;
    if (name.startsWith(QLatin1Char('.'))) continue;
    if (kSkippedEntryNames.contains(name)) continue;

    if (name.endsWith(QLatin1String(".app"))) {
      if (insideBundle) continue;
      if (AppManager::isFinderAlias(itemPath)) {
        if (includeAliases) addAlias(itemPath, name);
        continue;
      }
      // Looked at once: most bundles are no links, and their target is the bundle itself.
      const bool link = AppManager::isSymbolicLink(itemPath);
      // With aliases on, a link /Applications/Foo.app to /opt/Foo.app gives an alias that keeps
      // the link as its source path. With them off, it gives an ordinary candidate whose source
      // and content are both /opt/Foo.app.
      if (link && includeAliases) {
        addAlias(itemPath, name);
      } else {
        const QString target = link ? AppManager::symbolicLinkTarget(itemPath) : itemPath;
        if (auto c = AppManager::discoveredCandidate(target, target, name, false, topRoot)) found.append(*c);
      }
      // Whatever came of it, an entry ending in ".app" is finished here and is not entered as a
      // folder.
      continue;
    }

    if (includeAliases) {
      // Catches links whose own name lacks ".app", such as "Foo" leading to /opt/Foo.app. Links
      // that lead elsewhere fall through and may still be entered as folders.
      if ((AppManager::isSymbolicLink(itemPath) || AppManager::isFinderAlias(itemPath)) && !insideBundle) {
        const auto target = resolveAliasTargetPath(itemPath);
        if (target && target->toLower().endsWith(QLatin1String(".app"))) {
          if (auto c = AppManager::discoveredCandidate(itemPath, *target, name, true, topRoot)) {
            found.append(*c);
            continue;
          }
        }
      }
    } else if (AppManager::isFinderAlias(itemPath)) {
      continue;
    }

    const QFileInfo info(itemPath);
    // QFileInfo follows links, so a link to a folder passes and a broken one does not. With
    // maxDepth 2 the walk covers the root and two levels below it; with 0, just the root.
    if (!info.exists() || !info.isDir() || insideBundle || depth >= maxDepth) continue;
    // A linked folder waits for the real ones beside it, so that a bundle is found under its own
    // path rather than through a link to a folder above it.
    if (info.isSymLink()) {
      linkedFolders << itemPath;
    } else if (visited.enter(itemPath)) {
      found.append(collectBundlesIn(itemPath, topRoot, depth + 1, maxDepth, includeAliases, visited, walked));
    }
  }
  for (const QString& itemPath : linkedFolders) {
    // visited is shared by the whole walk, so a linked folder that was already reached under its
    // real path is skipped. Following a link costs one level of depth, like any subfolder.
    if (visited.enter(itemPath)) {
      found.append(collectBundlesIn(itemPath, topRoot, depth + 1, maxDepth, includeAliases, visited, walked));
    }
  }
  return found;
}

}  // namespace

QList<AppManager::DiscoveredAppCandidate> AppManager::collectAppBundles(const QString& folderPath,
                                                                      const QString& topRoot, int depth, int maxDepth,
                                                                      bool includeAliases, QStringList* walked) {
  // Each call starts with a fresh set, so repeats are avoided within one root but not between
  // roots; the scan removes those by path. The root is entered first so that a link back to it is
  // not walked.
  kit::VisitedFolders visited;
  visited.enter(folderPath);
  // The root counts even when it is missing: an application folder made later is one to notice.
  if (walked && !QFileInfo(folderPath).isDir()) walked->append(folderPath);
  return collectBundlesIn(folderPath, topRoot, depth, maxDepth, includeAliases, visited, walked);
}

std::optional<AppManager::DiscoveredAppCandidate> AppManager::discoveredCandidate(const QString& sourcePath,
                                                                                const QString& contentPath,
                                                                                const QString& sourceItemName,
                                                                                bool isAlias, const QString& topRoot) {
  const QString itemBase = withoutAppSuffix(sourceItemName);
  const QString contentBase = withoutAppSuffix(QFileInfo(contentPath).fileName());
  const QString own = ownBundlePath();
  // Both paths are tested, so the running program is left out whether it was found directly or
  // through a link to it. An empty own path means it does not run from a bundle, and the test is
  // skipped.
  if (!own.isEmpty() && (contentPath == own || sourcePath == own)) {
    log(QStringLiteral("APP DISCOVERY: [") + topRoot + QStringLiteral("] Skipping self app at ") + contentPath);
    return std::nullopt;
  }
  if (kOwnNames.contains(itemBase) || kOwnNames.contains(contentBase)) {
    log(QStringLiteral("APP DISCOVERY: [") + topRoot + QStringLiteral("] Skipping internal app bundle named '") +
        contentBase + QLatin1Char('\''));
    return std::nullopt;
  }
  return DiscoveredAppCandidate{sourcePath, contentPath, sourceItemName, isAlias, topRoot};
}

AppManager::ScanNaming AppManager::scanNaming() const {
  return ScanNaming{settings_.translateAppNamesOnNextLaunch(), settings_.appNamesLocalized(), settings_.images};
}

QList<AppInfo> AppManager::buildAppInfos(const QList<DiscoveredAppCandidate>& candidates,
                                         const ScanNaming& naming) {
  if (candidates.isEmpty()) return {};
  // A single tile is built on the calling thread, with no need to spread work.
  if (candidates.size() == 1) return {makeAppInfo(candidates.first(), naming)};
  // Each candidate is read on its own thread; the results keep the candidates' order.
  QList<AppInfo> tiles(candidates.size());
  // The list has its full size before the start and each run writes only its own slot, so no lock
  // is needed. Whatever makeAppInfo calls, the icon function included, must be fit to run on
  // several threads at once.
  kit::concurrentPerform(candidates.size(), [&](qsizetype i) { tiles[i] = makeAppInfo(candidates[i], naming); });
  return tiles;
}

AppInfo AppManager::makeAppInfo(const DiscoveredAppCandidate& candidate, const ScanNaming& naming) {
  const QString itemName = withoutAppSuffix(candidate.sourceItemName);
  const QString baseName = withoutAppSuffix(QFileInfo(candidate.contentPath).fileName());
  // The name, the identifier and the icon each need the bundle's Info.plist: it is read once.
  const BundleInfoReading reading(candidate.contentPath);
  QString name;
  // An alias is named after the link, not the application behind it, and takes no part in the
  // localised names or their cache.
  if (candidate.isAlias) {
    name = withoutAppSuffix(QFileInfo(candidate.sourcePath).fileName());
    if (name.isEmpty()) name = itemName;
  } else if (naming.translateAppNamesOnNextLaunch && !didLocalizeNamesThisLaunch.load()) {
    // didLocalizeNamesThisLaunch turns true in storeScanResults, after the tiles are built, so a
    // whole translating scan comes through here and looks each name up anew instead of trusting
    // the cache.
    name = localizedAppName(candidate.contentPath, baseName);
    storeLocalizedName(name, candidate.contentPath);
  } else if (naming.appNamesLocalized) {
    if (const auto cached = cachedLocalizedName(candidate.contentPath)) {
      name = *cached;
    } else {
      name = localizedAppName(candidate.contentPath, baseName);
      storeLocalizedName(name, candidate.contentPath);
    }
  } else {
    name = baseName;
  }
  AppInfo app;
  // A new id is drawn on each build, so the same bundle has a different one after the next scan;
  // the path is what stays comparable.
  app.id = QUuid::createUuid();
  app.name = name;
  app.bundleIdentifier = bundleIdentifierAt(candidate.contentPath);
  if (naming.images.icon) app.icon = naming.images.icon(candidate.contentPath, app.bundleIdentifier);
  // For an alias this is the link, whereas the identifier and the icon above come from the bundle
  // it leads to.
  app.path = candidate.sourcePath;
  app.category = categoryForAppName(name);
  app.isAlias = candidate.isAlias;
  return app;
}

// Reads the defaults in one go, so that a scan works from a single set of values even if one
// changes meanwhile. The bookmark is passed on unresolved, which lets storeScanResults compare it
// with the one stored later.
AppManager::ScanInputs AppManager::takeScanInputs(const ScanNaming& naming) const {
  ScanInputs inputs;
  inputs.naming = naming;
  inputs.custom = customAppFolderSettings();
  inputs.userApplicationsBookmark = defaults_.data(QStringLiteral("UserApplicationsBookmark"));
  inputs.storedUserApplicationsPath = defaults_.typedString(QStringLiteral("UserApplicationsPath"));
  inputs.showAliases = defaults_.boolValue(QStringLiteral("showAliases"));
  return inputs;
}

// Runs the three steps in order on the calling thread. The returned urls are folders whose
// security-scoped access was started and is still open, so ending it falls to the caller.
std::pair<QList<AppInfo>, QList<QUrl>> AppManager::scanInstalledApps(const ScanNaming& naming, QStringList* walked) {
  const ScanInputs inputs = takeScanInputs(naming);
  Scan scan = scanInstalledApps(inputs);
  storeScanResults(inputs, scan);
  if (walked) *walked = scan.walkedFolders;
  return {scan.apps, scan.urls};
}

void AppManager::storeScanResults(const ScanInputs& inputs, const Scan& scan) {
  // Only the bookmark the scan was handed: one stored meanwhile is the next scan's to judge.
  if (scan.staleUserApplicationsBookmark &&
      defaults_.data(QStringLiteral("UserApplicationsBookmark")) == inputs.userApplicationsBookmark) {
    defaults_.remove(QStringLiteral("UserApplicationsBookmark"));
  }
  // Writes the whole snapshot over the stored dictionary rather than adding to it.
  auto writeCache = [this] {
    QVariantMap stored;
    const auto snapshot = localizedNamesCacheSnapshot();
    for (auto it = snapshot.cbegin(); it != snapshot.cend(); ++it) stored.insert(it.key(), it.value());
    defaults_.set(QStringLiteral("LocalizedAppNamesCache"), stored);
  };
  const ScanNaming& naming = inputs.naming;
  if (naming.translateAppNamesOnNextLaunch && !didLocalizeNamesThisLaunch.load()) {
    settings_.markAppNamesLocalized();
    // Set only once the scan is over: turned on earlier, it would send the remaining tiles of that
    // scan down another naming branch.
    didLocalizeNamesThisLaunch = true;
    writeCache();
  } else if (naming.appNamesLocalized) {
    // Later scans write too, because makeAppInfo stores a name for each bundle the cache did not
    // know.
    writeCache();
  }
}

AppManager::Scan AppManager::scanInstalledApps(const ScanInputs& inputs) {
  QElapsedTimer total;
  total.start();
  Scan scan;
  QStringList* walked = &scan.walkedFolders;
  const ScanNaming& naming = inputs.naming;
  const CustomAppFolderSettings& custom = inputs.custom;
  const QString applications = kit::paths().system(QStringLiteral("/Applications"));
  const QString systemApplications = kit::paths().system(QStringLiteral("/System/Applications"));
  // The user's Applications folder, as userApplicationsFolderURL() and userApplicationsPath() find it.
  std::optional<QUrl> userURL;
  if (inputs.userApplicationsBookmark) {
    const auto resolved = kit::resolveSecurityScopedBookmark(*inputs.userApplicationsBookmark);
    if (resolved && !resolved->isStale) {
      userURL = resolved->url;
    } else {
      // Only noted here; storeScanResults decides whether the stored bookmark may go.
      scan.staleUserApplicationsBookmark = true;
    }
  }
  std::optional<QString> userPath = userURL ? std::optional<QString>(userURL->toLocalFile())
                                            : inputs.storedUserApplicationsPath;
  QStringList roots = {applications, systemApplications};
  if (userPath) roots << *userPath;
  roots << custom.paths;

  const bool showAliases = inputs.showAliases;
  const kit::SystemInfo system = kit::backend().systemInfo();
  log(QStringLiteral("APP DISCOVERY: Starting fresh scan (%1 %2, showAliases=%3). Roots=%4")
          .arg(system.platformName, system.platformVersion, showAliases ? QStringLiteral("true") : QStringLiteral("false"),
               roots.join(QStringLiteral(", "))));

  // The order in which roots are added counts: of tiles with the same path the first is kept, and
  // tiles with equal names stay in this order after sorting.
  QList<AppInfo> found;
  QList<QUrl> urls;
  for (const QString& root : {applications, systemApplications}) {
    QElapsedTimer t;
    t.start();
    const QList<AppInfo> built = buildAppInfos(collectAppBundles(root, root, 0, 2, showAliases, walked), naming);
    found += built;
    log(QStringLiteral("APP DISCOVERY: Finished root %1 -> %2 apps in %3 ms").arg(root).arg(built.size()).arg(elapsedMs(t)));
  }

  if (userPath) {
    QString folder = *userPath;
    // Only a url whose access really started goes into urls, so the list matches the accesses to
    // be ended later.
    if (userURL && kit::startAccessingSecurityScopedResource(*userURL)) {
      urls << *userURL;
      folder = userURL->toLocalFile();
    }
    QElapsedTimer t;
    t.start();
    const QList<AppInfo> built = buildAppInfos(collectAppBundles(folder, folder, 0, 2, showAliases, walked), naming);
    found += built;
    log(QStringLiteral("APP DISCOVERY: Finished legacy user Applications root %1 -> %2 apps in %3 ms")
            .arg(folder)
            .arg(built.size())
            .arg(elapsedMs(t)));
  }

  for (const QString& path : custom.paths) {
    // A folder without a flag is searched at its top level only.
    const bool recursive = custom.recursiveFlags.value(path, false);
    QString folder = path;
    if (custom.bookmarks.contains(path)) {
      if (const auto resolved = kit::resolveSecurityScopedBookmark(custom.bookmarks.value(path));
          resolved && !resolved->isStale) {
        if (kit::startAccessingSecurityScopedResource(resolved->url)) urls << resolved->url;
        // The bookmark's path replaces the stored one, since a bookmark can follow a folder that
        // has moved. This holds even when access did not start; then no url is added.
        folder = resolved->url.toLocalFile();
      }
    }
    QElapsedTimer t;
    t.start();
    const QList<AppInfo> top = buildAppInfos(collectAppBundles(folder, folder, 0, 0, showAliases, walked), naming);
    found += top;
    qsizetype deeper = 0;
    if (recursive) {
      // Starts at the root again, so it repeats the top-level tiles: with 3 on top and 5 below,
      // top is 3 and deeper is 8, and the path filter further down drops the repeated 3.
      const QList<AppInfo> more = buildAppInfos(collectAppBundles(folder, folder, 0, 4, showAliases, walked), naming);
      deeper = more.size();
      found += more;
    }
    log(QStringLiteral("APP DISCOVERY: Finished custom root %1 (recursive=%2) -> topLevel=%3, recursiveAdditional=%4, "
                       "totalTimeMs=%5")
            .arg(folder, recursive ? QStringLiteral("true") : QStringLiteral("false"))
            .arg(top.size())
            .arg(deeper)
            .arg(elapsedMs(t)));
  }

  {
    // The desktop's own applications, beside the bundles; their paths never meet a bundle's.
    QElapsedTimer t;
    t.start();
    const QList<AppInfo> entries = desktopEntryApps(kit::paths(), naming.images, walked);
    found += entries;
    log(QStringLiteral("APP DISCOVERY: Finished desktop entries %1 -> %2 apps in %3 ms")
            .arg(kit::desktopApplicationFolders(kit::paths()).join(QStringLiteral(", ")))
            .arg(entries.size())
            .arg(elapsedMs(t)));
  }

  if (showAliases) {
    QSet<QString> bundles;
    for (const AppInfo& a : found) {
      // Cleaned because a relative link is joined as it stands: /Applications/../opt/Foo.app must
      // match /opt/Foo.app.
      if (!a.isAlias) bundles.insert(QDir::cleanPath(a.path));
    }
    QList<AppInfo> kept;
    for (const AppInfo& a : found) {
      if (!a.isAlias) {
        kept << a;
        continue;
      }
      const auto target = resolveAliasTargetPath(a.path);
      // An alias stays when its target exists and was itself found as a bundle. Otherwise a
      // symbolic link ending in ".app" gives way to an ordinary tile for its destination:
      // /Applications/Foo.app leading to an unscanned /opt becomes /opt/Foo.app. Other aliases
      // stay as they are.
      if (target && QFileInfo::exists(*target) && bundles.contains(QDir::cleanPath(*target))) {
        kept << a;
      } else if (isSymbolicLink(a.path) && a.path.toLower().endsWith(QLatin1String(".app"))) {
        const QString destination = symbolicLinkTarget(a.path);
        // Passes through discoveredCandidate again so that the self rule is applied to the
        // destination too; if it refuses, the tile disappears.
        if (auto c = discoveredCandidate(destination, destination, QFileInfo(destination).fileName(), false,
                                         QStringLiteral("alias-target-fallback"))) {
          kept << makeAppInfo(*c, naming);
        }
      } else {
        kept << a;
      }
    }
    found = kept;
  }

  const qsizetype scanned = found.size();
  QSet<QString> seen;
  QList<AppInfo> unique;
  for (const AppInfo& a : found) {
    // Compares the exact path, so an alias and the bundle it leads to both remain, each under its
    // own path.
    if (seen.contains(a.path)) continue;
    seen.insert(a.path);
    unique << a;
  }
  if (scanned > 0) {
    log(QStringLiteral("APP DISCOVERY: Scanned total=%1, unique=%2, duplicatesRemoved=%3")
            .arg(scanned)
            .arg(unique.size())
            .arg(std::max<qsizetype>(0, scanned - unique.size())));
  } else {
    log(QStringLiteral("APP DISCOVERY: No apps found across all roots"));
  }
  log(QStringLiteral("APP DISCOVERY: Completed fresh scan in %1 ms").arg(elapsedMs(total)));

  // A recursive custom folder is walked twice and roots can overlap, so folders may be noted more
  // than once.
  walked->removeDuplicates();
  // Lower case and composed form make "É" equal to "e" with a separate accent, whatever the
  // spelling on disk. The order is by character value, not by language, and equal names keep the
  // order in which they were found.
  std::stable_sort(unique.begin(), unique.end(), [](const AppInfo& a, const AppInfo& b) {
    return a.name.toLower().normalized(QString::NormalizationForm_C) <
           b.name.toLower().normalized(QString::NormalizationForm_C);
  });
  scan.apps = std::move(unique);
  scan.urls = std::move(urls);
  return scan;
}
