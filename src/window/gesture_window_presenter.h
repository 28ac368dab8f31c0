#pragma once
// Shows and hides the launcher's main window as a function of one presentation progress (0 to
// 1 in the direction of the session): the window's alpha, the LaunchpadEntrance content zoom
// and the tiles' entrance follow it. Fingers (beginInteractive / updateInteractiveProgress /
// endInteractive) or a timer (timed open, close and fade-in) drive it; a landing (a critically
// damped spring, or the ease-out curve of the close after a launch) carries it to 0 or 1 on the
// window's display link, or on the window alpha animator's thread where the platform has one.
// One long-lived object; main thread only.

#include "window/gesture_landing_curve.h"

#include <QRectF>
#include <QString>
#include <QTransform>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace kit {
class DisplayLink;
class Layer;
class View;
class Window;
}  // namespace kit
class GestureEntranceState;
class SettingsManager;
class WindowFadeState;

// Runs a landing's window alpha on a thread of its own; the presenter's main thread then only
// follows the same curve for the tiles.
class WindowAlphaAnimating {
 public:
  virtual ~WindowAlphaAnimating() = default;
  // False when the job cannot run off the main thread (the landing then stays there).
  virtual bool start(kit::Window& window, const GestureLandingCurve& curve, bool inverted) = 0;
  // Ends the running job; unless `skipWrite`, writes `alpha` to its window at once.
  virtual void set(double alpha, bool skipWrite) = 0;
};

// What the presenter asks of the shell, the Dock, the full-screen chrome and the Mission
// Control watch. Unset members do nothing (or answer "no").
struct GesturePresenterServices {
  std::function<bool()> delegateExists;
  std::function<void(kit::Window&)> configureMainWindowForPresentation;
  std::function<void()> showMainWindow;  // the shell's ordinary show path
  std::function<void()> mainWindowDidHide;
  std::function<void(kit::Window&, double delay)> prepareReusedWindow;
  std::function<void()> markWindowVisible;  // the delegate's hasVisibleWindow = true
  std::function<void(kit::Window&)> finishWindowHide;
  std::function<void(int generation, kit::Window&)> scheduleHiddenWindowCleanup;
  std::function<void()> applyAppVisibility;
  std::function<bool()> shouldReopenFolderOnNewWindow;
  std::function<void()> reopenFolderForNewWindow;
  std::function<void()> endRenaming;
  std::function<void()> exitDragDropMode;
  std::function<void()> closeQuickLook;
  std::function<bool()> isLauncherStyleTransitionActive;
  std::function<void()> refreshFullScreenPresentation;
  std::function<bool()> usesMenuBarAlpha;
  std::function<void()> hideMenuBarForClose;
  std::function<void()> settleMenuBarFadeOut;
  std::function<void()> refreshLaunchpadDock;
  std::function<void(const QString& reason)> handDockBack;
  std::function<void()> updateBadgePolling;
  std::function<void()> startMissionControlWatcher;
  std::function<void()> stopMissionControlWatcher;
  std::function<void(kit::Window&)> invalidateShadow;
  // Views that zoom with the content instead of staying put (the folder zoom containers).
  std::function<bool(const kit::View&)> isFolderZoomContainer;
  std::function<void(const QString&)> log;
};

class GestureWindowPresenter {
 public:
  enum class Direction { open, close };
  enum class SessionKind { interactiveOpen, interactiveClose, timedOpen, fallbackOpen };
  struct Session {
    SessionKind kind;
    std::weak_ptr<kit::Window> window;  // none for fallbackOpen
  };
  struct Landing {
    double to = 0;
    double response = 0;
    std::optional<GestureLandingCurve> curve;  // the animator runs it off the main thread
    std::function<void()> completion;
    std::optional<GestureLandingCurve> mainThreadCurve;
  };

  static inline constexpr double kCommitResponse = 0.42;
  static inline constexpr double kCancelResponse = 0.32;
  static inline constexpr double kFullScreenTimedResponse = 0.3;
  static inline constexpr double kCompactTimedResponse = 0.2;
  static inline constexpr double kTimedInitialVelocity = 3.0;
  static inline constexpr double kSmoothingTimeConstant = 0.03;
  static inline constexpr double kHiddenContentScale = 1.05;
  static inline constexpr double kCloseDockHandBackDelay = 0.24;
  static inline const QString kEntranceAnimationKey = QStringLiteral("launchpadEntranceScale");

  // The program's presenter, created on first use over the shared settings and state.
  static GestureWindowPresenter& shared();
  GestureWindowPresenter(SettingsManager& settings, WindowFadeState& fade, GestureEntranceState& entrance);
  ~GestureWindowPresenter();
  GestureWindowPresenter(const GestureWindowPresenter&) = delete;
  GestureWindowPresenter& operator=(const GestureWindowPresenter&) = delete;

