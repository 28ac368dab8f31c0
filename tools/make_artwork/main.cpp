// Draws the artwork of the About and onboarding windows and of the trackpad guide into a folder
// (the build puts it in Resources/ beside the program): the program's icon "AppIcon.icns" and its
// 22 variants, the key caps "CommandKey.png", "CommaKey.png" and "OptionKey.png", the two grid
// pictures "Grid full screen.jpg" and "Grid compact mode.jpg", the trackpad pictures
// "TrackpadSupportLight.png" and "TrackpadSupportDark.png", and the three short looping videos
// "Gestures-video-short.mp4", "Drag-and-drop.mp4" and "Moving-to-Dock.mp4", whose frames are drawn
// here and encoded to MPEG-4 by ffmpeg (left out, with a note, when ffmpeg is missing).
// Everything is drawn here, so the artwork is the program's own and the same on every build.
//
// make_artwork <folder>

#include "drawn_files/drawn_files.h"
#include "make_sample_apps/app_icon.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QRadialGradient>
#include <QStandardPaths>
#include <cmath>
#include <cstdio>
#include <functional>

namespace {

// --- Icons -----------------------------------------------------------------------------------------------

enum class Shape { squircle, boxed, circle, roundedSquare };
// How drawIcon() uses a variant's two colours: as they are, darkened, or made partly transparent
// for the two clear tones.
enum class Tone { standard, dark, clearLight, clearDark };

// One icon file to draw. `name` becomes the file name without its suffix; `top` and `bottom` are
// the ends of the plate's gradient in the standard tone and the source of the other tones'
// colours.
struct IconVariant {
  const char* name;
  Shape shape;
  Tone tone;
  QColor top;
  QColor bottom;
};

// The corner radius is a share of the width, so an icon keeps its form at every size: at 512
// pixels the plate is 409.6 wide and a squircle's corners have a radius of about 92. drawIcon()
// also calls this with enlarged rectangles for the shadow.
QPainterPath iconOutline(Shape shape, const QRectF& r) {
  QPainterPath path;
  switch (shape) {
    case Shape::circle: path.addEllipse(r); break;
    case Shape::boxed: path.addRoundedRect(r, r.width() * 0.12, r.width() * 0.12); break;
    case Shape::roundedSquare: path.addRoundedRect(r, r.width() * 0.18, r.width() * 0.18); break;
    case Shape::squircle: path.addRoundedRect(r, r.width() * 0.225, r.width() * 0.225); break;
  }
  return path;
}

// A rounded plate with a 3 x 3 grid of small tiles, the launcher's own picture.
QImage drawIcon(const IconVariant& v, int side) {
  QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined pixels, so the area around the plate has to be cleared.
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const double s = side;
  const QRectF plate(s * 0.1, s * 0.1, s * 0.8, s * 0.8);
  const QPainterPath outline = iconOutline(v.shape, plate);
  QColor top = v.top;
  QColor bottom = v.bottom;
  // darker(300) divides the brightness by 3 and darker(600) by 6. The clear tones set alpha values
  // below 255, so whatever lies behind the icon shows through the plate.
  switch (v.tone) {
    case Tone::standard: break;
    // The other tones keep a trace of the family's colour.
    case Tone::dark: top = v.bottom.darker(300); bottom = v.bottom.darker(600); break;
    case Tone::clearLight: top = QColor(255, 255, 255, 170); bottom = v.top.lighter(150); bottom.setAlpha(150); break;
    case Tone::clearDark: top = v.bottom.darker(250); top.setAlpha(190); bottom = QColor(20, 22, 26, 170); break;
  }
  // A soft shadow under the plate.
  for (int i = 6; i > 0; --i) {
    // Six faint outlines, the largest first, each less enlarged and less shifted than the one
    // before. Where all overlap they add up to about 13 % black, and towards the outside fewer
    // overlap, which gives the soft edge. The enlargement is in pixels, the shift a share of the
    // side.
    p.fillPath(iconOutline(v.shape, plate.translated(0, s * 0.004 * i).adjusted(-i, -i, i, i)),
               QColor(0, 0, 0, 6));
  }
  QLinearGradient fill(plate.topLeft(), plate.bottomLeft());
  fill.setColorAt(0, top);
  fill.setColorAt(1, bottom);
  p.fillPath(outline, fill);
  // The sheen is filled as a rectangle, so the clip keeps it inside the rounded plate. restore()
  // has to drop the clip again before the rim is drawn, or the outer half of that line would be
  // cut off.
  p.save();
  p.setClipPath(outline);
  // Ends at the centre of the plate; beyond it the last, fully transparent colour continues, so
  // the lower right half gets no sheen.
  QLinearGradient sheen(plate.topLeft(), plate.center());
  sheen.setColorAt(0, QColor(255, 255, 255, 70));
  sheen.setColorAt(1, QColor(255, 255, 255, 0));
  p.fillRect(plate, sheen);
  p.restore();
  // The grid: tinted tiles on the dark and clear tones, white ones otherwise.
  const double cell = plate.width() * 0.2;
  const double gap = plate.width() * 0.07;
  // Three tiles and two gaps take 3 * 0.2 + 2 * 0.07 = 0.74 of the plate and leave 0.13 on either
  // side. One origin serves for x and y because the plate is a square with equal margins.
  const double origin = plate.center().x() - (3 * cell + 2 * gap) / 2;
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      const QRectF tile(origin + col * (cell + gap), origin + row * (cell + gap), cell, cell);
      QColor color = QColor(255, 255, 255, 235);
      if (v.tone != Tone::standard) {
        // Each tile moves the hue on by 0.06 from the family's colour. Adding 1 keeps the sum from
        // going below zero for a pure grey, whose hueF() is -1, and fmod() wraps it: the purple
        // family starts near 0.75, so its tile 8 comes to 1.23 and uses 0.23.
        color = QColor::fromHsvF(std::fmod(v.top.hueF() + 0.06 * (row * 3 + col) + 1.0, 1.0), 0.6, 0.95);
      }
      p.setPen(Qt::NoPen);
      p.setBrush(color);
      p.drawRoundedRect(tile, cell * 0.28, cell * 0.28);
    }
  }
  // The last tile's brush is still set, and drawPath() would fill the whole plate with it and
  // cover the grid.
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(v.tone == Tone::clearLight ? QColor(255, 255, 255, 220) : QColor(255, 255, 255, 60), s * 0.006));
  p.drawPath(outline);
  return image;
}

