#pragma once
// The box's own zoom out of its folder tile, for openings without the layered zoom: at progress
// 0 the box covers the tile (as the grid behind it has shrunk so far), at 1 its own frame. The
// kit animates layer values, not view parameters, so a change of progress is sampled 120 times a
// second on its curve into a transform key-frame animation of the box's layer.

#include "kit/animation.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTransform>
#include <memory>
#include <optional>

namespace kit {
class Clock;
class View;
}  // namespace kit

struct FolderBoxZoomEffect {
  double progress = 1;  // clamped to 0 ... 1 when drawn
  std::optional<QRectF> restingTile;
  QRectF boxFrame;  // the same coordinates as the tile
  std::optional<QPointF> gridZoomAnchor;
  double gridZoomAmount = 0;

  // The scale of the drawn box against its frame and the move of its centre, at `progress`.
  struct Placement {
    QSizeF scale{1, 1};
    QPointF offset;
  };
  Placement placement(double progress) const;
  // The drawing transform for a box view of `size`, about the view's top left.
  QTransform effectValue(const QSizeF& size) const;
  // The same as a layer transform, which applies about the layer's centre.
  QTransform layerTransform(const QSizeF& size) const { return layerTransformAt(progress, size); }
  QTransform layerTransformAt(double progress, const QSizeF& size) const;
};

// A timing-curve animation of the box, with an optional delay before it starts.
struct FolderBoxAnimation {
  double duration = 0;
  kit::TimingFunction curve;
  double delay = 0;

  static FolderBoxAnimation easeIn(double duration, double delay = 0) {
    return {duration, kit::TimingFunction::easeIn(), delay};
  }
  static FolderBoxAnimation easeOut(double duration) { return {duration, kit::TimingFunction::easeOut(), 0}; }
  static FolderBoxAnimation easeInOut(double duration) { return {duration, kit::TimingFunction::easeInEaseOut(), 0}; }
};

// The samples of a progress change: n = ceil(duration x 120) (at least 1), n + 1 values.
kit::KeyframeAnimation sampledFolderBoxZoom(const FolderBoxZoomEffect& effect, double fromProgress,
                                            double toProgress, const FolderBoxAnimation& animation,
                                            const QSizeF& size);

// The zoom and fade of the box and the animations that drive them.
struct FolderBoxZoomModifier {
  bool isEnabled = true;
  FolderBoxZoomEffect effect;
  bool isVisible = false;
  bool isClosing = false;
  bool showsFullSize = false;
  std::optional<FolderBoxAnimation> appearanceAnimation;
  FolderBoxAnimation closingAnimation;
  std::optional<FolderBoxAnimation> openOpacityAnimation;
  FolderBoxAnimation closeOpacityAnimation;
  bool allowsHitTesting = true;
};

// Applies a modifier to the box's layer each time the box is re-derived: a change of
// `isVisible` animates the zoom and the fade with the appearance animations, a change of
// `isClosing` with the closing ones, anything else shows at once. The zoom continues from where
// it is drawn at that moment; a box or tile that moves under a running zoom keeps its timeline.
// Apply it once the box is laid out: the transforms are made for the box's size.
class FolderBoxZoom {
 public:
  static inline const QString transformKey = QStringLiteral("folderBoxZoom");
  static inline const QString opacityKey = QStringLiteral("folderBoxZoomOpacity");

  explicit FolderBoxZoom(kit::Clock* clock = nullptr);

  void apply(kit::View& box, const FolderBoxZoomModifier& modifier);
  // Whether the box takes mouse events (the box's hit test asks).
  bool allowsHitTesting() const { return allowsHitTesting_; }
  // The progress drawn now.
  double shownProgress() const;

 private:
  struct Run {
    double from = 1;
    double to = 1;
    double begin = 0;
    FolderBoxAnimation animation;
  };
  kit::Clock& clock_;
  std::optional<FolderBoxZoomModifier> last_;
  std::optional<Run> run_;
  double target_ = 1;
  QSizeF lastSize_;
  double fadeTarget_ = 1;
  bool allowsHitTesting_ = true;
};
