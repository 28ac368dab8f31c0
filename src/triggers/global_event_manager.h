#pragma once
// GlobalEventManager is the launcher's input hub. It summons and dismisses the launcher by the
// open shortcut from anywhere on the desktop (modifier combinations watched by global and local
// flags-changed monitors, F4 and a recorded combination as hot keys or key-down monitors), keeps
// the drag-and-drop (jiggle) mode with its two ways in (Option held, click-and-hold) and the
// Force Touch suppression windows of the tiles. Inside the launcher window it turns the mouse
// wheel, trackpad scrolling, Command-Left/Right and Escape into page steps and steps back: with
// the "LaunchpadStyle" page switching the scrolls drive the paging engine; otherwise, and while
// a drag is under way, it makes single page steps of its own, posted as "MainPageSwitch",
// "FolderPageNext" and "FolderPagePrev" for the grid and folder views to carry out.
//
// What it reads and drives of other subsystems comes through its hooks; an empty hook gives the
// answer of an idle program (not compact, no folder, no drag, nothing cleared). Main thread only.

#include "kit/event.h"
#include "kit/event_monitor.h"
#include "kit/dispatch_queue.h"
#include "kit/hot_keys.h"
#include "kit/main_queue.h"
#include "settings/settings_options.h"
#include "window/force_touch_state.h"

#include <QUuid>
#include <functional>
#include <map>
#include <limits>
#include <memory>
#include <optional>

namespace kit {
class Window;
}

struct GlobalEventHooks {
  // Settings.
  std::function<bool()> compactMode;
  std::function<PageSwitchingStyle()> pageSwitchingStyle;
  std::function<bool()> macOSLauncherStyle;
  std::function<LauncherContentLayout()> launcherContentLayout;
  std::function<bool()> enableKeyboardSelection;
  // The catalogue: its pages, the open folder, a rename and an icon drag.
  std::function<int()> pageCount;
  std::function<int()> currentPage;
  std::function<std::optional<QUuid>()> openFolderId;
  std::function<bool()> isRenaming;
  std::function<void()> endRenaming;
  std::function<bool()> isAppDragging;  // a tile is being dragged (or a dragged id is kept)
  // The full-screen folder: the Dock controller waits for or opens a folder's zoom.
  std::function<bool()> isFullScreenFolderOpening;
  // The folder zoom is in its closing phase; work appended runs when the close has landed.
  std::function<bool()> isFolderZoomClosing;
  std::function<void(std::function<void()>)> runAfterFolderClose;
  // Bars of the compact window under the event's location.
  std::function<bool(const kit::Event&, kit::Window&)> isOverFoldersBar;
  std::function<bool(const kit::Event&, kit::Window&)> isOverFavoritesRow;
  // Moves the horizontally scrollable view under the pointer by `delta`; false when there is
  // none that takes it.
  std::function<bool(const kit::Event&, kit::Window&, double delta)> scrollHorizontallyUnderPointer;
  // The paging engine: the main grid's pager, or the compact folder's (`compactFolder`).
  std::function<std::optional<kit::Event>(const kit::Event&, bool compactFolder)> pagerHandleScroll;
  std::function<bool(bool compactFolder)> isPagerTracking;
  std::function<bool(int delta)> stepMainGridPager;
  // Drag input and search text.
  std::function<bool()> cancelIconDrag;
  std::function<void()> exitDragDropMode;
  std::function<bool(kit::Window&)> clearSearchText;  // true when some text was cleared
  std::function<void(kit::Window&)> hideSearchCaret;
  std::function<bool(kit::Window&)> emptySearchFieldShowsCaret;
  // Closes (or quits) the launcher after Escape.
  std::function<void(kit::Window&)> closeLauncherFromEscape;
  // Adds and removes application-local monitors (empty: the running application's).
  std::function<kit::MonitorToken(kit::EventMask, kit::LocalEventHandler)> addLocalMonitor;
  std::function<void(kit::MonitorToken)> removeMonitor;

  // --- The open shortcut
  std::function<OpenShortcutType()> openShortcut;
  std::function<std::optional<QString>()> customOpenShortcut;
  // The shell's side of the toggle.
  std::function<void(bool launchpadExit)> closeMainWindow;
  std::function<void(double seconds)> extendLaunchAnimationHold;
  std::function<void()> applyAppVisibility;
  std::function<bool()> usesMenuBarAlpha;     // the presentation shows the launcher by the menu bar's alpha
  std::function<bool()> hasHiddenMainWindow;  // a hidden main window waits for reuse
  std::function<bool()> showMainWindow;       // false: no application delegate to show it
  // The Spotlight-key remap; run on the manager's remap queue.
  std::function<void()> applyF4HardwareRemap;
  std::function<void()> clearF4HardwareRemap;

  // --- Drag state of the catalogue, for the drag-and-drop mode
  std::function<bool()> isDragging;                   // a tile is being dragged
  std::function<std::optional<QUuid>()> draggedAppId;  // the pressed or dragged tile
  std::function<void()> cancelDrag;                   // a press that never became a drag lets go
  std::function<void()> endDragging;
  std::function<void()> clearDropTarget;
};

class GlobalEventManager {
 public:
  static constexpr double scrollDebounceInterval = 0.8;

  // Created on first use, never released.
  static GlobalEventManager& shared();
  explicit GlobalEventManager(GlobalEventHooks hooks = {});
  ~GlobalEventManager();
  GlobalEventManager(const GlobalEventManager&) = delete;
  GlobalEventManager& operator=(const GlobalEventManager&) = delete;

  GlobalEventHooks& hooks() { return hooks_; }

