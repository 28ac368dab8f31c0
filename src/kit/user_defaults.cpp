/*
 * Holds one domain's values in memory over a property-list file and converts them on reading. The
 * readers go through object, which looks in the stored values and then in the registered defaults.
 * A change goes through set, which normalises it, marks the domain dirty and queues a turn of the
 * main queue; there writeIfNeeded hands a copy of all stored values to the Writer's thread. One
 * mutex guards the values and flags, a second the Writer's state; where both are needed, the
 * domain's is taken first.
 */
#include "kit/user_defaults.h"

#include "kit/backend.h"
#include "kit/main_queue.h"
#include "kit/pending_writes.h"
#include "kit/property_list.h"
#include "kit/session_log_sink.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <thread>

namespace kit {
namespace {

// Bool is left out on purpose: a stored Boolean must stay distinct from the integers 0 and 1.
bool isIntegerType(const QVariant& v) {
  switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
      return true;
    default:
      return false;
  }
}

bool isRealType(const QVariant& v) {
  const int id = v.metaType().id();
  return id == QMetaType::Double || id == QMetaType::Float;
}

bool isBoolType(const QVariant& v) { return v.metaType().id() == QMetaType::Bool; }
bool isStringType(const QVariant& v) { return v.metaType().id() == QMetaType::QString; }

// The leading integer of a string, as the platform's numeric string readers take it.
qint64 leadingInteger(const QString& text) {
  const QString s = text.trimmed();
  int i = 0;
  if (i < s.size() && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))) ++i;
  while (i < s.size() && s[i].isDigit()) ++i;
  bool ok = false;
  // "12abc" gives 12 and "7.5" gives 7. Text without a leading number, a lone sign or a number
  // beyond 64 bits fails the conversion and gives 0.
  const qint64 v = s.left(i).toLongLong(&ok);
  return ok ? v : 0;
}

double leadingDouble(const QString& text) {
  const QByteArray s = text.trimmed().toUtf8();
  return std::strtod(s.constData(), nullptr);
}

// Works down through arrays and dictionaries. An invalid result means there is nothing to store:
// set then removes the key, and a container leaves the item out, so an array can come out shorter
// than it went in.
QVariant normalise(const QVariant& value) {
  if (!value.isValid()) return {};
  if (isIntegerType(value)) return QVariant(value.toLongLong());
  if (isRealType(value)) return QVariant(value.toDouble());
  switch (value.metaType().id()) {
    case QMetaType::Bool:
    case QMetaType::QString:
    case QMetaType::QByteArray:
      return value;
    case QMetaType::QDateTime:
      return QVariant(value.toDateTime().toUTC());
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
      QVariantList out;
      for (const QVariant& item : value.toList()) {
        QVariant n = normalise(item);
        if (n.isValid()) out.append(n);
      }
      return QVariant(out);
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
      QVariantMap out;
      const QVariantMap in = value.toMap();
      for (auto it = in.cbegin(); it != in.cend(); ++it) {
        QVariant n = normalise(it.value());
        if (n.isValid()) out.insert(it.key(), n);
      }
      return QVariant(out);
    }
    default:
      // Other types survive only as text, a QUrl for example; what has no text form is dropped.
      if (value.canConvert<QString>()) return QVariant(value.toString());
      return {};
  }
}

}  // namespace

