#pragma once
// The launcher as a user starts it, on a display, a session bus and a home of its own: a private
// HOME and XDG folders, the system folders (TILEFOLD_ROOT) on a tree of sample applications whose
// launches are recorded, and the built program of this build. What the case checks is what a user
// could see: whether the program runs, what it prints, the settings it saved, the applications it
// launched and the screen.

#include "e2e/harness/child_process.h"
#include "e2e/harness/deadline.h"
#include "e2e/harness/virtual_display.h"

#include <QJsonArray>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>
#include <memory>

namespace e2e {

class LauncherSession {
 public:
  struct Options {
    // The saved layout with "Small Folder" (4 applications) and "Large Folder" (80), the
    // first-run pages already seen; without it the program starts as at a first start.
    bool folders = true;
    // Added to the program's environment ("NAME=value"), in place of the session's own.
    QStringList environment;
  };

  explicit LauncherSession(Options options);
  ~LauncherSession();

  // Empty when the display, the bus and the sample tree are in place; else why not.
  QString setUpError() const { return error_; }

  VirtualDisplay& display() { return *display_; }

  // Starts the program (again, after an end) and waits until its launcher window has opened and
  // settled.
  // False (see lastError()) when it did not.
  bool start();
  // Starts it without waiting for any window.
  bool launch();
  bool running() { return program_ && program_->running(); }
  // Runs and answers: the process has not ended and its event loop answers a ping to its
  // launcher window through the X server (a process busy dying, e.g. writing a sanitizer report,
  // does not).
  bool responsive(std::chrono::milliseconds deadline = kDeadline);
  pid_t pid() const { return program_ ? program_->pid() : 0; }
  std::optional<ExitStatus> exitStatus() { return program_ ? program_->exitStatus() : std::nullopt; }
  std::optional<ExitStatus> waitForExit(std::chrono::milliseconds deadline = kDeadline);
  // Asks the program to end as the system does at logout (SIGTERM) and waits for it.
  bool terminate();
  QString lastError() const { return error_; }

  // The program's largest window on the display (its launcher window), once mapped.
  std::optional<QRect> mainWindow();
  // Waits until the program's largest window is mapped and has the full screen's size.
  bool waitForMainWindow();

  // Everything the program printed in this run so far.
  QString output() const;
  // Waits for a line containing `needle` that the program prints after `from` (an output length
  // taken before the action).
  bool waitForOutput(const QString& needle, qsizetype from = 0, std::chrono::milliseconds deadline = kDeadline);
  qsizetype outputMark() const { return output().size(); }

  // The user defaults the program saved, as the file holds them now.
  QVariantMap settings() const;
  // Writes these over the saved user defaults, as if the user had chosen them in an earlier run:
  // before a start, since the running program keeps its own. False (lastError) if it cannot.
  bool presetSettings(const QVariantMap& values);
  // A setting that holds a JSON document (savedApps, savedFolders).
  QJsonArray jsonSetting(const QString& key) const;
  // The lines the sample applications wrote when launched.
  QStringList launches() const;

  // Keeps a picture of the screen under the session's folder, for a case that failed; its path.
  QString saveScreenshot(const QString& name);
  // What a failure message shows: the program's end, its last lines, where the pictures are.
  QString diagnostics();

  // Leaves the session's folder (pictures, output, settings) in place after the case, for a look.
  void keepFiles() { dir_.setAutoRemove(false); }
  QString root() const { return dir_.path(); }

 private:
  QStringList programEnvironment() const;

  Options options_;
  QTemporaryDir dir_;
  std::unique_ptr<VirtualDisplay> display_;
  ChildProcess bus_;
  QString busAddress_;
  std::unique_ptr<ChildProcess> program_;
  int runs_ = 0;
  QString error_;

  QString settingsPath() const;
};

// The names of the tiles of a savedApps or folder document, in order.
QStringList tileNames(const QJsonArray& tiles);

}  // namespace e2e
