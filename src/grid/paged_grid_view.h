#pragma once
// PagedGridView: the launcher's main view. It stacks the background that takes background clicks,
// the main column (search bar, folders bar and favourites row where they exist, then the content
// area with the pages of tiles or the search results), the page dots, the open-folder overlay and
// the Done button of drag-and-drop mode; it keeps the grid's state, computes the layout metrics,
// builds the pages of tiles with their entrance effects, decides which clicks close the window,
// orchestrates opening and closing folders, and launches applications. Main thread only.
//
// The page switching (which pages carry tiles, how the strip moves to another page, swipes on
// empty space, the layer pager) belongs to the MainGridPaging the view owns; the view is its host
// and draws the strip from its state.
//
// Files: paged_grid_view.cpp (state, tree, observers, page strip), paged_grid_view_layout.cpp
// (metrics), paged_grid_view_pages.cpp (pages and entrance), paged_grid_view_taps.cpp (background
// clicks and window lookup), paged_grid_view_content.cpp (content area, search results),
// paged_grid_view_folders.cpp (folder orchestration), paged_grid_view_launch.cpp (content apps,
// activation, launch).

#include "catalogue/app_info.h"
#include "grid/launcher_list_request.h"
#include "grid/draggable_app_button.h"
#include "grid/grid_keyboard_services.h"
#include "grid/grid_layout_metrics.h"
#include "grid/launchpad_layer_paging_row.h"
#include "grid/main_grid_paging.h"
#include "grid/paged_grid_state.h"
#include "window/compact_window_height_controller.h"
#include "kit/gesture.h"
#include "kit/notification_center.h"
#include "kit/view.h"

#include <QList>
#include <QMetaObject>
#include <QSet>
#include <QSizeF>
#include <QTransform>
#include <QUrl>
#include <QVariantMap>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace kit {
class Window;
}
class AppManager;
class CompactFolderPagerHost;
class CompactFolderPagerView;
class GridColumnBar;
class GridKeyboardLayer;
class GridPageTilesView;
class LaunchpadPager;
class TileLaunch;
class LaunchpadSearchChromeModel;
class PageDotsFadeView;
class PageTransitionFramePacer;
class SearchBarView;
class SettingsManager;

// A cell of a page: an application (or folder or empty) tile, or a gap a drag preview opened.
struct GridPageCell {
  std::optional<AppInfo> item;
  QString gapKey;
  // "i" + the app's UUID, or "g" + the gap's key.
  QString identity() const;
};

// What the grid asks of the folder view, the compact folder pager, the list view, the search, the
// favourites row, the folders bar and the drag code while they are built elsewhere.
struct FolderOverlayRequest {
  Folder folder;
  bool keyboardNavigationActive = false;
  bool skipInitialOpenAnimation = false;
  std::optional<QRectF> sourceFrame;
  bool usesLayerZoom = false;
  double gridZoomAmount = 0;
  std::optional<QPointF> gridZoomAnchor;
  std::function<void()> onClose;
  std::function<void(const AppInfo&)> onAppRemove;
  // The grid's standard output, for the folder's own lines.
  std::function<void(const QString&)> printLine;
};

// The layer over the pager's rows that draws the main grid's lifted tile whatever page the drag
// is on, as the grid asks the drag code for it: the page shown, the rows' frame in the page
// area, the layout and columns.
struct PageDragOverlayRequest {
  int page = 0;
  QRectF frame;
  LayoutInfo layout;
  int columns = 0;
  friend bool operator==(const PageDragOverlayRequest& a, const PageDragOverlayRequest& b) {
    return a.page == b.page && a.frame == b.frame && a.columns == b.columns &&
           a.layout.cellWidth == b.layout.cellWidth && a.layout.columnSpacing == b.layout.columnSpacing &&
           a.layout.rowHeight == b.layout.rowHeight && a.layout.spacing == b.layout.spacing &&
           a.layout.iconSize == b.layout.iconSize && a.layout.fontSize == b.layout.fontSize;
  }
};

