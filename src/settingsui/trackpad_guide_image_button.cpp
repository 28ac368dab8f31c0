/*
 * Shows a picture in a rounded, clipped layer and fades a blurred copy and a line of text over it
 * on hover. Pointer events arrive in pointerInside() and pointerLeft(), which consult the scroll
 * watcher; setHovered() then changes the state and update() turns it into layer opacities. While
 * scrolling is recent, a chain of delayed checks stands in for the hover until the wheel is quiet.
 * loadPicture() replaces the image and requests a layout, and layout() hands it to the layers. Hit
 * testing and clicks share one rounded shape.
 */
#include "settingsui/trackpad_guide_image_button.h"

#include "kit/appearance.h"
#include "kit/backend.h"
#include "kit/bundle_resources.h"
#include "kit/image_blur.h"
#include "kit/localized.h"
#include "kit/backend.h"
#include "kit/main_queue.h"
#include "kit/transaction.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace {

QString overlayText() {
  return kit::localized("TrackpadGuideImageButton", "See the setup guide", "Overlay text on trackpad support image");
}

constexpr double overlayScale = 2;  // pixels per point of the overlay text

// A null image stands for every failure: no backend, no such resource or an unreadable file.
// pictureRect() and layout() then show the grey card.
QImage resourcePicture(const QString& name) {
  if (!kit::hasBackend()) return {};
  const QString path = kit::pathForResource(kit::backend().mainBundle(), name, QStringLiteral("png"));
  return path.isEmpty() ? QImage() : QImage(path);
}

