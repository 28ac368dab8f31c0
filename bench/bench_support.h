#pragma once
// What the benchmarks share: their entry point, the simulated main screen and window, the frame a
// layer tree is composited into, and the generated pictures and applications their scenes show.

#include "catalogue/app_info.h"
#include "kit/compositor.h"
#include "kit/layer.h"
#include "kit/window.h"

#include <QColor>
#include <QGradientStops>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSize>
#include <QString>
#include <memory>
#include <optional>

namespace kit {
class TestBackend;
}  // namespace kit

namespace bench {

// The pixels of a 1280 x 800 point screen at 2x.
inline constexpr QSize kRetinaFrame(2560, 1600);

// The platform of the application object about to be made: offscreen (drawing needs no display)
// unless the environment names another.
void preferOffscreenPlatform();
// Large blocks are mapped afresh for every allocation from now on, as they are in a process that
// has just started: every page an image touches first costs a page fault, as at launch.
void mapLargeBlocksFresh();
// The page faults the process has taken so far that needed no disk read.
long minorPageFaults();

// Runs the benchmarks the command line picks, inside the application object the caller made.
int runBenchmarks(int argc, char** argv);
// The usual entry point: a GUI application (text and pictures need one) on the preferred
// platform, then the benchmarks.
int runInGuiApplication(int argc, char** argv);

// Makes the backend's one screen `points` large at `scale` pixels a point, refreshing at `hertz`;
// its visible frame `visible`, or the whole screen when that is empty.
void setMainScreen(kit::TestBackend& backend, QSizeF points, double scale = 1, double hertz = 120,
                   QRectF visible = {});

// A window at `frame`, in front.
std::shared_ptr<kit::Window> frontWindow(const QRectF& frame, kit::StyleMask style = kit::WindowStyle::borderless);

// An image of `pixels` and the compositor that draws layer trees into it at `scale` pixels a
// point. The image starts black.
class Frame {
 public:
  explicit Frame(QSize pixels = kRetinaFrame, double scale = 1);

  // Draws `root` as it is at `time`, with `opacity`, over `background`; over the last drawing
  // when there is none.
  void draw(const kit::Layer& root, double time, std::optional<QColor> background = std::nullopt, double opacity = 1);

  kit::Compositor compositor;
  QImage image;
  double scale;
};

// A square icon of `side` pixels: a rounded square of `color`, `inset` from the edges, on clear.
QImage roundedIcon(int side, QColor color, double inset, double radius);
// Grid tile `i`'s 128-pixel icon in a hue of its own.
QImage tileIcon(int i);
// Application `i`'s 512-pixel icon, as read from its bundle, in a hue of its own.
QImage bundleIcon(int i);
// Grid tile `i` ("Application <i + 1>") as the grid's layers draw it in `cell`: its icon at the
// top, centred, and its 180 x 28 title under it.
kit::LayerPtr tileLayer(int i, const QRectF& cell);
// A diagonal gradient of `stops` filling `size`.
// An empty Calendar plate on the 1024-pixel canvas: a white tile with a red band along its top.
QImage calendarPlate();
QImage gradientPicture(QSize size, const QGradientStops& stops, QImage::Format format = QImage::Format_RGB32);

// An application record with a new identity.
AppInfo app(const QString& name, const QString& path, const QImage& icon = {});
// `count` applications "Application <n>" at "/Applications/App<i>.app", n running through the
// numbers in steps of `nameStride` (a stride prime to `count` leaves the names in no order).
QList<AppInfo> numberedApps(int count, const QImage& icon = {}, int nameStride = 1);

}  // namespace bench
