/*
 * Decides which application tiles carry a dot, either for a recent update or for a TestFlight
 * build, from one stored record per application bundle. Tiles are mapped to the bundle they lead
 * to, the bundle's version and dates are compared with its record, and the resulting dots go back
 * to the main queue, where publish() stores and signals them. After construction the records, the
 * grid paths and the awaited paths are worked on in jobs of the serial queue, while the enabled
 * flag, the refresh generation and the shown dots belong to the main thread. Using an application
 * dismisses its update dot; a newer bundle date or a changed version brings it back.
 */
#include "status/app_update_indicator_manager.h"

#include "catalogue/app_bundle.h"
#include "catalogue/app_manager.h"
#include "catalogue/launch_stats.h"
#include "kit/backend.h"
#include "kit/dispatch_queue.h"
#include "kit/main_queue.h"
#include "kit/notification_center.h"
#include "kit/paths.h"
#include "kit/process_start_times.h"
#include "kit/user_defaults.h"
#include "kit/workspace_notifications.h"
#include "settings/settings_manager.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace {

// Seconds between the Unix epoch and the reference date of the stored state (1 January 2001).
constexpr qint64 kReferenceOffset = 978307200;
// Seconds a bundle date may lie ahead of the clock and still be accepted by isNewerDate().
constexpr double kFutureTolerance = 300;
// 30 days in seconds: a bundle without a record gets an update dot only if it changed within this
// time.
constexpr double kFirstSightWindow = 2592000;
const QString kReceipt = QStringLiteral("Contents/_MASReceipt/receipt");

// Works on the text alone: "/Applications/./A.app/" becomes "/Applications/A.app", but symbolic
// links stay unresolved.
QString standardized(const QString& path) { return QDir::cleanPath(path); }

// The stored state counts from 2001, so 1262304000 in Unix time is written as 283996800.
double toReferenceSeconds(const QDateTime& date) { return date.toMSecsSinceEpoch() / 1000.0 - double(kReferenceOffset); }
QDateTime fromReferenceSeconds(double seconds) {
  return QDateTime::fromMSecsSinceEpoch(qint64((seconds + double(kReferenceOffset)) * 1000.0), Qt::UTC);
}

// 00:00:00 UTC on 1 January 2010.
const QDateTime& earliestPlausibleDate() {
  static const QDateTime date = QDateTime::fromSecsSinceEpoch(1262304000, Qt::UTC);
  return date;
}

// Set by shared() and cleared by the destructor, so that shared() does not hand out a destroyed
// object.
AppUpdateIndicatorManager* sharedInstance = nullptr;

}  // namespace

// Lies far before earliestPlausibleDate(). As a change date it is never newer than anything; as an
// install date it lets any plausible change date count as newer.
QDateTime AppUpdateIndicatorManager::distantPast() { return fromReferenceSeconds(-63114076800.0); }

