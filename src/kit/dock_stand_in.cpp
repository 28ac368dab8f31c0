/*
 * Answers the auto-hide calls from one stored flag, and passes restart and icon-cache requests to
 * the log. One mutex covers the flag's read, compare and write, the filter and both counters.
 */
#include "kit/dock_stand_in.h"

#include "kit/backend.h"
#include "kit/user_defaults.h"

namespace kit {

namespace {
const QString kAutoHide = QStringLiteral("autohide");
}

DockStandIn::DockStandIn(UserDefaults& domain) : fixedDomain_(&domain) {}

DockStandIn& DockStandIn::shared() {
  // Allocated once and not deleted, so it stays usable while the process exits.
  static DockStandIn* dock = new DockStandIn;
  return *dock;
}

UserDefaults& DockStandIn::domain() { return fixedDomain_ ? *fixedDomain_ : backend().userDefaults(domainName); }

bool DockStandIn::autoHideEnabled() {
  std::lock_guard lock(mutex_);
  return domain().typedBool(kAutoHide).value_or(false);
}

void DockStandIn::setAutoHideEnabled(bool enabled) {
  std::lock_guard lock(mutex_);
  ++writes_;
  const bool current = domain().typedBool(kAutoHide).value_or(false);
  // The filter runs with mutex_ held; calling an auto-hide function from it would deadlock.
  const bool taken = writeFilter_ ? writeFilter_(enabled, current) : enabled;
  // An absent flag reads as false but is still written: setting false on an empty domain stores
  // it, and a second false returns here.
  if (taken == current && domain().typedBool(kAutoHide).has_value()) return;
  domain().set(kAutoHide, taken);
  domain().synchronize();
}

void DockStandIn::setWriteFilter(std::function<bool(bool requested, bool current)> filter) {
  std::lock_guard lock(mutex_);
  writeFilter_ = std::move(filter);
}

int DockStandIn::autoHideWrites() const {
  std::lock_guard lock(mutex_);
  return writes_;
}

void DockStandIn::removeIconCache() {
  if (log) log(QStringLiteral("Dock stand-in: icon cache removed"));
}

void DockStandIn::restart() {
  if (log) log(QStringLiteral("Dock stand-in: restarted"));
}

void DockStandIn::refreshIcons() {
  {
    // The lock ends before the log callbacks run, so they may call iconRefreshes().
    std::lock_guard lock(mutex_);
    ++iconRefreshes_;
  }
  removeIconCache();
  restart();
}

int DockStandIn::iconRefreshes() const {
  std::lock_guard lock(mutex_);
  return iconRefreshes_;
}

}  // namespace kit
