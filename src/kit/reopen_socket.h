#pragma once
// The way a second start of the program reaches the running instance when there is no session
// bus: the instance listens on a socket in a private folder of the user's runtime folder, and a
// connection from a process of the same user is the request to reopen. Nothing is read from the
// connection, so no bytes of another process are ever parsed here.

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <sys/types.h>
#include <unistd.h>

class QLocalServer;

namespace kit {

struct Paths;

// The folder that holds the socket.
QString reopenSocketFolder(const Paths& paths);

class ReopenSocket {
 public:
  // Listens in `folder` (created 0700 when missing, refused unless it is ours, made private
  // when it is ours but open to others), or null after a log line saying why not. `onRequest`
  // runs on the main thread for each connection of a process whose uid is `expectedPeerUid`;
  // others are refused and reported. Main thread only.
  static std::unique_ptr<ReopenSocket> listen(const QString& folder, std::function<void()> onRequest,
                                              uid_t expectedPeerUid = getuid());
  ~ReopenSocket();  // removes the socket
  ReopenSocket(const ReopenSocket&) = delete;
  ReopenSocket& operator=(const ReopenSocket&) = delete;

  // Asks the instance listening in `folder` to reopen; false when none listens there (a socket
  // left by an instance that died is removed).
  static bool request(const QString& folder);

 private:
  explicit ReopenSocket(std::unique_ptr<QLocalServer> server);
  std::unique_ptr<QLocalServer> server_;
};

// What to do with an existing socket folder.
enum class FolderVerdict {
  Usable,   // ours, mode 0700
  Tighten,  // ours, other permissions: set 0700
  Refuse,   // not a directory, or someone else's
};
FolderVerdict judgeSocketFolder(bool isDirectory, uid_t owner, mode_t mode, uid_t us);

bool peerAllowed(uid_t peer, uid_t expected);
// The uid of the process at the other end of a connected local socket; nothing when the
// descriptor is not one.
std::optional<uid_t> peerUid(qintptr socketDescriptor);

}  // namespace kit
