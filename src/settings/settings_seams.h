#pragma once
// The narrow seams through which the settings object reaches subsystems that are built later.
// Each hook defaults to a no-op (or to the answer "nothing there"); the subsystem that owns the
// operation assigns its hook once when it is created (the composition root, or the shared
// instance's own construction), and tests assign recording hooks and reset them afterwards.

#include <QHash>
#include <QPointF>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

// The pinch recognizer (`PinchGestureManager`) as the settings object drives it.
class PinchGestureRecognizer {
 public:
  virtual ~PinchGestureRecognizer() = default;
  virtual void setIsEnabled(bool enabled) = 0;  // the `isEnabled` property alone
  virtual void setEnabled(bool enabled) = 0;    // `setEnabled`: sets `isEnabled` and starts or stops listening
  virtual void startIfNeeded() = 0;
  virtual void stop() = 0;
};

struct SettingsSeams {
  // App catalogue and grid editing.
  std::function<void(bool skipDiskReload, bool forceDiskReload)> refreshApps;  // AppManager.refreshApps
  std::function<void()> refreshFolderTiles;                                     // AppManager.refreshFolderTiles
  std::function<void(const QHash<QString, QString>&)> replaceLocalizedNamesCache;
  std::function<void(bool)> setDidLocalizeNamesThisLaunch;  // AppManager.didLocalizeNamesThisLaunch
  std::function<void(bool)> setEmptyIconsVisible;           // EmptyIconAppearance.shared.isVisible

  // Application shell.
  std::function<void()> applyAppVisibility;           // SettingsManager.applyAppVisibility
  std::function<void()> applyOpenAtLogin;             // SettingsManager.openAtLogin.apply
  std::function<void()> requestUpdatePermission;      // UpdatePermissionManager.shared.requestIfNeeded
  // Starts observing the application's appearance; `onChange` is to be called with the initial
  // value and every change (the settings object then runs handleSystemAppearanceChange). The
  // returned handle ends the observation when released.
  std::function<std::shared_ptr<void>(std::function<void()> onChange)> observeApplicationAppearance;
  // Installs a local left-mouse-up monitor; returns its token, or none when nothing was installed.
  std::function<std::optional<quint64>(std::function<void()> onLeftMouseUp)> installLeftMouseUpMonitor;
  // The system's login-item state; runs on a utility background queue. None: unknown, no change.
  std::function<std::optional<bool>()> readLoginItemStatus;

  // Window presentation and gestures.
  std::function<void()> refreshFullScreenPresentation;  // FullScreenPresentationController.refresh
  std::function<std::shared_ptr<PinchGestureRecognizer>()> makePinchGestureManager;  // PinchGestureManager.init
  // The pointer location in global coordinates for `activeScreenUnderMouse`; when unset, the
  // backend's pointer location.
  std::function<QPointF()> pointerLocation;

  // Global triggers and Dock integration.
  std::function<void()> requestAccessibilityIfNeeded;  // GlobalEventManager.shared.requestAccessibilityIfNeeded
  std::function<void()> refreshLaunchpadDock;          // LaunchpadDockController.shared.refresh

  // App status decorations.
  std::function<void(bool)> setUpdateIndicatorsEnabled;     // AppUpdateIndicatorManager.isEnabled
  std::function<void()> startObservingLaunchesForUpdates;   // AppUpdateIndicatorManager.startObservingLaunches
  std::function<void()> refreshUpdateIndicatorsOfCatalogue; // refresh(catalogueAppPaths())
  std::function<void()> stopObservingLaunchesForUpdates;    // AppUpdateIndicatorManager.stopObservingLaunches
  std::function<void()> clearUpdateIndicators;             // indicators = [:]
  std::function<bool()> isAppStoreProgressEnabled;          // AppStoreUpdateProgressManager.isEnabled
  std::function<void(bool)> setAppStoreProgressEnabled;
  std::function<void()> startAppStoreProgress;
  std::function<void()> stopAppStoreProgress;
  std::function<void()> scheduleCalendarIconRefresh;        // CalendarLiveIcon.scheduleRefresh
  std::function<void()> restoreStockCalendarIcon;           // CalendarLiveIcon.restoreStockIcon
};

// The process-wide seams. Main thread only.
SettingsSeams& settingsSeams();

// `sharedPinchGestureManager`: the process-wide, initially empty reference to the pinch
// recognizer, created on demand through `makePinchGestureManager`.
std::shared_ptr<PinchGestureRecognizer>& sharedPinchGestureManager();
// The reference, created through the seam when it is empty (may stay empty when no maker is set).
PinchGestureRecognizer* obtainSharedPinchGestureManager();

// The pointer location: the seam when set, else the backend's.
QPointF currentPointerLocation();

// Calls a hook when it is set.
template <typename F, typename... Args>
auto callSeam(const std::function<F>& hook, Args&&... args) {
  using R = typename std::function<F>::result_type;
  if constexpr (std::is_void_v<R>) {
    if (hook) hook(std::forward<Args>(args)...);
  } else {
    return hook ? hook(std::forward<Args>(args)...) : R{};
  }
}
