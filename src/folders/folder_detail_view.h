#pragma once
// FolderDetailView: the open folder of the full-screen presentation, the box that zooms out of
// the folder tile with the folder's pages of tiles, its title, page dots and input handling. The
// main grid builds one through its `makeFolderOverlay` seam each time it shows an open folder;
// everything that must outlive a re-derivation lives in the members below, which keep their
// initial values until the view's own operations change them. Main thread only.
//
// Files: folder_detail_view.cpp (construction), folder_layout.cpp (pages, rows, box heights, the
// published drag rectangles), folder_box_tint.cpp (tint, zoom source), folder_zoom_geometry.cpp
// (zoom geometry, first-click box); the other operations live in the files named by their blocks.

#include "catalogue/app_info.h"
#include "folders/folder_launchpad_preload_hooks.h"
#include "folders/folder_page_view.h"
#include "folders/folder_view_services.h"
#include "grid/folder_drag_manager.h"
#include "grid/grid_layout_metrics.h"
#include "grid/launchpad_layer_paging_row.h"
#include "grid/main_grid_paging.h"
#include "kit/event_monitor.h"
#include "kit/main_queue.h"
#include "kit/view.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kit {
class Clock;
class NotificationCenter;
struct Notification;
}  // namespace kit
class AppGridPageStore;
class AppManager;
class LaunchpadPager;
class PageTransitionFramePacer;
class SettingsManager;
class TileLaunch;
enum class GridArrowDirection;

// Wheel and trackpad paging state of one folder view, and the steps asked for while it opens.
class FolderScrollInputState {
 public:
  QDateTime lastScrollTime = distantPast();
  double accumX = 0;
  double accumY = 0;
  bool gestureActive = false;
  bool consumed = false;
  bool wheelBurstActive = false;
  double wheelBurstX = 0;
  double wheelBurstY = 0;
  // The pending commit of a wheel burst, on `wheelBurstQueue`.
  std::optional<kit::TimerId> wheelBurstCommitWorkItem;
  kit::MainQueue* wheelBurstQueue = nullptr;
  static constexpr double wheelBurstCommitDelay = 0.05;
  std::optional<int> queuedOpenStep;
  double standardSlideVisualEndsAt = 0;  // media time
  double openAccumX = 0;
  double openAccumY = 0;
  bool openGestureActive = false;

  // Cancels the pending commit and forgets the burst.
  void resetWheelBurst();
};

// The open folder's catalogue, page store, settings and the program's services; empty members
// take the shared ones.
struct FolderDetailEnvironment {
  SettingsManager* settings = nullptr;
  AppManager* appManager = nullptr;
  AppGridPageStore* pageStore = nullptr;  // none: the one that follows the catalogue, if any
  LaunchpadPager* folderPager = nullptr;
  PageTransitionFramePacer* pacer = nullptr;
  // Keeps the folder zoom's container laying out for the given seconds (none: nothing to keep).
  std::function<void(double seconds)> keepZoomRendering;
  // What its pages reach of the drag preview, the drag-out geometry and the multi-selection.
  FolderPageServices pageServices;
  kit::Clock* clock = nullptr;
  kit::MainQueue* mainQueue = nullptr;
  kit::NotificationCenter* notificationCenter = nullptr;
  std::function<void(const QString&)> printLine;  // standard output (none: kit::printLine)
  TileLaunch* tileLaunch = nullptr;               // how its tiles launch (none: they launch nothing)
};

class FolderDetailView : public kit::View {
 public:
  FolderDetailView(Folder folder, std::function<void()> onClose, std::function<void(const AppInfo&)> onAppRemove,
                   bool keyboardNavigationActive, bool skipInitialOpenAnimation, std::optional<QRectF> sourceFrame,
                   std::optional<QPointF> gridZoomAnchor, double gridZoomAmount, bool usesLayerZoom,
                   std::shared_ptr<const FolderViewServices> services, FolderDetailEnvironment environment = {});
  ~FolderDetailView() override;

