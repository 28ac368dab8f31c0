/*
 * Connects the input triggers to the rest of the program by filling tables of callbacks. The input
 * hub, the tiles, the pinch manager and the hot corners each get functions that reach settings,
 * windows, the catalogue and the log. Most of these look up the shared object when called, so a
 * changed setting is seen at the next call without wiring again. The pinch manager is not built
 * during the wiring: the settings system receives a maker for it, and startPinchIfEnabled()
 * obtains and starts it.
 */
#include "app/trigger_wiring.h"

#include "app/app_delegate.h"
#include "app/window_presentation_wiring.h"
#include "app/shell_settings_system.h"
#include "app/window_control.h"
#include "catalogue/app_manager.h"
#include "diagnostics/log_manager.h"
#include "grid/draggable_app_button.h"
#include "grid/folder_app_button.h"
#include "kit/application.h"
#include "kit/key_mapping_tool.h"
#include "kit/main_queue.h"
#include "kit/multitouch_reader.h"
#include "kit/view.h"
#include "kit/window.h"
#include "settings/settings_manager.h"
#include "triggers/f4_hardware_remap.h"
#include "triggers/global_event_manager.h"
#include "triggers/hot_corners_manager.h"
#include "window/full_screen_presentation_controller.h"
#include "window/gesture_window_presenter.h"
#include "window/main_window_lookup.h"
#include "window/pinch_gesture_manager.h"

namespace {

// False means that no delegate exists and nothing was shown, which lets a caller fall back to
// another way, as the pinch's `openWindow` does.
bool showThroughDelegate() {
  AppDelegate* delegate = AppDelegate::shared();
  if (!delegate) return false;
  delegate->showMainWindow();
  return true;
}

// The tiles read the mode when they update: a change of it updates every tile shown.
void updateTilesIn(kit::View& view) {
  // Matches the two tile classes by cast and goes on into the children of a matching tile too, so
  // nested tiles are also reached.
  if (dynamic_cast<DraggableAppButton*>(&view) || dynamic_cast<FolderAppButton*>(&view)) view.update();
  for (const auto& child : view.subviews()) updateTilesIn(*child);
}

// Built at the first call and kept for the program's life, so that applying and clearing work on
// the same object and whatever state it holds. The first function runs the key mapping tool and
// copies its result into the remap's own result type.
F4HardwareRemap& f4HardwareRemap() {
  static F4HardwareRemap remap(
      [](const QStringList& arguments) {
        const kit::KeyMappingToolResult result = kit::runKeyMappingTool(arguments);
        return F4HardwareRemap::ToolResult{result.started, result.exitStatus, result.output};
      },
      [](const QString& line) { LogManager::shared().log(line); });
  return remap;
}

}  // namespace

// Expects to run once: a second call would add another connection to the accessibility signal. `h`
// refers to the hub's own hooks, so each assignment takes effect at once, and the tiles' record is
// likewise changed in place.
void installTriggerWiring(ShellSettingsSystem& settingsSystem, MainGridTileServices& tiles) {
  GlobalEventManager& hub = GlobalEventManager::shared();
  GlobalEventHooks& h = hub.hooks();
  h.openShortcut = [] { return SettingsManager::shared().openShortcut(); };
  h.customOpenShortcut = [] { return SettingsManager::shared().customOpenShortcut(); };
  h.closeMainWindow = [](bool launchpadExit) { WindowControl::shared().closeMainWindow(launchpadExit); };
  h.extendLaunchAnimationHold = [](double seconds) { WindowControl::shared().extendLaunchAnimationHold(seconds); };
  h.applyAppVisibility = [] { WindowControl::shared().applyAppVisibility(); };
  h.usesMenuBarAlpha = [] { return FullScreenPresentationController::shared().usesMenuBarAlpha(); };
  // Needs a delegate as well as a hidden window, since showThroughDelegate() can show nothing
  // without one.
  h.hasHiddenMainWindow = [] { return AppDelegate::shared() && findHiddenMainWindow(); };
  h.showMainWindow = showThroughDelegate;
  h.applyF4HardwareRemap = [] { f4HardwareRemap().applyF4HardwareRemap(); };
  h.clearF4HardwareRemap = [] { f4HardwareRemap().clearF4HardwareRemap(); };

  h.isDragging = [] { return AppManager::shared().isDragging; };
  h.draggedAppId = [] { return AppManager::shared().draggedAppId; };
  h.cancelDrag = [] { AppManager::shared().cancelDrag(); };
  h.endDragging = [] { AppManager::shared().endDragging(); };
  h.clearDropTarget = [] { AppManager::shared().clearDropTarget(); };
  // This hook and the next lead back to the hub itself, while the drag hooks above them go to the
  // catalogue.
  h.cancelIconDrag = [] { return GlobalEventManager::shared().cancelIconDrag(); };
  h.exitDragDropMode = [] { GlobalEventManager::shared().exitDragDropMode(); };
  // A direct connection runs the request inside the emit, before the emitter continues, and not
  // from the event loop later. The settings object is also the context, so the connection ends
  // with it.
  QObject::connect(&SettingsManager::shared(), &SettingsManager::accessibilityRequested, &SettingsManager::shared(),
                   [] { GlobalEventManager::shared().requestAccessibilityIfNeeded(); }, Qt::DirectConnection);

  tiles.isDragDropModeActive = [] { return GlobalEventManager::shared().isDragDropModeActive; };
  tiles.isJiggleModeActive = [] { return GlobalEventManager::shared().isJiggleModeActive; };
  tiles.setMouseDragDropMode = [](bool on) { GlobalEventManager::shared().setMouseDragDropMode(on); };
  tiles.shouldSuppressMouseDragDrop = [] { return GlobalEventManager::shared().shouldSuppressMouseDragDrop(); };
  tiles.shouldSuppressIconTap = [] { return GlobalEventManager::shared().shouldSuppressIconTap(); };
  // The tiles' pressure views keep the hub's Force Touch state.
  tiles.forceTouch = &GlobalEventManager::shared().forceTouch;
  installPinchWiring(settingsSystem);
  // The new value is ignored because entering and leaving the mode both change how tiles look.
  // Windows without a content view are skipped.
  hub.observeDragDropMode([](bool) {
    for (kit::Window* window : kit::application().windows()) {
      if (kit::View* content = window->contentView()) updateTilesIn(*content);
    }
  });
}

