#pragma once
// CompactFolderPagerView: the pages of a folder open in the compact window, in place of the main
// grid. One page slot per page side by side; only the pages the grid's render rule names carry
// tiles, the others hold their place empty. The strip moves by the folder's current page (or the
// compact folder's layer pager moves it under "LaunchpadStyle"); the Standard wrap fade shows its
// two pages over each other instead. Under the pages: "No apps in this folder" when the folder is
// empty; over them: the page dots. It answers the folder's page requests while it is shown.
// The state lives in PagedGridView; this view only draws it. Main thread only.

#include "catalogue/app_info.h"
#include "grid/folder_app_button.h"
#include "grid/folder_page_grid_layout.h"
#include "grid/launchpad_layer_paging_row.h"
#include "grid/main_grid_paging.h"
#include "kit/notification_center.h"
#include "kit/view.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class PagedGridView;

// One page of a compact folder: the top spacer, the tiles in the folder page grid, the launch
// effects and the gesture entrance of the current page.
class CompactFolderPageView : public kit::View {
 public:
  CompactFolderPageView(PagedGridView& grid, int pageIndex);
  // Takes the page's apps and the folder's; tiles are kept by the app's identity.
  void apply(const QList<QList<AppInfo>>& pages, const QList<AppInfo>& folderApps, bool defersHeavyInteractions);
  int pageIndex() const { return pageIndex_; }
  FolderPageGridLayout gridLayout() const;
  const std::map<QString, std::shared_ptr<FolderAppButton>>& tiles() const { return tiles_; }
  void layout() override;
  kit::View* hitTest(QPointF point) override;

 private:
  // Tiles in `atOnce` take their cell without the animation the caller may run.
  void placeTiles(const std::set<const kit::View*>& atOnce = {});
  PagedGridView& grid_;
  int pageIndex_;
  QList<AppInfo> apps_;
  QString appliedKey_;
  QStringList identities_;
  FolderLayoutInfo folderLayout_;
  std::map<QString, std::shared_ptr<FolderAppButton>> tiles_;
  kit::ViewPtr body_;
};

class CompactFolderPagerView : public kit::View {
 public:
  CompactFolderPagerView(PagedGridView& grid, const QUuid& folderId);
  ~CompactFolderPagerView() override;

  // Re-derives the pages from the grid's state; a move of the strip animates with `animation`,
  // and `completion` runs when the move's animations have ended.
  void refresh(const std::optional<PageAnimation>& animation = std::nullopt, std::function<void()> completion = {});
  // The folder content's opacity (the grid's opacity and the Smooth crossfade).
  void applyOpacity();
  // The grid's opacity changed: the content follows with its own ease-in-out.
  void followGridOpacity();

  const QUuid& folderId() const { return folderId_; }
  const QList<QList<AppInfo>>& pages() const { return pages_; }
  int shownPageCount() const;
  // The pages that carry tiles now, in order.
  std::vector<int> renderedPages() const;
  CompactFolderPageView* pageContent(int page) const;
  kit::View* pageSlot(int page) const;
  kit::View* strip() const { return strip_.get(); }
  kit::View* emptyMessage() const { return emptyMessage_.get(); }
  // Carries the grid's opacity over the pages and the empty message (the dots stay opaque).
  kit::View* fadeLayer() const { return fade_.get(); }
  kit::View* content() const { return content_.get(); }
  kit::View* dots() const { return dots_.get(); }
  // The wrap fade's two pages (null outside the fade).
  kit::View* wrapFadeFromPage() const { return wrapFrom_.get(); }
  kit::View* wrapFadeToPage() const { return wrapTo_.get(); }

  void layout() override;
  void viewDidMoveToWindow() override;
  // Stops watching the grid and the notifications that reach it, and lets its pages go. The grid
  // calls it as it goes, since something may still hold this view; the view's own end calls it
  // too. A detached view no longer lays out or refreshes.
  void detachFromGrid();

 private:
  void observe();
  void rebuildPages();
  void placeStrip(const std::optional<PageAnimation>& animation, std::function<void()> completion);
  void updateWrapFade();
  void updateDots();
  std::shared_ptr<CompactFolderPageView> makePageContent(int page) const;
  void attachGestures(kit::View& area);

  PagedGridView& grid_;
  QUuid folderId_;
  QList<QList<AppInfo>> pages_;
  QList<AppInfo> folderApps_;
  kit::ViewPtr fade_;
  kit::ViewPtr content_;  // shifted up 3 % of the height; holds the strip or the row
  kit::ViewPtr strip_;
  std::map<int, kit::ViewPtr> slots_;
  std::map<int, std::shared_ptr<CompactFolderPageView>> contents_;
  std::shared_ptr<LaunchpadLayerPagingView> layerRow_;
  LaunchpadLayerPagingRow::Coordinator layerRowCoordinator_;
  kit::ViewPtr wrapLayer_, wrapFrom_, wrapTo_;
  kit::ViewPtr emptyMessage_;
  kit::ViewPtr dots_;
  std::vector<kit::ObserverToken> observers_;
  int pagingObserver_ = 0;
  int dragObserver_ = 0;
  int effectsObserver_ = 0;
  int entranceObserver_ = 0;
  bool wasDragging_ = false;
  bool appeared_ = false;
  bool detached_ = false;
  std::optional<int> shownCurrentPage_;
  QSizeF builtSize_;
};

// The page a folder that is being switched away from shows while it slides out: its tiles as
// they were, without gaps, selection, drag preview, reflow or launch effects; it takes no clicks.
class OutgoingFolderPageView : public kit::View {
 public:
  OutgoingFolderPageView(PagedGridView& grid, const QUuid& folderId, int pageIndex, QSizeF geometry);
  int pageIndex() const { return pageIndex_; }
  const std::vector<std::shared_ptr<FolderAppButton>>& tiles() const { return tiles_; }
  void layout() override;
  kit::View* hitTest(QPointF) override { return nullptr; }

 private:
  PagedGridView& grid_;
  QUuid folderId_;
  int pageIndex_;
  QList<AppInfo> apps_;
  QSizeF builtSize_;
  kit::ViewPtr body_;
  std::vector<std::shared_ptr<FolderAppButton>> tiles_;
};
