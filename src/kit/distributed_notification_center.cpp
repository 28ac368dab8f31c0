#include "kit/distributed_notification_center.h"

#include "kit/main_queue.h"
#include "kit/paths.h"
#include "kit/property_list.h"
#include "kit/session_log_sink.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRandomGenerator>
#include <QtEndian>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/socket.h>
#include <sys/stat.h>
#include <vector>

namespace kit {

QString distributedNotificationFolder(const Paths& paths) { return paths.runtime + QStringLiteral("/distributed"); }

namespace {

const QString kSocketPrefix = QStringLiteral("dn-");
constexpr qsizetype kHeaderSize = 4;
// Peers are local: a live one accepts and takes a small message at once. These only bound the
// wait on one that is stuck.
constexpr int kConnectWaitMs = 100;
constexpr int kWriteWaitMs = 100;

void report(const QString& line) { reportToSessionLog(QStringLiteral("DISTRIBUTED NOTIFICATIONS: ") + line); }

QString errnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }

// Header plus a binary property list {name, object?, userInfo}. Nothing when it is too big.
std::optional<QByteArray> encode(const Notification& n) {
  QVariantMap root{{QStringLiteral("name"), n.name}, {QStringLiteral("userInfo"), n.userInfo}};
  if (!n.object.isNull()) root.insert(QStringLiteral("object"), n.object.toString());
  const QByteArray payload = serializePropertyList(root, PropertyListFormat::Binary);
  if (payload.size() > DistributedNotificationCenter::kMaxMessageSize) return std::nullopt;
  QByteArray frame(kHeaderSize, Qt::Uninitialized);
  qToBigEndian<quint32>(static_cast<quint32>(payload.size()), frame.data());
  return frame + payload;
}

std::optional<Notification> decode(const QByteArray& payload) {
  if (!payload.startsWith("bplist")) return std::nullopt;
  const std::optional<QVariant> root = parsePropertyList(payload);
  if (!root || root->metaType().id() != QMetaType::QVariantMap) return std::nullopt;
  const QVariantMap map = root->toMap();
  const QVariant name = map.value(QStringLiteral("name"));
  const QVariant object = map.value(QStringLiteral("object"));
  const QVariant userInfo = map.value(QStringLiteral("userInfo"));
  if (name.metaType().id() != QMetaType::QString || name.toString().isEmpty()) return std::nullopt;
  if (object.isValid() && object.metaType().id() != QMetaType::QString) return std::nullopt;
  if (userInfo.isValid() && userInfo.metaType().id() != QMetaType::QVariantMap) return std::nullopt;
  return Notification{name.toString(), object, userInfo.toMap()};
}

// Creates the folder or checks the existing one, through a descriptor so that what is checked
// is what gets fixed.
bool prepareFolder(const QString& folder) {
  const QByteArray path = QFile::encodeName(folder);
  if (::mkdir(path.constData(), 0700) != 0) {
    if (errno == ENOENT) {
      QDir().mkpath(QFileInfo(folder).absolutePath());
      ::mkdir(path.constData(), 0700);
    }
  }
  const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    report(QStringLiteral("Cannot use %1 (%2); notifications stay within this process").arg(folder, errnoText()));
    return false;
  }
  bool usable = false;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    report(QStringLiteral("Cannot examine %1 (%2); notifications stay within this process").arg(folder, errnoText()));
  } else {
    switch (judgeSocketFolder(S_ISDIR(st.st_mode), st.st_uid, st.st_mode, ::getuid())) {
      case FolderVerdict::Usable:
        usable = true;
        break;
      case FolderVerdict::Tighten:
        usable = ::fchmod(fd, 0700) == 0;
        if (!usable) {
          report(QStringLiteral("Cannot make %1 private (%2); notifications stay within this process")
                     .arg(folder, errnoText()));
        }
        break;
      case FolderVerdict::Refuse:
        report(QStringLiteral("%1 belongs to uid %2, not to us; notifications stay within this process")
                   .arg(folder)
                   .arg(st.st_uid));
        break;
    }
  }
  ::close(fd);
  return usable;
}

}  // namespace

FolderVerdict judgeSocketFolder(bool isDirectory, uid_t owner, mode_t mode, uid_t us) {
  if (!isDirectory || owner != us) return FolderVerdict::Refuse;
  return (mode & 07777) == 0700 ? FolderVerdict::Usable : FolderVerdict::Tighten;
}

bool peerAllowed(uid_t peer, uid_t expected) { return peer == expected; }

