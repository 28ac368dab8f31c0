/*
 * Chooses between two ways of reaching the Dock's auto-hide setting. Reads and writes go through
 * the CoreDock functions until usesAppleScriptFallback_ is set, then through script text that runs
 * on the script queue and reports back on the main queue. A CoreDock write is followed by a
 * delayed check that can retry, then set the flag itself and repeat the write as a script. The
 * flag is not reset in this class, so the change is one-way. Work queued for the main thread holds
 * alive_ weakly and drops out once the backend is gone.
 */
#include "dock/dock_auto_hide_backend.h"

#include "kit/backend.h"

namespace {
const QString kPrefix = QStringLiteral("LaunchpadDockController - ");
constexpr double kVerifyDelay = 0.4;
constexpr double kHoldStep = 0.016;
}  // namespace

// Both functions are needed: a write is checked by reading the value back, so a setter without a
// getter counts as unavailable. The body must test deps_, since the parameter has already been
// moved from.
DockAutoHideBackend::DockAutoHideBackend(Dependencies dependencies) : deps_(std::move(dependencies)) {
  if (deps_.coreDock.get && deps_.coreDock.set) {
    log(kPrefix + QStringLiteral("Using CoreDock backend"));
  } else {
    usesAppleScriptFallback_ = true;
    log(kPrefix + QStringLiteral("CoreDock symbols unavailable, using AppleScript fallback"));
  }
}

DockAutoHideBackend::~DockAutoHideBackend() { *alive_ = false; }

void DockAutoHideBackend::log(const QString& line) const {
  if (deps_.log) deps_.log(line);
}

QString DockAutoHideBackend::readScript() {
  return QStringLiteral("tell application \"System Events\" to get autohide of dock preferences");
}

QString DockAutoHideBackend::writeScript(bool value) {
  return QStringLiteral("tell application \"System Events\" to set autohide of dock preferences to ") +
         (value ? QStringLiteral("true") : QStringLiteral("false"));
}

void DockAutoHideBackend::onScriptQueue(std::function<void()> work) {
  if (deps_.scriptQueue) {
    deps_.scriptQueue(std::move(work));
  } else {
    work();
  }
}

DockAutoHideBackend::ScriptOutcome DockAutoHideBackend::executeScript(const QString& source) const {
  // With no runner the outcome has created == false and no error, so a write reports failure and a
  // read gives no value.
  if (!deps_.runScript) return {};
  return deps_.runScript(source);
}

void DockAutoHideBackend::handleScriptError(const QVariantMap& error) {
  const QVariant number = error.value(QStringLiteral("NSAppleScriptErrorNumber"));
  // A QString also converts to qint64, so text is excluded by type. A missing or textual number is
  // logged as 0 and cannot mark automation as denied.
  const qint64 code = number.canConvert<qint64>() && number.metaType().id() != QMetaType::QString ? number.toLongLong() : 0;
  const QVariant message = error.value(QStringLiteral("NSAppleScriptErrorMessage"));
  const QString text = message.metaType().id() == QMetaType::QString ? message.toString() : QStringLiteral("unknown error");
  log(kPrefix + QStringLiteral("AppleScript failed (") + QString::number(code) + QStringLiteral("): ") + text);
  // This is the one code that counts as denied. Nothing in this class clears the flag again.
  if (code == -1743) isAutomationDenied_ = true;
}

// On the CoreDock path the completion runs before this returns; on the script path it runs later
// on the main queue, even when no script queue was given. Callers must cope with both. If the
// backend is destroyed first, the script path does not call the completion.
void DockAutoHideBackend::readAutoHide(std::function<void(std::optional<bool>)> completion) {
  if (!usesAppleScriptFallback_ && deps_.coreDock.get) {
    completion(deps_.coreDock.get());
    return;
  }
  std::weak_ptr<bool> alive = alive_;
  onScriptQueue([this, alive, completion = std::move(completion)] {
    const ScriptOutcome outcome = executeScript(readScript());
    kit::mainQueue().async([this, alive, completion, outcome] {
      if (!alive.lock()) return;
      if (outcome.error) {
        // The error is handled before the completion, because probeAutomationPermission reads the
        // denied flag from inside it.
        handleScriptError(*outcome.error);
        completion(std::nullopt);
      } else {
        completion(outcome.result);
      }
    });
  });
}

void DockAutoHideBackend::scriptWrite(bool value, std::function<void(bool)> completion) {
  std::weak_ptr<bool> alive = alive_;
  onScriptQueue([this, alive, value, completion = std::move(completion)] {
    const ScriptOutcome outcome = executeScript(writeScript(value));
    kit::mainQueue().async([this, alive, completion, outcome] {
      if (!alive.lock()) return;
      if (outcome.error) {
        handleScriptError(*outcome.error);
        if (completion) completion(false);
      } else if (!outcome.created) {
        // A script that could not even be created wrote nothing: that is a failure, not a
        // success.
        log(kPrefix + QStringLiteral("AppleScript could not be created"));
        if (completion) completion(false);
      } else {
        if (completion) completion(true);
      }
    });
  });
}

