#include "dragdrop/grid_drag_overlay_view.h"

#include "dragdrop/group_drag_flights.h"
#include "dragdrop/group_drag_flights_view.h"
#include "grid/icon_press_tracking.h"
#include "grid/tile_badges.h"
#include "grid/tile_icon_parts.h"
#include "kit/backend.h"
#include "kit/layer.h"
#include "kit/transaction.h"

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
  QObject::disconnect(flightsConnection_);
}

void GridDragOverlayView::setGroupDecoration(GroupDecoration decoration) {
  QObject::disconnect(flightsConnection_);
  removeGroupDecoration();
  decoration_ = std::move(decoration);
  // The badge hides when the release begins; the flights' other changes the flights view follows.
  if (decoration_.flights) {
    flightsConnection_ = QObject::connect(decoration_.flights, &GroupDragFlights::changed, [this] { update(); });
  }
  update();
}

void GridDragOverlayView::removeGroupDecoration() {
  if (flightsView_) flightsView_->removeFromSuperview();
  flightsView_.reset();
  if (badge_) badge_->removeFromSuperview();
  badge_.reset();
  badgeText_.clear();
  badgeRenderedDiameter_ = 0;
  trail_.reset();
  lastDragOffset_.reset();
}

void GridDragOverlayView::updateGroupDecoration(const AppInfo& app, QRectF icon) {
  const std::optional<int> count =
      decoration_.flights && decoration_.memberCount ? decoration_.memberCount(app.id) : std::nullopt;
  if (!count) {
    removeGroupDecoration();
    return;
  }
  GroupDragFlights& flights = *decoration_.flights;
  const QPointF offset = model_.dragOffset();
  // Flights that belong to this anchor fly behind the lifted icon, centred on it. While the gather
  // runs they are drawn from the anchor's home cell and carry the copy's offset themselves.
  const bool anchored = flights.isAnchor(app.id);
  if (anchored) {
    if (!flightsView_) {
      flightsView_ = std::make_shared<GroupDragFlightsView>(flights);
      insertSubview(flightsView_, 0);
      std::weak_ptr<GroupDragFlightsView> weak = flightsView_;
      trail_ = std::make_unique<GroupDragStackTrail>(kit::mainQueue(), [weak](QPointF trailing, bool) {
        if (auto view = weak.lock()) view->setTrailing(trailing);
      });
    }
    const GroupDragFlights::Phase phase = flights.phase();
    const bool carriesOffset = phase == GroupDragFlights::Phase::start ||
                               (phase == GroupDragFlights::Phase::gather && flights.isRunning());
    flightsView_->setFrame(icon);
    flightsView_->setCopyOffset(carriesOffset ? offset : QPointF());
  } else if (flightsView_) {
    flightsView_->removeFromSuperview();
    flightsView_.reset();
    trail_.reset();
  }
  // The stack lags behind each move of the pointer; the badge does not.
  if (trail_ && lastDragOffset_ && *lastDragOffset_ != offset) trail_->dragOffsetChanged(*lastDragOffset_, offset);
  lastDragOffset_ = offset;

  if (anchored && flights.phase() == GroupDragFlights::Phase::release) {
    if (badge_) badge_->removeFromSuperview();
    badge_.reset();
    badgeText_.clear();
    return;
  }
  const double size = icon.width();
  const QString text = groupDragCountText(*count);
  const double diameter = groupDragBadgeDiameter(size);
  if (!badge_) badge_ = std::make_shared<kit::View>();
  if (badge_->superview() != this || subviews().back() != badge_) {
    if (badge_->superview()) badge_->removeFromSuperview();
    addSubview(badge_);
  }
  if (text != badgeText_ || diameter != badgeRenderedDiameter_) {
    NotificationBadgeView look{text, diameter, QColor(0, 122, 255), 1};
    const double scale = tileScreenScale(*this);
    const QImage image = look.render(scale);
    badge_->layer()->setContentsScale(scale);
    badge_->layer()->setContents(image);
    badgeText_ = text;
    badgeRenderedDiameter_ = diameter;
  }
  // At the icon's top-right corner: inset by 0.06 of the icon, then 6 points right and 7 up.
  const double room = NotificationBadgeView::kShadowRoom;
  const QPointF corner(icon.right() - 0.06 * size + 6, icon.top() + 0.06 * size - 7);
  badge_->setFrame(QRectF(corner.x() - diameter - room, corner.y() - room, diameter + 2 * room, diameter + 2 * room));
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
    removeGroupDecoration();
    return;
  }
  const int slot = model_.baseIndexInPage();
  // A new tile gets a new view.
  kit::ViewPtr previous = iconAppId_ == app->id ? icon_ : nullptr;
  kit::ViewPtr next = content_ ? content_(*app, slot, model_, previous) : nullptr;
  if (icon_ && icon_ != next) icon_->removeFromSuperview();
  icon_ = next;
  iconAppId_ = app->id;
  if (!icon_) {
    removeGroupDecoration();
    return;
  }
  if (icon_->superview() != this) addSubview(icon_);  // the badge is put back on top below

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

  const QRectF iconInView = decoration_.iconFrame ? decoration_.iconFrame(*icon_) : QRectF(QPointF(), size);
  updateGroupDecoration(*app, iconInView.translated(icon_->frame().topLeft()));
}
