/*
 * Queues lines until a sink is set, with one mutex guarding both.
 */
#include "kit/session_log_sink.h"

#include <QStringList>
#include <mutex>

namespace kit {
namespace {
std::mutex gMutex;
std::function<void(const QString&)> gSink;
QStringList gPending;
}  // namespace

void reportToSessionLog(const QString& line) {
  std::function<void(const QString&)> sink;
  {
    std::lock_guard lock(gMutex);
    if (!gSink) {
      gPending.append(line);
      return;
    }
    // Called through a copy outside the lock, so a sink that reports a line itself does not
    // deadlock.
    sink = gSink;
  }
  sink(line);
}

void setSessionLogSink(std::function<void(const QString&)> sink) {
  QStringList pending;
  {
    std::lock_guard lock(gMutex);
    gSink = std::move(sink);
    if (gSink) pending.swap(gPending);
  }
  // Needs the lock released, since reportToSessionLog takes it again.
  for (const QString& line : pending) reportToSessionLog(line);
}

}  // namespace kit