class PagedGridView : public kit::View, public MainGridPagingHost {
 public:
  // The services the grid reaches in other subsystems; empty members take the program's own
  // (or an idle answer where the subsystem does not exist yet).
  struct Services {
    // Shell: the composition root passes these in (the shell sits above the grid); empty ones do
    // nothing.
    std::function<void(kit::Window&)> hideWindow;
    std::function<void(bool launchpadExit)> closeWindowAndQuit;
    std::function<void()> closeAfterAppLaunch;
    std::function<void()> applyAppVisibility;
    // Catalogue: launching (url, security-scoped folder, launch hold, record the launch).
    std::function<void(const QUrl&, const std::optional<QUrl>&, bool, bool)> launchApplication;
    // App Store progress: true when the app had a download that was paused or resumed.
    std::function<bool(const AppInfo&)> togglePauseResume;
    // Global input: media time before which background clicks do not close; drag-and-drop mode.
    std::function<std::optional<double>()> suppressBackgroundCloseUntil;
    std::function<bool()> isDragDropModeActive;
    std::function<void()> exitDragDropMode;
    // Search: the results of a query, in result order.
    std::function<QList<AppInfo>(const QString&)> searchResults;
    // The tile of a search result.
    std::function<kit::ViewPtr(const AppInfo&, int index, const LayoutInfo&, bool isSelected)> makeSearchResultTile;
    // Folder view: the full-screen folder box (none: nothing is drawn over the grid).
    std::function<kit::ViewPtr(const FolderOverlayRequest&)> makeFolderOverlay;
    // Compact folder pager: a folder's pages inside the compact window, and one page of a
    // folder's tiles (the folder a switch leaves, while it slides out). Empty: the grid's own
    // CompactFolderPagerView and compact folder page.
    std::function<kit::ViewPtr(const Folder&, QSizeF)> makeCompactFolderPager;
    std::function<kit::ViewPtr(const Folder&, int page, QSizeF)> makeCompactFolderPage;
    // Launcher-style list (compact launcher style with a list layout, and the list form of the
    // search results).
    // Made once per list shown (the main list, a folder's, the results) and then handed each new
    // request, so that the list's fades, slides and reorder live on; without an update the list
    // is made again for each request.
    std::function<kit::ViewPtr(const LauncherListRequest&)> makeLauncherList;
    std::function<void(kit::View& list, const LauncherListRequest&)> updateLauncherList;
    // The drop zone over the compact header that takes the list's own drags (none: no zone).
    std::function<kit::ViewPtr()> makeSearchHeaderDropZone;
    // The App Store's search for a query (the store row of a search without results; an empty
    // query opens the App Store itself, as the header's glyph does), and where the App Store
    // application is (none: not installed), whose icon the row shows.
    std::function<void(const QString& query)> openAppStoreSearch;
    std::function<std::optional<QString>()> appStoreApplicationPath;
    // The Settings item of the header's view menu.
    std::function<void()> openSettings;
    // Folder opening: the Dock controller, the folder zoom, the first click into a folder, the
    // classic grid fade (true when layer animations started).
    std::function<void(bool launchpadStyle)> folderWillOpen;
    std::function<void()> openHeldFolderZoom;
    std::function<void()> resetFolderZoom;
    std::function<void()> armFolderFirstClick;
    // The hover preparation of folder tiles, started when the grid first shows.
    std::function<void()> startFolderHover;
    // Whether the layered folder zoom exists (none: false; the box then zooms itself out of its
    // tile, and the grid fades its page area for a Launchpad-style folder).
    std::function<bool()> layerZoomAvailable;
    // The page dots' fade layer, made with the row (the layered zoom fades it in as a close
    // lands; it holds it weakly).
    std::function<void(const std::shared_ptr<PageDotsFadeView>&)> registerPageDotsFade;
    std::function<bool(bool visible, std::function<void()> completion, double delay, double duration)> classicGridFade;
    // Whether a classic grid fade runs now (none: never); the grid then changes its opacity state
    // without animation.
    std::function<bool()> isClassicGridFading;
    // Drag overlays: the layer that draws the lifted tile over the pager (none: it is not drawn), end
    // the folder's drag, reset the drag-out geometry.
    std::function<kit::ViewPtr(const PageDragOverlayRequest&)> makePageDragOverlay;
    // What a spring-loaded drag shows on the folder tiles (null: folders as stored, no blink).
    std::shared_ptr<SpringFolderLook> springFolderLook;
    std::function<void()> endFolderDrag;
    std::function<void()> resetFolderDragOutGeometry;
    // The compact window's folder: the layer over the window that draws a folder drag's lifted
    // icon (none: it is not drawn), and the report of where the open folder and its current
    // page lie in the window, with the page's metrics, for a drag out of it.
    std::function<kit::ViewPtr()> makeCompactFolderDragHost;
    std::function<void(const QRectF& keepZone, const QRectF& pageHost, const FolderLayoutInfo& layout)>
        publishCompactFolderDragGeometry;
    // Pagers and the frame pacer.
    std::function<void()> beginVisiblePacing;
    std::function<void()> endVisiblePacing;
    std::function<void(bool runsPendingLanding)> resetPagerMotion;
    // The main grid's layer pager and the frame pacer of its transitions (null: the shared ones).
    std::shared_ptr<LaunchpadPager> mainGridPager;
    std::shared_ptr<PageTransitionFramePacer> framePacer;
    // The compact folder's layer pager (null: the shared one).
    std::shared_ptr<LaunchpadPager> compactFolderPager;
    // What the page switching reaches of the tile drags, their preview, the spring-loaded
    // folders, the multi-selection and global input (null: an idle program's answers).
    std::shared_ptr<MainGridPagingServices> paging;
    // What the grid's tiles, its compact folder's tiles and its lifted tile reach of the
    // subsystems around them (null: an idle record).
    std::shared_ptr<const MainGridTileServices> tiles;
    // How its compact folder's tiles, its favourites and an open folder's tiles launch (null:
    // they launch nothing).
    std::shared_ptr<TileLaunch> tileLaunch;
    // Keyboard navigation: clears the selection kept by the search and keyboard layer (empty:
    // the grid's own layer), and what the layer reaches outside the grid.
    std::function<void()> resetKeyboardSelection;
    GridKeyboardServices keyboard;
    // Standard output, and the system log (the grid's diagnostic lines).
    std::function<void(const QString&)> printLine;
    std::function<void(const QString&)> systemLog;
    // The user's real home folder.
    std::function<QString()> homeFolder;
    // The folders bar and the favourites row of the compact window (none: not shown).
    std::function<std::shared_ptr<GridColumnBar>(PagedGridView&)> makeFoldersBar;
    std::function<std::shared_ptr<GridColumnBar>(PagedGridView&)> makeFavoritesRow;
  };

