#pragma once
// Named notifications shared by the processes of one user that run with the same runtime folder,
// as signals on the session bus: the bus lets only the user's own processes on, and keeps the
// framing and the checking of the bytes. Observers run on the main queue. Without a bus the centre
// still serves the process's own observers.

#include "kit/notification_center.h"

#include <QString>
#include <QVariantMap>
#include <memory>
#include <optional>

namespace kit {

class MainQueue;
struct Paths;

// What the processes that share notifications have in common: the program, its companion tile
// and its tools meet when they agree on it, so a test home or a second login never hears ours.
QString distributedNotificationScope(const Paths& paths);

class DistributedNotificationCenter {
 public:
  // Largest user info a post may carry; bigger posts are dropped and reported.
  static constexpr qsizetype kMaxMessageSize = 64 * 1024;

  // Shares the notifications of `scope` over the bus at `busAddress`, or the session bus when
  // none is given. Without a bus one line is reported and posts reach only this process.
  DistributedNotificationCenter(QString scope, MainQueue& mainQueue, std::optional<QString> busAddress = std::nullopt);
  ~DistributedNotificationCenter();
  DistributedNotificationCenter(const DistributedNotificationCenter&) = delete;
  DistributedNotificationCenter& operator=(const DistributedNotificationCenter&) = delete;

  // False when there is no bus: posts then reach only this process's observers.
  bool isActive() const;

  // Observes `name` (an empty name observes every notification). Main thread only: the first
  // observer asks the bus for the scope's signals, removing the last one stops them.
  ObserverToken addObserver(const QString& name, NotificationCenter::Handler handler);
  void removeObserver(ObserverToken token);

  // Reaches every observer of `name` in the scope, this process's included, on a later turn of
  // their main queue. A null or empty `object` arrives as a null QVariant, any other as a string.
  // The user info holds booleans, numbers, strings, bytes, dates, and lists and maps of them;
  // a post with anything else is dropped and reported. Callable from any thread; does not wait.
  void post(const QString& name, const QString& object = {}, const QVariantMap& userInfo = {});

  // Waits (briefly) until every post and subscription so far has reached the bus: a process
  // that ends right after posting calls it (the destructor does too), and so does one that must
  // hear what another process posts right after it began observing.
  void flush();

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace kit
