/*
 * Holds the row of favourite apps as a list of slots and keeps it in a JSON file. Until a row is
 * stored, the slots are candidates rebuilt from launch statistics and default apps; the first
 * change by the user, or hiding the window once there are statistics, turns them into a stored
 * row. Changes build a new list, pass it to setSlots, which announces real differences, and queue
 * a copy for a serial writer. For a stored row, ranking changes that arrive while the window shows
 * wait until it hides.
 */
#include "bars/favorite_apps_store.h"

#include "catalogue/app_manager.h"
#include "diagnostics/log_manager.h"
#include "grid/grid_notifications.h"
#include "kit/atomic_file.h"
#include "kit/backend.h"
#include "kit/clock.h"
#include "kit/main_queue.h"
#include "kit/paths.h"
#include "layout/grid_undo_history.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Whole milliseconds as a fraction of seconds: 1500 ms becomes 1.5.
double secondsSince1970(const QDateTime& date) { return date.toMSecsSinceEpoch() / 1000.0; }

// Rounds instead of truncating, because a product just below a whole number would otherwise lose a
// millisecond on each reading.
QDateTime dateFromSeconds1970(double seconds) {
  return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(seconds * 1000.0)), Qt::UTC);
}

// One JSON value as compact text (strings escaped, numbers in JSON's form).
QByteArray jsonText(const QJsonValue& value) {
  // A QJsonDocument holds only an array or an object at the top, so the value is wrapped in an
  // array and the two brackets are cut off again.
  const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
  return array.mid(1, array.size() - 2);
}

// A free name next to `path` for a copy of a file that could not be read.
QString asideName(const QString& path) {
  const QFileInfo info(path);
  const QString stem = info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral("-unreadable-") +
                       kit::clock().now().toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  QString candidate = stem + QStringLiteral(".json");
  // A second copy within the same second gets the ending -2, the next -3, so an earlier copy is
  // not overwritten.
  for (int n = 2; QFileInfo::exists(candidate); ++n) candidate = stem + QStringLiteral("-%1.json").arg(n);
  return candidate;
}

bool isAddable(const AppInfo& app) { return !app.isEmptyIcon && !app.isFolderTile(); }

}  // namespace

// These fill the automatic row after the ranked apps, in this order. Those not installed drop out
// when the slots are resolved.
const QStringList& FavoriteAppsStore::defaultBundleIdentifiers() {
  static const QStringList ids{QStringLiteral("com.apple.Safari"),   QStringLiteral("com.apple.mail"),
                               QStringLiteral("com.apple.TextEdit"), QStringLiteral("com.apple.Notes"),
                               QStringLiteral("com.apple.reminders"), QStringLiteral("com.apple.Music"),
                               QStringLiteral("com.apple.systempreferences")};
  return ids;
}

// These three callbacks get harmless defaults and can be called without a check; the other
// optional ones are tested where they are used.
FavoriteAppsStore::FavoriteAppsStore(QString filePath, Environment environment)
    : filePath_(std::move(filePath)),
      env_(std::move(environment)),
      saveQueue_(QStringLiteral("Tilefold.FavoriteAppsStore"), kit::DispatchQueue::Kind::Serial,
                 kit::QualityOfService::Utility) {
  if (!env_.allAvailableApps) env_.allAvailableApps = [] { return QList<AppInfo>(); };
  if (!env_.ranking) env_.ranking = [] { return QList<AppLaunchStats::RankedApp>(); };
  if (!env_.log) env_.log = [](const QString&) {};
}

// Clearing the flag first stops ranking callbacks already waiting on the main queue from touching
// the store.
FavoriteAppsStore::~FavoriteAppsStore() {
  *alive_ = false;
  if (kit::hasBackend()) {
    for (kit::ObserverToken token : observers_) kit::notificationCenter().removeObserver(token);
  }
  saveQueue_.sync([] {});  // no write may outlive the store
}

