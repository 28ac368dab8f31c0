#include "kit/app_folder_monitor.h"

#include "kit/backend.h"
#include "kit/dispatch_queue.h"

#include <QAbstractEventDispatcher>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSocketNotifier>
#include <algorithm>
#include <mutex>

#include <sys/inotify.h>
#include <unistd.h>

namespace kit {
namespace {

// What changes the list of applications a folder holds: items appearing, going, renamed, or
// written (an entry edited in place), and the folder itself going. Links to folders are followed.
constexpr uint32_t kWatchedEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE |
                                    IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_EXCL_UNLINK;

}  // namespace

struct AppFolderMonitor::Watches {
  // One watch of the kernel's; several folders given may lead to it (links, a shared parent).
  struct Watch {
    QString path;
    bool everything = false;   // a folder given: every change counts
    QSet<QString> awaited;     // a folder above missing ones: only these names count
  };

  int fd = -1;
  mutable std::mutex mutex;
  QHash<int, Watch> byDescriptor;
  QStringList folders;  // the last list given

  ~Watches() {
    if (fd >= 0) ::close(fd);
  }

  // Sets the watches for `given`, drops the ones no longer needed. Reads the disk: background only.
  void apply(const QStringList& given) {
    if (fd < 0) return;
    QHash<int, Watch> next;
    for (const QString& folder : given) {
      QString path = QDir::cleanPath(folder);
      QString awaited;
      // The nearest folder that exists, and the name in it that leads to the folder given.
      while (!QFileInfo(path).isDir()) {
        const QFileInfo info(path);
        const QString parent = info.path();
        if (parent == path) break;
        awaited = info.fileName();
        path = parent;
      }
      const QByteArray encoded = QFile::encodeName(path);
      const int wd = ::inotify_add_watch(fd, encoded.constData(), kWatchedEvents);
      if (wd < 0) continue;
      Watch& watch = next[wd];
      if (watch.path.isEmpty()) watch.path = path;
      if (awaited.isEmpty()) {
        watch.everything = true;
      } else {
        watch.awaited.insert(awaited);
      }
    }
    std::lock_guard lock(mutex);
    for (auto it = byDescriptor.cbegin(); it != byDescriptor.cend(); ++it) {
      if (!next.contains(it.key())) ::inotify_rm_watch(fd, it.key());
    }
    byDescriptor = std::move(next);
    folders = given;
  }
};

AppFolderMonitor::AppFolderMonitor(std::function<void()> changed, Timing timing)
    : changed_(std::move(changed)),
      timing_(timing),
      watches_(std::make_shared<Watches>()),
      queue_(std::make_unique<DispatchQueue>(QStringLiteral("app-folder-monitor"), DispatchQueue::Kind::Serial,
                                             QualityOfService::Utility)) {
  watches_->fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  // Without a run loop on this thread (a test that reads the changes itself) nothing listens.
  if (watches_->fd >= 0 && QAbstractEventDispatcher::instance()) {
    reader_ = std::make_unique<QSocketNotifier>(watches_->fd, QSocketNotifier::Read);
    QObject::connect(reader_.get(), &QSocketNotifier::activated, reader_.get(), [this] { readChanges(); });
  }
}

AppFolderMonitor::~AppFolderMonitor() {
  reader_.reset();
  if (timer_) mainQueue().cancel(timer_);
}

void AppFolderMonitor::watch(const QStringList& folders) {
  QStringList unique = folders;
  unique.removeDuplicates();
  std::weak_ptr<Watches> weak = watches_;
  queue_->async([weak, unique] {
    if (const auto watches = weak.lock()) watches->apply(unique);
  });
}

void AppFolderMonitor::readChanges() {
  if (watches_->fd < 0) return;
  bool changed = false;
  bool awaitedAppeared = false;
  alignas(inotify_event) char buffer[16 * 1024];
  for (;;) {
    const ssize_t length = ::read(watches_->fd, buffer, sizeof buffer);
    if (length <= 0) break;
    std::lock_guard lock(watches_->mutex);
    for (ssize_t at = 0; at < length;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      if (event->mask & IN_Q_OVERFLOW) {
        // Events were lost: anything may have changed.
        changed = true;
        continue;
      }
      const auto it = watches_->byDescriptor.find(event->wd);
      if (it == watches_->byDescriptor.end()) continue;
      if (event->mask & IN_IGNORED) {
        // The folder went, and its watch with it.
        watches_->byDescriptor.erase(it);
        continue;
      }
      if (it->everything) {
        changed = true;
      } else if (event->len > 0 && it->awaited.contains(QFile::decodeName(event->name))) {
        // A missing folder (or one on the way to it) appeared: it is watched itself from now on.
        changed = true;
        awaitedAppeared = true;
      }
    }
  }
  if (awaitedAppeared) {
    QStringList folders;
    {
      std::lock_guard lock(watches_->mutex);
      folders = watches_->folders;
    }
    watch(folders);
  }
  if (changed) noteChange();
}

void AppFolderMonitor::noteChange() {
  const double now = clock().mediaTime();
  if (!burstStart_) burstStart_ = now;
  if (timer_) mainQueue().cancel(timer_);
  const double untilLongest = std::max(0.0, *burstStart_ + timing_.longest - now);
  timer_ = mainQueue().after(std::min(timing_.quiet, untilLongest), [this] { reportBurst(); });
}

void AppFolderMonitor::reportBurst() {
  timer_ = 0;
  burstStart_.reset();
  if (changed_) changed_();
}

QStringList AppFolderMonitor::watchedFolders() const {
  std::lock_guard lock(watches_->mutex);
  QStringList out;
  for (const Watches::Watch& watch : watches_->byDescriptor) out << watch.path;
  out.sort();
  return out;
}

}  // namespace kit
