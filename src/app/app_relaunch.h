#pragma once
// Relaunching the program, which a change of window mode needs: a small shell script waits for
// this process to end and starts the program's executable again, while this process runs the
// normal shutdown steps and exits. The next start finds the time of the relaunch in the user
// defaults and, when it is recent, ignores other programs becoming active for a moment, so the
// launcher is not hidden by the focus shuffle of its own restart. The composition root makes the
// program's one relaunch with its steps and hands it to the shell's commands and the Options tab.
// Main thread only.

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace kit {
class UserDefaults;
}

class AppRelaunch {
 public:
  // The user default holding the moment (seconds since 1970) a relaunch was started.
  static inline const QString initiatedAtKey = QStringLiteral("TilefoldRelaunchInitiatedAt");
  static constexpr double graceWindow = 15.0;   // a relaunch younger than this earns a grace
  static constexpr double graceLength = 3.0;    // seconds of ignored activations

  // What a relaunch does to the machine; tests record these instead.
  struct Steps {
    // Starts `program` with `arguments` on its own; false when it could not start. `error`
    // receives the reason.
    std::function<bool(const QString& program, const QStringList& arguments, QString* error)> startDetached;
    // The fallback when the restart script cannot start: starts the program itself, waiting at
    // most 3 s for an answer.
    std::function<void(const QString& programPath)> openNewInstanceDirectly;
    // Restores what the program changed on the desktop (the Dock's auto-hide value).
    std::function<void()> shutdownLaunchpadDock;
    // The shutdown steps of a normal termination (the delegate's clean-up, the termination
    // observers such as the launch statistics' save, the user defaults written out).
    std::function<void()> runShutdownSteps;
    // Gives up the single-instance lock, so that a new instance started while this process still
    // runs takes over instead of asking this one to reopen.
    std::function<void()> releaseInstanceLock;
    // Ends the process with the status; never returns in the program.
    std::function<void(int status)> exitProcess;
    std::function<void(const QString&)> log;  // none: the standard error
  };

  // The steps that act on the real machine through the backend (starting the script or the
  // program, the shutdown steps, the end of the process), logging to `log`; the Dock and the
  // instance lock are the program's to add.
  static Steps machineSteps(std::function<void(const QString&)> log = {});

  explicit AppRelaunch(Steps steps);
  const Steps& steps() const { return steps_; }

  // Hands the restart to the script and ends the process (through `exitProcess`).
  void relaunch();
  // The program the restart starts again: this executable, the original of a symbolic link's
  // target being the file itself.
  static QString originalProgramPath();
  // The restart script, run as `/bin/sh -c <script> TilefoldRelaunch <pid> <program>`; the
  // process id and the program path arrive as positional arguments, never inside the text.
  static QString restartScript();
  static QStringList restartScriptArguments(qint64 processId, const QString& programPath);

  // At launch: removes a positive timestamp and grants the grace when it is under 15 s old.
  static void applyRelaunchGrace(kit::UserDefaults& defaults);
  static void applyRelaunchGrace();
  // Until this media time other programs' activations are ignored; none before any grace.
  static std::optional<double> activationGraceUntil();
  // Forgets a grace granted earlier in this process.
  static void resetForTesting();

 private:
  void log(const QString& line) const;

  Steps steps_;
};
