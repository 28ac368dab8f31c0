#pragma once
// MainGridPaging: the page switching of the main grid. It decides how a request for another page
// is carried out under the chosen page-switching style (layer slide, offset slide, wrap fade,
// jump slide, crossfade, instant), keeps the transition state the grid's page strip is drawn
// from, follows swipes on empty space, answers which pages carry tiles and where the current
// page's icons are, and attaches the main grid to the shared main-grid layer pager.
//
// The main grid view (PagedGridView) owns one and implements MainGridPagingHost. How the view
// drives it:
//  - On appearance: `installMainGridPagerHost(width)` once the width is known, then `start()`
//    (observes "MainPageSwitch", "MainGridDragEdgeSwitch" and the catalogue's current page).
//  - On a change of its width: `updateMainGridPageWidth(width)`.
//  - When `AppManager::draggedAppId` changes (the view knows when a tile drag ends):
//    `handleTileDragEnded(newValue)`.
//  - Building the strip: pages 0 ..< `pagerPageCount()`, each `makeMainGridPageView(page, ...)`
//    (which asks the host for tiles only where `isMainGridPageRendered(page)` holds).
//    With `usesLaunchpadStylePaging()` the strip goes into the LaunchpadLayerPagingRow from
//    `layerPagingRow(strip)` and the pager moves it; otherwise the view shows, in this order,
//    `StandardWrapFadeLayerView` while `showsStandardWrapFadeLayer()`, `StandardJumpSlideLayerView`
//    while `showsStandardJumpSlideLayer()`, else the strip, at x = `stripOffsetX()` and
//    y = `verticalShift()`; a change of the current page moves the strip inside
//    `withPageAnimation(mainGridPageAnimation(), ...)`. The strip's opacity is
//    `mainGridContentOpacity()`.
//  - Gestures: `attachPageSwipe(view)` on the paged area (drag, 5 pt, simultaneous).
//  - Every state change the strip shows arrives at `MainGridPagingHost::mainGridPagingDidChange`
//    with the animation to apply; the host re-derives the strip there. It swaps in the wrap-fade
//    layer within its `wrapFade` change (the fade-out follows at once as `wrapFadeOpacity`), and
//    the jump-slide layer within `jumpSlide`; that layer starts the slide when it enters a window.
//  - Rubber band and window frames: `installMainGridWindowFrames(geometry, layout)` each time the
//    strip is built; `mainGridSelectionScope()` is the band's scope on the main grid.

#include "grid/grid_layout_metrics.h"
#include "grid/grid_page_predicates.h"
#include "grid/launchpad_layer_paging_row.h"
#include "kit/animation.h"
#include "kit/gesture.h"
#include "kit/main_queue.h"
#include "kit/notification_center.h"
#include "kit/view.h"
#include "settings/settings_options.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace kit {
class Clock;
}
class AppManager;
struct AppInfo;
struct GridPageCell;
class LaunchpadPager;
class PageTransitionFramePacer;
class QObject;

// An animation of the grid's page changes, applied to kit transactions.
struct PageAnimation {
  enum class Kind { timingCurve, spring };
  Kind kind = Kind::timingCurve;
  double duration = 0;             // timing curves
  kit::TimingFunction curve;       // timing curves
  kit::SpringParameters spring;    // springs

  static PageAnimation easeInOut(double duration);
  static PageAnimation timing(const kit::TimingFunction& curve, double duration);
  static PageAnimation interpolatingSpring(double mass, double stiffness, double damping, double initialVelocity);
  // A spring given by its response (period) and damping fraction, for unit mass.
  static PageAnimation responseSpring(double response, double dampingFraction);
  // Sets the open transaction's duration, curve or spring.
  void applyToTransaction() const;
};

// Runs `body` in a transaction with the animation (none: actions disabled); `completion` runs
// when the animations the body added have ended.
void withPageAnimation(const std::optional<PageAnimation>& animation, const std::function<void()>& body,
                       std::function<void()> completion = {});

// One icon of the current page and where it is.
struct MainGridIconFrame {
  QUuid id;
  QRectF rect;
};

enum class MainGridSelectionScope { mainGrid };

