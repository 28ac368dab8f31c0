#include "kit/distributed_notification_center.h"

#include "kit/main_queue.h"
#include "kit/paths.h"
#include "kit/session_log_sink.h"

#include <QCryptographicHash>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QObject>
#include <atomic>
#include <mutex>
#include <vector>

namespace kit {

QString distributedNotificationScope(const Paths& paths) {
  return QDir::cleanPath(QFileInfo(paths.runtime).absoluteFilePath());
}

namespace {

const QString kInterface = QStringLiteral("com.marvek.Tilefold.DistributedNotifications");
const QString kMember = QStringLiteral("Posted");
const QString kSignature = QStringLiteral("ssa{sv}");
// The bus's own driver, whose answer to a ping tells that everything sent before it got there.
const QString kBusService = QStringLiteral("org.freedesktop.DBus");
const QString kBusPath = QStringLiteral("/org/freedesktop/DBus");
const QString kPeerInterface = QStringLiteral("org.freedesktop.DBus.Peer");
constexpr int kFlushWaitMs = 2000;

void report(const QString& line) { reportToSessionLog(QStringLiteral("DISTRIBUTED NOTIFICATIONS: ") + line); }

// Each scope has an object path of its own, so the bus hands a process only its scope's signals.
// The same folder written two ways is one scope.
QString objectPath(const QString& scope) {
  const QByteArray digest =
      QCryptographicHash::hash(QDir::cleanPath(scope).toUtf8(), QCryptographicHash::Sha256).left(16);
  return QStringLiteral("/com/marvek/Tilefold/DistributedNotifications/s") + QString::fromLatin1(digest.toHex());
}

QString dateSignature() {
  static const QString signature =
      QString::fromLatin1(QDBusMetaType::typeToSignature(QMetaType::fromType<QDateTime>()));
  return signature;
}

// What a post may carry, as it reaches every observer: dates in UTC (what the bus gives back).
// Nothing when a value has no form on the bus.
std::optional<QVariant> postable(const QVariant& value);

// Every value of the map through `convert`; nothing when one of them has no converted form.
std::optional<QVariantMap> convertedMap(const QVariantMap& map, std::optional<QVariant> (*convert)(const QVariant&)) {
  QVariantMap out;
  for (auto it = map.cbegin(); it != map.cend(); ++it) {
    const std::optional<QVariant> v = convert(it.value());
    if (!v) return std::nullopt;
    out.insert(it.key(), *v);
  }
  return out;
}

std::optional<QVariantMap> postableMap(const QVariantMap& map) { return convertedMap(map, postable); }

std::optional<QVariant> postable(const QVariant& value) {
  switch (value.metaType().id()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QStringList:
      return value;
    case QMetaType::QDateTime: {
      const QDateTime when = value.toDateTime();
      if (!when.isValid()) return std::nullopt;
      return QVariant(when.toUTC());
    }
    case QMetaType::QVariantList: {
      QVariantList out;
      for (const QVariant& item : value.toList()) {
        const std::optional<QVariant> v = postable(item);
        if (!v) return std::nullopt;
        out.append(*v);
      }
      return QVariant(out);
    }
    case QMetaType::QVariantMap: {
      const std::optional<QVariantMap> map = postableMap(value.toMap());
      if (!map) return std::nullopt;
      return QVariant(*map);
    }
    default:
      return std::nullopt;
  }
}

// A value as a peer sent it, back in the types a post takes; nothing for anything else. The bus
// has checked the message against its signature, and its nesting is bounded by the bus's rules.
std::optional<QVariant> received(const QVariant& value);

std::optional<QVariantMap> receivedMap(const QVariantMap& map) { return convertedMap(map, received); }

std::optional<QVariant> received(const QVariant& value) {
  if (value.metaType() == QMetaType::fromType<QDBusVariant>()) return received(value.value<QDBusVariant>().variant());
  if (value.metaType() == QMetaType::fromType<QDBusArgument>()) {
    const QDBusArgument argument = value.value<QDBusArgument>();
    const QString signature = argument.currentSignature();
    if (signature == QLatin1String("a{sv}")) {
      QVariantMap map;
      argument >> map;
      const std::optional<QVariantMap> out = receivedMap(map);
      return out ? std::optional<QVariant>(QVariant(*out)) : std::nullopt;
    }
    if (signature == QLatin1String("av")) {
      QVariantList list;
      argument >> list;
      QVariantList out;
      for (const QVariant& item : list) {
        const std::optional<QVariant> v = received(item);
        if (!v) return std::nullopt;
        out.append(*v);
      }
      return QVariant(out);
    }
    if (signature == dateSignature()) {
      QDateTime when;
      argument >> when;
      if (!when.isValid() || when.timeSpec() != Qt::UTC) return std::nullopt;
      return QVariant(when);
    }
    return std::nullopt;
  }
  switch (value.metaType().id()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QStringList:
      return value;
    default:
      return std::nullopt;
  }
}

// An upper bound of the user info's size on the bus (strings count twice there).
qsizetype encodedSize(const QVariantMap& userInfo) {
  QByteArray bytes;
  QDataStream stream(&bytes, QIODevice::WriteOnly);
  stream << userInfo;
  return bytes.size();
}

std::atomic<int> connectionCount{0};

}  // namespace

// Receives the scope's signals on the main thread.
class DistributedNotificationReceiver : public QObject {
  Q_OBJECT
 public:
  std::function<void(const QDBusMessage&)> handler;