  // What makes a tile view: the main-grid tile with these inputs.
  using TileRequest = DraggableAppButton::Config;

  PagedGridView(SettingsManager& settings, AppManager& appManager, Services services = {});
  ~PagedGridView() override;

  SettingsManager& settings() const { return settings_; }
  AppManager& appManager() const { return appManager_; }
  Services& services() { return services_; }
  MainGridPagingServices& pagingServices() const { return *services_.paging; }
  const PagedGridState& state() const { return state_; }
  PagedGridState& mutableState() { return state_; }
  // The search and keyboard layer: the key monitor and the keyboard selection's changes.
  GridKeyboardLayer& keyboard() const { return *keyboard_; }

  // Tiles per row on every page.
  int columns() const override { return columns_; }
  // Rows per page: 3 in compact mode, else the rows setting, read when the view is made.
  int rows() const override { return rows_; }

  // --- Layout metrics
  GridLayoutSettings layoutSettings() const;
  LayoutInfo layoutInfo(bool fillsCompactHeight, double width, double height) const;
  double gridTopInset() const;
  double gridBottomInset() const;
  double gridTopOffset(double geometryHeight, const LayoutInfo& layout) const override;
  FolderLayoutInfo folderLayoutInfo(QSizeF geometry) const;
  bool showsFoldersBar() const;
  QList<Folder> filteredFolders() const;
  std::optional<double> compactSearchWindowHeight() const;
  bool isListLayoutActive() const;
  // Compact window presentation: the favourites row is part of the layout; the window shows the
  // folders bar without a grid.
  bool showsFavoritesRow() const;
  // Shown now: part of the layout, no search text, not headless, not hidden by the height change.
  bool isFavoritesRowVisible() const;
  bool isHeadlessCompactLayout() const;
  // The height the favourites row adds to the compact window at `width`: its row height + 29.
  double favoritesRowHeightExtra(double width) const;
  // What an open folder asks of the compact window's height; none outside compact mode, before
  // the separator was laid out, or without a main window.
  std::optional<CompactFolderHeightRequest> compactFolderHeightRequest() const;
  // The favourites row's visibility follows `shown`: the window grows or shrinks by the row's
  // height, through the reveal, or at once.
  void updateFavoritesRowVisibility(bool shown);
  // The height a folder or a search took from the window, given back when the compact launcher
  // style ends.
  void restorePendingFavoritesRowHeight();
  // The compact launcher style ended: the favourites row settles for the new style and the
  // window gets back the height a folder or a search took.
  void launcherStyleDidEnd();
  // The copy of the favourites row shown from `start` opacity, fading to `target` over `duration`;
  // a newer flash or a folder close makes an older fade do nothing.
  void flashGhostFavoritesRow(double start, double target, double duration);
  // The grid shown lower by the favourites row's height eases back to its place (the row went
  // away for a folder); `ghostRow` fades a copy of the row out meanwhile.
  void slideGridBackAfterFolder(bool ghostRow);
  // An open folder starts its animated close: the row a folder hid fades back in as the grid
  // eases down to its place.
  void bringBackFavoritesRowOnFolderClose();
  // What the grid asks of the compact window's height now: the collapsed height while it shows
  // no grid, the search results' height, the open folder's request.
  CompactWindowHeightRequests compactWindowHeightRequests() const;
  // The window shows at least half of the favourites row at `windowHeight`.
  bool windowShowsHalfFavoritesRow(double windowHeight) const;
  // A folder opened now hides the row of a window the height controller drives.
  bool hidesFavoritesRowForFolder() const;
  kit::View* ghostFavoritesRow() const { return ghostRow_.get(); }
  GridColumnBar* foldersBar() const { return foldersBar_.get(); }
  GridColumnBar* favoritesRow() const { return favoritesRow_.get(); }

