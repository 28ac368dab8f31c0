#include "folders/folder_zoom_geometry.h"

#include "folders/folder_detail_view.h"
#include "folders/folder_first_click.h"
#include "kit/backend.h"
#include "kit/screens.h"
#include "settings/settings_manager.h"

#include <algorithm>

std::optional<double> folderBoxMaxWidth(const FolderGeometrySettings& s) {
  const int p = s.normalModeFolderColumnsDistancePercent;
  if (p >= 150) return std::nullopt;
  const bool launcherSize = launchpadStyleFolderSizeActive(s);
  const double wide = launcherSize ? 1300.0 : 1280.0;
  const double base = launcherSize ? 1235.0 : 1195.0;
  return base + (wide - base) * static_cast<double>(p - 100) / 50.0;
}

QRectF folderZoomBoxRect(const QRectF& folderBoxFrame, std::optional<double> maxWidth) {
  const double frameWidth = folderBoxFrame.width();
  const double w = std::min(maxWidth.value_or(frameWidth), frameWidth);
  return QRectF(folderBoxFrame.center().x() - w / 2, folderBoxFrame.top(), w, folderBoxFrame.height());
}

FolderZoomGeometry makeFolderZoomGeometry(const FolderZoomInputs& in) {
  const FolderGeometrySettings& s = in.settings;
  FolderZoomGeometry g;
  if (in.latestFolderLayout) {
    g.folderIconSize = in.latestFolderLayout->iconSize;
  } else {
    // Before the first layout the box's likely width stands in for it.
    const bool launcherSize = launchpadStyleFolderSizeActive(s);
    double limit = launcherSize ? 1300.0 : 1280.0;
    if (in.mainScreenWidth) limit = std::min(limit, *in.mainScreenWidth);
    const double cell = (limit - (launcherSize ? 50.0 : 90.0) - 6.0 * folderGridSpacing(s).spacing) / 7.0;
    g.folderIconSize = folderIconSize(cell, s);
  }
  g.boxFrame = folderZoomBoxRect(in.folderBoxFrame, folderBoxMaxWidth(s));

  const bool startsFromTile = in.validZoomSource && in.validZoomSource->width() > 1;
  const QRectF& host = in.overlayHostGlobal;
  if (startsFromTile && in.currentPage == 0 && in.latestFolderLayout && !host.isNull() &&
      in.folderBoxFrame.adjusted(-4, -4, 4, 4).contains(host.topLeft()) && in.firstPageCount > 0) {
    const FolderLayoutInfo& f = *in.latestFolderLayout;
    const double xStep = f.cellWidth + f.columnSpacing;
    const double yStep = f.rowHeight + f.spacing;
    const int n = std::min(in.firstPageCount, 9);
    for (int i = 0; i < n; ++i) {
      g.previewCells << QRectF(host.left() + (i % 7) * xStep, host.top() + (i / 7) * yStep, f.cellWidth, f.rowHeight);
    }
  }

  g.gridAnchor = in.gridZoomAnchor.value_or(in.overlayBounds.center());
  g.tileFrame = in.validZoomSource ? *in.validZoomSource : QRectF(g.boxFrame.center(), QSizeF(0, 0));
  g.gridScale = 1 - in.gridZoomAmount;
  g.boxCornerRadius = s.compactMode ? 20 : 34;
  g.collapsedBoxScale = in.validZoomSource ? 0.11 : 0.8;
  g.startsFromTile = in.validZoomSource.has_value();
  return g;
}

QRectF FolderDetailView::zoomBoxRect() const {
  return folderZoomBoxRect(folderBoxFrame, folderBoxMaxWidth(FolderGeometrySettings::from(settings())));
}

FolderZoomGeometry FolderDetailView::makeZoomGeometry() const {
  FolderZoomInputs in;
  in.settings = FolderGeometrySettings::from(settings());
  in.folderBoxFrame = folderBoxFrame;
  in.overlayBounds = overlayBounds;
  in.gridZoomAnchor = gridZoomAnchor;
  in.gridZoomAmount = gridZoomAmount;
  in.currentPage = currentPage;
  in.latestFolderLayout = latestFolderLayout;
  in.firstPageCount = cachedPages.isEmpty() ? 0 : static_cast<int>(cachedPages.first().size());
  in.validZoomSource = validZoomSource();
  in.overlayHostGlobal = services().overlayHostGlobal ? services().overlayHostGlobal() : QRectF();
  if (const auto screen = kit::backend().screens().mainScreen()) in.mainScreenWidth = screen->frame.width();
  return makeFolderZoomGeometry(in);
}

void FolderDetailView::publishFirstClickBoxFrame() const {
  if (settings().compactMode()) return;
  FolderFirstClick::shared().boxFrame = zoomBoxRect();
}