 public Q_SLOTS:
  void onPosted(const QDBusMessage& message) {
    if (handler) handler(message);
  }
};

struct DistributedNotificationCenter::State : std::enable_shared_from_this<State> {
  struct Entry {
    ObserverToken token;
    QString name;
    std::shared_ptr<NotificationCenter::Handler> handler;
  };

  State(QString scope, MainQueue& q, std::optional<QString> address)
      : path(objectPath(scope)),
        queue(q),
        privateConnectionName(address ? QStringLiteral("tilefold-distributed-%1").arg(connectionCount++) : QString()),
        connection(address ? QDBusConnection::connectToBus(*address, privateConnectionName)
                           : QDBusConnection::sessionBus()) {
    if (!connection.isConnected()) {
      const QDBusError error = connection.lastError();
      report(QStringLiteral("No session bus (%1); notifications stay within this process")
                 .arg(error.isValid() ? error.message() : QStringLiteral("no address")));
    }
  }

  ~State() {
    stopListening();
    if (!privateConnectionName.isEmpty()) QDBusConnection::disconnectFromBus(privateConnectionName);
  }

  void deliverLater(const Notification& n) {
    queue.async([weak = weak_from_this(), n] {
      if (auto self = weak.lock()) self->deliver(n);
    });
  }

  void deliver(const Notification& n) {
    // Observers may add or remove observers while they run: work on a copy.
    std::vector<std::pair<ObserverToken, std::shared_ptr<NotificationCenter::Handler>>> targets;
    {
      std::lock_guard lock(mutex);
      for (const Entry& e : observers) {
        if (e.name.isEmpty() || e.name == n.name) targets.emplace_back(e.token, e.handler);
      }
    }
    for (const auto& [token, handler] : targets) {
      bool stillObserving = false;
      {
        std::lock_guard lock(mutex);
        for (const Entry& e : observers) stillObserving |= e.token == token;
      }
      if (stillObserving) (*handler)(n);
    }
  }

  void startListening() {
    if (!connection.isConnected() || receiver) return;
    auto r = std::make_unique<DistributedNotificationReceiver>();
    r->handler = [weak = weak_from_this()](const QDBusMessage& message) {
      if (auto self = weak.lock()) self->receive(message);
    };
    if (!connection.connect(QString(), path, kInterface, kMember, r.get(), SLOT(onPosted(QDBusMessage)))) {
      report(QStringLiteral("Cannot subscribe to the bus's signals (%1); other processes' notifications are not received")
                 .arg(connection.lastError().message()));
      return;
    }
    receiver = std::move(r);
    // The bus takes the subscription without answering; a flush waits until it holds.
    unflushed = true;
  }

  void stopListening() {
    if (!receiver) return;
    connection.disconnect(QString(), path, kInterface, kMember, receiver.get(), SLOT(onPosted(QDBusMessage)));
    // The receiver may be the one running now; let it return first.
    receiver.release()->deleteLater();
  }

