/*
 * Draws a group drag by giving each flight an icon view built from layers and moving those layers
 * frame by frame. update() matches the icon views to the model's flights, reuses those whose
 * picture is unchanged, restacks them, draws a frame at once and then starts or stops the display
 * link. While the link runs, it calls drawFrame(), which asks the model for a pose per flight and
 * passes it to setPose(). The pictures are painted when an icon is built, so a frame changes
 * opacities, shadows, transforms and, for an icon without a slot, which of two finished cards is
 * shown.
 */
#include "dragdrop/group_drag_flights_view.h"

#include "grid/icon_cache.h"
#include "grid/tile_badges.h"
#include "grid/tile_titles.h"
#include "kit/backend.h"
#include "kit/clock.h"
#include "kit/display_link.h"
#include "kit/layer.h"
#include "kit/main_queue.h"
#include "kit/transaction.h"
#include "kit/window.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace {

constexpr double kCornerRadius = 12;
// The part of a folder's side that the mini-grid covers: at an icon size of 64 the container is 51
// wide.
constexpr double kFolderContainer = 0.796875;

// Without a backend there is no clock to ask, so frames are drawn for time 0.
double now() { return kit::hasBackend() ? kit::clock().mediaTime() : 0; }

// The folder's preview apps in the classic three-by-three mini-grid inside `container`.
void drawMiniGrid(QPainter& p, const QList<AppInfo>& apps, const QRectF& container) {
  const double cell = container.width() / 3;
  const double icon = cell * 0.78;
  // Counts the apps painted rather than the apps visited, so a skipped one leaves no hole: the
  // fifth painted app (drawn is 4) lands in column 1, row 1.
  int drawn = 0;
  for (const AppInfo& app : apps) {
    if (app.isEmptyIcon || app.icon.isNull()) continue;
    const QRectF frame(container.left() + (drawn % 3) * cell + (cell - icon) / 2,
                       container.top() + (drawn / 3) * cell + (cell - icon) / 2, icon, icon);
    p.drawImage(frame, app.icon);
    if (++drawn == 9) break;
  }
}

// SourceIn keeps the black fill only where the card has already put alpha, which leaves a black
// shape with the card's own soft edges.
QImage silhouette(const QImage& card) {
  QImage mask(card.size(), QImage::Format_ARGB32_Premultiplied);
  // Set before painting, so that the card maps onto the mask pixel for pixel.
  mask.setDevicePixelRatio(card.devicePixelRatio());
  mask.fill(Qt::transparent);
  QPainter p(&mask);
  p.drawImage(0, 0, card);
  p.setCompositionMode(QPainter::CompositionMode_SourceIn);
  p.fillRect(mask.rect(), Qt::black);
  return mask;
}

}  // namespace

// --- One icon

double GroupDragFlightIcon::tintLevel(double stackLook, bool isReleased) {
  // Callers paint black at one minus this level: no stack look gives 0.524 black, a look of 0.5
  // gives 0.262, and a full look or a release gives none.
  return isReleased ? 1.0 : 0.476 + 0.524 * std::clamp(stackLook, 0.0, 1.0);
}

QImage GroupDragFlightIcon::cardImage(const GroupDragFlights::Flight& flight, double iconSize, double scale) {
  // Rounding up keeps a fractional size from losing its last pixels (64.5 gives 65), and the
  // minimum of 1 keeps the image valid for the painter at size zero.
  const int pixels = std::max(1, int(std::ceil(iconSize * scale)));
  QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  // From here on the drawing is in points; the scale turns them into pixels.
  p.scale(scale, scale);
  const QRectF frame(0, 0, iconSize, iconSize);
  // Folders fly with the classic look: the background and the mini-grid, never the glass plate.
  QPainterPath clip;
  clip.addRoundedRect(frame, kCornerRadius, kCornerRadius);
  p.setClipPath(clip);
  if (!flight.icon.isNull()) {
    // Fits the icon inside the square without stretching it: a 100 by 50 icon at size 64 becomes
    // 64 by 32, with its top at 16.
    const QSizeF fitted = QSizeF(flight.icon.size()).scaled(frame.size(), Qt::KeepAspectRatio);
    p.drawImage(QRectF(frame.center() - QPointF(fitted.width(), fitted.height()) / 2, fitted), flight.icon);
  }
  if (flight.folderPreview) {
    // Centred: at size 64 the side is 51, with 6.5 left on either side.
    const double side = iconSize * kFolderContainer;
    drawMiniGrid(p, *flight.folderPreview, QRectF((iconSize - side) / 2, (iconSize - side) / 2, side, side));
  }
  return image;
}

