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
#include "grid/grid_keyboard_services.h"
#include "kit/event.h"
#include "kit/event_monitor.h"
#include "kit/notification_center.h"
#include "layout/grid_page_layout.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <optional>
#include <vector>

class PagedGridView;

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
  void applyFavoritesRowAfterFirstAppearance();
  void favoritesRowHiddenDidChange(bool hidden);
  void hideFavoritesInFoldersDidChange(bool hide);
  void jiggleModeDidChange(bool active);

  // --- Navigation (grid_keyboard_navigation.cpp)
  bool handleNavigationKey(const kit::Event& event);
  bool handleSearchResultKey(const kit::Event& event);
  void handleMainGridKey(const kit::Event& event);
  void handleFolderGridKey(const kit::Event& event);
  // Starts or brings back the selection on the page shown; true when that was the key's whole effect.
  bool seedSelectionOnPage(quint16 key, const QList<QList<AppInfo>>& pages, int current);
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
  // Redraws the grid's tiles for a selection changed while the grid updates itself.
  void redrawGridTileHighlight();
  std::optional<QUuid> listScopeFolderId() const;

  PagedGridView& grid_;
  GridKeyboardServices& services_;
  std::optional<kit::MonitorToken> keyboardEventMonitor_;
  std::vector<kit::ObserverToken> observers_;
  Snapshot seen_;
  bool observing_ = false;
  double ownLastNavigationKeyUptime_;
  std::function<void()> stopObservingJiggleMode_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
