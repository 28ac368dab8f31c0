#include "kit/standard_output.h"

#include "kit/backend.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

namespace kit {

struct QueuedLineWriter::State {
  State(int fd, qsizetype capacity) : fd(fd), capacity(capacity) {}
  const int fd;
  const qsizetype capacity;
  std::mutex mutex;
  std::condition_variable wake;  // lines waiting, or stopping
  std::condition_variable idle;  // nothing waiting and nothing being written
  QByteArray waiting;            // whole lines, in the order they were written
  bool writing = false;
  bool failed = false;
  bool stopping = false;
  qint64 dropped = 0;

  bool isIdle() const { return waiting.isEmpty() && !writing; }
};

namespace {

// Writes what it can of `bytes`; the count written. Stops at the first failure of the descriptor.
qsizetype writeAll(int fd, const QByteArray& bytes) {
  qsizetype done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
    if (n > 0) {
      done += n;
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Someone else made the shared descriptor non-blocking; this thread may wait for it.
      pollfd p{fd, POLLOUT, 0};
      if (::poll(&p, 1, -1) < 0 && errno != EINTR) break;
    } else {
      break;
    }
  }
  return done;
}

}  // namespace

void QueuedLineWriter::run(const std::shared_ptr<State>& s) {
  // A reader that went away makes the write fail with EPIPE, on this thread, instead of ending the
  // process, even where nobody set SIGPIPE aside for the whole process.
  sigset_t brokenPipe;
  sigemptyset(&brokenPipe);
  sigaddset(&brokenPipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &brokenPipe, nullptr);

  std::unique_lock lock(s->mutex);
  for (;;) {
    s->wake.wait(lock, [&] { return !s->waiting.isEmpty() || s->stopping; });
    if (s->waiting.isEmpty()) return;
    QByteArray batch;
    batch.swap(s->waiting);
    s->writing = true;
    lock.unlock();
    const qsizetype written = writeAll(s->fd, batch);
    lock.lock();
    s->writing = false;
    if (written < batch.size()) {
      s->failed = true;
      s->dropped += batch.mid(written).count('\n') + s->waiting.count('\n');
      s->waiting.clear();
    }
    if (s->isIdle()) s->idle.notify_all();
  }
}

QueuedLineWriter::QueuedLineWriter(int fd, qsizetype capacityBytes)
    : state_(std::make_shared<State>(fd, capacityBytes)) {
  thread_ = std::thread([s = state_] { run(s); });
}

QueuedLineWriter::~QueuedLineWriter() {
  bool idle = false;
  {
    std::unique_lock lock(state_->mutex);
    state_->stopping = true;
    state_->wake.notify_one();
    idle = state_->idle.wait_for(lock, std::chrono::seconds(1), [this] { return state_->isIdle(); });
  }
  // The thread keeps its own share of the state, so it may outlive this object.
  if (idle) {
    thread_.join();
  } else {
    thread_.detach();
  }
}

void QueuedLineWriter::writeLine(const QString& line) {
  QByteArray bytes = line.toUtf8();
  bytes += '\n';
  std::lock_guard lock(state_->mutex);
  if (state_->failed || state_->waiting.size() + bytes.size() > state_->capacity) {
    ++state_->dropped;
    return;
  }
  state_->waiting += bytes;
  state_->wake.notify_one();
}

bool QueuedLineWriter::waitUntilWritten(double seconds) {
  std::unique_lock lock(state_->mutex);
  return state_->idle.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return state_->isIdle(); });
}

qint64 QueuedLineWriter::droppedLines() const {
  std::lock_guard lock(state_->mutex);
  return state_->dropped;
}

void DirectLineWriter::writeLine(const QString& line) {
  const QByteArray bytes = line.toUtf8() + '\n';
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
  std::fflush(stdout);
}

void printLine(const QString& line) {
  if (hasBackend()) backend().standardOutput().writeLine(line);
}

}  // namespace kit