  SettingsManager& settings() const { return *settings_; }
  AppManager& appManager() const { return *appManager_; }
  // The store that pages the folder, or null when none follows the catalogue.
  AppGridPageStore* pageStore() const { return pageStore_; }
  const FolderViewServices& services() const { return *services_; }
  LaunchpadPager& folderPager() const { return *folderPager_; }
  PageTransitionFramePacer& pacer() const;
  const FolderPageServices& pageServices() const { return pageServices_; }
  kit::Clock& clock() const { return *clock_; }
  kit::MainQueue& mainQueue() const { return *mainQueue_; }
  kit::NotificationCenter& notificationCenter() const { return *notificationCenter_; }
  void printLine(const QString& line) const;
  TileLaunch& tileLaunch() const { return *tileLaunch_; }
  // The layered zoom, or null when none is installed.
  FolderZoomTransition* zoomTransition() const;
  // Runs `work` later (after `seconds`, or on the next turn) only while this view exists.
  kit::TimerId later(double seconds, std::function<void()> work);
  void nextTurn(std::function<void()> work);
  // Expires with the view: what is handed out to act on the view later checks it first.
  std::weak_ptr<int> lifetime() const { return lifetime_; }

  // --- Construction values (fixed for the view's life)
  const Folder folder;
  const std::function<void()> onClose;
  const std::function<void(const AppInfo&)> onAppRemove;
  const bool keyboardNavigationActive;
  const bool skipInitialOpenAnimation;
  const std::optional<QRectF> sourceFrame;
  const std::optional<QPointF> gridZoomAnchor;
  const double gridZoomAmount;
  const bool usesLayerZoom;
  static constexpr double scrollDebounceInterval = 0.8;

  // --- Visibility and geometry
  bool waitsForTap = false;
  bool isVisible = false;
  bool isClosing = false;
  QRectF folderBoxFrame;
  QRectF lastFolderKeepZoneLayout;
  QRectF lastFolderBoxLayoutFrame;
  QRectF overlayBounds;
  QSizeF folderViewportSize;
  std::optional<FolderLayoutInfo> latestFolderLayout;

  // --- Opening stages
  bool launchpadZoomStartScheduled = false;
  bool layerZoomOpenStarted = false;
  bool hasAppearedOnce = false;
  bool renderFolderGridContent = false;
  bool suppressInitialGridAnimations = true;
  bool deferHeavyFolderIconWork = true;
  double intelGridRevealOpacity = 1.0;

  // --- Pages
  QList<AppInfo> cachedFolderApps;
  QList<QList<AppInfo>> cachedPages;
  int currentPage = 0;
  int settledFolderPage = 0;
  double folderContentOpacity = 1.0;
  bool allowAdjacentPagesDuringPaging = false;
  int launchpadPreloadReach = 1;
  int launchpadPreloadToken = 0;
  QSet<int> prebuiltFolderPages;
  QDateTime folderPageTransitionEndsAt = distantPast();
  int launchpadPagerToken = 0;
  bool launchpadMouseDragActive = false;
  double dragOffset = 0;  // a page drag's translation; 0 again when the gesture ends
  FolderScrollInputState scrollInput;
  PageContentEffects contentEffects;

  // --- Standard-style page changes
  bool standardFolderTransitionActive = false;
  std::optional<int> standardFolderPendingPage;
  bool standardFolderPendingViaDot = false;
  int standardFolderTransitionToken = 0;
  bool folderStandardWrapFadeActive = false;
  int folderStandardWrapFadeToken = 0;
  std::optional<int> folderStandardWrapFadeFromPage;
  std::optional<int> folderStandardWrapFadeToPage;
  double folderStandardWrapFadeOldOpacity = 1.0;
  double folderStandardWrapFadeNewOpacity = 0;
  bool folderStandardJumpActive = false;
  int folderStandardJumpToken = 0;
  std::optional<int> folderStandardJumpFromPage;
  std::optional<int> folderStandardJumpToPage;
  bool folderStandardJumpSlid = false;
  int folderSmoothCrossfadeToken = 0;

