#pragma once
// The catalogue: the flat ordered tiles of the main grid, those tiles cut into pages, the
// folders, and the transient state the grid, folder, drag and rename views bind to. One shared
// instance; views subscribe to its change signals.

#include "catalogue/app_info.h"
#include "diagnostics/report_sources.h"

#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QSizeF>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>
#include <functional>
#include <atomic>
#include <memory>
#include <QPointer>
#include <QImage>
#include <optional>

namespace kit {
class UserDefaults;
}
class CataloguePageStore;
class RejectedDefaultsValue;
class AppLaunchHost;

// The main grid's current page. Assigning the current value again notifies nobody.
class AppManagerPageState : public QObject {
  Q_OBJECT
 public:
  int currentPage() const { return currentPage_; }
  void setCurrentPage(int page);

 signals:
  void currentPageChanged(int page);

 private:
  int currentPage_ = 0;
};

// The settings the catalogue reads: the shared catalogue reads the settings object; the
// defaults here stand for a fresh installation, for catalogues made in tests.
struct AppManagerSettings {
  std::function<bool()> compactMode = [] { return false; };
  std::function<bool()> showEmptyIcons = [] { return true; };
  std::function<bool()> appNamesLocalized = [] { return false; };
  std::function<bool()> translateAppNamesOnNextLaunch = [] { return false; };
  std::function<void()> markAppNamesLocalized = [] {};
  std::function<int()> normalModeRows = [] { return 5; };
  std::function<bool()> showDynamicCalendarIcon = [] { return false; };
  std::function<QString()> foldersListSortOption = [] { return QStringLiteral("NewestFirst"); };
  // Where the catalogue's records get their icons and folders their background.
  RecordImageSources images = directRecordImageSources();
};

class AppManager : public QObject, public CatalogueReportSource {
  Q_OBJECT
 public:
  // One application bundle found by the discovery walk.
  struct DiscoveredAppCandidate {
    QString sourcePath;      // the alias or link itself for an alias, else the content path
    QString contentPath;     // the bundle's real content
    QString sourceItemName;  // the entry name as listed, with its ".app"
    bool isAlias = false;
    QString topRoot;         // label of the walk that found it
  };

  struct CustomAppFolderSettings {
    QStringList paths;
    QMap<QString, QByteArray> bookmarks;
    QMap<QString, bool> recursiveFlags;
  };

  // Work that belongs to subsystems built later; each defaults to doing nothing.
  struct Hooks {
    std::function<void()> undoReset;                // the grid's undo history: reset
    std::function<void()> undoBeginChange;          // the grid's undo history: begin a change
    std::function<void()> prerenderFolderIcons;     // folder icon pre-rendering
    std::function<QImage(const QList<AppInfo>&, const QSet<QString>&)> makeFolderIcon;
    std::function<void()> renderIdlePagers;         // keep idle pagers rendering after a change
    std::function<void()> scheduleCalendarRefresh;  // the live Calendar icon
    std::function<void()> applyCachedCalendarIcon;  // the live Calendar icon, after a load
    std::function<void()> afterLoadFollowUps;       // update dots and Dock badges, after a load
    std::function<void(const QSet<QString>&)> removeFavoriteSlots;  // the favourites row
    std::function<void(const Folder&)> deleteFolder;                 // folder deletion
  };

  using Settings = AppManagerSettings;

  static AppManager& shared();
  // The shared catalogue when something has created it, else null; never creates it.
  static AppManager* sharedIfCreated();
  // A catalogue over the given defaults; `startLoading` false leaves out the initial load. Its
  // launches go through `launchHost` (none: see catalogue/app_launching.h), which outlives it and
  // the launches it starts.
  explicit AppManager(kit::UserDefaults& defaults, Settings settings = {}, bool startLoading = true,
                      AppLaunchHost* launchHost = nullptr);
  ~AppManager() override;

  Hooks& hooks() { return hooks_; }
  const Settings& settings() const { return settings_; }
  const RecordImageSources& imageSources() const { return settings_.images; }