// The list main() works through, one file for each entry. The names must differ, since a second
// entry with the same name would overwrite the first one's file. The colour pairs are shared
// within a family, so a change to one recolours all of its tones.
QList<IconVariant> iconVariants() {
  const QColor blueTop(92, 170, 255), blueBottom(24, 92, 222);
  const QColor tealTop(80, 220, 210), tealBottom(20, 130, 170);
  const QColor orangeTop(255, 176, 80), orangeBottom(226, 84, 40);
  const QColor purpleTop(190, 130, 255), purpleBottom(98, 52, 200);
  const QColor graphiteTop(150, 156, 168), graphiteBottom(70, 74, 84);
  const QColor greenTop(120, 226, 120), greenBottom(30, 150, 80);
  return {
      {"AppIcon", Shape::squircle, Tone::standard, blueTop, blueBottom},
      {"Icon7-Launchpad-Sequoia", Shape::roundedSquare, Tone::standard, graphiteTop, graphiteBottom},
      {"Icon6-Apps-TaHOE-Default", Shape::squircle, Tone::standard, tealTop, tealBottom},
      {"Icon6-Apps-TaHOE-Dark", Shape::squircle, Tone::dark, tealTop, tealBottom},
      {"Icon6-Apps-TaHOE-ClearLight", Shape::squircle, Tone::clearLight, tealTop, tealBottom},
      {"Icon6-Apps-TaHOE-ClearDark", Shape::squircle, Tone::clearDark, tealTop, tealBottom},
      {"Icon8-Apps-Golden-Gate", Shape::squircle, Tone::standard, orangeTop, orangeBottom},
      {"Icon1-Launchpad-original-modern-Default", Shape::squircle, Tone::standard, graphiteTop, graphiteBottom},
      {"Icon2-Launchpad-original-dark-special-Default", Shape::circle, Tone::standard, QColor(70, 70, 90),
       QColor(20, 20, 34)},
      {"Icon1-Launchpad-original-modern-Dark", Shape::squircle, Tone::dark, graphiteTop, graphiteBottom},
      {"Icon1-Launchpad-original-modern-ClearLight", Shape::squircle, Tone::clearLight, graphiteTop, graphiteBottom},
      {"Icon1-Launchpad-original-modern-ClearDark", Shape::squircle, Tone::clearDark, graphiteTop, graphiteBottom},
      {"Icon3-Launchpad-original-conservative-Default", Shape::boxed, Tone::standard, graphiteTop, graphiteBottom},
      {"Icon3-Launchpad-original-conservative-Dark", Shape::boxed, Tone::dark, graphiteTop, graphiteBottom},
      {"Icon2-Launchpad-original-dark-special-Dark", Shape::circle, Tone::dark, graphiteTop, graphiteBottom},
      {"Icon3-Launchpad-original-conservative-ClearLight", Shape::boxed, Tone::clearLight, graphiteTop,
       graphiteBottom},
      {"Icon3-Launchpad-original-conservative-ClearDark", Shape::boxed, Tone::clearDark, graphiteTop, graphiteBottom},
      {"Icon4-Launchpad-Apple-colors-Default", Shape::squircle, Tone::standard, purpleTop, purpleBottom},
      {"Icon4-Launchpad-Apple-colors-Dark", Shape::squircle, Tone::dark, purpleTop, purpleBottom},
      {"Icon4-Launchpad-Apple-colors-ClearLight", Shape::squircle, Tone::clearLight, purpleTop, purpleBottom},
      {"Icon4-Launchpad-Apple-colors-ClearDark", Shape::squircle, Tone::clearDark, purpleTop, purpleBottom},
      {"Icon5-Launchpad-Tilefold-version-Default", Shape::squircle, Tone::standard, greenTop, greenBottom},
      {"Icon5-Launchpad-Tilefold-version-Dark", Shape::squircle, Tone::dark, greenTop, greenBottom},
  };
}

