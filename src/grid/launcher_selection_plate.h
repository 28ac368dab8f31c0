#pragma once
// The rounded plate that marks the keyboard-selected tile in the compact launcher style: centred
// on the visible artwork of the icon (its opaque bounds), in the accent colour, or a neutral
// tint while the selection is the search's automatic first result. Main thread.

#include <QColor>
#include <QImage>
#include <QRectF>
#include <optional>

// The unit rectangle of an icon's pixels with alpha 128 or more, measured on a 64 × 64
// rendition; none for an image without such pixels (or a null image).
std::optional<QRectF> computeIconOpaqueBounds(const QImage& image);
// The same, cached per image for the whole run (an image without opaque pixels caches its
// answer too).
std::optional<QRectF> iconOpaqueBounds(const QImage& image);

struct LauncherSelectionPlate {
  double width = 0;
  double contentHeight = 0;
  double iconSize = 0;
  bool isSelected = false;
  QImage icon;
  bool isPassive = false;  // the search's automatic first result
  bool dark = false;

  // 25/256 margin and 206/256 size: a plain icon's artwork.
  static constexpr QRectF kDefaultUnitRect{25.0 / 256, 25.0 / 256, 206.0 / 256, 206.0 / 256};

  struct Plate {
    QRectF frame;  // in the content's frame (0, 0, width, contentHeight)
    double cornerRadius = 0;
    QColor color;
    double opacity = 0;
  };
  Plate plate(const QColor& accent) const;
};