  // --- published state -------------------------------------------------------------------
  const QList<AppInfo>& apps() const { return apps_; }
  void setApps(QList<AppInfo> apps);
  const QList<QList<AppInfo>>& pages() const { return pages_; }
  // Stores the pages, then puts the page layout store's arrangement back (resyncPageStore).
  void setPages(QList<QList<AppInfo>> pages);
  const QList<Folder>& folders() const { return folders_; }
  void setFolders(QList<Folder> folders);
  AppManagerPageState& pageState() { return pageState_; }
  bool hasCompletedInitialAppLoad() const { return hasCompletedInitialAppLoad_; }
  const std::optional<Folder>& currentlyOpenFolder() const { return currentlyOpenFolder_; }
  void setCurrentlyOpenFolder(std::optional<Folder> folder);
  const QDateTime& lastUpdateTime() const { return lastUpdateTime_; }
  void setLastUpdateTime(const QDateTime& time);

  // Transient state other subsystems read and write directly.
  bool isDragging = false;
  std::optional<QUuid> draggedAppId;
  std::optional<int> dragTargetIndex;
  QSet<int> animatingIndices;
  QMap<int, QSizeF> neighborOffset;
  int currentFolderPage = 0;
  std::optional<AppInfo> lastAppLaunchedFromFolder;
  std::optional<QDateTime> lastFolderAppLaunchTime;
  bool folderNeedsRefreshOnNewWindow = false;
  std::optional<Folder> folderToRefreshOnNewWindow;
  std::optional<QUuid> renamingAppId;
  bool isRenamingInFavoritesRow = false;
  QList<AppInfo> pendingNewFolderApps;
  std::optional<QUuid> dragDropTargetAppId;
  std::optional<std::pair<QUuid, QUuid>> pendingFolderCreation;
  bool isIconShrunk = false;
  bool dockActivationVisible = false;
  QList<QUrl> securityScopedURLs;
  QList<AppInfo> cachedAllAvailableApps;
  QString lastSearchQuery;
  QDateTime lastDiskReloadTime = distantPast();
  static constexpr double diskReloadMinInterval = 2.0;
  bool isLoadingApps = false;
  bool pendingFullReload = false;
  bool pendingFolderRefresh = false;
  QSet<QString> recentlyUnhiddenAppPaths;
  QHash<QUuid, QDateTime> unhideAppearingTiles;
  QSet<QString> installingAppPaths;
  std::optional<QString> renamingDraft;
  std::optional<QString> renamingAppPath;
  bool savesRenameOnCancel = false;

  kit::UserDefaults& userDefaults() const { return defaults_; }
  static inline const QString appsKey = QStringLiteral("savedApps");
  static inline const QString hiddenAppsKey = QStringLiteral("hiddenApps");
  static inline const QString emptyIconsCountKey = QStringLiteral("emptyIconsCount");
  static inline const QString foldersKey = QStringLiteral("savedFolders");
  static inline const QString folderPositionsKey = QStringLiteral("folderPositions");

  // --- the catalogue object ---------------------------------------------------------------
  void handleCompactModeChange();
  void saveFolderPositions();
  QMap<QString, qint64> loadFolderPositions() const;

  // Localized names of application bundles, shared with the discovery scan's workers.
  static void loadLocalizedNamesCache(kit::UserDefaults& defaults);
  static void replaceLocalizedNamesCache(const QMap<QString, QString>& cache);
  static void storeLocalizedName(const QString& name, const QString& contentPath);
  static std::optional<QString> cachedLocalizedName(const QString& contentPath);
  static QMap<QString, QString> localizedNamesCacheSnapshot();
  static std::atomic<bool> didLocalizeNamesThisLaunch;

  static std::optional<Folder> findFolder(const QUuid& id, const QList<Folder>& folders);
  static std::optional<int> indexOfFolderWithId(const QUuid& id, const QList<Folder>& folders);
  static std::optional<int> folderTileIndex(const QUuid& folderId, const QList<AppInfo>& apps);

