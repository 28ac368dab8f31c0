#pragma once
// The main grid view's state: everything that outlives one update of the view, with its initial
// value. Fields whose names end in `Token` are generation counters: delayed work captures the
// value and acts only while it is unchanged.

#include "catalogue/app_info.h"
#include "grid/folder_drag_manager.h"
#include "grid/launchpad_layer_paging_row.h"
#include "window/favorites_row_reveal.h"

#include <QDateTime>
#include <QHash>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QUuid>
#include <functional>
#include <optional>
#include <utility>

struct PagedGridState {
  enum class NavigationMode { appGrid, bookmarksBar };
  enum class LauncherTabStop { foldersBar, favorites, content };

  // --- Input bookkeeping
  double dragOffset = 0;
  QDateTime lastScrollTime = distantPast();
  static constexpr double scrollDebounceInterval = 0.8;

  // --- Search
  QString searchText;
  bool isSearchEditing = false;
  // The search field's text exactly as typed (the launcher-style completion's live text); the
  // field writes it on every change.
  QString launcherSearchLiveText;
  bool searchToggleSwap = false;

  // --- Folders bar
  bool isMouseOverBookmarks = false;
  std::optional<int> selectedBookmarkIndex;
  bool isBookmarkNavigationActive = false;
  bool bookmarkAnimationsEnabled = false;
  QUuid folderOrderChangeTrigger = QUuid::createUuid();
  double lastFoldersBarSeparatorBottomY = 0;
  double compactWindowSeparatorBottomY = 0;

  // --- Tile drag
  std::optional<AppInfo> draggedApp;
  QPointF dragLocation;
  bool isDragging = false;
  std::optional<bool> folderPageDragStartedOnEmptySpace;

  // --- Favourites row
  double launcherFavoritesRowWidth = 0;
  bool favoritesRowSettledVisible = false;
  QString favoritesRowSettingsKey;
  std::optional<bool> favoritesRowHideInFoldersSeen;
  bool hidesFavoritesRowAtOnce = false;
  bool showsGhostFavoritesRow = false;
  double ghostFavoritesRowOpacity = 0;
  int ghostFavoritesRowToken = 0;
  std::optional<int> favoritesSelectedIndex;
  double closingFolderRowOpacity = 1;

  // --- Compact window height
  double grownWindowGridOffset = 0;
  double compactGridAreaTopY = 0;
  double mainGridRestHeight = 0;
  double pendingMainGridRestHeight = 0;

  // --- Keyboard navigation
  std::optional<int> selectedAppIndex;  // flat index over all pages
  bool isKeyboardNavigationActive = false;
  bool selectionBelongsToSearch = false;
  bool searchSelectionMovedByKeys = false;
  std::optional<int> animatingAppIndex;
  NavigationMode currentNavigationMode = NavigationMode::appGrid;
  bool selectsFirstListRowInNextFolder = false;
  std::optional<int> listSelectedIndex;
  double launcherListWidth = 0;

  // --- Open folder
  bool showingFolderView = false;
  std::optional<Folder> selectedFolder;
  int folderCurrentPage = 0;
  bool folderKeyboardNavigationActive = false;
  double mainGridOpacity = 1;
  bool skipFolderInitialAnimation = false;
  std::optional<QRectF> folderSourceFrame;
  std::optional<QUuid> preparedFolderId;
  bool preparedByHover = false;
  int preparedFolderToken = 0;
  double mainGridZoomScale = 1;

  // --- Compact folder switch
  std::optional<QUuid> compactFolderSwitchOutgoingFolderId;
  int compactFolderSwitchOutgoingPageIndex = 0;
  double compactFolderSwitchOutgoingOffsetX = 0;
  double compactFolderSwitchOutgoingOpacity = 0;
  double compactFolderSwitchIncomingOffsetX = 0;
  double compactFolderSwitchIncomingOpacity = 1;
  int compactFolderSwitchToken = 0;
  double compactFolderGridWidth = 0;
  bool compactFolderSwitchNeighborsDeferred = false;
  double compactFolderSwitchStartTime = 0;
  bool gridAreaKeepsFolderIdentity = false;
  bool gridAreaArrivesAtOnce = false;

  // --- Main-grid page entrance (the page switching keeps its own transition state)
  double fadeProgress = 0;
  int launchAnimationActiveToken = 0;
  int pageStoreRevision = 0;

