#pragma once
// The drawn box's magnifier glyph and "Search" word: centred in the empty box, they glide to the
// leading edge when the user starts typing (0.25 s, eased) and back when the box empties. Two
// layers of the view carry the glyph and the word, so the glide runs on the layers alone; the
// search chrome moves them while it holds typed text back, the owner's state the rest of the
// time. Never takes clicks. Main thread only.

#include "kit/view.h"
#include "search/launchpad_search_chrome_model.h"

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QSizeF>
#include <memory>
#include <optional>
#include <utility>

// The 12-point magnifier in `color`, ceil(12 × scale) pixels square.
QImage renderLoupeImage(const QColor& color, double scale);

class LaunchpadSearchOverlayView : public kit::View, public SearchChromeOverlay {
 public:
  // What the owner shows: the arrangement it wants, whether there is search text, the colours
  // and the display scale.
  struct Description {
    std::shared_ptr<LaunchpadSearchChromeModel> model;
    bool isLeading = false;
    bool hasText = false;
    QColor loupeColor = Qt::white;
    QColor placeholderColor = Qt::white;
    double scale = 1;
  };

  static constexpr double kGlideDuration = 0.25;

  LaunchpadSearchOverlayView();

  // The owner's update: registers the view with the model, redraws the glyph and the word when
  // colour, scale or word changed, and (unless the model holds text back) shows the word
  // exactly while there is no text and moves to the wanted arrangement at once.
  void apply(const Description& description);
  // The word's rendered size (points), which the owner frames the view to.
  QSizeF wordSize() const { return placeholderLayer_->bounds().size(); }

  const kit::LayerPtr& loupeLayer() const { return loupeLayer_; }
  const kit::LayerPtr& placeholderLayer() const { return placeholderLayer_; }

  // SearchChromeOverlay
  bool isLeading() const override { return isLeading_; }
  void setLeading(bool leading, double delay) override;
  bool isPlaceholderHidden() const override { return placeholderLayer_->isHidden(); }
  void setPlaceholderHidden(bool hidden) override;

  void setContent(const QImage& loupe, const QImage& placeholder, QSizeF placeholderSize, double scale);
  // The layers' centres for an arrangement, in the view's coordinates.
  std::pair<QPointF, QPointF> layerPositions(bool leading) const;

  void layout() override;
  kit::View* hitTest(QPointF) override { return nullptr; }

 private:
  void placeLayers();

  kit::LayerPtr loupeLayer_;
  kit::LayerPtr placeholderLayer_;
  bool isLeading_ = false;
  std::optional<QString> contentKey_;
};
