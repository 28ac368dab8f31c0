/*
 * Lets a second start of the program wake the running instance through a local socket. The
 * listening side first makes sure of a private folder, clears any old socket file and then answers
 * each connection by checking the peer's uid and calling the handler. The requesting side checks
 * the socket file's type and owner, connects and hangs up at once, because the connection itself
 * is the whole message. Failures to listen are logged and yield null, while a failed request just
 * returns false.
 */
#include "kit/reopen_socket.h"

#include "kit/paths.h"
#include "kit/session_log_sink.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>

namespace kit {

QString reopenSocketFolder(const Paths& paths) { return paths.runtime + QStringLiteral("/reopen"); }

namespace {

const QString kSocketName = QStringLiteral("socket");
// A live instance accepts at once; this only bounds the wait on one that is stuck.
constexpr int kConnectWaitMs = 500;

void report(const QString& line) { reportToSessionLog(QStringLiteral("REOPEN SOCKET: ") + line); }

QString errnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }

// Creates the folder or checks the existing one, through a descriptor so that what is checked
// is what gets fixed.
bool prepareFolder(const QString& folder) {
  const QByteArray path = QFile::encodeName(folder);
  // ENOENT means a parent is missing, so the parents are made and the folder is tried again. Other
  // failures, such as the folder existing already, are left for the open below to settle.
  if (::mkdir(path.constData(), 0700) != 0 && errno == ENOENT) {
    QDir().mkpath(QFileInfo(folder).absolutePath());
    ::mkdir(path.constData(), 0700);
  }
  // O_NOFOLLOW makes a symbolic link in the folder's place fail here instead of leading the check
  // and the chmod to another directory.
  const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    report(QStringLiteral("Cannot use %1 (%2); a second start cannot reach this instance").arg(folder, errnoText()));
    return false;
  }
  bool usable = false;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    report(QStringLiteral("Cannot examine %1 (%2); a second start cannot reach this instance").arg(folder, errnoText()));
  } else {
    switch (judgeSocketFolder(S_ISDIR(st.st_mode), st.st_uid, st.st_mode, ::getuid())) {
      case FolderVerdict::Usable:
        usable = true;
        break;
      case FolderVerdict::Tighten:
        // Works on the descriptor that was just examined, so a folder swapped in under the same
        // path meanwhile is not the one changed.
        usable = ::fchmod(fd, 0700) == 0;
        if (!usable) {
          report(QStringLiteral("Cannot make %1 private (%2); a second start cannot reach this instance")
                     .arg(folder, errnoText()));
        }
        break;
      case FolderVerdict::Refuse:
        report(QStringLiteral("%1 belongs to uid %2, not to us; a second start cannot reach this instance")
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
  // The mask keeps the setuid, setgid and sticky bits too, so 0755 and 01700 both give Tighten;
  // only exactly 0700 is Usable.
  return (mode & 07777) == 0700 ? FolderVerdict::Usable : FolderVerdict::Tighten;
}

bool peerAllowed(uid_t peer, uid_t expected) { return peer == expected; }

// The kernel records these credentials when the connection is made; the peer does not send them as
// data.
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

ReopenSocket::ReopenSocket(std::unique_ptr<QLocalServer> server) : server_(std::move(server)) {}

ReopenSocket::~ReopenSocket() {
  if (server_) server_->close();  // removes the socket file now
}

std::unique_ptr<ReopenSocket> ReopenSocket::listen(const QString& folder, std::function<void()> onRequest,
                                                   uid_t expectedPeerUid) {
  if (!prepareFolder(folder)) return nullptr;
  const QString path = folder + QLatin1Char('/') + kSocketName;
  // Only the holder of the instance lock listens: a socket already there is a dead instance's.
  QLocalServer::removeServer(path);
  auto server = std::make_unique<QLocalServer>();
  server->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server->listen(path)) {
    report(QStringLiteral("Cannot listen at %1 (%2); a second start cannot reach this instance")
               .arg(path, server->errorString()));
    return nullptr;
  }
  // The handler holds a plain pointer because the server is also the connection's context object:
  // the handler goes when the server does.
  QLocalServer* raw = server.get();
  QObject::connect(raw, &QLocalServer::newConnection, raw, [raw, onRequest = std::move(onRequest), expectedPeerUid] {
    while (QLocalSocket* c = raw->nextPendingConnection()) {
      // Read before the abort below, which closes the socket and gives up its descriptor.
      const std::optional<uid_t> uid = peerUid(c->socketDescriptor());
      c->abort();
      c->deleteLater();
      if (!uid || !peerAllowed(*uid, expectedPeerUid)) {
        report(QStringLiteral("Refused a connection from uid %1").arg(uid ? QString::number(*uid) : QStringLiteral("unknown")));
        continue;
      }
      if (onRequest) onRequest();
    }
  });
  return std::unique_ptr<ReopenSocket>(new ReopenSocket(std::move(server)));
}

bool ReopenSocket::request(const QString& folder) {
  const QString path = folder + QLatin1Char('/') + kSocketName;
  // Only a socket of our own is an instance of ours.
  struct stat st {};
  // lstat does not follow links, so a symbolic link to a socket fails the S_ISSOCK test.
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != ::getuid()) {
    return false;
  }
  QLocalSocket socket;
  socket.connectToServer(path, QIODevice::WriteOnly);
  if (!socket.waitForConnected(kConnectWaitMs)) {
    // A refused connection means the file is there but nobody listens. After a timeout the file
    // stays, since a stuck instance may still own it.
    if (socket.error() == QLocalSocket::ConnectionRefusedError) QFile::remove(path);
    return false;
  }
  socket.abort();
  // True says that the connection was made, not that the instance has already run its handler.
  return true;
}

}  // namespace kit