  // --- Pages and the page strip. The strip holds one page view per page side by side, at
  // x = page × width; the page switching decides which pages carry tiles, where the strip sits and
  // how it moves, and when the wrap-fade or jump-slide layer or the layer paging row shows it.
  MainGridPaging& paging() const { return *paging_; }
  kit::View* pageArea() const { return pageArea_.get(); }
  kit::View* pageStrip() const { return pageStrip_.get(); }
  // What the page area shows now: the strip, the layer paging row that holds it, or a layer.
  kit::View* shownPageLayer() const { return shownPageLayer_.get(); }
  QSizeF mainGridGeometry() const override;
  LayoutInfo mainGridLayout(QSizeF size) const override;
  int pageCount() const;
  int currentPage() const;
  // A request for another page, carried out under the page-switching style.
  void switchToPage(int page, bool viaDot);
  // Rebuilds the page views of the strip (keeping those whose rendering did not change) and
  // places the strip, animating with `animation`.
  void rebuildPages(const std::optional<PageAnimation>& animation = std::nullopt);
  double pageStripOffset() const { return pageStrip_->frame().x(); }
  // The tiles of one page at the page size, laid out from the top.
  kit::ViewPtr makeMainGridPageContent(int page, QSizeF size) override;
  // The three parts of a page: the top spacer, the cells grid with its tap zones, the rest.
  kit::ViewPtr pageTiles(int page, const QList<AppInfo>& apps, const LayoutInfo& layout, double top);
  QList<GridPageCell> pageCells(int page, const QList<AppInfo>& committed) const;
  TileRequest pageCellRequest(int indexInPage, const AppInfo& app, int page, const LayoutInfo& layout) const;
  bool rasterizesShadows(int page) const;
  // The tile factory (default: the main-grid tile).
  std::function<kit::ViewPtr(const TileRequest&)> makeTile;
  PageContentEffects& mainGridEffects() { return mainGridEffects_; }
  void runLaunchAnimation();

  // --- Background clicks
  bool closesOnBackgroundTap() const;
  bool tapZonesActive() const { return closesOnBackgroundTap(); }
  void handleBackgroundGestureEnd(const kit::DragValue& value);
  void handleBackgroundTap(QPointF location);
  void handleTopSpacerTap();
  void closeWindowFromBackground();
  void handlePageAreaTap(const kit::DragValue& value, QSizeF pageSize, const LayoutInfo& layout, int page,
                         double topOffset);
  void handlePageBackgroundClick(const kit::DragValue& value, int page) override;
  void closeIfTapOutsideTiles(const LayoutInfo& layout, int page, QPointF point, QSizeF pageSize);
  void logGridClick(const LayoutInfo& layout, QPointF point, QSizeF size);
  void tapZoneTapped(const QString& logLine);
  bool isInCompactSafeZone(QPointF point) const;
  // The end of a compact folder page's background gesture, given the page's size and tiles.
  void handleCompactFolderPageClick(const kit::DragValue& value, QSizeF pageSize, const LayoutInfo& layout,
                                    int tileCount);
  bool isCompactEdgeClick() const;
  bool isShowingList() const;
  void resetFolderPage();
  static std::optional<double> compactFolderSwitchDirection(bool animates, std::optional<int> oldIndex,
                                                            std::optional<int> newIndex, double width);

  // The views that register as horizontally scrolling regions (scroll-wheel paging skips them).
  static std::weak_ptr<kit::View> foldersBarScrollRegionView;
  static std::weak_ptr<kit::View> favoritesRowScrollRegionView;

  // --- Main-window lookup and closing
  static kit::Window* findMainWindow();
  bool isClassicGridFading() const { return services_.isClassicGridFading && services_.isClassicGridFading(); }
  // The visible launcher windows (title "Tilefold", level normal or floating), in list order.
  static std::vector<kit::Window*> visibleLauncherWindows();
  std::optional<kit::Window*> containingLauncherWindow() const;
  void closeCurrentWindowFallback();
  void closeNewestLauncherWindow();