  // --- Compact-folder page transitions
  bool suppressNextCompactFolderPageAnimation = false;
  double folderPageCrossfadeOpacity = 1;
  int folderSmoothCrossfadeToken = 0;
  double folderDragEdgeSwitchGridOpacity = 1;
  int folderDragEdgeSwitchToken = 0;
  QSet<int> compactFolderExtraRenderedPages;
  std::optional<QUuid> compactFolderPreloadFolderId;
  int compactFolderPreloadReach = 1;
  int compactFolderPreloadToken = 0;
  int compactFolderExtraRenderedPagesToken = 0;
  // The drag state of the compact folder's tiles and the launch effects of its current page.
  FolderDragManager folderDragManager;
  PageContentEffects compactFolderEffects;
  bool standardCompactFolderTransitionActive = false;
  std::optional<int> standardCompactFolderPendingPage;
  bool standardCompactFolderPendingViaDot = false;
  bool compactFolderStandardJumpActive = false;
  int compactFolderStandardJumpToken = 0;
  std::optional<int> compactFolderStandardJumpFromPage;
  std::optional<int> compactFolderStandardJumpToPage;
  std::optional<QUuid> compactFolderStandardJumpFolderId;
  bool compactFolderStandardJumpSlid = false;
  int standardCompactFolderTransitionToken = 0;
};

// Shared holders of the folder orchestration, one instance each for the whole program.
struct FolderAnimationStyle {
  std::optional<bool> pinned;       // the Launchpad-style choice latched while a folder is active
  std::optional<int> remountPage;   // the folder page to restore after a style switch
  static FolderAnimationStyle& shared();
};

struct ClassicFolderOpenHold {
  bool isHeld = false;  // a classic-style preparation waits for its click
  static ClassicFolderOpenHold& shared();
};

// The open folder's page carried across a switch between the compact and the full-screen
// presentation: the grid writes it on the switch, the next folder view to appear takes it once.
struct FolderPageCarry {
  int carriedFolderPage = 0;
  bool carriedFolderPageTaken = true;
  static FolderPageCarry& shared();
};

// The folder zoom's hold as the grid sees it; the zoom itself belongs to the folder opening.
struct FolderZoomHold {
  bool isOpenHeld = false;
  bool hasHeldGeometry = false;
  static FolderZoomHold& shared();
};

// The recorded frames of folder tiles, for the folder zoom and the hover preparation, and the
// page area's frame, all in window coordinates. A frame stays after its tile has gone (the zoom
// still finds it), but counts for hit tests only while the tile's reporter is on screen.
struct FolderTileFrames {
  QHash<QUuid, QRectF> frames;
  std::optional<QRectF> gridFrame;
  // For each folder, the token of the reporter on screen now.
  QHash<QUuid, QUuid> mountedReporters;
  // The frame a mounted tile has now, asked on every read, so that a page moved under the tile
  // since its last layout is followed: for each folder, the reporter's token and the reader.
  QHash<QUuid, std::pair<QUuid, std::function<QRectF()>>> liveFrames;

  std::optional<QRectF> frame(const QUuid& folderId) const;
  void recordFrame(const QUuid& folderId, const QRectF& frame);
  void mount(const QUuid& folderId, const QUuid& token);
  void setLiveFrame(const QUuid& folderId, const QUuid& token, std::function<QRectF()> read);
  // Leaves a newer reporter of the same folder (a rebuilt tile that appeared first) in place.
  void unmount(const QUuid& folderId, const QUuid& token);
  // The folder whose mounted tile contains `point` (right and bottom edges outside); none when
  // no mounted tile does.
  std::optional<QUuid> folderID(QPointF point) const;
  static FolderTileFrames& shared();
};

// One folder tile's report into the registry: its frame on every layout, and its presence on
// screen under a token of its own. Disabled (compact mode, not a folder tile) it reports nothing
// and withdraws a presence it had.
class FolderTileFrameReporter {
 public:
  explicit FolderTileFrameReporter(FolderTileFrames& frames = FolderTileFrames::shared());
  ~FolderTileFrameReporter();
  FolderTileFrameReporter(const FolderTileFrameReporter&) = delete;
  FolderTileFrameReporter& operator=(const FolderTileFrameReporter&) = delete;

  // The folder the tile shows (none: not a folder tile) and whether reporting is on.
  void configure(const std::optional<QUuid>& folderId, bool enabled);
  // Where the tile is now, in window coordinates; read while the tile is on screen.
  void setFrameReader(std::function<QRectF()> read) { read_ = std::move(read); }
  void appeared();
  void disappeared();
  void reportFrame(const QRectF& frameInWindow);
  const QUuid& token() const { return token_; }
  bool isMounted() const { return mounted_.has_value(); }

 private:
  bool isActive() const { return enabled_ && folderId_.has_value(); }
  void mount();
  FolderTileFrames& frames_;
  QUuid token_ = QUuid::createUuid();
  std::optional<QUuid> folderId_;
  bool enabled_ = false;
  bool onScreen_ = false;
  std::optional<QUuid> mounted_;  // the folder it is mounted for
  std::function<QRectF()> read_;
};