void DockAutoHideBackend::writeAutoHide(bool value, std::function<void(bool success)> completion) {
  if (!usesAppleScriptFallback_ && deps_.coreDock.set) {
    deps_.coreDock.set(value);
    // Success here means the value was handed over, not that the Dock kept it. A write that does
    // not hold is reported later through onCoreDockFailure.
    if (completion) completion(true);
    verifyWrite(value, 1);
    return;
  }
  scriptWrite(value, std::move(completion));
}

void DockAutoHideBackend::writeAutoHideNow(bool value) {
  if (!usesAppleScriptFallback_ && deps_.coreDock.set) {
    deps_.coreDock.set(value);
    verifyWrite(value, 1);
    return;
  }
  // The script runs on the calling thread, so the write has been attempted by the time this
  // returns.
  const ScriptOutcome outcome = executeScript(writeScript(value));
  if (outcome.error) handleScriptError(*outcome.error);
  else if (!outcome.created) log(kPrefix + QStringLiteral("AppleScript could not be created"));
}

void DockAutoHideBackend::verifyWrite(bool value, int attempt) {
  // The new number retires an older pending check. Writing true at 0 s and false at 0.2 s makes
  // the check at 0.4 s return early; the one at 0.6 s looks for false.
  const quint64 generation = ++verificationGeneration_;
  std::weak_ptr<bool> alive = alive_;
  kit::mainQueue().after(kVerifyDelay, [this, alive, generation, value, attempt] {
    if (alive.lock()) checkWrite(generation, value, attempt);
  });
}

void DockAutoHideBackend::checkWrite(quint64 generation, bool value, int attempt) {
  if (verificationGeneration_ != generation || usesAppleScriptFallback_ || !deps_.coreDock.get || !deps_.coreDock.set) {
    return;
  }
  if (deps_.coreDock.get() == value) return;
  // The first check, at 0.4 s, writes again as attempt 2; a mismatch at about 0.8 s goes on to the
  // fallback below.
  if (attempt <= 1) {
    log(kPrefix + QStringLiteral("CoreDock write did not apply yet, retrying"));
    deps_.coreDock.set(value);
    verifyWrite(value, attempt + 1);
    return;
  }
  // Set before the script write, so reads and writes made from now on use scripts too.
  usesAppleScriptFallback_ = true;
  log(kPrefix + QStringLiteral("CoreDock write did not apply, switching to AppleScript fallback"));
  std::weak_ptr<bool> alive = alive_;
  // The listener is told whether or not the script write succeeded, since its news is that
  // CoreDock failed.
  scriptWrite(value, [this, alive](bool) {
    if (alive.lock() && onCoreDockFailure) onCoreDockFailure();
  });
}

std::shared_ptr<DockAutoHideBackend::CancellationToken> DockAutoHideBackend::holdAutoHide(bool value, double duration) {
  if (usesAppleScriptFallback_ || !deps_.coreDock.set || !deps_.holdQueue) return nullptr;
  auto token = std::make_shared<CancellationToken>();
  // Fixed before queueing, so time spent waiting in the hold queue counts against the duration. A
  // duration of zero writes nothing but still returns a token.
  const double deadline = kit::clock().mediaTime() + duration;
  auto set = deps_.coreDock.set;
  auto sleep = deps_.sleep ? deps_.sleep : [](double seconds) { kit::clock().sleep(seconds); };
  // The loop captures copies and the shared token but not the backend, so it does not depend on
  // the backend's lifetime.
  deps_.holdQueue([token, deadline, set, sleep, value] {
    if (token->isCancelled()) return;
    while (kit::clock().mediaTime() < deadline) {
      set(value);
      sleep(kHoldStep);
      // Cancelling is noticed after the current sleep, so the loop ends within about one 16 ms
      // step.
      if (token->isCancelled()) return;
    }
  });
  return token;
}

void DockAutoHideBackend::probeAutomationPermission(std::function<void(bool denied)> completion) {
  if (!usesAppleScriptFallback_ || hasProbedAutomationPermission_) {
    completion(isAutomationDenied_);
    return;
  }
  // Set before the read starts, so a second call made meanwhile answers with the flag as it stands
  // instead of running another script.
  hasProbedAutomationPermission_ = true;
  readAutoHide([this, completion](std::optional<bool>) { completion(isAutomationDenied_); });
}
