#pragma once
// The screens attached to the machine. Frames are in points with the origin at the top left of
// the primary screen, y growing downwards.

#include <QColorSpace>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <optional>

namespace kit {

struct ScreenInfo {
  QRectF frame;
  QRectF visibleFrame;  // the frame less menu bars, panels and docks
  double backingScale = 1.0;
  int number = 0;       // stable identifier of the display
  double refreshRate = 60.0;
  QString name{};
  // The colour space the screen shows in (sRGB on the desktop here).
  QColorSpace colorSpace{QColorSpace::SRgb};
};

class Screens {
 public:
  virtual ~Screens() = default;
  // The screens, the main one (the one with the keyboard focus, else the primary) first.
  virtual QList<ScreenInfo> screens() const = 0;
  virtual QPointF pointerLocation() const = 0;

  std::optional<ScreenInfo> mainScreen() const;
  std::optional<ScreenInfo> screenAt(QPointF point) const;
  std::optional<ScreenInfo> screenUnderPointer() const { return screenAt(pointerLocation()); }
};

}  // namespace kit