// Writes the latest values handed over, one write at a time, on its own thread: values handed over
// while a write runs make one more write, of the newest.
class UserDefaults::Writer {
 public:
  Writer(QString filePath, PendingWrites* writes) : filePath_(std::move(filePath)), writes_(writes) {}
  ~Writer() {
    {
      // Set under the mutex so that the thread cannot miss it between testing its condition and
      // falling asleep. The join below still lets the newest submission reach the disk, because
      // run stops only when nothing is outstanding.
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
  }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  // Overwrites values that still wait, which loses nothing, since each submission carries the
  // whole domain. The thread is started by the first submission, so a domain that never changes
  // has none.
  void submit(QVariantMap values) {
    std::lock_guard lock(mutex_);
    pending_ = std::move(values);
    ++submitted_;
    // Pending until the writer has caught up with every submission.
    if (writes_ && !ticket_) ticket_ = writes_->begin();
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    changed_.notify_all();
  }

  // Waits for every write handed over so far; whether the last one succeeded.
  bool wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return written_ == submitted_; });
    return lastSucceeded_;
  }

  // False while a write is outstanding, as its outcome is not known yet.
  bool lastFailed() {
    std::lock_guard lock(mutex_);
    return written_ == submitted_ && !lastSucceeded_;
  }

 private:
  void run() {
    std::unique_lock lock(mutex_);
    while (true) {
      changed_.wait(lock, [this] { return stopping_ || written_ != submitted_; });
      if (written_ == submitted_) return;  // stopping, with nothing left to write
      // Remembers which submission this write covers. If submission 1 is being written when 2 and
      // 3 arrive, written_ becomes 1, which differs from 3, and the next round writes the values
      // of 3 and sets written_ to 3.
      const quint64 generation = submitted_;
      const QVariantMap values = std::move(pending_);
      pending_.clear();
      // The disk work runs unlocked; otherwise submit, called with the domain's mutex held, would
      // make readers and setters wait for the disk.
      lock.unlock();
      QString error;
      const bool ok = writePropertyListFile(filePath_, QVariant(values), PropertyListFormat::Xml, &error);
      if (!ok) reportToSessionLog(QStringLiteral("USER DEFAULTS: Could not write %1: %2").arg(filePath_, error));
      lock.lock();
      written_ = generation;
      lastSucceeded_ = ok;
      // Kept while a newer submission waits. A failed write releases it as well, so a bad disk
      // does not leave the ticket pending.
      if (written_ == submitted_) ticket_.reset();
      changed_.notify_all();
    }
  }

  const QString filePath_;
  PendingWrites* const writes_;
  PendingWrites::Ticket ticket_;
  std::mutex mutex_;
  std::condition_variable changed_;
  QVariantMap pending_;
  quint64 submitted_ = 0;
  quint64 written_ = 0;
  bool lastSucceeded_ = true;
  bool stopping_ = false;
  std::thread thread_;
};

UserDefaults::UserDefaults(QString domain, QString filePath, MainQueue* mainQueue, PendingWrites* writes)
    : domain_(std::move(domain)), filePath_(std::move(filePath)), mainQueue_(mainQueue),
      alive_(std::make_shared<bool>(true)), writes_(writes) {
  load();
  // Changes held for the main queue's next turn are handed over at the end of the process, which
  // that turn may never reach.
  if (writes_ && !filePath_.isEmpty()) {
    handOver_ = writes_->addHandOver([this] {
      std::lock_guard lock(mutex_);
      writeIfNeeded();
    });
  }
}

UserDefaults::~UserDefaults() {
  // The order matters. The hand-over goes first because its callback uses this object, then the
  // remaining changes are written while the writer still exists, then the flag stops turns still
  // queued, and last the writer's thread is joined.
  handOver_.reset();
  synchronize();
  *alive_ = false;
  writer_.reset();
}

MainQueue& UserDefaults::queue() const { return mainQueue_ ? *mainQueue_ : backend().mainQueue(); }

// Starts from empty values and fills them only when the file's root is a dictionary. A missing
// file is an ordinary first start and leaves writing enabled. Registered defaults are not touched.
void UserDefaults::load() {
  // A write still running would land after the reading and undo it.
  if (writer_) writer_->wait();
  std::lock_guard lock(mutex_);
  ++reloads_;
  values_.clear();
  dirty_ = false;
  // Decided anew at each reading, so a reload can enable writing again once the file is readable.
  writesDisabled_ = false;
  if (filePath_.isEmpty() || !QFileInfo::exists(filePath_)) return;
  QFile file(filePath_);
  if (!file.open(QIODevice::ReadOnly)) {
    // Present but not readable: leave it alone and never write over it.
    writesDisabled_ = true;
    reportToSessionLog(QStringLiteral("USER DEFAULTS: Could not open %1 (%2); starting on defaults, changes are not saved")
                           .arg(filePath_, file.errorString()));
    return;
  }
  QString error;
  const std::optional<QVariant> root = parsePropertyList(file.readAll(), &error);
  file.close();
  if (root && root->metaType().id() == QMetaType::QVariantMap) {
    values_ = root->toMap();
    return;
  }
  // Keep the unreadable file for the user, out of the way of the next write.
  const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  QString target = filePath_ + QStringLiteral(".unreadable-") + stamp;
  // A second file moved aside within the same second gets the ending "-2", the next one "-3", so
  // no earlier copy is in the way.
  for (int n = 2; QFileInfo::exists(target); ++n) {
    target = filePath_ + QStringLiteral(".unreadable-") + stamp + QStringLiteral("-%1").arg(n);
  }
  const QString why = root ? QStringLiteral("not a dictionary") : error;
  if (file.rename(target)) {
    quarantinedFile_ = target;
    reportToSessionLog(QStringLiteral("USER DEFAULTS: %1 could not be parsed (%2); kept as %3, starting on defaults")
                           .arg(filePath_, why, target));
  } else {
    // Still in the way of the next write, and the user's only copy: leave it and never write over it.
    writesDisabled_ = true;
    reportToSessionLog(QStringLiteral("USER DEFAULTS: %1 could not be parsed (%2) nor moved aside to %3 (%4); starting "
                                      "on defaults, changes are not saved")
                           .arg(filePath_, why, target, file.errorString()));
  }
}

