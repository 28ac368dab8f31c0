/*
 * Answers page questions from the transition flags: a running transition's destination replaces
 * the stored page, provided its flag is set and its page is present. Steps requested in mid-slide
 * are then moved on to count from that destination.
 */
#include "grid/grid_page_predicates.h"

#include "grid/launchpad_pager.h"

int GridPageTransitionState::effectiveCurrentPage(int currentPage) const {
  if (standardJumpSlideActive && standardJumpSlideToPage) return *standardJumpSlideToPage;
  if (standardWrapFadeActive && standardWrapFadeToPage) return *standardWrapFadeToPage;
  return currentPage;
}

int GridPageTransitionState::effectiveFolderCurrentPage() const {
  if (folderStandardWrapFadeActive && folderStandardWrapFadeToPage) return *folderStandardWrapFadeToPage;
  if (compactFolderStandardJumpActive && compactFolderStandardJumpToPage) return *compactFolderStandardJumpToPage;
  return folderCurrentPage;
}

int GridPageTransitionState::stepTargetDuringSlide(int requested, const LaunchpadPager& mainPager, int pageCount,
                                                   int currentPage) const {
  int heading = 0;
  if (const auto slide = mainPager.activeSlide()) {
    heading = slide->target;
  } else if (standardJumpSlideActive && standardJumpSlideToPage) {
    heading = *standardJumpSlideToPage;
  } else {
    return requested;
  }
  const int n = pageCount;
  if (n < 2) return requested;
  // With 5 pages, current page 1 and a slide to 2, a request for 2 becomes 3. With two pages both
  // tests match, and both give the same page.
  if (requested == (currentPage + 1) % n) return (heading + 1) % n;
  if (requested == (currentPage - 1 + n) % n) return (heading - 1 + n) % n;
  return requested;
}
