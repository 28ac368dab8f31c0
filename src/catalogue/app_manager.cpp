/*
 * Holds the shared catalogue's construction, the setters of its published state, the stored folder
 * positions, the localized-name cache and the lookups and reports over tiles and folders. The
 * setters announce a change, assign, then signal it; two also advance counters by which a load
 * sees that its inputs or its tiles moved on. The host and image sources must be provided before
 * shared() first runs, because it reads them once. Names pass between scan workers and the main
 * thread through one process-wide cache behind a queue.
 */
#include "catalogue/app_manager.h"

#include "catalogue/rejected_value.h"
#include "kit/backend.h"
#include "settings/settings_manager.h"
#include "kit/dispatch_queue.h"

#include <QFileInfo>

// The new page is stored before the signal, so a slot that reads currentPage() gets it. No range
// is checked here.
void AppManagerPageState::setCurrentPage(int page) {
  if (page == currentPage_) return;
  currentPage_ = page;
  emit currentPageChanged(page);
}

namespace {

// The shared catalogue reads the shared settings object.
AppManager::Settings sharedSettings() {
  // Each closure asks the settings object at the time of the call, so a changed setting is seen
  // without rebuilding the catalogue. The images member keeps its default until shared() replaces
  // it.
  AppManager::Settings s;
  s.compactMode = [] { return SettingsManager::shared().compactMode(); };
  s.showEmptyIcons = [] { return SettingsManager::shared().showEmptyIcons(); };
  s.appNamesLocalized = [] { return SettingsManager::shared().appNamesLocalized(); };
  s.translateAppNamesOnNextLaunch = [] { return SettingsManager::shared().translateAppNamesOnNextLaunch(); };
  s.markAppNamesLocalized = [] { SettingsManager::shared().markAppNamesLocalized(); };
  s.normalModeRows = [] { return SettingsManager::shared().normalModeRows(); };
  s.showDynamicCalendarIcon = [] { return SettingsManager::shared().showDynamicCalendarIcon(); };
  s.foldersListSortOption = [] { return rawValue(SettingsManager::shared().foldersListSortOption()); };
  return s;
}

// The localized-names cache: read by many scan workers at once, written by barrier blocks.
struct LocalizedNamesCache {
  kit::DispatchQueue queue{QStringLiteral("com.fernhollow.localizedNamesCache"), kit::DispatchQueue::Kind::Concurrent};
  QMap<QString, QString> names;
};

// The cache is allocated once and not deleted, so a worker still running while statics are
// destroyed at exit can use it.
LocalizedNamesCache& localizedNames() {
  static LocalizedNamesCache* cache = new LocalizedNamesCache;
  return *cache;
}

}  // namespace

std::atomic<bool> AppManager::didLocalizeNamesThisLaunch{false};

namespace {
// Kept apart from the static inside shared() so that sharedIfCreated() can look for the catalogue
// without making it.
std::atomic<AppManager*> gSharedCatalogue{nullptr};
AppLaunchHost* gSharedLaunchHost = nullptr;
std::optional<RecordImageSources> gSharedImageSources;
}

void AppManager::provideSharedLaunchHost(AppLaunchHost& host) {
  // Too late once the shared catalogue exists: it took its host when it was made.
  if (gSharedCatalogue.load()) qWarning("AppManager: the launch host was given after the shared catalogue was made");
  gSharedLaunchHost = &host;
}

void AppManager::provideSharedImageSources(RecordImageSources images) {
  // Too late once the shared catalogue exists: it took its sources when it was made.
  if (gSharedCatalogue.load()) qWarning("AppManager: the image sources were given after the shared catalogue was made");
  gSharedImageSources = std::move(images);
}

AppManager& AppManager::shared() {
  static AppManager* instance = [] {
    AppManager::Settings settings = sharedSettings();
    if (gSharedImageSources) settings.images = *gSharedImageSources;
    auto* catalogue = new AppManager(kit::standardUserDefaults(), std::move(settings), false, gSharedLaunchHost);
    // Stored only after the constructor returns, so sharedIfCreated() still gives null to code
    // that runs during construction.
    gSharedCatalogue = catalogue;
    // The first load starts once the instance can be found, so its completion reaches the
    // page layout store that the composition root puts over it.
    catalogue->loadApps(catalogue->foundSavedFoldersAtStart_);
    return catalogue;
  }();
  return *instance;
}

