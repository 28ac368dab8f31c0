#pragma once
// PageTransitionFramePacer keeps the launcher window presenting at the full rate of high-refresh
// screens while pages move: a display link pinned to the screen's maximum rate flips an almost
// invisible heartbeat layer on every refresh. It also offers the paging code a frame clock and a
// next-frame queue, and watches the cadence, logging degradations and recoveries and restarting
// its link when the cadence stays bad.

#include "grid/presented_cadence_monitor.h"
#include "kit/display_link.h"
#include "kit/layer.h"
#include "kit/main_queue.h"
#include "kit/notification_center.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kit {
class Application;
class Clock;
class Window;
struct ScreenInfo;
}  // namespace kit

class PageTransitionFramePacer {
 public:
  // Identity of the screen the link was started for.
  struct ScreenSignature {
    int displayID = 0;
    int maximumFramesPerSecond = 0;
    double minimumRefreshInterval = 0;
    double maximumRefreshInterval = 0;
    bool operator==(const ScreenSignature&) const = default;
  };

  struct LatenessSample {
    double time = 0;
    bool isLate = false;
  };

  // The process facts the restart rules consult; the kit has no thermal or power readings, so
  // they default to a cool machine on mains power.
  struct Environment {
    kit::Clock* clock = nullptr;                      // null: the backend's
    kit::MainQueue* mainQueue = nullptr;              // null: the backend's
    kit::NotificationCenter* notificationCenter = nullptr;  // null: the backend's
    kit::Application* application = nullptr;          // null: the backend's
    PresentationCadenceMonitor* monitor = nullptr;    // null: the shared one
    std::function<void(const QString&)> log;          // empty: the session log
    std::function<int()> thermalState;                // 0 nominal, 1 fair, 2 serious, 3 critical
    std::function<bool()> isLowPowerModeEnabled;
  };

  static PageTransitionFramePacer& shared();
  static std::shared_ptr<PageTransitionFramePacer> create();
  static std::shared_ptr<PageTransitionFramePacer> create(Environment environment);
  explicit PageTransitionFramePacer(Environment environment);
  ~PageTransitionFramePacer();
  PageTransitionFramePacer(const PageTransitionFramePacer&) = delete;
  PageTransitionFramePacer& operator=(const PageTransitionFramePacer&) = delete;

  // --- For the rest of the program
  void pace(double duration);
  void beginVisiblePacing();
  void endVisiblePacing();
  void paceTransition(const QString& label, double duration, double stopAfter);
  void startDisplayLink();
  void runOnNextFrame(std::function<void()> block);
  kit::Window* findLauncherWindow() const;

  // --- The frame clock
  bool hasDisplayLink() const { return displayLink_ != nullptr; }
  const kit::DisplayLink* displayLink() const { return displayLink_.get(); }
  double lastFrameTimestamp() const { return lastFrameTimestamp_; }
  double lastFrameDuration() const { return lastFrameDuration_; }
  double visibleSince() const { return visibleSince_; }
  bool isVisiblePacingActive() const { return visiblePacingActive_; }
  // True while a link runs with a sane period and delivered a frame less than 0.25 s ago.
  bool isFrameClockValid(double now) const;
  // Two frame intervals after the latest frame boundary, when the frame clock is valid.
  std::optional<double> frameAlignedStartTime(double now) const;
  double heartbeatPausedUntil() const { return heartbeatPausedUntil_; }
  // Keeps the heartbeat still until `time` unless it is already held longer.
  void holdHeartbeatUntil(double time);

  // --- Inspection
  const kit::LayerPtr& heartbeatLayer() const { return heartbeatLayer_; }
  const std::vector<LatenessSample>& mainThreadCallbacks() const { return mainThreadCallbacks_; }
  int consecutivePresentedDegradedTransitions() const { return consecutivePresentedDegradedTransitions_; }
  int suppressedDegradedLogs() const { return suppressedDegradedLogs_; }
  int restartCount() const { return restartCount_; }
  static ScreenSignature screenSignature(const kit::ScreenInfo& screen);

  // --- Steps of the pacer, public for the monitor's completion and for tests
  void reportPresentedCadence(const std::optional<PresentationCadenceMonitor::Summary>& summary,
                              const QString& label);
  void displayLinkDidFire(const kit::DisplayLink::Frame& frame);

 private:
  void stopDisplayLink();
  void restartDisplayLink();
  void installHeartbeatLayer(kit::Window& window);
  void resetCadenceWindow();
  void updateCadenceWindow(double timestamp);
  void checkCadence(double average, double time);
  void runNextFrameBlocks();
  void flushNextFrameBlocks(int token);
  void cancelStop();
  void scheduleStop(double after);
  void cancelRetry();
  bool restartAllowed() const;
  void observeEnvironment();
  double now() const;

  kit::Clock& clock_;
  kit::MainQueue& queue_;
  kit::NotificationCenter& center_;
  kit::Application* application_;
  PresentationCadenceMonitor* monitor_;
  std::function<void(const QString&)> log_;
  std::function<int()> thermalState_;
  std::function<bool()> lowPower_;
  std::weak_ptr<PageTransitionFramePacer> self_;

  std::unique_ptr<kit::DisplayLink> displayLink_;
  std::optional<kit::TimerId> stopWorkItem_;
  bool visiblePacingActive_ = false;
  kit::LayerPtr heartbeatLayer_;
  bool heartbeatFlip_ = false;
  double heartbeatPausedUntil_ = 0;
  double lastFrameTimestamp_ = 0;
  double lastFrameDuration_ = 0;
  std::optional<kit::TimerId> activationRetryWorkItem_;
  int activationRetriesRemaining_ = 0;
  std::vector<kit::ObserverToken> environmentObservers_;
  std::optional<ScreenSignature> activeScreenSignature_;
  int consecutivePresentedDegradedTransitions_ = 0;
  double lastDegradedLogTime_ = 0;
  int suppressedDegradedLogs_ = 0;
  bool degradedReportedSinceRecovery_ = false;
  std::vector<LatenessSample> mainThreadCallbacks_;
  double mainThreadSamplingEnd_ = 0;
  double lastTickTimestamp_ = 0;
  double cadenceWindowDuration_ = 0;
  int cadenceWindowTicks_ = 0;
  double lastCadenceRecoveryTime_ = 0;
  double cadenceWindowTarget_ = 0.5;
  double visibleSince_ = 0;
  struct NextFrameBlock {
    int token;
    std::function<void()> block;
  };
  std::vector<NextFrameBlock> nextFrameBlocks_;
  int nextFrameBlockToken_ = 0;
  int restartCount_ = 0;
};
