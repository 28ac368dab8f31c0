#pragma once
// The background image of folder tiles: a translucent rounded square, with a drop shadow on the
// light full-screen backgrounds. Every folder shares one image per shadow rule.

#include "catalogue/app_info.h"
#include "settings/settings_options.h"

#include <QImage>
#include <QSet>

// Whether folder tiles carry a shadow for these settings.
bool folderIconHasShadow(bool compactMode, BackgroundStyle style);
// The same, for the shared settings object.
bool folderIconHasShadow();

// Always renders a new 64 x 64 point image (256 x 256 pixels).
QImage makeFolderTileIcon(bool hasShadow);
// The cached image for a shadow rule; rendered on its first use. Any thread.
QImage cachedFolderIconBackground(bool hasShadow);
QImage cachedFolderIconBackground();
// The icon stored in a folder: the shared background, whatever the folder holds.
QImage makeFolderIcon(const QList<AppInfo>& apps, const QSet<QString>& excludedPaths);