  // --- Content area and search
  QString searchText() const override { return state_.searchText; }
  bool showingFolderView() const override { return state_.showingFolderView; }
  // The search field's binding: swaps grid and results without animation.
  void setSearchText(const QString& text);
  QList<AppInfo> searchResults(const QString& query) const;
  void handleSearchResultsClick(const kit::DragValue& value, int resultCount, double width, const LayoutInfo& layout,
                                double top, double shift, bool singleRowAllowed);
  // The empty state of the results: the band the "No Results" label is centred in (none: the
  // label sits at its own height in the results), and the ink of the search chrome.
  struct NoResultsBand {
    double top = 0;
    double height = 0;
  };
  std::optional<NoResultsBand> noResultsBand(double resultsHeight) const;
  bool usesDarkSearchChrome() const;
  // The store row's action: the App Store's search for the text as typed.
  void searchAppStoreForLiveText();
  // The store row for the typed text, with the App Store's icon.
  std::shared_ptr<kit::View> makeAppStoreSearchRow();
  // Return in the search field: launches the first result (or, with none in the compact launcher
  // style, searches the App Store for the text as typed).
  void submitSearch();
  // The clear button: empties the field and the search, and hides the caret.
  void clearSearch();
  // The chrome that may hold typed text back (the key monitor commits it before it acts).
  const std::shared_ptr<LaunchpadSearchChromeModel>& launchpadSearchChrome() const { return searchChrome_; }
  // The search bar above the content (null in the compact launcher style, whose header is its
  // own), and the height of the band it sits in.
  SearchBarView* searchBar() const;
  double searchAreaHeight() const;
  // The empty sides of the search bar's row, which behave as the grid's background: whether they
  // take clicks and drags (full-screen only, when a background click closes the window or a
  // mouse drag switches pages), the strips themselves (null when absent), and their drag's
  // change and end (`rowWidth` is the row's width; the value's location is in the strip's
  // coordinates).
  bool hasSearchRowSideStrips() const;
  kit::View* searchRowSideStrip(bool trailing) const;
  void searchRowDragChanged(const kit::DragValue& value);
  void searchRowDragEnded(const kit::DragValue& value, double rowWidth, QPointF locationInGrid);
  // The list form of the results and the list that replaces the grid (its folder-shown flag).
  LauncherListRequest searchResultsListRequest(const QList<AppInfo>& results);
  LauncherListRequest launcherListRequest(bool folderShown);
  std::optional<LauncherListRequest> outgoingLauncherListRequest() const;
  // The compact window's height: whether the grid area's height is measured and reported, the
  // height the page area is pinned to, and the reporting itself (a change is taken as the rest
  // height 0.3 s later when it still holds).
  bool tracksCompactGridAreaHeight() const;
  std::optional<double> pinnedMainGridHeight() const;
  void reportGridAreaHeight();
  // The compact page dots under the grid: shown, their count, the page a dot selects.
  bool showsCompactPageDots() const;
  int pageDotsCount() const;
  void selectPageFromDot(int page);

  // --- Folders
  bool effectiveLaunchpadStyleFolderAnimation();
  // A full-screen folder of the Launchpad style opens with the layered zoom (when it exists).
  bool usesLayerFolderZoom();
  void clearPreparedFolder();
  void handleShowFolder(const kit::Notification& notification);
  std::optional<Folder> folderFromNotification(const kit::Notification& notification) const;
  void presentFolder(const Folder& folder, const QVariantMap& userInfo);
  void onFolderClose();
  void onFolderAppRemove(const AppInfo& app);
  void handleCloseFolder(const kit::Notification& notification);
  void handleFolderCloseAnimationStarted();
  // The classic presentation's fade of the grid behind a shown folder, and its completion.
  void fadeClassicGridForFolder();
  void classicGridFadeFinished();
  void handleFolderOpenAnimationFinished();
  void handleFolderAnimationStyleChange(bool launchpadStyle);
  void handleWindowShown();
  void restoreFolderOnAppear();
  bool reopensLastFolder() const;
  bool pageContainsFolder(const QList<AppInfo>& page, const QUuid& folderId) const;
  void handlePrepareFolder(const kit::Notification& notification);
  void handleCancelPreparedFolder(const kit::Notification& notification);
  void handleIconPressReleased();
  void presentFolderView(const Folder& folder);
  // The folders bar's choice: slides from the shown folder to another in the compact window with
  // the unified bar, presents it otherwise.
  void selectFolderFromBar(const Folder& folder);
  // Shows a folder, sliding from the folder already shown (the side is the folders' order in the
  // bar); the second half of the switch runs on the next turn of the main queue.
  void openFolderView(const Folder& folder);
  void closeFolderAnimated();
  void closeCompactFolderAtOnce();
  // The folder state both ways of closing clear: nothing shown, nothing selected or remembered.
  void leaveFolder();
  void resetCompactFolderSwitch();
  static double preparationTime;

