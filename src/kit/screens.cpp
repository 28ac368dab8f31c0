#include "kit/screens.h"

namespace kit {

std::optional<ScreenInfo> Screens::mainScreen() const {
  const QList<ScreenInfo> all = screens();
  if (all.isEmpty()) return std::nullopt;
  return all.first();
}

std::optional<ScreenInfo> Screens::screenAt(QPointF point) const {
  for (const ScreenInfo& s : screens()) {
    if (s.frame.contains(point)) return s;
  }
  return std::nullopt;
}

}  // namespace kit
