#pragma once
// The companion tile's picture, from which the user drags the companion into a dock by hand when
// pinning it automatically failed: a press starts a copy-only drag of the companion's desktop
// entry (what docks take when one is dropped on them), or of its bundle when it has none.
// `DockTileDragImageView::preferredSize` is the square the settings row gives it.

#include "kit/view.h"

#include <QImage>
#include <QSizeF>
#include <QUrl>
#include <optional>

class DockTileDragImageView : public kit::View {
 public:
  DockTileDragImageView() = default;

  // The companion's bundle; none: a press does nothing.
  void setUrl(std::optional<QUrl> url) { url_ = std::move(url); }
  const std::optional<QUrl>& url() const { return url_; }
  void setImage(const QImage& image);
  const QImage& image() const { return image_; }

  // `side` x `side`, whatever is proposed.
  static QSizeF preferredSize(double side) { return {side, side}; }
  // What a drag carries: the companion's desktop entry when it has one, else its bundle.
  static QUrl draggedUrl(const QUrl& helper);

  bool mouseDown(const kit::Event& event) override;
  void draw(QPainter& painter) override;

 private:
  std::optional<QUrl> url_;
  QImage image_;
};