// --- Key caps --------------------------------------------------------------------------------------------

// A light key cap with its label, 2x for a cap shown 54 (or 80) points high.
QImage drawKeyCap(const QString& label, const QString& symbol, int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // Leaves room for the shadow, which is the same shape 4 pixels lower: at a height of 108 the cap
  // spans 2 to 102 and the shadow ends at 106, inside the picture.
  const QRectF cap(4, 2, width - 8, height - 8);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 60));
  p.drawRoundedRect(cap.translated(0, 4), 16, 16);
  QLinearGradient face(cap.topLeft(), cap.bottomLeft());
  face.setColorAt(0, QColor(252, 252, 253));
  face.setColorAt(1, QColor(226, 228, 232));
  p.setBrush(face);
  p.setPen(QPen(QColor(180, 182, 188), 2));
  p.drawRoundedRect(cap, 16, 16);
  p.setPen(QColor(40, 42, 48));
  QFont font = p.font();
  // With a symbol, the symbol goes to the top right and the label becomes small and moves to the
  // bottom left. Without one, as in all of main()'s calls, the label is bold and centred.
  if (!symbol.isEmpty()) {
    font.setPixelSize(int(height * 0.22));
    p.setFont(font);
    p.drawText(cap.adjusted(16, 10, -16, -10), Qt::AlignRight | Qt::AlignTop, symbol);
  }
  // Sizes follow the height, cut to whole pixels: a lone label is 45 pixels on a cap 108 high and
  // 67 on one 160 high.
  font.setPixelSize(int(height * (symbol.isEmpty() ? 0.42 : 0.26)));
  font.setBold(symbol.isEmpty());
  p.setFont(font);
  p.drawText(cap.adjusted(16, 10, -16, -12), symbol.isEmpty() ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignBottom,
             label);
  return image;
}

// --- Grid pictures ---------------------------------------------------------------------------------------

