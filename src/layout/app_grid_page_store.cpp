/*
 * Keeps the pages of tile keys of the main grid and of the folders, one layout per mode, and
 * brings them and the catalogue's tile order into agreement. start() loads the stored layouts and
 * listens to the catalogue; its signals queue one sync, which normalizes the layouts against the
 * catalogue's order, writes a differing order back, saves, posts a change and sets the catalogue's
 * pages. Edits store a layout first and then reorder the catalogue to match. The synced orders
 * tell a sync what it may skip, and isApplyingOrder_ keeps the store's own writes from starting a
 * sync inside themselves.
 */
#include "layout/app_grid_page_store.h"

#include "catalogue/app_manager.h"
#include "diagnostics/log_manager.h"
#include "kit/backend.h"
#include "kit/user_defaults.h"
#include "settings/settings_manager.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const QString kCompactModeChanged = QStringLiteral("compactModeChanged");
// Keys and tile paths that begin with this are treated as folder tiles. The rest of a folder's key
// is uuidString() of its id, as folderKeys() builds it.
const QString kFolderPrefix = QStringLiteral("folder_");

// Reduces tiles to their paths for change checks: a change to another field of a tile does not
// show in the result.
QStringList pathsOf(const QList<AppInfo>& tiles) {
  QStringList paths;
  paths.reserve(tiles.size());
  for (const AppInfo& tile : tiles) paths.append(tile.path);
  return paths;
}

// One list per folder, in folder order, without ids: moving a tile from one folder to the next
// changes the result, renaming a folder does not.
QList<QStringList> folderPathsOf(const QList<Folder>& folders) {
  QList<QStringList> paths;
  paths.reserve(folders.size());
  for (const Folder& folder : folders) paths.append(pathsOf(folder.apps));
  return paths;
}

// Compares paths and their order only, so two lists whose tiles differ in other fields count as
// the same and the callers then skip their write to the catalogue.
bool samePaths(const QList<AppInfo>& a, const QList<AppInfo>& b) {
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i) {
    if (a[i].path != b[i].path) return false;
  }
  return true;
}

// Page breaks count too: [a, b], [c] and [a], [b, c] hold the same tiles in the same order but are
// not the same pages.
bool samePaths(const QList<QList<AppInfo>>& a, const QList<QList<AppInfo>>& b) {
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i) {
    if (!samePaths(a[i], b[i])) return false;
  }
  return true;
}

// `keys` runs parallel to `tiles`: keys[i] belongs to tiles[i], so it must be at least as long.
// Where two tiles share a key the first one stays.
QHash<QString, AppInfo> tilesByKey(const QList<AppInfo>& tiles, const QStringList& keys) {
  QHash<QString, AppInfo> byKey;
  byKey.reserve(tiles.size());
  for (qsizetype i = 0; i < tiles.size(); ++i) {
    if (!byKey.contains(keys[i])) byKey.insert(keys[i], tiles[i]);
  }
  return byKey;
}

// A key that a layout repeats shows its tile at its first place only.
QList<QList<AppInfo>> tilePages(const GridPageLayout& layout, const QHash<QString, AppInfo>& byKey) {
  QList<QList<AppInfo>> pages;
  QSet<QString> shown;
  for (const QStringList& keys : layout.pages) {
    QList<AppInfo> page;
    for (const QString& key : keys) {
      const auto it = byKey.constFind(key);
      if (it == byKey.cend() || shown.contains(key)) continue;
      shown.insert(key);
      page.append(*it);
    }
    // A page of which no key has a tile left is dropped, so a page index in the result can be
    // lower than in the layout.
    if (!page.isEmpty()) pages.append(page);
  }
  return pages;
}

// The pages after an empty one move forward, so page indexes taken before the call may no longer
// fit.
QList<QStringList> withoutEmptyPages(QList<QStringList> pages) {
  pages.removeIf([](const QStringList& page) { return page.isEmpty(); });
  return pages;
}

// Works on its own copy: the layout that the caller keeps retains its capacity and pages. At an
// equal capacity nothing is reflowed, so partly filled pages stay as they are.
GridPageLayout fittedTo(GridPageLayout layout, int capacity) {
  if (layout.capacity != capacity) {
    layout.capacity = capacity;
    layout.reflow(0);
  }
  return layout;
}

// --- stored form -------------------------------------------------------------------------------