  // --- discovery ----------------------------------------------------------------------------
  std::optional<QUrl> userApplicationsFolderURL() const;
  std::optional<QString> userApplicationsPath() const;
  bool hasUserFolderAccess() const;
  CustomAppFolderSettings customAppFolderSettings() const;
  void storeCustomAppFolderSettings(const CustomAppFolderSettings& settings);
  static bool isSymbolicLink(const QString& path);
  static bool isFinderAlias(const QString& path);
  static QString symbolicLinkTarget(const QString& path);
  // `walked`, when given, receives every folder the walk listed, and the root even when missing.
  static QList<DiscoveredAppCandidate> collectAppBundles(const QString& folderPath, const QString& topRoot, int depth,
                                                         int maxDepth, bool includeAliases,
                                                         QStringList* walked = nullptr);
  static std::optional<DiscoveredAppCandidate> discoveredCandidate(const QString& sourcePath, const QString& contentPath,
                                                                   const QString& sourceItemName, bool isAlias,
                                                                   const QString& topRoot);
  // The settings that decide how the scan names applications. A scan on a worker takes them as
  // read on the main thread before it started, since the settings change on the main thread.
  struct ScanNaming {
    bool translateAppNamesOnNextLaunch = false;
    bool appNamesLocalized = false;
    RecordImageSources images;  // where the records' icons come from
  };
  // The current values; main thread.
  ScanNaming scanNaming() const;
  // Any thread: they read nothing of a catalogue.
  static QList<AppInfo> buildAppInfos(const QList<DiscoveredAppCandidate>& candidates, const ScanNaming& naming);
  QList<AppInfo> buildAppInfos(const QList<DiscoveredAppCandidate>& candidates) const {
    return buildAppInfos(candidates, scanNaming());
  }
  static AppInfo makeAppInfo(const DiscoveredAppCandidate& candidate, const ScanNaming& naming);
  AppInfo makeAppInfo(const DiscoveredAppCandidate& candidate) const { return makeAppInfo(candidate, scanNaming()); }

  // --- localized names -----------------------------------------------------------------------
  // The name of a bundle in the user's language; the fallback when no source has one.
  static QString localizedAppName(const QString& bundlePath, const QString& fallback);
  static QString localizedNameFromResources(const QString& bundlePath, const QString& fallback);
  // The strings file of the best-matching language, read in-process in any of its forms.
  static QString localizedNameFromStringsFile(const QString& bundlePath, const QString& fallback);
  static QString localizedNameFromBundle(const QString& bundlePath, const QString& fallback);
  static QString storedLocalizedName(const QString& bundlePath, const QString& fallback);
  static QString categoryForAppName(const QString& name);

  // --- loading and saving -------------------------------------------------------------------
  // `inBackground`: nobody waits for this load (the program noticed a change on its own), so its
  // scan gives way to all other work; a load asked for while one runs follows it as usual.
  void loadApps(bool refreshFolders = false, bool inBackground = false);
  void saveApps();
  // What the discovery scan reads of the settings and the defaults, taken on the main thread: a
  // scan on a worker is handed this value and touches nothing of the catalogue, which may be gone
  // before the scan ends.
  struct ScanInputs {
    ScanNaming naming;
    CustomAppFolderSettings custom;
    std::optional<QByteArray> userApplicationsBookmark;
    std::optional<QString> storedUserApplicationsPath;
    bool showAliases = false;
  };
  ScanInputs takeScanInputs(const ScanNaming& naming) const;
  // What a scan found: every installed application by name, the folders whose access it opened,
  // the folders whose listings the result depends on (those to watch for changes), and whether
  // the bookmark of the user's Applications folder no longer resolves.
  struct Scan {
    QList<AppInfo> apps;
    QList<QUrl> urls;
    QStringList walkedFolders;
    bool staleUserApplicationsBookmark = false;
  };
  // The discovery scan itself; any thread.
  static Scan scanInstalledApps(const ScanInputs& inputs);
  // Stores on the main thread what a scan leaves behind: a bookmark that no longer resolves goes,
  // the names a scan localised are kept for the next.
  void storeScanResults(const ScanInputs& inputs, const Scan& scan);
  // The scan and its storing at once, on the main thread. `walked` as Scan::walkedFolders.
  std::pair<QList<AppInfo>, QList<QUrl>> scanInstalledApps(const ScanNaming& naming,
                                                           QStringList* walked = nullptr);
  std::pair<QList<AppInfo>, QList<QUrl>> scanInstalledApps() { return scanInstalledApps(scanNaming()); }