// The subsystems the page switching reaches that are built later (tile drags and their preview,
// spring-loaded folders, the multi-selection, global input, folder tile frames, tile presses).
// The composition root fills one record per grid view and hands it over; empty members answer
// as an idle program would.
struct MainGridPagingServices {
  // GridDragPreview of the main grid.
  std::function<std::optional<int>()> dragPreviewPageCount;      // the preview's page count
  std::function<bool()> dragPreviewHoldsOriginalLayout;          // a layout from before the drag
  std::function<bool(int page)> dragPreviewEnsurePage;           // none: the page exists
  std::function<void(double mediaTime)> extendDragPreviewPageSwitchEnd;  // max(end, value)
  std::function<void()> resetDragPreview;
  std::function<void(std::function<int()> viewedPage, std::function<bool()> isPagingInFlight)>
      installDragPreviewHooks;
  // The cells the preview shows for a page (none: the committed tiles), and its changes as the
  // grid view follows them: a page whose cells changed, or none when its page count changed.
  std::function<std::optional<QList<GridPageCell>>(int page, const QList<AppInfo>& committed)> dragPreviewPageCells;
  std::function<int(std::function<void(std::optional<int> page)>)> observeDragPreview;
  std::function<void(int token)> removeDragPreviewObserver;
  // MainGridDragManager.
  std::function<bool()> mainGridDragManagerIsDragging;
  std::function<std::optional<int>()> dragSourcePageIndex;
  // DragOverlayModel of the main grid: a lifted tile is shown.
  std::function<bool()> dragOverlayHasDraggedApp;
  // SpringFolderDrag: active at all, and active with its phase on the main grid.
  std::function<bool()> springDragActive;
  std::function<bool()> springDragActiveOnMainGrid;
  // SpringFolderDrag.mainGridLayout: the layout of each page layout of the main grid.
  std::function<void(const LayoutInfo&)> publishMainGridLayout;
  // GlobalEventManager.isDragPagingActive.
  std::function<void(bool)> setDragPagingActive;
  // Tile press tracking: a tile's press is being held (none: IconPressMouseState's).
  std::function<bool()> isTilePressActive;
  // AppMultiSelection: the window-frame provider of the main grid, and the band's changes and
  // end. `scopeAvailable` is false while no band may start here (compact mode, a search, an open
  // folder); a band already running goes on.
  std::function<void(std::function<QList<MainGridIconFrame>()>)> installMainGridWindowFrames;
  std::function<void(const kit::DragValue&, QPointF origin, bool scopeAvailable)> updateBandSelection;
  std::function<void()> endBandSelection;
  // AppMultiSelection: the band over the compact window's open folder, with its owner name, the
  // folder whose tiles it may select (none: no band now) and their frames in the value's space.
  std::function<void(const QString& owner, const std::optional<QUuid>& scope,
                     const QList<std::pair<QUuid, QRectF>>& frames, const kit::DragValue& value)>
      updateCompactFolderBandSelection;
};

// The settings the page switching reads; empty members read the shared settings object.
struct MainGridPagingSettings {
  std::function<PageSwitchingStyle()> pageSwitchingStyle;
  std::function<bool()> compactMode;
  std::function<bool()> simplifyAnimationForTwoPages;
  std::function<MouseDragAction()> mouseDragAction;
  std::function<bool()> showEmptyIcons;
};

// What changed in the state the grid view draws its page area from.
enum class MainGridPagingChange {
  renderedPages,      // `mainGridExtraRenderedPages`: rebuild the pages that carry tiles
  standardTransition, // the Standard window or its pending page
  wrapFade,           // wrap fade started or finished: swap strip and wrap-fade layer
  wrapFadeOpacity,    // the wrap fade's two opacities
  jumpSlide,          // jump slide started, slid or finished: swap strip and jump-slide layer
  crossfade,          // `pageCrossfadeOpacity` / `isPerformingSmoothTransition`
  shadowCenter,       // `shadowRasterizationCenterPage`
  folderWrapFade,     // the compact folder's wrap fade started or finished
  folderWrapFadeOpacity,  // its two opacities
};

struct MainGridPagingUpdate {
  MainGridPagingChange change;
  std::optional<PageAnimation> animation;  // none: show at once
};

// What the page switching asks of the main grid view.
class MainGridPagingHost {
 public:
  virtual ~MainGridPagingHost() = default;
  // The paged area's size (the geometry the pages are laid out in).
  virtual QSizeF mainGridGeometry() const = 0;
  // The grid's LayoutInfo for a size (grid pages' form).
  virtual LayoutInfo mainGridLayout(QSizeF size) const = 0;
  // Distance of the first row below the top of a page of that height.
  virtual double gridTopOffset(double height, const LayoutInfo& layout) const = 0;
  virtual int columns() const = 0;
  virtual int rows() const = 0;
  virtual QString searchText() const = 0;
  virtual bool showingFolderView() const = 0;
  // The tiles of one page at the page size, laid out from the top (the grid's pageTiles).
  virtual kit::ViewPtr makeMainGridPageContent(int page, QSizeF size) = 0;
  // A click on a page's background (the end of a zero-distance drag on the page content).
  virtual void handlePageBackgroundClick(const kit::DragValue& value, int page) = 0;
  // The state the page area shows changed: re-derive it, animating with `update.animation`.
  virtual void mainGridPagingDidChange(const MainGridPagingUpdate& update) = 0;
  // The page of the folder open in the compact window, committed by its wrap fade.
  virtual void setFolderCurrentPage(int page) { (void)page; }
};