// The instance is never deleted, so its callbacks stay valid until the process ends. Without a
// support folder the path is empty, and load and save then do nothing.
FavoriteAppsStore& FavoriteAppsStore::shared() {
  static FavoriteAppsStore* instance = [] {
    const QString folder = kit::paths().applicationSupport;
    Environment env;
    env.allAvailableApps = [] { return AppManager::shared().allAvailableApps(); };
    env.ranking = [] { return AppLaunchStats::shared().ranking(); };
    env.observeRanking = [](std::function<void()> changed) {
      QObject::connect(&AppLaunchStats::shared(), &AppLaunchStats::rankingChanged, std::move(changed));
    };
    env.removeRankingEntry = [](const QString& key) { AppLaunchStats::shared().removeEntry(key); };
    env.beginUndoChange = [] { GridUndoHistory::shared().beginChange(); };
    env.log = [](const QString& line) { LogManager::shared().log(line); };
    env.pendingWrites = &kit::backend().pendingWrites();
    return new FavoriteAppsStore(folder.isEmpty() ? QString() : folder + QStringLiteral("/FavoriteApps.json"),
                                 std::move(env));
  }();
  return *instance;
}

// --- Lifecycle

void FavoriteAppsStore::start() {
  // A second call would register the observers twice.
  if (started_) return;
  started_ = true;
  // The file decides whether there is a stored row, so it is read before the automatic row is
  // built.
  load();
  if (!hasStoredRow_) rebuildAutomaticRow();
  std::weak_ptr<bool> alive = alive_;
  if (env_.observeRanking) {
    env_.observeRanking([this, alive] {
      // The work is passed to the main queue, by which time the store may be gone; the flag is
      // checked there before any member is used.
      kit::mainQueue().async([this, alive] {
        if (const auto live = alive.lock(); live && *live) rankingChanged();
      });
    });
  }
  kit::NotificationCenter& center = kit::notificationCenter();
  observers_.push_back(center.addObserver(GridNotification::windowShown, [this](const kit::Notification&) {
    windowShown();
  }));
  observers_.push_back(center.addObserver(GridNotification::resetAppButtonState, [this](const kit::Notification&) {
    windowHidden();
  }));
}

void FavoriteAppsStore::windowShown() { isWindowShown_ = true; }

// A stored row catches up here, when its tiles can change out of sight: after a ranking change
// held back while the window was shown, or when it has free places.
void FavoriteAppsStore::windowHidden() {
  isWindowShown_ = false;
  if (hasStoredRow_) {
    if (needsRefresh_ || rowSlots_.size() < maxSlots) refresh();
    return;
  }
  // The automatic row becomes the user's the first time the window hides with some statistics.
  if (!env_.ranking().isEmpty()) {
    materializeRow();
    save();
  }
}

// Takes in new statistics: an automatic row is rebuilt at once, a stored one is refreshed only
// while the window is hidden.
void FavoriteAppsStore::rankingChanged() {
  QSet<QString> keys;
  for (const AppLaunchStats::RankedApp& entry : env_.ranking()) keys.insert(entry.key);
  // A removed app is barred from the row only while the ranking still lists it. Once its entry has
  // gone, later launches can bring it back.
  removedKeys_.intersect(keys);
  if (!hasStoredRow_) {
    rebuildAutomaticRow();
  } else if (!isWindowShown_) {
    refresh();
  } else {
    needsRefresh_ = true;
  }
}

// --- Reading the row

FavoriteAppsStore::AppLookup FavoriteAppsStore::appLookup(const QList<AppInfo>& apps) {
  AppLookup lookup;
  lookup.byBundleIdentifier.reserve(apps.size());
  lookup.byPath.reserve(apps.size());
  for (const AppInfo& app : apps) {
    if (app.isEmptyIcon) continue;
    if (app.bundleIdentifier && !lookup.byBundleIdentifier.contains(*app.bundleIdentifier)) {
      lookup.byBundleIdentifier.insert(*app.bundleIdentifier, app);
    }
    lookup.byPath.insert(app.path, app);
  }
  return lookup;
}

