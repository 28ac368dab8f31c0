#pragma once
// Holds back the first appearance of a launcher window (the fade-in of its content and its
// entrance effect) until the window's display link has delivered a short run of on-time frames
// after the catalogue finished its first load, or until 1 s has passed, so that the first frames
// the user sees are smooth ones. A window that has appeared once is never held again.
// Main thread only.

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kit {
class DisplayLink;
class Window;
}  // namespace kit

class LaunchPresentationGate {
 public:
  struct Dependencies {
    std::function<bool()> catalogueHasLoaded;      // AppManager.hasCompletedInitialAppLoad
    std::function<void(const QString&)> log;       // the session log
  };

  // The one gate of the program, over the shared catalogue and the session log.
  static LaunchPresentationGate& shared();
  explicit LaunchPresentationGate(Dependencies dependencies);
  ~LaunchPresentationGate();
  LaunchPresentationGate(const LaunchPresentationGate&) = delete;
  LaunchPresentationGate& operator=(const LaunchPresentationGate&) = delete;

  // Runs `action` at once when there is no window or the window appeared before; otherwise
  // when the window's wait (or the wait already running) is released.
  void holdFirstAppearance(kit::Window* window, std::function<void()> action);
  // Runs `action` once the first window held here has appeared, after that wait's own actions;
  // at once when one already has. A wait that has not begun yet is waited for too.
  void afterFirstAppearance(std::function<void()> action);
  // Ends the current wait and runs every held action in order.
  void release(const QString& reason);

  bool isWaiting() const { return waiting_; }
  // Whether a first appearance has happened in this process.
  bool hasAppeared() const { return hasReleased_; }
  bool hasOpened(const kit::Window* window) const;

 private:
  void displayLinkDidFire(double frameDuration);

  Dependencies deps_;
  std::vector<std::function<void()>> pending_;
  std::vector<std::function<void()>> afterFirstAppearance_;
  bool hasReleased_ = false;
  std::unique_ptr<kit::DisplayLink> displayLink_;
  bool waiting_ = false;
  std::weak_ptr<kit::Window> waitingWindow_;
  double deadline_ = 0;
  double requestTime_ = 0;
  std::optional<double> lastCallbackTime_;
  int onTimeCallbacks_ = 0;
  std::vector<std::weak_ptr<kit::Window>> openedWindows_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
