/*
 * Publishes launcher properties as D-Bus signals and turns incoming ones back into typed fields.
 * Outgoing changes are merged into the entry's own state, converted to a map with only the set
 * fields, and sent through a bus object. Incoming signals go from the bus's single handler to the
 * entry, which checks the URI, parses the map once and calls its observers. The bus is listened to
 * only while the entry has an observer, and the session and in-memory buses are interchangeable
 * behind one interface.
 */
#include "kit/launcher_entry.h"

#include <QCryptographicHash>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusArgument>
#include <QObject>
#include <QPointer>
#include <algorithm>
#include <cmath>
#include <limits>

namespace kit {

namespace {

const QString kInterface = QStringLiteral("com.canonical.Unity.LauncherEntry");
const QString kSignal = QStringLiteral("Update");
// Writing and reading use the same key constants, so the two directions cannot drift apart in
// spelling.
const QString kCount = QStringLiteral("count");
const QString kCountVisible = QStringLiteral("count-visible");
const QString kProgress = QStringLiteral("progress");
const QString kProgressVisible = QStringLiteral("progress-visible");
const QString kUrgent = QStringLiteral("urgent");
const QString kQuicklist = QStringLiteral("quicklist");

// A D-Bus variant arrives wrapped; anything else is taken as it is.
QVariant unwrapped(QVariant value) {
  // A loop rather than a single step, because a variant may itself hold another variant.
  while (value.canConvert<QDBusVariant>() && value.metaType() == QMetaType::fromType<QDBusVariant>()) {
    value = value.value<QDBusVariant>().variant();
  }
  return value;
}

// Decides by the stored type and not by convertibility, since QVariant would also turn the text
// "3" into a number. A double counts when it has no fraction: 3.0 gives 3, while 2.5 gives none.
std::optional<qint64> wholeNumber(const QVariant& raw) {
  const QVariant value = unwrapped(raw);
  switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::Long:
    case QMetaType::LongLong:
      return value.toLongLong();
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
      const qulonglong u = value.toULongLong();
      // Checked before the cast, because a value above 2^63 - 1 would come out negative.
      if (u > static_cast<qulonglong>(std::numeric_limits<qint64>::max())) return std::nullopt;
      return static_cast<qint64>(u);
    }
    case QMetaType::Double:
    case QMetaType::Float: {
      const double d = value.toDouble();
      // 2^63 itself is out of range; every double below it converts exactly.
      if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) >= 9.2233720368547758e18) return std::nullopt;
      return static_cast<qint64>(d);
    }
    default:
      return std::nullopt;
  }
}

// Only a real boolean counts; an integer 1 gives none rather than true.
std::optional<bool> flag(const QVariant& raw) {
  const QVariant value = unwrapped(raw);
  if (value.metaType().id() != QMetaType::Bool) return std::nullopt;
  return value.toBool();
}

// Integers are accepted too, so a progress sent as 1 reads as 1.0. The range is not limited here:
// 1.5 comes through as 1.5.
std::optional<double> finiteNumber(const QVariant& raw) {
  const QVariant value = unwrapped(raw);
  switch (value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: {
      const double d = value.toDouble();
      if (!std::isfinite(d)) return std::nullopt;
      return d;
    }
    default:
      return std::nullopt;
  }
}

// Takes a typed object path or a plain string. The string form matters because toMap() writes the
// quicklist as a string.
std::optional<QString> objectPathText(const QVariant& raw) {
  const QVariant value = unwrapped(raw);
  if (value.metaType() == QMetaType::fromType<QDBusObjectPath>()) return value.value<QDBusObjectPath>().path();
  if (value.metaType().id() == QMetaType::QString) return value.toString();
  return std::nullopt;
}

// Receives the bus's Update signals on the main thread.
class SessionReceiver : public QObject {
  Q_OBJECT
 public:
  LauncherEntryBus::Handler handler;

 public Q_SLOTS:
  void onUpdate(const QDBusMessage& message) {
    if (!handler) return;
    const QList<QVariant> args = message.arguments();
    // Arguments after the second are ignored; a signal with fewer than two, or whose first is not
    // a string, is dropped.
    if (args.size() < 2 || args.at(0).metaType().id() != QMetaType::QString) return;
    QVariantMap properties;
    const QVariant second = args.at(1);
    // Qt D-Bus hands over a container inside a message as an undecoded QDBusArgument, so the
    // dictionary has to be extracted here. The signature is compared first because extraction
    // expects exactly string keys with variant values.
    if (second.canConvert<QDBusArgument>() && second.metaType() == QMetaType::fromType<QDBusArgument>()) {
      const QDBusArgument argument = second.value<QDBusArgument>();
      if (argument.currentSignature() != QLatin1String("a{sv}")) return;
      argument >> properties;
    } else if (second.metaType().id() == QMetaType::QVariantMap) {
      properties = second.toMap();
    } else {
      return;
    }
    // The call goes through a copy, since the handler may replace or clear itself through
    // setHandler() while it runs.
    auto keep = handler;
    keep(args.at(0).toString(), properties);
  }
};

