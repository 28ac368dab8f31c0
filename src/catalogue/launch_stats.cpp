/*
 * Turns launches into decaying scores, saves them as JSON and publishes the applications in score
 * order. A launch is queued, added to the loaded entries, and then leads to a delayed save and a
 * new ranking, which is handed to the main thread. The entries and the load and save flags are
 * touched only on the serial queue, so they need no lock; work that uses the entries must first
 * make sure the file was loaded. A file that cannot be understood is set aside rather than
 * overwritten.
 */
#include "catalogue/launch_stats.h"

#include "catalogue/app_bundle.h"
#include "diagnostics/log_manager.h"
#include "kit/atomic_file.h"
#include "kit/application.h"
#include "kit/backend.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <algorithm>
#include <cmath>

namespace {

void log(const QString& line) { LogManager::shared().log(line); }

double secondsSince1970(const QDateTime& date) { return date.toMSecsSinceEpoch() / 1000.0; }

// Rounds instead of truncating, because a product such as 1.001 * 1000 may land just below the
// whole millisecond and would lose one on each round trip.
QDateTime dateFromSeconds1970(double seconds) {
  return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(seconds * 1000.0)), Qt::UTC);
}

// A free name next to `path` for a file that could not be read.
QString asideName(const QString& path) {
  const QFileInfo info(path);
  const QString stem = info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral("-unreadable-") +
                       kit::clock().now().toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  QString candidate = stem + QStringLiteral(".json");
  // The stamp has whole seconds, so a second failure within one second needs the suffix: "-2",
  // then "-3".
  for (int n = 2; QFileInfo::exists(candidate); ++n) candidate = stem + QStringLiteral("-%1.json").arg(n);
  return candidate;
}

}  // namespace

AppLaunchStats& AppLaunchStats::shared() {
  // Never deleted, so the destructor does not run at exit; the last save depends on the
  // termination notification.
  static AppLaunchStats* instance = [] {
    const QString folder = kit::paths().applicationSupport;
    return new AppLaunchStats(folder.isEmpty() ? QString() : folder + QStringLiteral("/LaunchStats.json"));
  }();
  return *instance;
}

AppLaunchStats::AppLaunchStats(QString filePath)
    : filePath_(std::move(filePath)),
      queue_(QStringLiteral("Tilefold.AppLaunchStats"), kit::DispatchQueue::Kind::Serial,
             kit::QualityOfService::Utility) {}

AppLaunchStats::~AppLaunchStats() {
  if (terminateObserver_ && kit::hasBackend()) kit::notificationCenter().removeObserver(terminateObserver_);
  // The queue is serial, so this empty block returns only after everything queued earlier has run.
  // Destroying the object from its own queue would therefore wait forever.
  queue_.sync([] {});  // no queued block may outlive the statistics
}

void AppLaunchStats::start() {
  queue_.async([this] { load(); });
  if (!terminateObserver_) {
    terminateObserver_ = kit::notificationCenter().addObserver(kit::AppNotification::willTerminate,
                                                               [this](const kit::Notification&) { saveNow(); });
  }
}

void AppLaunchStats::recordLaunch(const QUrl& applicationURL) {
  // Taken before queueing, so that time spent waiting in the queue does not shift the launch.
  const QDateTime now = kit::clock().now();
  queue_.async([this, applicationURL, now] {
    ensureLoaded();
    const QString path = applicationURL.toLocalFile();
    // A bundle without an identifier is counted under its path.
    const QString key = bundleIdentifierAt(path).value_or(path);
    Entry entry = entries_.value(key, Entry{0, now, path});
    // The old score is first brought down to the present: 4 points from 30 days ago become 2, and
    // this launch makes 3. A new entry starts at 0 and gets 1.
    entry.score = decayedScore(entry, now) + 1;
    entry.lastLaunch = now;
    // Refreshed at each launch, so an application that was moved keeps its score under the same
    // identifier.
    entry.path = path;
    entries_.insert(key, entry);
    prune(now);
    isDirty_ = true;
    scheduleSave();
    recomputeRanking(launchRankingDelaySeconds);
  });
}

std::optional<QDateTime> AppLaunchStats::lastLaunchOf(const QString& bundlePath) {
  const QString wanted = QDir::cleanPath(bundlePath);
  std::optional<QDateTime> latest;
  queue_.sync([&] {
    ensureLoaded();
    for (const Entry& entry : std::as_const(entries_)) {
      // Several keys can share one path, for instance after a bundle's identifier changed, so the
      // latest date is taken. Cleaning both paths makes a trailing slash irrelevant.
      if (QDir::cleanPath(entry.path) == wanted && (!latest || entry.lastLaunch > *latest)) latest = entry.lastLaunch;
    }
  });
  return latest;
}

void AppLaunchStats::removeEntry(const QString& key) {
  queue_.async([this, key] {
    ensureLoaded();
    if (entries_.remove(key) == 0) return;
    isDirty_ = true;
    scheduleSave();
    recomputeRanking(0);
  });
}

void AppLaunchStats::saveNow() {
  queue_.sync([this] { save(); });
}

double AppLaunchStats::decayedScore(const Entry& entry, const QDateTime& now) {
  // A last launch in the future, as after the clock was set back, counts as no time passed;
  // otherwise the score would grow.
  const double elapsed = std::max(0.0, entry.lastLaunch.msecsTo(now) / 1000.0);
  return entry.score * std::pow(2.0, -elapsed / halfLifeSeconds);
}