  // --- pages (src/layout/app_manager_pages.cpp) ---------------------------------------------
  // BEGIN page layout section
  // Tiles per page: 21 in compact mode, otherwise seven per row of `normalModeRows`.
  int pageSize() const;
  // The observer of `pages`, run after every assignment: while the page layout store is started
  // and not writing the catalogue itself, syncs it and puts its arrangement back into `pages`.
  void resyncPageStore();
  // The tiles of one page of `pages`; an empty list for an index outside them.
  QList<AppInfo> appsOnPage(int page) const;
  // Assigns `apps` cut into pages of `pageSize` to `pages`.
  void rebuildPages();
  // Keeps the current page on an existing page, and off an empty one where another has tiles.
  void clampCurrentPage();
  // END page layout section

  // --- folders -------------------------------------------------------------------------------
  // Reads "savedFolders"; true when saved folders were decoded.
  // `readIcons` false: the folders' applications get no icon (their scan reads them).
  bool loadFolders(bool refresh, bool readIcons = true);
  void saveFolders();
  // Orders the folders by the sort option; true when the order changed (and was saved).
  bool sortFolders(bool notify);
  // Re-resolves every folder's applications against a fresh scan (or the cached list).
  void refreshFolderApps(const std::optional<QList<AppInfo>>& fresh);
  QList<AppInfo> allAppsIncludingHidden();
  // What the queries answer from: the last scan's records, or before any scan has finished the
  // tiles of the grid and of the folders. Never reads the disk, so the main thread may ask.
  QList<AppInfo> installedRecords() const;
  QImage makeFolderIcon(const QList<AppInfo>& apps, const QSet<QString>& hidden) const;
  static QString folderTilePath(const QUuid& folderId);
  // A folder tile for the folder; a null id gets a fresh one.
  static AppInfo makeFolderTile(const Folder& folder, const QUuid& id = QUuid());
  void ensureFolderTilesInGrid();
  void updateFolderTilesInGrid();
  static void removeTilesWithPath(QList<AppInfo>& tiles, const QString& path);

  // --- matching and folder-launch bookkeeping -------------------------------------------------
  std::optional<AppInfo> currentAppInfo(const QString& path) const;
  static std::optional<AppInfo> matchSavedApp(const AppInfo& saved, const QList<AppInfo>& scanned);
  static std::optional<AppInfo> preferredCandidate(QList<AppInfo> candidates);
  static bool preferredCandidateOrder(const AppInfo& a, const AppInfo& b);
  static bool folderHoldsAppPath(const Folder& folder, const AppInfo& app);
  QList<AppInfo> visibleAppsInFolder(const QUuid& folderId) const;
  bool isInAnyFolder(const AppInfo& app) const;
  // Whether one of the folders holds the application: same path, or, neither being an alias,
  // the same bundle identifier. Empty tiles hold nothing.
  static bool isHeldByAnyFolder(const AppInfo& app, const QList<Folder>& folders);
  void repaginateOnMain();
  void recordFolderAppLaunch(const AppInfo& app);
  bool shouldReopenFolderOnNewWindow() const;
  void reopenFolderForNewWindow();
  void clearFolderLaunchState();

  // --- hidden applications and empty tiles ---------------------------------------------------
  static QSet<QString> defaultHiddenLauncherPaths();
  QSet<QString> loadHiddenApps() const;
  void setHiddenApps(const QSet<QString>& hidden);
  bool removeAppsFromFolders(const QSet<QString>& changed, const QSet<QString>& hidden);
  void toggleHidden(const QString& path);
  void hideSystemLauncherApps(const QList<AppInfo>& apps);
  void restoreHiddenApps(const QSet<QString>& hidden);
  void refreshFolderTiles();
  void removeFoldersWithoutVisibleApps();
  AppInfo makeEmptyIcon(const std::optional<QString>& path) const;
  // The same with the visibility of empty tiles given, for the load's worker.
  static AppInfo makeEmptyIcon(const std::optional<QString>& path, bool visible);
  void addEmptyIcon();
  void removeLastEmptyIcon();
  void removeEmptyIcon(const QUuid& id);
  void removeAllEmptyIcons();
  void syncEmptyIconsCount();
  // The page layout store that follows this catalogue, when there is one.
  CataloguePageStore* pageStore();

