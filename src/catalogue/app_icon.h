#pragma once
// The icon of an application bundle: its icon file (ICNS or another image format Qt reads),
// else a generic application icon. Safe on any thread.

#include <QImage>
#include <QString>
#include <optional>

QImage applicationIconAt(const QString& bundlePath);
// The icon shown for a bundle without one of its own; drawn once.
const QImage& genericApplicationIcon();