  void receive(const QDBusMessage& message) {
    // This process's own posts were delivered when they were made.
    if (message.service() == connection.baseService()) return;
    const QList<QVariant> args = message.arguments();
    if (message.signature() != kSignature || args.size() != 3) {
      report(QStringLiteral("Dropped a signal of signature \"%1\" from %2").arg(message.signature(), message.service()));
      return;
    }
    const QString name = args.at(0).toString();
    const QString object = args.at(1).toString();
    const std::optional<QVariant> userInfo = received(args.at(2));
    if (name.isEmpty() || !userInfo || userInfo->metaType().id() != QMetaType::QVariantMap) {
      report(QStringLiteral("Dropped a malformed notification from %1").arg(message.service()));
      return;
    }
    deliverLater(Notification{name, object.isEmpty() ? QVariant() : QVariant(object), userInfo->toMap()});
  }

  const QString path;
  MainQueue& queue;
  const QString privateConnectionName;  // empty on the shared session bus
  QDBusConnection connection;
  std::unique_ptr<DistributedNotificationReceiver> receiver;  // main thread only

  std::mutex mutex;
  std::vector<Entry> observers;
  ObserverToken nextToken = 1;
  std::atomic<bool> unflushed{false};
};

DistributedNotificationCenter::DistributedNotificationCenter(QString scope, MainQueue& mainQueue,
                                                             std::optional<QString> busAddress)
    : state_(std::make_shared<State>(std::move(scope), mainQueue, std::move(busAddress))) {}

DistributedNotificationCenter::~DistributedNotificationCenter() { flush(); }

bool DistributedNotificationCenter::isActive() const { return state_->connection.isConnected(); }

ObserverToken DistributedNotificationCenter::addObserver(const QString& name, NotificationCenter::Handler handler) {
  ObserverToken token;
  {
    std::lock_guard lock(state_->mutex);
    token = state_->nextToken++;
    state_->observers.push_back(State::Entry{token, name, std::make_shared<NotificationCenter::Handler>(std::move(handler))});
  }
  state_->startListening();
  return token;
}

void DistributedNotificationCenter::removeObserver(ObserverToken token) {
  bool none;
  {
    std::lock_guard lock(state_->mutex);
    std::erase_if(state_->observers, [token](const State::Entry& e) { return e.token == token; });
    none = state_->observers.empty();
  }
  if (none) state_->stopListening();
}

void DistributedNotificationCenter::post(const QString& name, const QString& object, const QVariantMap& userInfo) {
  if (name.isEmpty()) return;
  const std::optional<QVariantMap> info = postableMap(userInfo);
  if (!info) {
    report(QStringLiteral("Dropped %1: its user info holds a value the bus cannot carry").arg(name));
    return;
  }
  if (encodedSize(*info) > kMaxMessageSize) {
    report(QStringLiteral("Dropped %1: larger than %2 bytes").arg(name).arg(kMaxMessageSize));
    return;
  }
  // This process's observers get exactly what the others receive.
  state_->deliverLater(Notification{name, object.isEmpty() ? QVariant() : QVariant(object), *info});
  if (!state_->connection.isConnected()) return;
  QDBusMessage signal = QDBusMessage::createSignal(state_->path, kInterface, kMember);
  signal << name << object << *info;
  if (state_->connection.send(signal)) {
    state_->unflushed = true;
  } else {
    report(QStringLiteral("Cannot send %1 (%2)").arg(name, state_->connection.lastError().message()));
  }
}

void DistributedNotificationCenter::flush() {
  if (!state_->unflushed.exchange(false) || !state_->connection.isConnected()) return;
  // The bus answers in order: once the ping is answered, the signals and the subscription sent
  // before it have been dealt with.
  const QDBusMessage ping = QDBusMessage::createMethodCall(kBusService, kBusPath, kPeerInterface, QStringLiteral("Ping"));
  const QDBusMessage reply = state_->connection.call(ping, QDBus::Block, kFlushWaitMs);
  if (reply.type() == QDBusMessage::ErrorMessage) {
    report(QStringLiteral("The bus did not confirm the posts (%1)").arg(reply.errorMessage()));
  }
}

}  // namespace kit

#include "distributed_notification_center.moc"
