#pragma once
// Decorations several kinds of tile share: the delete badge of edit mode, the plate behind a
// tile selected by the keyboard, the per-application wobble of edit mode, and the value by which
// the main grid tells that its tile layout changed. Main thread.

#include "settings/settings_options.h"

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <optional>

// The round badge in the corner of a tile in edit mode.
struct DragDropDeleteBadge {
  double iconSize = 0;
  QString symbol;  // "xmark", "minus", ...
  std::function<void()> action;

  static constexpr double kZIndex = 10;
  static constexpr double kTransitionScale = 0.85;  // shown and hidden with opacity and this scale

  double diameter() const;
  // From the badge's place at the tile's top-left corner, towards the top left.
  QPointF offset() const;
  double symbolPointSize() const;
  bool symbolIsBlack() const;  // black weight for "minus", heavy otherwise
  // Clicks count only inside the circle (frame origin at the badge's top left).
  bool hitTest(QPointF point) const;
  void click() const;
  // The disc with its shadows and the symbol, at `scale` pixels per point, with 13 points of
  // room on every side for the shadows (the disc's frame starts at (13, 13)).
  QImage render(double scale) const;
  static constexpr double kShadowRoom = 13;
};

// The plate behind a tile that keyboard navigation selected.
struct AppSelectionHighlight {
  double width = 0;
  double contentHeight = 0;  // icon and title
  double iconSize = 0;
  bool isSelected = false;
  bool blendsWithBackdrop = false;
  QImage icon;             // for the launcher-style plate
  bool isPassive = false;  // the launcher-style plate of the search's automatic first result

  struct Plate {
    double scale;         // k
    double cornerRadius;  // 14 k, continuous corners
    QRectF frame;         // relative to the tile content's frame (0, 0, width, contentHeight)
    double opacity;
  };
  // The launcher-style plate of the list view is used instead in compact launcher style.
  static bool usesLauncherStylePlate(bool compactMode, bool launcherStyle) { return compactMode && launcherStyle; }
  Plate plate(bool compactMode) const;
};

// The grey of the plate when selectionBackdropColor gives none, blended in plus-darker mode.
inline constexpr int kPlusDarkerPlateWhite = 232;

// The fill of the plain selection plate; none means the plus-darker grey.
std::optional<QColor> selectionBackdropColor(bool blendsWithBackdrop, BackgroundStyle style, bool compactMode,
                                             bool darkAppearance);
// The same under the current settings and appearance.
std::optional<QColor> selectionBackdropColor(bool blendsWithBackdrop);

// How one application's tile wobbles in edit mode; the same for the whole run.
struct JiggleParameters {
  double rotationDegrees;     // -1.5 or 1.5
  double rotationHalfPeriod;  // 0.09 ... 0.14 s
  double startDelay;          // 0 ... 0.2 s
  double offsetX;             // -0.85 ... 0.85 pt
  double offsetY;
  double offsetHalfPeriod;  // 0.11 ... 0.16 s

  friend bool operator==(const JiggleParameters&, const JiggleParameters&) = default;
};
JiggleParameters jiggleParameters(const QUuid& applicationId);
// The parameters drawn from a seed (the identifier's hash in jiggleParameters).
JiggleParameters jiggleParametersFromSeed(quint64 seed);

// Whether the main grid's tile layout changed: the tiles' identities in order and the column
// distance.
struct MainGridAnimationKey {
  QStringList idsSignature;
  int columnsDistancePercent = 0;
  friend bool operator==(const MainGridAnimationKey&, const MainGridAnimationKey&) = default;
};
