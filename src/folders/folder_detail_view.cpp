/*
 * Sets up the open folder's view, answers which page it shows and cuts its applications into
 * pages. The constructor settles the catalogue, settings and page store first, because the page
 * lookup at its end needs them. Work put off to the main queue carries a weak token that expires
 * with the view, and the destructor ends the pending wheel commit and the input monitors that the
 * view still holds.
 */
#include "folders/folder_detail_view.h"

#include "catalogue/app_manager.h"
#include "grid/launchpad_pager.h"
#include "grid/tile_launch.h"
#include "kit/application.h"
#include "kit/backend.h"
#include "kit/standard_output.h"
#include "layout/app_grid_page_store.h"
#include "settings/settings_manager.h"

#include <algorithm>

// --- FolderScrollInputState

void FolderScrollInputState::resetWheelBurst() {
  // The timer can only be cancelled on the queue that issued it, so the queue is kept beside the
  // id.
  if (wheelBurstCommitWorkItem && wheelBurstQueue) wheelBurstQueue->cancel(*wheelBurstCommitWorkItem);
  wheelBurstCommitWorkItem.reset();
  wheelBurstActive = false;
  wheelBurstX = 0;
  wheelBurstY = 0;
}

// --- FolderDetailView

FolderDetailView::FolderDetailView(Folder folder_, std::function<void()> onClose_,
                                   std::function<void(const AppInfo&)> onAppRemove_, bool keyboardNavigationActive_,
                                   bool skipInitialOpenAnimation_, std::optional<QRectF> sourceFrame_,
                                   std::optional<QPointF> gridZoomAnchor_, double gridZoomAmount_,
                                   bool usesLayerZoom_, std::shared_ptr<const FolderViewServices> services,
                                   FolderDetailEnvironment environment)
    : folder(std::move(folder_)),
      onClose(std::move(onClose_)),
      onAppRemove(std::move(onAppRemove_)),
      keyboardNavigationActive(keyboardNavigationActive_),
      skipInitialOpenAnimation(skipInitialOpenAnimation_),
      sourceFrame(sourceFrame_),
      gridZoomAnchor(gridZoomAnchor_),
      gridZoomAmount(gridZoomAmount_),
      usesLayerZoom(usesLayerZoom_),
      settings_(environment.settings ? environment.settings : &SettingsManager::shared()),
      appManager_(environment.appManager ? environment.appManager : &AppManager::shared()),
      pageStore_(environment.pageStore ? environment.pageStore : AppGridPageStore::forCatalogue(*appManager_)),
      services_(std::move(services)),
      folderPager_(environment.folderPager ? environment.folderPager : &LaunchpadPager::folder()),
      pacer_(environment.pacer),
      keepZoomRendering_(std::move(environment.keepZoomRendering)),
      pageServices_(std::move(environment.pageServices)),
      clock_(environment.clock ? environment.clock : &kit::clock()),
      mainQueue_(environment.mainQueue ? environment.mainQueue : &kit::mainQueue()),
      notificationCenter_(environment.notificationCenter ? environment.notificationCenter
                                                         : &kit::notificationCenter()),
      printLine_(std::move(environment.printLine)),
      tileLaunch_(environment.tileLaunch ? environment.tileLaunch : &idleTileLaunch()) {
  scrollInput.wheelBurstQueue = mainQueue_;
  // The services pointer must not be null here, but the callback may be empty, which counts as not
  // active.
  isDragDropModeActive = services_->isDragDropModeActive && services_->isDragDropModeActive();
  // The first frame already has pages: the box never shows empty while its pages are looked up.
  cachedFolderApps = appManager_->visibleAppsInFolder(folder.id);
  cachedPages = pagesFor(cachedFolderApps);
}

FolderDetailView::~FolderDetailView() {
  // Takes a waiting commit off the queue, which can outlive this view.
  scrollInput.resetWheelBurst();
  // A view let go while still in a window leaves no monitor behind.
  if (kit::hasBackend()) {
    for (const std::optional<kit::MonitorToken>& monitor : {eventMonitor, keyboardEventMonitor, folderNameClickMonitor}) {
      if (monitor) kit::application().removeMonitor(*monitor);
    }
  }
}

void FolderDetailView::printLine(const QString& line) const {
  if (printLine_) {
    printLine_(line);
  } else {
    kit::printLine(line);
  }
}

// Asked anew on each call and possibly null, so callers check the result.
FolderZoomTransition* FolderDetailView::zoomTransition() const {
  return services_->zoomTransition ? services_->zoomTransition() : nullptr;
}

kit::TimerId FolderDetailView::later(double seconds, std::function<void()> work) {
  // The token is only tested before the work starts and is not held while it runs: work that
  // destroys the view must not touch it afterwards.
  return mainQueue_->after(seconds, [alive = std::weak_ptr<int>(lifetime_), work = std::move(work)] {
    if (alive.lock()) work();
  });
}

void FolderDetailView::nextTurn(std::function<void()> work) {
  mainQueue_->async([alive = std::weak_ptr<int>(lifetime_), work = std::move(work)] {
    if (alive.lock()) work();
  });
}

int FolderDetailView::displayedPage() const {
  // A jump takes precedence over a wrap fade, and each needs both its flag and its target. With a
  // current page of 0 and an active jump to 3, the answer is 3.
  if (folderStandardJumpActive && folderStandardJumpToPage) return *folderStandardJumpToPage;
  if (folderStandardWrapFadeActive && folderStandardWrapFadeToPage) return *folderStandardWrapFadeToPage;
  return currentPage;
}

QList<QList<AppInfo>> FolderDetailView::pagesFor(const QList<AppInfo>& apps) const {
  if (pageStore_) return pageStore_->pagedApps(apps, pageStore_->currentFolderLayout(folder.id));
  // No store follows this catalogue: cut the applications at a page's capacity.
  const int capacity = settings_->compactMode() ? 21 : 7 * std::max(1, settings_->normalModeRows());
  // With 5 normal rows a page holds 35, so 40 applications give pages of 35 and 5. At least one
  // row is counted, as a capacity of 0 would keep the loop from advancing. An empty folder gives
  // no pages at all.
  QList<QList<AppInfo>> pages;
  for (qsizetype i = 0; i < apps.size(); i += capacity) pages << apps.mid(i, capacity);
  return pages;
}

// Stores the index unchecked, so the caller must pass a page that exists.
void FolderDetailView::setCatalogueFolderPage(int page) { appManager_->currentFolderPage = page; }

// The pager may be the shared folder pager, so this stops whatever motion it is running, whichever
// view began it.
void FolderDetailView::stopFolderPagerMotion() { folderPager_->resetMotion(true); }
