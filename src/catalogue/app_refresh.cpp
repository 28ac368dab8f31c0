// Bringing the catalogue up to date on request: re-paging always, reloading from disk only
// when asked and not more often than every 2 seconds. Empty tiles keep their positions.

#include "catalogue/app_manager.h"
#include "diagnostics/log_manager.h"
#include "kit/backend.h"

#include <algorithm>

namespace {

void log(const QString& line) { LogManager::shared().log(line); }

QString flag(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

QList<int> emptyPositions(const QList<AppInfo>& apps) {
  QList<int> out;
  for (int i = 0; i < apps.size(); ++i) {
    if (apps[i].isEmptyIcon) out << i;
  }
  return out;
}

}  // namespace

// The work comes in three stages: the reload or its skipping, then the return of empty tiles to
// their old positions, then a closing step queued on the main queue. Pages are rebuilt in queued
// work too, so on return pages_ may still show the old arrangement.
void AppManager::refreshApps(bool skipDiskReload, bool forceDiskReload) {
  const double start = kit::clock().mediaTime();
  log(QStringLiteral("APP REFRESH: Starting refreshApps(skipDiskReload=%1, forceDiskReload=%2)")
          .arg(flag(skipDiskReload), flag(forceDiskReload)));
  cachedAllAvailableApps.clear();
  lastSearchQuery.clear();
  // Taken before the reload, which may replace apps_ and with it the only record of where the
  // empty tiles stood.
  const QList<int> oldEmpty = emptyPositions(apps_);

  const auto refreshLastUsedDates = [this] {
    if (operationHooks.refreshLastUsedDates) operationHooks.refreshLastUsedDates();
  };
  if (skipDiskReload) {
    refreshLastUsedDates();
  } else {
    const double sinceLastReload = lastDiskReloadTime.msecsTo(kit::clock().now()) / 1000.0;
    // A forced reload passes both tests, so it runs even during a load or straight after the last
    // one.
    if (forceDiskReload || (!isLoadingApps && sinceLastReload >= diskReloadMinInterval)) {
      const bool foldersLoaded = loadFolders(false);
      loadApps(foldersLoaded);
    } else {
      log(QStringLiteral("APP REFRESH: Skipping disk reload (scan in progress or debounced)"));
      refreshLastUsedDates();
    }
  }

  const auto repage = [this] {
    rebuildPages();
    clampCurrentPage();
  };
  if (oldEmpty.isEmpty()) {
    kit::mainQueue().async(repage);
  } else {
    const QList<int> currentEmpty = emptyPositions(apps_);
    // Old positions and current paths are paired by index below, which works only when both lists
    // are equally long.
    if (currentEmpty.size() == oldEmpty.size()) {
      QStringList emptyPaths;
      for (int i : currentEmpty) emptyPaths << apps_[i].path;
      QList<AppInfo> list;
      for (const AppInfo& a : apps_) {
        if (!a.isEmptyIcon) list << a;
      }
      // Ascending order makes each position right at the moment of its insertion. With A, B, C and
      // old positions 1 and 3, the first step gives A, _, B, C and the second A, _, B, _, C.
      for (int k = 0; k < oldEmpty.size(); ++k) {
        // The folder reload may have shortened the list: a position past its end means the end.
        const qsizetype at = std::min<qsizetype>(oldEmpty[k], list.size());
        list.insert(at, makeEmptyIcon(emptyPaths[k]));
      }
      setApps(list);
      kit::mainQueue().async(repage);
        if (!skipDiskReload) saveApps();
    }
  }

  // Queued behind the repaging, so the logged page count is the new one and the elapsed time
  // includes the wait in the queue.
  kit::mainQueue().async([this, start] {
    if (!settings_.compactMode()) ensureFolderTilesInGrid();
    setLastUpdateTime(kit::clock().now());
    const qint64 elapsedMs = static_cast<qint64>((kit::clock().mediaTime() - start) * 1000.0);
    log(QStringLiteral("APP REFRESH: Completed refresh -> apps=%1, pages=%2, elapsed=%3 ms")
            .arg(apps_.size())
            .arg(pages_.size())
            .arg(elapsedMs));
  });
}
