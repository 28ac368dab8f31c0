/*
 * Maps symbol names to icon names of the desktop's theme and draws line glyphs of its own with
 * QPainter. Each glyph is a function kept in a table under its symbol's name; it draws in a unit
 * square through a Pen, which carries the painter, the colour and the line width.
 * drawSymbolGlyph() finds the function, moves and scales the painter so that the square lands in
 * the target rectangle, and runs it. Icon images come from the backend's window server, and a
 * symbol counts as present when either source has it.
 */
#include "kit/symbols.h"

#include "kit/backend.h"
#include "kit/window_server.h"

#include <QFont>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <algorithm>
#include <functional>

namespace kit {

// --- The theme's icons

QStringList themeIconNamesForSymbol(const QString& symbolName) {
  // The order within a list matters, as the first name is the preferred one: "trash" gives
  // "user-trash" before "edit-delete". A symbol without an entry gets an empty list from value().
  static const QHash<QString, QStringList> table = {
      {QStringLiteral("square.and.pencil"), {QStringLiteral("document-edit")}},
      {QStringLiteral("arrow.right"), {QStringLiteral("go-next")}},
      {QStringLiteral("arrow.left"), {QStringLiteral("go-previous")}},
      {QStringLiteral("xmark.circle"), {QStringLiteral("list-remove")}},
      {QStringLiteral("folder.badge.plus"), {QStringLiteral("folder-new")}},
      {QStringLiteral("plus.circle"), {QStringLiteral("list-add")}},
      {QStringLiteral("eye.slash"), {QStringLiteral("view-hidden"), QStringLiteral("view-conceal")}},
      {QStringLiteral("character.cursor.ibeam"), {QStringLiteral("edit-rename")}},
      {QStringLiteral("trash"), {QStringLiteral("user-trash"), QStringLiteral("edit-delete")}},
      {QStringLiteral("pin"), {QStringLiteral("window-pin")}},
      {QStringLiteral("pin.slash"), {QStringLiteral("window-unpin")}},
      {QStringLiteral("star"), {QStringLiteral("starred")}},
      {QStringLiteral("star.slash"), {QStringLiteral("non-starred")}},
      {QStringLiteral("finder"), {QStringLiteral("system-file-manager")}},
      {QStringLiteral("info.circle"), {QStringLiteral("dialog-information")}},
      {QStringLiteral("eye"), {QStringLiteral("view-preview"), QStringLiteral("view-reveal")}},
      {QStringLiteral("ellipsis.circle"), {QStringLiteral("view-more-horizontal"), QStringLiteral("view-more"),
                                            QStringLiteral("overflow-menu")}},
      // "arrow.forward.folder" (move to another folder) has no icon of that meaning in the
      // freedesktop icon names or the common themes.
  };
  return table.value(symbolName);
}

// --- Our glyphs

namespace {

// Draws in a unit square (0…1 on both axes) with a pen and a fill of the glyph's colour.
struct Pen {
  QPainter& p;
  QColor color;
  double width;  // in units of the square

