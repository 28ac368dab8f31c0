#pragma once
// The page layout store: per presentation mode, the user's arrangement of the main grid and of
// every folder as pages of tile keys, gaps included, which the catalogue's flat lists cannot
// express. It keeps the arrangement in the user defaults, follows the catalogue and the settings,
// and after every change brings its layouts and the catalogue in line. One shared instance.

#include "catalogue/app_info.h"
#include "catalogue/catalogue_page_store.h"
#include "catalogue/rejected_value.h"
#include "layout/grid_page_layout.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QMetaObject>
#include <QObject>
#include <QSet>
#include <QUuid>
#include <QVariant>
#include <array>
#include <functional>
#include <optional>

class AppManager;

namespace kit {
class UserDefaults;
}

class AppGridPageStore : public QObject, public CataloguePageStore {
  Q_OBJECT
 public:
  enum class Mode { fullScreen, compact };
  static constexpr std::array<Mode, 2> allModes{Mode::fullScreen, Mode::compact};
  static QString rawValue(Mode mode);
  static std::optional<Mode> modeFromRawValue(const QString& raw);

  using ModeLayouts = QMap<Mode, GridPageLayout>;
  using FolderLayouts = QHash<QUuid, ModeLayouts>;

  // The stored form of one layout, field for field.
  struct StoredLayout {
    int capacity = 1;
    QList<QStringList> pages;
    friend bool operator==(const StoredLayout&, const StoredLayout&) = default;
  };
  using StoredModeLayouts = QMap<Mode, StoredLayout>;

  // Everything kept under "AppGridPageLayouts": a JSON object whose maps are arrays that
  // alternate key and value ("main": mode, layout, mode, layout, ...), never objects.
  struct Storage {
    StoredModeLayouts main;
    QHash<QUuid, StoredModeLayouts> folders;
    std::optional<bool> migratedMain;
    std::optional<QList<QUuid>> migratedFolders;

    QByteArray encoded() const;  // compact JSON, all four members
    // Nothing when any part is malformed: the value is then ignored as a whole.
    static std::optional<Storage> decode(const QByteArray& json);
  };

  // The store's two layout maps at one moment, kept inside a layout snapshot.
  struct Snapshot {
    ModeLayouts main;
    FolderLayouts folders;
    // The current mode's layout fitted to the current capacity (reflowed when it differs).
    std::optional<GridPageLayout> mainLayoutForCurrentMode(const AppGridPageStore& store) const;
    std::optional<GridPageLayout> folderLayoutForCurrentMode(const QUuid& folderId,
                                                             const AppGridPageStore& store) const;
  };

  struct MigratedLayout {
    GridPageLayout layout;
    QSet<QString> strippedKeys;
  };

  static inline const QString storageKey = QStringLiteral("AppGridPageLayouts");
  // Posted after every saved change of the layouts, with the store (a QObject*) as its object.
  static inline const QString didChangeNotification = QStringLiteral("AppGridPageStoreDidChange");

  // The one store, over the shared catalogue and the standard user defaults, following the
  // shared settings' row count. The composition root makes it before the catalogue's first load
  // can finish: the catalogue finds only a store that exists, and that load starts it.
  static AppGridPageStore& shared();
  // The store that follows `catalogue`, or null when none was made for it yet.
  static AppGridPageStore* forCatalogue(const AppManager& catalogue);

  // A store that follows `catalogue` and keeps its layouts in `defaults`. It reads `compactMode`
  // and `normalModeRows` through the catalogue's settings, afresh at every use, so that its page
  // capacity and the catalogue's page size always agree.
  AppGridPageStore(AppManager& catalogue, kit::UserDefaults& defaults);
  ~AppGridPageStore() override;

  // --- modes and capacity ---------------------------------------------------------------------
  Mode currentMode() const;
  // 21 in compact mode; 7 per row in full-screen mode, with at least one row.
  int capacity(Mode mode) const;
  int currentCapacity() const { return capacity(currentMode()); }

