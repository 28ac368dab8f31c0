#pragma once
// Which application the desktop names for URLs of a scheme, read from its own registry: a default
// in a mimeapps.list ("x-scheme-handler/<scheme>=app.desktop" in a config folder or an
// applications folder) or an application entry whose MimeType lists "x-scheme-handler/<scheme>".
// Reads files: not on the main thread after the first frame.

#include <QIODevice>
#include <QString>
#include <QStringList>

namespace kit {

// Whether a mimeapps.list names an application for the type (any group, a non-empty value).
bool mimeappsListNamesHandler(QIODevice& list, const QString& type);
// Whether a desktop entry's MimeType line lists the type.
bool desktopEntryDeclaresType(QIODevice& entry, const QString& type);

// "file", "http" and "https" always have a handler; any other scheme when a mimeapps.list of
// `configFolders` or `applicationFolders`, or an entry below `applicationFolders`, names one.
bool desktopHasURLHandler(const QString& scheme, const QStringList& configFolders,
                          const QStringList& applicationFolders);

}  // namespace kit