QStringList AppLaunchStats::rankingOrder(const QHash<QString, Entry>& entries, const QDateTime& now) {
  struct Ranked {
    QString key;
    double score;
    QDateTime lastLaunch;
  };
  std::vector<Ranked> ranked;
  ranked.reserve(entries.size());
  for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
    ranked.push_back({it.key(), decayedScore(it.value(), now), it.value().lastLaunch});
  }
  std::sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
    if (a.score != b.score) return a.score > b.score;
    if (a.lastLaunch != b.lastLaunch) return a.lastLaunch > b.lastLaunch;
    return a.key < b.key;  // only so that equal entries keep one order from run to run
  });
  QStringList keys;
  keys.reserve(static_cast<qsizetype>(ranked.size()));
  for (const Ranked& r : ranked) keys << r.key;
  return keys;
}

QByteArray AppLaunchStats::encode(const QHash<QString, Entry>& entries) {
  QJsonObject root;
  for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
    root.insert(it.key(), QJsonObject{{QStringLiteral("score"), it.value().score},
                                      {QStringLiteral("lastLaunch"), secondsSince1970(it.value().lastLaunch)},
                                      {QStringLiteral("path"), it.value().path}});
  }
  return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

// All or nothing: one malformed entry rejects the whole file, so that the caller sets it aside
// instead of saving over it with a part. An empty object is valid and gives no entries.
std::optional<QHash<QString, AppLaunchStats::Entry>> AppLaunchStats::decode(const QByteArray& json) {
  const QJsonDocument doc = QJsonDocument::fromJson(json);
  if (!doc.isObject()) return std::nullopt;
  QHash<QString, Entry> out;
  const QJsonObject root = doc.object();
  for (auto it = root.constBegin(); it != root.constEnd(); ++it) {
    if (!it.value().isObject()) return std::nullopt;
    const QJsonObject o = it.value().toObject();
    const QJsonValue score = o.value(QStringLiteral("score"));
    const QJsonValue last = o.value(QStringLiteral("lastLaunch"));
    const QJsonValue path = o.value(QStringLiteral("path"));
    if (!score.isDouble() || !last.isDouble() || !path.isString()) return std::nullopt;
    out.insert(it.key(), Entry{score.toDouble(), dateFromSeconds1970(last.toDouble()), path.toString()});
  }
  return out;
}

void AppLaunchStats::load() {
  if (isLoaded_) return;
  ensureLoaded();
  recomputeRanking(0);
}

void AppLaunchStats::ensureLoaded() {
  if (isLoaded_) return;
  // Set before reading, so a failed read is not tried again and a later call cannot replace
  // entries recorded since.
  isLoaded_ = true;
  if (filePath_.isEmpty() || !QFileInfo::exists(filePath_)) return;
  QFile file(filePath_);
  std::optional<QHash<QString, Entry>> decoded;
  // A file that cannot be opened leaves this empty and is handled like a damaged one.
  if (file.open(QIODevice::ReadOnly)) decoded = decode(file.readAll());
  file.close();
  if (decoded) {
    entries_ = *decoded;
    return;
  }
  // The next save would replace the file; keep the user's data where it can be recovered.
  const QString aside = asideName(filePath_);
  // After the rename the path is free, and saving starts afresh there from no entries.
  if (QFile::rename(filePath_, aside)) {
    log(QStringLiteral("AppLaunchStats: could not read %1; kept it as %2").arg(filePath_, aside));
  } else {
    fileIsProtected_ = true;
    log(QStringLiteral("AppLaunchStats: could not read %1 nor move it aside; it will not be overwritten")
            .arg(filePath_));
  }
}

void AppLaunchStats::recomputeRanking(double delay) {
  // One time for both sorting and scores, so that the published scores agree with their order.
  const QDateTime now = kit::clock().now();
  QList<RankedApp> list;
  for (const QString& key : rankingOrder(entries_, now)) {
    const auto it = entries_.constFind(key);
    if (it == entries_.cend()) continue;
    list.append(RankedApp{key, it->path, decayedScore(*it, now)});
  }
  QPointer<AppLaunchStats> self(this);
  auto publish = [self, list] {
    // Runs on the main thread, where the ranking lives. The comparison includes scores, so a
    // changed score signals even when the order stays.
    if (!self || list == self->ranking_) return;
    self->ranking_ = list;
    emit self->rankingChanged();
  };
  if (delay <= 0) {
    kit::mainQueue().async(publish);
  } else {
    kit::mainQueue().after(delay, publish);
  }
}

void AppLaunchStats::prune(const QDateTime& now) {
  if (entries_.size() <= maxEntries) return;
  const QStringList order = rankingOrder(entries_, now);
  // With 301 entries, only the last in the ranking goes.
  for (qsizetype i = maxEntries; i < order.size(); ++i) entries_.remove(order[i]);
}

void AppLaunchStats::scheduleSave() {
  // Changes made while a save is pending share that one write.
  if (isSaveScheduled_) return;
  isSaveScheduled_ = true;
  QPointer<AppLaunchStats> self(this);
  kit::mainQueue().after(saveDelaySeconds, [self] {
    if (!self) return;
    // The plain pointer holds because the destructor drains the queue; this relies on the object
    // being destroyed on the main thread, where the check above ran.
    self->queue_.async([s = self.data()] {
      // Cleared before saving, so that after a failed write the next change can schedule another
      // attempt.
      s->isSaveScheduled_ = false;
      s->save();
    });
  });
}

void AppLaunchStats::save() {
  if (!isDirty_ || filePath_.isEmpty() || fileIsProtected_) return;
  if (const auto error = kit::writeFileAtomically(filePath_, encode(entries_))) {
    log(QStringLiteral("AppLaunchStats: saving failed: %1").arg(*error));
    return;
  }
  // Only a write that reached the disk ends the pending state; otherwise the termination save
  // tries again.
  isDirty_ = false;
}
