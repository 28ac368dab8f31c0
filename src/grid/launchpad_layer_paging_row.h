#pragma once
// The bridge between a surface's page row and the layer paging machinery: the row puts all pages
// of a surface into one LaunchpadLayerPagingView and binds that view to its pager; the page slot
// shifts single pages while the pager jumps over several; the content effects carry the small
// zoom and vertical slide a page shows when an application is launched from it.

#include "grid/launchpad_layer_paging_view.h"
#include "grid/launchpad_pager.h"

#include <QTransform>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct LaunchpadLayerPagingRow {
  // Keeps the pager the made view was bound to.
  struct Coordinator {
    std::shared_ptr<LaunchpadPager> pager;
  };

  std::shared_ptr<LaunchpadPager> pager;
  int pageCount = 1;
  double pageWidth = 0;
  int currentPage = 0;  // the page the surface considers current
  std::optional<LaunchpadLayerPagingView::Clip> clip;
  kit::ViewPtr content;  // all pages side by side, each pageWidth wide
  PageTransitionFramePacer* pacer = nullptr;  // null: the shared pacer

  std::shared_ptr<LaunchpadLayerPagingView> makeView(Coordinator& coordinator) const;
  // Runs each time the surface re-evaluates the row.
  void updateView(const std::shared_ptr<LaunchpadLayerPagingView>& view, Coordinator& coordinator) const;
  static void dismantleView(const std::shared_ptr<LaunchpadLayerPagingView>& view, Coordinator& coordinator);

 private:
  void copyGeometry(LaunchpadLayerPagingView& view) const;
  void bind(const std::shared_ptr<LaunchpadLayerPagingView>& view, Coordinator& coordinator) const;
};

// Where one page of a row is drawn while the pager jumps two or more pages: the target page sits
// in the slot beside the origin, and the page that belongs there moves out of sight.
struct LaunchpadPageSlot {
  const LaunchpadPager* pager = nullptr;
  int pageIndex = 0;
  int pageCount = 0;
  double pageWidth = 0;
  bool isEnabled = true;

  // Offset in pages for a seat (none: 0).
  static int slotOffset(const std::optional<LaunchpadPager::Slide>& seat, int pageIndex, int pageCount);
  // Horizontal offset in points of this page now.
  double xOffset() const;
  // Places the page's layer at its slot, without animation.
  void apply(kit::View& page) const;
};

// The launch effects of one surface's pages: a vertical slide (rest 0) and a zoom (rest 1.0).
// Setting the value already held notifies nobody.
class PageContentEffects {
 public:
  double launchSlideYOffset() const { return launchSlideYOffset_; }
  void setLaunchSlideYOffset(double value);
  double launchZoomScale() const { return launchZoomScale_; }
  void setLaunchZoomScale(double value);

  int observe(std::function<void()> observer);
  void removeObserver(int token);

 private:
  void changed();
  double launchSlideYOffset_ = 0;
  double launchZoomScale_ = 1.0;
  std::vector<std::pair<int, std::function<void()>>> observers_;
  int nextToken_ = 1;
};

// Scales content about its centre by the effects' zoom (1.0 without effects).
struct PageLaunchZoom {
  const PageContentEffects* effects = nullptr;
  QTransform transform(const QSizeF& contentSize) const;
};

// Offsets content vertically by the effects' slide when enabled.
struct PageLaunchSlide {
  const PageContentEffects* effects = nullptr;
  bool isEnabled = true;
  QPointF offset() const;
};