void UserDefaults::reload() { load(); }

QVariant UserDefaults::object(const QString& key) const {
  std::lock_guard lock(mutex_);
  auto it = values_.constFind(key);
  if (it != values_.cend()) return it.value();
  return registered_.value(key);
}

QVariantMap UserDefaults::dictionaryRepresentation() const {
  std::lock_guard lock(mutex_);
  return values_;
}

bool UserDefaults::boolValue(const QString& key) const {
  const QVariant v = object(key);
  if (isBoolType(v)) return v.toBool();
  if (isIntegerType(v)) return v.toLongLong() != 0;
  if (isRealType(v)) return v.toDouble() != 0.0;
  if (isStringType(v)) {
    const QString s = v.toString().trimmed();
    if (s.compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0) return true;
    if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
    // Only the leading integer counts: "2" is true, but "0.5" is false, although the number 0.5 is
    // true.
    return leadingInteger(s) != 0;
  }
  return false;
}

qint64 UserDefaults::integer(const QString& key) const {
  const QVariant v = object(key);
  if (isBoolType(v)) return v.toBool() ? 1 : 0;
  if (isIntegerType(v)) return v.toLongLong();
  if (isRealType(v)) {
    const double d = v.toDouble();
    if (!std::isfinite(d)) return 0;
    // The bounds lie just inside the 64-bit range, which ends near 9.22e18, because casting a
    // larger double is undefined. 7.9 becomes 7 and -7.9 becomes -7.
    return static_cast<qint64>(std::trunc(std::clamp(d, -9.2e18, 9.2e18)));
  }
  if (isStringType(v)) return leadingInteger(v.toString());
  return 0;
}

double UserDefaults::doubleValue(const QString& key) const {
  const QVariant v = object(key);
  if (isBoolType(v)) return v.toBool() ? 1.0 : 0.0;
  if (isIntegerType(v) || isRealType(v)) return v.toDouble();
  if (isStringType(v)) return leadingDouble(v.toString());
  return 0.0;
}

std::optional<QString> UserDefaults::string(const QString& key) const {
  const QVariant v = object(key);
  if (isStringType(v)) return v.toString();
  if (isBoolType(v)) return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
  if (isIntegerType(v)) return QString::number(v.toLongLong());
  // The shortest text that reads back as the same double: 0.1 gives "0.1".
  if (isRealType(v)) return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
  return std::nullopt;
}

std::optional<QByteArray> UserDefaults::data(const QString& key) const {
  const QVariant v = object(key);
  if (v.metaType().id() == QMetaType::QByteArray) return v.toByteArray();
  return std::nullopt;
}

std::optional<QVariantList> UserDefaults::array(const QString& key) const {
  const QVariant v = object(key);
  // A QStringList passed to set is found here too, as normalise stored it as a QVariantList.
  if (v.metaType().id() == QMetaType::QVariantList) return v.toList();
  return std::nullopt;
}

std::optional<QStringList> UserDefaults::stringArray(const QString& key) const {
  const auto list = array(key);
  if (!list) return std::nullopt;
  QStringList out;
  for (const QVariant& item : *list) {
    // One item of another type voids the whole result, while an empty array gives an empty list.
    if (!isStringType(item)) return std::nullopt;
    out.append(item.toString());
  }
  return out;
}

std::optional<QVariantMap> UserDefaults::dictionary(const QString& key) const {
  const QVariant v = object(key);
  if (v.metaType().id() == QMetaType::QVariantMap) return v.toMap();
  return std::nullopt;
}

std::optional<bool> UserDefaults::asBool(const QVariant& v) {
  if (isBoolType(v)) return v.toBool();
  if (isIntegerType(v)) {
    const qint64 n = v.toLongLong();
    // 2 gives no value here, whereas boolValue takes it as true.
    if (n == 0 || n == 1) return n == 1;
  }
  if (isRealType(v)) {
    const double d = v.toDouble();
    if (d == 0.0 || d == 1.0) return d == 1.0;
  }
  return std::nullopt;
}