AppManager* AppManager::sharedIfCreated() { return gSharedCatalogue.load(); }

AppManager::AppManager(kit::UserDefaults& defaults, Settings settings, bool startLoading, AppLaunchHost* launchHost)
    : defaults_(defaults), settings_(std::move(settings)), launchHost_(launchHost), lastUpdateTime_(kit::clock().now()),
      unreadableApps_(std::make_unique<RejectedDefaultsValue>(appsKey)),
      unreadableFolders_(std::make_unique<RejectedDefaultsValue>(foldersKey)) {
  if (settings_.showDynamicCalendarIcon() && hooks_.scheduleCalendarRefresh) hooks_.scheduleCalendarRefresh();
  // A start that loads the applications refreshes the folders' records from the scan before
  // anything is shown: their icons are read there once, not first here on the main thread.
  foundSavedFoldersAtStart_ = loadFolders(false, !startLoading);
  if (startLoading) loadApps(foundSavedFoldersAtStart_);
  updateFolderTilesInGrid();
  compactModeObserver_ =
      kit::notificationCenter().addObserver(QStringLiteral("compactModeChanged"), [this](const kit::Notification&) {
        handleCompactModeChange();
      });
}

// The observer's closure holds a bare this pointer, so it has to be removed before the catalogue
// goes.
AppManager::~AppManager() { kit::notificationCenter().removeObserver(compactModeObserver_); }

void AppManager::setApps(QList<AppInfo> apps) {
  emit objectWillChange();
  apps_ = std::move(apps);
  // Counted before appsChanged goes out. finishLoadApps() compares this counter with its value
  // after the pages were laid out, and syncs a following page store again if the tiles changed
  // since.
  ++appsChanges_;
  emit appsChanged();
}

void AppManager::setPages(QList<QList<AppInfo>> pages) {
  emit objectWillChange();
  pages_ = std::move(pages);
  emit pagesChanged();
  resyncPageStore();
}

void AppManager::setFolders(QList<Folder> folders) {
  emit objectWillChange();
  folders_ = std::move(folders);
  // Part of mergeInputsVersion(): a folder change during a scan makes publishScan() discard the
  // worker's merge and merge again. Assigning folders_ without this step would let a merge with
  // the old folders stand.
  ++foldersChanges_;
  emit foldersChanged();
}

void AppManager::setCurrentlyOpenFolder(std::optional<Folder> folder) {
  emit objectWillChange();
  currentlyOpenFolder_ = std::move(folder);
  emit currentlyOpenFolderChanged();
}

void AppManager::setLastUpdateTime(const QDateTime& time) {
  emit objectWillChange();
  lastUpdateTime_ = time;
  emit lastUpdateTimeChanged();
}

void AppManager::handleCompactModeChange() {
  if (hooks_.undoReset) hooks_.undoReset();
  if (settings_.compactMode()) {
    // Positions are taken from the folder tiles in apps_, so they are saved before the grid is
    // updated for compact mode, where a merge leaves folder tiles out.
    saveFolderPositions();
    updateFolderTilesInGrid();
  } else {
    // This only starts a scan or queues another one; the two calls below work on the present
    // tiles. If the save changes the stored order after the load took its inputs, publishScan()
    // notices and merges again.
    loadApps(false);
    ensureFolderTilesInGrid();
    saveApps();
  }
}

void AppManager::saveFolderPositions() {
  QVariantMap positions;
  for (int i = 0; i < apps_.size(); ++i) {
    // The position is the index in the whole flat list, with applications and empty tiles counted.
    // For an application, folder_A, an empty tile and folder_B, the result is A at 1 and B at 3;
    // mid(7) cuts off the prefix.
    if (apps_[i].path.startsWith(QLatin1String("folder_"))) positions.insert(apps_[i].path.mid(7), i);
  }
  // Replaces the whole dictionary, so a folder without a tile in apps_ loses its stored position.
  defaults_.set(folderPositionsKey, positions);
}

