#pragma once
// Named notifications shared by every process of the same user, with no daemon in between: each
// process that observes something listens on its own local socket in a private per-user folder,
// and a post writes one framed message to every socket there. Observers run on the main queue.

#include "kit/notification_center.h"

#include <QString>
#include <QVariantMap>
#include <memory>
#include <optional>
#include <sys/types.h>
#include <unistd.h>

namespace kit {

class MainQueue;
struct Paths;

// The folder of the user's notification sockets: every process of the program (the companion
// tile's included) meets there.
QString distributedNotificationFolder(const Paths& paths);

class DistributedNotificationCenter {
 public:
  // Largest encoded notification; bigger posts are dropped and reported.
  static constexpr qsizetype kMaxMessageSize = 64 * 1024;

  // `folder` holds the sockets: created 0700 when missing, refused unless it is ours, and made
  // private when it is ours but open to others. Connections from processes whose uid is not
  // `expectedPeerUid` are dropped.
  DistributedNotificationCenter(QString folder, MainQueue& mainQueue, uid_t expectedPeerUid = getuid());
  ~DistributedNotificationCenter();
  DistributedNotificationCenter(const DistributedNotificationCenter&) = delete;
  DistributedNotificationCenter& operator=(const DistributedNotificationCenter&) = delete;

  // False when the folder could not be used: posts then reach only this process's observers.
  bool isActive() const;

  // Observes `name` (an empty name observes every notification). Main thread only: the first
  // observer opens this process's socket, removing the last one closes it.
  ObserverToken addObserver(const QString& name, NotificationCenter::Handler handler);
  void removeObserver(ObserverToken token);

  // Reaches every observer of `name` of this user, this process's included, on a later turn of
  // their main queue. A null `object` arrives as a null QVariant, any other as a string.
  // Callable from any thread; waits on each peer only briefly.
  void post(const QString& name, const QString& object = {}, const QVariantMap& userInfo = {});

 private:
  struct State;
  std::shared_ptr<State> state_;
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
