/*
 * Turns the file progress published for the applications folder into items for tiles and folders,
 * a dock progress value and catalogue tiles for new installs. Publications hop to the main queue
 * and change the tracked list; after that, and on a repeating timer, sampleProgresses makes a
 * pass. A pass gathers one snapshot per application path, fills missing byte counts from the
 * download cache, then compares the paths with the items it has: a new path starts an update, a
 * missing one ends it. The end leads to icon refreshes, rescans and dock bounces, mostly delayed.
 * Delayed work carries a weak pointer that expires with the manager and checks it before touching
 * members.
 */
#include "status/app_store_update_progress_manager.h"

#include "catalogue/app_bundle.h"
#include "catalogue/app_icon.h"
#include "catalogue/app_info.h"
#include "catalogue/app_manager.h"
#include "diagnostics/log_manager.h"
#include "grid/icon_cache.h"
#include "kit/backend.h"
#include "kit/dispatch_queue.h"
#include "kit/property_list.h"
#include "settings/settings_manager.h"
#include "status/app_update_indicator_manager.h"
#include "status/dock_tile_bridge.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

using app_store_progress::Phase;
using app_store_progress::Snapshot;

namespace {

void log(const QString& line) { LogManager::shared().log(QStringLiteral("APP STORE PROGRESS: ") + line); }

// Tidies the text of a path without resolving links: "/Applications//A.app/" becomes
// "/Applications/A.app". Items are keyed by this form, so lookups must go through it too.
QString standardized(const QString& path) { return QDir::cleanPath(path); }

// A progress without a file operation kind is passed on with an empty string.
app_store_progress::ProgressSample sampleOf(const kit::FileProgressState& s) {
  app_store_progress::ProgressSample sample;
  sample.totalUnitCount = s.totalUnitCount;
  sample.completedUnitCount = s.completedUnitCount;
  sample.indeterminate = s.indeterminate;
  sample.fractionCompleted = s.fractionCompleted;
  sample.kind = s.kind;
  sample.fileOperationKind = s.fileOperationKind.value_or(QString());
  sample.paused = s.paused;
  return sample;
}

QString listText(const QStringList& entries) {
  QStringList quoted;
  for (const QString& e : entries) quoted << u'"' + e + u'"';
  return u'[' + quoted.join(QStringLiteral(", ")) + u']';
}

}  // namespace

AppStoreUpdateProgressManager::AppStoreUpdateProgressManager(AppManager& catalogue, AppUpdateIndicatorManager& dots,
                                                             DockTileBridge& dock, SettingsManager& settings)
    : AppStoreUpdateProgressManager(catalogue, dots, dock, settings, Environment()) {}

AppStoreUpdateProgressManager::AppStoreUpdateProgressManager(AppManager& catalogue, AppUpdateIndicatorManager& dots,
                                                             DockTileBridge& dock, SettingsManager& settings,
                                                             Environment environment)
    : catalogue_(catalogue),
      dots_(dots),
      dock_(dock),
      settings_(settings),
      env_(std::move(environment)),
      // The cache is read off the main thread; a pass uses what the latest scan found.
      downloadProbe_(AppStoreDownloadProbe::cacheRoot(),
                     std::make_shared<kit::DispatchQueue>(QStringLiteral("com.tilefold.appstore.downloadprobe"),
                                                          kit::DispatchQueue::Kind::Serial,
                                                          kit::QualityOfService::Utility),
                     [](const QString& line) { log(line); }) {
  // What the environment leaves unset gets the shared subscriptions and the system folder; start
  // and stop use both without a check.
  if (!env_.subscriptions) env_.subscriptions = &kit::fileProgressSubscriptions();
  if (env_.applicationsFolder.isEmpty()) env_.applicationsFolder = kit::paths().system(QStringLiteral("/Applications"));
}

AppStoreUpdateProgressManager::~AppStoreUpdateProgressManager() {
  *alive_ = false;
  // The subscriber's closure holds a bare pointer to this object, so it must be gone from the
  // subscriptions before the object is. Blocks already queued find their weak pointer expired.
  for (auto token : subscriberTokens_) env_.subscriptions->removeSubscriber(token);
  stopSampleTimer();
}

