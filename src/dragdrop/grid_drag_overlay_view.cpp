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
  if (stackView_) stackView_->removeFromSuperview();
  stackView_.reset();
  stackKeys_.clear();
  stackTrailing_ = QPointF();
  if (badge_) badge_->removeFromSuperview();
  badge_.reset();
  badgeText_.clear();
  badgeRenderedDiameter_ = 0;
  trail_.reset();
  lastDragOffset_.reset();
}

double GridDragOverlayView::decorationScale() const {
  // The lifted copy draws its icon at half size while it rests on another tile.
  const double look = model_.isIconShrunk() && !model_.isFolderMoveInAnimating() ? 0.5 : 1.0;
  return model_.departureScale().value_or(1.0) * look;
}

double GridDragOverlayView::decorationOpacity() const {
  return model_.departureScale() ? model_.departureOpacity() : 1.0;
}

void GridDragOverlayView::updateStack(const QList<QImage>& icons, QRectF icon, QPointF trailing) {
  QList<qint64> keys;
  for (const QImage& image : icons) keys << image.cacheKey();
  if (!stackView_ || keys != stackKeys_) {
    if (stackView_) stackView_->removeFromSuperview();
    stackView_ = std::make_shared<kit::View>();
    insertSubview(stackView_, 0);  // behind the icon
    stackKeys_ = keys;
    // Drawn in reverse order, so that the first icon lies on top.
    for (int i = static_cast<int>(icons.size()) - 1; i >= 0; --i) {
      kit::LayerPtr card = kit::Layer::create(QStringLiteral("stackCard"));
      card->setContents(icons[i]);
      card->setCornerRadius(12);
      card->setMasksToBounds(true);
      stackView_->layer()->addSublayer(card);
    }
  }
  stackView_->setFrame(icon);
  const double size = icon.width();
  const std::vector<kit::LayerPtr>& cards = stackView_->layer()->sublayers();
  const int count = static_cast<int>(cards.size());
  for (int n = 0; n < count; ++n) {
    const int index = count - 1 - n;
    const QPointF offset = groupDragStackIconOffset(index, trailing, size);
    QTransform transform;
    transform.translate(offset.x(), offset.y());
    transform.rotate(groupDragStackIcon(index).rotationDegrees);
    cards[n]->setFrame(QRectF(QPointF(), icon.size()));
    cards[n]->setTransform(transform);
  }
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
  if (!trail_) {
    trail_ = std::make_unique<GroupDragStackTrail>(kit::mainQueue(), [this](QPointF trailing, bool) {
      if (flightsView_) flightsView_->setTrailing(trailing);
      if (stackView_) {
        stackTrailing_ = trailing;
        update();
      }
    });
  }
  // Flights that belong to this anchor fly behind the lifted icon, centred on it. While the gather
  // runs they are drawn from the anchor's home cell and carry the copy's offset themselves.
  const bool anchored = flights.isAnchor(app.id);
  if (anchored) {
    if (stackView_) stackView_->removeFromSuperview();
    stackView_.reset();
    stackKeys_.clear();
    if (!flightsView_) {
      flightsView_ = std::make_shared<GroupDragFlightsView>(flights);
      insertSubview(flightsView_, 0);
      flightsView_->setTrailing(trail_->trailing());
    }
    const GroupDragFlights::Phase phase = flights.phase();
    const bool carriesOffset = phase == GroupDragFlights::Phase::start ||
                               (phase == GroupDragFlights::Phase::gather && flights.isRunning());
    flightsView_->setFrame(icon);
    flightsView_->setCopyOffset(carriesOffset ? offset : QPointF());
  } else {
    if (flightsView_) flightsView_->removeFromSuperview();
    flightsView_.reset();
    // The flights show another anchor's group: this one gets the plain stack of its members.
    const QList<QImage> icons = decoration_.stackIcons ? decoration_.stackIcons(app.id).mid(0, 2) : QList<QImage>{};
    if (icons.isEmpty()) {
      if (stackView_) stackView_->removeFromSuperview();
      stackView_.reset();
      stackKeys_.clear();
    } else {
      updateStack(icons, icon, stackTrailing_);
    }
  }
  // The stack lags behind each move of the pointer; the badge does not.
  if (lastDragOffset_ && *lastDragOffset_ != offset) trail_->dragOffsetChanged(*lastDragOffset_, offset);
  lastDragOffset_ = offset;

  // The cards and the badge take the lifted icon's scale (its departure, its half-size look) about
  // the icon's centre, and its fade.
  const double k = decorationScale();
  const double opacity = decorationOpacity();
  QTransform scaled;
  if (k != 1.0) scaled.scale(k, k);
  for (kit::View* cards : {static_cast<kit::View*>(flightsView_.get()), stackView_.get()}) {
    if (!cards) continue;
    if (cards->layer()->transform() != scaled) cards->layer()->setTransform(scaled);
    if (cards->layer()->opacity() != opacity) cards->layer()->setOpacity(opacity);
  }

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
  // At the icon's top-right corner: inset by 0.06 of the icon, then 6 points right and 7 up; the
  // scale moves it towards the icon's centre as it shrinks it.
  const double room = NotificationBadgeView::kShadowRoom;
  const QPointF corner(icon.right() - 0.06 * size + 6, icon.top() + 0.06 * size - 7);
  const QRectF rest(corner.x() - diameter - room, corner.y() - room, diameter + 2 * room, diameter + 2 * room);
  const QPointF centre = icon.center() + (rest.center() - icon.center()) * k;
  badge_->setFrame(QRectF(centre - QPointF(rest.width() / 2, rest.height() / 2), rest.size()));
  if (badge_->layer()->transform() != scaled) badge_->layer()->setTransform(scaled);
  if (badge_->layer()->opacity() != opacity) badge_->layer()->setOpacity(opacity);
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
  // Only the layer of the page the drag is on speaks for it: the pages beside it lie a page width
  // away, and a spring-loaded copy placed from their frame would start off the screen.
  if (!grid_.ignorePageFilter && model_.pageIndex() != grid_.pageIndex) return;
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
  // The drag's page may have just changed, or the page strip moved under this layer.
  if (shows) reportGeometry();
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
