#pragma once
// The move of the open folder box between its tile and its place, as one value for the layered
// zoom, and the rule that caps the box's width. Pure; FolderDetailView fills the inputs from its
// state.

#include "folders/folder_geometry.h"
#include "folders/folder_zoom.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <optional>

// The widest the box may be; none at 150 % column distance and above (no limit).
std::optional<double> folderBoxMaxWidth(const FolderGeometrySettings& s);

// The box frame narrowed to `maxWidth` about its midpoint, top and height kept; never wider
// than the frame.
QRectF folderZoomBoxRect(const QRectF& folderBoxFrame, std::optional<double> maxWidth);

struct FolderZoomInputs {
  FolderGeometrySettings settings;
  QRectF folderBoxFrame;
  QRectF overlayBounds;
  std::optional<QPointF> gridZoomAnchor;
  double gridZoomAmount = 0;
  int currentPage = 0;
  std::optional<FolderLayoutInfo> latestFolderLayout;
  int firstPageCount = 0;  // applications on the folder's first page (0: no pages)
  std::optional<QRectF> validZoomSource;
  QRectF overlayHostGlobal;  // null: the page host has not reported a frame
  std::optional<double> mainScreenWidth;
};

FolderZoomGeometry makeFolderZoomGeometry(const FolderZoomInputs& in);