void drawTileGrid(QPainter& p, const QRectF& area, int columns, int rows, double tile) {
  // Divides the area into equal cells with one icon and its label bar in each; `tile` is not
  // checked against the cell size. The painter keeps the last pen and brush set here, so callers
  // choose their own brush again afterwards.
  const double dx = area.width() / columns;
  const double dy = area.height() / rows;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      // The icon sits a little above the middle of its cell to leave room for the bar. In the full
      // screen picture a cell is 88 x 95: the first icon is centred at (114, 119.9) and ends at
      // 144.9, its bar runs from 152.9 to 157.9, and the cell ends at 175.
      const QPointF centre(area.left() + dx * (c + 0.5), area.top() + dy * (r + 0.42));
      const QRectF icon(centre.x() - tile / 2, centre.y() - tile / 2, tile, tile);
      QLinearGradient g(icon.topLeft(), icon.bottomLeft());
      // Steps of 0.13 give neighbours in a row clearly different hues; fmod() wraps them into
      // range, so tile 8 goes from 1.06 to 0.06.
      const QColor color = QColor::fromHsvF(std::fmod(0.13 * (r * columns + c) + 0.02, 1.0), 0.6, 0.95);
      g.setColorAt(0, color.lighter(125));
      g.setColorAt(1, color);
      p.setPen(Qt::NoPen);
      p.setBrush(g);
      p.drawRoundedRect(icon, tile * 0.22, tile * 0.22);
      p.setBrush(QColor(255, 255, 255, 200));
      p.drawRoundedRect(QRectF(centre.x() - tile * 0.4, icon.bottom() + tile * 0.16, tile * 0.8, tile * 0.1), 3, 3);
    }
  }
}

// Covers all of `r` with opaque colour, which is why the grid pictures need no fill() first.
// `blur` changes nothing but the top colour: 1 gives lighter(120), a fifth brighter, and 0 gives
// lighter(100), the colour as it is.
void drawWallpaper(QPainter& p, const QRectF& r, double blur) {
  QLinearGradient sky(r.topLeft(), r.bottomLeft());
  sky.setColorAt(0, QColor(28, 64, 128).lighter(100 + int(blur * 20)));
  sky.setColorAt(0.55, QColor(46, 120, 176));
  sky.setColorAt(1, QColor(10, 40, 76));
  p.fillRect(r, sky);
  QRadialGradient glow(QPointF(r.left() + r.width() * 0.7, r.top() + r.height() * 0.4), r.width() * 0.5);
  glow.setColorAt(0, QColor(140, 210, 240, 150));
  glow.setColorAt(1, QColor(140, 210, 240, 0));
  p.fillRect(r, glow);
}

QImage drawFullScreenGrid() {
  const QSize size(756, 540);
  QImage image(size, QImage::Format_RGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r(QPointF(), size);
  drawWallpaper(p, r, 1);
  // A dark veil over the whole wallpaper, so the light field, labels and dots stand out.
  p.fillRect(r, QColor(0, 0, 0, 70));
  // Search field, grid, page dots.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 255, 60));
  p.drawRoundedRect(QRectF(size.width() / 2.0 - 90, 30, 180, 24), 12, 12);
  drawTileGrid(p, QRectF(70, 80, size.width() - 140, 380), 7, 4, 50);
  // The dots are centred at -16, 0 and +16 from the middle; the brighter first one marks the
  // current page.
  for (int i = 0; i < 3; ++i) {
    p.setBrush(QColor(255, 255, 255, i == 0 ? 230 : 90));
    p.drawEllipse(QPointF(size.width() / 2.0 - 16 + i * 16, 490), 4, 4);
  }
  return image;
}

QImage drawCompactGrid() {
  const QSize size(756, 540);
  QImage image(size, QImage::Format_RGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r(QPointF(), size);
  drawWallpaper(p, r, 0);
  // A floating window over the desktop.
  const QRectF window(150, 70, 456, 380);
  // Eight faint layers from the largest to the smallest, all 6 pixels low, build up the window's
  // shadow. The corner radius grows with the layer, so the edges stay parallel round the corners.
  for (int i = 8; i > 0; --i) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 10));
    p.drawRoundedRect(window.adjusted(-i, -i + 6, i, i + 6), 18 + i, 18 + i);
  }
  p.setBrush(QColor(38, 42, 52, 235));
  p.drawRoundedRect(window, 18, 18);
  p.setBrush(QColor(255, 255, 255, 40));
  p.drawRoundedRect(QRectF(window.center().x() - 70, window.top() + 18, 140, 20), 10, 10);
  for (int i = 0; i < 3; ++i) {
    p.setBrush(QColor(i == 0 ? 255 : 130, 95, 87));
    p.drawEllipse(QPointF(window.left() + 18 + i * 14, window.top() + 16), 4.5, 4.5);
  }
  // The inset of 54 at the top clears the search field, which ends 38 below the window's edge.
  // What remains is 416 x 286, so each of the 5 x 4 cells is about 83 x 71 for a tile of 40.
  drawTileGrid(p, window.adjusted(20, 54, -20, -40), 5, 4, 40);
  return image;
}

// --- Trackpad pictures -----------------------------------------------------------------------------------