  // --- grid editing (src/layout/) ------------------------------------------------------------
  // BEGIN grid editing section
  // The whole arrangement at one moment, kept by the undo history (src/layout/layout_snapshot.h).
  struct LayoutSnapshot;
  // What a restore hands to the pieces outside the catalogue (src/layout/layout_snapshot.h).
  struct SnapshotRestoreSteps;
  // Writes a snapshot back into the catalogue and the page layout store; `steps` sets the folder
  // sort option and the favourites row.
  void restoreLayoutSnapshot(const LayoutSnapshot& snapshot, const SnapshotRestoreSteps& steps);
  static bool isTileOfFolder(const Folder& folder, const AppInfo& tile);

  // Drag state and group moves (src/layout/tile_drag_state.cpp).
  struct TileLocation {
    std::optional<QUuid> folderId;  // none: the main grid
    int index = 0;
    friend bool operator==(const TileLocation&, const TileLocation&) = default;
  };
  void beginDragging(const QUuid& id);
  void setDraggedApp(const QUuid& id);
  void endDragging();
  void cancelDrag();
  void clearDropTarget();
  std::optional<TileLocation> locateApp(const QString& path) const;
  void moveApps(const QStringList& memberPaths, const QString& anchorPath, const std::optional<QUuid>& sourceFolderId);
  // Moves a tile into a folder; false when the folder is unknown, the tile is a folder tile, or
  // nothing moved (the folder held the tile already and the grid did not).
  bool moveAppIntoFolder(const AppInfo& tile, const QUuid& folderId);
  static bool isSameApp(const AppInfo& a, const AppInfo& b);
  // The list with the group gathered at the anchor (keeping the other pages when it can).
  QList<AppInfo> placeGroupAtAnchor(QList<AppInfo> list, const QString& anchorPath, const TileLocation& location,
                                    const std::optional<QUuid>& sourceFolderId, const QSet<QString>& others,
                                    const QSet<QString>& all, const QList<AppInfo>& group, int pageSize);

  // Inline renaming (src/layout/inline_rename.cpp). The click monitor's events reach
  // `handleRenameClickEvent` (src/layout/inline_rename.h).
  std::optional<quint64> renameClickMonitor;
  void beginRenaming(const AppInfo& tile, bool inFavoritesRow);
  void endRenaming();
  void commitRename(const QUuid& id, const QString& name);
  void restoreOriginalNames();
  void removeRenameClickMonitor();
  std::optional<QString> pendingRenameDraft(const QUuid& id) const;
  std::optional<QString> renamePathForId(const QUuid& id) const;
  static bool matchesIdOrPath(const AppInfo& tile, const QUuid& id, const std::optional<QString>& path);

  // Removing applications to the Trash (src/layout/app_removal.cpp).
  bool moveToTrash(const AppInfo& tile, bool finish);
  void finishMoveToTrash(const AppInfo& tile);
  void removeAppAfterTrash(const AppInfo& tile);
  void removeTrashedAppFromFavorites(const QString& path);
  static bool isSystemApp(const AppInfo& tile);
  static bool canRemoveApp(const AppInfo& tile);
  static bool hasPathPrefix(const QString& prefix, const AppInfo& tile);

  // END grid editing section

  // --- catalogue operations and launching (src/catalogue/) -----------------------------------
  // BEGIN catalogue operations section
  // Work of subsystems built later that the catalogue operations call; each defaults to nothing.
  struct OperationHooks {
    std::function<void()> refreshLastUsedDates;  // update dots: the applications' last-used dates
    std::function<bool()> showUpdateDots;        // the setting of the same name
    std::function<void()> refreshUpdateDots;     // update dots, for the catalogue's paths
    std::function<void(const QString& path)> pruneIconCaches;  // drop cached icons of keys beginning with a path
    // Renders ahead the icons an open folder draws: (path, icon) pairs.
    std::function<void(const QList<std::pair<QString, QImage>>&)> prefetchFolderIcons;
    std::function<void()> setFoldersSortOptionCustom;  // through the settings object, so it is stored
  };
  OperationHooks operationHooks;

  // --- launching
  // The shared catalogue's launch host; given by the composition root before the shared
  // catalogue is made.
  static void provideSharedLaunchHost(AppLaunchHost& host);
  // The shared catalogue's image sources (none given: directRecordImageSources()); given by the
  // composition root before the shared catalogue is made.
  static void provideSharedImageSources(RecordImageSources images);
  // Launches through this catalogue's host (catalogue/app_launching.h).
  void launchApp(const QUrl& applicationURL, const std::optional<QUrl>& scopedFolderURL, bool launcherHold,
                 bool recordLaunch);

