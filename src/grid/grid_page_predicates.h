#pragma once
// Which page the main grid (and a folder open in the compact window) is on or heading for while
// one of its page transitions still runs. The grid view keeps these transition states; the rules
// that read them live here so that dots, keys and swipes all count from the same page.

#include <optional>

class LaunchpadPager;

struct GridPageTransitionState {
  bool standardJumpSlideActive = false;
  std::optional<int> standardJumpSlideToPage;
  bool standardWrapFadeActive = false;
  std::optional<int> standardWrapFadeToPage;
  bool folderStandardWrapFadeActive = false;
  std::optional<int> folderStandardWrapFadeToPage;
  bool compactFolderStandardJumpActive = false;
  std::optional<int> compactFolderStandardJumpToPage;
  int folderCurrentPage = 0;

  // `currentPage`: the catalogue's current main-grid page.
  int effectiveCurrentPage(int currentPage) const;
  int effectiveFolderCurrentPage() const;
  // A request for the next or previous page made while the grid still moves counts from the page
  // it moves to, with wrap-around. `mainPager` is the main grid's pager.
  int stepTargetDuringSlide(int requested, const LaunchpadPager& mainPager, int pageCount, int currentPage) const;
  // The main grid keeps its full scale behind an open folder.
  static constexpr bool zoomsGridBehindFolder() { return false; }
};