// Tries the key as a bundle identifier, then as a path, and last the slot's stored path. An app
// that moved is thus still found by its identifier.
std::optional<AppInfo> FavoriteAppsStore::resolveApp(const AppLookup& lookup, const QString& key, const QString& path) {
  if (const auto it = lookup.byBundleIdentifier.constFind(key); it != lookup.byBundleIdentifier.cend()) return *it;
  if (const auto it = lookup.byPath.constFind(key); it != lookup.byPath.cend()) return *it;
  if (!path.isEmpty()) {
    if (const auto it = lookup.byPath.constFind(path); it != lookup.byPath.cend()) return *it;
  }
  return std::nullopt;
}

bool FavoriteAppsStore::slotMatches(const Slot& slot, const QString& key, const QString& path) {
  // Default candidates have no path; without the check for an empty one they would match any app
  // whose path is also empty.
  return slot.key == key || (!slot.path.isEmpty() && slot.path == path);
}

// Compares all four members in order, so a changed pin or time counts as a change.
bool FavoriteAppsStore::sameSlots(const QList<Slot>& a, const QList<Slot>& b) {
  return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend(), [](const Slot& x, const Slot& y) {
    return x.key == y.key && x.path == y.path && x.isPinned == y.isPinned && x.addedAt == y.addedAt;
  });
}

// Slots whose app is not installed are skipped and take up no place, so later candidates move up
// until maxSlots apps are found.
QList<AppInfo> FavoriteAppsStore::rowApps(const QList<AppInfo>& apps) const {
  const AppLookup lookup = appLookup(apps);
  QList<AppInfo> row;
  for (const Slot& slot : rowSlots_) {
    if (row.size() >= maxSlots) break;
    if (auto app = resolveApp(lookup, slot.key, slot.path)) row.append(std::move(*app));
  }
  return row;
}

// The index counts slots, including any whose app cannot be resolved, so it can differ from the
// tile's position.
std::optional<int> FavoriteAppsStore::slotIndex(const AppInfo& app) const {
  const QString key = keyOf(app);
  for (int i = 0; i < rowSlots_.size(); ++i) {
    if (slotMatches(rowSlots_[i], key, app.path)) return i;
  }
  return std::nullopt;
}

bool FavoriteAppsStore::isPinned(const AppInfo& app) const {
  const auto index = slotIndex(app);
  return index && rowSlots_[*index].isPinned;
}

// Keeps the candidates' order and drops folders, empty icons, apps not among the available ones
// and those already shown. The comparison is by path.
QList<AppInfo> FavoriteAppsStore::addableApps(const QList<AppInfo>& candidates) const {
  const QList<AppInfo> all = env_.allAvailableApps();
  QSet<QString> installed;
  for (const AppInfo& app : all) installed.insert(app.path);
  QSet<QString> inRow;
  for (const AppInfo& app : rowApps(all)) inRow.insert(app.path);
  QList<AppInfo> addable;
  for (const AppInfo& app : candidates) {
    if (isAddable(app) && installed.contains(app.path) && !inRow.contains(app.path)) addable.append(app);
  }
  return addable;
}

// --- Algorithms on values

QHash<QString, double> FavoriteAppsStore::launchScores(const QList<AppLaunchStats::RankedApp>& ranking) {
  QHash<QString, double> scores;
  scores.reserve(ranking.size());
  for (const AppLaunchStats::RankedApp& entry : ranking) {
    if (!scores.contains(entry.key)) scores.insert(entry.key, entry.score);
  }
  return scores;
}

