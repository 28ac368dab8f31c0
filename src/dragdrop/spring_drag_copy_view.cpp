/*
 * Keeps one tile button in step with the model. The constructor draws once and subscribes to the
 * model's change signal; each signal runs the same update, which drops, builds or reconfigures the
 * tile, then places, scales and fades it. The destructor cuts the connection because its lambda
 * captures the view.
 */
#include "dragdrop/spring_drag_copy_view.h"

#include "dragdrop/spring_drag_copy_model.h"
#include "grid/folder_app_button.h"
#include "kit/layer.h"

SpringDragCopyView::SpringDragCopyView(SpringDragCopyModel& model, std::shared_ptr<const MainGridTileServices> tiles)
    : kit::View(QRectF(0, 0, kSide, kSide)), model_(model), tiles_(std::move(tiles)) {
  connection_ = QObject::connect(&model_, &SpringDragCopyModel::changed, [this] { update(); });
  update();
}

SpringDragCopyView::~SpringDragCopyView() { QObject::disconnect(connection_); }

double SpringDragCopyView::shownScale() const {
  return model_.iconScale() * model_.departureScale().value_or(1.0) * model_.layoutScale();
}

void SpringDragCopyView::update() {
  const std::optional<AppInfo>& app = model_.app();
  if (!app) {
    if (tile_) tile_->removeFromSuperview();
    tile_.reset();
    return;
  }
  const FolderLayoutInfo& l = model_.layout();
  FolderAppButton::Config config;
  config.app = *app;
  config.layout = FolderTileLayout{l.baseRowSpacing, l.spacing,  l.columnSpacing, l.cellWidth,
                                   l.iconSize,       l.fontSize, l.rowHeight,     l.iconTextSpacing};
  config.isOverlay = true;
  auto* button = dynamic_cast<FolderAppButton*>(tile_.get());
  // A change of scale or opacity alone skips the reconfiguration and only refreshes the frame,
  // transform and opacity below.
  if (button && (button->app().id != app->id || button->app().customName != app->customName ||
                 !(button->config().layout == config.layout))) {
    button->setConfig(config);
  } else if (!button) {
    TileEnvironment environment;
    environment.tiles = tiles_;
    tile_ = kit::View::make<FolderAppButton>(config, environment);
    button = static_cast<FolderAppButton*>(tile_.get());
    addSubview(tile_);
  }
  // The tile's icon, not its cell, sits on the canvas's centre; scales turn about that centre.
  const QRectF cell(QPointF(), FolderAppButton::cellSize(config.layout));
  // The icon's frame can be read only after a layout, so the cell is laid out at the origin first.
  // An icon centre at (60, 45) then shifts the cell by (150, 165).
  button->setFrame(cell);
  button->layoutSubtreeIfNeeded();
  const QPointF iconCenter = button->iconFrame().center();
  button->setFrame(cell.translated(QPointF(kSide / 2, kSide / 2) - iconCenter));
  const double scale = shownScale();
  // Measured from the cell's centre: in a 120 x 110 cell, an icon centre at (60, 45) gives (0,
  // -10).
  const QPointF pivot = iconCenter - cell.center();
  QTransform transform;
  transform.translate(pivot.x(), pivot.y());
  transform.scale(scale, scale);
  transform.translate(-pivot.x(), -pivot.y());
  const kit::LayerPtr& layer = button->layer();
  layer->setTransform(transform);
  layer->setOpacity(model_.opacity());
}
