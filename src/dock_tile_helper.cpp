// The companion Dock tile: the program a pinned tile starts when it is clicked. It asks a running
// launcher of the same user to show or hide its window, and ends.

#include "dock/dock_tile_shortcut_controller.h"
#include "kit/distributed_notification_center.h"
#include "kit/main_queue.h"
#include "kit/paths.h"
#include "kit/qt_context_queue.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>

namespace {

// The helper's main queue; a post only uses it for observers of its own, and it has none.
class HelperQueue final : public kit::MainQueue {
 public:
  HelperQueue() : queue_(&context_, [] { return QThread::currentThread() == qApp->thread(); }) {}
  void async(std::function<void()> work) override { queue_.async(std::move(work)); }
  kit::TimerId after(double seconds, std::function<void()> work) override {
    return queue_.schedule(seconds, std::move(work), true);
  }
  kit::TimerId every(double interval, std::function<void()> work) override {
    return queue_.schedule(interval, std::move(work), false);
  }
  void cancel(kit::TimerId id) override { queue_.cancel(id); }
  bool isMainThread() const override { return QThread::currentThread() == qApp->thread(); }

 private:
  QObject context_;
  kit::QtContextQueue queue_;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  HelperQueue queue;
  kit::DistributedNotificationCenter center(kit::distributedNotificationScope(kit::Paths::fromEnvironment()), queue);
  center.post(DockTileShortcutController::toggleNotificationName);
  return 0;
}