// Chooses the slot to give up when a full row takes a new app. Pinned slots are spared while there
// is an unpinned one; then the oldest goes, and among equally old ones the lowest score. Three
// unpinned slots of the same age with scores 3, 1 and 1 give index 2. An empty row gives -1.
int FavoriteAppsStore::evictionIndex(const QList<Slot>& rowSlots, const QHash<QString, double>& scores) {
  const bool anyUnpinned = std::any_of(rowSlots.cbegin(), rowSlots.cend(), [](const Slot& s) { return !s.isPinned; });
  int chosen = -1;
  for (int i = 0; i < rowSlots.size(); ++i) {
    if (anyUnpinned && rowSlots[i].isPinned) continue;
    if (chosen < 0) {
      chosen = i;
      continue;
    }
    const Slot& best = rowSlots[chosen];
    const Slot& s = rowSlots[i];
    if (s.addedAt != best.addedAt) {
      if (s.addedAt < best.addedAt) chosen = i;
      continue;
    }
    const double score = scores.value(s.key, 0);
    const double bestScore = scores.value(best.key, 0);
    // Of equal scores the rightmost goes: a later index wins the tie.
    if (score <= bestScore) chosen = i;
  }
  return chosen;
}

// Age plays no part here, and the strict comparison keeps the leftmost of equal scores: 3, 1 and 1
// give index 1. Without an unpinned slot there is no result.
std::optional<int> FavoriteAppsStore::weakestUnpinnedIndex(const QList<Slot>& rowSlots,
                                                           const QHash<QString, double>& scores) {
  std::optional<int> weakest;
  for (int i = 0; i < rowSlots.size(); ++i) {
    if (rowSlots[i].isPinned) continue;
    if (!weakest || scores.value(rowSlots[i].key, 0) < scores.value(rowSlots[*weakest].key, 0)) weakest = i;
  }
  return weakest;
}

// Lists the top of the ranking, then the defaults, each key once. The list may be longer than the
// row: the surplus replaces apps that turn out not to be installed.
QList<FavoriteAppsStore::Slot> FavoriteAppsStore::automaticCandidates(const QList<AppLaunchStats::RankedApp>& ranking,
                                                                      const QDateTime& now) {
  QList<Slot> candidates;
  QSet<QString> seen;
  const auto offer = [&](const QString& key, const QString& path) {
    if (seen.contains(key)) return;
    seen.insert(key);
    candidates.append(Slot{key, path, false, now});
  };
  for (qsizetype i = 0; i < std::min<qsizetype>(ranking.size(), automaticRankingDepth); ++i) {
    offer(ranking[i].key, ranking[i].path);
  }
  for (const QString& id : defaultBundleIdentifiers()) offer(id, QString());
  return candidates;
}

// Inserts the apps side by side from index on and returns the new list. An app already in the row
// is moved and keeps its pin and its time; a new one is pinned from the start.
QList<FavoriteAppsStore::Slot> FavoriteAppsStore::addedSlots(QList<Slot> rowSlots, const QList<AppInfo>& apps,
                                                             qsizetype index, const QHash<QString, double>& scores,
                                                             const QDateTime& now) {
  index = std::clamp<qsizetype>(index, 0, rowSlots.size());
  for (const AppInfo& app : apps) {
    if (!isAddable(app)) continue;
    const QString key = keyOf(app);
    const auto existing = std::find_if(rowSlots.begin(), rowSlots.end(),
                                       [&](const Slot& s) { return slotMatches(s, key, app.path); });
    if (existing != rowSlots.end()) {
      const qsizetype from = existing - rowSlots.begin();
      const Slot slot = rowSlots.takeAt(from);
      // Taking a slot from before the target shifts the target left by one. Moving A in A, B, C to
      // index 3 takes it out, inserts at 2 and gives B, C, A.
      const qsizetype to = std::clamp<qsizetype>(from < index ? index - 1 : index, 0, rowSlots.size());
      rowSlots.insert(to, slot);
      // The next app goes directly after this one, which keeps the given order.
      index = to + 1;
      continue;
    }
    if (rowSlots.size() >= maxSlots) {
      // maxSlots is positive, so a full row has something to evict and the index is valid here.
      const int evicted = evictionIndex(rowSlots, scores);
      rowSlots.removeAt(evicted);
      // An eviction left of the target moves the target along with its neighbours.
      if (evicted < index) --index;
    }
    const qsizetype to = std::min(index, rowSlots.size());
    rowSlots.insert(to, Slot{key, app.path, true, now});
    index = to + 1;
  }
  return rowSlots;
}

