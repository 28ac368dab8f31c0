#pragma once
// The open folder box's tint for a background style and appearance, and whether a folder tile's
// frame can anchor the box's zoom. Pure; FolderDetailView asks with its settings and state.

#include "settings/settings_options.h"

#include <QColor>
#include <QRectF>
#include <optional>

// Over the blurred and picture backgrounds the box is a clearly visible light pane; elsewhere,
// and always in the compact window, only a faint veil.
QColor folderBoxTint(bool compactMode, BackgroundStyle style, bool darkAppearance);

// The tile frame when it can anchor a zoom: wider and taller than 1 point, the box laid out, the
// overlay laid out and the tile at least partly inside it; else none.
std::optional<QRectF> validZoomSource(const std::optional<QRectF>& sourceFrame, const QRectF& folderBoxFrame,
                                      const QRectF& overlayBounds);