std::optional<qint64> UserDefaults::asInteger(const QVariant& v) {
  if (isIntegerType(v)) return v.toLongLong();
  if (isBoolType(v)) return v.toBool() ? 1 : 0;
  if (isRealType(v)) {
    const double d = v.toDouble();
    // 7.0 gives 7; 7.5, infinity and NaN give nothing. The size limit keeps the cast within range.
    if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < 9.2e18) return static_cast<qint64>(d);
  }
  return std::nullopt;
}

std::optional<double> UserDefaults::asDouble(const QVariant& v) {
  if (isRealType(v)) return v.toDouble();
  if (isIntegerType(v)) {
    const qint64 n = v.toLongLong();
    const double d = static_cast<double>(n);
    // Casting back shows whether the double holds the integer exactly: 9007199254740993 turns into
    // 9007199254740992 and so gives nothing.
    if (static_cast<qint64>(d) == n) return d;
    return std::nullopt;
  }
  if (isBoolType(v)) return v.toBool() ? 1.0 : 0.0;
  return std::nullopt;
}

std::optional<QString> UserDefaults::asString(const QVariant& v) {
  if (isStringType(v)) return v.toString();
  return std::nullopt;
}

// Setting an equal value still counts as a change, schedules a write and calls the handler, which
// receives the normalised value, or an invalid one after a removal.
void UserDefaults::set(const QString& key, const QVariant& value) {
  const QVariant stored = normalise(value);
  ChangeHandler handler;
  {
    std::lock_guard lock(mutex_);
    if (stored.isValid()) {
      values_.insert(key, stored);
    } else {
      values_.remove(key);
    }
    ++changeCounts_[key];
    dirty_ = true;
    // Copied under the lock and called after its release, so a slow handler does not hold up other
    // threads, and replacing the handler meanwhile does not disturb the call.
    handler = changeHandler_;
  }
  scheduleWrite();
  if (handler) handler(key, stored);
}

void UserDefaults::remove(const QString& key) { set(key, QVariant()); }

void UserDefaults::registerDefaults(const QVariantMap& defaults) {
  std::lock_guard lock(mutex_);
  for (auto it = defaults.cbegin(); it != defaults.cend(); ++it) {
    registered_.insert(it.key(), normalise(it.value()));
    // Counted because object falls back on these values. The domain is not marked dirty, since
    // registered defaults are never written to the file.
    ++changeCounts_[it.key()];
  }
}

quint64 UserDefaults::changeCount(const QString& key) const {
  std::lock_guard lock(mutex_);
  // After the constructor's load and two sets of a key this is 3, and 1 for an untouched key; a
  // reload makes them 4 and 2.
  return reloads_ + changeCounts_.value(key);
}

void UserDefaults::setChangeHandler(ChangeHandler handler) {
  std::lock_guard lock(mutex_);
  changeHandler_ = std::move(handler);
}

void UserDefaults::scheduleWrite() {
  if (filePath_.isEmpty()) return;
  {
    std::lock_guard lock(mutex_);
    // The first change queues the turn, and later ones before it runs rely on that turn, which
    // writes the values as they are by then.
    if (writeScheduled_) return;
    writeScheduled_ = true;
  }
  std::weak_ptr<bool> alive = alive_;
  queue().async([this, alive] {
    auto a = alive.lock();
    if (!a || !*a) return;
    std::lock_guard lock(mutex_);
    writeScheduled_ = false;
    writeIfNeeded();
  });
}

// Call with mutex_ held, as it reads and changes the flags and values.
void UserDefaults::writeIfNeeded() {
  if (writesDisabled_ || filePath_.isEmpty()) return;
  // Unchanged values are submitted again only when the last write failed; without this a failed
  // write would wait for the next change.
  if (!dirty_ && !(writer_ && writer_->lastFailed())) return;
  if (!writer_) writer_ = std::make_unique<Writer>(filePath_, writes_);
  writer_->submit(values_);
  // Cleared at the hand-over, not on success; the writer keeps track of a failure.
  dirty_ = false;
}

bool UserDefaults::synchronize() {
  {
    std::lock_guard lock(mutex_);
    // Lets the next change queue a fresh turn. The one already queued still runs, and does nothing
    // if it finds no changes and no failed write.
    writeScheduled_ = false;
    if (writesDisabled_) return false;
    writeIfNeeded();
  }
  // Waits with mutex_ released, so other threads can read and set values during the write. Without
  // a writer nothing was ever handed over, which counts as success, as for a domain kept only in
  // memory.
  return writer_ ? writer_->wait() : true;
}

}  // namespace kit