  // --- Rubber-band selection in a compact folder (the main grid's band belongs to the page
  // switching): the open folder whose tiles a band may select, and their frames.
  std::optional<QUuid> compactFolderSelectionScope() const;
  // Whether the folder's drag preview has appended a page not yet committed.
  std::function<bool()> folderDragPreviewHasProvisionalPage;
  QList<std::pair<QUuid, QRectF>> compactFolderTileFrames(QPointF origin, QSizeF geometry,
                                                          const QList<QList<AppInfo>>& folderPages,
                                                          const LayoutInfo& mainLayout) const;

  // --- The folder open in the compact window (paged_grid_view_compact_folder.cpp): its pages,
  // which of them carry tiles, their switching in every page-switching style, the requests other
  // subsystems post, the swipe and the preloading of the layer pager. CompactFolderPagerView
  // draws the pages from this state.
  LaunchpadPager& compactFolderPager() const;
  // The open folder's visible apps paged by its stored layout (empty without a folder).
  QList<QList<AppInfo>> compactFolderPages() const;
  // Any folder's visible apps paged by its stored layout.
  QList<QList<AppInfo>> folderPages(const QUuid& folderId) const;
  // The page of the folder a switch leaves, drawn while it slides out (a negative page is the
  // first; a missing page shows nothing).
  kit::ViewPtr outgoingFolderPage(QSizeF geometry, const QUuid& folderId, int pageIndex);
  // The page count the row and dots show: the folder drag preview's, else `pageCount`.
  int compactFolderShownPageCount(int pageCount) const;
  int effectiveFolderCurrentPage() const;
  bool usesLaunchpadStylePaging() const;
  bool isCompactFolderPageRendered(int page, int pageCount) const;
  // Where a page stands while a Standard jump runs (pages) and how far the strip has slid (points).
  double compactFolderJumpSlotOffset(int page, int pageCount) const;
  double compactFolderJumpSlideShift(double width) const;
  std::optional<PageAnimation> compactFolderPageAnimation() const;
  double compactFolderContentOpacity() const;
  // The folder's open-folder layout for a page slot.
  FolderLayoutInfo compactFolderLayout(QSizeF geometry) const { return folderLayoutInfo(geometry); }

  void switchCompactFolderPage(int target, int pageCount, bool viaDot);
  void releaseDeferredFolderNeighbours();
  void endCompactFolderNeighbourDeferral();
  void keepCompactFolderPagesRendered(const QSet<int>& pages, double duration);
  void resumeDeferredCompactFolderSwitch(const std::optional<QUuid>& folderId, int target, int pageCount, bool viaDot);
  void runDeferredCompactFolderSwitch(const std::optional<QUuid>& folderId, int target, int pageCount, bool viaDot);
  void requestCompactFolderLayerSlide(int target, int pageCount, bool viaDot);
  void beginStandardCompactFolderTransition(int pageCount, double duration);
  void endStandardCompactFolderTransition(int token, int pageCount);
  void flushPendingCompactFolderPage(int pageCount);
  void beginCompactFolderStandardJump(int from, int to);
  void prepareCompactFolderStandardJump(int from, int to);
  void scheduleCompactFolderJumpSlide(int token, int to);
  void slideCompactFolderStandardJump(int token, int to);
  void markCompactFolderJumpSlid();
  void finishCompactFolderStandardJump(int to, int token);
  void commitCompactFolderStandardJump(bool valid, int to);
  void clearCompactFolderStandardJump();
  void setFolderPageCrossfadeOpacity(double value);
  void crossfadeCompactFolderPageIn(int token, int target, double duration);
  // MainGridPagingHost (the folder wrap fade commits through it), and the catalogue's copy.
  void setFolderCurrentPage(int page) override;
  int clampFolderPageToLast(int pageCount);

  // The tiles' removal, the launch effects of the current page.
  void removeAppFromCompactFolder(const AppInfo& app);
  void triggerCompactFolderLaunchAnimation();
  void settleCompactFolderLaunchSlide();
  void settleCompactFolderLaunchZoom();

