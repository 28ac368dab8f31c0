#include "kit/screens.h"

namespace kit {

std::optional<ScreenInfo> Screens::mainScreen() const {
  const QList<ScreenInfo> all = screens();
  if (all.isEmpty()) return std::nullopt;
  return all.first();
}

std::optional<ScreenInfo> Screens::screenAt(QPointF point) const {
  for (const ScreenInfo& s : screens()) {
    // Frames are half-open: a point on the edge two screens share belongs to one of them.
    const QRectF& f = s.frame;
    if (point.x() >= f.left() && point.x() < f.right() && point.y() >= f.top() && point.y() < f.bottom()) return s;
  }
  return std::nullopt;
}

}  // namespace kit