class SessionBus final : public LauncherEntryBus {
 public:
  SessionBus() : connection_(QDBusConnection::sessionBus()) {}
  ~SessionBus() override { setHandler({}); }

  bool isConnected() const override { return connection_.isConnected(); }

  void send(const QString& objectPath, const QString& appUri, const QVariantMap& properties) override {
    if (!isConnected()) return;
    QDBusMessage signal = QDBusMessage::createSignal(objectPath, kInterface, kSignal);
    signal << appUri << properties;
    connection_.send(signal);
  }

  // The signal is connected once, for the first handler; later handlers are only swapped into the
  // existing receiver, so an Update is not delivered twice. Without a connection the handler is
  // dropped, not remembered for later.
  void setHandler(Handler handler) override {
    if (!isConnected()) return;
    if (!handler) {
      if (receiver_) {
        connection_.disconnect(QString(), QString(), kInterface, kSignal, receiver_.get(),
                               SLOT(onUpdate(QDBusMessage)));
        receiver_.reset();
      }
      return;
    }
    if (!receiver_) {
      receiver_ = std::make_unique<SessionReceiver>();
      if (!connection_.connect(QString(), QString(), kInterface, kSignal, receiver_.get(),
                               SLOT(onUpdate(QDBusMessage)))) {
        // Dropping the receiver after a failed connect lets the next setHandler() try again
        // instead of taking it for a working one.
        receiver_.reset();
        return;
      }
    }
    receiver_->handler = std::move(handler);
  }

 private:
  QDBusConnection connection_;
  std::unique_ptr<SessionReceiver> receiver_;
};

}  // namespace

QVariantMap LauncherEntryProperties::toMap() const {
  QVariantMap map;
  // The explicit 64-bit type fixes the D-Bus type of the count, whatever its size.
  if (count) map.insert(kCount, QVariant::fromValue<qlonglong>(*count));
  if (countVisible) map.insert(kCountVisible, *countVisible);
  if (progress) map.insert(kProgress, *progress);
  if (progressVisible) map.insert(kProgressVisible, *progressVisible);
  if (urgent) map.insert(kUrgent, *urgent);
  if (quicklist) map.insert(kQuicklist, *quicklist);
  return map;
}

LauncherEntryProperties LauncherEntryProperties::fromMap(const QVariantMap& map) {
  LauncherEntryProperties p;
  if (map.contains(kCount)) p.count = wholeNumber(map.value(kCount));
  if (map.contains(kCountVisible)) p.countVisible = flag(map.value(kCountVisible));
  if (map.contains(kProgress)) p.progress = finiteNumber(map.value(kProgress));
  if (map.contains(kProgressVisible)) p.progressVisible = flag(map.value(kProgressVisible));
  if (map.contains(kUrgent)) p.urgent = flag(map.value(kUrgent));
  if (map.contains(kQuicklist)) p.quicklist = objectPathText(map.value(kQuicklist));
  return p;
}

// An unset field means "no change", so merging cannot clear one. Count 3 shown, merged with only
// countVisible = false, gives count 3 hidden.
void LauncherEntryProperties::merge(const LauncherEntryProperties& newer) {
  if (newer.count) count = newer.count;
  if (newer.countVisible) countVisible = newer.countVisible;
  if (newer.progress) progress = newer.progress;
  if (newer.progressVisible) progressVisible = newer.progressVisible;
  if (newer.urgent) urgent = newer.urgent;
  if (newer.quicklist) quicklist = newer.quicklist;
}

QString desktopEntryIdOfAppUri(const QString& appUri) {
  static const QString scheme = QStringLiteral("application://");
  if (!appUri.startsWith(scheme)) return {};
  const QString id = appUri.mid(scheme.size());
  if (id.isEmpty() || id.contains(QLatin1Char('/'))) return {};
  return id;
}

std::shared_ptr<LauncherEntryBus> sessionLauncherEntryBus() { return std::make_shared<SessionBus>(); }