// Drops slots whose app is gone, fills free places from the ranking, and then lets stronger apps
// replace the weakest unpinned slots. Pinned slots with an installed app stay, and a replacement
// takes over the position of the slot it replaces.
QList<FavoriteAppsStore::Slot> FavoriteAppsStore::refreshedSlots(const QList<Slot>& rowSlots, const AppLookup& lookup,
                                                                 const QList<AppLaunchStats::RankedApp>& ranking,
                                                                 const QSet<QString>& removed, const QDateTime& now) {
  const QHash<QString, double> scores = launchScores(ranking);
  QList<Slot> kept;
  for (const Slot& slot : rowSlots) {
    if (resolveApp(lookup, slot.key, slot.path)) kept.append(slot);
  }
  for (const AppLaunchStats::RankedApp& entry : ranking) {
    const bool held = std::any_of(kept.cbegin(), kept.cend(), [&](const Slot& s) { return s.key == entry.key; });
    // Apps the user removed are passed over, as are ranked apps that are not installed.
    if (held || removed.contains(entry.key) || !resolveApp(lookup, entry.key, entry.path)) continue;
    const Slot candidate{entry.key, entry.path, false, now};
    if (kept.size() < maxSlots) {
      kept.append(candidate);
      continue;
    }
    const auto weakest = weakestUnpinnedIndex(kept, scores);
    // With the weakest slot at 2, an entry of 5 takes its place, but one of 2 does not, so equal
    // scores cause no swapping. Ending the loop here relies on the ranking running from highest to
    // lowest score.
    if (!weakest || entry.score <= scores.value(kept[*weakest].key, 0)) break;
    kept[*weakest] = candidate;
  }
  return kept;
}

// One line per slot, such as key|true. Path and time are left out, so rows that differ only in
// these have the same signature.
QStringList FavoriteAppsStore::signatureLines(const QList<Slot>& rowSlots) {
  QStringList lines;
  lines.reserve(rowSlots.size());
  for (const Slot& slot : rowSlots) {
    lines << slot.key + QLatin1Char('|') + (slot.isPinned ? QStringLiteral("true") : QStringLiteral("false"));
  }
  return lines;
}

// Built by hand because QJsonObject sorts its members by name and would not keep this order. An
// empty row gives [].
QByteArray FavoriteAppsStore::encode(const QList<Slot>& rowSlots) {
  // Members in the order key, path, isPinned, addedAt, as the row has always been written.
  QByteArray out = "[";
  for (qsizetype i = 0; i < rowSlots.size(); ++i) {
    const Slot& s = rowSlots[i];
    if (i > 0) out += ',';
    out += "{\"key\":" + jsonText(s.key) + ",\"path\":" + jsonText(s.path) +
           ",\"isPinned\":" + (s.isPinned ? "true" : "false") +
           ",\"addedAt\":" + jsonText(secondsSince1970(s.addedAt)) + '}';
  }
  out += ']';
  return out;
}

// One entry that is no object, lacks a member or has one of the wrong type rejects the whole file,
// so a damaged row is not loaded in part. An empty array is a valid, empty row.
std::optional<QList<FavoriteAppsStore::Slot>> FavoriteAppsStore::decode(const QByteArray& json) {
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(json, &error);
  if (error.error != QJsonParseError::NoError || !document.isArray()) return std::nullopt;
  QList<Slot> rowSlots;
  for (const QJsonValue& value : document.array()) {
    if (!value.isObject()) return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue key = object.value(QStringLiteral("key"));
    const QJsonValue path = object.value(QStringLiteral("path"));
    const QJsonValue pinned = object.value(QStringLiteral("isPinned"));
    const QJsonValue added = object.value(QStringLiteral("addedAt"));
    if (!key.isString() || !path.isString() || !pinned.isBool() || !added.isDouble()) return std::nullopt;
    rowSlots.append(Slot{key.toString(), path.toString(), pinned.toBool(), dateFromSeconds1970(added.toDouble())});
  }
  return rowSlots;
}