GroupDragFlightIcon::GroupDragFlightIcon(const GroupDragFlights::Flight& flight, double iconSize,
                                         const std::optional<GroupDragFlights::LabelStyle>& labelStyle, bool showsShadow)
    : flight_(flight), iconSize_(iconSize), labelStyle_(labelStyle) {
  setFrame(QRectF(0, 0, iconSize, iconSize));
  const double scale = 1;
  const QImage card = cardImage(flight, iconSize, scale);
  const QRectF bounds(0, 0, iconSize, iconSize);
  // The shadow gets a layer of its own because setPose() rewrites the card's shadow on every
  // frame.
  if (showsShadow) {
    // Light icons carry a drop shadow of their own under the card.
    kit::LayerPtr shadow = kit::Layer::create(QStringLiteral("flightShadow"));
    shadow->setFrame(bounds);
    shadow->setContents(card);
    shadow->setShadowOpacity(0.3);
    shadow->setShadowRadius(5);
    shadow->setShadowOffset(QSizeF(2, 4));
    layer()->addSublayer(shadow);
  }
  card_ = kit::Layer::create(QStringLiteral("flightCard"));
  card_->setFrame(bounds);
  card_->setContents(card);
  card_->setShadowRadius(0);
  card_->setShadowOffset(QSizeF(0, 0));
  layer()->addSublayer(card_);
  // Uses the card's silhouette, so the clear corners stay clear when the darkening fades in or
  // out.
  darkening_ = kit::Layer::create(QStringLiteral("flightDarkening"));
  darkening_->setFrame(bounds);
  darkening_->setContents(silhouette(card));
  layer()->addSublayer(darkening_);
  if (!flight.stackIndex) {
    // An icon without a slot never gets a stack look: its darkening changes only at the release,
    // so it is drawn into the card rather than over it.
    plainCard_ = card;
    darkCard_ = card;
    QPainter p(&darkCard_);
    p.setOpacity(1 - tintLevel(0, false));
    p.drawImage(0, 0, silhouette(card));
    p.end();
    // The darkening is already part of darkCard_; showing this layer as well would apply it twice.
    darkening_->setHidden(true);
  }

  if (labelStyle_) {
    LaunchpadLabelRenderer::Key key;
    key.text = flight.name;
    key.fontSize = labelStyle_->fontSize;
    key.maxWidth = labelStyle_->cellWidth;
    key.scale = scale;
    key.shadow = true;
    const LaunchpadLabelRenderer::Label& label = LaunchpadLabelRenderer::labelCache().label(key);
    label_ = kit::Layer::create(QStringLiteral("flightName"));
    const QSizeF size = label.imageSize;
    // Centred under the icon and moved up by the inset, so that the text rather than the image's
    // edge keeps the spacing: with size 64, spacing 4 and inset 3 the frame starts at 65.
    label_->setFrame(QRectF((iconSize - size.width()) / 2, iconSize + labelStyle_->spacing - label.inset, size.width(),
                            size.height()));
    label_->setContents(label.image);
    if (flight.dotKind) {
      kit::LayerPtr dot = kit::Layer::create(QStringLiteral("flightDot"));
      const double d = std::max(4.0, labelStyle_->fontSize * 0.5);
      // Ends 3 points left of the label's inset and is centred on the line; at font size 12 the
      // dot is 6 wide, and below size 8 it stays at 4.
      dot->setFrame(QRectF(label.inset - d - 3, label.inset + (label.lineHeight - d) / 2, d, d));
      dot->setCornerRadius(d / 2);
      dot->setBackgroundColor(updateDotColor(*flight.dotKind));
      label_->addSublayer(dot);
    }
    // The name stays invisible until setPose() gives it an opacity.
    label_->setOpacity(0);
    layer()->addSublayer(label_);
  }
}

bool GroupDragFlightIcon::draws(const GroupDragFlights::Flight& flight, double iconSize,
                                const std::optional<GroupDragFlights::LabelStyle>& labelStyle) const {
  // The icon is compared by cache key, which is cheap but counts an equal picture in a separately
  // made image as a change.
  return flight.icon.cacheKey() == flight_.icon.cacheKey() && flight.name == flight_.name &&
         flight.dotKind == flight_.dotKind && flight.folderPreview == flight_.folderPreview &&
         iconSize == iconSize_ && labelStyle == labelStyle_;
}