  // --- state ----------------------------------------------------------------------------------
  const ModeLayouts& mainLayouts() const { return mainLayouts_; }
  const FolderLayouts& folderLayouts() const { return folderLayouts_; }
  bool migratedMain() const { return migratedMain_; }
  const QSet<QUuid>& migratedFolders() const { return migratedFolders_; }
  const std::optional<QStringList>& syncedMainOrder() const { return syncedMainOrder_; }
  const std::optional<Mode>& syncedMainMode() const { return syncedMainMode_; }
  const QHash<QUuid, QStringList>& syncedFolderOrders() const { return syncedFolderOrders_; }
  // Where tiles about to enter the main grid go; honoured once by the next main-layout sync.
  QHash<QString, GridPosition>& pendingMainPlacements() { return pendingMainPlacements_; }
  void placeAtStartOfPage(const QString& key, int page) override { pendingMainPlacements_.insert(key, {page, 0}); }
  void placeInFirstOpenSlot(const QString& key) override { pendingMainPlacements_.insert(key, firstOpenSlot()); }
  bool isStarted() const override { return !cancellables_.isEmpty(); }
  bool isSyncScheduled() const { return syncScheduled_; }
  // Set only while the store itself writes the catalogue, so those writes start no sync.
  bool isApplyingOrder() const override { return isApplyingOrder_; }

  // --- start, storage, scheduling -------------------------------------------------------------
  // Loads the stored layouts and subscribes to the catalogue and the settings; once per run.
  void start() override;
  void save();
  // Queues one sync on the main queue unless one is queued already.
  void scheduleSync();
  // The settings' row count was assigned: schedules a sync when it differs from the last one seen.
  void settingsRowsChanged();

  // --- queries --------------------------------------------------------------------------------
  // Starts and syncs, then the main layout for the current mode fitted to its capacity (a
  // default cut from the flat order when none is stored). Nothing is stored.
  GridPageLayout mainLayout();
  // Starts and syncs, then the folder's layout for the current mode; none for an unknown folder.
  std::optional<GridPageLayout> folderLayout(const QUuid& folderId);
  // The same without starting or syncing: safe while views draw and during undo.
  std::optional<GridPageLayout> currentFolderLayout(const QUuid& folderId) const;
  // The first page with room, and its number of keys; (page count, 0) when all are full.
  GridPosition firstOpenSlot();
  // Index in the catalogue's tiles of the first tile of main page `page`, or their count.
  int firstAppIndex(int page) override;
  std::optional<int> firstFolderAppIndex(int page, const QUuid& folderId) override;

  // --- sync and apply -------------------------------------------------------------------------
  // Takes the catalogue's tiles into the layouts (saving them when they changed), then puts the
  // layout's pages back into the catalogue when their tiles differ.
  void syncFromAppManager() override;
  // The same, then the pages put back in any case: the catalogue's pages are set once.
  void syncAndApplyToAppManager() override;
  bool syncMainLayout(QStringList order, Mode mode);
  bool syncFolderLayout(const Folder& folder, QStringList order);
  // Rebuilds the catalogue's pages from the current mode's main layout.
  void applyLayoutToAppManager(bool force) override;

  // --- edits ----------------------------------------------------------------------------------
  void commitMainLayout(QList<QStringList> pages, int capacity);
  void commitFolderLayout(const QUuid& folderId, QList<QStringList> pages, int capacity);
  // Replaces the main layout while a drag moves tiles; the scheduled sync does the rest.
  void setMainLayout(QList<QStringList> pages, int capacity);
  // Moves the given tiles to the page `pageOffset` pages from the first of them, recording an
  // undo step; nothing when none of them is laid out or the target is before the first page.
  void moveItems(const QStringList& keys, int pageOffset, std::optional<QUuid> folderId = std::nullopt);
  void resetAllLayouts() override;
  void resetFolderLayout(const QUuid& folderId) override;
  void reorderApps(const QStringList& keys);
  void reorderFolderApps(const QUuid& folderId, const QStringList& keys);
  void removeStrippedApps(const QSet<QString>& keys);
  void removeStrippedFolderApps(const QUuid& folderId, const QSet<QString>& keys);

