#include "kit/window_list.h"

#include <atomic>

namespace kit {

namespace {

class DesktopWindowList final : public WindowList {
 public:
  std::optional<qint64> processIdentifier(const QString&) const override { return std::nullopt; }
  std::optional<std::vector<WindowListEntry>> onScreenWindows() const override {
    return std::vector<WindowListEntry>{};
  }
};

std::atomic<WindowList*> installed{nullptr};

}  // namespace

void SimulatedWindowList::setProcess(const QString& bundleIdentifier, qint64 processIdentifier) {
  std::lock_guard lock(mutex_);
  processes_[bundleIdentifier] = processIdentifier;
}

void SimulatedWindowList::setOnScreenWindows(std::optional<std::vector<WindowListEntry>> windows) {
  std::lock_guard lock(mutex_);
  windows_ = std::move(windows);
}

std::optional<qint64> SimulatedWindowList::processIdentifier(const QString& bundleIdentifier) const {
  std::lock_guard lock(mutex_);
  const auto it = processes_.find(bundleIdentifier);
  if (it == processes_.end()) return std::nullopt;
  return it->second;
}

std::optional<std::vector<WindowListEntry>> SimulatedWindowList::onScreenWindows() const {
  std::lock_guard lock(mutex_);
  return windows_;
}

WindowList& windowList() {
  static DesktopWindowList desktop;
  WindowList* list = installed.load();
  return list ? *list : desktop;
}

void installWindowList(WindowList* list) { installed.store(list); }

}  // namespace kit