// Maps a placeholder to the application it will become. For "/Applications/Foo.appdownload" the
// base keeps its dot, "/Applications/Foo.", and adding "app" gives "/Applications/Foo.app". Other
// paths come back tidied, and `placeholder` is then left as it was.
QString AppStoreUpdateProgressManager::itemPath(const QString& filePath, QString* placeholder) {
  const QString path = standardized(filePath);
  const QFileInfo info(path);
  if (info.suffix().toLower() != QLatin1String("appdownload")) return path;
  if (placeholder) *placeholder = path;
  const QString base = path.left(path.size() - info.suffix().size());
  return standardized(base + QStringLiteral("app"));
}

// --- Switching

void AppStoreUpdateProgressManager::start() {
  // A second start without a stop would subscribe twice.
  if (!subscriberTokens_.isEmpty()) return;
  log(QStringLiteral("subscribing to /Applications"));
  std::weak_ptr<bool> alive = alive_;
  // The closure returned for each publication is what reports its end. It holds the same progress
  // pointer, by which progressUnpublished finds the tracked entry. Both directions go through the
  // main queue, so the end is handled behind the start.
  const auto token = env_.subscriptions->addSubscriber(
      env_.applicationsFolder, [this, alive](const kit::FileProgressPtr& progress) {
        kit::mainQueue().async([this, alive, progress] {
          if (alive.lock()) progressPublished(progress);
        });
        return [this, alive, progress] {
          kit::mainQueue().async([this, alive, progress] {
            if (alive.lock()) progressUnpublished(progress);
          });
        };
      });
  subscriberTokens_ << token;
}

// Items are dropped here without going through handleEndedPaths, so switching off neither bounces
// the dock nor notes an application as installed. Clearing the tokens lets start subscribe again.
void AppStoreUpdateProgressManager::stop() {
  for (auto token : subscriberTokens_) env_.subscriptions->removeSubscriber(token);
  subscriberTokens_.clear();
  tracked_.clear();
  stopSampleTimer();
  if (!items_.isEmpty()) {
    items_.clear();
    itemOrder_.clear();
    emit itemsChanged();
  }
  folderItems_.clear();
  dock_.setProgress(std::nullopt);
}

// --- Publications

void AppStoreUpdateProgressManager::progressPublished(const kit::FileProgressPtr& progress) {
  // A publication queued before switching off can still arrive afterwards.
  if (!isEnabled_) return;
  const bool known = std::any_of(tracked_.cbegin(), tracked_.cend(),
                                 [&](const Tracked& t) { return t.progress == progress; });
  // Tracked at once but not yet accepted: its path or operation may be unknown so far, and the
  // passes look again.
  if (!known) tracked_.push_back(Tracked{progress, false});
  sampleProgresses();
  ensureSampleTimer();
}

// The outcome has to be noted before the entry is erased and the pass runs, because the pass sees
// just a missing path and asks the two sets how it ended.
void AppStoreUpdateProgressManager::progressUnpublished(const kit::FileProgressPtr& progress) {
  const auto it =
      std::find_if(tracked_.begin(), tracked_.end(), [&](const Tracked& t) { return t.progress == progress; });
  // A progress that was never accepted had no part in an item, so its end says nothing about one.
  if (it != tracked_.end() && it->accepted && progress->state().filePath) {
    const QString path = itemPath(*progress->state().filePath);
    // Cancelled goes before the fraction: a download cancelled at 0.995 is not a completed one.
    // One that ends uncancelled at 0.98 gets no mark, and the last snapshot decides.
    if (progress->state().cancelled) {
      cancelledPaths_.insert(path);
    } else if (progress->state().fractionCompleted >= 0.99) {
      completedPaths_.insert(path);
    }
  }
  if (it != tracked_.end()) tracked_.erase(it);
  sampleProgresses();
  if (tracked_.empty()) stopSampleTimer();
}

