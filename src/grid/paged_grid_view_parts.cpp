/*
 * Builds a grid page out of stacked views and keeps it current. Each apply lays out a top spacer,
 * the cells and the tap zones from one layout, reusing tile views whose identity is still present
 * so that a reorder moves them. The containers decline clicks on themselves, leaving those to
 * tiles and zones. The light tile draws itself from a request and watches the entrance effects
 * that the request points to. Tiles of either kind are made and refreshed through the free
 * functions at the end.
 */
#include "grid/paged_grid_view_parts.h"

#include "catalogue/app_manager.h"
#include "grid/draggable_app_button.h"
#include "grid/icon_cache.h"
#include "grid/tile_decorations.h"
#include "grid/tile_titles.h"
#include "kit/press_hand_over.h"
#include "kit/transaction.h"
#include "kit/window.h"
#include "settings/settings_manager.h"

#include <QPainter>
#include <algorithm>

// --- ClearTapView, ClickWatchingView

ClearTapView::ClearTapView(std::function<void()> a) : action(std::move(a)) {
  auto tap = std::make_shared<kit::TapGesture>(1);
  tap->onEnded = [this](QPointF) {
    // The action may take this view away (Done ends the mode it shows in): it stays alive, with
    // the action it runs, until the action returns.
    const kit::ViewPtr keep = shared_from_this();
    const std::function<void()> run = action;
    if (run) run();
  };
  addGestureRecognizer(tap);
}

ClickWatchingView::ClickWatchingView() {
  auto drag = std::make_shared<kit::DragGesture>(0, kit::CoordinateSpace::local);
  // Simultaneous priority lets a child zone's tap succeed as well, so one click can both be
  // reported here and run the zone's action.
  drag->setPriority(kit::GesturePriority::simultaneous);
  drag->onEnded = [this](const kit::DragValue& value) {
    // A press another tracker took over (a tile's drag handed to the spring-loaded drag) ends
    // here without being released: no click.
    if (onClick && !kit::isEndingHandedOverPress()) onClick(value);
  };
  addGestureRecognizer(drag);
}

// --- GridPageTilesView

GridPageTilesView::GridPageTilesView(PagedGridView& grid, int page) : grid_(grid), page_(page) {
  topSpacer_ = std::make_shared<ClearTapView>([&grid] { grid.handleTopSpacerTap(); });
  content_ = std::make_shared<PassThroughView>();
  zones_ = std::make_shared<ClickWatchingView>();
  addSubview(topSpacer_);
  addSubview(content_);
  addSubview(zones_);
  zones_->onClick = [this](const kit::DragValue& value) {
    grid_.logGridClick(lastLayout_, value.location, gridLayerSize_);
  };
}