  // --- Keyboard, selection and editing
  std::optional<int> selectedAppIndex;  // into cachedFolderApps
  bool isKeyboardNavigationActive = false;
  std::optional<int> animatingAppIndex;
  std::optional<kit::MonitorToken> keyboardEventMonitor;
  std::optional<kit::MonitorToken> eventMonitor;
  bool isEditingFolderName = false;
  QString editedFolderName;
  std::optional<kit::MonitorToken> folderNameClickMonitor;

  // --- Drags and updates
  FolderDragManager folderDragManager;
  bool isDragDropModeActive = false;
  bool suppressNextFolderReflowAnimation = false;
  bool ignoreNextFoldersUpdate = false;

  // The page the user sees as the destination while a Standard transition runs.
  int displayedPage() const;

  // --- folder_layout.cpp: pages, rows, box heights and the rectangles a drag out needs
  void refreshPages();
  void setPageWithoutAnimation(int page);
  void settlePageAfterDrag();
  int pageRowCount(bool includesDragPreview) const;
  double boxHeight(int rows) const;
  double boxTopInset() const;
  void publishOverlayHost(int page, const QRectF& frame, const FolderLayoutInfo& layout);
  void publishKeepZone(const QRectF& rect);
  double launchSlideOffset(int page) const;
  // Where the lifted icon is drawn, or none while the box has no layout yet.
  struct DragOverlayPlacement {
    int columns = 7;
    double cellWidth = 0;
    double columnStride = 0;
    double rowStride = 0;
    double topInset = 0;
    double sideInset = 0;
    double yOffset = 0;
  };
  std::optional<DragOverlayPlacement> dragOverlayPlacement() const;

  // --- folder_box_tint.cpp: the box's tint and the tile frame a zoom may start from
  bool usesRealLiquidGlassBackground() const;
  QColor folderBoxTint() const;
  std::optional<QRectF> validZoomSource() const;

  // --- folder_zoom_geometry.cpp: the geometry handed to the layered zoom, the first-click box
  FolderZoomGeometry makeZoomGeometry() const;
  void publishFirstClickBoxFrame() const;
  // The box rectangle: the frame narrowed to the widest box, about its midpoint.
  QRectF zoomBoxRect() const;

  // --- folder_detail_view_lifecycle.cpp: the open start and its stages, the staging on
  // appearance, the close sequence, and page commits
  // The box shows in its open state: not closing, and shown or opened without animation.
  bool isPresented() const;
  // Starts the opening once the box frame and the overlay bounds are known; at most once.
  void scheduleOpenStart();
  void startLayerZoomOpen();
  // The two opening stages (neighbouring pages, then heavy icon work) after the delays, each
  // deferred past a running page change.
  void scheduleOpeningStages(double firstDelay, double secondDelay);
  void handleAppear();
  bool firstPageIconsCached() const;
  void revealGrid();
  void finishRevealAnimations();
  void finishHeavyIconDeferral();
  // Runs `action` now, or once the folder's running page change is over.
  void afterPageTransition(std::function<void()> action);
  // The one way the open folder closes.
  void closeFolder();

  // --- folder_detail_view_paging.cpp: every page change of the open folder, by style; the
  // folder pager's host; the neighbouring pages built ahead of a slide
  // The one way to another page: a dot click (`viaDot`) may jump over pages.
  void goToPage(int page, bool viaDot = false);
  // How the page strip animates a change of `currentPage` (none: it does not).
  std::optional<PageAnimation> pageSwitchAnimation() const;
  int adjacentPageReach() const;
  bool isPageBuilt(int page) const;
  void finishStandardJump(int page, int token);
  void endStandardJump(int token);
  // A drag held at the box edge asks for `target`.
  void handleDragEdgeSwitch(int target);
  // "FolderPageSwitch": a page asked for by its index.
  void handlePageSwitchRequest(int page);
  // Pages as the pager counts them: the drag preview's while it reflows, else the cached ones.
  int pagingPageCount() const;
  bool isFolderPagerBusy() const;
  // Makes this view the folder pager's host, once per host token.
  void attachFolderPager();
  // The pager's request to slide to `target`: accepted with a slide, refused with a return to rest.
  void startPagerSlide(int target, int direction);
  void landPagerSlide(int fromPage, int toPage);
  // A keyboard page step of `step` pages (wrapping outside the pager style).
  void stepPage(int step);
  void completeStandardPageChange(int token, int landedPage, bool keepSettled);
  void handlePreloadChange(FolderLaunchpadPreloadHooks::Change change);
  void schedulePreloadStep(double delay);
  void runPreloadStep(int token);
  void schedulePrune(double delay);
  void prunePrebuiltPages();
  // Marks the jump slid once the jump-slide layer shows: the layer moves its pages with the
  // returned spring and runs the completion, which finishes the jump, once the spring is gone.
  // None when no jump waits to slide.
  struct JumpSlideRun {
    PageAnimation animation;
    std::function<void()> completion;
  };
  std::optional<JumpSlideRun> startJumpSlide(int target);
  // The reports of row 21, fed with the values of each update.
  FolderLaunchpadPreloadHooks preloadHooks;

