#pragma once
// The folders applications are installed in, watched while the program runs so that the catalogue
// learns of an application that appeared or went. An install writes many files at once: the
// changes of one burst are reported once, when the folders have been quiet for a moment (or at the
// latest a few seconds after the burst began), on the main queue's timers.
//
// Exactly the folders given are watched, not what lies below them: a scan hands over every folder
// it read, and the scan that follows a change hands over the new list. A folder that does not
// exist yet is waited for in the nearest folder above it that does.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QSocketNotifier;

namespace kit {

class DispatchQueue;

class AppFolderMonitor {
 public:
  struct Timing {
    double quiet;    // seconds without a change that end a burst
    double longest;  // seconds from a burst's first change to its report, at most
  };
  static constexpr Timing kDefaultTiming{0.5, 3.0};

  // `changed` runs on the main thread, once per burst of changes.
  explicit AppFolderMonitor(std::function<void()> changed, Timing timing = kDefaultTiming);
  ~AppFolderMonitor();
  AppFolderMonitor(const AppFolderMonitor&) = delete;
  AppFolderMonitor& operator=(const AppFolderMonitor&) = delete;

  // Watches these folders from now on, in place of the last ones. The watches are set on a
  // background queue, since setting one looks the folder up on the disk. Main thread.
  void watch(const QStringList& folders);
  // Takes in what the watched folders reported since the last call; the run loop calls it when
  // they reported something. Main thread.
  void readChanges();
  // A change in the watched folders: begins a burst, or prolongs the one under way. Main thread.
  void noteChange();
  // The folders watched now: each folder given, or for one that is missing, the folder above it
  // that waits for it. Any thread.
  QStringList watchedFolders() const;

 private:
  struct Watches;
  void reportBurst();

  std::function<void()> changed_;
  Timing timing_;
  // Shared with the background queue's work, which may finish after the monitor is gone.
  std::shared_ptr<Watches> watches_;
  std::unique_ptr<DispatchQueue> queue_;
  std::unique_ptr<QSocketNotifier> reader_;
  std::optional<double> burstStart_;
  quint64 timer_ = 0;
};

}  // namespace kit