void GroupDragFlightIcon::setPose(const GroupDragFlights::Pose& pose, double stackLook, bool isReleased) {
  // Each frame sets the pose directly; nothing here animates.
  kit::Transaction::withoutActions([&] {
    if (flight_.stackIndex) {
      darkening_->setOpacity(1 - tintLevel(stackLook, isReleased));
    } else {
      const QImage& shown = isReleased ? plainCard_ : darkCard_;
      // The key check avoids handing the layer the same picture again on each frame.
      if (card_->contents().cacheKey() != shown.cacheKey()) card_->setContents(shown);
    }
    // The opacity follows the look (0.5 gives 0.125), while the radius and the offset switch on as
    // soon as the look is above zero.
    card_->setShadowOpacity(stackLook > 0 ? 0.25 * stackLook : 0);
    card_->setShadowRadius(stackLook > 0 ? 3 : 0);
    card_->setShadowOffset(stackLook > 0 ? QSizeF(0, 2) : QSizeF(0, 0));
    if (label_) label_->setOpacity(pose.labelOpacity > 0 ? pose.labelOpacity * labelStyle_->opacity : 0);
    // QTransform applies the last call first: the icon is scaled, then rotated, then moved. In
    // another order the offset itself would be turned or scaled.
    QTransform transform;
    transform.translate(pose.offset.x(), pose.offset.y());
    transform.rotate(pose.angle);
    transform.scale(pose.scale, pose.scale);
    layer()->setTransform(transform);
    layer()->setOpacity(pose.opacity);
  });
}

// --- The flights

GroupDragFlightsView::GroupDragFlightsView(GroupDragFlights& model) : model_(model) {
  stack_ = std::make_shared<kit::View>();
  addSubview(stack_);
  connection_ = QObject::connect(&model_, &GroupDragFlights::changed, [this] { update(); });
  update();
}

// The connected lambda holds a bare pointer to this view, and the model can outlive it.
GroupDragFlightsView::~GroupDragFlightsView() { QObject::disconnect(connection_); }

void GroupDragFlightsView::setCopyOffset(QPointF offset) {
  if (copyOffset_ == offset) return;
  copyOffset_ = offset;
  // Drawn at once, since the link may be stopped while the copy still moves.
  drawFrame(now());
}

void GroupDragFlightsView::setTrailing(QPointF trailing) {
  if (trailing_ == trailing) return;
  trailing_ = trailing;
  drawFrame(now());
}

double GroupDragFlightsView::stackLook(const GroupDragFlights& model, const GroupDragFlights::Flight& flight, double t) {
  if (!flight.stackIndex) return 0;
  switch (model.phase()) {
    case GroupDragFlights::Phase::start:
      return 0;
    case GroupDragFlights::Phase::gather:
      // Written as a negation so that a NaN time also counts as not started.
      if (!(t > 0)) return 0;
      if (t >= 0.55) return 1;
      return std::min(GroupDragFlights::gatherSpring(t, 4), 1.0);
    case GroupDragFlights::Phase::release:
      // Runs the look backwards from 1 to 0: a spring value of 0.25 leaves 0.75, and from 0.34
      // seconds on nothing is left. A negative time counts as 0.
      return 1 - (t >= 0.34 ? 1.0 : std::min(GroupDragFlights::releaseSpring(std::max(0.0, t), 0), 1.0));
  }
  return 0;
}

std::vector<GroupDragFlightIcon*> GroupDragFlightsView::icons() const {
  std::vector<GroupDragFlightIcon*> out;
  // at() relies on order_ and icons_ being replaced together in update(), with the same ids.
  for (const QUuid& id : order_) out.push_back(icons_.at(id).get());
  return out;
}

void GroupDragFlightsView::layout() {
  const double z = model_.iconSize;
  // A square of one icon in the view's centre, so a pose with no offset puts its icon exactly
  // there.
  stack_->setFrame(QRectF(bounds().center() - QPointF(z, z) / 2, QSizeF(z, z)));
}