class MainGridPaging {
 public:
  struct Environment {
    kit::Clock* clock = nullptr;                           // null: the backend's
    kit::MainQueue* mainQueue = nullptr;                   // null: the backend's
    kit::NotificationCenter* notificationCenter = nullptr; // null: the backend's
    AppManager* appManager = nullptr;                      // null: the shared catalogue
    LaunchpadPager* pager = nullptr;                       // null: LaunchpadPager::mainGrid()
    PageTransitionFramePacer* pacer = nullptr;             // null: the shared pacer
    const MainGridPagingServices* services = nullptr;       // null: an idle program's
    MainGridPagingSettings settings;
    // Keeps the display at full rate for a transition (label, seconds); empty: the pacer's
    // paceTransition with a stop delay of 1.5 s.
    std::function<void(const QString& label, double duration)> paceTransition;
  };

  // The state of the running transitions, as the grid view draws it.
  struct State {
    QSet<int> mainGridExtraRenderedPages;
    int mainGridExtraRenderedPagesToken = 0;
    // While held, only the current page (and the extra pages) carry tiles; the released pages
    // carry theirs again.
    bool neighbourPagesHeld = false;
    QSet<int> releasedNeighbourPages;
    bool standardMainGridTransitionActive = false;
    std::optional<int> standardMainGridPendingPage;
    int standardMainGridTransitionToken = 0;
    bool standardMainGridPendingViaDot = false;
    bool standardWrapFadeActive = false;
    int standardWrapFadeToken = 0;
    std::optional<int> standardWrapFadeFromPage;
    std::optional<int> standardWrapFadeToPage;
    double standardWrapFadeOldOpacity = 1.0;
    double standardWrapFadeNewOpacity = 0;
    bool standardJumpSlideActive = false;
    int standardJumpSlideToken = 0;
    std::optional<int> standardJumpSlideFromPage;
    std::optional<int> standardJumpSlideToPage;
    bool standardJumpSlideSlid = false;
    bool isPerformingSmoothTransition = false;
    double pageCrossfadeOpacity = 1.0;
    int smoothPageCrossfadeToken = 0;
    std::optional<int> shadowRasterizationCenterPage;
    std::optional<bool> pageDragStartedOnEmptySpace;
    // The wrap fade of a folder open in the compact window (its pager draws it).
    bool folderStandardWrapFadeActive = false;
    int folderStandardWrapFadeToken = 0;
    std::optional<int> folderStandardWrapFadeFromPage;
    std::optional<int> folderStandardWrapFadeToPage;
    double folderStandardWrapFadeOldOpacity = 1.0;
    double folderStandardWrapFadeNewOpacity = 0;
  };

  // What the jump-slide layer animates when it appears.
  struct JumpSlideRun {
    PageAnimation animation;
    std::function<void()> completion;
  };

  explicit MainGridPaging(MainGridPagingHost& host);
  MainGridPaging(MainGridPagingHost& host, Environment environment);
  ~MainGridPaging();
  MainGridPaging(const MainGridPaging&) = delete;
  MainGridPaging& operator=(const MainGridPaging&) = delete;

  const State& state() const { return state_; }
  LaunchpadPager& pager() const { return *pager_; }
  // Observers of every update (the layer views); the host is told first.
  int observe(std::function<void(const MainGridPagingUpdate&)> observer);
  void removeObserver(int token);

  // --- Appearance and outside events
  void start();  // observes the notifications and the current page; idempotent
  void installMainGridPagerHost(double width);
  void updateMainGridPageWidth(double width);
  void handleMainPageSwitch(const kit::Notification& notification);
  void handleMainGridDragEdgeSwitch(const QVariant& targetPage);
  void scheduleShadowCenterUpdate(int newCurrentPage);
  void updateShadowCenterPage(int page);
  void handleTileDragEnded(const std::optional<QUuid>& draggedAppId);
  void clampCurrentPageToPageCount();

