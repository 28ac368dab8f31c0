#pragma once
// The pinch recognizer: four to six fingers drawing together on the trackpad open the launcher,
// spreading apart close it, either interactively (the window follows the fingers through the
// gesture presenter and the release commits or cancels) or as one timed open or close once the
// spread has changed enough within 0.9 s. Frames are processed on a serial queue of their own;
// what reaches the window goes to the main queue, progress coalesced to its newest value.
//
// What it reads of the settings and the shell reaches the processing queue as atomics written on
// the main thread (at start and with every frame delivered there).

#include "kit/dispatch_queue.h"
#include "kit/multitouch_reader.h"
#include "settings/settings_system.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class PinchGestureManager final : public PinchGestureRecognizer {
 public:
  enum class Direction { open, close };

  // The main thread's answers, read on the main thread only.
  struct Services {
    std::function<bool()> enableTrackpadGestures;
    std::function<bool()> dynamicGestureAnimation;
    std::function<bool()> requireFiveFingerGestures;
    std::function<bool()> enablePinchOpenGesture;
    std::function<bool()> enableSpreadCloseGesture;
    std::function<int()> gestureSensitivityIndex;
    std::function<bool()> hasApplicationDelegate;
    std::function<bool()> hasVisibleWindow;  // the delegate's
    std::function<bool()> isLandingOpen;     // the presenter's
    // The presenter and the shell.
    std::function<void(Direction)> beginInteractive;
    std::function<void(bool commit, double progress, double velocity)> endInteractive;
    std::function<bool()> presenterIsTracking;  // a session without a landing
    std::function<bool()> presenterIsIdle;      // neither a session nor a landing
    std::function<void(double)> setTargetProgress;
    std::function<bool()> isMainWindowVisible;
    std::function<void()> openWindow;   // show through the delegate (or make the program visible)
    std::function<void()> closeWindow;  // the shell's ordinary close
    std::function<void(const QString&)> log;
  };

  struct Candidate {
    double startTime = 0;
    double initialRadius = 0;
    double lastRadius = 0;
    double minRadius = 0;
    double maxRadius = 0;
    int fingerCount = 0;
    bool hasTriggered = false;
    std::optional<Direction> interactiveDirection;
    double lastProgress = 0;
    bool motionIsForward = true;
    double motionExtremum = 0;
    double decisionProgress = 0;
    double decisionVelocity = 0;
    bool decisionFrozen = false;
    double lastSampleTime = 0;
  };

  static constexpr double minStartRadius = 0.14;
  static constexpr double minStartRadiusForSpread = 0.05;
  static constexpr double maxGestureDuration = 0.9;
  static constexpr double minGestureCooldown = 0.6;
  static constexpr double interactiveGestureCooldown = 0.12;
  static constexpr double fullTravelFraction = 0.5;
  static constexpr double interactiveCommitProgress = 0.4;
  static constexpr double interactiveFlickProgress = 0.2;
  static constexpr double interactiveFlickVelocity = 2.0;
  static constexpr double interactiveReversalHysteresis = 0.1;
  static constexpr double interactiveArmProgress = 0.05;
  static constexpr double interactiveArmRadiusDelta = 0.01;

  PinchGestureManager(kit::MultitouchReader& reader, Services services);
  ~PinchGestureManager() override;

  // PinchGestureRecognizer
  void setIsEnabled(bool enabled) override { isEnabled_ = enabled; }
  void setEnabled(bool enabled) override;
  void startIfNeeded() override;
  void stop() override;

  bool isEnabled() const { return isEnabled_; }
  bool isListening() const { return isListening_; }
  // Copies the main thread's answers into the atomics the processing queue reads.
  void refreshInputs();
  // The frame handler's work, on the processing queue (exposed for tests and the benchmark).
  void handleTouchFrame(const kit::TouchFrame& frame);
  const std::optional<Candidate>& candidate() const { return candidate_; }

  static double averageRadius(const kit::TouchFrame& activeTouches);
  static bool isActive(kit::TouchState state);

 private:
  struct Inputs {
    std::atomic<bool> enableTrackpadGestures{false}, dynamicGestureAnimation{false}, requireFiveFingerGestures{false},
        enablePinchOpenGesture{true}, enableSpreadCloseGesture{true}, hasApplicationDelegate{false},
        hasVisibleWindow{false}, isLandingOpen{false};
    std::atomic<int> gestureSensitivityIndex{2};
  };
  void startCandidate(int fingers, double radius, double now);
  void trackDiscrete(Candidate& c, double radius, double now);
  void trackInteractive(Candidate& c, int fingers, double radius, double now);
  void endInteractive(double now);
  void publishProgress(double progress);
  void resetAfterStop();
  void log(const QString& line) const;
  void onMain(std::function<void()> work);
  int sensitivity() const;

  kit::MultitouchReader& reader_;
  Services services_;
  Inputs inputs_;
  bool isEnabled_ = false;
  bool isListening_ = false;
  kit::DispatchQueue processingQueue_{QStringLiteral("com.fernhollow.pinchgesture")};
  std::optional<Candidate> candidate_;  // processing queue only
  double lastGestureTime_ = -1e9;       // processing queue only
  std::mutex pendingProgressLock_;
  std::optional<double> pendingProgress_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