void GridPageTilesView::apply(const QList<GridPageCell>& cells, const LayoutInfo& L, double top, double width) {
  lastLayout_ = L;
  const int columns = grid_.columns();
  // Rounds up, and needs columns above zero: 10 cells in 4 columns give 13 / 4 = 3 rows, and with
  // rows 100 high and spacing 20 the height is 3 * 100 + 2 * 20 = 340. An empty page has height 0.
  const int rowCount = cells.isEmpty() ? 0 : static_cast<int>((cells.size() + columns - 1) / columns);
  const double gridHeight = rowCount > 0 ? rowCount * L.rowHeight + (rowCount - 1) * L.spacing : 0;
  gridLayerSize_ = QSizeF(width, gridHeight);

  kit::Transaction::withoutActions([&] {
    topSpacer_->setFrame(QRectF(0, 0, width, top));
    content_->setFrame(QRectF(0, top, width, gridHeight));
    zones_->setFrame(QRectF(0, top, width, gridHeight));
  });

  // Cells: kept by identity; moves animate when the identities or the column distance change.
  QStringList identities;
  for (const GridPageCell& c : cells) identities << c.identity();
  const int columnsDistance = grid_.settings().normalModeMainGridColumnsDistancePercent();
  // A page that had no cells before, as on the first apply, is placed without animation, since
  // there is no earlier arrangement to move from.
  const bool keyChanged = !lastIdentities_.isEmpty() &&
                          (identities != lastIdentities_ || columnsDistance != lastColumnsDistance_);
  lastIdentities_ = identities;
  lastColumnsDistance_ = columnsDistance;

  const GridTaps::PageGridGeometry g = GridTaps::PageGridGeometry::make(L, columns, grid_.rows(), width, L.columnSpacing);
  std::map<QString, kit::ViewPtr> next;
  std::vector<std::pair<kit::ViewPtr, QRectF>> placements;
  for (int i = 0; i < cells.size(); ++i) {
    const GridPageCell& cell = cells[i];
    const QString id = identities[i];
    // Cells fill row by row: with 4 columns, cell 5 lands in column 1 of row 1, both counted from
    // 0.
    const QRectF frame(g.gridLeft + (i % columns) * (L.cellWidth + L.columnSpacing),
                       (i / columns) * (L.rowHeight + L.spacing), L.cellWidth, L.rowHeight);
    kit::ViewPtr view;
    // Reusing the view is what makes a reflow visible: it still has its old frame, from which the
    // animation below can start.
    if (auto it = cells_.find(id); it != cells_.end()) view = it->second;
    if (cell.item) {
      const PagedGridView::TileRequest request = grid_.pageCellRequest(i, *cell.item, page_, L);
      if (view) {
        updateMainGridTile(*view, request);
      } else {
        view = grid_.makeTile(request);
      }
    } else if (!view) {
      view = std::make_shared<kit::View>();  // a gap: the size of a tile, nothing in it
    }
    if (view->superview() != content_.get()) content_->addSubview(view);
    next[id] = view;
    placements.emplace_back(view, frame);
  }
  // Views whose identity is gone leave the page here, before the swap below drops the old map that
  // still knows them.
  for (auto& [id, view] : cells_) {
    if (!next.count(id)) view->removeFromSuperview();
  }
  cells_ = std::move(next);
  {
    kit::Transaction::Scope scope;
    if (keyChanged) {
      // The reflow animates even when the page is refreshed inside a change made without actions.
      kit::Transaction::setDisableActions(false);
      kit::Transaction::setAnimationDuration(0.25);
      kit::Transaction::setAnimationTimingFunction(kit::TimingFunction::easeInEaseOut());
    } else {
      kit::Transaction::setDisableActions(true);
    }
    for (auto& [view, frame] : placements) view->setFrame(frame);
  }

  // Tap zones, in the coordinates of the cells grid layer.
  const GridTaps::TapZoneSet set = GridTaps::tapZoneSet(grid_.appManager().renamingAppId.has_value(),
                                                        grid_.tapZonesActive(), grid_.settings().compactMode(),
                                                        grid_.settings().backgroundTapBehavior());
  // The set depends on renaming, compact mode and the background tap setting, so a change in those
  // shows up at the next apply.
  zoneList_ = GridTaps::tapZones(set, L, columns, grid_.rows(), gridLayerSize_);
  zones_->removeAllSubviews();
  // The zones of a page's empty rows lie below its tiles: the zones' view reaches down to them, or
  // no click would find them.
  double zonesBottom = gridHeight;
  for (const GridTaps::TapZone& zone : zoneList_) zonesBottom = std::max(zonesBottom, zone.rect.bottom());
  kit::Transaction::withoutActions([&] { zones_->setFrame(QRectF(0, top, width, zonesBottom)); });
  for (const GridTaps::TapZone& zone : zoneList_) {
    // The text is copied into the closure, since zoneList_ is replaced by the next apply.
    const QString line = zone.logLine;
    auto view = std::make_shared<ClearTapView>([this, line] { grid_.tapZoneTapped(line); });
    view->setFrame(zone.rect);
    zones_->addSubview(view);
  }
}

// A transform leaves the frames set by apply alone. Cells and zones must shift by the same amount,
// or the zones would no longer match the gaps between the icons; the top spacer stays put.
void GridPageTilesView::applyLaunchSlide(double offset) {
  content_->layer()->setTransform(QTransform::fromTranslate(0, offset));
  zones_->layer()->setTransform(QTransform::fromTranslate(0, offset));
}

// --- StandInAppTile

