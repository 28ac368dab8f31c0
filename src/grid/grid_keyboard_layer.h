#pragma once
// The grid's search and keyboard layer: while the grid is in a window it watches the program's
// key presses through a local monitor and routes them to the drawn search chrome, Command-A of
// the list and the keyboard navigation of the results, the main grid, a compact folder, the
// folders bar, the favourites row and the list. It also keeps the keyboard selection in step
// with the grid's state (search text, pages, the folder shown). The selection itself lives in
// PagedGridState; this object only changes it. Main thread only.
//
// Files: grid_keyboard_layer.cpp (monitor, routing, resets, state changes),
// grid_keyboard_navigation.cpp (arrows, Return, Tab and Escape over the grid and the results),
// grid_keyboard_bars.cpp (folders bar, favourites row and list).

#include "catalogue/app_info.h"
#include "kit/event.h"
#include "kit/event_monitor.h"
#include "kit/notification_center.h"
#include "layout/grid_page_layout.h"

#include <QList>
#include <QString>
#include <QUuid>
#include <functional>
#include <optional>
#include <vector>

class PagedGridView;

// What the keyboard reaches outside the grid; an empty member gives the answer of a program
// without that part (nothing held back, no favourites, no drag, no selection).
struct GridKeyboardServices {
  // The shared time of the last arrow or Return key, on the kit clock's media time (empty: a
  // value of the grid's own).
  std::function<double()> lastNavigationKeyUptime;
  std::function<void(double)> setLastNavigationKeyUptime;
  // The drawn search chrome hands over text it still holds back.
  std::function<void()> commitDeferredSearchText;
  // The favourites row: its applications resolved against the catalogue's, and whether it is
  // visible now.
  std::function<QList<AppInfo>(const QList<AppInfo>&)> favoritesRowApps;
  std::function<bool()> isFavoritesRowVisible;
  // Scrolls the folders bar to a folder's tab.
  std::function<void(const QUuid&)> revealFolderInBar;
  // Global input: cancels an icon drag under way (true when there was one).
  std::function<bool()> cancelIconDrag;
  // The launch hold of the shell, in seconds.
  std::function<void(double)> extendLaunchAnimationHold;
  // The multi-selection (no folder id: the main grid's scope).
  std::function<void()> clearMultiSelection;
  std::function<void(const QList<QUuid>&, const std::optional<QUuid>& folderId)> selectAllInList;
  std::function<void(const QUuid&, const std::optional<QUuid>& folderId)> beginListSelection;
  std::function<bool(int step, bool extend, const QList<QUuid>&)> extendListSelection;
  std::function<bool()> hasListSelection;
  // Starts the shared page layout store (only its first start counts).
  std::function<void()> startPageStore;
  // Adds and removes the application-local key monitor (empty: the running application's).
  std::function<std::optional<kit::MonitorToken>(kit::EventMask, kit::LocalEventHandler)> addLocalMonitor;
  std::function<void(kit::MonitorToken)> removeMonitor;
};

class GridKeyboardLayer {
 public:
  enum class TabStop { foldersBar, favorites, content };

  // Names of the notifications the layer answers and posts.
  static inline const QString hideSearchCaretNotification = QStringLiteral("HideSearchCaret");

  GridKeyboardLayer(PagedGridView& grid, GridKeyboardServices& services);
  ~GridKeyboardLayer();
  GridKeyboardLayer(const GridKeyboardLayer&) = delete;
  GridKeyboardLayer& operator=(const GridKeyboardLayer&) = delete;

  // --- The layer's life with the grid's window
  void layerDidAppear();
  void layerDidDisappear();
  bool hasKeyboardMonitor() const { return keyboardEventMonitor_.has_value(); }

  // --- Routing: the event to pass on, or none to swallow it.
  std::optional<kit::Event> handleKeyboardEvent(const kit::Event& event);
  bool selectAllListedApps(const kit::Event& event);

  // --- Resets and seeding
  void resetKeyboardSelection();
  void selectFirstSearchResult();
  void dropKeyboardSelectionAfterPageChange();
  double lastNavigationKeyUptime() const;

  // --- State changes (the grid calls `stateDidChange` after it changed its state)
  void stateDidChange();
  void handleClearSearchText();
  void searchTextDidChange();
  void selectedFolderDidChange();
  void pageDidChange();
  void syncFavoritesRowSettings();
  void favoritesRowHiddenDidChange(bool hidden);
  void hideFavoritesInFoldersDidChange(bool hide);

  // --- Navigation (grid_keyboard_navigation.cpp)
  bool handleNavigationKey(const kit::Event& event);
  bool handleSearchResultKey(const kit::Event& event);
  void handleMainGridKey(const kit::Event& event);
  void handleFolderGridKey(const kit::Event& event);
  void moveMainGridSelection(GridArrowDirection direction);
  void moveFolderSelection(GridArrowDirection direction);
  void activateMainGridSelection();
  void activateFolderSelection();
  QList<TabStop> availableTabStops() const;
  std::optional<TabStop> currentTabStop() const;
  void cycleTabStop(bool backwards);
  void focusTabStop(TabStop stop);
  void closeCompactFolderFromKeyboard();

  // --- Folders bar, favourites row and list (grid_keyboard_bars.cpp)
  void handleFoldersBarKey(const kit::Event& event);
  void moveFoldersBarSelection(GridArrowDirection direction);
  void openSelectedBarFolder();
  bool handleFavoritesRowKey(const kit::Event& event);
  bool extendListSelectionByKey(const kit::Event& event);
  bool handleListKey(const kit::Event& event, const QList<AppInfo>& row);
  // The favourites row in keyboard order, and the applications the list shows.
  QList<AppInfo> favoritesRow() const;
  QList<AppInfo> listedApps() const;

  // Key codes and modifier tests of the routing.
  static bool isArrow(quint16 keyCode);
  static bool commandHeld(const kit::Event& event);
  static bool commandAlone(const kit::Event& event);
  static std::optional<GridArrowDirection> direction(quint16 keyCode);

 private:
  struct Snapshot {
    std::optional<QUuid> selectedFolderId;
    bool showingFolderView = false;
    QString searchText;
    int folderCurrentPage = 0;
    bool compactLauncherStyle = false;
    bool hideFavoritesInFolders = false;
    bool hidesFavoritesRow = false;
  };
  Snapshot snapshot() const;
  bool isCompactLauncherStyle() const;
  bool keyboardSelectionEnabled() const;
  void setLastNavigationKeyUptime(double uptime);
  void clearMultiSelection();
  bool withinFolderPreparationHold() const;
  // Redraws what shows the selection after a key changed it.
  void selectionDidChange();
  std::optional<QUuid> listScopeFolderId() const;

  PagedGridView& grid_;
  GridKeyboardServices& services_;
  std::optional<kit::MonitorToken> keyboardEventMonitor_;
  std::vector<kit::ObserverToken> observers_;
  Snapshot seen_;
  bool observing_ = false;
  double ownLastNavigationKeyUptime_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