  // --- refresh
  void refreshApps(bool skipDiskReload = false, bool forceDiskReload = false);

  // --- queries and sorting
  QList<AppInfo> allAvailableApps();
  QList<AppInfo> appsNotInFolders();
  bool isAppAvailableForFolder(const AppInfo& app, const std::optional<QUuid>& editedFolderId) const;
  void sortAllAppsAlphabetically();
  void sortOpenFolderAlphabetically();
  void sortFolderAlphabetically(const QUuid& folderId);
  // The display name lower-cased and composed, for the plain alphabetical orders.
  static QString sortKey(const AppInfo& app);
  static bool sortKeyLess(const QString& a, const QString& b);
  // Sorts the tiles that are not empty; empty tiles keep their positions.
  QList<AppInfo> sortedKeepingEmptyTiles(const QList<AppInfo>& tiles,
                                         const std::function<bool(const AppInfo&, const AppInfo&)>& less) const;
  // A scanned record with the catalogue's id and custom name for its path.
  AppInfo mergedWithCatalogue(const AppInfo& scanned) const;

  // --- reset before an import
  void resetLayoutForImport();

  // --- folders: creating, deleting, reordering, contents
  Folder createFolder(const QString& name, const QList<AppInfo>& apps, bool takeOffGrid);
  void insertFolderTile(const Folder& folder, const QSet<QString>& paths, std::optional<int> index);
  void addFolderTile(const Folder& folder, std::optional<int> index = std::nullopt);
  void deleteFolder(const Folder& folder);
  void deleteFolderTile(const AppInfo& tile);
  void moveFolderUp(const QUuid& folderId);
  void moveFolderDown(const QUuid& folderId);
  void moveFolder(const QUuid& folderId, int destination);
  void updateFolder(const Folder& folder, bool deferGridRefresh);
  bool removeAppFromFolder(const AppInfo& app, const QUuid& folderId, bool addBackToGrid);
  bool moveAppToFolder(const AppInfo& app, const QUuid& folderId);
  void postCloseFolder();
  void prerenderFolderIcons(const std::optional<QUuid>& folderId);

  // --- folder placement for the AI sorting
  struct FixedFolderPlacement {
    QString bundleIdentifier;
    QStringList folderNames;
    QString newFolderName;
  };
  // The system applications that always go to a folder chosen by name, in placing order.
  static const QList<FixedFolderPlacement>& fixedFolderPlacements();
  static std::optional<int> folderIndex(const QList<Folder>& folders, const QString& name);
  static QList<int> folderIndices(const QStringList& names, const QList<Folder>& folders);
  void removeAppFromAllFolders(const QUuid& appId, QList<Folder>& folders, const QSet<QString>& iconExclusions) const;
  void placeFixedAppInFolder(const QString& bundleIdentifier, const QStringList& folderNames,
                             const QString& newFolderName, const QHash<QString, AppInfo>& appsByBundleId,
                             QSet<QUuid>& placedIds, QList<Folder>& newFolders, const QSet<QString>& iconExclusions);
  void placeFixedAppInFolderPartial(const QString& bundleIdentifier, const QStringList& folderNames,
                                    const QString& newFolderName, const QHash<QString, AppInfo>& appsByBundleId,
                                    QSet<QUuid>& placedIds, const QSet<QString>& iconExclusions,
                                    QList<Folder>& newFolders);
  static bool displayNameOrder(const AppInfo& a, const AppInfo& b);
  bool isRecentlyUnhidden(const QUuid& tileId) const;

  // --- App Store installing tiles and follow-ups
  bool containsApp(const QString& path) const;
  std::optional<QUuid> addInstallingAppTile(const QString& path, const QString& name, const QImage& icon);
  void removeInstallingAppTile(const QString& path);
  void finishInstallingAppTile(const QString& path, const std::function<AppInfo(const AppInfo&)>& maker);
  bool iconNeedsReplacing(const QString& bundleIdentifier, const QImage& icon) const;
  void replaceIconOnMain(const QString& bundleIdentifier, const QImage& icon);
  void replaceIcon(const QString& bundleIdentifier, const QImage& icon);
  void refreshAppTile(const QString& path, const QImage& icon);
  // END catalogue operations section

