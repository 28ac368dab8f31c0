#include "dragdrop/grid_drag_overlay_view.h"

#include "grid/icon_press_tracking.h"
#include "kit/layer.h"

GridDragOverlayView::GridDragOverlayView(DragOverlayModel& model, Grid grid, Content content,
                                         std::function<bool()> isRevealActive)
    : model_(model), grid_(grid), content_(std::move(content)), isRevealActive_(std::move(isRevealActive)) {
  modelConnection_ = QObject::connect(&model_, &DragOverlayModel::changed, [this] { update(); });
  // The icon's pressed look follows the press state.
  pressConnection_ =
      QObject::connect(&IconPressMouseState::shared(), &IconPressMouseState::isDownChanged, [this](bool) { update(); });
}

GridDragOverlayView::~GridDragOverlayView() {
  QObject::disconnect(modelConnection_);
  QObject::disconnect(pressConnection_);
}

void GridDragOverlayView::setGrid(const Grid& grid) {
  if (grid_ == grid) return;
  grid_ = grid;
  reportGeometry();
  update();
}

void GridDragOverlayView::reportGeometry() {
  if (!window()) return;
  // While the favourites row is revealed the grid moves only for a moment: the last geometry stays.
  if (isRevealActive_ && isRevealActive_()) return;
  const DragOverlayModel::HostGeometry geometry{convertRectTo(bounds(), nullptr), grid_.cellWidth, grid_.columnStride,
                                                grid_.rowStride, grid_.columns};
  if (lastReported_ == geometry) return;
  lastReported_ = geometry;
  model_.setHostGeometry(geometry);
}

void GridDragOverlayView::layout() {
  reportGeometry();
  update();
}

void GridDragOverlayView::viewDidMoveToWindow() {
  reportGeometry();
  update();
}

void GridDragOverlayView::update() {
  const std::optional<AppInfo>& app = model_.draggedApp();
  const bool shows = app && grid_.columns >= 1 && (grid_.ignorePageFilter || model_.pageIndex() == grid_.pageIndex);
  if (!shows) {
    if (icon_) icon_->removeFromSuperview();
    icon_.reset();
    iconAppId_.reset();
    return;
  }
  const int slot = model_.baseIndexInPage();
  // A new tile gets a new view.
  kit::ViewPtr previous = iconAppId_ == app->id ? icon_ : nullptr;
  kit::ViewPtr next = content_ ? content_(*app, slot, model_, previous) : nullptr;
  if (icon_ && icon_ != next) icon_->removeFromSuperview();
  icon_ = next;
  iconAppId_ = app->id;
  if (!icon_) return;
  if (icon_->superview() != this) addSubview(icon_);

  const auto origin =
      DragOverlayModel::slotOrigin(slot, bounds().width(), grid_.cellWidth, grid_.columnStride, grid_.rowStride, grid_.columns);
  const QSizeF size = icon_->frame().size();
  icon_->setFrame(QRectF(*origin + model_.dragOffset(), size));
  kit::Layer& layer = *icon_->layer();
  const std::optional<double> scale = model_.departureScale();
  const double s = scale.value_or(1.0);
  QTransform transform;
  if (s != 1.0) transform.scale(s, s);
  if (layer.transform() != transform) layer.setTransform(transform);
  const double opacity = scale ? model_.departureOpacity() : 1.0;
  if (layer.opacity() != opacity) layer.setOpacity(opacity);
}
