#pragma once
// Named notifications with a sender and user info. Observers run on the main thread: a post on
// the main thread reaches them before `post` returns; a post from another thread is delivered on
// a later turn of the main queue.

#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <mutex>
#include <vector>

namespace kit {

class MainQueue;

struct Notification {
  QString name;
  QVariant object;  // the sender, or an attached value
  QVariantMap userInfo;
};

using ObserverToken = quint64;

class NotificationCenter {
 public:
  using Handler = std::function<void(const Notification&)>;

  // `mainQueue` is used for posts from other threads; null means the backend's main queue.
  explicit NotificationCenter(MainQueue* mainQueue = nullptr);

  // Observes `name` (an empty name observes every notification).
  ObserverToken addObserver(const QString& name, Handler handler);
  void removeObserver(ObserverToken token);

  void post(const QString& name, const QVariant& object = {}, const QVariantMap& userInfo = {});
  void post(const Notification& notification);

 private:
  void deliver(const Notification& notification);
  MainQueue& queue() const;

  struct Entry {
    ObserverToken token;
    QString name;
    std::shared_ptr<Handler> handler;
  };
  MainQueue* mainQueue_;
  mutable std::mutex mutex_;
  std::vector<Entry> observers_;
  ObserverToken nextToken_ = 1;
};

}  // namespace kit
