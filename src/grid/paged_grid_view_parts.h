#pragma once
// The small views the main grid is built of: containers that let clicks through where they have
// no content, clear rectangles that take single clicks, the page of tiles with its top spacer,
// cells and tap zones. Main thread only.

#include "grid/grid_layout_metrics.h"
#include "grid/grid_tap_zones.h"
#include "grid/paged_grid_view.h"
#include "kit/gesture.h"
#include "kit/view.h"

#include <QString>
#include <functional>
#include <map>
#include <memory>

class SettingsManager;

// A container that takes no clicks itself: a click reaches it only through a child.
class PassThroughView : public kit::View {
 public:
  kit::View* hitTest(QPointF point) override {
    kit::View* hit = kit::View::hitTest(point);
    return hit == this ? nullptr : hit;
  }
};

// A clear rectangle that takes clicks and runs `action` on a single click.
class ClearTapView : public kit::View {
 public:
  explicit ClearTapView(std::function<void()> action);
  std::function<void()> action;
};

// A view whose simultaneous zero-distance drag reports every click ending on it or its children.
class ClickWatchingView : public PassThroughView {
 public:
  ClickWatchingView();
  std::function<void(const kit::DragValue&)> onClick;
};

// One page's tiles: the clear top spacer, the cells grid (tiles and gaps, kept by identity so a
// reflow moves them) and the tap zones between the icons.
class GridPageTilesView : public PassThroughView {
 public:
  GridPageTilesView(PagedGridView& grid, int page);

  int page() const { return page_; }
  // Re-derives the spacer, cells and zones for these cells, layout and top offset; animates the
  // cells' moves when the page's identities or the column distance changed.
  void apply(const QList<GridPageCell>& cells, const LayoutInfo& layout, double top, double width);
  // Places the page content by the launch slide (the current page only).
  void applyLaunchSlide(double offset);

  kit::View* topSpacer() const { return topSpacer_.get(); }
  kit::View* content() const { return content_.get(); }
  kit::View* tapZoneLayer() const { return zones_.get(); }
  const std::map<QString, kit::ViewPtr>& cells() const { return cells_; }
  // The zones now shown, with their log lines, in the tap zone layer's coordinates.
  const QList<GridTaps::TapZone>& zones() const { return zoneList_; }
  // The size of the cells grid layer (the zones' coordinate space).
  QSizeF gridLayerSize() const { return gridLayerSize_; }

 private:
  PagedGridView& grid_;
  int page_;
  std::shared_ptr<ClearTapView> topSpacer_;
  std::shared_ptr<PassThroughView> content_;
  std::shared_ptr<ClickWatchingView> zones_;
  std::map<QString, kit::ViewPtr> cells_;
  QList<GridTaps::TapZone> zoneList_;
  QSizeF gridLayerSize_;
  QStringList lastIdentities_;
  int lastColumnsDistance_ = -1;
  LayoutInfo lastLayout_;
};

// A light tile with the main-grid tile's geometry: the icon and the title; a click activates the
// tile (opens a folder tile's folder, launches an application). The grid's search results use it
// until their own tile exists.
class StandInAppTile : public kit::View {
 public:
  StandInAppTile(const PagedGridView::TileRequest& request, const SettingsManager& settings,
                 std::function<void(const AppInfo&)> activate);
  ~StandInAppTile() override;
  void setRequest(const PagedGridView::TileRequest& request);
  const PagedGridView::TileRequest& request() const { return request_; }
  void draw(QPainter& painter) override;
  void viewDidMoveToWindow() override;

 private:
  void applyZoom();
  PagedGridView::TileRequest request_;
  const SettingsManager& settings_;
  std::function<void(const AppInfo&)> activate_;
  int zoomObserver_ = 0;
  const PageContentEffects* observed_ = nullptr;
};

// Makes the main-grid tile of a request, and updates a tile made before.
kit::ViewPtr makeMainGridTile(const PagedGridView::TileRequest& request);
void updateMainGridTile(kit::View& tile, const PagedGridView::TileRequest& request);
// The light tile: icon and title, a click activates it.
kit::ViewPtr makeStandInTile(const PagedGridView::TileRequest& request, const SettingsManager& settings,
                             std::function<void(const AppInfo&)> activate);
