/*
 * Lays out and paints the miniatures of a folder tile. cells() is a pure calculation that takes
 * the applications from visibleApps() and gives each slot a frame and an opacity. update() applies
 * that result to layers the constructor made once, and redraws a picture only when its key in
 * shown_ has changed. An unused slot is cleared, but its layer stays.
 */
#include "grid/app_preview_grid_classic.h"

#include "catalogue/empty_icon_appearance.h"
#include "grid/finished_icons.h"
#include "grid/icon_cache.h"
#include "kit/transaction.h"

#include <cmath>

const QString& AppPreviewGridClassic::cellLayerName() {
  static const QString name = QStringLiteral("folderPreviewIcon");
  return name;
}

QList<AppInfo> AppPreviewGridClassic::visibleApps(const QList<AppInfo>& apps, const QSet<QString>& hiddenPaths) {
  QList<AppInfo> visible;
  for (const AppInfo& app : apps) {
    // Hidden applications use up no slot; the ones after them move forward.
    if (hiddenPaths.contains(app.path)) continue;
    visible << app;
    if (visible.size() == kCells) break;
  }
  return visible;
}

std::array<AppPreviewGridClassic::Cell, AppPreviewGridClassic::kCells> AppPreviewGridClassic::cells(
    const QList<AppInfo>& apps, const QSet<QString>& hiddenPaths, double containerSize, bool emptyIconsVisible) {
  const double s = containerSize, g = 0.08 * s, c = 0.19 * s;
  // For s = 100 the gap is 8, the cell 19 and the inset (100 - (57 + 16)) / 2 = 13.5, so index 4,
  // the middle cell, starts at 13.5 + 27 = 40.5 both ways.
  const double inset = (s - (3 * c + 2 * g)) / 2;
  const QList<AppInfo> visible = visibleApps(apps, hiddenPaths);
  std::array<Cell, kCells> out;
  for (int i = 0; i < kCells; ++i) {
    Cell& cell = out[size_t(i)];
    const int row = i / 3, column = i % 3;
    cell.frame = QRectF(inset + column * (c + g), inset + row * (c + g), c, c);
    if (i < visible.size()) {
      cell.app = visible[i];
      cell.opacity = visible[i].isEmptyIcon ? (emptyIconsVisible ? 0.3 : 0) : 1;
    } else {
      cell.opacity = 0;
    }
  }
  return out;
}

AppPreviewGridClassic::AppPreviewGridClassic() : container_(kit::Layer::create(QStringLiteral("folderPreviewGrid"))) {
  for (kit::LayerPtr& cell : cells_) {
    cell = kit::Layer::create(cellLayerName());
    cell->setContentsGravity(kit::ContentsGravity::ResizeAspect);
    container_->addSublayer(cell);
  }
}

void AppPreviewGridClassic::update(const QList<AppInfo>& apps, const QSet<QString>& hiddenPaths, double containerSize,
                                   bool emptyIconsVisible, double pixelScale, bool darkened) {
  const std::array<Cell, kCells> layout = cells(apps, hiddenPaths, containerSize, emptyIconsVisible);
  kit::Transaction::Scope scope;
  kit::Transaction::setDisableActions(true);
  container_->setBounds(QRectF(0, 0, containerSize, containerSize));
  for (int i = 0; i < kCells; ++i) {
    const Cell& cell = layout[size_t(i)];
    kit::Layer& layer = *cells_[size_t(i)];
    layer.setFrame(cell.frame);
    layer.setOpacity(cell.opacity);
    if (!cell.app) {
      layer.setContents(QImage());
      shown_[size_t(i)] = {};
      continue;
    }
    // Drawn once at the miniature's pixel size, cut to its rounded shape (0.17 of its side).
    const QImage source = cell.app->isEmptyIcon ? EmptyIconAppearance::placeholderImage() : cell.app->icon;
    // A 19 point cell at scale 2 is drawn 38 pixels wide. The floor of 1 keeps a tiny container
    // from asking for an empty picture.
    const int pixels = std::max(1, int(std::lround(cell.frame.width() * pixelScale)));
    // QImage's cache key changes with the picture's contents, so a new icon, another pixel size or
    // a change of darkening each cause a redraw. Frame and opacity are set above regardless.
    const std::tuple<qint64, int, bool> key{source.cacheKey(), pixels, darkened};
    if (shown_[size_t(i)] == key && !layer.contents().isNull()) continue;
    shown_[size_t(i)] = key;
    layer.setContents(finishedIcon(source, pixels, 0.17 * pixels, darkened));
    layer.setContentsScale(pixelScale);
  }
}