  // --- folder_detail_view_events.cpp: the handlers of the subscriptions, and the close's end
  void mirrorDragDropMode(bool active);
  void handleClassicOpenReleased();
  void handleOpenAnimationFinished();
  void handleDisappear();
  void handleFoldersChanged();
  void handleOpenFolderChanged();
  void handleBoxPositionChanged();
  void handleBoxHeightChanged();
  // Runs `action` with the Int the notification's user info holds under `key`; nothing when the
  // user info, the key or an Int is missing.
  static void withUserInfoInt(const kit::Notification& notification, const QString& key,
                              const std::function<void(int)>& action);
  void handleSpringClose();
  void handleBackgroundTap();
  void handleResetAppButtonState();
  void handleWindowShown();
  void markClosing();
  void postCloseAnimationStarted();
  void finishClose();
  // A finishClose that runs once however many of its copies run.
  std::function<void()> makeFinishCloseOnce();
  // Ends the input monitors, the title's click monitor, the wheel burst, the folder pager's host
  // (when it is still this view) and the keyboard selection.
  void removeInputMonitors();

  // --- folder_detail_view_body.cpp: the body, and its subscriptions in their fixed order, held
  // from the moment the view enters a window until it leaves
  void update() override;
  void layout() override;
  void viewDidMoveToWindow() override;
  // The overlay itself takes no clicks: only the box presentation does.
  kit::View* hitTest(QPointF point) override;
  // The content of the overlay (the box presentation); none until one is installed.
  kit::View* boxPresentation() const { return boxPresentation_.get(); }
  bool isSubscribed() const { return !subscriptions_.empty(); }
  // --- folder_title.cpp: the folder's name above the box and its rename in place
  // The catalogue's record of the folder, or the view's own copy when the catalogue has none.
  Folder liveFolder() const;
  bool showsFolderTitle() const;
  // Points, negative = up; the box places the title row this much minus 18 from its top.
  double folderTitleOffset() const;
  void beginFolderRename();
  // Ends a running edit and saves a changed, non-blank name; nothing without an edit.
  void commitFolderRename();
  // The rename's mouse-down monitor; the event always goes on unchanged.
  void handleRenameClick(const kit::Event& event);

  // --- folder_detail_view_keys.cpp: the key and scroll monitors, the keys of the open folder, its
  // keyboard selection and the launch from the keyboard
  // Adds the scroll-wheel and key-down monitors, replacing any this view still holds.
  void installInputMonitors();
  // Whether the folder's monitors act on `event`: the launcher window's, outside compact mode.
  bool isFolderInputEvent(const kit::Event& event) const;
  // The event to pass on, or none when the folder used it.
  std::optional<kit::Event> handleKeyDown(const kit::Event& event);
  void handleSelectionKey(const kit::Event& event);
  void moveSelection(GridArrowDirection direction);
  void launchSelectedApp();
  void launchFromKeyboard(const AppInfo& app);
  // Leaves the title's edit without keeping the typed name.
  void cancelFolderNameEditing();
  void removeFolderNameClickMonitor();
  void postRefocusSearchField();

