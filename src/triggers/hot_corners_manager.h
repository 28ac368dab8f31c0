#pragma once
// Hot corners: the pointer reaching an enabled corner of the screen under it (optionally only
// while a chosen modifier is held) toggles the launcher window. A corner fires once when the
// pointer comes within 2.5 points of it, and again only after the pointer has left the 24-point
// square around it and 0.5 s have passed since the last trigger. Showing the window is verified
// and retried on a fixed schedule, with a watch for a change of workspace and a temporary switch
// to the regular activation policy as the last resort.
//
// Corners are named as a person sees them; frames and the pointer are the kit's (y down), so a
// screen holds its bottom edge and not its top one, as the desktop the corners were first made
// for counts them. Main thread only.

#include "kit/event_monitor.h"
#include "kit/main_queue.h"
#include "kit/notification_center.h"
#include "kit/screens.h"
#include "kit/spaces.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace kit {
class UserDefaults;
class Window;
}  // namespace kit

enum class HotCorner { topLeft, topRight, bottomLeft, bottomRight };
QString rawValue(HotCorner corner);
std::optional<HotCorner> hotCornerFromRawValue(const QString& raw);

enum class ActivationModifier { none, command, option, control, shift };
QString rawValue(ActivationModifier modifier);
std::optional<ActivationModifier> activationModifierFromRawValue(const QString& raw);
// The label of the settings window's modifier picker.
QString displayName(ActivationModifier modifier);

// What the hot corners ask of the application shell and the window presentation. Empty members
// answer as a program without them would (no window shown, nothing deferred).
struct HotCornersHooks {
  std::function<void(bool launchpadExit)> closeMainWindow;
  std::function<void(double seconds)> extendLaunchAnimationHold;
  std::function<void()> applyAppVisibility;
  std::function<bool()> usesMenuBarAlpha;
  std::function<bool()> hasHiddenMainWindow;
  std::function<bool()> showMainWindow;  // false: no application delegate
  std::function<bool()> isDeferringFullscreenPresentationHandoff;
  std::function<QString()> appVisibility;  // the configured visibility's raw value
  // Where the lines go (empty: the session log).
  std::function<void(const QString&)> log;
};

class HotCornersManager {
 public:
  static constexpr double tolerance = 5.0;
  static constexpr double releaseTolerance = 24.0;
  static constexpr double triggerCooldown = 0.5;
  static constexpr double healthCheckInterval = 5.0;
  static constexpr double startRetryDelay = 2.0;

  // Created on first use with the standard user defaults, never released.
  static HotCornersManager& shared();
  HotCornersManager(kit::UserDefaults& defaults, HotCornersHooks hooks = {});
  ~HotCornersManager();
  HotCornersManager(const HotCornersManager&) = delete;
  HotCornersManager& operator=(const HotCornersManager&) = delete;

  HotCornersHooks& hooks() { return hooks_; }

  // --- Settings (each assignment is kept in the user defaults)
  bool isEnabled() const { return isEnabled_; }
  void assignIsEnabled(bool enabled);  // a bare assignment: monitoring follows, no prompt armed
  void setEnabled(bool enabled);        // the user's switch
  const QList<HotCorner>& enabledCorners() const { return enabledCorners_; }
  void setEnabledCorners(QList<HotCorner> corners);
  void toggleCorner(HotCorner corner);
  ActivationModifier activationModifier() const { return activationModifier_; }
  void setActivationModifier(ActivationModifier modifier);

  void initializeIfNeeded();
  void startMonitoring();
  void stopMonitoring();
  bool isMonitoring() const { return monitorHealthTimer_.has_value(); }

  // The hit test for the pointer where it is now, with the flags of the latest pointer event.
  void handleMouseMoved();
  void activateCorner(HotCorner corner);

  // --- The window toggle
  void toggleLauncherFromCorner();
  void attemptShow(int attempt, bool policyFallback);
  void verifyShow(int attempt, bool policyFallback);
  void bringToFront(const QString& tag);
  void logWindowCensus(const QString& tag);

  // The screen whose corners count for `point`: the first that holds it, else the nearest.
  static const kit::ScreenInfo* screenFor(const QList<kit::ScreenInfo>& screens, QPointF point);
  static QPointF cornerPoint(HotCorner corner, const QRectF& frame);

  // --- State
  std::optional<kit::MonitorToken> mouseMonitor;
  std::optional<kit::MonitorToken> localMouseMonitor;
  std::optional<HotCorner> lastTriggeredCorner;
  kit::ModifierFlags currentModifierFlags = 0;
  std::optional<double> lastTriggerTime;  // media time
  std::optional<double> lastOpenTime;     // media time

 private:
  void loadSettings();
  void armSpaceChangeRetry();
  void handleActiveSpaceChange();
  void verifySpaceChangeRetry();
  void clearSpaceChangeRetry();
  void scheduleBringToFront(const QString& tag, double delay);
  void restoreAppVisibility(const QString& visibility, bool success);
  void after(double seconds, std::function<void()> work);
  kit::Window* visibleMainWindow() const;
  void log(const QString& line) const;
  bool flagHeld() const;

  kit::UserDefaults& defaults_;
  HotCornersHooks hooks_;
  bool isEnabled_ = false;
  QList<HotCorner> enabledCorners_{HotCorner::bottomLeft};
  ActivationModifier activationModifier_ = ActivationModifier::none;
  bool isInitializing_ = true;
  std::optional<kit::TimerId> monitorHealthTimer_;
  std::optional<kit::TimerId> startRetryWorkItem_;
  std::optional<kit::ObserverToken> activeSpaceRetryObserver_;
  std::optional<kit::TimerId> activeSpaceRetryTimeoutWorkItem_;
  QList<kit::ObserverToken> observers_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