// --- Changing the row

void FavoriteAppsStore::setSlots(const QList<Slot>& rowSlots) {
  if (sameSlots(rowSlots, rowSlots_)) return;
  rowSlots_ = rowSlots;
  emit slotsChanged();
}

// Compares keys only, since each rebuild stamps the slots with the current time and a full
// comparison would always report a change.
void FavoriteAppsStore::rebuildAutomaticRow() {
  const QList<Slot> candidates = automaticCandidates(env_.ranking(), kit::clock().now());
  const auto keys = [](const QList<Slot>& rowSlots) {
    QStringList out;
    for (const Slot& s : rowSlots) out << s.key;
    return out;
  };
  if (keys(candidates) != keys(rowSlots_)) setSlots(candidates);
}

// Turns the candidates into a row of the user's own: unresolved ones go, the rest is cut to
// maxSlots, and each gets its app's current path. From then on rebuildAutomaticRow no longer
// applies and save writes.
void FavoriteAppsStore::materializeRow() {
  if (hasStoredRow_) return;
  hasStoredRow_ = true;
  const AppLookup lookup = appLookup(env_.allAvailableApps());
  QList<Slot> kept;
  for (const Slot& slot : rowSlots_) {
    if (kept.size() >= maxSlots) break;
    if (const auto app = resolveApp(lookup, slot.key, slot.path)) kept.append(Slot{slot.key, app->path, slot.isPinned, slot.addedAt});
  }
  setSlots(kept);
}

// The undo step begins before the first change, and the row is made permanent before index is
// applied to it.
void FavoriteAppsStore::add(const QList<AppInfo>& apps, qsizetype index) {
  if (env_.beginUndoChange) env_.beginUndoChange();
  materializeRow();
  setSlots(addedSlots(rowSlots_, apps, index, launchScores(env_.ranking()), kit::clock().now()));
  save();
}

// The key is barred before its ranking entry is deleted, so that a refresh cannot put the app back
// while the ranking still lists it.
void FavoriteAppsStore::remove(const AppInfo& app) {
  if (env_.beginUndoChange) env_.beginUndoChange();
  materializeRow();
  const auto index = slotIndex(app);
  if (!index) return;
  QList<Slot> rowSlots = rowSlots_;
  const Slot removed = rowSlots.takeAt(*index);
  removedKeys_.insert(removed.key);
  setSlots(rowSlots);
  if (env_.removeRankingEntry) env_.removeRankingEntry(removed.key);
  save();
}

void FavoriteAppsStore::setPinned(const AppInfo& app, bool pinned) {
  if (env_.beginUndoChange) env_.beginUndoChange();
  materializeRow();
  const auto index = slotIndex(app);
  // An app outside the row, or one already in the wanted state, leaves the slots as they are.
  if (!index || rowSlots_[*index].isPinned == pinned) return;
  QList<Slot> rowSlots = rowSlots_;
  rowSlots[*index].isPinned = pinned;
  setSlots(rowSlots);
  save();
}

// Moves a tile to the position it should have once it has been taken out: in A, B, C a move from 0
// to 2 gives B, C, A.
void FavoriteAppsStore::move(int from, int to) {
  if (env_.beginUndoChange) env_.beginUndoChange();
  materializeRow();
  // Slot indices must be the tile indices of the row as shown.
  const AppLookup lookup = appLookup(env_.allAvailableApps());
  QList<Slot> rowSlots;
  for (const Slot& slot : rowSlots_) {
    // In A, X, B with X not installed, the second tile is B; dropping X makes index 1 mean B. The
    // dropped slots do not come back.
    if (resolveApp(lookup, slot.key, slot.path)) rowSlots.append(slot);
  }
  setSlots(rowSlots);
  if (from == to || from < 0 || from >= rowSlots.size()) return;
  const Slot moved = rowSlots.takeAt(from);
  rowSlots.insert(std::clamp<qsizetype>(to, 0, rowSlots.size()), moved);
  setSlots(rowSlots);
  save();
}

