#pragma once
// Reads and writes the Dock's auto-hide preference for the auto-hide controller. It prefers the
// Dock's own calls, checks 0.4 s after each write that the Dock took the value and retries once;
// when the calls are missing, or a write does not take after the retry, it switches for the
// rest of the run to scripts sent to the system's automation service. It can also keep a value
// forced onto the Dock for a short time (a hold).
// Main thread, except the hold, which runs on a background thread.

#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class DockAutoHideBackend {
 public:
  // The Dock's own auto-hide calls; either may be missing.
  struct CoreDock {
    std::function<bool()> get;
    std::function<void(bool)> set;
  };
  // What running one script gave: a result, error information, or neither; a script that
  // could not be created was not run at all.
  struct ScriptOutcome {
    bool created = false;
    std::optional<bool> result;
    std::optional<QVariantMap> error;  // "NSAppleScriptErrorNumber", "NSAppleScriptErrorMessage"
  };
  using ScriptRunner = std::function<ScriptOutcome(const QString& source)>;

  class CancellationToken {
   public:
    void cancel() {
      std::lock_guard lock(mutex_);
      cancelled_ = true;
    }
    bool isCancelled() const {
      std::lock_guard lock(mutex_);
      return cancelled_;
    }

   private:
    mutable std::mutex mutex_;
    bool cancelled_ = false;
  };

  struct Dependencies {
    CoreDock coreDock;
    // Runs scripts on the calling thread (none: no script can be created here).
    ScriptRunner runScript;
    // Runs work on the backend's serial script queue (none: on the caller).
    std::function<void(std::function<void()>)> scriptQueue;
    // Runs a hold loop off the main thread (none: the hold is not started).
    std::function<void(std::function<void()>)> holdQueue;
    // Sleeps the calling thread (the hold's 16 ms steps).
    std::function<void(double seconds)> sleep;
    std::function<void(const QString&)> log;
  };

  explicit DockAutoHideBackend(Dependencies dependencies);
  ~DockAutoHideBackend();

  static QString readScript();
  static QString writeScript(bool value);

  void readAutoHide(std::function<void(std::optional<bool>)> completion);
  void writeAutoHide(bool value, std::function<void(bool success)> completion = {});
  void writeAutoHideNow(bool value);
  std::shared_ptr<CancellationToken> holdAutoHide(bool value, double duration);
  void probeAutomationPermission(std::function<void(bool denied)> completion);

  bool usesAppleScriptFallback() const { return usesAppleScriptFallback_; }
  bool isAutomationDenied() const { return isAutomationDenied_; }
  bool hasProbedAutomationPermission() const { return hasProbedAutomationPermission_; }
  std::function<void()> onCoreDockFailure;

 private:
  void verifyWrite(bool value, int attempt);
  void checkWrite(quint64 generation, bool value, int attempt);
  void scriptWrite(bool value, std::function<void(bool)> completion);
  ScriptOutcome executeScript(const QString& source) const;
  void handleScriptError(const QVariantMap& error);
  void onScriptQueue(std::function<void()> work);
  void log(const QString& line) const;

  Dependencies deps_;
  bool usesAppleScriptFallback_ = false;
  quint64 verificationGeneration_ = 0;
  bool isAutomationDenied_ = false;
  bool hasProbedAutomationPermission_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
