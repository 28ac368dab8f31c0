// Loading the catalogue: the scan on a worker, the merge with the saved order, and the
// publication on the main thread; and saving the tile order.

#include "catalogue/app_manager.h"
#include "catalogue/catalogue_page_store.h"
#include "catalogue/empty_icon_appearance.h"
#include "catalogue/rejected_value.h"
#include "diagnostics/log_manager.h"
#include "kit/backend.h"
#include "kit/dispatch_queue.h"

namespace {

void log(const QString& line) { LogManager::shared().log(line); }

// What a publication replaces, kept until it is let go off the main thread.
struct RetiredRecords {
  QList<AppInfo> scanned;
  QList<AppInfo> tiles;
  QList<QList<AppInfo>> pages;
  QList<Folder> folders;
  QList<AppInfo> available;
};

}  // namespace

void AppManager::loadApps(bool refreshFolders, bool inBackground) {
  if (isLoadingApps) {
    pendingFullReload = true;
    if (refreshFolders) pendingFolderRefresh = true;
    log(QStringLiteral("APP LOAD: loadApps() already running → scheduled pending reload"));
    return;
  }
  isLoadingApps = true;
  lastDiskReloadTime = kit::clock().now();
  const double start = kit::clock().mediaTime();
  log(QStringLiteral("APP LOAD: Starting loadApps()"));
  const QSet<QString> unhidden = recentlyUnhiddenAppPaths;
  const QMap<QString, AppInfo> installing = installingTiles();
  // The settings live on the main thread; the worker gets its own copy of what it reads. It
  // also gets what the merge reads, so that it can merge while the main thread is busy (making
  // and painting the window at launch); the publication takes the inputs again only when they
  // changed during the scan.
  const ScanNaming naming = scanNaming();
  if (naming.appNamesLocalized) loadLocalizedNamesCache(defaults_);
  ScanInputs scanInputs = takeScanInputs(naming);
  MergeInputs inputs = takeMergeInputs();
  // The publication finds the catalogue through a guard: a catalogue gone meanwhile takes nothing.
  QPointer<AppManager> self(this);
  kit::DispatchQueue::global(inBackground ? kit::QualityOfService::Background : kit::QualityOfService::UserInitiated)
      .async([self, refreshFolders, unhidden, installing, start, scanInputs = std::move(scanInputs),
              inputs = std::move(inputs)] {
        loadAppsWorker(self, refreshFolders, unhidden, installing, start, scanInputs, inputs);
      });
}

QMap<QString, AppInfo> AppManager::installingTiles() const {
  QMap<QString, AppInfo> installing;
  for (const AppInfo& a : apps_) {
    if (installingAppPaths.contains(a.path) && !installing.contains(a.path)) installing.insert(a.path, a);
  }
  return installing;
}

AppManager::MergeInputs AppManager::takeMergeInputs() {
  MergeInputs inputs;
  inputs.folders = folders_;
  inputs.hidden = loadHiddenApps();
  inputs.stored = defaults_.object(appsKey);
  inputs.emptyIconsCount = defaults_.integer(emptyIconsCountKey);
  inputs.compact = settings_.compactMode();
  inputs.emptyIconsVisible = settings_.showEmptyIcons();
  // A scan gives every record a new identity; the grid keeps its tiles by identity and would
  // make every one of them again after each refresh.
  for (const AppInfo& a : apps_) {
    if (!a.isEmptyIcon && !a.isFolderTile()) inputs.knownIds.insert(a.path, a.id);
  }
  // After reading: reading the hidden applications may store them.
  inputs.version = mergeInputsVersion();
  return inputs;
}

quint64 AppManager::mergeInputsVersion() const {
  return foldersChanges_ + defaults_.changeCount(appsKey) + defaults_.changeCount(hiddenAppsKey) +
         defaults_.changeCount(QStringLiteral("lastKnownOSVersion")) + defaults_.changeCount(emptyIconsCountKey);
}

void AppManager::loadAppsWorker(QPointer<AppManager> self, bool refreshFolders, QSet<QString> unhidden,
                                QMap<QString, AppInfo> installing, double start, ScanInputs scanInputs,
                                MergeInputs inputs) {
  Scan scan = scanInstalledApps(scanInputs);
  Merged merged = mergeScanned(scan.apps, inputs, unhidden, installing);
  kit::mainQueue().async([self, scan = std::move(scan), scanInputs = std::move(scanInputs), refreshFolders, unhidden,
                          installing, start, inputs = std::move(inputs), merged = std::move(merged)] {
    if (self) self->publishScan(scan, scanInputs, refreshFolders, unhidden, installing, start, inputs, merged);
  });
}

