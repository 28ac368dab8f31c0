#include "kit/environment.h"

#include <QtGlobal>
#include <condition_variable>
#include <mutex>

namespace kit {
namespace {

struct Gate {
  std::mutex mutex;
  std::condition_variable turn;  // a reading ended, or a change was made
  int readings = 0;
  int waiting = 0;  // changes waiting for the readings to end; new readings wait for them
};

Gate& gate() {
  static Gate* const g = new Gate;  // never destroyed: readings may end during the exit
  return *g;
}

template <typename Change>
void change(Change&& apply) {
  Gate& g = gate();
  std::unique_lock lock(g.mutex);
  ++g.waiting;
  g.turn.wait(lock, [&g] { return g.readings == 0; });
  apply();  // with the lock held: a reading cannot start meanwhile
  --g.waiting;
  lock.unlock();
  g.turn.notify_all();
}

}  // namespace

void setEnvironmentVariable(const char* name, const QByteArray& value) {
  change([&] { qputenv(name, value); });
}

void unsetEnvironmentVariable(const char* name) {
  change([&] { qunsetenv(name); });
}

EnvironmentReading::EnvironmentReading() {
  Gate& g = gate();
  std::unique_lock lock(g.mutex);
  g.turn.wait(lock, [&g] { return g.waiting == 0; });
  ++g.readings;
}

EnvironmentReading::~EnvironmentReading() {
  if (!held_) return;
  Gate& g = gate();
  {
    std::lock_guard lock(g.mutex);
    --g.readings;
  }
  g.turn.notify_all();
}

int environmentChangesWaiting() {
  Gate& g = gate();
  std::lock_guard lock(g.mutex);
  return g.waiting;
}

int environmentReadingsHeld() {
  Gate& g = gate();
  std::lock_guard lock(g.mutex);
  return g.readings;
}

}  // namespace kit