// Acts only on a stored row. Keys are compared as well, because a slot's key can itself be a path.
void FavoriteAppsStore::removeSlots(const QSet<QString>& paths) {
  if (!hasStoredRow_ || paths.isEmpty()) return;
  QList<Slot> kept;
  for (const Slot& slot : rowSlots_) {
    if (!paths.contains(slot.path) && !paths.contains(slot.key)) kept.append(slot);
  }
  if (kept.size() == rowSlots_.size()) return;
  setSlots(kept);
  save();
}

// The restored row counts as stored even if the current one was automatic; otherwise save would
// skip it. A state with the same keys and pins changes nothing, removedKeys included.
void FavoriteAppsStore::restoreUndoState(const QList<Slot>& rowSlots, const QSet<QString>& removedKeys) {
  if (signatureLines(rowSlots) == signatureLines(rowSlots_)) return;
  removedKeys_ = removedKeys;
  hasStoredRow_ = true;
  setSlots(rowSlots);
  save();
}

// Both the list and the file are touched only if the result differs from the current row.
void FavoriteAppsStore::refresh() {
  needsRefresh_ = false;
  const QList<Slot> refreshed = refreshedSlots(rowSlots_, appLookup(env_.allAvailableApps()), env_.ranking(),
                                               removedKeys_, kit::clock().now());
  if (sameSlots(refreshed, rowSlots_)) return;
  setSlots(refreshed);
  save();
}

// --- The file

void FavoriteAppsStore::load() {
  // Having no file yet is normal and leaves the row automatic.
  if (filePath_.isEmpty() || !QFileInfo::exists(filePath_)) return;
  QFile file(filePath_);
  std::optional<QList<Slot>> decoded;
  // A file that cannot be opened is treated like one that cannot be decoded.
  if (file.open(QIODevice::ReadOnly)) decoded = decode(file.readAll());
  if (!decoded) {
    // The row falls back to the automatic one; the user's file is kept for the first save.
    keepUnreadableFile_ = true;
    env_.log(QStringLiteral("FavoriteAppsStore: could not read %1; using the automatic row").arg(filePath_));
    return;
  }
  // A longer list in the file is cut to the first maxSlots entries.
  setSlots(decoded->mid(0, maxSlots));
  hasStoredRow_ = true;
}

// Writes only a stored row; an automatic one can be rebuilt from the statistics at any time.
void FavoriteAppsStore::save() {
  if (!hasStoredRow_ || filePath_.isEmpty()) return;
  if (keepUnreadableFile_ && QFileInfo::exists(filePath_)) {
    // Before the first write replaces the file that could not be read, a copy of it stays beside.
    const QString aside = asideName(filePath_);
    // If the copy fails, nothing is written and the flag stays set, so the unread file survives
    // and the next save tries again.
    if (!QDir().mkpath(QFileInfo(filePath_).path()) || !QFile::copy(filePath_, aside)) {
      env_.log(QStringLiteral("FavoriteAppsStore: saving failed: could not keep the unreadable %1 as %2")
                   .arg(filePath_, aside));
      return;
    }
    env_.log(QStringLiteral("FavoriteAppsStore: kept the unreadable %1 as %2").arg(filePath_, aside));
  }
  keepUnreadableFile_ = false;
  // The task takes copies of the path, the row and the log callback, so it reads no member from
  // the queue's thread. Writes run one after another in the order of the saves, which leaves the
  // latest row on disk. The log callback must therefore cope with calls from that thread.
  saveQueue_.async(kit::PendingWrites::track(env_.pendingWrites, [path = filePath_, copy = rowSlots_, log = env_.log] {
    if (const auto error = kit::writeFileAtomically(path, encode(copy))) {
      log(QStringLiteral("FavoriteAppsStore: saving failed: %1").arg(*error));
    }
  }));
}

// The queue is serial, so the empty task runs only after every write queued before it.
void FavoriteAppsStore::waitForSaves() { saveQueue_.sync([] {}); }