AppUpdateIndicatorManager::AppUpdateIndicatorManager(kit::UserDefaults& defaults, std::function<bool()> showUpdateDots,
                                                     std::function<QList<AppInfo>()> catalogueAppPaths, Probes probes)
    : defaults_(defaults),
      showUpdateDots_(std::move(showUpdateDots)),
      catalogueAppPaths_(std::move(catalogueAppPaths)),
      probes_(std::move(probes)),
      queue_(std::make_unique<kit::DispatchQueue>(QStringLiteral("com.marvek.ostrel.updateIndicators"),
                                                  kit::DispatchQueue::Kind::Serial, kit::QualityOfService::Utility)) {
  // Each probe the caller left empty gets the program's own, so the rest of the code calls them
  // without checking.
  if (!probes_.bundleVersionKey) probes_.bundleVersionKey = defaultBundleVersionKey;
  if (!probes_.bundleChangeDate) probes_.bundleChangeDate = defaultBundleChangeDate;
  // No code signatures exist here, so nothing is a TestFlight build.
  if (!probes_.isTestFlightBuild) probes_.isTestFlightBuild = [](const QString&) { return false; };
  if (!probes_.lastUsedDate) probes_.lastUsedDate = defaultLastUsedDate;
  if (!probes_.fileExists) probes_.fileExists = [](const QString& path) { return QFileInfo::exists(path); };
  if (!probes_.now) probes_.now = [] { return kit::clock().now(); };
  // No job is queued yet, so records_ may be filled here directly. State that does not decode
  // leaves it empty, and the applications are then treated as seen for the first time.
  if (const auto data = defaults_.data(stateKey)) {
    if (auto records = decodeState(*data)) records_ = std::move(*records);
  }
  isEnabled_ = showUpdateDots_();
  if (isEnabled_) {
    // The dots stored last time are shown from the first tiles on: the refresh after the first load
    // corrects them, and the tiles are not made a second time just to add them. An application
    // reached through an alias gets its dot from that refresh.
    for (auto it = records_.cbegin(); it != records_.cend(); ++it) {
      // The same choice as in computeIndicators(), TestFlight first. If the two differed, dots
      // would change at the first refresh without any change to the applications.
      if (it->isTestFlight) {
        indicators_.insert(it.key(), Kind::testFlight);
      } else if (it->updatedAt && !it->dismissed) {
        indicators_.insert(it.key(), Kind::recentlyUpdated);
      }
    }
    startObservingLaunches();
  }
}

// The order matters: no further launches are taken in, then the weak pointers held by jobs expire,
// then the empty job waits for one that is already running and still uses this object. Jobs that
// had not started return at their first check.
AppUpdateIndicatorManager::~AppUpdateIndicatorManager() {
  stopObservingLaunches();
  alive_.reset();
  queue_->sync([] {});
  if (sharedInstance == this) sharedInstance = nullptr;
}

AppUpdateIndicatorManager& AppUpdateIndicatorManager::shared() {
  if (!sharedInstance) {
    sharedInstance = new AppUpdateIndicatorManager(
        kit::standardUserDefaults(), [] { return SettingsManager::shared().showUpdateDots(); },
        [] {
          // Read anew on each call, so the list follows the catalogue; tiles inside folders are
          // added to those at the top level.
          const AppManager& catalogue = AppManager::shared();
          QList<AppInfo> tiles = catalogue.apps();
          for (const Folder& folder : catalogue.folders()) tiles += folder.apps;
          return tiles;
        });
  }
  return *sharedInstance;
}

// The queue is serial, so the empty job runs after all those queued before it. Dots they posted to
// the main queue may still be undelivered on return.
void AppUpdateIndicatorManager::waitForQueue() { queue_->sync([] {}); }

// The copy is made on the queue because jobs there change records_; it includes the effect of jobs
// queued earlier.
QHash<QString, AppUpdateIndicatorManager::Record> AppUpdateIndicatorManager::recordsSnapshot() {
  QHash<QString, Record> copy;
  queue_->sync([&] { copy = records_; });
  return copy;
}

// --- Stored state -------------------------------------------------------------------------------

QByteArray AppUpdateIndicatorManager::encodeState(const QHash<QString, Record>& records) {
  QJsonObject top;
  for (auto it = records.cbegin(); it != records.cend(); ++it) {
    const Record& r = it.value();
    QJsonObject o{{QStringLiteral("versionKey"), r.versionKey},
                  {QStringLiteral("installDate"), toReferenceSeconds(r.installDate)},
                  {QStringLiteral("dismissed"), r.dismissed},
                  {QStringLiteral("isTestFlight"), r.isTestFlight},
                  {QStringLiteral("signatureCheckedForVersionKey"), r.signatureCheckedForVersionKey}};
    // Left out when there is no update, which decodeState() reads back as an empty optional.
    if (r.updatedAt) o.insert(QStringLiteral("updatedAt"), toReferenceSeconds(*r.updatedAt));
    top.insert(it.key(), o);
  }
  return QJsonDocument(top).toJson(QJsonDocument::Compact);
}