std::optional<QUuid> uuidFromStored(const QJsonValue& value) {
  // QUuid::fromString also accepts braces and answers bad text with a null id, so the form is
  // checked first; only the plain hyphenated form passes.
  static const QRegularExpression form(
      QStringLiteral("^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
  if (!value.isString() || !form.match(value.toString()).hasMatch()) return std::nullopt;
  return QUuid::fromString(value.toString());
}

// All or nothing: one page that is no array or one key that is no string rejects the whole layout,
// and with it the value that decode() reads.
std::optional<AppGridPageStore::StoredLayout> storedLayoutFromJson(const QJsonValue& value) {
  if (!value.isObject()) return std::nullopt;
  const QJsonObject object = value.toObject();
  const QJsonValue capacity = object.value(QStringLiteral("capacity"));
  const QJsonValue pages = object.value(QStringLiteral("pages"));
  if (!capacity.isDouble() || !pages.isArray()) return std::nullopt;
  const double c = capacity.toDouble();
  // JSON numbers are doubles, and casting one outside the range of int is undefined, so the range
  // is checked before the cast. 21.0 passes and 21.5 does not, as its floor is 21. Zero and
  // negative whole numbers pass here; layoutsFromStored() raises them to 1.
  if (c != std::floor(c) || c < std::numeric_limits<int>::min() || c > std::numeric_limits<int>::max()) {
    return std::nullopt;
  }
  AppGridPageStore::StoredLayout layout;
  layout.capacity = static_cast<int>(c);
  for (const QJsonValue& page : pages.toArray()) {
    if (!page.isArray()) return std::nullopt;
    QStringList keys;
    for (const QJsonValue& key : page.toArray()) {
      if (!key.isString()) return std::nullopt;
      keys.append(key.toString());
    }
    layout.pages.append(keys);
  }
  return layout;
}

QJsonObject storedLayoutToJson(const AppGridPageStore::StoredLayout& layout) {
  QJsonArray pages;
  for (const QStringList& page : layout.pages) pages.append(QJsonArray::fromStringList(page));
  return QJsonObject{{QStringLiteral("capacity"), layout.capacity}, {QStringLiteral("pages"), pages}};
}

// Reads a flat array that alternates mode and layout, such as ["fullScreen", {...}, "compact",
// {...}]. An odd length or an unknown mode rejects all of it; an empty array gives no layouts and
// is valid.
std::optional<AppGridPageStore::StoredModeLayouts> modeLayoutsFromJson(const QJsonValue& value) {
  if (!value.isArray()) return std::nullopt;
  const QJsonArray pairs = value.toArray();
  if (pairs.size() % 2 != 0) return std::nullopt;
  AppGridPageStore::StoredModeLayouts layouts;
  for (qsizetype i = 0; i < pairs.size(); i += 2) {
    const auto mode = pairs[i].isString() ? AppGridPageStore::modeFromRawValue(pairs[i].toString()) : std::nullopt;
    const auto layout = storedLayoutFromJson(pairs[i + 1]);
    if (!mode || !layout) return std::nullopt;
    layouts.insert(*mode, *layout);  // a later pair of the same mode wins
  }
  return layouts;
}

QJsonArray modeLayoutsToJson(const AppGridPageStore::StoredModeLayouts& layouts) {
  QJsonArray pairs;
  for (auto it = layouts.cbegin(); it != layouts.cend(); ++it) {
    pairs.append(AppGridPageStore::rawValue(it.key()));
    pairs.append(storedLayoutToJson(it.value()));
  }
  return pairs;
}

// Copies capacity and pages as they are held, without fitting them to the current settings.
AppGridPageStore::StoredModeLayouts storedFrom(const AppGridPageStore::ModeLayouts& layouts) {
  AppGridPageStore::StoredModeLayouts stored;
  for (auto it = layouts.cbegin(); it != layouts.cend(); ++it) {
    stored.insert(it.key(), AppGridPageStore::StoredLayout{it->capacity, it->pages});
  }
  return stored;
}

}  // namespace

// --- modes ---------------------------------------------------------------------------------------

QString AppGridPageStore::rawValue(Mode mode) {
  // These words are the stored form of the modes. modeFromRawValue() must know each of them, or a
  // saved value is rejected as a whole at the next load.
  return mode == Mode::compact ? QStringLiteral("compact") : QStringLiteral("fullScreen");
}

std::optional<AppGridPageStore::Mode> AppGridPageStore::modeFromRawValue(const QString& raw) {
  if (raw == QLatin1String("fullScreen")) return Mode::fullScreen;
  if (raw == QLatin1String("compact")) return Mode::compact;
  return std::nullopt;
}

// Asks the settings at each call, so a method that needs one mode throughout reads it once and
// keeps it in a local.
AppGridPageStore::Mode AppGridPageStore::currentMode() const {
  return catalogue_.settings().compactMode() ? Mode::compact : Mode::fullScreen;
}

// Full screen holds 7 tiles per row: 5 rows give 35. A row setting of 0 or less counts as one row,
// which gives 7, so the capacity stays positive. Compact mode does not depend on the rows.
int AppGridPageStore::capacity(Mode mode) const {
  if (mode == Mode::compact) return 21;
  return 7 * std::max(catalogue_.settings().normalModeRows(), 1);
}

// --- stored form ---------------------------------------------------------------------------------

QByteArray AppGridPageStore::Storage::encoded() const {
  // Folders are written as alternating id and layouts in one array, the form that decode() expects
  // back.
  QJsonArray folderPairs;
  for (auto it = folders.cbegin(); it != folders.cend(); ++it) {
    folderPairs.append(uuidString(it.key()));
    folderPairs.append(modeLayoutsToJson(it.value()));
  }
  QJsonArray migrated;
  // Unset migration marks are written as false and an empty list. Once saved they are therefore
  // present, and load() no longer derives them from the layouts.
  for (const QUuid& id : migratedFolders.value_or(QList<QUuid>())) migrated.append(uuidString(id));
  QJsonObject object{{QStringLiteral("main"), modeLayoutsToJson(main)},
                     {QStringLiteral("folders"), folderPairs},
                     {QStringLiteral("migratedMain"), migratedMain.value_or(false)},
                     {QStringLiteral("migratedFolders"), migrated}};
  return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Gives a complete Storage or none: a single malformed part rejects the value, so load() does not
// have to deal with half of an arrangement.
std::optional<AppGridPageStore::Storage> AppGridPageStore::Storage::decode(const QByteArray& json) {
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(json, &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
  const QJsonObject object = document.object();

  Storage storage;
  // A missing "main" reads as undefined, which is no array, so it is rejected like a wrong type.
  const auto main = modeLayoutsFromJson(object.value(QStringLiteral("main")));
  if (!main) return std::nullopt;
  storage.main = *main;

  const QJsonValue folders = object.value(QStringLiteral("folders"));
  if (!folders.isArray() || folders.toArray().size() % 2 != 0) return std::nullopt;
  const QJsonArray folderPairs = folders.toArray();
  for (qsizetype i = 0; i < folderPairs.size(); i += 2) {
    const auto id = uuidFromStored(folderPairs[i]);
    const auto layouts = modeLayoutsFromJson(folderPairs[i + 1]);
    if (!id || !layouts) return std::nullopt;
    // When an id comes twice, the later pair replaces the earlier one.
    storage.folders.insert(*id, *layouts);
  }

  // Missing or null is allowed and leaves the mark unset, which tells load() to derive it. A value
  // of another type is an error.
  const QJsonValue migratedMain = object.value(QStringLiteral("migratedMain"));
  if (migratedMain.isBool()) {
    storage.migratedMain = migratedMain.toBool();
  } else if (!migratedMain.isUndefined() && !migratedMain.isNull()) {
    return std::nullopt;
  }

  // The same three cases as for the main mark; here one bad id in the list also rejects the value.
  const QJsonValue migratedFolders = object.value(QStringLiteral("migratedFolders"));
  if (migratedFolders.isArray()) {
    QList<QUuid> ids;
    for (const QJsonValue& value : migratedFolders.toArray()) {
      const auto id = uuidFromStored(value);
      if (!id) return std::nullopt;
      ids.append(*id);
    }
    storage.migratedFolders = ids;
  } else if (!migratedFolders.isUndefined() && !migratedFolders.isNull()) {
    return std::nullopt;
  }
  return storage;
}

namespace {

// The stored layouts that the program would not have written: a capacity below 1, or a page with
// more keys than its capacity.
int crowdedLayouts(const AppGridPageStore::Storage& storage) {
  // Counts layouts, not pages: with a capacity of 21, two pages of 22 keys in one layout count
  // once.
  const auto crowded = [](const AppGridPageStore::StoredModeLayouts& layouts) {
    int count = 0;
    for (const AppGridPageStore::StoredLayout& layout : layouts) {
      const bool over = std::any_of(layout.pages.cbegin(), layout.pages.cend(),
                                    [&](const QStringList& page) { return page.size() > layout.capacity; });
      if (layout.capacity < 1 || over) ++count;
    }
    return count;
  };
  int count = crowded(storage.main);
  for (const AppGridPageStore::StoredModeLayouts& folder : storage.folders) count += crowded(folder);
  return count;
}

}  // namespace

// Turns stored layouts into ones the store can work with. `repeatedKeys` is added to and not
// cleared, so load() can pass one list through several calls; null means the caller does not need
// the keys.
AppGridPageStore::ModeLayouts AppGridPageStore::layoutsFromStored(const StoredModeLayouts& stored,
                                                                QStringList* repeatedKeys) {
  ModeLayouts layouts;
  for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
    // A stored capacity of 0 or less becomes 1, so that the reflow below has a usable page size.
    GridPageLayout layout{it->pages, std::max(it->capacity, 1)};
    // Repeats go before the reflow, so that they take up no places when the pages are filled
    // again; pages left empty go last.
    const QStringList repeated = layout.removeRepeatedKeys();
    if (repeatedKeys) *repeatedKeys += repeated;
    layout.reflow(0);
    layout.removeEmptyPages();
    layouts.insert(it.key(), layout);
  }
  return layouts;
}

// --- snapshots -------------------------------------------------------------------------------------

std::optional<GridPageLayout> AppGridPageStore::Snapshot::mainLayoutForCurrentMode(
    const AppGridPageStore& store) const {
  // Uses the mode in force now, not the one at the time of the snapshot. The result is fitted to
  // today's capacity while the snapshot itself stays unchanged.
  const auto it = main.constFind(store.currentMode());
  if (it == main.cend()) return std::nullopt;
  return fittedTo(*it, store.currentCapacity());
}

// None when the snapshot has no such folder, and also when it has the folder but no layout for the
// current mode.
std::optional<GridPageLayout> AppGridPageStore::Snapshot::folderLayoutForCurrentMode(
    const QUuid& folderId, const AppGridPageStore& store) const {
  const auto folder = folders.constFind(folderId);
  if (folder == folders.cend()) return std::nullopt;
  const auto it = folder->constFind(store.currentMode());
  if (it == folder->cend()) return std::nullopt;
  return fittedTo(*it, store.currentCapacity());
}

// Writes the arrangement as comparable lines: for pages [a, b] and [c] in full screen these are
// "fullScreen", "a", "b", "/", "c", "/", then each folder's id with its pages. Capacities are left
// out, so layouts that differ only in capacity give the same lines.
QStringList AppGridPageStore::signatureLines(const ModeLayouts& main, const FolderLayouts& folders) {
  QList<std::pair<QString, QUuid>> folderIds;
  for (auto it = folders.cbegin(); it != folders.cend(); ++it) folderIds.append({uuidString(it.key()), it.key()});
  // Sorted by the id's text, so that the lines do not depend on the order in which the container
  // yields the folders.
  std::sort(folderIds.begin(), folderIds.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

  QStringList lines;
  const auto appendPages = [&](const GridPageLayout& layout) {
    for (const QStringList& page : layout.pages) {
      lines += page;
      lines.append(QStringLiteral("/"));
    }
  };
  for (Mode mode : allModes) {
    lines.append(rawValue(mode));
    if (const auto it = main.constFind(mode); it != main.cend()) appendPages(*it);
    for (const auto& [text, id] : folderIds) {
      // The id is written even when the folder has no layout in this mode, so the lines still show
      // that the folder is there.
      lines.append(text);
      const ModeLayouts& layouts = folders[id];
      if (const auto it = layouts.constFind(mode); it != layouts.cend()) appendPages(*it);
    }
  }
  return lines;
}

// Changes memory only: saving and syncing are left to the caller. The migration marks stay as they
// are.
void AppGridPageStore::restoreSnapshot(const ModeLayouts& main, const FolderLayouts& folders) {
  mainLayouts_ = main;
  folderLayouts_ = folders;
  // Placements waiting for the next sync belong to the replaced arrangement. With the synced
  // orders cleared as well, the next sync goes through the main grid and the folders again even if
  // the catalogue's order is unchanged.
  pendingMainPlacements_.clear();
  syncedFolderOrders_.clear();
  syncedMainOrder_.reset();
}

// --- life ------------------------------------------------------------------------------------------

AppGridPageStore& AppGridPageStore::shared() {
  // Created on first use and not deleted, so the destructor does not run for this instance when
  // the process ends.
  static AppGridPageStore* instance = [] {
    auto* store = new AppGridPageStore(AppManager::shared(), kit::standardUserDefaults());
    // The rows are observed here and not in start(); until the store is started
    // settingsRowsChanged() returns without doing anything.
    SettingsManager::shared().observe({SettingName::normalModeRows}, store, [store] { store->settingsRowsChanged(); });
    return store;
  }();
  return *instance;
}

// Null when the store that follows this catalogue is of another kind, so callers have to check the
// result.
AppGridPageStore* AppGridPageStore::forCatalogue(const AppManager& catalogue) {
  return dynamic_cast<AppGridPageStore*>(CataloguePageStore::following(catalogue));
}

// Does not read the stored value; that waits for start(), which the layout queries also call.
AppGridPageStore::AppGridPageStore(AppManager& catalogue, kit::UserDefaults& defaults)
    : CataloguePageStore(catalogue), catalogue_(catalogue), defaults_(defaults) {}

AppGridPageStore::~AppGridPageStore() {
  // The observer's callback captures `this`, so it has to be gone before the store is. Without a
  // backend the notification center is not asked for.
  if (compactModeObserver_ && kit::hasBackend()) kit::notificationCenter().removeObserver(compactModeObserver_);
}

// May be called repeatedly; calls after the first return at once.
void AppGridPageStore::start() {
  if (isStarted()) return;
  // Loading comes before the first sync: with no layouts in memory the sync would build new ones
  // from the catalogue's order and save them over the stored ones.
  load();

  // The starting values are taken before the connections are made, so that the first signal is
  // compared with the state at start and not with empty lists.
  lastAppPaths_ = pathsOf(catalogue_.apps());
  lastFolderPaths_ = folderPathsOf(catalogue_.folders());
  lastRows_ = catalogue_.settings().normalModeRows();

  const auto renderIdlePagers = [this] {
    if (catalogue_.hooks().renderIdlePagers) catalogue_.hooks().renderIdlePagers();
  };
  // The idle pagers are rendered only when the paths or their order changed, but a sync is queued
  // at each signal, because it makes its own comparison by key.
  cancellables_.append(connect(&catalogue_, &AppManager::appsChanged, this, [this, renderIdlePagers] {
    QStringList paths = pathsOf(catalogue_.apps());
    if (paths != lastAppPaths_) {
      lastAppPaths_ = std::move(paths);
      renderIdlePagers();
    }
    scheduleSync();
  }));
  cancellables_.append(connect(&catalogue_, &AppManager::foldersChanged, this, [this, renderIdlePagers] {
    QList<QStringList> paths = folderPathsOf(catalogue_.folders());
    if (paths != lastFolderPaths_) {
      lastFolderPaths_ = std::move(paths);
      renderIdlePagers();
    }
    scheduleSync();
  }));
  // syncLayouts() refuses to run before the initial load is complete, so this signal is what
  // brings the first effective sync in a normal start.
  cancellables_.append(
      connect(&catalogue_, &AppManager::hasCompletedInitialAppLoadChanged, this, [this] { scheduleSync(); }));
  cancellables_.append(connect(&catalogue_, &AppManager::pagesChanged, this, [this] {
    // applyLayoutToAppManager() sets the pages within applyingOrder(); without this check its own
    // signal would queue another sync.
    if (!isApplyingOrder_) scheduleSync();
  }));
  compactModeObserver_ =
      kit::notificationCenter().addObserver(kCompactModeChanged, [this](const kit::Notification&) { scheduleSync(); });
  scheduleSync();
}

// Lets through only a real change of the row count. Going from 5 to 6 rows raises the capacity
// from 35 to 42; the tile order is the same, so the sync skips the main layout and
// applyLayoutToAppManager() fits a copy to the new capacity.
void AppGridPageStore::settingsRowsChanged() {
  if (!isStarted()) return;
  const int rows = catalogue_.settings().normalModeRows();
  if (rows == lastRows_) return;
  lastRows_ = rows;
  scheduleSync();
}

// Gathers several changes into one sync: while one is queued, further calls return. It runs later
// on the main queue, after the change that asked for it has finished.
void AppGridPageStore::scheduleSync() {
  if (syncScheduled_) return;
  syncScheduled_ = true;
  // The weak pointer covers a store that is destroyed while its sync is still queued.
  kit::mainQueue().async([store = QPointer<AppGridPageStore>(this)] {
    if (!store) return;
    // Cleared before the sync, so that a change made during it can queue the next one.
    store->syncScheduled_ = false;
    store->syncFromAppManager();
  });
}

// With nothing stored the store stays empty, and the first sync builds the layouts from the
// catalogue's order.
void AppGridPageStore::load() {
  const QVariant stored = defaults_.object(storageKey);
  if (!stored.isValid()) return;
  std::optional<Storage> storage;
  // Only a byte array is decoded; a value of another type is handled as unreadable, just like
  // bytes that do not decode.
  if (stored.metaType().id() == QMetaType::QByteArray) storage = Storage::decode(stored.toByteArray());
  if (!storage) {
    // Memory stays empty in this case. The rejected value is handed to unreadableStored_, which
    // save() asks before it overwrites anything.
    unreadableStored_.reject(stored, unreadableStoredValueReason(stored, QJsonValue::Object,
                                                                 QStringLiteral("a member is missing or of the wrong "
                                                                                "form")));
    return;
  }

  QStringList repeated;
  mainLayouts_ = layoutsFromStored(storage->main, &repeated);
  folderLayouts_.clear();
  for (auto it = storage->folders.cbegin(); it != storage->folders.cend(); ++it) {
    folderLayouts_.insert(it.key(), layoutsFromStored(it.value(), &repeated));
  }
  if (!repeated.isEmpty()) {
    repeated.removeDuplicates();
    // A damaged value may repeat thousands of keys: the line names the first few.
    constexpr qsizetype kNamed = 10;
    // With 13 repeated keys the line names ten and ends in "and 3 other keys"; with exactly ten it
    // has no such ending.
    QString named = repeated.first(std::min(kNamed, repeated.size())).join(QStringLiteral(", "));
    if (repeated.size() > kNamed) named += QStringLiteral(" and %1 other keys").arg(repeated.size() - kNamed);
    LogManager::shared().log(
        QStringLiteral("PAGE LAYOUTS: The stored layouts list %1 more than once; each keeps its first place").arg(named));
  }
  // Counted on the stored form, as the layouts in memory have already been given a valid capacity
  // and reflowed.
  if (const int crowded = crowdedLayouts(*storage); crowded > 0) {
    LogManager::shared().log(QStringLiteral("PAGE LAYOUTS: %1 stored layouts hold more tiles on a page than it fits "
                                            "(or a capacity below 1); their extra tiles move on to the following pages")
                                 .arg(crowded));
  }
  // A value without the mark is judged by its content: a full-screen layout means that the first
  // full-screen layout has been built already, so empty tiles are not stripped again.
  migratedMain_ = storage->migratedMain.value_or(mainLayouts_.contains(Mode::fullScreen));
  migratedFolders_.clear();
  if (storage->migratedFolders) {
    for (const QUuid& id : *storage->migratedFolders) migratedFolders_.insert(id);
  } else {
    // The same rule for each folder when the list is absent. A list that is present but empty is
    // taken at its word.
    for (auto it = storage->folders.cbegin(); it != storage->folders.cend(); ++it) {
      if (it->contains(Mode::fullScreen)) migratedFolders_.insert(it.key());
    }
  }
}

// Writes all layouts with the capacities they are held in, and both migration marks, so the next
// load needs no fallback.
void AppGridPageStore::save() {
  Storage storage;
  storage.main = storedFrom(mainLayouts_);
  for (auto it = folderLayouts_.cbegin(); it != folderLayouts_.cend(); ++it) {
    storage.folders.insert(it.key(), storedFrom(it.value()));
  }
  storage.migratedMain = migratedMain_;
  storage.migratedFolders = migratedFolders_.values();
  const QByteArray encoded = storage.encoded();

  // A value that could not be read at start and could not be copied aside is the user's only
  // copy of an older arrangement.
  if (!unreadableStored_.mayWrite()) return;
  defaults_.set(storageKey, encoded);
}

void AppGridPageStore::postDidChange() {
  kit::notificationCenter().post(didChangeNotification, QVariant::fromValue<QObject*>(this));
}

// Marks a write to the catalogue as the store's own: meanwhile syncLayouts() returns false and
// changed pages queue nothing. The former value is put back instead of false, so that a nested
// call does not end the outer one's mark.
void AppGridPageStore::applyingOrder(const std::function<void()>& write) {
  const bool was = isApplyingOrder_;
  isApplyingOrder_ = true;
  write();
  isApplyingOrder_ = was;
}

QStringList AppGridPageStore::mainOrder() const { return tileKeys(catalogue_.apps()); }

// Joins the folder tiles found in the order with the catalogue's folders, so a folder whose tile
// is missing from the order is included too.
QSet<QString> AppGridPageStore::folderKeys(const QStringList& order, const QList<Folder>& folders) const {
  QSet<QString> keys;
  for (const QString& key : order) {
    if (key.startsWith(kFolderPrefix)) keys.insert(key);
  }
  for (const Folder& folder : folders) keys.insert(kFolderPrefix + uuidString(folder.id));
  return keys;
}

// --- value operations --------------------------------------------------------------------------------

AppGridPageStore::MigratedLayout AppGridPageStore::migratedLayout(const QStringList& order,
                                                                  const QList<AppInfo>& tiles, Mode mode,
                                                                  bool stripTrailingEmpty) const {
  MigratedLayout result;
  result.layout.capacity = capacity(mode);
  // Plain filling in order: 45 keys at a capacity of 21 give pages of 21, 21 and 3.
  result.layout.pages = chunked(order, result.layout.capacity);
  const bool hasEmptyTile = std::any_of(tiles.cbegin(), tiles.cend(), [](const AppInfo& t) { return t.isEmptyIcon; });
  // Empty tiles are stripped only for a full-screen layout whose caller asks for it, which the
  // sync does until the migration mark is set.
  if (mode != Mode::fullScreen || !stripTrailingEmpty || !hasEmptyTile) return result;

  const QStringList keys = tileKeys(tiles);
  QSet<QString> emptyKeys;
  for (qsizetype i = 0; i < tiles.size(); ++i) {
    if (tiles[i].isEmptyIcon) emptyKeys.insert(keys[i]);
  }
  // Takes empty tiles from the end of each page only: a, empty, b, empty, empty becomes a, empty,
  // b. The keys taken are returned, because the caller must remove their tiles from the catalogue
  // as well.
  for (QStringList& page : result.layout.pages) {
    while (!page.isEmpty() && emptyKeys.contains(page.last())) result.strippedKeys.insert(page.takeLast());
  }
  // Stripping shortened the pages, possibly to nothing, so they are reflowed and the empty ones
  // dropped.
  result.layout.reflow(0);
  result.layout.removeEmptyPages();
  return result;
}

QList<QList<AppInfo>> AppGridPageStore::pagedApps(const QList<AppInfo>& tiles,
                                                  const std::optional<GridPageLayout>& layout) const {
  // Without a layout the tiles are simply cut into pages of the current capacity.
  if (!layout) return chunked(tiles, currentCapacity());
  const QStringList keys = tileKeys(tiles);
  GridPageLayout normalized = *layout;
  // Matches a copy to the given tiles, so neither the caller's layout nor the store changes. No
  // folder keys or placements are passed.
  normalize(keys, {}, {}, normalized);
  return tilePages(normalized, tilesByKey(tiles, keys));
}

// Puts the tiles in the order of `keys`. Keys without a tile are ignored, and tiles that `keys`
// lacks are kept: tiles a, b, c, d with keys c, a give c, d, a, b, as d follows c and b follows a.
QList<AppInfo> AppGridPageStore::appsOrderedByKeys(const QList<AppInfo>& tiles, const QStringList& keys) {
  const QStringList tileKeyList = tileKeys(tiles);
  const QHash<QString, AppInfo> byKey = tilesByKey(tiles, tileKeyList);

  QStringList result;
  QSet<QString> inResult;
  for (const QString& key : keys) {
    // A key twice would put its tile twice into the catalogue.
    if (byKey.contains(key) && !inResult.contains(key)) {
      result.append(key);
      inResult.insert(key);
    }
  }
  // A missing key goes right after the nearest tile before it that the result holds. By the time
  // a tile is reached every tile before it is in the result, so that is the tile just before it
  // (none for the first tile: the front). Keys that follow one tile are kept with it and written
  // out in one pass, the one inserted last nearest to it, as inserting each in turn would leave
  // them.
  QHash<QString, QStringList> followers;
  QStringList front;
  for (qsizetype i = 0; i < tileKeyList.size(); ++i) {
    const QString& key = tileKeyList[i];
    if (inResult.contains(key)) continue;
    if (i == 0) {
      front.append(key);
    } else {
      followers[tileKeyList[i - 1]].append(key);
    }
    inResult.insert(key);
  }
  if (!followers.isEmpty() || !front.isEmpty()) {
    QStringList placed;
    placed.reserve(inResult.size());
    QStringList stack;
    const auto writeWithFollowers = [&](const QString& start) {
      // A stack instead of recursion, so that a long run of missing tiles, each following the one
      // before, does not deepen the call stack. With tiles a, b, c and the key a alone, a brings b
      // and b brings c.
      stack.append(start);
      while (!stack.isEmpty()) {
        const QString key = stack.takeLast();
        placed.append(key);
        const auto it = followers.constFind(key);
        if (it != followers.cend()) stack += *it;
      }
    };
    for (const QString& key : front) writeWithFollowers(key);
    for (const QString& key : result) writeWithFollowers(key);
    result = std::move(placed);
  }

  // Each key in the result came from a tile, so the lookup finds one and adds no blank tile.
  QList<AppInfo> ordered;
  ordered.reserve(result.size());
  for (const QString& key : result) ordered.append(byKey.value(key));
  return ordered;
}

// Compact mode shows no folder tiles on the main grid, so they are taken out here; full screen
// keeps the list as it is.
QList<AppInfo> AppGridPageStore::defaultMainApps(Mode mode) const {
  QList<AppInfo> tiles = catalogue_.apps();
  if (mode == Mode::compact) tiles.removeIf([](const AppInfo& t) { return t.path.startsWith(kFolderPrefix); });
  return tiles;
}

// --- sync --------------------------------------------------------------------------------------------

void AppGridPageStore::syncFromAppManager() {
  // When the layouts could not be synced, the catalogue's pages are left alone.
  if (syncLayouts()) applyLayoutToAppManager(false);
}

// Sets the pages even when the sync was refused or they hold the same paths; only a missing main
// layout stops it.
void AppGridPageStore::syncAndApplyToAppManager() {
  syncLayouts();
  applyLayoutToAppManager(true);
}

// The result tells whether the sync was allowed to run, not whether something changed: true with
// no change still lets the caller apply the pages, for instance after a new row count.
bool AppGridPageStore::syncLayouts() {
  if (!isStarted() || isApplyingOrder_) return false;
  if (!catalogue_.hasCompletedInitialAppLoad()) return false;

  const Mode mode = currentMode();
  const QStringList order = mainOrder();
  bool changed = false;
  // Skipped while both the order and the mode are those of the last main sync. Clearing
  // syncedMainOrder_ is how other methods force this step.
  if (!(syncedMainOrder_ == order && syncedMainMode_ == mode)) changed = syncMainLayout(order, mode);

  const QList<Folder> folders = catalogue_.folders();
  QSet<QUuid> folderIds;
  for (const Folder& folder : folders) folderIds.insert(folder.id);
  // keys() returns a separate list, so removing entries inside the loop does not disturb it.
  // Layouts of folders that the catalogue no longer has are dropped here.
  for (const QUuid& id : folderLayouts_.keys()) {
    if (folderIds.contains(id)) continue;
    folderLayouts_.remove(id);
    syncedFolderOrders_.remove(id);
    changed = true;
  }
  for (const Folder& folder : folders) {
    const QStringList folderOrder = tileKeys(folder.apps);
    const auto synced = syncedFolderOrders_.constFind(folder.id);
    if (synced != syncedFolderOrders_.cend() && *synced == folderOrder) continue;
    // The call stands before `|| changed`: the other way round, an earlier change would skip the
    // sync of this folder.
    changed = syncFolderLayout(folder, folderOrder) || changed;
  }

  // One save and one notification cover the main grid and all folders of this pass.
  if (changed) {
    save();
    postDidChange();
  }
  return true;
}

// `order` is taken by value because stripped keys are removed from it on the way.
bool AppGridPageStore::syncMainLayout(QStringList order, Mode mode) {
  const QSet<QString> folderKeySet = folderKeys(order, catalogue_.folders());

  GridPageLayout layout;
  if (const auto it = mainLayouts_.constFind(mode); it != mainLayouts_.cend()) {
    layout = *it;
  } else {
    MigratedLayout migrated = migratedLayout(order, catalogue_.apps(), mode, !migratedMain_);
    layout = std::move(migrated.layout);
    // Set after migratedLayout() has used the old value, so stripping happens at the first
    // full-screen layout and not again after a reset.
    if (mode == Mode::fullScreen) migratedMain_ = true;
    if (!migrated.strippedKeys.isEmpty()) {
      removeStrippedApps(migrated.strippedKeys);
      // The local order has to lose the keys that the catalogue just lost, or the normalizing
      // below would work with tiles that are gone.
      order.removeIf([&](const QString& key) { return migrated.strippedKeys.contains(key); });
    }
  }

  // Takes the waiting placements and empties the member in one step: they apply to this sync only.
  const QHash<QString, GridPosition> placements = std::exchange(pendingMainPlacements_, {});
  PlacementLookup lookup;
  if (!placements.isEmpty()) {
    lookup = [placements](const QString& key) -> std::optional<GridPosition> {
      const auto it = placements.constFind(key);
      return it == placements.cend() ? std::nullopt : std::optional(*it);
    };
  }
  normalize(order, mode == Mode::fullScreen ? folderKeySet : QSet<QString>(), lookup, layout);
  layout.removeEmptyPages();
  mainLayouts_.insert(mode, layout);
  const QStringList flat = layout.flattened();

  // The other mode's layout follows, when it exists; it is created only when that mode syncs.
  if (mode == Mode::compact) {
    // The full-screen layout also receives the folder keys, as the order that comes from compact
    // mode need not hold them.
    if (auto it = mainLayouts_.find(Mode::fullScreen); it != mainLayouts_.end()) {
      normalize(flat, folderKeySet, {}, *it);
    }
  } else if (auto it = mainLayouts_.find(Mode::compact); it != mainLayouts_.end()) {
    // The compact layout holds no folder tiles, so their keys are taken out of the order before it
    // follows.
    QStringList withoutFolders = flat;
    withoutFolders.removeIf([](const QString& key) { return key.startsWith(kFolderPrefix); });
    normalize(withoutFolders, {}, {}, *it);
  }

  syncedMainMode_ = mode;
  // The layout decides the order: where it differs, the catalogue is rearranged and not the other
  // way round.
  if (flat != order) reorderApps(flat);
  // Read back from the catalogue instead of taken from `flat`, since reorderApps() keeps tiles
  // that the layout lacks. A wrong value here would make the next sync run again or be skipped.
  syncedMainOrder_ = mainOrder();
  return true;
}

bool AppGridPageStore::syncFolderLayout(const Folder& folder, QStringList order) {
  // A copy of the folder's layouts, changed below and put back as a whole; a new folder starts
  // with none.
  ModeLayouts layouts = folderLayouts_.value(folder.id);
  const Mode mode = currentMode();

  GridPageLayout layout;
  if (const auto it = layouts.constFind(mode); it != layouts.cend()) {
    layout = *it;
  } else {
    // The migration mark is kept per folder, so a new folder's first full-screen layout is
    // stripped even if the others were done long ago.
    MigratedLayout migrated = migratedLayout(order, folder.apps, mode, !migratedFolders_.contains(folder.id));
    layout = std::move(migrated.layout);
    if (mode == Mode::fullScreen) migratedFolders_.insert(folder.id);
    if (!migrated.strippedKeys.isEmpty()) {
      removeStrippedFolderApps(folder.id, migrated.strippedKeys);
      order.removeIf([&](const QString& key) { return migrated.strippedKeys.contains(key); });
    }
  }

  normalize(order, {}, {}, layout);
  layouts.insert(mode, layout);
  const QStringList flat = layout.flattened();
  const Mode other = mode == Mode::fullScreen ? Mode::compact : Mode::fullScreen;
  // The other mode's layout follows only if there is one; it is not created here.
  if (auto it = layouts.find(other); it != layouts.end()) normalize(flat, {}, {}, *it);
  folderLayouts_.insert(folder.id, layouts);

  if (flat != order) reorderFolderApps(folder.id, flat);
  // The folder is looked up again, because reordering replaces the catalogue's folders and the
  // `folder` argument still has the old order.
  const auto current = AppManager::findFolder(folder.id, catalogue_.folders());
  syncedFolderOrders_.insert(folder.id, current ? tileKeys(current->apps) : QStringList());
  return true;
}

void AppGridPageStore::applyLayoutToAppManager(bool force) {
  const Mode mode = currentMode();
  const auto it = mainLayouts_.constFind(mode);
  if (it == mainLayouts_.cend()) return;
  // Only the copy is fitted to the current capacity. The layout in memory keeps its own, so a
  // changed row count alone does not rewrite it.
  const GridPageLayout layout = fittedTo(*it, capacity(mode));

  const QList<QList<AppInfo>> pages = tilePages(layout, tilesByKey(catalogue_.apps(), mainOrder()));
  // Pages that already show the same paths are not set again, which spares a needless change
  // signal; `force` overrides this.
  if (!force && samePaths(pages, catalogue_.pages())) return;
  applyingOrder([&] { catalogue_.setPages(pages); });
}

// --- queries -----------------------------------------------------------------------------------------

GridPageLayout AppGridPageStore::mainLayout() {
  // A query may come before anyone has started the store, and it syncs at once instead of waiting
  // for the queued sync, so the answer matches the catalogue.
  start();
  syncFromAppManager();
  const Mode mode = currentMode();
  GridPageLayout layout;
  if (const auto it = mainLayouts_.constFind(mode); it != mainLayouts_.cend()) {
    layout = *it;
  } else {
    // There may be no layout yet, as before the initial load is complete. The default pages are
    // returned but not stored.
    layout.capacity = capacity(mode);
    layout.pages = chunked(tileKeys(defaultMainApps(mode)), layout.capacity);
  }
  return fittedTo(layout, capacity(mode));
}

// Syncs first and may therefore change the catalogue; currentFolderLayout() gives the same answer
// without a sync.
std::optional<GridPageLayout> AppGridPageStore::folderLayout(const QUuid& folderId) {
  start();
  syncFromAppManager();
  return folderLayoutFor(folderId);
}

std::optional<GridPageLayout> AppGridPageStore::currentFolderLayout(const QUuid& folderId) const {
  return folderLayoutFor(folderId);
}

std::optional<GridPageLayout> AppGridPageStore::folderLayoutFor(const QUuid& folderId) const {
  const auto folder = AppManager::findFolder(folderId, catalogue_.folders());
  // The catalogue decides whether a folder exists: a layout left over from a removed folder is not
  // returned.
  if (!folder) return std::nullopt;
  const Mode mode = currentMode();
  const ModeLayouts layouts = folderLayouts_.value(folderId);
  if (const auto it = layouts.constFind(mode); it != layouts.cend()) return fittedTo(*it, capacity(mode));
  return GridPageLayout{chunked(tileKeys(folder->apps), capacity(mode)), capacity(mode)};
}

// The first page with room counts, at its end: pages of 21, 18 and 21 at a capacity of 21 give
// page 1, slot 18. When all three are full the answer is page 3, slot 0, a page that does not
// exist yet.
GridPosition AppGridPageStore::firstOpenSlot() {
  const GridPageLayout layout = mainLayout();
  for (int page = 0; page < layout.pages.size(); ++page) {
    if (layout.pages[page].size() < layout.capacity) return {page, static_cast<int>(layout.pages[page].size())};
  }
  return {static_cast<int>(layout.pages.size()), 0};
}

namespace {

// Finds the page's first key in the flat order: pages [a, b] and [c, d] give 2 for page 1. A page
// out of range, an empty page or an unknown key gives the length of the order, which is the
// position after the last tile.
int firstIndexOfPage(const GridPageLayout& layout, int page, const QStringList& order) {
  if (page < 0 || page >= layout.pages.size() || layout.pages[page].isEmpty()) return static_cast<int>(order.size());
  const qsizetype index = order.indexOf(layout.pages[page].first());
  return static_cast<int>(index < 0 ? order.size() : index);
}

}  // namespace

int AppGridPageStore::firstAppIndex(int page) {
  // The layout comes first, because getting it syncs and may reorder the catalogue; the order is
  // read after that.
  const GridPageLayout layout = mainLayout();
  return firstIndexOfPage(layout, page, mainOrder());
}

std::optional<int> AppGridPageStore::firstFolderAppIndex(int page, const QUuid& folderId) {
  const auto layout = folderLayout(folderId);
  if (!layout) return std::nullopt;
  // Looked up after folderLayout() for the same reason: its sync may have given the folder a new
  // order.
  const auto folder = AppManager::findFolder(folderId, catalogue_.folders());
  if (!folder) return std::nullopt;
  return firstIndexOfPage(*layout, page, tileKeys(folder->apps));
}

// --- edits -------------------------------------------------------------------------------------------

void AppGridPageStore::commitMainLayout(QList<QStringList> pages, int capacity) {
  GridPageLayout layout{withoutEmptyPages(std::move(pages)), std::max(capacity, 1)};
  // Stored before the catalogue is reordered, so that the sync below starts from this arrangement
  // and not from the former one.
  mainLayouts_.insert(currentMode(), layout);
  reorderApps(layout.flattened());
  syncFromAppManager();
  // The sync saves only if it ran and found a change, so the new layout is saved here in any case.
  save();
  postDidChange();
}

void AppGridPageStore::commitFolderLayout(const QUuid& folderId, QList<QStringList> pages, int capacity) {
  GridPageLayout layout{withoutEmptyPages(std::move(pages)), std::max(capacity, 1)};
  // Creates the folder's entry if it has none; the layout of the other mode is not touched here.
  folderLayouts_[folderId].insert(currentMode(), layout);
  reorderFolderApps(folderId, layout.flattened());
  syncFromAppManager();
  save();
  postDidChange();
}

// The deferred counterpart of commitMainLayout(): it neither saves nor reorders by itself.
// Clearing the synced order makes the queued sync take up the layout, drop its empty pages and do
// the rest.
void AppGridPageStore::setMainLayout(QList<QStringList> pages, int capacity) {
  mainLayouts_.insert(currentMode(), GridPageLayout{std::move(pages), std::max(capacity, 1)});
  syncedMainOrder_.reset();
  scheduleSync();
}

void AppGridPageStore::moveItems(const QStringList& keys, int pageOffset, std::optional<QUuid> folderId) {
  std::optional<GridPageLayout> layout = folderId ? folderLayout(*folderId) : std::optional(mainLayout());
  if (!layout) return;

  const QSet<QString> given(keys.cbegin(), keys.cend());
  // The moving keys take the order they have in the layout, not the one they were given in: d, b
  // becomes b, d. Keys that the layout lacks drop out.
  QStringList moving = layout->flattened();
  moving.removeIf([&](const QString& key) { return !given.contains(key); });
  if (moving.isEmpty()) return;
  const auto first = layout->position(moving.first());
  if (!first) return;
  // The offset counts from the page of the first moving tile, and tiles from later pages join it
  // on the target page.
  const int targetPage = first->page + pageOffset;
  if (targetPage < 0) return;

  // Called only after the checks that can end the move, so a move that does nothing begins no undo
  // step.
  if (catalogue_.hooks().undoBeginChange) catalogue_.hooks().undoBeginChange();

  const QSet<QString> movingSet(moving.cbegin(), moving.cend());
  layout->removeItems(movingSet, true);
  // A move to a later page goes to its front, hence slot 0.
  int slot = 0;
  if (pageOffset <= 0) {
    // To the end of the target page when they fit there, else as far back as keeps them all on it.
    const int onPage = targetPage < layout->pages.size() ? static_cast<int>(layout->pages[targetPage].size()) : 0;
    // With a capacity of 21 and 3 moving tiles, a page of 10 gives slot 10 and a page of 20 gives
    // slot 18. With more moving tiles than the capacity the difference is negative and becomes 0.
    slot = std::max(0, std::min(layout->capacity - static_cast<int>(moving.size()), onPage));
  }
  layout->insert(moving, targetPage, slot);
  // Done after the insert: dropping a page earlier could shift the pages and make targetPage name
  // another one.
  layout->removeEmptyPages();

  if (folderId) {
    commitFolderLayout(*folderId, layout->pages, layout->capacity);
  } else {
    commitMainLayout(layout->pages, layout->capacity);
  }
}

void AppGridPageStore::resetAllLayouts() {
  // Called before anything is cleared, while the old layouts are still in place.
  if (catalogue_.hooks().undoReset) catalogue_.hooks().undoReset();
  // Must come before the clearing, as a later first start would load the stored layouts back in.
  start();
  // The migration marks stay, so layouts built again after an earlier migration keep their empty
  // tiles.
  mainLayouts_.clear();
  folderLayouts_.clear();
  syncedMainOrder_.reset();
  syncedFolderOrders_.clear();
  syncFromAppManager();
  // Saves even if the sync could not run, so that the cleared layouts do not return at the next
  // start.
  save();
  postDidChange();
}

void AppGridPageStore::resetFolderLayout(const QUuid& folderId) {
  if (catalogue_.hooks().undoReset) catalogue_.hooks().undoReset();
  start();
  folderLayouts_.remove(folderId);
  // The synced order goes along with the layout; if it stayed, the sync would take the folder as
  // done and build no new layout.
  syncedFolderOrders_.remove(folderId);
  syncFromAppManager();
  save();
  postDidChange();
}

void AppGridPageStore::reorderApps(const QStringList& keys) {
  QList<AppInfo> ordered = appsOrderedByKeys(catalogue_.apps(), keys);
  // An order that is already right causes no write, no signal and no save.
  if (samePaths(ordered, catalogue_.apps())) return;
  applyingOrder([&] { catalogue_.setApps(std::move(ordered)); });
  catalogue_.saveApps();
  catalogue_.syncEmptyIconsCount();
}

// Changes a copy of the folder list and writes the whole list back; an unknown folder leaves
// everything as it is.
void AppGridPageStore::reorderFolderApps(const QUuid& folderId, const QStringList& keys) {
  QList<Folder> folders = catalogue_.folders();
  const auto index = AppManager::indexOfFolderWithId(folderId, folders);
  if (!index) return;
  QList<AppInfo> ordered = appsOrderedByKeys(folders[*index].apps, keys);
  if (samePaths(ordered, folders[*index].apps)) return;
  folders[*index].apps = std::move(ordered);
  applyingOrder([&] {
    catalogue_.setFolders(folders);
    const auto& open = catalogue_.currentlyOpenFolder();
    // The catalogue holds the open folder separately, so it has to be replaced too, or it would go
    // on showing the old order. The index still fits, as the list just set has the same folders.
    if (open && open->id == folderId) catalogue_.setCurrentlyOpenFolder(catalogue_.folders()[*index]);
  });
  catalogue_.saveFolders();
  catalogue_.refreshFolderTiles();
  catalogue_.syncEmptyIconsCount();
}

// Removes the tiles themselves from the catalogue, not just from a layout. Comparing the sizes is
// enough to see whether something was removed.
void AppGridPageStore::removeStrippedApps(const QSet<QString>& keys) {
  const QList<AppInfo>& tiles = catalogue_.apps();
  const QStringList tileKeyList = tileKeys(tiles);
  QList<AppInfo> kept;
  for (qsizetype i = 0; i < tiles.size(); ++i) {
    if (!keys.contains(tileKeyList[i])) kept.append(tiles[i]);
  }
  if (kept.size() == tiles.size()) return;
  applyingOrder([&] { catalogue_.setApps(std::move(kept)); });
  catalogue_.saveApps();
  catalogue_.syncEmptyIconsCount();
}

void AppGridPageStore::removeStrippedFolderApps(const QUuid& folderId, const QSet<QString>& keys) {
  QList<Folder> folders = catalogue_.folders();
  const auto index = AppManager::indexOfFolderWithId(folderId, folders);
  if (!index) return;
  // Refers into the local copy `folders`, so the size is compared before the kept tiles are
  // assigned to the same place.
  const QList<AppInfo>& tiles = folders[*index].apps;
  const QStringList tileKeyList = tileKeys(tiles);
  QList<AppInfo> kept;
  for (qsizetype i = 0; i < tiles.size(); ++i) {
    if (!keys.contains(tileKeyList[i])) kept.append(tiles[i]);
  }
  if (kept.size() == tiles.size()) return;
  folders[*index].apps = std::move(kept);
  applyingOrder([&] {
    catalogue_.setFolders(folders);
    const auto& open = catalogue_.currentlyOpenFolder();
    // As when reordering, an open folder is replaced along with the list, so that the removed
    // tiles leave it as well.
    if (open && open->id == folderId) catalogue_.setCurrentlyOpenFolder(catalogue_.folders()[*index]);
  });
  catalogue_.saveFolders();
  catalogue_.refreshFolderTiles();
  catalogue_.syncEmptyIconsCount();
}