  // --- Style and page
  PageSwitchingStyle style() const;
  bool usesLaunchpadStylePaging() const;
  bool usesSimplifiedTwoPageStandard() const;
  bool usesSmoothMainGridCrossfade() const;
  double mainGridTransitionDuration() const;
  static double standardTransitionEndDelay() { return 0.8; }
  static double standardJumpSlideDuration() { return 0.8; }
  std::optional<PageAnimation> mainGridPageAnimation() const;
  double mainGridContentOpacity() const;
  int currentPage() const;
  int pageCount() const;       // the catalogue's pages
  int pagerPageCount() const;  // the drag preview's page count, else the catalogue's
  int effectiveCurrentPage() const;
  GridPageTransitionState transitionState() const;
  int rebaseMainPageRequest(int page) const;

  // --- Switching
  void switchToPage(int target, bool viaDot);
  void selectMainGridPageFromDot(int index);

  // --- Pages kept back at launch
  // A window's first frames show one page: until released, the pages around the current one
  // carry no tiles. `releaseNeighbourPages(true)` gives them back one per main-queue turn;
  // with false, or on any page switch, all at once.
  void holdNeighbourPages();
  void releaseNeighbourPages(bool gradually);

  // --- Transitions
  void setMainGridExtraRenderedPages(const QSet<int>& pages, double hold);
  bool renderPagesBetween(int from, int to);
  void renderPagesForStandardStep(int from, int to);
  void beginStandardMainGridTransition(double duration);
  void startStandardWrapFade(int from, int to);
  void startStandardJumpSlide(int from, int to);
  // The jump-slide layer appeared: marks the jump slid; the layer animates with the answer.
  std::optional<JumpSlideRun> runStandardJumpSlide();
  void completeStandardJumpSlide(int to, int token);
  void resetStandardJumpSlide();
  void abandonJumpSlideAndSwitch(int token, int page);
  void setMainGridCurrentPage(int page);
  void requestMainGridLayerSlide(int target, bool viaDot);
  void startSmoothMainGridCrossfade(int target);
  void endAllStandardTransitions();
  // The compact folder's wrap fade between its last and first page; the commit sets the folder's
  // page through the host and the catalogue's `currentFolderPage`.
  void startCompactFolderWrapFade(int from, int to);
  // Ends the compact folder's wrap fade at once (its token moves on).
  void resetCompactFolderWrapFade();

  // --- Swipe and hit tests
  bool isTileDragActive() const;
  void pageSwipeChanged(const kit::DragValue& value, QSizeF geometry, const LayoutInfo& layout,
                        const std::function<double(double startX)>& pageOffset);
  void pageSwipeEnded(const kit::DragValue& value, QSizeF geometry);
  void pageSwipeCancelled();
  // A horizontal mouse drag of `dx` points over an area `width` wide ended: beyond width / 45 it
  // turns one page, the layer pager by its own step, the other styles wrapping around the ends.
  void stepPageByDrag(double dx, double width);
  // GlobalEventManager.isDragPagingActive, set while a page-switching drag runs.
  void setDragPagingActive(bool active);
  bool isOnMainGridIcon(const LayoutInfo& layout, int page, double x, double y, double width, double height) const;
  bool isPointOnIcon(const FolderLayoutInfo& layout, int itemCount, double x, double y) const;
  // Adds the page-drag gesture (and the band gesture) to the paged area.
  void attachPageSwipe(kit::View& pagedArea);

  // --- Page views and icon frames
  bool isMainGridPageRendered(int page) const;
  std::vector<int> renderedPages() const;
  // A strip page carries tiles: it is rendered, or a tile drag that started on it runs (the
  // dragged tile's own view holds the drag's gesture and must outlive the edge paging).
  bool mainGridPageCarriesTiles(int page, bool tileDragActive) const;
  // One page of the strip at x = page × width: tiles or a transparent placeholder, placed by the
  // layer pager's page slot under layer paging.
  kit::ViewPtr makeMainGridPageView(int page, bool tileDragActive, QSizeF geometry, int pageCount);
  kit::ViewPtr mainGridPageContent(int page, QSizeF geometry);
  std::optional<MainGridSelectionScope> mainGridSelectionScope() const;
  QList<MainGridIconFrame> mainGridIconFrames(const std::function<QPointF()>& origin, QSizeF geometry,
                                              const LayoutInfo& layout) const;
  QList<MainGridIconFrame> mainGridIconWindowFrames(int columns, double width, const LayoutInfo& layout,
                                                    double yOffset) const;
  void installMainGridWindowFrames(QSizeF geometry, const LayoutInfo& layout);