// A soft copy of the picture: a blur of about `radius` points at the picture's drawn size.
QImage blurred(const QImage& picture, double radius, double drawnWidth) {
  if (picture.isNull() || drawnWidth <= 0) return {};
  const double pixelsPerPoint = picture.width() / drawnWidth;
  // Shrinking averages neighbouring pixels and enlarging smooths between them. A picture 1200
  // pixels wide drawn at 400 points has 3 pixels per point, so a radius of 9 gives 27 / 2 = 13.5,
  // cut to 13: it shrinks to 92 pixels across and grows back. The minimum of 2 keeps some softness
  // in small pictures.
  const int factor = std::max(2, int(radius * pixelsPerPoint / 2));
  // At least one pixel each way, since scaling to an empty size would give a null image.
  const QSize small(std::max(1, picture.width() / factor), std::max(1, picture.height() / factor));
  return picture.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
      .scaled(picture.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace

TrackpadGuideImageButton::TrackpadGuideImageButton(bool isHoverEnabled, std::function<void()> action,
                                                   PictureLoader pictureLoader)
    : isHoverEnabled_(isHoverEnabled), action_(std::move(action)), loadPicture_(std::move(pictureLoader)) {
  // Must precede the loadPicture() call at the end of the constructor, which calls this function.
  if (!loadPicture_) loadPicture_ = resourcePicture;
  clip_ = kit::Layer::create(QStringLiteral("trackpadGuideClip"));
  clip_->setCornerRadius(cornerRadius);
  clip_->setMasksToBounds(true);
  sharp_ = kit::Layer::create(QStringLiteral("trackpadGuidePicture"));
  blurred_ = kit::Layer::create(QStringLiteral("trackpadGuideBlurred"));
  overlay_ = kit::Layer::create(QStringLiteral("trackpadGuideOverlay"));
  for (const auto& layer : {sharp_, blurred_}) layer->setContentsGravity(kit::ContentsGravity::Resize);
  overlay_->setContentsGravity(kit::ContentsGravity::Center);
  overlay_->setContentsScale(overlayScale);
  blurred_->setOpacity(0);
  overlay_->setOpacity(0);
  clip_->addSublayer(sharp_);
  clip_->addSublayer(blurred_);
  layer()->addSublayer(clip_);
  // Added to the button's own layer, after clip_, so the text lies above the picture and the
  // rounded clip does not cut it.
  layer()->addSublayer(overlay_);
  kit::TrackingArea area;
  area.options = kit::TrackingArea::mouseEnteredAndExited | kit::TrackingArea::mouseMoved |
                 kit::TrackingArea::activeAlways | kit::TrackingArea::inVisibleRect;
  addTrackingArea(area);
  loadPicture();
}

QString TrackpadGuideImageButton::pictureName(bool desktopIsDark) {
  return desktopIsDark ? QStringLiteral("TrackpadSupportDark") : QStringLiteral("TrackpadSupportLight");
}

void TrackpadGuideImageButton::loadPicture() {
  const QString name = pictureName(kit::desktopPrefersDark());
  picture_ = loadPicture_(name);
  shownPicture_ = picture_.isNull() ? QString() : name;
  // Clearing the blurred copy makes prepareHoverImages() build one from the new picture; without
  // this a hover would show the old one.
  blurredPicture_ = QImage();
  setNeedsLayout();
}

QRectF TrackpadGuideImageButton::pictureRect() const {
  const QRectF b = bounds();
  // A missing picture leaves a grey card of the usual proportions.
  const QSizeF size = picture_.isNull() ? QSizeF(16, 10) : QSizeF(picture_.size());
  if (b.isEmpty() || size.isEmpty()) return {};
  // The grey card in bounds of 400 by 300 becomes 400 by 250 and starts at y = 25.
  const QSizeF fitted = size.scaled(b.size(), Qt::KeepAspectRatio);
  return QRectF(b.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
}

void TrackpadGuideImageButton::layout() {
  const QRectF rect = pictureRect();
  // Without actions the frames and contents jump to their new values instead of animating with
  // each resize.
  kit::Transaction::withoutActions([&] {
    clip_->setFrame(rect);
    // The picture layers sit inside clip_, so their frames start at its origin, not at the
    // picture's place in the button.
    sharp_->setFrame(QRectF(QPointF(), rect.size()));
    blurred_->setFrame(QRectF(QPointF(), rect.size()));
    if (picture_.isNull()) {
      clip_->setBackgroundColor(QColor(128, 128, 128, 90));
      sharp_->setContents(QImage());
      blurred_->setContents(QImage());
    } else {
      clip_->setBackgroundColor(Qt::transparent);
      sharp_->setContents(picture_);
    }
    overlay_->setFrame(bounds().translated(0, -overlayLift));
    // A picture or size that changed under the pointer needs its hover images now, as no new hover
    // will ask for them.
    if (isHovered_) prepareHoverImages();
  });
}

void TrackpadGuideImageButton::prepareHoverImages() {
  // Made when first shown: most buttons are never hovered.
  if (!picture_.isNull() && blurredPicture_.isNull()) {
    blurredPicture_ = blurred(picture_, blurRadius, pictureRect().width());
    blurred_->setContents(blurredPicture_);
  }
  // The text image depends on the bounds and is remade when their size changes. It is needed even
  // without a picture, over the grey card.
  if (overlaySize_ != bounds().size()) {
    overlaySize_ = bounds().size();
    overlay_->setContents(overlayImage(overlaySize_));
  }
}

QFont TrackpadGuideImageButton::overlayFont(double scale) const {
  // Measured large, so the fitted size rounds finely.
  constexpr int measuringSize = 260;
  QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  font.setWeight(QFont::DemiBold);
  font.setPixelSize(measuringSize);
  const double width = QFontMetricsF(font).horizontalAdvance(overlayText()) * overlayFontSize / measuringSize;
  const double available = pictureRect().width() - 2 * overlayMargin;
  double size = overlayFontSize;
  // If the text measures 300 points at size 26 and the picture is 264 wide, 264 - 24 = 240 are
  // free and the size becomes 26 * 240 / 300 = 20.8. At scale 2 that is 41.6, cut to 41 pixels;
  // rounding down keeps the words inside the margins.
  if (available > 0 && width > available) size *= available / width;
  font.setPixelSize(std::max(1, int(std::floor(size * scale))));
  return font;
}

QImage TrackpadGuideImageButton::overlayImage(QSizeF size) const {
  if (size.isEmpty()) return {};
  const QSize pixels((size * overlayScale).toSize());
  const QFont font = overlayFont(overlayScale);
  const QString text = overlayText();
  QImage shape(pixels, QImage::Format_ARGB32_Premultiplied);
  shape.fill(Qt::transparent);
  {
    // The inner block ends this painter before the image is copied for the shadow.
    QPainter p(&shape);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QRect(QPoint(), pixels), Qt::AlignCenter, text);
  }
  QImage shadow = shape;
  kit::boxBlurShadow(shadow, int(4 * overlayScale / 2));
  QImage out(pixels, QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  QPainter p(&out);
  p.setOpacity(0.6);
  // The shadow goes down first, at 60% and 4 pixels (2 points) lower, so that the white text
  // covers it.
  p.drawImage(QPointF(0, 2 * overlayScale), shadow);
  p.setOpacity(1);
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(QRect(QPoint(), pixels), Qt::AlignCenter, text);
  return out;
}

// The sharp picture stays opaque underneath, so nothing behind the button shows through during the
// fade.
void TrackpadGuideImageButton::update() {
  const double shown = isHovered_ ? 1 : 0;
  blurred_->setOpacity(shown);
  overlay_->setOpacity(shown);
}

void TrackpadGuideImageButton::setHovered(bool hovered, bool animated) {
  if (isHovered_ == hovered) return;
  isHovered_ = hovered;
  // The images are put in place before the opacities change and outside the animation, so the fade
  // starts with finished contents.
  if (hovered) kit::Transaction::withoutActions([this] { prepareHoverImages(); });
  if (!animated) {
    kit::Transaction::withoutActions([this] { update(); });
    return;
  }
  // The scope lasts to the end of the function, so the opacity changes in update() take its
  // duration and timing.
  kit::Transaction::Scope scope;
  kit::Transaction::setAnimationDuration(hoverAnimationDuration);
  kit::Transaction::setAnimationTimingFunction(kit::TimingFunction::easeInEaseOut());
  update();
}

void TrackpadGuideImageButton::setHoverEnabled(bool enabled) {
  isHoverEnabled_ = enabled;
  // The watcher holds its own copy of the switch, which scrollCheck() reads; a pending check then
  // ends without showing the overlay.
  watcher_->isHoverEnabled = enabled;
  if (!enabled) setHovered(false, false);
}

void TrackpadGuideImageButton::pointerInside() {
  watcher_->isPointerInside = true;
  if (!isHoverEnabled_) return;
  if (watcher_->isScrollingRecent()) {
    // Every pointer move comes through here, so the flag keeps a single chain of checks running.
    if (!watcher_->isWaitingForScrollEnd) {
      watcher_->isWaitingForScrollEnd = true;
      scheduleScrollCheck();
    }
    return;
  }
  setHovered(true, true);
}

void TrackpadGuideImageButton::pointerLeft() {
  // A pending check is not cancelled; it finds this false and stops. If the pointer returns before
  // then, the same chain serves the new visit.
  watcher_->isPointerInside = false;
  // Scrolled away from under the pointer: the overlay goes without a fade.
  setHovered(false, !watcher_->isScrollingRecent());
}

void TrackpadGuideImageButton::scheduleScrollCheck() {
  // The weak reference lets the button go away while a check is still queued.
  std::weak_ptr<View> weak = weak_from_this();
  kit::mainQueue().after(scrollCheckInterval, [weak] {
    if (auto self = weak.lock()) static_cast<TrackpadGuideImageButton&>(*self).scrollCheck();
  });
}

void TrackpadGuideImageButton::scrollCheck() {
  if (!watcher_->isPointerInside || !watcher_->isHoverEnabled) {
    watcher_->isWaitingForScrollEnd = false;
    return;
  }
  if (watcher_->isScrollingRecent()) {
    scheduleScrollCheck();
    return;
  }
  watcher_->isWaitingForScrollEnd = false;
  setHovered(true, true);
}

void TrackpadGuideImageButton::viewDidMoveToWindow() {
  if (window()) {
    // The constructor does not pass its hover setting to the watcher, so it is handed over here,
    // before the watcher starts.
    watcher_->isHoverEnabled = isHoverEnabled_;
    watcher_->start();
    // Loaded again because the desktop may have turned dark or light since the picture was last
    // chosen.
    loadPicture();
    return;
  }
  watcher_->stop();
  // Cleared by hand, so a check still queued does not bring the overlay up on a button outside a
  // window.
  watcher_->isPointerInside = false;
  setHovered(false, false);
}

QPainterPath TrackpadGuideImageButton::hitShape() const {
  QPainterPath shape;
  shape.addRoundedRect(pictureRect(), cornerRadius, cornerRadius);
  return shape;
}

kit::View* TrackpadGuideImageButton::hitTest(QPointF point) {
  if (isHidden()) return nullptr;
  return hitShape().contains(point - frame().topLeft()) ? this : nullptr;
}

bool TrackpadGuideImageButton::mouseDown(const kit::Event&) { return true; }

bool TrackpadGuideImageButton::mouseUp(const kit::Event& event) {
  // The release must fall inside the rounded picture too, so dragging out of it before letting go
  // cancels the click.
  if (hitShape().contains(locationOf(event)) && action_) action_();
  return true;
}

bool TrackpadGuideImageButton::mouseMoved(const kit::Event&) {
  pointerInside();
  return true;
}

void TrackpadGuideImageButton::mouseEntered(const kit::Event&, const kit::TrackingArea&) { pointerInside(); }

void TrackpadGuideImageButton::mouseExited(const kit::Event&, const kit::TrackingArea&) { pointerLeft(); }