namespace {

// Gathers what the recogniser needs as functions, so the settings are read at each call and not
// frozen when the manager is made.
std::shared_ptr<PinchGestureRecognizer> makePinchGestureManager() {
  PinchGestureManager::Services s;
  s.enableTrackpadGestures = [] { return SettingsManager::shared().enableTrackpadGestures(); };
  s.dynamicGestureAnimation = [] { return SettingsManager::shared().dynamicGestureAnimation(); };
  s.requireFiveFingerGestures = [] { return SettingsManager::shared().requireFiveFingerGestures(); };
  s.enablePinchOpenGesture = [] { return SettingsManager::shared().enablePinchOpenGesture(); };
  s.enableSpreadCloseGesture = [] { return SettingsManager::shared().enableSpreadCloseGesture(); };
  s.gestureSensitivityIndex = [] { return SettingsManager::shared().gestureSensitivityIndex(); };
  s.hasApplicationDelegate = [] { return AppDelegate::shared() != nullptr; };
  // Checks the delegate first, so the answer is false, not a null access, while there is none.
  s.hasVisibleWindow = [] { return AppDelegate::shared() && AppDelegate::shared()->hasVisibleWindow(); };
  s.isLandingOpen = [] { return GestureWindowPresenter::shared().isLandingOpen(); };
  s.beginInteractive = [](PinchGestureManager::Direction direction) {
    // The two classes have separate direction types. Anything other than open is passed on as
    // close, so a third direction would need its own case here.
    GestureWindowPresenter::shared().beginInteractive(direction == PinchGestureManager::Direction::open
                                                          ? GestureWindowPresenter::Direction::open
                                                          : GestureWindowPresenter::Direction::close);
  };
  s.endInteractive = [](bool commit, double progress, double velocity) {
    GestureWindowPresenter::shared().endInteractive(commit, progress, velocity);
  };
  s.presenterIsTracking = [] { return GestureWindowPresenter::shared().isTracking(); };
  s.presenterIsIdle = [] { return GestureWindowPresenter::shared().isIdle(); };
  s.setTargetProgress = [](double progress) { GestureWindowPresenter::shared().updateInteractiveProgress(progress); };
  s.isMainWindowVisible = [] { return findVisibleMainWindow() != nullptr; };
  // The delegate comes first. Without one, the app's visibility is applied and the app is then
  // activated, so a finished pinch still brings it forward.
  s.openWindow = [] {
    if (showThroughDelegate()) return;
    WindowControl::shared().applyAppVisibility();
    kit::application().activate(true);
  };
  s.closeWindow = [] { WindowControl::shared().closeMainWindow(false); };
  s.log = [](const QString& line) { LogManager::shared().log(line); };
  return std::make_shared<PinchGestureManager>(kit::MultitouchReader::shared(), std::move(s));
}

}  // namespace

// With the setting off this returns before asking for the manager, so none is obtained; it does
// not stop one that is already running. The manager may be null, and it is enabled before it is
// told to start.
void startPinchIfEnabled(SettingsSystem& system) {
  if (!SettingsManager::shared().enableTrackpadGestures()) return;
  if (PinchGestureRecognizer* pinch = obtainSharedPinchGestureManager(system)) {
    pinch->setIsEnabled(true);
    pinch->startIfNeeded();
  }
}

// Passes the function, not its result, so no recogniser exists until the settings system calls the
// maker.
void installPinchWiring(ShellSettingsSystem& settingsSystem) {
  settingsSystem.setPinchMaker(makePinchGestureManager);
}

// The window hooks repeat those given to the hub, so a corner and a key open and close the
// launcher by the same route; a change to one set usually belongs in the other. The last two hooks
// are particular to the corners.
void startHotCorners() {
  HotCornersManager& corners = HotCornersManager::shared();
  HotCornersHooks& h = corners.hooks();
  h.closeMainWindow = [](bool launchpadExit) { WindowControl::shared().closeMainWindow(launchpadExit); };
  h.extendLaunchAnimationHold = [](double seconds) { WindowControl::shared().extendLaunchAnimationHold(seconds); };
  h.applyAppVisibility = [] { WindowControl::shared().applyAppVisibility(); };
  h.usesMenuBarAlpha = [] { return FullScreenPresentationController::shared().usesMenuBarAlpha(); };
  h.hasHiddenMainWindow = [] { return AppDelegate::shared() && findHiddenMainWindow(); };
  h.showMainWindow = showThroughDelegate;
  h.isDeferringFullscreenPresentationHandoff = [] {
    return wiredGesturePresenter().isDeferringFullscreenPresentationHandoff();
  };
  // Hands over the setting's raw value in place of the enum, read afresh at each call.
  h.appVisibility = [] { return rawValue(SettingsManager::shared().tilefoldVisibility()); };
}