QMap<QString, qint64> AppManager::loadFolderPositions() const {
  QMap<QString, qint64> out;
  const auto stored = defaults_.dictionary(folderPositionsKey);
  if (!stored) return out;
  for (auto it = stored->cbegin(); it != stored->cend(); ++it) {
    const int type = it.value().metaType().id();
    // One value of another type discards all positions, so callers get either the complete map or
    // an empty one, the same as when nothing is stored.
    if (type != QMetaType::LongLong && type != QMetaType::Int) return {};
    out.insert(it.key(), it.value().toLongLong());
  }
  return out;
}

void AppManager::loadLocalizedNamesCache(kit::UserDefaults& defaults) {
  QMap<QString, QString> cache;
  if (const auto stored = defaults.dictionary(QStringLiteral("LocalizedAppNamesCache"))) {
    for (auto it = stored->cbegin(); it != stored->cend(); ++it) {
      if (it.value().metaType().id() != QMetaType::QString) {
        // A single value that is not a string empties the whole cache, and the empty map still
        // replaces the names held in memory.
        cache.clear();
        break;
      }
      cache.insert(it.key(), it.value().toString());
    }
  }
  replaceLocalizedNamesCache(cache);
}

void AppManager::replaceLocalizedNamesCache(const QMap<QString, QString>& cache) {
  auto& c = localizedNames();
  // Returns before the write is done. The barrier keeps it apart from running reads, and reads
  // queued later see the new names, which is why loadApps() loads the cache before it starts the
  // worker.
  c.queue.asyncBarrier([cache] { localizedNames().names = cache; });
}

void AppManager::storeLocalizedName(const QString& name, const QString& contentPath) {
  auto& c = localizedNames();
  c.queue.asyncBarrier([name, contentPath] { localizedNames().names.insert(contentPath, name); });
}

std::optional<QString> AppManager::cachedLocalizedName(const QString& contentPath) {
  std::optional<QString> out;
  // Waits for the read, so capturing the local by reference is sound. Calling this from a block
  // already on the cache's queue could deadlock behind a barrier.
  localizedNames().queue.sync([&] {
    // constFind does not detach the map; a detaching lookup would modify it while other readers
    // run.
    auto it = localizedNames().names.constFind(contentPath);
    if (it != localizedNames().names.cend()) out = it.value();
  });
  return out;
}

QMap<QString, QString> AppManager::localizedNamesCacheSnapshot() {
  QMap<QString, QString> out;
  localizedNames().queue.sync([&] { out = localizedNames().names; });
  return out;
}

// Gives a copy, so changes to it reach the catalogue only when written back; indexOfFolderWithId()
// gives the place in the list instead.
std::optional<Folder> AppManager::findFolder(const QUuid& id, const QList<Folder>& folders) {
  for (const Folder& f : folders) {
    if (f.id == id) return f;
  }
  return std::nullopt;
}

std::optional<int> AppManager::indexOfFolderWithId(const QUuid& id, const QList<Folder>& folders) {
  for (int i = 0; i < folders.size(); ++i) {
    if (folders[i].id == id) return i;
  }
  return std::nullopt;
}

std::optional<int> AppManager::folderTileIndex(const QUuid& folderId, const QList<AppInfo>& apps) {
  // Matching is by exact text, so tile paths must be built with the same prefix and uuidString()
  // form.
  const QString path = QStringLiteral("folder_") + uuidString(folderId);
  for (int i = 0; i < apps.size(); ++i) {
    if (apps[i].path == path) return i;
  }
  return std::nullopt;
}

QList<QList<ReportTile>> AppManager::reportPages() const {
  QList<QList<ReportTile>> out;
  for (const auto& page : pages_) {
    QList<ReportTile> tiles;
    for (const AppInfo& a : page) tiles.append(ReportTile{a.name, a.path, a.isEmptyIcon});
    out.append(tiles);
  }
  return out;
}

QList<ReportFolder> AppManager::reportFolders() const {
  QList<ReportFolder> out;
  for (const Folder& f : folders_) {
    ReportFolder folder{f.name, {}};
    for (const AppInfo& a : f.apps) folder.apps.append(ReportTile{a.name, a.path, a.isEmptyIcon});
    out.append(folder);
  }
  return out;
}

QSet<QString> AppManager::reportHiddenApps() const { return loadHiddenApps(); }