  void stroke(const QPainterPath& path) {
    // The helpers that draw paths set both pen and brush, because the painter still holds whatever
    // the previous step of the glyph left there.
    p.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
  }
  void fill(const QPainterPath& path, const QColor& with) {
    // Without a pen the shape keeps its exact size; an outline would widen it by half the line
    // width on every side.
    p.setPen(Qt::NoPen);
    p.setBrush(with);
    p.drawPath(path);
  }
  void fill(const QPainterPath& path) { fill(path, color); }
  void line(double x1, double y1, double x2, double y2) {
    QPainterPath path(QPointF(x1, y1));
    path.lineTo(x2, y2);
    stroke(path);
  }
  void polyline(std::initializer_list<QPointF> points) {
    // The first point is read unconditionally, so the list must not be empty.
    QPainterPath path(*points.begin());
    for (auto it = points.begin() + 1; it != points.end(); ++it) path.lineTo(*it);
    stroke(path);
  }
  static QPainterPath rounded(double x, double y, double w, double h, double r) {
    QPainterPath path;
    path.addRoundedRect(QRectF(x, y, w, h), r, r);
    return path;
  }
  static QPainterPath circle(double cx, double cy, double r) {
    QPainterPath path;
    path.addEllipse(QPointF(cx, cy), r, r);
    return path;
  }
  // A check mark in the box (x, y, side).
  void check(double x, double y, double side, const QColor& c) {
    // The corners are fractions of the box. For the box (0.1, 0.1, 0.8) the mark runs from (0.292,
    // 0.516) down to (0.436, 0.66) and up to (0.708, 0.34). The colour is a parameter so that the
    // mark can stand out on a shape filled with the glyph's own colour.
    QPainterPath path(QPointF(x + side * 0.24, y + side * 0.52));
    path.lineTo(x + side * 0.42, y + side * 0.70);
    path.lineTo(x + side * 0.76, y + side * 0.30);
    p.setPen(QPen(c, width * 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
  }
  void cross(double cx, double cy, double arm, const QColor& c) {
    p.setPen(QPen(c, width, Qt::SolidLine, Qt::RoundCap));
    // `arm` is measured along each axis from the centre, so the cross spans twice that: an arm of
    // 0.18 around 0.5 reaches from 0.32 to 0.68.
    p.drawLine(QPointF(cx - arm, cy - arm), QPointF(cx + arm, cy + arm));
    p.drawLine(QPointF(cx - arm, cy + arm), QPointF(cx + arm, cy - arm));
  }
  // An arrow from (x1, y1) to (x2, y2) with its head at the end.
  void arrow(double x1, double y1, double x2, double y2) {
    line(x1, y1, x2, y2);
    // The two strokes of the head run back from the tip, 0.6 radians (about 34 degrees) to either
    // side of the shaft. For an arrow straight down to (0.5, 0.66) they end near (0.376, 0.478)
    // and (0.624, 0.478). Their length is fixed at 0.22, however long the shaft is.
    const double angle = std::atan2(y2 - y1, x2 - x1);
    const double head = 0.22;
    polyline({QPointF(x2 - head * std::cos(angle - 0.6), y2 - head * std::sin(angle - 0.6)), QPointF(x2, y2),
              QPointF(x2 - head * std::cos(angle + 0.6), y2 - head * std::sin(angle + 0.6))});
  }
  // A three-quarter circle turning clockwise (or not) with its head at the open end.
  void turn(bool clockwise) {
    QPainterPath path;
    const QRectF ring(0.18, 0.18, 0.64, 0.64);
    // Qt counts arc angles counterclockwise from three o'clock, so a clockwise turn needs a
    // negative sweep. It goes from 120 by -300 degrees to -180, the leftmost point (0.18, 0.5);
    // the other turn goes from 60 to 360, the rightmost point (0.82, 0.5). Both leave a gap of 60
    // degrees.
    path.arcMoveTo(ring, clockwise ? 120 : 60);
    path.arcTo(ring, clockwise ? 120 : 60, clockwise ? -300 : 300);
    stroke(path);
    const QPointF end = path.currentPosition();
    // The two turns mirror each other, so flipping the sign of the horizontal offsets gives the
    // head of the other one.
    const double dir = clockwise ? 1 : -1;
    polyline({end + QPointF(-0.16 * dir, -0.02), end, end + QPointF(-0.02 * dir, 0.16)});
  }
  // The stand reaches 0.1 below the given rectangle, so callers must leave that room: with y 0.16
  // and h 0.56 the screen ends at 0.72 and the foot lies at 0.82.
  void display(double x, double y, double w, double h) {
    stroke(rounded(x, y, w, h, 0.05));
    line(x + w / 2, y + h, x + w / 2, y + h + 0.1);
    line(x + w / 2 - 0.14, y + h + 0.1, x + w / 2 + 0.14, y + h + 0.1);
  }
};

using Glyph = std::function<void(Pen&)>;

// The table is built once, on the first call, and not changed afterwards, so references and
// iterators into it stay valid. All coordinates are in the unit square, with y growing downwards.
const QHash<QString, Glyph>& glyphs() {
  static const QHash<QString, Glyph> table = {
      {QStringLiteral("square"), [](Pen& g) { g.stroke(Pen::rounded(0.1, 0.1, 0.8, 0.8, 0.15)); }},
      {QStringLiteral("checkmark.square.fill"),
       [](Pen& g) {
         g.fill(Pen::rounded(0.1, 0.1, 0.8, 0.8, 0.15));
         g.check(0.1, 0.1, 0.8, Qt::white);
       }},
      {QStringLiteral("checkmark"), [](Pen& g) { g.check(0, 0, 1, g.color); }},
      {QStringLiteral("checkmark.circle.fill"),
       [](Pen& g) {
         g.fill(Pen::circle(0.5, 0.5, 0.45));
         g.check(0.1, 0.1, 0.8, Qt::white);
       }},
      {QStringLiteral("checkmark.seal.fill"),
       [](Pen& g) {
         QPainterPath seal;
         for (int i = 0; i < 24; ++i) {
           // The 24 corners lie 15 degrees apart and alternate between the radii 0.47 and 0.4,
           // which makes a star of twelve shallow points. The first corner, at angle 0, is (0.97,
           // 0.5).
           const double a = M_PI * i / 12, r = i % 2 ? 0.4 : 0.47;
           const QPointF at(0.5 + r * std::cos(a), 0.5 + r * std::sin(a));
           i ? seal.lineTo(at) : seal.moveTo(at);
         }
         seal.closeSubpath();
         g.fill(seal);
         g.check(0.12, 0.12, 0.76, Qt::white);
       }},
      {QStringLiteral("chevron.right"), [](Pen& g) { g.polyline({{0.36, 0.2}, {0.66, 0.5}, {0.36, 0.8}}); }},
      {QStringLiteral("chevron.down"), [](Pen& g) { g.polyline({{0.2, 0.36}, {0.5, 0.66}, {0.8, 0.36}}); }},
      {QStringLiteral("chevron.up"), [](Pen& g) { g.polyline({{0.2, 0.64}, {0.5, 0.34}, {0.8, 0.64}}); }},
      {QStringLiteral("plus"),
       [](Pen& g) {
         g.line(0.2, 0.5, 0.8, 0.5);
         g.line(0.5, 0.2, 0.5, 0.8);
       }},
      {QStringLiteral("minus"), [](Pen& g) { g.line(0.2, 0.5, 0.8, 0.5); }},
      {QStringLiteral("magnifyingglass"),
       [](Pen& g) {
         g.stroke(Pen::circle(0.395, 0.395, 0.275));
         g.line(0.595, 0.595, 0.9, 0.9);
       }},
      {QStringLiteral("xmark.circle.fill"),
       [](Pen& g) {
         g.fill(Pen::circle(0.5, 0.5, 0.45));
         g.cross(0.5, 0.5, 0.18, Qt::white);
       }},
      {QStringLiteral("xmark.circle"),
       [](Pen& g) {
         g.stroke(Pen::circle(0.5, 0.5, 0.42));
         g.cross(0.5, 0.5, 0.16, g.color);
       }},
      {QStringLiteral("trash"),
       [](Pen& g) {
         g.line(0.15, 0.25, 0.85, 0.25);
         g.line(0.38, 0.12, 0.62, 0.12);
         g.polyline({{0.25, 0.25}, {0.3, 0.9}, {0.7, 0.9}, {0.75, 0.25}});
       }},
      {QStringLiteral("square.and.pencil"),
       [](Pen& g) {
         g.stroke(Pen::rounded(0.1, 0.2, 0.65, 0.65, 0.1));
         g.line(0.42, 0.55, 0.92, 0.08);
       }},
      {QStringLiteral("folder"),
       [](Pen& g) {
         QPainterPath path(QPointF(0.08, 0.25));
         path.lineTo(0.38, 0.25);
         path.lineTo(0.46, 0.33);
         path.lineTo(0.92, 0.33);
         path.lineTo(0.92, 0.82);
         path.lineTo(0.08, 0.82);
         path.closeSubpath();
         g.stroke(path);
       }},
      {QStringLiteral("folder.badge.plus"),
       [](Pen& g) {
         // Runs the plain folder's glyph with the same Pen and adds the plus on top. The "folder"
         // entry must stay in the table: without it value() would return an empty function, and
         // calling that throws.
         glyphs().value(QStringLiteral("folder"))(g);
         g.line(0.36, 0.58, 0.64, 0.58);
         g.line(0.5, 0.44, 0.5, 0.72);
       }},
      {QStringLiteral("paintbrush"),
       [](Pen& g) {
         g.line(0.88, 0.12, 0.45, 0.55);
         QPainterPath tip(QPointF(0.45, 0.5));
         tip.cubicTo(0.3, 0.45, 0.2, 0.6, 0.22, 0.72);
         tip.cubicTo(0.22, 0.82, 0.16, 0.86, 0.1, 0.9);
         tip.cubicTo(0.3, 0.92, 0.5, 0.85, 0.52, 0.6);
         tip.closeSubpath();
         g.fill(tip);
       }},
      {QStringLiteral("command"),
       [](Pen& g) {
         QPainterPath path;
         const double a = 0.36, b = 0.64, r = 0.13;
         // The ring centres come out at 0.23 and 0.77 on both axes, so with the radius 0.13 the
         // whole sign spans 0.1 to 0.9.
         for (const QPointF c : {QPointF(a - r, a - r), QPointF(b + r, a - r), QPointF(b + r, b + r), QPointF(a - r, b + r)}) {
           path.addEllipse(c, r, r);
         }
         path.addRect(QRectF(a, a, b - a, b - a));
         g.stroke(path);
       }},
      {QStringLiteral("square.grid.4x3.fill"),
       [](Pen& g) {
         for (int row = 0; row < 3; ++row) {
           for (int col = 0; col < 4; ++col) {
             // Cells of 0.17 repeat every 0.23, which leaves gaps of 0.06. The last column starts
             // at 0.75 and ends at 0.92; the last row starts at 0.64 and ends at 0.81.
             g.fill(Pen::rounded(0.06 + col * 0.23, 0.18 + row * 0.23, 0.17, 0.17, 0.03));
           }
         }
       }},
      {QStringLiteral("app"), [](Pen& g) { g.stroke(Pen::rounded(0.12, 0.12, 0.76, 0.76, 0.2)); }},
      {QStringLiteral("app.dashed"),
       [](Pen& g) {
         // Sets its own pen, since stroke() always draws a solid line. Dash lengths count in pen
         // widths, and flat caps keep the gaps at the full 1.6; round caps would reach half a
         // width into each gap from both ends.
         QPen pen(g.color, g.width, Qt::DashLine, Qt::FlatCap, Qt::RoundJoin);
         pen.setDashPattern({1.6, 1.6});
         g.p.setPen(pen);
         g.p.setBrush(Qt::NoBrush);
         g.p.drawPath(Pen::rounded(0.12, 0.12, 0.76, 0.76, 0.2));
       }},
      {QStringLiteral("plus.app"),
       [](Pen& g) {
         g.stroke(Pen::rounded(0.12, 0.12, 0.76, 0.76, 0.2));
         g.line(0.32, 0.5, 0.68, 0.5);
         g.line(0.5, 0.32, 0.5, 0.68);
       }},
      {QStringLiteral("globe"),
       [](Pen& g) {
         g.stroke(Pen::circle(0.5, 0.5, 0.42));
         QPainterPath meridian;
         meridian.addEllipse(QRectF(0.32, 0.08, 0.36, 0.84));
         g.stroke(meridian);
         g.line(0.08, 0.5, 0.92, 0.5);
         g.line(0.16, 0.3, 0.84, 0.3);
         g.line(0.16, 0.7, 0.84, 0.7);
       }},
      {QStringLiteral("square.and.arrow.down.on.square"),
       [](Pen& g) {
         // The outline stays open at the top between 0.34 and 0.66, where the arrow's shaft at 0.5
         // passes into the box.
         g.polyline({{0.34, 0.36}, {0.2, 0.36}, {0.2, 0.9}, {0.8, 0.9}, {0.8, 0.36}, {0.66, 0.36}});
         g.arrow(0.5, 0.08, 0.5, 0.66);
       }},
      {QStringLiteral("display"), [](Pen& g) { g.display(0.08, 0.16, 0.84, 0.56); }},
      {QStringLiteral("display.2"),
       [](Pen& g) {
         // The rear screen comes without a stand. Neither screen is filled, so both outlines stay
         // visible where they overlap.
         g.stroke(Pen::rounded(0.3, 0.1, 0.62, 0.42, 0.05));
         g.display(0.08, 0.3, 0.62, 0.42);
       }},
      {QStringLiteral("dot.scope.display"),
       [](Pen& g) {
         g.display(0.08, 0.16, 0.84, 0.56);
         // The dot sits at the middle of the screen: 0.16 + 0.56 / 2 = 0.44.
         g.fill(Pen::circle(0.5, 0.44, 0.08));
       }},
      {QStringLiteral("wrench.adjustable"),
       [](Pen& g) {
         g.line(0.14, 0.86, 0.56, 0.44);
         QPainterPath jaw;
         // The arc runs counterclockwise from 200 to 450 degrees, that is from the left through
         // the bottom and the right to the top, so the jaw opens to the upper left. The handle's
         // end at (0.56, 0.44) meets the ring at its lower left.
         jaw.arcMoveTo(QRectF(0.5, 0.1, 0.4, 0.4), 200);
         jaw.arcTo(QRectF(0.5, 0.1, 0.4, 0.4), 200, 250);
         g.stroke(jaw);
       }},
      {QStringLiteral("arrow.clockwise"), [](Pen& g) { g.turn(true); }},
      {QStringLiteral("arrow.counterclockwise"), [](Pen& g) { g.turn(false); }},
      {QStringLiteral("arrow.down.circle"),
       [](Pen& g) {
         g.stroke(Pen::circle(0.5, 0.5, 0.42));
         g.arrow(0.5, 0.26, 0.5, 0.74);
       }},
      {QStringLiteral("arrow.down.left"), [](Pen& g) { g.arrow(0.8, 0.2, 0.22, 0.78); }},
      {QStringLiteral("arrow.down.right"), [](Pen& g) { g.arrow(0.2, 0.2, 0.78, 0.78); }},
      {QStringLiteral("arrow.up.left"), [](Pen& g) { g.arrow(0.8, 0.8, 0.22, 0.22); }},
      {QStringLiteral("arrow.up.right"), [](Pen& g) { g.arrow(0.2, 0.8, 0.78, 0.22); }},
      {QStringLiteral("hand.pinch"),
       [](Pen& g) {
         QPainterPath thumb(QPointF(0.3, 0.92));
         thumb.cubicTo(0.2, 0.7, 0.2, 0.55, 0.42, 0.46);
         g.stroke(thumb);
         QPainterPath finger(QPointF(0.7, 0.92));
         finger.cubicTo(0.75, 0.6, 0.7, 0.3, 0.48, 0.1);
         g.stroke(finger);
         g.line(0.42, 0.46, 0.52, 0.36);
       }},
      {QStringLiteral("photo"),
       [](Pen& g) {
         g.stroke(Pen::rounded(0.08, 0.16, 0.84, 0.68, 0.08));
         g.polyline({{0.14, 0.78}, {0.4, 0.48}, {0.58, 0.66}, {0.7, 0.56}, {0.86, 0.74}});
         g.fill(Pen::circle(0.68, 0.34, 0.07));
       }},
      {QStringLiteral("slider.horizontal.3"),
       [](Pen& g) {
         const double knobs[] = {0.66, 0.34, 0.56};
         for (int i = 0; i < 3; ++i) {
           // The three tracks lie at 0.22, 0.5 and 0.78, each with a knob at its own position from
           // the array.
           const double y = 0.22 + i * 0.28;
           g.line(0.1, y, 0.9, y);
           g.fill(Pen::circle(knobs[i], y, 0.09));
         }
       }},
      {QStringLiteral("textformat.abc"),
       [](Pen& g) {
         QFont font;
         font.setPixelSize(64);
         font.setBold(true);
         g.p.save();
         // A font's pixel size is a whole number, which cannot express a fraction of the unit
         // square. The text is therefore laid out in a square of 100 units and scaled down, so 64
         // pixels become 0.64 of the side. Save and restore keep this scale from the rest of the
         // drawing.
         g.p.scale(1.0 / 100, 1.0 / 100);
         g.p.setFont(font);
         g.p.setPen(g.color);
         g.p.drawText(QRectF(0, 0, 100, 100), Qt::AlignCenter, QStringLiteral("abc"));
         g.p.restore();
       }},
      {QStringLiteral("progress.indicator"),
       [](Pen& g) {
         for (int i = 0; i < 8; ++i) {
           const double a = M_PI * i / 4;
           QColor c = g.color;
           // Eight spokes stand 45 degrees apart, starting at the right and going clockwise. Their
           // opacity rises from 0.3 for the first through 0.6 for the fourth to 1 for the last,
           // multiplied by the colour's own alpha.
           c.setAlphaF(c.alphaF() * (0.3 + 0.7 * i / 7));
           g.p.setPen(QPen(c, g.width * 1.2, Qt::SolidLine, Qt::RoundCap));
           g.p.drawLine(QPointF(0.5 + 0.22 * std::cos(a), 0.5 + 0.22 * std::sin(a)),
                        QPointF(0.5 + 0.42 * std::cos(a), 0.5 + 0.42 * std::sin(a)));
         }
       }},
  };
  return table;
}

}  // namespace

bool hasSymbolGlyph(const QString& symbolName) { return glyphs().contains(symbolName); }

bool drawSymbolGlyph(QPainter& painter, const QString& symbolName, const QRectF& rect, const QColor& color) {
  const auto it = glyphs().constFind(symbolName);
  if (it == glyphs().cend()) return false;
  const double side = std::min(rect.width(), rect.height());
  // The symbol is known, so the answer is still true although nothing can be drawn; going on would
  // divide by zero when the line width is worked out.
  if (side <= 0) return true;
  // The glyphs change the pen, the brush and other state freely; this pair gives the caller's
  // painter back as it was.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // Centres the largest square that fits. In a rectangle of 40 by 20 at the origin the side is 20
  // and the square starts at (10, 0).
  painter.translate(rect.center().x() - side / 2, rect.center().y() - side / 2);
  painter.scale(side, side);
  // The line is an eleventh of the side but at least 1.2 units thick before the division turns it
  // into a fraction. A side of 22 gives 2 / 22, about 0.09; a side of 10 gives 1.2 / 10 = 0.12, so
  // small glyphs get relatively heavier lines.
  Pen pen{painter, color, std::max(1.2, side / 11) / side};
  (*it)(pen);
  painter.restore();
  return true;
}

QImage symbolImage(const QString& symbolName, int side) {
  // Without a backend there is no window server to ask, so the answer is a null image, which
  // hasSymbol() takes as no icon.
  if (!hasBackend()) return {};
  return backend().windowServer().symbolImage(symbolName, side);
}

bool hasSymbol(const QString& symbolName) {
  if (symbolName.isEmpty()) return false;
  // The glyph table is asked first, so an image is requested only for symbols without a glyph, and
  // then just to see whether one comes back.
  return hasSymbolGlyph(symbolName) || !symbolImage(symbolName, 16).isNull();
}

}  // namespace kit