  // Requests of other subsystems, answered while the pager of `folderId` is shown.
  void handleFolderPageStep(const kit::Notification& notification, const QUuid& folderId, int pageCount, int delta);
  void handleFolderDragEdgeSwitch(const QVariant& targetPage);
  void handleFolderDragLanded(const QVariant& page);
  void handleFolderPageSwitch(const QVariant& page);
  void handleCompactFolderDragEnded();

  // The swipe on empty folder space; `pageOrigin` is the current page's x in the gesture's space.
  void compactFolderSwipeChanged(const kit::DragValue& value, QSizeF geometry, const LayoutInfo& layout,
                                 double pageOrigin, const QList<QList<AppInfo>>& pages);
  void compactFolderSwipeEnded(const kit::DragValue& value, QSizeF geometry, const QList<QList<AppInfo>>& pages);

  // The layer pager's preloading of pages beyond the neighbours.
  int compactFolderPreloadReach() const;
  void scheduleCompactFolderPreloadStep(double delay);
  void advanceCompactFolderPreload(int token);
  void stopCompactFolderPreload();
  void installCompactFolderPagerHost(double width);
  // The folder's page state changed: the pager view re-derives, animating with `animation`.
  void compactFolderPagingDidChange(const std::optional<PageAnimation>& animation = std::nullopt,
                                    std::function<void()> completion = {});

  // The folder grid's drag preview and spring-loaded drags, built later (empty: none is live).
  std::function<std::optional<int>()> folderDragPreviewPageCount;
  std::function<bool()> folderDragPreviewHoldsOriginalLayout;
  std::function<bool(int page)> folderDragPreviewEnsurePage;
  std::function<void(double mediaTime)> extendFolderDragPreviewPageSwitchEnd;
  std::function<void(std::function<int()> viewedPage, std::function<bool()> isPagingInFlight)>
      installFolderDragPreviewHooks;
  std::function<bool()> springDragActiveOnFolderGrid;

  // --- Content apps, activation and launch
  QList<AppInfo> contentApps(const std::optional<Folder>& folder) const;
  void moveListItems(const QList<AppInfo>& moved, int destination);
  void activateSelectedTile(const AppInfo& app);
  void launchApp(const AppInfo& app);
  // Whether a path lies in the user's own Applications folder (whole path components).
  bool isInUserApplicationsFolder(const QString& path) const;

  // --- Observers' handlers
  void handleResetAppButtonState();
  void handlePageSwitchingStyleChange();
  void handleFolderOrderChanged();
  // A switch between the compact and the full-screen presentation.
  void handlePresentationSwitch();
  // MainGridPagingHost: re-derives what the page area shows.
  void mainGridPagingDidChange(const MainGridPagingUpdate& update) override;

  // kit::View
  void layout() override;
  void update() override;
  void viewDidMoveToWindow() override;
  kit::View* hitTest(QPointF point) override;

  // The children, for the composition and for tests.
  kit::View* backgroundView() const { return background_.get(); }
  // The style layer behind the tiles: present only in the compact window without the launcher
  // style.
  kit::View* styleBackground() const { return styleBackground_.get(); }
  kit::View* topStrip() const { return topStrip_.get(); }
  kit::View* gridArea() const { return gridArea_.get(); }
  kit::View* searchResultsView() const { return searchResults_.get(); }
  kit::View* folderOverlay() const { return folderOverlay_.get(); }
  kit::View* doneButton() const { return doneLayer_.get(); }
  kit::View* pageDots() const { return pageDots_.get(); }
  // The compact folder's content: the incoming folder's pager and the page of the folder a switch
  // leaves, each in a slot the switch moves and fades; the list layer's lists likewise.
  kit::View* compactFolderStack() const { return compactFolderStack_.get(); }
  kit::View* compactFolderIncomingSlot() const { return compactFolderIncoming_.get(); }
  kit::View* compactFolderOutgoingSlot() const { return compactFolderOutgoing_.get(); }
  kit::View* listSlot() const { return listSlot_.get(); }
  kit::View* outgoingListSlot() const { return outgoingListSlot_.get(); }
  // What the results show when nothing is found: the "No Results" label or the store row.
  kit::View* searchResultsEmptyView() const;
  const std::map<int, kit::ViewPtr>& pageViews() const { return pageViews_; }
  // The tiles a strip page carries (null: the page is not rendered).
  GridPageTilesView* pageTilesView(int page) const;