void GroupDragFlightsView::update() {
  const double z = model_.iconSize;
  const QList<GroupDragFlights::Flight>& flights = model_.flights();
  // Bottom to top: the icons without a slot in order, then the slotted ones reversed, so the first
  // slotted flight lies on top.
  std::vector<const GroupDragFlights::Flight*> ordered;
  for (const auto& f : flights) {
    if (!f.stackIndex) ordered.push_back(&f);
  }
  for (auto it = flights.rbegin(); it != flights.rend(); ++it) {
    if (it->stackIndex) ordered.push_back(&*it);
  }
  const bool shadows = !ordered.empty() && prefersLightIconVariant();
  std::map<QUuid, std::shared_ptr<GroupDragFlightIcon>> next;
  std::vector<QUuid> order;
  for (const auto* f : ordered) {
    std::shared_ptr<GroupDragFlightIcon> icon;
    if (auto it = icons_.find(f->id); it != icons_.end() && it->second->draws(*f, z, model_.labelStyle())) {
      icon = it->second;
    } else {
      icon = std::make_shared<GroupDragFlightIcon>(*f, z, model_.labelStyle(), shadows);
    }
    next[f->id] = icon;
    order.push_back(f->id);
  }
  for (auto& [id, icon] : icons_) {
    // Takes out icons whose flight is gone or that were replaced by a new view. The count() check
    // comes first because next[id] would insert an empty entry.
    if (!next.count(id) || next[id] != icon) icon->removeFromSuperview();
  }
  // Restack in drawing order.
  for (const QUuid& id : order) {
    const auto& icon = next[id];
    if (icon->superview()) icon->removeFromSuperview();
    stack_->addSubview(icon);
  }
  icons_ = std::move(next);
  order_ = std::move(order);
  layout();
  // Needs the new icons_ already in place, and shows the current pose even when no link is going
  // to run.
  drawFrame(now());
  syncTicking();
}

void GroupDragFlightsView::drawFrame(double time) {
  const double t = model_.elapsedTime(time);
  const bool released = model_.phase() == GroupDragFlights::Phase::release;
  const double z = model_.iconSize;
  for (const auto& f : model_.flights()) {
    const auto it = icons_.find(f.id);
    // A flight for which update() has not yet made an icon is left out of this frame.
    if (it == icons_.end()) continue;
    GroupDragFlights::Pose pose =
        released ? model_.releasePose(f, t, model_.releaseCopyDisplacement, z) : model_.pose(f, t, copyOffset_, z);
    if (f.stackIndex && model_.stackFollows()) {
      // The lag is weighted by slot: a trailing of 20 with a factor of 0.5 moves the icon by 10.
      pose.offset += trailing_ * GroupDragFlights::stackSlot(*f.stackIndex).trailingFactor;
    }
    it->second->setPose(pose, stackLook(model_, f, t), released);
  }
  // In the gather the whole stack is shifted back by the copy's offset: (30, 10) gives (-30, -10),
  // on top of the poses computed with that same offset.
  const QPointF shift = model_.phase() == GroupDragFlights::Phase::gather ? -copyOffset_ : QPointF();
  kit::Transaction::withoutActions([&] { stack_->layer()->setSublayerTransform(QTransform::fromTranslate(shift.x(), shift.y())); });
}

bool GroupDragFlightsView::isTicking() const { return link_ && link_->isRunning(); }

void GroupDragFlightsView::syncTicking() {
  const bool wanted = model_.isRunning() && window() != nullptr;
  if (!wanted) {
    // The link is stopped but kept, so the next run starts it again without making a new one.
    if (link_) link_->stop();
    return;
  }
  if (!link_) {
    const auto screen = window()->screen();
    // Without a screen no link is made; a later update() or window change tries again.
    if (!screen) return;
    std::weak_ptr<bool> alive = alive_;
    link_ = kit::DisplayLink::forScreen(*screen, [this, alive](const kit::DisplayLink::Frame& frame) {
      if (!alive.expired()) drawFrame(frame.targetTimestamp);
    });
  }
  link_->start();
}

void GroupDragFlightsView::viewDidMoveToWindow() {
  if (window()) {
    // The gather starts when the view is there to show it; through the main queue, never inline.
    std::weak_ptr<bool> alive = alive_;
    kit::mainQueue().async([this, alive] {
      if (!alive.expired()) model_.syncClock();
    });
  }
  // Also runs when the window is gone, which stops the link.
  syncTicking();
}