// A trackpad seen from above with four fingertips gathering towards its middle (the opening pinch).
QImage drawTrackpad(bool dark) {
  // `dark` selects colours and transparency alone; the layout is the same for both pictures, so
  // one can stand in for the other without anything moving.
  const QSize size(1040, 640);
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r(QPointF(), size);
  QLinearGradient background(r.topLeft(), r.bottomLeft());
  background.setColorAt(0, dark ? QColor(44, 46, 52) : QColor(242, 244, 248));
  background.setColorAt(1, dark ? QColor(28, 29, 33) : QColor(222, 226, 234));
  p.fillRect(r, background);
  const QRectF pad(220, 110, 600, 420);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, dark ? 120 : 40));
  p.drawRoundedRect(pad.translated(0, 10), 36, 36);
  QLinearGradient surface(pad.topLeft(), pad.bottomLeft());
  surface.setColorAt(0, dark ? QColor(92, 95, 104) : QColor(252, 252, 253));
  surface.setColorAt(1, dark ? QColor(70, 72, 80) : QColor(230, 232, 238));
  p.setBrush(surface);
  p.setPen(QPen(dark ? QColor(120, 124, 134) : QColor(196, 200, 208), 3));
  p.drawRoundedRect(pad, 36, 36);
  const QPointF centre = pad.center();
  // Offsets of the fingertips from the middle of the pad, in pixels.
  const QPointF tips[] = {{-170, -90}, {-60, -140}, {60, -140}, {170, -60}};
  const QColor accent(10, 132, 255);
  for (const QPointF& tip : tips) {
    const QPointF from = centre + tip;
    // The movement ends at 45 % of the starting distance. With the pad's centre at (520, 320), the
    // first finger goes from (350, 230) to (443.5, 279.5).
    const QPointF to = centre + tip * 0.45;
    QPen arrow(QColor(accent.red(), accent.green(), accent.blue(), 170), 8, Qt::SolidLine, Qt::RoundCap);
    p.setPen(arrow);
    p.drawLine(from, to);
    p.setPen(Qt::NoPen);
    // Fades to full transparency at the radius of the ellipse, so the fingertip has no hard edge.
    // It is drawn after the line and covers its start.
    QRadialGradient finger(from, 34);
    finger.setColorAt(0, QColor(255, 255, 255, dark ? 200 : 255));
    finger.setColorAt(0.7, dark ? QColor(180, 190, 210, 180) : QColor(200, 210, 230, 230));
    finger.setColorAt(1, QColor(150, 160, 180, 0));
    p.setBrush(finger);
    p.drawEllipse(from, 34, 34);
    p.setBrush(accent);
    p.drawEllipse(to, 9, 9);
  }
  return image;
}

// --- Videos ----------------------------------------------------------------------------------------------

using FrameDrawer = std::function<void(QPainter&, const QSizeF&, double)>;

// A smooth step from 0 to 1 that is flat at both ends: 0.25 gives about 0.16 and 0.5 gives 0.5.
// Values outside 0 to 1 are held at the ends, so callers can write (t - start) / length for a
// movement within the clip and subtract a later ease() to undo it.
double ease(double t) { return t < 0 ? 0 : t > 1 ? 1 : t * t * (3 - 2 * t); }