void AppManager::publishScan(Scan scan, ScanInputs scanInputs, bool refreshFolders, QSet<QString> unhidden,
                             QMap<QString, AppInfo> installing, double start, MergeInputs inputs, Merged merged) {
  // The records the new scan replaces hold every icon of the last one, tens of megabytes for a
  // large catalogue: they are let go on a worker once the views have taken the new ones, so
  // freeing them does not hold up the main thread.
  RetiredRecords retired{scannedApps_, apps_, pages_, folders_, cachedAllAvailableApps};
  storeScanResults(scanInputs, scan);
  const QList<AppInfo>& scanned = scan.apps;
  securityScopedURLs = scan.urls;
  // The queries answer from this scan from now on; what they merged from the last one is stale.
  scannedApps_ = scanned;
  hasScannedApps_ = true;
  cachedAllAvailableApps.clear();
  if (refreshFolders) refreshFolderApps(scanned);
  // An order saved, a folder changed or an application hidden while the scan ran is the one
  // merged: the worker's merge stands only when nothing it read has changed since.
  // A download that began during the scan has its installing tile: it is merged too.
  const QMap<QString, AppInfo> installingNow = installingTiles();
  if (mergeInputsVersion() != inputs.version || settings_.compactMode() != inputs.compact ||
      settings_.showEmptyIcons() != inputs.emptyIconsVisible || installingNow.keys() != installing.keys()) {
    merged = mergeScanned(scanned, takeMergeInputs(), unhidden, installingNow);
  }
  finishLoadApps(merged.apps, merged.pathsChanged, unhidden, start, merged.unreadable);
  emit installedFoldersScanned(scan.walkedFolders);
  kit::DispatchQueue::global(kit::QualityOfService::Utility).async([retired = std::move(retired)] {});
}

AppManager::Merged AppManager::mergeScanned(const QList<AppInfo>& scanned, const MergeInputs& inputs,
                                            const QSet<QString>& unhidden, const QMap<QString, AppInfo>& installing) {
  const QList<Folder>& folders = inputs.folders;
  QList<AppInfo> available;
  for (const AppInfo& a : scanned) {
    if (inputs.hidden.contains(a.path) || isHeldByAnyFolder(a, folders)) continue;
    available << a;
    // An application that has a tile keeps it; a saved order's place below sets its own.
    if (const auto known = inputs.knownIds.constFind(a.path); known != inputs.knownIds.constEnd()) {
      available.last().id = *known;
    }
  }

  Merged merged;
  QList<AppInfo>& result = merged.apps;
  std::optional<QList<AppInfo>> saved;
  const QVariant& stored = inputs.stored;
  // The saved order places the scanned records, whose icons the tiles show; its own would only
  // decode every icon a second time.
  if (stored.metaType().id() == QMetaType::QByteArray) {
    saved = decodeAppInfos(stored.toByteArray());
  }
  if (!saved && stored.isValid()) {
    merged.unreadable = UnreadableSavedOrder{
        stored, unreadableStoredValueReason(stored, QJsonValue::Array,
                                            QStringLiteral("a tile record lacks a member or holds one of the wrong type"))};
  }
  if (saved) {
    // A saved tile found under another path stands for an application that moved; when that
    // application has a tile of its own, or another moved tile took it already, the saved tile's
    // application is gone (copies reached through a folder link that was removed, say), and a
    // second tile for the survivor would only pad the grid with pages of repeats.
    QSet<QString> savedPaths;
    for (const AppInfo& tile : *saved) {
      if (!tile.isEmptyIcon && !tile.isFolderTile()) savedPaths.insert(tile.path);
    }
    QSet<QString> takenByMovedTiles;
    for (const AppInfo& tile : *saved) {
      if (tile.isEmptyIcon) {
        result << makeEmptyIcon(tile.path, inputs.emptyIconsVisible);
      } else if (tile.isFolderTile()) {
        if (inputs.compact) continue;
        const QUuid folderId = QUuid::fromString(tile.path.mid(7));
        const auto folder = folderId.isNull() ? std::nullopt : findFolder(folderId, folders);
        if (!folder) continue;
        result << makeFolderTile(*folder, tile.id);
      } else if (const auto found = matchSavedApp(tile, available)) {
        if (!unhidden.isEmpty() && (unhidden.contains(tile.path) || unhidden.contains(found->path))) continue;
        if (tile.path != found->path) {
          if (savedPaths.contains(found->path) || takenByMovedTiles.contains(found->path)) continue;
          takenByMovedTiles.insert(found->path);
        }
        AppInfo app = *found;
        app.id = tile.id;
        app.customName = tile.customName;
        if (tile.path != found->path) merged.pathsChanged = true;
        result << app;
      } else if (installing.contains(tile.path)) {
        result << installing.value(tile.path);
      }
    }
    auto hasNonEmptyTileAt = [&](const QString& path) {
      return std::any_of(result.cbegin(), result.cend(),
                         [&](const AppInfo& a) { return !a.isEmptyIcon && a.path == path; });
    };
    for (const AppInfo& a : available) {
      if (!hasNonEmptyTileAt(a.path)) result << a;
    }
    for (auto it = installing.cbegin(); it != installing.cend(); ++it) {
      const bool present =
          std::any_of(result.cbegin(), result.cend(), [&](const AppInfo& a) { return a.path == it.key(); });
      if (!present) result << it.value();
    }
  } else {
    const qint64 count = std::max<qint64>(0, inputs.emptyIconsCount);
    result = available;
    for (qint64 i = 0; i < count; ++i) result.prepend(makeEmptyIcon(std::nullopt, inputs.emptyIconsVisible));
    for (auto it = installing.cbegin(); it != installing.cend(); ++it) {
      const bool present =
          std::any_of(result.cbegin(), result.cend(), [&](const AppInfo& a) { return a.path == it.key(); });
      if (!present) result << it.value();
    }
  }
  return merged;
}

