#pragma once
// The desktop's own applications (desktop entries) as tile records, beside the bundles: the
// record's path is the entry file, its identifier the desktop-file ID without ".desktop".

#include "catalogue/app_info.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace kit {
struct Paths;
}

// Whether a tile's path is a desktop entry rather than a bundle.
bool isDesktopEntryPath(const QString& path);
// Whether the entry lies in the user's own applications folder (removable), not a system one.
bool isUserDesktopEntry(const QString& path, const kit::Paths& paths);

// The desktop-file ID of an entry without ".desktop" ("kde-konsole" for .../applications/kde/konsole.desktop).
QString desktopEntryIdentifier(const QString& path, const kit::Paths& paths);

// Records of every entry the desktop's menu shows, icons read in parallel. Safe on any thread.
// `walked`, when given, receives the folders read (kit::findDesktopEntryFiles).
QList<AppInfo> desktopEntryApps(const kit::Paths& paths, const RecordImageSources& images,
                                QStringList* walked = nullptr);

// The entry's icon at most `pixels` wide and high, from the theme's image for a drawing of
// `drawn` pixels (0: `pixels`); the generic application icon, with one log line, when the entry
// names none that can be found and read.
QImage desktopEntryIcon(const QString& entryPath, int pixels, int drawn = 0);
