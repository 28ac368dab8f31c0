#pragma once
// The compact folder's side of its layer pager: the page count and current page the pager asks
// for, the slide start that accepts or refuses a target, and the landing that commits the page.
// The folder open in the compact window keeps the folder state (selected folder, folder page,
// Standard transitions, kept pages); it hands this host those through CompactFolderPagingAccess
// and installs it with `install` whenever its pager view is built.

#include <QSet>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

class AppManager;
class LaunchpadPager;

struct CompactFolderPagingAccess {
  std::function<std::optional<QUuid>()> selectedFolderId;   // none: no folder selected
  std::function<int()> folderCurrentPage;
  std::function<void(int)> setFolderCurrentPage;            // the folder view's page
  std::function<std::optional<int>()> dragPreviewPageCount; // the folder grid's drag preview
  std::function<int()> compactFolderPageCount;              // pages of the open folder
  std::function<bool()> usesLaunchpadStylePaging;
  // Any Standard transition of the folder runs (window, wrap fade, pending page or jump) ...
  std::function<bool()> standardTransitionActive;
  // ... and ends it all at once.
  std::function<void()> endStandardTransitions;
  std::function<bool(int page, int pageCount)> isCompactFolderPageRendered;
  std::function<QSet<int>()> extraRenderedPages;
  std::function<void(const QSet<int>& pages, double hold)> setExtraRenderedPages;
  // The folder drag preview's hooks: the page it should count as viewed, and whether a slide runs.
  std::function<void(std::function<int()> viewedPage, std::function<bool()> isPagingInFlight)>
      installDragPreviewHooks;
  std::function<int()> effectiveCompactFolderPage;          // the fallback of the viewed page
};

class CompactFolderPagerHost {
 public:
  // `pager` null: LaunchpadPager::compactFolder(); `catalogue` null: the shared catalogue.
  CompactFolderPagerHost(CompactFolderPagingAccess access, LaunchpadPager* pager = nullptr,
                         AppManager* catalogue = nullptr);
  ~CompactFolderPagerHost();
  CompactFolderPagerHost(const CompactFolderPagerHost&) = delete;
  CompactFolderPagerHost& operator=(const CompactFolderPagerHost&) = delete;

  // Sets the pager's page width, the drag preview's hooks and a new host generation.
  void install(double pageWidth);

  int pageCount() const;
  int currentPage() const;
  bool isSliding() const;
  int effectivePage() const;
  void startSlide(int target, int direction);
  void land(int start, const std::optional<QUuid>& folderId, int target);

 private:
  CompactFolderPagingAccess access_;
  LaunchpadPager* pager_;
  AppManager& catalogue_;
  std::shared_ptr<int> lifetime_;
  int installedHostToken_ = -1;
};