  // --- Strip placement
  bool showsStandardWrapFadeLayer() const;
  bool showsStandardJumpSlideLayer() const;
  double stripOffsetX(double width) const;
  double verticalShift(double height) const;
  double layerPagerPageOrigin(double width) const;
  LaunchpadLayerPagingRow layerPagingRow(kit::ViewPtr strip, double width) const;

  // --- Layer pager host
  static bool pagerIsSliding(const LaunchpadPager& pager);
  bool mainGridPagerIsSliding() const;
  int pagerEffectivePage() const;
  int mainGridPagerPageCount() const { return pagerPageCount(); }
  int mainGridPagerCurrentPage() const { return currentPage(); }
  void startMainGridLayerSlide(int target, int direction);
  void landMainGridLayerSlide(int start, int target);

  MainGridPagingHost& host() const { return host_; }

 private:
  friend class MainGridPagingTestAccess;
  double now() const;
  bool compactMode() const;
  const MainGridPagingServices& services() const;
  void pace(double duration);
  void notify(MainGridPagingChange change, std::optional<PageAnimation> animation = std::nullopt);
  void endStandardMainGridTransition(int token);
  void replayPendingPage();
  void clearExtraRenderedPages(int token);
  void fadeInWrapFadeTarget(int token, int to);
  void commitWrapFadePage(int token, int to);
  void finishStandardWrapFade(int token);
  void finishStandardJumpSlide(int token);
  void crossfadeMainGridPageIn(int token, int target, double duration);
  void forceFinishSmoothCrossfade(int token);
  // Delayed work runs only while this object lives.
  // The pages rendered were none held back.
  bool rendersPageUnheld(int page) const;
  void later(double seconds, std::function<void()> work);
  void nextTurn(std::function<void()> work);

  MainGridPagingHost& host_;
  kit::Clock& clock_;
  kit::MainQueue& queue_;
  kit::NotificationCenter& center_;
  AppManager& appManager_;
  LaunchpadPager* pager_;
  PageTransitionFramePacer* pacer_;
  const MainGridPagingServices* services_;
  MainGridPagingServices idleServices_;
  MainGridPagingSettings settings_;
  std::function<void(const QString&, double)> paceTransition_;
  State state_;
  std::shared_ptr<int> lifetime_;
  std::vector<kit::ObserverToken> notificationTokens_;
  std::unique_ptr<QObject> connections_;
  bool started_ = false;
  int installedHostToken_ = -1;
  std::vector<std::pair<int, std::function<void(const MainGridPagingUpdate&)>>> observers_;
  int nextObserverToken_ = 1;
};

// The Standard wrap fade as it is drawn: the from page over the to page, each at its opacity,
// or the current page alone when the fade's pages are not valid. The grid view shows it in place
// of the strip while `showsStandardWrapFadeLayer()`.
class StandardWrapFadeLayerView : public kit::View {
 public:
  StandardWrapFadeLayerView(MainGridPaging& paging, QSizeF geometry);
  ~StandardWrapFadeLayerView() override;
  void layout() override;
  void update() override;
  const kit::ViewPtr& fromPage() const { return fromPage_; }
  const kit::ViewPtr& toPage() const { return toPage_; }
  const kit::ViewPtr& singlePage() const { return singlePage_; }

 private:
  void applyOpacities();
  MainGridPaging& paging_;
  QSizeF geometry_;
  int observer_ = 0;
  std::optional<std::pair<int, int>> shownPages_;
  kit::ViewPtr fromPage_, toPage_, singlePage_;
};

// The Standard jump slide as it is drawn: the from page and the to page one width beside it on
// the side of travel, both moved by one width when the jump is slid. It starts the slide when it
// appears in a window (or when `appear()` is called).
class StandardJumpSlideLayerView : public kit::View {
 public:
  StandardJumpSlideLayerView(MainGridPaging& paging, QSizeF geometry);
  ~StandardJumpSlideLayerView() override;
  void layout() override;
  void update() override;
  void viewDidMoveToWindow() override;
  void appear();
  const kit::ViewPtr& fromPage() const { return fromPage_; }
  const kit::ViewPtr& toPage() const { return toPage_; }
  const kit::ViewPtr& singlePage() const { return singlePage_; }

 private:
  void placePages();
  MainGridPaging& paging_;
  QSizeF geometry_;
  int observer_ = 0;
  bool appeared_ = false;
  kit::ViewPtr fromPage_, toPage_, singlePage_;
};