void MemoryLauncherEntryBus::send(const QString& objectPath, const QString& appUri, const QVariantMap& properties) {
  if (!connected_) return;
  // Recorded before delivery, so a handler that looks at sent() already finds this Update. On an
  // unconnected bus nothing is recorded.
  sent_.push_back({objectPath, appUri, properties});
  deliver(appUri, properties);
}

void MemoryLauncherEntryBus::deliver(const QString& appUri, const QVariantMap& properties) {
  if (!connected_ || !handler_) return;
  auto keep = handler_;
  keep(appUri, properties);
}

LauncherEntry::LauncherEntry(std::shared_ptr<LauncherEntryBus> bus, QString desktopEntryId)
    : bus_(std::move(bus)), desktopEntryId_(std::move(desktopEntryId)) {}

LauncherEntry::~LauncherEntry() {
  // The installed handler captures this entry, so it must be gone before the entry is. An entry
  // without observers leaves the handler alone, as the bus has only one and it may belong to
  // someone else.
  if (bus_ && !observers_.empty()) bus_->setHandler({});
}

bool LauncherEntry::isConnected() const { return bus_ && bus_->isConnected(); }

// The path depends on nothing but the desktop entry ID, so it stays the same across runs. Hashing
// turns dots and hyphens in the ID into hexadecimal digits, which a path element allows.
QString LauncherEntry::objectPath() const {
  // A path of our own per entry: object paths allow only [A-Za-z0-9_] in their elements.
  const QByteArray hash = QCryptographicHash::hash(desktopEntryId_.toUtf8(), QCryptographicHash::Md5).toHex();
  return QStringLiteral("/com/canonical/unity/launcherentry/") + QString::fromLatin1(hash);
}

void LauncherEntry::update(const LauncherEntryProperties& changes) {
  // Merged before the connection check, so published() holds the change even when nothing is sent.
  // Only the changed fields travel, not the merged state.
  published_.merge(changes);
  const QVariantMap map = changes.toMap();
  if (map.isEmpty() || !isConnected()) return;
  bus_->send(objectPath(), appUri(), map);
}

void LauncherEntry::setCount(qint64 count, bool visible) {
  LauncherEntryProperties p;
  p.count = count;
  p.countVisible = visible;
  update(p);
}

void LauncherEntry::setProgress(double progress, bool visible) {
  LauncherEntryProperties p;
  // Finiteness is tested first because std::clamp passes NaN through. 1.4 becomes 1.0, -0.2
  // becomes 0.0, and NaN or an infinity becomes 0.0.
  p.progress = std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) : 0.0;
  p.progressVisible = visible;
  update(p);
}

void LauncherEntry::setUrgent(bool urgent) {
  LauncherEntryProperties p;
  p.urgent = urgent;
  update(p);
}

void LauncherEntry::setQuicklist(const QString& objectPath) {
  LauncherEntryProperties p;
  p.quicklist = objectPath;
  update(p);
}

int LauncherEntry::addUpdateObserver(UpdateHandler handler) {
  // Tokens only grow and are not reused, so the map's key order is also the order of adding.
  const int token = nextToken_++;
  observers_.emplace(token, std::move(handler));
  // The bus takes a single handler, so it is installed for the first observer alone and received()
  // passes each Update on to the rest.
  if (observers_.size() == 1 && bus_) {
    bus_->setHandler([this](const QString& appUri, const QVariantMap& properties) { received(appUri, properties); });
  }
  return token;
}

void LauncherEntry::removeUpdateObserver(int token) {
  observers_.erase(token);
  if (observers_.empty() && bus_) bus_->setHandler({});
}

void LauncherEntry::received(const QString& appUri, const QVariantMap& properties) {
  if (desktopEntryIdOfAppUri(appUri).isEmpty()) return;
  const LauncherEntryUpdate update{appUri, LauncherEntryProperties::fromMap(properties)};
  // Observers may remove themselves while being told.
  std::vector<int> tokens;
  // The loop runs over a snapshot of tokens, as erasing from the map could invalidate its
  // iterator. An observer removed during the round is skipped by the lookup; one added during it
  // waits for the next Update.
  for (const auto& [token, _] : observers_) tokens.push_back(token);
  for (int token : tokens) {
    auto it = observers_.find(token);
    if (it == observers_.end()) continue;
    // Copied because an observer that removes itself destroys the stored function while it is
    // still running.
    auto handler = it->second;
    handler(update);
  }
}

}  // namespace kit

#include "launcher_entry.moc"