// Encodes `seconds` of frames at 20 frames a second through ffmpeg's standard input.
bool encodeVideo(const QString& ffmpeg, const QString& path, const QSize& size, double seconds, const FrameDrawer& draw) {
  const int fps = 20;
  QProcess process;
  // Lets ffmpeg's own messages reach the tool's error output.
  process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  // Raw video has no header, so pixel format, size and rate must be stated before the input, and
  // they must match the frames written below. -y is needed because standard input carries the
  // frames and cannot answer a question about overwriting. +faststart puts the index at the front
  // of the file, so a player need not read to the end first.
  process.start(ffmpeg, {QStringLiteral("-y"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                         QStringLiteral("-f"), QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"),
                         QStringLiteral("bgra"), QStringLiteral("-s"),
                         QStringLiteral("%1x%2").arg(size.width()).arg(size.height()), QStringLiteral("-r"),
                         QString::number(fps), QStringLiteral("-i"), QStringLiteral("-"), QStringLiteral("-an"),
                         QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-q:v"), QStringLiteral("6"),
                         QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-movflags"),
                         QStringLiteral("+faststart"), path});
  if (!process.waitForStarted()) return false;
  const int frames = int(seconds * fps);
  // ARGB32 pixels are 32-bit numbers, which a little-endian machine stores as blue, green, red,
  // alpha: the bgra order announced to ffmpeg. At 4 bytes a pixel the rows have no padding, so a
  // 640 x 408 frame is exactly 1,044,480 bytes.
  QImage frame(size, QImage::Format_ARGB32);
  for (int i = 0; i < frames; ++i) {
    frame.fill(Qt::black);
    QPainter p(&frame);
    p.setRenderHint(QPainter::Antialiasing);
    // The time runs from 0 to just below 1, with 79/80 as the last value of an 80 frame clip, so
    // the frame for 1 is not added before the loop starts again at 0.
    draw(p, QSizeF(size), double(i) / frames);
    // Painting has to be finished before the pixels are read.
    p.end();
    const QByteArray bytes(reinterpret_cast<const char*>(frame.constBits()), frame.sizeInBytes());
    process.write(bytes);
    // Waits without a time limit for ffmpeg to take data, so frames do not pile up in memory. It
    // fails when ffmpeg has gone away; returning then destroys `process`, which ends a child that
    // is still running.
    if (!process.waitForBytesWritten(-1)) return false;
  }
  // The end of the input is what tells ffmpeg to finish the file. Without it, the unlimited wait
  // below would not return.
  process.closeWriteChannel();
  return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Four fingers pinch on the trackpad and the grid opens over the desktop, then closes again.
void drawGesturesFrame(QPainter& p, const QSizeF& s, double t) {
  const QRectF r(QPointF(), s);
  drawWallpaper(p, r, 0);
  // Rises from t = 0.25 to 0.45, stays at 1, and falls from 0.75 to 0.95. The fingers below close
  // from 0 to 0.25 and spread from 0.5 to 0.75, so the grid follows each gesture as it ends, and
  // the clip finishes as it began.
  const double open = ease((t - 0.25) / 0.2) - ease((t - 0.75) / 0.2);
  if (open > 0) {
    p.setOpacity(open);
    p.fillRect(r, QColor(0, 0, 0, 90));
    p.save();
    // Moving the centre to the origin and back makes the grid grow from 90 % to full size about
    // the middle of the frame rather than its top left corner.
    p.translate(r.center());
    p.scale(0.9 + 0.1 * open, 0.9 + 0.1 * open);
    p.translate(-r.center());
    drawTileGrid(p, QRectF(s.width() * 0.1, s.height() * 0.1, s.width() * 0.8, s.height() * 0.62), 6, 3,
                 s.height() * 0.1);
    p.restore();
    // The opacity was set before save(), so restore() does not reset it; without this line the
    // trackpad would fade along with the grid.
    p.setOpacity(1);
  }
  // The trackpad in the lower right corner with its fingers.
  const QRectF pad(s.width() * 0.66, s.height() * 0.66, s.width() * 0.3, s.height() * 0.3);
  p.setPen(QPen(QColor(255, 255, 255, 120), 2));
  p.setBrush(QColor(230, 232, 238, 210));
  p.drawRoundedRect(pad, 10, 10);
  const double pinch = ease(t / 0.25) - ease((t - 0.5) / 0.25);
  // Finger places as shares of the pad's width and height, measured from its centre.
  const QPointF spread[] = {{-0.36, -0.22}, {-0.12, -0.34}, {0.12, -0.34}, {0.36, -0.12}};
  p.setPen(Qt::NoPen);
  for (const QPointF& f : spread) {
    // Falls from 1 to 0.45 as the fingers close: on a pad 192 wide, the outer left finger moves
    // from about 69 to 31 pixels left of the centre.
    const double k = 1 - 0.55 * pinch;
    const QPointF at(pad.center().x() + f.x() * pad.width() * k, pad.center().y() + f.y() * pad.height() * k + 4);
    p.setBrush(QColor(10, 132, 255, 220));
    p.drawEllipse(at, s.height() * 0.022, s.height() * 0.022);
  }
}

// One tile is dragged onto another and the two become a folder.
void drawDragAndDropFrame(QPainter& p, const QSizeF& s, double t) {
  const QRectF r(QPointF(), s);
  drawWallpaper(p, r, 1);
  p.fillRect(r, QColor(0, 0, 0, 80));
  const double tile = s.height() * 0.2;
  const QPointF a(s.width() * 0.3, s.height() * 0.45);
  const QPointF b(s.width() * 0.65, s.height() * 0.45);
  // The three phases: the drag from t = 0.1 to 0.5, the merge from 0.55 to 0.7, and the return
  // from 0.85 to 0.95. Most terms below contain (1 - back), which takes both tiles to their
  // starting places before the clip repeats.
  const double move = ease((t - 0.1) / 0.4);
  const double merge = ease((t - 0.55) / 0.15);
  const double back = ease((t - 0.85) / 0.1);
  // The folder plate grows under the target.
  if (merge > 0 && back < 1) {
    p.setPen(Qt::NoPen);
    // Fades in with the merge and out with the return, to at most 90 of 255.
    p.setBrush(QColor(255, 255, 255, int(90 * merge * (1 - back))));
    const double side = tile * (1 + 0.25 * merge);
    p.drawRoundedRect(QRectF(b.x() - side / 2, b.y() - side / 2, side, side), side * 0.22, side * 0.22);
  }
  const auto icon = [&](QPointF c, double side, const QColor& color) {
    QLinearGradient g(c - QPointF(0, side / 2), c + QPointF(0, side / 2));
    g.setColorAt(0, color.lighter(125));
    g.setColorAt(1, color);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(c.x() - side / 2, c.y() - side / 2, side, side), side * 0.22, side * 0.22);
  };
  // Merged tiles shrink to 45 % of their size. Each also moves 0.22 of a tile away from the
  // folder's middle, so together they span 0.89 of a tile, inside a plate 1.25 tiles wide.
  const double shrink = 1 - 0.55 * merge * (1 - back);
  icon(b - QPointF(merge * (1 - back) * tile * 0.22, 0), tile * shrink, QColor(52, 199, 89));
  const QPointF dragged = a + (b - a) * move * (1 - back) + QPointF(merge * (1 - back) * tile * 0.22, 0);
  // The dragged tile is drawn last and so lies on top. Up to the merge it is 6 % larger, and (move
  // - merge) lifts it by as much as 0.08 of a tile and sets it down again as the merge completes.
  icon(dragged + QPointF(0, -tile * 0.08 * (move - merge)), tile * (merge > 0 ? shrink : 1.06), QColor(255, 149, 0));
  // The pointer rides on the dragged tile.
  p.setBrush(Qt::white);
  p.setPen(QPen(Qt::black, 1.5));
  QPainterPath arrow;
  // The tip is tied to the tile's place without the small lift, and the arrow has a fixed size in
  // pixels, so it does not shrink with the tile.
  const QPointF tip = dragged + QPointF(tile * 0.15, tile * 0.15);
  arrow.moveTo(tip);
  arrow.lineTo(tip + QPointF(0, 22));
  arrow.lineTo(tip + QPointF(6, 17));
  arrow.lineTo(tip + QPointF(15, 17));
  arrow.closeSubpath();
  p.drawPath(arrow);
}

// A tile leaves the window across its bottom edge and lands in the Dock.
void drawMovingToDockFrame(QPainter& p, const QSizeF& s, double t) {
  const QRectF r(QPointF(), s);
  drawWallpaper(p, r, 0);
  const QRectF window(s.width() * 0.1, s.height() * 0.08, s.width() * 0.8, s.height() * 0.58);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(38, 42, 52, 235));
  p.drawRoundedRect(window, 14, 14);
  drawTileGrid(p, window.adjusted(14, 24, -14, -20), 4, 3, s.height() * 0.08);
  const QRectF dock(s.width() * 0.18, s.height() * 0.84, s.width() * 0.64, s.height() * 0.12);
  p.setBrush(QColor(255, 255, 255, 80));
  p.drawRoundedRect(dock, 14, 14);
  const double tile = s.height() * 0.08;
  // The fifth icon appears just as the flying tile below stops being drawn, so the tile seems to
  // become part of the Dock. The spacing is divided by the count, so the other four move aside in
  // that same frame.
  const int dockIcons = t > 0.7 ? 5 : 4;
  for (int i = 0; i < dockIcons; ++i) {
    const double x = dock.left() + dock.width() * (i + 0.5) / dockIcons;
    p.setBrush(QColor::fromHsvF(std::fmod(0.1 + 0.2 * i, 1.0), 0.6, 0.9));
    p.drawRoundedRect(QRectF(x - tile / 2, dock.center().y() - tile / 2, tile, tile), tile * 0.22, tile * 0.22);
  }
  if (t <= 0.7) {
    const QPointF from(window.left() + window.width() * 0.375, window.top() + window.height() * 0.55);
    // 0.9 of the width is the centre of the last of five places, (4 + 0.5) / 5, so the tile lands
    // where the fifth icon will appear. This has to change along with the icon count above.
    const QPointF to(dock.left() + dock.width() * 0.9, dock.center().y());
    // The flight ends at t = 0.65, and the tile rests there until it is replaced after 0.7.
    const double k = ease((t - 0.1) / 0.55);
    const QPointF at = from + (to - from) * k;
    p.setBrush(QColor(255, 59, 48));
    p.drawRoundedRect(QRectF(at.x() - tile * 0.55, at.y() - tile * 0.55, tile * 1.1, tile * 1.1), tile * 0.24,
                      tile * 0.24);
  }
}

}  // namespace

