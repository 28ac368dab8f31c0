#pragma once
// The search bar's own drawings: text rendered once into cached bitmaps, the backgrounds of the
// capsule and of the drawn box, the magnifier and the clear cross. Drawn by the program itself,
// so they show without an icon theme. Main thread only.

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QPainter;

class LaunchpadPlainTextRenderer {
 public:
  struct Key {
    QString text;
    QString fontName;
    double fontSize = 0;
    QColor color;
    double scale = 1;
    bool operator==(const Key&) const = default;
  };
  struct Rendered {
    QImage image;
    QSizeF size;      // points
    double baseline;  // points from the bitmap's top to the text's baseline
  };

  // The text in the font and colour at the display scale, from the cache when it holds it. A new
  // rendering that finds more than 200 entries empties the cache first.
  static Rendered render(const QString& text, const QFont& font, const QColor& color, double scale);
  static int cacheSize();
  static void clearCache();
};

size_t qHash(const LaunchpadPlainTextRenderer::Key& key, size_t seed = 0);

namespace SearchChromeDrawing {

// The capsule's font (14 points) and ink (a dark grey), made once.
const QFont& defaultFont();
QColor defaultInk();

// A capsule filled faintly and edged by a 1-point inner border; dark ink for a light background.
void drawCapsuleBackground(QPainter& painter, QSizeF size, bool usesDarkChrome);
// The drawn box: a ring of 1 point (scaled vertically with the height / 22) and a faint fill.
void drawLaunchpadFieldBackground(QPainter& painter, QSizeF size, bool usesDarkChrome);
// The 12-point magnifier with its top left at `origin`.
void drawLoupe(QPainter& painter, QPointF origin, const QColor& color);
// A filled disc with a cross cut out of it (what lies behind shows through the cross).
void drawClearGlyph(QPainter& painter, const QRectF& disc, const QColor& ink);

}  // namespace SearchChromeDrawing
