#pragma once
// A program the suite starts (the display server, the session bus, the launcher): its own process
// group, an argument list and a whole environment of its own, its output in a file, and an end
// that is always seen to.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>
#include <sys/types.h>

namespace e2e {

// How a finished process ended.
struct ExitStatus {
  bool signalled = false;
  int code = 0;  // the exit status, or the signal's number when signalled

  QString describe() const;
};

class ChildProcess {
 public:
  struct Options {
    QStringList arguments;     // the program first
    QStringList environment;   // "NAME=value", the whole environment
    QString outputPath;        // standard output and error (appended); /dev/null when empty
    int keepOpenDescriptor = -1;  // a pipe end the child writes to (e.g. -displayfd), else -1
  };

  ChildProcess() = default;
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts the program; false with `error` filled when it could not be started.
  bool start(const Options& options, QString* error);

  pid_t pid() const { return pid_; }
  bool started() const { return pid_ > 0; }
  // True while the process has not ended.
  bool running();
  // The end, once the process has ended.
  std::optional<ExitStatus> exitStatus();
  // Waits for the end until `deadline`.
  std::optional<ExitStatus> waitForExit(std::chrono::milliseconds deadline);
  // Ends the process group: SIGTERM, then SIGKILL after `grace`.
  void stop(std::chrono::milliseconds grace = std::chrono::milliseconds(3000));

 private:
  void reap(bool block);

  pid_t pid_ = -1;
  std::optional<ExitStatus> status_;
};

// The current environment less the variables named in `drop`, with `set` ("NAME=value") added.
QStringList environmentWith(const QStringList& set, const QStringList& drop);

}  // namespace e2e