int main(int argc, char* argv[]) {
  // Must be set before the application object exists, since that loads the platform plugin. With
  // "offscreen" the tool runs on a build machine without a display; the application object is
  // still needed for the text on the key caps.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  const std::optional<QString> output = drawnfiles::outputFolder(argc, argv, "make_artwork");
  // The exit code is 2 for a wrong command line, 1 when something could not be written or encoded,
  // and 0 otherwise.
  if (!output) return 2;
  const QString& folder = *output;
  // Collected with &=, which always evaluates its right side: a failure is remembered, and the
  // remaining files are still made.
  bool ok = true;
  for (const IconVariant& variant : iconVariants()) {
    QList<QImage> sizes;
    // Each size is drawn afresh rather than scaled from a large one, and the images are passed on
    // in the order of kIcnsSizes.
    for (int side : sampleapps::kIcnsSizes) sizes << drawIcon(variant, side);
    // writeBytes() refuses empty data, so an encoder that returns nothing counts as a failure
    // here.
    ok &= drawnfiles::writeBytes(sampleapps::encodeIcns(sizes), folder + u'/' + QString::fromLatin1(variant.name) + ".icns");
  }
  // The caps name the keys of this desktop's shortcuts.
  ok &= drawnfiles::writeImage(drawKeyCap(QStringLiteral("Ctrl"), {}, 172, 108), folder + "/CommandKey.png", "PNG");
  ok &= drawnfiles::writeImage(drawKeyCap(QStringLiteral(","), {}, 108, 108), folder + "/CommaKey.png", "PNG");
  ok &= drawnfiles::writeImage(drawKeyCap(QStringLiteral("Alt"), {}, 160, 160), folder + "/OptionKey.png", "PNG");
  ok &= drawnfiles::writeImage(drawFullScreenGrid(), folder + "/Grid full screen.jpg", "JPG", 88);
  ok &= drawnfiles::writeImage(drawCompactGrid(), folder + "/Grid compact mode.jpg", "JPG", 88);
  ok &= drawnfiles::writeImage(drawTrackpad(false), folder + "/TrackpadSupportLight.png", "PNG");
  ok &= drawnfiles::writeImage(drawTrackpad(true), folder + "/TrackpadSupportDark.png", "PNG");
  const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
  // A missing ffmpeg leaves `ok` alone, so the tool can still succeed without the videos. An
  // ffmpeg that is found but fails does count as an error.
  if (ffmpeg.isEmpty()) {
    std::fprintf(stderr, "make_artwork: ffmpeg not found; the onboarding videos are left out\n");
  } else {
    // Width and height are even for all three videos, which suits yuv420p, where the colour planes
    // have half the size in both directions. At 20 frames a second, 4.0 seconds make 80 frames and
    // 3.5 make 70.
    ok &= encodeVideo(ffmpeg, folder + "/Gestures-video-short.mp4", QSize(640, 408), 4.0, drawGesturesFrame);
    ok &= encodeVideo(ffmpeg, folder + "/Drag-and-drop.mp4", QSize(640, 408), 3.5, drawDragAndDropFrame);
    ok &= encodeVideo(ffmpeg, folder + "/Moving-to-Dock.mp4", QSize(480, 432), 3.5, drawMovingToDockFrame);
  }
  if (!ok) std::fprintf(stderr, "make_artwork: cannot write all of the artwork into %s\n", argv[1]);
  return ok ? 0 : 1;
}