  GesturePresenterServices& services() { return services_; }
  // The thread that may run landings; none keeps them all on the main thread.
  void setAlphaAnimator(WindowAlphaAnimating* animator) { animator_ = animator; }

  // --- Driven by the pinch
  void beginInteractive(Direction direction);
  void updateInteractiveProgress(double progress);
  void endInteractive(bool commit, double progress, double velocity);

  // --- Driven by the shell
  void beginTimedOpen(kit::Window& window);
  bool beginTimedClose(kit::Window& window, bool launchpadExit, std::function<void()> completion);
  void closeWithoutAnimation(kit::Window& window);
  bool presentWindow(kit::Window& window);
  void fadeInMainWindow();

  // --- State other parts read
  const std::optional<Session>& session() const { return session_; }
  bool hasLanding() const { return landing_.has_value(); }
  const std::optional<Landing>& landing() const { return landing_; }
  bool isTracking() const { return session_ && !landing_; }
  bool isIdle() const { return !session_ && !landing_; }
  bool isLandingOpen() const { return isLandingOpen_; }
  bool isDeferringFullscreenPresentationHandoff() const { return isDeferringHandoff_; }
  bool isDeferringDockReveal() const { return isDeferringDockReveal_; }
  double displayedProgress() const { return displayedProgress_; }
  double displayedVelocity() const { return displayedVelocity_; }
  bool isScaleOnRenderServer() const { return isScaleOnRenderServer_; }
  bool hasDisplayLink() const { return displayLink_ != nullptr; }

  // --- The content zoom (LaunchpadEntrance): per frame, or as one key-frame animation
  void setContentScale(kit::Window& window, double scale);
  void renderContentEntrance(kit::Window& window, const GestureLandingCurve& curve, bool close, bool synchronised);
  // The layers that carry the inverse zoom now.
  std::vector<std::shared_ptr<kit::Layer>> counterScaledLayers() const;
  // The transform that scales `bounds` by `scale` about its centre for a layer anchored at `anchor`.
  static QTransform contentScaleTransform(const QRectF& bounds, QPointF anchor, double scale);

  // One frame of the display link (the link calls it; tests may too).
  void tick(double timestamp, double targetTimestamp);

 private:
  struct LandOptions {
    double to = 1;
    double velocity = 0;
    double response = kCommitResponse;
    bool animatorAllowed = false;
    bool exitCurve = false;
    std::function<void(kit::Window*)> completion;
  };
  kit::Window* sessionWindow() const;
  void applyProgress(double x);
  void applyWindowScale(kit::Window& window, double p);
  void setEntrance(double value);
  void resetEntrance();
  void markSessionActive();
  void startDisplayLink(kit::Window& window);
  void stopDisplayLink();
  double timedResponse() const;
  void land(LandOptions options);
  void finishLanding();
  std::optional<double> interruptLanding();
  void updateEntranceProgress(double x);
  void finishOpen(kit::Window& window);
  void cancelOpen(kit::Window& window);
  void finishClose(kit::Window& window);
  void cancelClose(kit::Window& window);
  void endSession(bool keepHandoff);
  void prepareOpen(kit::Window& window);
  void timedFadeIn(kit::Window& window, bool animatorAllowed);
  void scheduleCloseDockHandBack();
  void completeFullscreenHandoff(kit::Window& window);
  void endActivationWait();
  void completeOpen(kit::Window& window);
  void activate(kit::Window& window);
  bool delegateExists() const;
  void log(const QString& line) const;

  SettingsManager& settings_;
  WindowFadeState& fade_;
  GestureEntranceState& entrance_;
  GesturePresenterServices services_;
  WindowAlphaAnimating* animator_ = nullptr;

  std::optional<Session> session_;
  std::optional<Landing> landing_;
  std::unique_ptr<kit::DisplayLink> displayLink_;
  std::optional<double> lastTargetTimestamp_;
  double targetProgress_ = 0;
  double displayedProgress_ = 0;
  double displayedVelocity_ = 0;
  bool isLandingOpen_ = false;
  bool isDeferringHandoff_ = false;
  bool isDeferringDockReveal_ = false;
  std::optional<int> activationObserver_;
  int activationWaitGeneration_ = 0;
  int closeDockHandBackGeneration_ = 0;
  std::vector<std::weak_ptr<kit::Layer>> counterScaled_;
  bool isScaleOnRenderServer_ = false;
  int launchAnimationObserver_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