// All or nothing: one malformed entry rejects the whole state. An empty JSON object is valid and
// gives an empty set of records.
std::optional<QHash<QString, AppUpdateIndicatorManager::Record>> AppUpdateIndicatorManager::decodeState(
    const QByteArray& data) {
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(data, &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
  QHash<QString, Record> records;
  const QJsonObject top = document.object();
  for (auto it = top.constBegin(); it != top.constEnd(); ++it) {
    if (!it.value().isObject()) return std::nullopt;
    const QJsonObject o = it.value().toObject();
    const QJsonValue version = o.value(QStringLiteral("versionKey")), install = o.value(QStringLiteral("installDate")),
                     dismissed = o.value(QStringLiteral("dismissed")), flight = o.value(QStringLiteral("isTestFlight")),
                     checked = o.value(QStringLiteral("signatureCheckedForVersionKey")),
                     updated = o.value(QStringLiteral("updatedAt"));
    // The types are checked first because QJsonValue's conversions turn a wrong type into a
    // default value instead of failing.
    if (!version.isString() || !install.isDouble() || !dismissed.isBool() || !flight.isBool() || !checked.isString()) {
      return std::nullopt;
    }
    // A missing date is allowed, but a present one must be a number; even a JSON null is refused.
    if (!updated.isUndefined() && !updated.isDouble()) return std::nullopt;
    Record r;
    r.versionKey = version.toString();
    r.installDate = fromReferenceSeconds(install.toDouble());
    if (updated.isDouble()) r.updatedAt = fromReferenceSeconds(updated.toDouble());
    r.dismissed = dismissed.toBool();
    r.isTestFlight = flight.toBool();
    r.signatureCheckedForVersionKey = checked.toString();
    records.insert(it.key(), r);
  }
  return records;
}

// Writes the whole set of records each time. It reads records_, so call it from a job on the
// queue.
void AppUpdateIndicatorManager::save() { defaults_.set(stateKey, encodeState(records_)); }

// --- Record rules ---------------------------------------------------------------------------------

QString AppUpdateIndicatorManager::contentPath(const QString& tilePath) {
  // Yields the target of an alias, or the path itself if it is none. Records are keyed by this
  // path, so a tile for an alias and one for the application itself share a record.
  const QString path = QUrl::fromLocalFile(tilePath).toLocalFile();
  return standardized(resolveAliasTargetPath(path).value_or(path));
}

// Joins both versions, so a change in either one changes the key: "2.1" and "2105" give
// "2.1|2105". A missing or non-string value counts as empty, and a bundle without readable
// information gives "|".
QString AppUpdateIndicatorManager::defaultBundleVersionKey(const QString& path) {
  const auto info = readBundleInfo(path);
  const auto text = [&](const char* key) {
    if (!info) return QString();
    const QVariant v = info->value(QString::fromLatin1(key));
    return v.metaType().id() == QMetaType::QString ? v.toString() : QString();
  };
  return text("CFBundleShortVersionString") + u'|' + text("CFBundleVersion");
}

// Takes the later of the two dates: a folder changed at 10:00 with a receipt from 10:05 gives
// 10:05. The receipt is asked separately because rewriting a file deep in a bundle leaves the date
// of the bundle's folder alone. With neither present the result is distantPast(), which
// isNewerDate() rejects.
QDateTime AppUpdateIndicatorManager::defaultBundleChangeDate(const QString& path) {
  std::optional<QDateTime> latest;
  const QFileInfo bundle(path);
  if (bundle.exists()) latest = bundle.lastModified();
  const QFileInfo receipt(QDir(path).filePath(kReceipt));
  if (receipt.exists() && (!latest || receipt.lastModified() > *latest)) latest = receipt.lastModified();
  return latest.value_or(distantPast());
}

// The later of the program's own last launch of the bundle and the start of a process running
// from it: the system keeps no record of uses here.
std::optional<QDateTime> AppUpdateIndicatorManager::defaultLastUsedDate(const QString& path) {
  std::optional<QDateTime> launched = AppLaunchStats::shared().lastLaunchOf(path);
  const std::optional<QDateTime> running = kit::latestProcessStartInside(path);
  if (running && (!launched || *running > *launched)) launched = running;
  return launched;
}

// Tells whether d is a believable date later than r. At 12:00 a date of 12:04 passes and one of
// 12:06 does not. Without r plausibility is enough; a date equal to r is not newer, so an
// unchanged bundle does not get a new dot at each refresh.
bool AppUpdateIndicatorManager::isNewerDate(const QDateTime& d, const QDateTime& now,
                                            const std::optional<QDateTime>& r) {
  if (d > now.addMSecs(qint64(kFutureTolerance * 1000))) return false;
  if (d < earliestPlausibleDate()) return false;
  if (!r) return true;
  return *r < d;
}

bool AppUpdateIndicatorManager::isSystemPath(const QString& path) {
  const QString a = standardized(path);
  // Empty for a path that does not exist; the cleaned path then stands in. Testing both forms also
  // catches a link that leads into the system folder.
  const QString canonical = QFileInfo(path).canonicalFilePath();
  const QString b = canonical.isEmpty() ? a : canonical;
  QStringList roots{QStringLiteral("/System")};
  if (kit::hasBackend()) roots << standardized(kit::paths().system(QStringLiteral("/System")));
  for (const QString& root : roots) {
    for (const QString& p : {a, b}) {
      // The added slash keeps a sibling such as "/SystemTools" from matching "/System".
      if (p == root || p.startsWith(root + u'/')) return true;
    }
  }
  return false;
}

// Brings the record of one bundle path up to date; runs on the queue. The bundle's date is judged
// first and its version second, then use since the update and the system folder can take the dot
// away again.
void AppUpdateIndicatorManager::updateRecord(const QString& p, const QDateTime& now) {
  // noteInstalled() marked this path before its bundle was there. Until it appears the record
  // stays as it is, since probing a missing bundle would overwrite it with empty values.
  if (awaitingBundlePaths_.contains(p)) {
    if (!probes_.fileExists(p)) return;
    awaitingBundlePaths_.remove(p);
  }
  const QString v = probes_.bundleVersionKey(p);
  const QDateTime d = probes_.bundleChangeDate(p);
  const auto existing = records_.constFind(p);
  const bool hasE = existing != records_.cend();
  const Record e = hasE ? *existing : Record{};
  bool tf = hasE && e.isTestFlight;
  QString k = hasE ? e.signatureCheckedForVersionKey : QString();
  std::optional<QDateTime> updatedAt = hasE ? e.updatedAt : std::nullopt;
  bool dismissed = hasE && e.dismissed;
  QDateTime installDate = hasE ? e.installDate : d;
  // The build is checked again only when the version key differs from the one last checked, and
  // the previous answer is kept otherwise.
  if (k != v) {
    tf = probes_.isTestFlightBuild(p);
    k = v;
  }
  if (!hasE) {
    installDate = d;
    dismissed = false;
    updatedAt.reset();
    // On first sight a bundle changed 10 days ago gets a dot and one changed 40 days ago does not.
    // Without the window a first run would mark old applications too.
    if (!tf && isNewerDate(d, now, std::nullopt) && d.secsTo(now) <= qint64(kFirstSightWindow)) updatedAt = d;
  } else {
    const bool same = e.versionKey == v;
    const bool newer = isNewerDate(d, now, e.installDate);
    if (newer) {
      // Keeps the later moment: an update noted at 12:00 stays at 12:00 if the bundle is dated
      // 11:58, but moves to 12:01 if it is dated 12:01. A use before that moment therefore does
      // not dismiss the dot.
      updatedAt = e.updatedAt && *e.updatedAt >= d ? e.updatedAt : std::optional(d);
      installDate = d;
      dismissed = false;
    } else if (!same) {
      // The version changed although the date is no newer, as when a copy with older file dates is
      // put in place. The date cannot tell when that happened, so the current time is taken.
      updatedAt = now;
      dismissed = false;
    }
  }
  if (!tf && updatedAt && !dismissed) {
    // A use at or after the update dismisses the dot: updated at 10:00, used at 10:30 dismisses
    // it, used at 9:00 does not. The probe runs only when a dot is at stake.
    const auto used = probes_.lastUsedDate(p);
    dismissed = used && *used >= *updatedAt;
  }
  // Comes last so that it overrides the rules above: a bundle in the system folder is not marked
  // as recently updated, whatever its date or version.
  if (isSystemPath(p)) {
    updatedAt.reset();
    dismissed = true;
  }
  // The values are matched to the fields of Record by position, so reordering those fields means
  // changing this line.
  records_.insert(p, Record{v, installDate, updatedAt, dismissed, tf, k});
}

// The result is keyed by tile path, not by bundle, so two tiles that lead to one bundle both get
// its dot. Tiles without a record are left out.
QHash<QString, AppUpdateIndicatorManager::Kind> AppUpdateIndicatorManager::computeIndicators() const {
  QHash<QString, Kind> dots;
  for (const QString& tilePath : gridPaths_) {
    const auto content = gridPathToContent_.constFind(tilePath);
    if (content == gridPathToContent_.cend()) continue;
    const auto record = records_.constFind(*content);
    if (record == records_.cend()) continue;
    if (record->isTestFlight) {
      dots.insert(tilePath, Kind::testFlight);
    } else if (record->updatedAt && !record->dismissed) {
      dots.insert(tilePath, Kind::recentlyUpdated);
    }
  }
  return dots;
}

// --- Operations -----------------------------------------------------------------------------------

std::optional<AppUpdateIndicatorManager::Kind> AppUpdateIndicatorManager::indicatorKind(const AppInfo& tile) const {
  // The setting is asked at each call as well, so the dots vanish when it is turned off even if
  // setEnabled() has not been called yet.
  if (!isEnabled_ || !showUpdateDots_() || tile.isEmptyIcon || tile.isFolderTile()) return std::nullopt;
  const auto it = indicators_.constFind(tile.path);
  if (it == indicators_.cend()) return std::nullopt;
  return *it;
}

// Runs on the main queue. A result with a generation is dropped if the counter has moved on, for
// instance 4 arriving when it stands at 5; without one this check is skipped. Equal dots raise no
// signal.
void AppUpdateIndicatorManager::publish(const QHash<QString, Kind>& dots, std::optional<quint64> generation) {
  if (!isEnabled_) return;
  if (generation && *generation != refreshGeneration_) return;
  if (dots == indicators_) return;
  indicators_ = dots;
  emit indicatorsChanged();
}

void AppUpdateIndicatorManager::refresh(const QList<AppInfo>& tiles) {
  if (!isEnabled_) return;
  // The number is taken before the job is queued, so a later refresh() or noteInstalled() makes
  // this one's dots outdated even while it runs.
  const quint64 generation = ++refreshGeneration_;
  const QDateTime now = probes_.now();
  queue_->async([this, alive = std::weak_ptr<bool>(alive_), tiles, generation, now] {
    if (alive.expired()) return;
    QSet<QString> seen;
    QStringList paths;
    QHash<QString, QString> contents;
    for (const AppInfo& tile : tiles) {
      // Several tiles can have the same path; the first is enough, as the dots are looked up by
      // path.
      if (tile.isEmptyIcon || tile.isFolderTile() || seen.contains(tile.path)) continue;
      seen.insert(tile.path);
      const QString content = contentPath(tile.path);
      paths << tile.path;
      contents.insert(tile.path, content);
      updateRecord(content, now);
    }
    gridPaths_ = paths;
    gridPathToContent_ = contents;
    for (auto it = records_.begin(); it != records_.end();) {
      // Drops records whose bundle is gone, whether or not a tile showed it. Awaited paths are
      // spared, because their bundle is not expected to exist yet.
      if (awaitingBundlePaths_.contains(it.key()) || probes_.fileExists(it.key())) {
        ++it;
      } else {
        it = records_.erase(it);
      }
    }
    const auto dots = computeIndicators();
    save();
    kit::mainQueue().async([this, alive, dots, generation] {
      // Checked again because the object can be destroyed between the posting and the running of
      // this block.
      if (!alive.expired()) publish(dots, generation);
    });
  });
}

// Shows the dots of fresh installs at once on the calling thread, then queues the matching change
// to the records so that a later refresh arrives at the same dots.
void AppUpdateIndicatorManager::noteInstalled(const QSet<QString>& given) {
  if (!isEnabled_ || given.isEmpty()) return;
  QList<std::pair<QString, QString>> matches;
  for (const AppInfo& tile : catalogueAppPaths_()) {
    if (tile.isEmptyIcon || tile.isFolderTile()) continue;
    const QString content = contentPath(tile.path);
    // The given paths are compared as plain text, so "." and ".." segments are resolved first. A
    // tile matches by its own path or by the bundle it leads to.
    const QString tileUrlPath = QUrl::fromLocalFile(tile.path).adjusted(QUrl::NormalizePathSegments).toLocalFile();
    const QString contentUrlPath = QUrl::fromLocalFile(content).adjusted(QUrl::NormalizePathSegments).toLocalFile();
    if (given.contains(tileUrlPath) || given.contains(contentUrlPath)) matches << std::pair{tile.path, content};
  }
  QHash<QString, Kind> dots = indicators_;
  for (const auto& [tilePath, content] : matches) {
    // The default lets a tile without a dot pass the test; an existing TestFlight dot is kept.
    if (dots.value(tilePath, Kind::recentlyUpdated) != Kind::testFlight) dots.insert(tilePath, Kind::recentlyUpdated);
  }
  // A refresh already under way may have read the records before this install; raising the counter
  // keeps its dots from replacing the ones set here.
  ++refreshGeneration_;
  if (dots != indicators_) {
    indicators_ = dots;
    emit indicatorsChanged();
  }
  QSet<QString> marked;
  for (const auto& match : matches) marked.insert(match.second);
  // The given paths are marked as well, so an application that has no tile yet still gets a
  // record.
  for (const QString& path : given) marked.insert(standardized(path));
  const QDateTime now = probes_.now();
  queue_->async([this, alive = std::weak_ptr<bool>(alive_), matches, marked, now] {
    if (alive.expired()) return;
    for (const auto& [tilePath, content] : matches) {
      // Adds tiles that the last refresh did not know; otherwise computeIndicators() would leave
      // them out after a launch and their dots would vanish.
      if (!gridPathToContent_.contains(tilePath)) {
        gridPaths_ << tilePath;
        gridPathToContent_.insert(tilePath, content);
      }
    }
    for (const QString& content : marked) {
      const auto old = records_.constFind(content);
      if (old != records_.cend() && old->isTestFlight) continue;
      Record r;
      r.versionKey = old != records_.cend() ? old->versionKey : QString();
      r.signatureCheckedForVersionKey = old != records_.cend() ? old->signatureCheckedForVersionKey : QString();
      // The old version and date are kept, or distantPast() is used, so that the next refresh
      // still sees the new bundle as a change and fills in its real values.
      r.installDate = old != records_.cend() ? old->installDate : distantPast();
      r.updatedAt = now;
      records_.insert(content, r);
      // Keeps the record from being erased or overwritten by a refresh that runs before the bundle
      // is in place.
      if (!probes_.fileExists(content)) awaitingBundlePaths_.insert(content);
    }
    save();
  });
}

// Finds the records a launch concerns, for the given path and for its alias target. A path inside
// a bundle counts, so "/Applications/A.app/Contents/MacOS/a" matches "/Applications/A.app", and so
// does a record that lies inside the launched path.
QSet<QString> AppUpdateIndicatorManager::matchingKeys(const QString& launched) const {
  const QString s = standardized(launched);
  const QString r = contentPath(s);
  QSet<QString> keys;
  for (auto it = records_.cbegin(); it != records_.cend(); ++it) {
    const QString k = standardized(it.key());
    if (k == s || k == r || s.startsWith(k + u'/') || r.startsWith(k + u'/') || k.startsWith(s + u'/') ||
        k.startsWith(r + u'/')) {
      keys.insert(it.key());
    }
  }
  for (auto it = gridPathToContent_.cbegin(); it != gridPathToContent_.cend(); ++it) {
    const QString tile = standardized(it.key());
    // Adds the bundle behind a tile launched by its own path. Such a key may have no record, which
    // is why noteLaunch() checks its lookup.
    if (tile == s || tile == r) keys.insert(it.value());
  }
  return keys;
}

// After a change on the queue: saves, and publishes the dots without a generation check.
void AppUpdateIndicatorManager::saveAndPublish(const std::weak_ptr<bool>& alive) {
  save();
  const auto dots = computeIndicators();
  kit::mainQueue().async([this, alive, dots] {
    if (!alive.expired()) publish(dots, std::nullopt);
  });
}

void AppUpdateIndicatorManager::noteLaunch(const QString& path) {
  if (!isEnabled_ || path.isEmpty()) return;
  queue_->async([this, alive = std::weak_ptr<bool>(alive_), path] {
    if (alive.expired()) return;
    bool changed = false;
    for (const QString& key : matchingKeys(path)) {
      const auto it = records_.find(key);
      // A launch does not dismiss TestFlight dots, and records already dismissed cause no further
      // save.
      if (it == records_.end() || it->isTestFlight || it->dismissed) continue;
      it->dismissed = true;
      changed = true;
    }
    if (changed) saveAndPublish(alive);
  });
}

// Catches uses that arrived through no launch notification, by the same comparison as in
// updateRecord(). Only records whose update is still undismissed are probed.
void AppUpdateIndicatorManager::refreshLastUsedDates() {
  if (!isEnabled_) return;
  queue_->async([this, alive = std::weak_ptr<bool>(alive_)] {
    if (alive.expired()) return;
    bool changed = false;
    for (auto it = records_.begin(); it != records_.end(); ++it) {
      if (it->isTestFlight || !it->updatedAt || it->dismissed) continue;
      const auto used = probes_.lastUsedDate(it.key());
      if (used && *used >= *it->updatedAt) {
        it->dismissed = true;
        changed = true;
      }
    }
    if (changed) saveAndPublish(alive);
  });
}

void AppUpdateIndicatorManager::startObservingLaunches() {
  // Keeps a second call from registering another observer, which would handle each launch twice.
  if (launchObserver_) return;
  launchObserver_ = kit::notificationCenter().addObserver(
      kit::kWorkspaceDidLaunchApplicationNotification,
      [this, alive = std::weak_ptr<bool>(alive_)](const kit::Notification& note) {
        if (alive.expired()) return;
        const QVariantMap app = note.userInfo.value(kit::kWorkspaceApplicationKey).toMap();
        const QUrl bundle = app.value(QStringLiteral("bundleURL")).toUrl();
        // A notification without a bundle address gives an invalid URL and is ignored.
        if (bundle.isValid() && bundle.isLocalFile()) noteLaunch(bundle.toLocalFile());
      });
}

void AppUpdateIndicatorManager::stopObservingLaunches() {
  if (!launchObserver_) return;
  // The notification centre is reached only while a backend exists. The token is dropped in either
  // case, so that observation can start again later.
  if (kit::hasBackend()) kit::notificationCenter().removeObserver(*launchObserver_);
  launchObserver_.reset();
}

void AppUpdateIndicatorManager::setEnabled(bool enabled) {
  // Set before refresh(), which returns at once while disabled. When turning off, it also makes
  // publish() discard results still on their way.
  isEnabled_ = enabled;
  if (enabled) {
    startObservingLaunches();
    refresh(catalogueAppPaths());
  } else {
    stopObservingLaunches();
    // Only the shown dots are cleared; the records stay, so enabling again continues from them. No
    // signal is sent if nothing was shown.
    if (!indicators_.isEmpty()) {
      indicators_.clear();
      emit indicatorsChanged();
    }
  }
}