// Takes downloads, and the unpacking after them, of applications and their placeholders. A refusal
// is not remembered, so a progress whose details come late is tried again in the next pass.
// Acceptance is remembered, so a later change of operation does not end the update.
bool AppStoreUpdateProgressManager::acceptProgress(Tracked& tracked) {
  if (tracked.accepted) return true;
  const kit::FileProgressState& s = tracked.progress->state();
  if (!s.filePath) return false;
  const QString extension = QFileInfo(*s.filePath).suffix().toLower();
  if (extension != QLatin1String("app") && extension != QLatin1String("appdownload")) return false;
  if (!s.fileOperationKind || (*s.fileOperationKind != kit::kFileOperationDownloading &&
                               *s.fileOperationKind != kit::kFileOperationDecompressingAfterDownloading)) {
    return false;
  }
  tracked.accepted = true;
  log(QFileInfo(*s.filePath).fileName() + QStringLiteral(" units ") + QString::number(s.completedUnitCount) + u'/' +
      QString::number(s.totalUnitCount) + QStringLiteral(", pausable=") +
      (s.pausable ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral(", userInfo keys=") +
      listText(s.userInfoKeys()));
  return true;
}

void AppStoreUpdateProgressManager::ensureSampleTimer() {
  // One timer serves all tracked progresses.
  if (sampleTimer_) return;
  std::weak_ptr<bool> alive = alive_;
  sampleTimer_ = kit::mainQueue().every(kSampleInterval, [this, alive] {
    if (alive.lock()) sampleProgresses();
  });
}

void AppStoreUpdateProgressManager::stopSampleTimer() {
  if (!sampleTimer_) return;
  // The queue is reached just while a backend exists, as this also runs from the destructor; the
  // token is dropped either way.
  if (kit::hasBackend()) kit::mainQueue().cancel(*sampleTimer_);
  sampleTimer_.reset();
}

// --- Passes

void AppStoreUpdateProgressManager::sampleProgresses() {
  QHash<QString, Snapshot> snapshots;
  for (Tracked& t : tracked_) {
    if (t.progress->state().cancelled || !acceptProgress(t)) continue;
    const auto& file = t.progress->state().filePath;
    if (!file) continue;
    QString placeholder;
    const QString path = itemPath(*file, &placeholder);
    // Kept beyond the pass for the bundle identifier, the tile's name and its icon.
    if (!placeholder.isEmpty()) placeholderPathByItemPath_.insert(path, placeholder);
    const Snapshot snapshot = app_store_progress::makeSnapshot(sampleOf(t.progress->state()));
    const auto existing = snapshots.constFind(path);
    // When several progresses lead to one path, the larger total wins in either order: of 500 and
    // 0 bytes, 500 stays. On a tie the later one replaces the earlier.
    if (existing != snapshots.cend() && existing->totalBytes > snapshot.totalBytes) continue;
    snapshots.insert(path, snapshot);
  }
  applyDownloadProbe(snapshots);
  applySnapshots(snapshots);
}

// Compares the pass with the items. Paths with an item get the new snapshot in place, so a tile
// holding the pointer sees it; the signal is for items that come or go, not for mere progress.
void AppStoreUpdateProgressManager::applySnapshots(const QHash<QString, Snapshot>& snapshots) {
  bool changed = false;
  QStringList paths = snapshots.keys();
  // A hash has no fixed order; sorting makes new items and the log come out the same way.
  paths.sort();
  for (const QString& path : paths) {
    const Snapshot& snapshot = snapshots.value(path);
    if (const auto it = items_.constFind(path); it != items_.cend()) {
      (*it)->setSnapshot(snapshot);
      continue;
    }
    items_.insert(path, std::make_shared<Item>(path, snapshot));
    itemOrder_ << path;
    log(QStringLiteral("update started for ") + path);
    newInstallCandidates_ << path;
    changed = true;
  }
  QStringList ended, completed;
  QSet<QString> cancelled;
  // Loops over a copy, since ended paths are removed from the member inside the loop.
  for (const QString& path : QStringList(itemOrder_)) {
    if (snapshots.contains(path)) continue;
    const Snapshot last = items_.value(path)->snapshot();
    const bool isCancelled = cancelledPaths_.contains(path);
    // Without a mark, the last snapshot decides: installing, or a fraction of at least 0.99,
    // counts as completed.
    const bool isCompleted =
        !isCancelled && (completedPaths_.contains(path) || last.phase == Phase::installing || last.fraction >= 0.99);
    // A path can end up in neither of the two other collections; handleEndedPaths has its own
    // answer for that.
    ended << path;
    if (isCompleted) completed << path;
    if (isCancelled) cancelled.insert(path);
    // The marks are used up here, so the next update of the same application is not judged by this
    // one.
    completedPaths_.remove(path);
    cancelledPaths_.remove(path);
    items_.remove(path);
    itemOrder_.removeOne(path);
    log(QStringLiteral("update ended for ") + path + QStringLiteral(" (") +
        (isCompleted ? QStringLiteral("completed") : QStringLiteral("cancelled")) + u')');
    changed = true;
  }
  // The key is the member paths joined by line breaks, as folderItem builds it. An item stays
  // while all its members have a snapshot. When A of "A, B" ends, one of two is found and the item
  // goes; the next folderItem call makes one for B alone.
  for (auto it = folderItems_.begin(); it != folderItems_.end();) {
    const QStringList members = it.key().split(u'\n', Qt::SkipEmptyParts);
    QList<Snapshot> found;
    for (const QString& m : members) {
      if (snapshots.contains(m)) found << snapshots.value(m);
    }
    const auto aggregate =
        found.size() == members.size() ? app_store_progress::aggregateSnapshot(found) : std::nullopt;
    if (aggregate) {
      (*it)->setSnapshot(*aggregate);
      ++it;
    } else {
      it = folderItems_.erase(it);
    }
  }
  // Sent once items, order and folder items agree with each other, since a receiver may ask for
  // them at once.
  if (changed) emit itemsChanged();
  QList<Snapshot> all;
  for (const QString& path : paths) all << snapshots.value(path);
  const auto overall = app_store_progress::aggregateSnapshot(all);
  dock_.setProgress(overall ? std::optional(overall->fraction) : std::nullopt);
  // Moved out of the member before the loop, so a pass started from within would not handle the
  // same paths again.
  const QStringList candidates = newInstallCandidates_;
  newInstallCandidates_.clear();
  for (const QString& path : candidates) addInstallingTile(path);
  if (!ended.isEmpty()) handleEndedPaths(ended, completed, cancelled);
}

// --- What tiles ask

AppStoreUpdateProgressManager::ItemPtr AppStoreUpdateProgressManager::item(const AppInfo& tile) const {
  // Empty slots and folder tiles have no application of their own, and with no update under way no
  // path needs to be tidied.
  if (items_.isEmpty() || tile.isEmptyIcon || tile.path.startsWith(QLatin1String("folder_"))) return nullptr;
  if (const auto it = items_.constFind(standardized(tile.path)); it != items_.cend()) return *it;
  // The alias is resolved just when its own path has no item, which spares that work for direct
  // hits.
  if (tile.isAlias) {
    if (const auto target = resolveAliasTargetPath(tile.path)) return items_.value(standardized(*target));
  }
  return nullptr;
}

// Finds or makes the shared item for the updates inside one folder. Repeated calls with the same
// updating members return the same pointer, and applySnapshots keeps it current.
AppStoreUpdateProgressManager::ItemPtr AppStoreUpdateProgressManager::folderItem(const QList<AppInfo>& apps) {
  if (items_.isEmpty()) return nullptr;
  QList<ItemPtr> members;
  QSet<QString> paths;
  for (const AppInfo& app : apps) {
    if (auto found = item(app)) {
      members << found;
      paths.insert(found->path());
    }
  }
  if (members.isEmpty()) return nullptr;
  QStringList sorted(paths.cbegin(), paths.cend());
  // Sorted, so the order of tiles in the folder does not change the key.
  sorted.sort();
  const QString key = sorted.join(u'\n');
  if (const auto it = folderItems_.constFind(key); it != folderItems_.cend()) return *it;
  QList<Snapshot> snapshots;
  for (const ItemPtr& m : members) snapshots << m->snapshot();
  const auto aggregate = app_store_progress::aggregateSnapshot(snapshots);
  if (!aggregate) return nullptr;
  auto folder = std::make_shared<Item>(key, *aggregate);
  folderItems_.insert(key, folder);
  return folder;
}

// Looks at the path alone; unlike item, it does not follow an alias.
bool AppStoreUpdateProgressManager::isTracking(const QString& path) const {
  return !items_.isEmpty() && items_.contains(standardized(path));
}

// True means the tile belongs to an update, even when none of its progresses can be paused. Those
// that can are switched one by one, each by its own state.
bool AppStoreUpdateProgressManager::togglePauseResume(const AppInfo& tile) {
  const ItemPtr found = item(tile);
  if (!found) return false;
  for (const Tracked& t : tracked_) {
    if (!t.accepted) continue;
    const auto& file = t.progress->state().filePath;
    // A new application downloads as its placeholder: its progress is matched through the
    // placeholder's item path too, or its installing tile could never pause it.
    if (!file || itemPath(*file) != found->path() || !t.progress->state().pausable) continue;
    if (t.progress->state().paused) {
      t.progress->resume();
    } else {
      t.progress->pause();
    }
  }
  // Samples right away, so the item need not wait for the timer to show the new state.
  sampleProgresses();
  return true;
}

// Answers yes at most once for a tile: the entry is erased at the first question, even when the
// window has already passed.
bool AppStoreUpdateProgressManager::consumeAppearingTile(const QUuid& tileId) {
  const auto it = appearingTiles_.constFind(tileId);
  if (it == appearingTiles_.cend()) return false;
  const double added = *it;
  appearingTiles_.erase(it);
  return kit::clock().mediaTime() - added < kAppearWindow;
}

// --- The download cache

void AppStoreUpdateProgressManager::applyDownloadProbe(QHash<QString, Snapshot>& snapshots) {
  // Snapshots that already have a total are left alone, and with none lacking one no scan is
  // started.
  QStringList paths;
  for (auto it = snapshots.cbegin(); it != snapshots.cend(); ++it) {
    if (it->totalBytes == 0) paths << it.key();
  }
  if (!paths.isEmpty()) {
    paths.sort();
    QList<AppStoreDownloadProbe::Download> downloads = downloadProbe_.currentDownloads();
    // Taken before the loop, because matched downloads are removed from the list.
    const bool onePair = downloads.size() == 1 && paths.size() == 1;
    for (const QString& path : paths) {
      Snapshot snapshot = snapshots.value(path);
      const auto identifier = bundleIdentifierForPath(path);
      qsizetype match = -1;
      if (identifier) {
        for (qsizetype i = 0; i < downloads.size(); ++i) {
          if (downloads[i].bundleIdentifier && *downloads[i].bundleIdentifier == *identifier) {
            match = i;
            break;
          }
        }
      }
      // Without a match by identifier, a single download is paired with a single waiting path.
      // With more of either, the pairing could give one application the bytes of another.
      if (match < 0 && onePair && downloads.size() == 1) match = 0;
      if (match >= 0) {
        // Taken out of the list, so no later path can claim the same download.
        const AppStoreDownloadProbe::Download d = downloads.takeAt(match);
        const QString id = d.bundleIdentifier.value_or(QStringLiteral("no preflight id"));
        // Without a total there is no share to show, so the snapshot stays as the progress gave
        // it.
        if (!d.totalBytes) {
          logDiagnosticOnce(path, QStringLiteral("download file for ") + path +
                                      QStringLiteral(" has no preallocated size yet: ") +
                                      QString::number(d.downloadedBytes) + QStringLiteral(" bytes written (") + id +
                                      u')');
          continue;
        }
        // Logged when the path first gets a total, not in each pass; the test must come before the
        // insert.
        if (!lastDownloadTotalByPath_.contains(path)) {
          log(QStringLiteral("download file for ") + path + QStringLiteral(": ") + QString::number(d.downloadedBytes) +
              QStringLiteral(" of ") + QString::number(*d.totalBytes) + QStringLiteral(" bytes (") + id + u')');
        }
        lastDownloadTotalByPath_.insert(path, *d.totalBytes);
        snapshot.completedBytes = d.downloadedBytes;
        snapshot.totalBytes = *d.totalBytes;
        // A paused update stays paused, and with nothing written the phase is left alone.
        // Otherwise 300 of 1,000 bytes is downloading and 1,000 of 1,000 is installing. The
        // fraction is not touched here.
        if (snapshot.phase != Phase::paused && d.downloadedBytes > 0) {
          snapshot.phase = d.downloadedBytes < *d.totalBytes ? Phase::downloading : Phase::installing;
        }
        snapshots.insert(path, snapshot);
      } else if (const auto it = lastDownloadTotalByPath_.constFind(path); it != lastDownloadTotalByPath_.cend()) {
        // No download matches now, but an earlier pass had a total for this path. The download is
        // taken as finished: a remembered 1,000 shows as 1,000 of 1,000, installing unless paused.
        if (snapshot.phase != Phase::paused) snapshot.phase = Phase::installing;
        snapshot.completedBytes = *it;
        snapshot.totalBytes = *it;
        snapshots.insert(path, snapshot);
      } else if (snapshot.fraction > 0 && downloadProbe_.hasScanned()) {
        // Reported just after a finished scan, since an empty list before that says nothing about
        // the cache.
        QStringList seen;
        for (const auto& d : downloads) {
          seen << d.bundleIdentifier.value_or(QStringLiteral("?")) + u' ' + QString::number(d.downloadedBytes) + u'/' +
                      (d.totalBytes ? QString::number(*d.totalBytes) : QStringLiteral("nil"));
        }
        logDiagnosticOnce(path, QStringLiteral("no download file matched ") + path + QStringLiteral(" (bundle id ") +
                                    identifier.value_or(QStringLiteral("nil")) +
                                    QStringLiteral("); downloads seen: ") + listText(seen));
      }
    }
  }
  // A total left over from this update would make the next one of the same application look as if
  // it were installing from the start.
  for (auto it = lastDownloadTotalByPath_.begin(); it != lastDownloadTotalByPath_.end();) {
    it = snapshots.contains(it.key()) ? std::next(it) : lastDownloadTotalByPath_.erase(it);
  }
  // Lets the next update of the path log its diagnostic again.
  for (auto it = downloadDiagnosticsLogged_.begin(); it != downloadDiagnosticsLogged_.end();) {
    it = snapshots.contains(*it) ? std::next(it) : downloadDiagnosticsLogged_.erase(it);
  }
}

// Tries the bundle, the wrapped bundle inside it, then the placeholder. Just a found identifier is
// remembered, so a bundle that appears later is still picked up.
std::optional<QString> AppStoreUpdateProgressManager::bundleIdentifierForPath(const QString& path) {
  if (const auto it = bundleIdentifierByPath_.constFind(path); it != bundleIdentifierByPath_.cend()) return *it;
  std::optional<QString> found = bundleIdentifierAt(path);
  if (!found) found = bundleIdentifierAt(path + QStringLiteral("/WrappedBundle"));
  if (!found) {
    const auto placeholder = placeholderPathByItemPath_.constFind(path);
    if (placeholder == placeholderPathByItemPath_.cend()) return std::nullopt;
    found = placeholderBundleIdentifier(*placeholder);
  }
  if (found) bundleIdentifierByPath_.insert(path, *found);
  return found;
}

std::optional<QString> AppStoreUpdateProgressManager::placeholderBundleIdentifier(const QString& placeholderPath) {
  const auto root = kit::readPropertyListFile(placeholderPath + QStringLiteral("/Contents/placeholderInfo"));
  if (!root || root->metaType().id() != QMetaType::QVariantMap) return std::nullopt;
  const QVariantMap info = root->toMap();
  // Tried in this order; the first text that is not empty wins. A value of another type is passed
  // over, not converted.
  for (const char* key : {"CFBundleIdentifier", "bundleIdentifier", "bundle-id", "bundleID", "BundleIdentifier"}) {
    const QVariant value = info.value(QString::fromLatin1(key));
    if (value.metaType().id() == QMetaType::QString && !value.toString().isEmpty()) return value.toString();
  }
  return std::nullopt;
}

// One line per path for as long as it has a snapshot, whatever the message: after "no preallocated
// size yet", a missing match for the same path is not logged.
void AppStoreUpdateProgressManager::logDiagnosticOnce(const QString& path, const QString& message) {
  if (downloadDiagnosticsLogged_.contains(path)) return;
  downloadDiagnosticsLogged_.insert(path);
  log(message);
}

// --- Install start and end

QImage AppStoreUpdateProgressManager::placeholderIcon(const QString& placeholderPath) const {
  if (QFileInfo::exists(placeholderPath)) {
    return env_.workspaceIcon ? env_.workspaceIcon(placeholderPath) : applicationIconAt(placeholderPath);
  }
  return genericApplicationIcon();
}

void AppStoreUpdateProgressManager::addInstallingTile(const QString& path) {
  // An application the catalogue already has is being updated, and its own tile shows the
  // progress.
  if (catalogue_.containsApp(path)) return;
  const QString placeholder = placeholderPathByItemPath_.value(path, path);
  // Drops just the last extension, so "Foo 1.2.appdownload" gives "Foo 1.2".
  QString name = QFileInfo(placeholder).completeBaseName();
  if (name.isEmpty()) name = QFileInfo(path).completeBaseName();
  const auto tile = catalogue_.addInstallingAppTile(path, name, placeholderIcon(placeholder));
  if (!tile) return;
  // The time consumeAppearingTile measures from.
  appearingTiles_.insert(*tile, kit::clock().mediaTime());
  std::weak_ptr<bool> alive = alive_;
  // The icon is read a second time, as the placeholder may have been incomplete when the tile was
  // added. By then the install can be over, so the tile is changed just while the path still
  // counts as installing.
  kit::mainQueue().after(1.5, [this, alive, path, placeholder] {
    if (!alive.lock()) return;
    // A bundle without an icon of its own keeps the icon it has.
    if (!QFileInfo::exists(placeholder)) return;
    const QImage icon = placeholderIcon(placeholder);
    if (catalogue_.installingAppPaths.contains(path)) catalogue_.refreshAppTile(path, icon);
  });
}

// Sorts ended paths by outcome and by whether they have an installing tile. A completed path gets
// its bounce at the end of this function, an unmarked install gets it from confirmInstalledBundle,
// so none bounces twice.
void AppStoreUpdateProgressManager::handleEndedPaths(const QStringList& ended, const QStringList& completed,
                                                     const QSet<QString>& cancelled) {
  QSet<QString> finished(completed.cbegin(), completed.cend());
  for (const QString& path : ended) {
    // An installing tile whose progress ended with neither mark is taken as installed, but it
    // bounces the dock just if the bundle is found on disk.
    if (!catalogue_.installingAppPaths.contains(path) || cancelled.contains(path) || completed.contains(path)) continue;
    log(QStringLiteral("install of ") + path + QStringLiteral(" ended without a completion signal; marked as installed"));
    finished.insert(path);
    confirmInstalledBundle(path, 0);
  }
  if (!finished.isEmpty()) dots_.noteInstalled(finished);
  std::weak_ptr<bool> alive = alive_;
  for (const QString& path : ended) {
    // This branch covers cancelled installs as well as finished ones.
    if (catalogue_.installingAppPaths.contains(path)) {
      kit::mainQueue().after(2.0, [this, alive, path] {
        if (alive.lock()) catalogue_.removeInstallingAppTile(path);
      });
    } else if (completed.contains(path)) {
      // A completed application the catalogue knows needs a new icon; one it does not know has to
      // be found by a rescan.
      if (catalogue_.containsApp(path)) {
        refreshAfterUpdate(path);
      } else {
        kit::mainQueue().after(2.0, [this, alive, path] {
          if (alive.lock()) rescanForInstalledApp(path);
        });
      }
    } else {
      refreshAfterUpdate(path);
    }
    // Dropped last, so a later download of this path records its own placeholder.
    placeholderPathByItemPath_.remove(path);
  }
  for (qsizetype i = 0; i < completed.size(); ++i) scheduleBounce();
}

// Looks for the bundle now and then every 0.25 seconds. `waited` adds up exactly in these steps,
// so the thirteenth look, at 3.0, is the last one before it gives up.
void AppStoreUpdateProgressManager::confirmInstalledBundle(const QString& path, double waited) {
  if (QFileInfo::exists(path)) {
    scheduleBounce();
    return;
  }
  if (waited >= 3.0) {
    log(QStringLiteral("no bundle at ") + path + QStringLiteral(" after the install; no bounce"));
    return;
  }
  std::weak_ptr<bool> alive = alive_;
  kit::mainQueue().after(0.25, [this, alive, path, waited] {
    if (alive.lock()) confirmInstalledBundle(path, waited + 0.25);
  });
}

// Spreads bounces out. The first goes out at once and moves the next free time on by the spacing;
// another call in the same moment waits until then. After a quiet spell that time lies in the past
// and the current time counts.
void AppStoreUpdateProgressManager::scheduleBounce() {
  const double now = kit::clock().mediaTime();
  const double at = std::max(nextBounceTime_, now);
  nextBounceTime_ = at + kBounceSpacing;
  std::weak_ptr<bool> alive = alive_;
  kit::mainQueue().after(at - now, [this, alive] {
    // Checked when the bounce is due, as the feature may have been switched off since.
    if (alive.lock() && isEnabled_) dock_.requestAttention();
  });
}

// Three steps: after two seconds the main queue drops the cached icons, a background queue loads
// the new one, and the main queue puts it into the catalogue. Dropping comes first, or the load
// could return the old icon from the cache.
void AppStoreUpdateProgressManager::refreshAfterUpdate(const QString& path) {
  std::weak_ptr<bool> alive = alive_;
  kit::mainQueue().after(2.0, [this, alive, path] {
    if (!alive.lock()) return;
    if (env_.pruneIconCaches) {
      env_.pruneIconCaches(path);
    } else {
      IconCache::pruneSharedCaches(path);
    }
    // Copied because the manager may be gone while the background block runs. That block passes
    // `this` on but does not use it; the block on the main queue checks the weak pointer first.
    auto loadIcon = env_.loadIcon;
    kit::DispatchQueue::global(kit::QualityOfService::Utility).async([this, alive, path, loadIcon] {
      if (!QFileInfo::exists(path)) return;
      const auto identifier = bundleIdentifierAt(path);
      // The icon is replaced by identifier, so a bundle without one is left as it is.
      if (!identifier) return;
      const QImage icon = loadIcon ? loadIcon(path, *identifier) : IconCache::shared().icon(path, identifier);
      kit::mainQueue().async([this, alive, identifier = *identifier, icon] {
        if (!alive.lock()) return;
        catalogue_.replaceIconOnMain(identifier, icon);
        if (settings_.showUpdateDots()) dots_.refresh(dots_.catalogueAppPaths());
      });
    });
  });
}

void AppStoreUpdateProgressManager::rescanForInstalledApp(const QString& path) {
  // Asked again because the call comes after a delay: the application may have been added
  // meanwhile, or its bundle may not be there.
  if (catalogue_.containsApp(path) || !QFileInfo::exists(path)) return;
  log(QStringLiteral("rescanning for installed ") + path);
  catalogue_.refreshApps(false, true);
}
