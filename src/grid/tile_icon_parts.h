#pragma once
// Pieces that every kind of application tile shares: the width of the keyboard-selection plate,
// the notification badge over the icon's top-trailing corner, the layer tree and the rename field.

#include "grid/grid_layout_info.h"
#include "grid/tile_badges.h"
#include "grid/tile_decorations.h"
#include "kit/gesture.h"
#include "kit/layer.h"
#include "kit/view_text_field.h"

#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

// The width of the selection plate behind a tile: room for the icon and the title (with the
// allowance of an update dot before it), plus side padding that shrinks as the title widens.
// `dotAllowance` is 0 without an update dot.
double tileSelectionPlateWidth(double iconSize, double fontSize, double cellWidth, const QString& displayName,
                               bool showsAppNames, bool compactMode, double dotAllowance = 0);
// The allowance of an update dot before a title of `fontSize`.
double updateDotAllowance(double fontSize);

namespace kit {
class View;
}
class SettingsManager;
struct AppSelectionHighlight;

// Puts the plate of `highlight` on `plate`, around the tile's content (icon and title) centred in
// a cell of `cellSize`.
// In the compact launcher style (`launcherStyle`) the plate is the launcher's own, on the icon's
// artwork in the accent colour (`dark`: the appearance of its passive tint).
void applySelectionPlate(kit::Layer& plate, const AppSelectionHighlight& highlight, QSizeF cellSize, bool compactMode,
                         bool launcherStyle = false, bool dark = false);

// Shows `name` as a tile's title on `title`: the label bitmap placed in `titleBox` on whole
// device pixels, where the bitmap is copied rather than filtered; the update dot of `kind` goes
// before it on `dot` (hidden without one), the text's box then narrower by the dot's room.
void applyTileTitleWithDot(kit::Layer& title, kit::Layer& dot, const QString& name,
                           std::optional<UpdateIndicatorKind> kind, double fontSize, double cellWidth,
                           const QRectF& titleBox, const SettingsManager& settings, double scale, double opacity);

// The red badge with a count: "1" to "99", then "99+".
struct NotificationBadge {
  int count = 0;
  double iconSize = 0;  // the side of the icon it sits on, points

  static QString countText(int count);
  double diameter() const;  // max(13, 0.387 x icon side)
  // The badge's frame in the icon's square (origin at its top left): top-trailing, 0.06 of the
  // icon's side inside, moved by (+6, -7).
  QRectF frame(double width) const;
  // The badge drawn at `scale` pixels per point; `width` receives its width in points.
  QImage render(double scale, double* width) const;
};

// Device pixels per point of the screen a tile's window is on; 1 outside a window.
double tileScreenScale(const kit::View& view);

// Shows or hides a tile's notification badge: it grows in from a tenth of its size, or fades
// while it shrinks to a tenth and is hidden at the end unless a newer change came meanwhile.
// `generation` is the tile's own count of badge changes.
void animateBadgePresence(const kit::LayerPtr& badge, bool show, const std::shared_ptr<int>& generation);

// The layer tree of an application tile: the cell (whole-tile scale and opacity) holding the
// keyboard-selection plate, the icon box (the icon area, S x S) with the icon's shadow, the icon,
// the alias arrow and the notification badge, and the title bitmap. Tiles add their own extras to
// the cell.
struct TileLayers {
  kit::LayerPtr cell;
  kit::LayerPtr plate;
  kit::LayerPtr iconBox;
  kit::LayerPtr iconShadow;  // the light variant's shadow, same picture
  kit::LayerPtr icon;        // the picture, clipped to the rounded icon shape
  kit::LayerPtr alias;       // the alias arrow over the whole icon; hidden unless it shows
  kit::LayerPtr badge;       // hidden until there is a count
  kit::LayerPtr title;
  kit::LayerPtr titleDot;    // the update dot before the title; hidden without one

  static TileLayers make();
};


// Shows the alias arrow over an icon of side `iconSize` when `shows` holds and the artwork exists.
void applyAliasBadge(kit::Layer& alias, bool shows, double iconSize);

// The field that renames a tile in place: Escape ends the rename, as the platform's cancel
// command does.
class TileRenameField : public kit::TextField {
 public:
  std::function<void()> onCancel;
  bool keyDown(const kit::Event& event) override;
};

// The delete badge of edit mode: a round button over the icon's top-leading corner.
class TileDeleteBadgeView : public kit::View {
 public:
  TileDeleteBadgeView();
  void configure(const DragDropDeleteBadge& model, double scale);
  void setHitTestable(bool on) { hitTestable_ = on; }
  kit::View* hitTest(QPointF point) override;

 private:
  kit::LayerPtr image_;
  std::shared_ptr<kit::TapGesture> tap_;
  DragDropDeleteBadge model_;
  double scale_ = 0;
  bool hitTestable_ = true;
};