  // --- layout snapshots -----------------------------------------------------------------------
  // One line per mode, page key, page end and folder; equal lines mean the same arrangement.
  static QStringList signatureLines(const ModeLayouts& main, const FolderLayouts& folders);
  // Puts a snapshot's layouts back and forgets the synced orders; saves and posts nothing.
  void restoreSnapshot(const ModeLayouts& main, const FolderLayouts& folders);

  // --- value operations -----------------------------------------------------------------------
  // Brings `layout` in line with `order` while keeping every key that did not move where the
  // user put it. Keys of `pinnedCandidates` found in the layout are left where they stand.
  static void normalize(const QStringList& order, const QSet<QString>& pinnedCandidates,
                        const PlacementLookup& placement, GridPageLayout& layout);
  // A first layout cut from the flat order; in full-screen mode with `stripTrailingEmpty`, the
  // empty tiles that end a page are taken out and their keys returned.
  MigratedLayout migratedLayout(const QStringList& order, const QList<AppInfo>& tiles, Mode mode,
                                bool stripTrailingEmpty) const;
  // The pages of tiles to show for `layout`, or the tiles cut at the current capacity.
  QList<QList<AppInfo>> pagedApps(const QList<AppInfo>& tiles, const std::optional<GridPageLayout>& layout) const;
  // The tiles in the keys' order; a tile the keys lack follows its nearest earlier neighbour.
  static QList<AppInfo> appsOrderedByKeys(const QList<AppInfo>& tiles, const QStringList& keys);
  // The main grid's tiles before any layout exists: without folder tiles in compact mode.
  QList<AppInfo> defaultMainApps(Mode mode) const;
  // Stored layouts as read back: each key at its first place only, capacity at least 1, reflowed,
  // no empty pages. The keys that stood more than once are added to `repeatedKeys`.
  static ModeLayouts layoutsFromStored(const StoredModeLayouts& stored, QStringList* repeatedKeys = nullptr);

 private:
  void load();
  // The sync's part that writes the layouts; false when the store is in no state to sync.
  bool syncLayouts();
  void postDidChange();
  QStringList mainOrder() const;
  QSet<QString> folderKeys(const QStringList& order, const QList<Folder>& folders) const;
  std::optional<GridPageLayout> folderLayoutFor(const QUuid& folderId) const;
  // Sets isApplyingOrder for the duration of `write`.
  void applyingOrder(const std::function<void()>& write);

  AppManager& catalogue_;
  kit::UserDefaults& defaults_;

  ModeLayouts mainLayouts_;
  FolderLayouts folderLayouts_;
  bool migratedMain_ = false;
  QSet<QUuid> migratedFolders_;
  std::optional<QStringList> syncedMainOrder_;
  std::optional<Mode> syncedMainMode_;
  QHash<QUuid, QStringList> syncedFolderOrders_;
  QHash<QString, GridPosition> pendingMainPlacements_;
  QList<QMetaObject::Connection> cancellables_;
  quint64 compactModeObserver_ = 0;
  bool syncScheduled_ = false;
  bool isApplyingOrder_ = false;

  // What the subscriptions saw last: the handlers compare against these to tell a change of
  // paths (which needs the idle pagers to render) from a change of anything else.
  QStringList lastAppPaths_;
  QList<QStringList> lastFolderPaths_;
  int lastRows_ = 0;

  // A stored value that could not be decoded is copied aside when read; when that fails, the
  // store does not save in this run.
  RejectedDefaultsValue unreadableStored_{storageKey};
};
