/*
 * Keeps a list of observers and calls those whose name matches a posted notification. Both post
 * overloads end in deliver, directly on the main thread or through the main queue from others. The
 * mutex guards the list and is never held while a handler runs, so handlers can post, add or
 * remove.
 */
#include "kit/notification_center.h"

#include "kit/backend.h"
#include "kit/main_queue.h"

namespace kit {

NotificationCenter::NotificationCenter(MainQueue* mainQueue) : mainQueue_(mainQueue) {}

MainQueue& NotificationCenter::queue() const { return mainQueue_ ? *mainQueue_ : backend().mainQueue(); }

ObserverToken NotificationCenter::addObserver(const QString& name, Handler handler) {
  std::lock_guard lock(mutex_);
  const ObserverToken token = nextToken_++;
  observers_.push_back(Entry{token, name, std::make_shared<Handler>(std::move(handler))});
  return token;
}

void NotificationCenter::removeObserver(ObserverToken token) {
  std::lock_guard lock(mutex_);
  std::erase_if(observers_, [token](const Entry& e) { return e.token == token; });
}

void NotificationCenter::post(const QString& name, const QVariant& object, const QVariantMap& userInfo) {
  post(Notification{name, object, userInfo});
}

void NotificationCenter::post(const Notification& notification) {
  if (queue().isMainThread()) {
    deliver(notification);
  } else {
    // The notification is copied into the task, but the center is captured by pointer and must
    // outlive it.
    queue().async([this, notification] { deliver(notification); });
  }
}

void NotificationCenter::deliver(const Notification& notification) {
  // Observers may add or remove observers while they run: work on a copy.
  std::vector<std::pair<ObserverToken, std::shared_ptr<Handler>>> targets;
  {
    std::lock_guard lock(mutex_);
    for (const Entry& e : observers_) {
      if (e.name.isEmpty() || e.name == notification.name) targets.emplace_back(e.token, e.handler);
    }
  }
  for (const auto& [token, handler] : targets) {
    // Checked again before each call: an observer removed by an earlier handler is skipped, while
    // one added meanwhile waits for the next post.
    bool stillObserving = false;
    {
      std::lock_guard lock(mutex_);
      for (const Entry& e : observers_) stillObserving |= e.token == token;
    }
    if (stillObserving) (*handler)(notification);
  }
}

}  // namespace kit