std::optional<uid_t> peerUid(qintptr socketDescriptor) {
  struct ucred cred {};
  socklen_t size = sizeof cred;
  if (socketDescriptor < 0 ||
      ::getsockopt(static_cast<int>(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0 ||
      size != sizeof cred) {
    return std::nullopt;
  }
  return cred.uid;
}

struct DistributedNotificationCenter::State : std::enable_shared_from_this<State> {
  struct Entry {
    ObserverToken token;
    QString name;
    std::shared_ptr<NotificationCenter::Handler> handler;
  };

  State(QString f, MainQueue& q, uid_t uid) : folder(std::move(f)), queue(q), expectedPeerUid(uid) {}
  ~State() {
    if (server) server->close();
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
    if (!active || server) return;
    auto s = std::make_unique<QLocalServer>();
    s->setSocketOptions(QLocalServer::UserAccessOption);
    const QString name = kSocketPrefix + QStringLiteral("%1-%2")
                                             .arg(QCoreApplication::applicationPid())
                                             .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    if (!s->listen(folder + QLatin1Char('/') + name)) {
      report(QStringLiteral("Cannot listen in %1 (%2); other processes' notifications are not received")
                 .arg(folder, s->errorString()));
      return;
    }
    QLocalServer* raw = s.get();
    QObject::connect(raw, &QLocalServer::newConnection, raw, [weak = weak_from_this(), raw] {
      while (QLocalSocket* c = raw->nextPendingConnection()) {
        if (auto self = weak.lock()) {
          self->accept(c);
        } else {
          c->abort();
        }
      }
    });
    server = std::move(s);
    std::lock_guard lock(mutex);
    ownSocketName = name;
  }

  void stopListening() {
    if (!server) return;
    {
      std::lock_guard lock(mutex);
      ownSocketName.clear();
    }
    server->close();  // removes the socket file now
    // Connections being read are children of the server; let any of their handlers on the stack
    // finish first.
    server.release()->deleteLater();
  }

  void accept(QLocalSocket* c) {
    const std::optional<uid_t> uid = peerUid(c->socketDescriptor());
    if (!uid || !peerAllowed(*uid, expectedPeerUid)) {
      report(QStringLiteral("Refused a connection from uid %1")
                 .arg(uid ? QString::number(*uid) : QStringLiteral("unknown")));
      c->abort();
      c->deleteLater();
      return;
    }
    // One message a connection; the sender closes after writing it.
    auto buffer = std::make_shared<QByteArray>();
    auto done = std::make_shared<bool>(false);
    auto consume = [weak = weak_from_this(), c, buffer, done](bool closed) {
      if (*done) return;
      buffer->append(c->readAll());
      const qsizetype length =
          buffer->size() >= kHeaderSize ? qFromBigEndian<quint32>(buffer->constData()) : qsizetype(-1);
      if (length > kMaxMessageSize) {
        *done = true;
        report(QStringLiteral("Dropped a message of %1 bytes").arg(length));
        c->abort();
        return;
      }
      if (length < 0 || buffer->size() < kHeaderSize + length) {
        if (closed) {
          *done = true;
          report(QStringLiteral("Dropped a truncated message"));
        }
        return;
      }
      *done = true;
      const std::optional<Notification> n = decode(buffer->mid(kHeaderSize, length));
      c->abort();
      if (!n) {
        report(QStringLiteral("Dropped a malformed message"));
      } else if (auto self = weak.lock()) {
        self->deliverLater(*n);
      }
    };
    QObject::connect(c, &QLocalSocket::readyRead, c, [consume] { consume(false); });
    QObject::connect(c, &QLocalSocket::disconnected, c, [c, consume] {
      consume(true);
      c->deleteLater();
    });
    consume(false);
  }

  // Sends one frame to the socket at `path`; removes the socket when nobody listens on it.
  static void send(const QString& path, const QByteArray& frame) {
    QLocalSocket socket;
    socket.connectToServer(path, QIODevice::WriteOnly);
    if (!socket.waitForConnected(kConnectWaitMs)) {
      if (socket.error() == QLocalSocket::ConnectionRefusedError) QFile::remove(path);
      return;
    }
    socket.write(frame);
    while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(kWriteWaitMs)) {
    }
    socket.abort();
  }

  void sendToPeers(const QByteArray& frame) {
    QString own;
    {
      std::lock_guard lock(mutex);
      own = ownSocketName;
    }
    const QStringList names = QDir(folder).entryList({kSocketPrefix + QLatin1Char('*')}, QDir::System);
    const uid_t us = ::getuid();
    for (const QString& name : names) {
      if (name == own) continue;
      const QString path = folder + QLatin1Char('/') + name;
      struct stat st {};
      if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != us) continue;
      send(path, frame);
    }
  }

  const QString folder;
  MainQueue& queue;
  const uid_t expectedPeerUid;
  bool active = false;
  std::unique_ptr<QLocalServer> server;  // main thread only

  std::mutex mutex;
  std::vector<Entry> observers;
  ObserverToken nextToken = 1;
  QString ownSocketName;  // file name in `folder`; empty when not listening
};

DistributedNotificationCenter::DistributedNotificationCenter(QString folder, MainQueue& mainQueue, uid_t expectedPeerUid)
    : state_(std::make_shared<State>(std::move(folder), mainQueue, expectedPeerUid)) {
  state_->active = prepareFolder(state_->folder);
}

DistributedNotificationCenter::~DistributedNotificationCenter() = default;

bool DistributedNotificationCenter::isActive() const { return state_->active; }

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
  const std::optional<QByteArray> frame =
      encode(Notification{name, object.isNull() ? QVariant() : QVariant(object), userInfo});
  if (!frame) {
    report(QStringLiteral("Dropped %1: larger than %2 bytes").arg(name).arg(kMaxMessageSize));
    return;
  }
  // This process's observers get exactly what the others decode.
  if (const std::optional<Notification> local = decode(frame->mid(kHeaderSize))) state_->deliverLater(*local);
  if (state_->active) state_->sendToPeers(*frame);
}

}  // namespace kit