  // --- folder_detail_view_scroll.cpp: wheel and trackpad paging, and the step asked for while the
  // box still opens
  std::optional<kit::Event> handleScrollWheel(const kit::Event& event);
  void commitWheelBurst(double threshold);
  // One page on from where the folder is heading (`next`), or one back; wraps around the ends.
  void turnPage(bool next);
  std::optional<kit::Event> handleScrollWhileOpening(const kit::Event& event);
  void prebuildQueuedOpenPage();
  void applyQueuedOpenStep();
  // Applies a queued step shortly after the box has become visible.
  void scheduleQueuedOpenStep();
  void prebuildPage(int page);

  // --- folder_page_grid.cpp: one page's grid of tiles
  // The removal handed to every tile: while the icons jiggle its reflow is not animated.
  void removeApp(const AppInfo& app);
  bool showsDeleteBadge(const AppInfo& app) const;
  // The animation of a page's reflow (seconds of ease-in-out), none: no animation.
  std::optional<double> reflowAnimationDuration() const;

  // --- folder_box_view.cpp: the box presentation, its body and the closures of its parts
  // The view the body installs over its whole bounds: the outside layer and the zoomed box.
  kit::ViewPtr makeBoxPresentation();
  void handleOutsideTap();
  void recordOverlayBounds(const QRectF& frame);
  void clearSelectionOnPageChange();
  void handlePageSwitchingStyleChange();
  QSizeF recordViewport(const QSizeF& size, const FolderLayoutInfo& layout);
  void selectPageFromDot(int index);
  void recordBoxFrame(const QRectF& frame);
  // Pages as the box counts them: the folder drag preview's count while it has one.
  int boxPageCount() const;
  // The box's views outlive the view's own members when the view is destroyed holding them: they
  // watch this to leave those members alone from then on.
  std::weak_ptr<int> boxViewsLifetime() const { return boxViewsLifetime_; }
  std::shared_ptr<int> boxViewsLifetime_ = std::make_shared<int>(0);

 private:
  // The folder's pages from the page store for these applications.
  QList<QList<AppInfo>> pagesFor(const QList<AppInfo>& apps) const;
  // Writes the catalogue's page of the open folder.
  void setCatalogueFolderPage(int page);
  // Stops the folder pager's motion, carrying out a pending landing.
  void stopFolderPagerMotion();

  // --- folder_detail_view_paging.cpp
  // Ends every Standard change, running or waiting, so none of its steps lands later.
  void cancelStandardChanges();
  void paceChange(const QString& label, double duration, double hold);
  void startStandardJump(int from, int to);
  void retargetStandardJump(int target);
  void startStandardWrapFade(int from, int to);
  void startSmoothCrossfade(int target);
  void startSettleTimer(int page, bool keepSettled);
  void commitPage(int page);

  SettingsManager* settings_;
  AppManager* appManager_;
  AppGridPageStore* pageStore_;
  std::shared_ptr<const FolderViewServices> services_;
  LaunchpadPager* folderPager_;
  PageTransitionFramePacer* pacer_;
  std::function<void(double)> keepZoomRendering_;
  FolderPageServices pageServices_;
  kit::Clock* clock_;
  kit::MainQueue* mainQueue_;
  kit::NotificationCenter* notificationCenter_;
  std::function<void(const QString&)> printLine_;
  TileLaunch* tileLaunch_;
  std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);

  // --- folder_detail_view_body.cpp
  // Ends one subscription when it goes; the view's go with it.
  class Subscription {
   public:
    explicit Subscription(std::function<void()> end) : end_(std::move(end)) {}
    Subscription(Subscription&& other) noexcept : end_(std::move(other.end_)) { other.end_ = nullptr; }
    Subscription& operator=(Subscription&&) = delete;
    ~Subscription() {
      if (end_) end_();
    }

   private:
    std::function<void()> end_;
  };
  void subscribe();
  // The change subscriptions of the body that compare values in update().
  void compareObservedValues();
  std::vector<Subscription> subscriptions_;  // in the order they were made
  kit::ViewPtr boxPresentation_;
  QRectF observedBoxFrame_;
  QRectF observedOverlayBounds_;
  bool inWindow_ = false;
};

// Whether every path's icon is in `cache` at `pixelSize` (an empty list: true).
class IconCache;
bool iconsCachedAtPixelSize(const QStringList& paths, IconCache& cache, int pixelSize);
