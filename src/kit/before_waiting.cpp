#include "kit/before_waiting.h"

#include <QHash>
#include <algorithm>
#include <memory>
#include <vector>

namespace kit {

namespace {

struct Observer {
  quint64 id;
  int order;
  std::shared_ptr<std::function<void()>> work;
};

struct QueueObservers {
  std::vector<Observer> observers;
  std::function<void()> hook;
  bool hooked = false;
};

// Every queue's observers; the main thread is the only one that touches them.
QHash<const MainQueue*, QueueObservers>& registry() {
  static QHash<const MainQueue*, QueueObservers> queues;
  return queues;
}

quint64 nextId = 1;

}  // namespace

quint64 addBeforeWaitingObserver(MainQueue& queue, int order, std::function<void()> work) {
  QueueObservers& q = registry()[&queue];
  const quint64 id = nextId++;
  // Kept sorted by order; a new observer goes after those of the same order.
  const auto at = std::upper_bound(q.observers.begin(), q.observers.end(), order,
                                   [](int o, const Observer& observer) { return o < observer.order; });
  q.observers.insert(at, Observer{id, order, std::make_shared<std::function<void()>>(std::move(work))});
  if (!q.hooked && q.hook) {
    q.hooked = true;
    q.hook();
  }
  return id;
}

void removeBeforeWaitingObserver(MainQueue& queue, quint64 id) {
  auto it = registry().find(&queue);
  if (it == registry().end()) return;
  std::erase_if(it->observers, [id](const Observer& o) { return o.id == id; });
}

bool hasBeforeWaitingObservers(const MainQueue& queue) {
  auto it = registry().constFind(&queue);
  return it != registry().constEnd() && !it->observers.empty();
}

void runBeforeWaitingObservers(MainQueue& queue) {
  auto it = registry().find(&queue);
  if (it == registry().end() || it->observers.empty()) return;
  // An observer may add or remove observers: run the ones present now that are still present
  // when their turn comes.
  const std::vector<Observer> snapshot = it->observers;
  for (const Observer& observer : snapshot) {
    auto now = registry().find(&queue);
    if (now == registry().end()) return;
    const bool present = std::any_of(now->observers.begin(), now->observers.end(),
                                     [&](const Observer& o) { return o.id == observer.id; });
    if (present) (*observer.work)();
  }
}

void setBeforeWaitingHook(MainQueue& queue, std::function<void()> firstObserverAdded) {
  QueueObservers& q = registry()[&queue];
  q.hook = std::move(firstObserverAdded);
  q.hooked = false;
  if (!q.observers.empty() && q.hook) {
    q.hooked = true;
    q.hook();
  }
}

void forgetBeforeWaitingObservers(const MainQueue& queue) { registry().remove(&queue); }

}  // namespace kit