 private:
  void observe();
  void rebuildSearchResults();
  void updateContentArea();
  void updateFolderOverlay();
  void updateSearchArea();
  void updateDoneLayer();
  void updateColumnBars();
  void updatePageDots();
  void updateCompactFolderStack();
  void updateListLayer();
  // Places the switch's slots by the switch values; animates when called inside an animation.
  void applyCompactFolderSwitchValues();
  void beginCompactFolderSwitch(const Folder& folder, int oldPage, double direction, double width, bool skip);
  void finishCompactFolderSwitch(double direction, double width, bool skip);
  QRectF pageAreaFrame() const;
  // Shows the strip, the layer paging row or the Standard layers as the page switching says, and
  // places the strip, animating with `animation`.
  void placePageStrip(const std::optional<PageAnimation>& animation);
  void refreshPageTiles(int page);
  PageDragOverlayRequest pageDragOverlayRequest(int page, QSizeF size) const;
  void placeDragOverlay();
  // Reads the records again when tiles grew past the size their icons were decoded at.
  void followTileIconPixels();
  void installPagerHostIfNeeded();
  void applyLaunchEffects();
  void setMainGridOpacity(double opacity, double duration);
  void print(const QString& line) const;
  void systemLog(const QString& line) const;
  void after(double seconds, std::function<void(PagedGridView&)> work);
  void nextTurn(std::function<void(PagedGridView&)> work);
  void writeWasInFolderView(bool value);

  const int columns_ = GridLayout::kMainGridColumns;
  const int rows_;
  SettingsManager& settings_;
  AppManager& appManager_;
  Services services_;
  PagedGridState state_;
  PageContentEffects mainGridEffects_;
  std::unique_ptr<GridKeyboardLayer> keyboard_;
  // Picks the compact window's height step for what the grid asks (before the views that use it).
  std::unique_ptr<CompactWindowHeightController> heightControl_;

  kit::ViewPtr background_;
  kit::ViewPtr styleBackground_;
  void updateStyleBackground();
  kit::ViewPtr topStrip_;
  kit::ViewPtr mainColumn_;
  kit::ViewPtr gridArea_;
  kit::ViewPtr pageArea_;
  kit::ViewPtr pageStrip_;
  // Before the views that observe it.
  std::unique_ptr<MainGridPaging> paging_;
  kit::ViewPtr shownPageLayer_;
  kit::ViewPtr dragOverlay_;  // the lifted tile's layer over the pager
  std::shared_ptr<StandardWrapFadeLayerView> wrapFadeLayer_;
  std::shared_ptr<StandardJumpSlideLayerView> jumpSlideLayer_;
  std::shared_ptr<LaunchpadLayerPagingView> layerRow_;
  LaunchpadLayerPagingRow::Coordinator layerRowCoordinator_;
  std::optional<double> pagerHostWidth_;
  std::unique_ptr<CompactFolderPagerHost> compactFolderHost_;
  std::weak_ptr<CompactFolderPagerView> compactFolderPagerView_;
  kit::ViewPtr searchResults_;
  std::shared_ptr<LaunchpadSearchChromeModel> searchChrome_;
  kit::ViewPtr searchArea_;
  std::shared_ptr<GridColumnBar> foldersBar_;
  std::shared_ptr<GridColumnBar> favoritesRow_;
  kit::ViewPtr ghostRow_;  // a copy of the favourites row, drawn while the window's height changes
  void updateGhostFavoritesRow();
  QTransform gridAreaShift() const;
  std::shared_ptr<CompactWindowHeightControllerView> heightController_;
  kit::ViewPtr compactFolderStack_;
  kit::ViewPtr compactFolderIncoming_;
  std::optional<QUuid> compactFolderIncomingId_;
  kit::ViewPtr compactFolderOutgoing_;
  std::optional<QUuid> compactFolderOutgoingId_;
  kit::ViewPtr listLayer_;
  bool listRefreshScheduled_ = false;
  kit::ViewPtr listSlot_;
  QString listSlotKey_;
  kit::ViewPtr outgoingListSlot_;
  std::optional<QUuid> outgoingListId_;
  double reportedGridAreaHeight_ = -2;  // nothing reported yet
  kit::ViewPtr folderOverlay_;
  kit::ViewPtr compactFolderDragHost_;
  void updateCompactFolderDragHost();
  std::optional<QUuid> folderOverlayFolderId_;
  kit::ViewPtr doneLayer_;
  kit::ViewPtr pageDots_;  // the row of dots with the click absorber behind it
  std::map<int, kit::ViewPtr> pageViews_;
  QSizeF builtPageSize_;

  std::vector<kit::ObserverToken> observers_;
  std::vector<QMetaObject::Connection> connections_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::function<void()> stopObservingDragPreview_;  // removes the observer where it was added
  std::function<void()> stopObservingDragDropMode_;
  bool appeared_ = false;
  bool observedCompactMode_;
  std::optional<bool> lastShowsFavoritesRow_;
};
