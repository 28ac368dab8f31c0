/*
 * Connects the open compact folder to the layer pager: it answers the pager's questions and turns
 * its requests into slides. After install, the pager calls startSlide, which checks the target,
 * clears competing work and makes sure the page has content. When the slide finishes, land commits
 * the page if the folder and its page are still the same. The folder's state is read and written
 * through access_, and lifetime_ keeps late callbacks off a destroyed host.
 */
#include "grid/compact_folder_pager_host.h"

#include "catalogue/app_manager.h"
#include "grid/launchpad_pager.h"
#include "grid/main_grid_paging.h"
#include "kit/transaction.h"

#include <cstdlib>

CompactFolderPagerHost::CompactFolderPagerHost(CompactFolderPagingAccess access, LaunchpadPager* pager,
                                               AppManager* catalogue)
    : access_(std::move(access)),
      pager_(pager ? pager : &LaunchpadPager::compactFolder()),
      catalogue_(catalogue ? *catalogue : AppManager::shared()),
      lifetime_(std::make_shared<int>(0)) {}

CompactFolderPagerHost::~CompactFolderPagerHost() {
  // Another host may have been installed on the same pager since. The token differs then, and that
  // host is left in place.
  if (pager_->hostToken() == installedHostToken_) pager_->setHost(std::nullopt);
}

void CompactFolderPagerHost::install(double pageWidth) {
  pager_->setPageWidth(pageWidth);
  // The pager and the drag preview may keep these callbacks longer than the host lives. Once
  // lifetime_ is gone they answer 0 or false without touching `this`.
  const std::weak_ptr<int> alive = lifetime_;
  if (access_.installDragPreviewHooks) {
    access_.installDragPreviewHooks([alive, this] { return alive.lock() ? effectivePage() : 0; },
                                    [alive, this] { return alive.lock() && isSliding(); });
  }
  installedHostToken_ = pager_->nextHostToken();
  LaunchpadPager* pager = pager_;
  pager_->setHost(LaunchpadPagerHost{[alive, this] { return alive.lock() ? pageCount() : 0; },
                                     [alive, this] { return alive.lock() ? currentPage() : 0; },
                                     [alive, this, pager](int target, int direction) {
                                       if (alive.lock()) {
                                         startSlide(target, direction);
                                       } else {
                                         // A request after the host is gone still has to end, so
                                         // the separately captured pager is sent back to rest.
                                         pager->returnToRest();
                                       }
                                     }});
}

int CompactFolderPagerHost::pageCount() const {
  if (!access_.selectedFolderId()) return 0;
  // A drag preview may show a different number of pages, so its count goes before the folder's
  // own.
  if (access_.dragPreviewPageCount) {
    if (const auto count = access_.dragPreviewPageCount()) return *count;
  }
  return access_.compactFolderPageCount();
}

int CompactFolderPagerHost::currentPage() const { return access_.folderCurrentPage(); }

bool CompactFolderPagerHost::isSliding() const { return MainGridPaging::pagerIsSliding(*pager_); }

int CompactFolderPagerHost::effectivePage() const {
  // During a slide the target already counts as the viewed page, although folderCurrentPage
  // changes only on landing.
  if (const auto slide = pager_->activeSlide()) return slide->target;
  return access_.effectiveCompactFolderPage ? access_.effectiveCompactFolderPage() : currentPage();
}

void CompactFolderPagerHost::startSlide(int target, int direction) {
  const int count = pageCount();
  const int current = currentPage();
  // With 3 pages and page 1 current, targets 0 and 2 pass, while -1, 1 and 3 go back to rest.
  if (!(target < count && count > 1 && access_.usesLaunchpadStylePaging() && target >= 0 && target != current)) {
    pager_->returnToRest();
    return;
  }
  if (catalogue_.renamingAppId) catalogue_.endRenaming();
  if (access_.standardTransitionActive && access_.standardTransitionActive() && access_.endStandardTransitions) {
    access_.endStandardTransitions();
  }
  const std::optional<QUuid> folderId = access_.selectedFolderId();
  const bool rendered = access_.isCompactFolderPageRendered(target, count);
  if (!rendered) {
    // Both the target and the page now on screen are kept, so neither end of the slide is blank.
    QSet<int> pages = access_.extraRenderedPages();
    pages.insert(target);
    if (const auto slide = pager_->activeSlide()) {
      pages.insert(slide->target);
    } else if (const auto shown = pager_->shownPage()) {
      pages.insert(*shown);
    }
    kit::Transaction::withoutActions([&] { access_.setExtraRenderedPages(pages, 0.9); });
  }
  pager_->beginSlide(target, direction, !rendered,
                     [alive = std::weak_ptr<int>(lifetime_), this, current, folderId, target] {
                       if (alive.lock()) land(current, folderId, target);
                     });
}

void CompactFolderPagerHost::land(int start, const std::optional<QUuid>& folderId, int target) {
  // If the page changed during the slide, that newer choice stands.
  if (currentPage() != start) return;
  const std::optional<QUuid> selected = access_.selectedFolderId();
  if (selected != folderId || !selected) return;  // the folder was switched or closed meanwhile
  if (target >= pageCount()) return;
  // In a jump from page 0 to 3 the two are not neighbours, so both are kept before the current
  // page moves.
  if (std::abs(target - start) > 1) {
    QSet<int> pages = access_.extraRenderedPages();
    pages.insert(start);
    pages.insert(target);
    access_.setExtraRenderedPages(pages, 0.9);
  }
  access_.setFolderCurrentPage(target);
  catalogue_.currentFolderPage = target;
}