void AppManager::finishLoadApps(QList<AppInfo> newApps, bool pathsChanged, QSet<QString> unhidden, double start,
                                std::optional<UnreadableSavedOrder> unreadable) {
  // Before anything can save over it.
  if (unreadable) unreadableApps_->reject(unreadable->value, unreadable->reason);
  if (hasCompletedInitialAppLoad_ && !unhidden.isEmpty()) {
    const QDateTime now = kit::clock().now();
    for (auto it = unhideAppearingTiles.begin(); it != unhideAppearingTiles.end();) {
      if (it.value().msecsTo(now) >= 1000) {
        it = unhideAppearingTiles.erase(it);
      } else {
        ++it;
      }
    }
    for (const AppInfo& a : newApps) {
      if (unhidden.contains(a.path)) unhideAppearingTiles.insert(a.id, now);
    }
  }
  setApps(newApps);
  if (hooks_.applyCachedCalendarIcon) {
    // Today's Calendar picture goes into the records before the pages are cut, so the tiles are
    // made once and not again for the one icon.
    holdsPageRebuilds_ = true;
    hooks_.applyCachedCalendarIcon();
    holdsPageRebuilds_ = false;
  }
  // A page store that follows the catalogue already puts its layout's pages in: cutting the
  // tiles into pages first would only make the grid take two sets of pages for one scan.
  CataloguePageStore* store = pageStore();
  const bool storeFollows =
      hasCompletedInitialAppLoad_ && store && store->isStarted() && !store->isApplyingOrder();
  if (storeFollows) {
    store->syncAndApplyToAppManager();
  } else {
    rebuildPages();
  }
  const quint64 appsSynced = appsChanges_;
  clampCurrentPage();
  if (!settings_.compactMode()) ensureFolderTilesInGrid();
  if (pathsChanged && !settings_.compactMode()) saveApps();
  const auto ms = static_cast<qint64>((kit::clock().mediaTime() - start) * 1000.0);
  log(QStringLiteral("APP LOAD: Completed loadApps() -> apps=%1, pageSize=%2, pages=%3 in %4 ms")
          .arg(apps_.size())
          .arg(pageSize())
          .arg(pages_.size())
          .arg(ms));
  if (!hasCompletedInitialAppLoad_) {
    hasCompletedInitialAppLoad_ = true;
    emit hasCompletedInitialAppLoadChanged();
  }
  if (!storeFollows) {
    startAndSyncPageStore();
  } else if (appsChanges_ != appsSynced) {
    store->syncAndApplyToAppManager();
  }
  if (hooks_.afterLoadFollowUps) hooks_.afterLoadFollowUps();
  if (hooks_.prerenderFolderIcons) hooks_.prerenderFolderIcons();
  for (const QString& path : unhidden) recentlyUnhiddenAppPaths.remove(path);
  isLoadingApps = false;
  if (pendingFullReload) {
    pendingFullReload = false;
    const bool refresh = pendingFolderRefresh;
    pendingFolderRefresh = false;
    kit::mainQueue().after(0.2, [this, refresh] { loadApps(refresh); });
  }
}

void AppManager::saveApps() {
  // An unreadable saved order that could not be copied aside is the user's only copy of it.
  if (unreadableApps_->mayWrite()) defaults_.set(appsKey, encodeAppInfos(apps_));
  if (!settings_.compactMode()) saveFolderPositions();
}

AppInfo AppManager::makeEmptyIcon(const std::optional<QString>& path) const {
  return makeEmptyIcon(path, settings_.showEmptyIcons());
}

AppInfo AppManager::makeEmptyIcon(const std::optional<QString>& path, bool visible) {
  AppInfo tile;
  tile.id = QUuid::createUuid();
  tile.icon = visible ? EmptyIconAppearance::placeholderImage() : EmptyIconAppearance::clearImage();
  tile.path = path && path->startsWith(QLatin1String("empty_icon_"))
                  ? *path
                  : QStringLiteral("empty_icon_") + uuidString(QUuid::createUuid());
  tile.category = QStringLiteral("Empty");
  tile.isEmptyIcon = true;
  return tile;
}