StandInAppTile::StandInAppTile(const PagedGridView::TileRequest& request, const SettingsManager& settings,
                               std::function<void(const AppInfo&)> activate)
    : request_(request), settings_(settings), activate_(std::move(activate)) {
  auto tap = std::make_shared<kit::TapGesture>(1);
  tap->onEnded = [this](QPointF) {
    // Reads the current request at click time, so a tile given a new request activates that app;
    // empty icons ignore clicks.
    if (activate_ && !request_.app.isEmptyIcon) activate_(request_.app);
  };
  addGestureRecognizer(tap);
  setRequest(request);
}

StandInAppTile::~StandInAppTile() {
  // The observer holds a bare pointer to this tile, so it must be removed before the tile is gone.
  if (observed_) const_cast<PageContentEffects*>(observed_)->removeObserver(zoomObserver_);
}

void StandInAppTile::setRequest(const PagedGridView::TileRequest& request) {
  // Subscribes again only if the effects object differs, such as when a page becomes or stops
  // being current. The old observer is removed while observed_ still points to its owner.
  if (observed_ != request.launchZoom) {
    if (observed_) const_cast<PageContentEffects*>(observed_)->removeObserver(zoomObserver_);
    observed_ = request.launchZoom;
    if (observed_) zoomObserver_ = const_cast<PageContentEffects*>(observed_)->observe([this] { applyZoom(); });
  }
  request_ = request;
  // With no effects object the scale falls back to 1, so a tile that leaves the current page does
  // not stay shrunk.
  applyZoom();
  setNeedsDisplay();
}

void StandInAppTile::applyZoom() {
  const double scale = observed_ ? observed_->launchZoomScale() : 1.0;
  layer()->setTransform(scale == 1.0 ? QTransform() : QTransform::fromScale(scale, scale));
}

// The title is painted for the backing scale of the window's screen, so a change of window calls
// for a new drawing.
void StandInAppTile::viewDidMoveToWindow() { setNeedsDisplay(); }

void StandInAppTile::draw(QPainter& painter) {
  const AppInfo& app = request_.app;
  if (app.isEmptyIcon) return;
  const LayoutInfo& L = request_.layout;
  const QRectF iconRect((L.cellWidth - L.iconSize) / 2, 0, L.iconSize, L.iconSize);
  QImage icon = app.icon;
  // A folder tile is not looked up in the icon cache, so without an image of its own it gets the
  // translucent placeholder.
  if (icon.isNull() && !app.isFolderTile()) icon = IconCache::shared().icon(app.path, app.bundleIdentifier);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  painter.setRenderHint(QPainter::Antialiasing, true);
  if (!icon.isNull()) {
    painter.drawImage(iconRect, icon);
  } else {
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 60));
    painter.drawRoundedRect(iconRect, L.iconSize * 0.22, L.iconSize * 0.22);
  }
  if (request_.isSelected) {
    painter.setPen(QPen(QColor(255, 255, 255, 160), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(iconRect.adjusted(-4, -4, 4, 4), 14, 14);
  }
  const SettingsManager& settings = settings_;
  if (!settings.showsAppNames()) return;
  const double spacing = settings.iconLabelSpacing();
  const double top = L.iconSize + spacing;
  const double scale = window() && window()->screen() ? window()->screen()->backingScale : 2.0;
  AppLabelText title{app.displayName(), L.fontSize, L.cellWidth, std::nullopt, L.cellWidth};
  // The label gets at least one line of height, even if the row is too short for it.
  title.paint(painter, QRectF(0, top, L.cellWidth, std::max(L.rowHeight - top, labelLineHeight(L.fontSize))), settings,
              scale);
}

kit::ViewPtr makeMainGridTile(const PagedGridView::TileRequest& request) {
  return std::make_shared<DraggableAppButton>(request);
}

kit::ViewPtr makeStandInTile(const PagedGridView::TileRequest& request, const SettingsManager& settings,
                             std::function<void(const AppInfo&)> activate) {
  return std::make_shared<StandInAppTile>(request, settings, std::move(activate));
}

void updateMainGridTile(kit::View& tile, const PagedGridView::TileRequest& request) {
  // A view of neither kind, such as a gap's plain view, is left unchanged.
  if (auto* button = dynamic_cast<DraggableAppButton*>(&tile)) button->setConfig(request);
  else if (auto* standIn = dynamic_cast<StandInAppTile*>(&tile)) standIn->setRequest(request);
}