  // --- CatalogueReportSource ---------------------------------------------------------------
  QList<QList<ReportTile>> reportPages() const override;
  QList<ReportFolder> reportFolders() const override;
  QSet<QString> reportHiddenApps() const override;

 signals:
  // Emitted before any published property changes.
  void objectWillChange();
  void appsChanged();
  void pagesChanged();
  void foldersChanged();
  void currentlyOpenFolderChanged();
  void hasCompletedInitialAppLoadChanged();
  void lastUpdateTimeChanged();
  // A load's scan was published: the folders whose listings it read, for a watch on them.
  void installedFoldersScanned(const QStringList& folders);
  // A tile drag's drop target was cleared: the drag no longer turns pages.
  void dropTargetCleared();

 private:
  // While set, a replaced icon leaves the pages for the caller to cut once.
  bool holdsPageRebuilds_ = false;
  // Every installed application as the last finished scan found it, hidden ones included.
  QList<AppInfo> scannedApps_;
  bool hasScannedApps_ = false;
  void removeHiddenTilesFromGrid(const QSet<QString>& paths);
  // What the load's worker could not read of "savedApps": the value and why.
  struct UnreadableSavedOrder {
    QVariant value;
    QString reason;
  };
  // The page layout store's part of a re-cut and of a finished load.
  void applyPageStoreAfterRepaginate();
  void startAndSyncPageStore();
  // What the merge of a scan with the saved order reads, taken on the main thread, and when.
  struct MergeInputs {
    QList<Folder> folders;
    QSet<QString> hidden;
    QVariant stored;
    qint64 emptyIconsCount = 0;
    bool compact = false;
    bool emptyIconsVisible = true;
    quint64 version = 0;  // mergeInputsVersion() when taken
    QHash<QString, QUuid> knownIds;  // the identity of each application's tile now, by path
  };
  struct Merged {
    QList<AppInfo> apps;
    bool pathsChanged = false;
    std::optional<UnreadableSavedOrder> unreadable;
  };
  MergeInputs takeMergeInputs();
  // Moves with every change of what takeMergeInputs() reads from the folders and the defaults.
  quint64 mergeInputsVersion() const;
  // The tiles of downloads in progress, by path.
  QMap<QString, AppInfo> installingTiles() const;
  static Merged mergeScanned(const QList<AppInfo>& scanned, const MergeInputs& inputs, const QSet<QString>& unhidden,
                             const QMap<QString, AppInfo>& installing);
  // The load's work on its worker: it reads only what it is handed, never the catalogue.
  static void loadAppsWorker(QPointer<AppManager> self, bool refreshFolders, QSet<QString> unhidden,
                             QMap<QString, AppInfo> installing, double start, ScanInputs scanInputs,
                             MergeInputs inputs);
  void publishScan(Scan scan, ScanInputs scanInputs, bool refreshFolders, QSet<QString> unhidden,
                   QMap<QString, AppInfo> installing, double start, MergeInputs inputs, Merged merged);
  void finishLoadApps(QList<AppInfo> newApps, bool pathsChanged, QSet<QString> unhidden, double start,
                      std::optional<UnreadableSavedOrder> unreadable);

  kit::UserDefaults& defaults_;
  Settings settings_;
  AppLaunchHost* launchHost_ = nullptr;
  Hooks hooks_;
  QList<AppInfo> apps_;
  QList<QList<AppInfo>> pages_;
  QList<Folder> folders_;
  quint64 foldersChanges_ = 0;
  quint64 appsChanges_ = 0;
  AppManagerPageState pageState_;
  bool hasCompletedInitialAppLoad_ = false;
  std::optional<Folder> currentlyOpenFolder_;
  QDateTime lastUpdateTime_;
  quint64 compactModeObserver_ = 0;
  bool foundSavedFoldersAtStart_ = false;
  // "savedApps" and "savedFolders" values that could not be read are copied aside before a save
  // replaces them; when that fails, the key is not saved in this run.
  std::unique_ptr<RejectedDefaultsValue> unreadableApps_;
  std::unique_ptr<RejectedDefaultsValue> unreadableFolders_;

  friend class AppManagerTestAccess;
};