  // Start-up and tear-down of the launcher window's monitors; a second start does nothing.
  void initializeMonitors();
  void cleanUpMonitors();
  void installScrollMonitor();
  void installKeyboardMonitor();

  // The launcher window's input: the event to pass on, or none when it was used.
  std::optional<kit::Event> handleScroll(const kit::Event& event, kit::Window& window);
  std::optional<kit::Event> handleKeyDown(const kit::Event& event, kit::Window& window);
  static bool isLauncherInputWindow(const kit::Window* window);

  // --- Open shortcut
  // Tears down and installs the open shortcut's monitors and hot key for the current kind.
  void installOpenShortcut();
  void installFlagsChangedMonitor();
  void handleFlagsChanged(const kit::Event& event);
  void handleShortcutKeyDown(const kit::Event& event);
  bool isF4KeyEvent(const kit::Event& event) const;
  bool matchesCustomShortcut(const kit::Event& event) const;
  bool registerCustomHotKey();
  // The one way to toggle the launcher: always on a later turn of the main queue.
  void triggerOpenShortcut();
  void toggleLauncherFromShortcut();
  // The desktop has no permission to ask for: monitors and grabs work without one.
  void requestAccessibilityIfNeeded() {}

  // --- Drag-and-drop mode and Force Touch suppression
  void updateDragDropMode();
  void setMouseDragDropMode(bool on);
  void exitDragDropMode();
  bool cancelIconDrag();
  bool shouldSuppressIconTap();
  bool shouldSuppressMouseDragDrop();
  void handleOptionKeyChange(bool optionDown, OpenShortcutType shortcut);
  void endPendingPressDrag();
  // Subscribes to changes of the published drag-and-drop (and jiggle) mode; the returned
  // function ends the subscription.
  std::function<void()> observeDragDropMode(std::function<void(bool)> changed);

  static constexpr double dragDropDelay = 0.2;
  static constexpr quint16 f4KeyCode = 118;
  static constexpr quint16 f19KeyCode = 80;
  static constexpr double doubleShiftInterval = 0.5;

  // --- State
  std::optional<kit::MonitorToken> scrollEventMonitor;
  std::optional<kit::MonitorToken> keyboardEventMonitor;
  std::optional<kit::MonitorToken> flagsChangedEventMonitor;
  std::optional<kit::MonitorToken> globalKeyDownMonitor;
  std::optional<kit::MonitorToken> globalFlagsMonitor;
  std::optional<kit::MonitorToken> localKeyDownMonitor;
  std::optional<kit::MonitorToken> localFlagsMonitor;
  std::optional<kit::HotKeyToken> hotKeyRef;
  // Another program holds the recorded combination, so the key-down watch stands in for the hot
  // key and both programs react to a press; the recorder says so.
  bool isOpenShortcutHeldElsewhere = false;
  bool isInitialized = false;
  bool isDragDropModeActive = false;
  bool isMouseDragDropModeActive = false;
  bool isOptionDragDropModeActive = false;
  bool isJiggleModeActive = false;
  bool isIconDragSessionActive = false;
  std::optional<kit::TimerId> dragDropActivationWorkItem;
  // Open shortcut: latch of a modifier combination, double Shift and per-side modifier state.
  bool isOpenComboActive = false;
  std::optional<double> lastShiftPressTime;  // media time
  qint64 shiftPressCount = 0;
  bool leftCmdDown = false, rightCmdDown = false, leftOptDown = false, rightOptDown = false;
  bool isShiftDown = false;
  // The shortcut recorder silences the open shortcut while it records and for a moment after.
  bool isRecordingShortcut = false;
  std::optional<double> suppressHotkeyUntil;  // media time
  // Force Touch on tiles, written by the tiles' pressure views.
  ForceTouchState forceTouch;
  // Serial queue of the Spotlight-key remap's read-modify-write.
  kit::DispatchQueue f4RemapQueue{QStringLiteral("Tilefold.F4HardwareRemap"), kit::DispatchQueue::Kind::Serial,
                                  kit::QualityOfService::Utility};
  // Media time of the last wheel page step; none yet at start.
  double lastScrollTime = -std::numeric_limits<double>::infinity();
  bool isDragPagingActive = false;  // the grid's page drag gesture runs
  // Media time before which a click on the window's background does not close it (none: never
  // suppressed); a held press of the multi-selection pushes it ahead until its release.
  std::optional<double> suppressBackgroundCloseUntil;
  // Media time of the last arrow or Return key the program saw; a keyboard selection outlives
  // mouse movement for a moment after it. None yet at start.
  double lastKeyboardNavigationUptime = -std::numeric_limits<double>::infinity();
  double gestureAccumX = 0;
  double gestureAccumY = 0;
  bool gestureConsumed = false;
  bool inScrollGesture = false;

 private:
  struct Terms;
  Terms terms(const kit::Event& event, kit::Window& window) const;
  std::optional<kit::Event> handleWheel(const kit::Event& event, const Terms& t);
  std::optional<kit::Event> handleGesture(const kit::Event& event, kit::Window& window, const Terms& t);
  void queueMainGridStep(bool forward);
  void queueFolderStep(const QUuid& folder, bool next);
  void postMainPageSwitch(int target);
  void removeMonitor(std::optional<kit::MonitorToken>& token);
  OpenShortcutType shortcutKind() const;
  int nextPage() const;
  int previousPage() const;

  GlobalEventHooks hooks_;
  std::optional<quint64> openShortcutObserver_;
  std::shared_ptr<std::map<quint64, std::function<void(bool)>>> dragDropObservers_ =
      std::make_shared<std::map<quint64, std::function<void(bool)>>>();
  quint64 nextDragDropObserver_ = 1;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
