#pragma once
// The picture of the trackpad set-up in the Options tab: hovering blurs it and lays "See the setup
// guide" over it, a click runs the owner's action (the guide page in the browser). While the tab
// is scrolled under a resting pointer the overlay waits until no scroll-wheel event came for
// 0.3 s, checked every 0.1 s, so scrolling past it does not make it flash. Main thread only.

#include "kit/scroll_watcher.h"
#include "kit/view.h"

#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QString>
#include <functional>
#include <memory>

class TrackpadGuideImageButton : public kit::View {
 public:
  static constexpr double cornerRadius = 18;
  static constexpr double blurRadius = 9;
  static constexpr double hoverAnimationDuration = 0.18;
  static constexpr double scrollCheckInterval = 0.1;
  static constexpr double overlayFontSize = 26;
  static constexpr double overlayLift = 10;
  // Space kept free on each side of the overlay text inside the picture.
  static constexpr double overlayMargin = 12;

  // The picture of a resource name; by default the program's resources ("<name>.png").
  using PictureLoader = std::function<QImage(const QString& name)>;

  TrackpadGuideImageButton(bool isHoverEnabled, std::function<void()> action, PictureLoader pictureLoader = {});

  // The dark picture on a dark desktop, else the light one.
  static QString pictureName(bool desktopIsDark);
  // The picture's rectangle: the image fitted into the bounds, centred.
  QRectF pictureRect() const;
  // The overlay's semibold font with its size in pixels of `scale` per point: overlayFontSize,
  // made smaller when the desktop's font would run the words past the picture's sides.
  QFont overlayFont(double scale = 1) const;

  bool isHoverEnabled() const { return isHoverEnabled_; }
  // The owner's switch: off drops a shown overlay at once.
  void setHoverEnabled(bool enabled);
  bool isHovered() const { return isHovered_; }
  const std::shared_ptr<kit::ScrollWatcher>& scrollWatcher() const { return watcher_; }
  // The name of the picture shown (empty: the grey card of a missing picture).
  const QString& shownPictureName() const { return shownPicture_; }

  // Pointer bookkeeping, as the tracking area reports it.
  void pointerInside();
  void pointerLeft();

  // kit::View
  void layout() override;
  void update() override;
  void viewDidMoveToWindow() override;
  View* hitTest(QPointF point) override;
  bool mouseDown(const kit::Event&) override;
  bool mouseUp(const kit::Event& event) override;
  bool mouseMoved(const kit::Event&) override;
  void mouseEntered(const kit::Event&, const kit::TrackingArea&) override;
  void mouseExited(const kit::Event&, const kit::TrackingArea&) override;

 private:
  void setHovered(bool hovered, bool animated);
  void scheduleScrollCheck();
  void scrollCheck();
  void loadPicture();
  QImage overlayImage(QSizeF size) const;
  // The blurred picture and the overlay's text, which only a hovered button shows.
  void prepareHoverImages();
  // The rounded rectangle of the picture, which alone takes clicks.
  QPainterPath hitShape() const;

  bool isHoverEnabled_;
  std::function<void()> action_;
  PictureLoader loadPicture_;
  std::shared_ptr<kit::ScrollWatcher> watcher_ = kit::ScrollWatcher::make();
  bool isHovered_ = false;
  QString shownPicture_;
  QImage picture_;
  QImage blurredPicture_;
  kit::LayerPtr clip_;
  kit::LayerPtr sharp_;
  kit::LayerPtr blurred_;
  kit::LayerPtr overlay_;
  QSizeF overlaySize_;
};
