#pragma once
// The tags of the two 1 x 1 point marker layers that bracket the main grid's layers among their
// siblings: the grid start marker just before the grid, the overlay start marker just before a
// folder shown over it without the layered zoom (the views are in folder_zoom_markers.h). The
// classic grid fade takes the grid's layers from between them by these tags.

#include "kit/layer.h"

#include <QString>

enum class FolderStartMarker { grid, overlay };

const QString& folderStartMarkerTag(FolderStartMarker kind);

// Whether `layer` is the marker of `kind`: its tag, and a frame at most 2 points each way.
bool isStartMarkerLayer(const kit::Layer& layer, FolderStartMarker kind);
