#pragma once
// GlobalEventManager is the launcher's input hub. Inside the launcher window it turns the mouse
// wheel, trackpad scrolling, Command-Left/Right and Escape into page steps and steps back: with
// the "LaunchpadStyle" page switching the scrolls drive the paging engine; otherwise, and while
// a drag is under way, it makes single page steps of its own, posted as "MainPageSwitch",
// "FolderPageNext" and "FolderPagePrev" for the grid and folder views to carry out.
//
// What it reads and drives of other subsystems comes through its hooks; an empty hook gives the
// answer of an idle program (not compact, no folder, no drag, nothing cleared). Main thread only.

#include "kit/event.h"
#include "kit/event_monitor.h"
#include "settings/settings_options.h"

#include <QUuid>
#include <functional>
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

  // --- State
  std::optional<kit::MonitorToken> scrollEventMonitor;
  std::optional<kit::MonitorToken> keyboardEventMonitor;
  bool isInitialized = false;
  bool isDragDropModeActive = false;
  bool isIconDragSessionActive = false;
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
  int nextPage() const;
  int previousPage() const;

  GlobalEventHooks hooks_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
