/*
 * The calling thread blocks on a semaphore until the queued lambda has run.
 */
#include "kit/main_queue.h"

#include <QSemaphore>

namespace kit {

void MainQueue::sync(const std::function<void()>& work) {
  if (isMainThread()) {
    work();
    return;
  }
  QSemaphore done;
  async([&] {
    work();
    done.release();
  });
  done.acquire();
}

}  // namespace kit
