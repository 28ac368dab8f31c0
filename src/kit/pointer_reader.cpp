/*
 * Makes a reader that asks for the pointer over an X connection of its own, or none when the X
 * library or a call it needs is absent. The pixel ratio is taken from the screen in `create` and
 * stored, so `read` touches no `QScreen` from the reading thread.
 */
#include "kit/pointer_reader.h"


#include <QByteArray>
#include <QList>
#include <QPointF>
#include <QGuiApplication>
#include <QScreen>

// Xlib after every Qt header: its macros clash with Qt's names.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include "kit/x11_library.h"

namespace kit {
namespace {

class X11PointerReader final : public PointerReader {
 public:
  explicit X11PointerReader(double pixelRatio) : pixelRatio_(pixelRatio) {}

  std::optional<QPointF> read() override { return connection_.pointer(pixelRatio_); }

 private:
  double pixelRatio_;
  X11ThreadConnection connection_;
};

}  // namespace

std::unique_ptr<PointerReader> PointerReader::create() {
  const X11Library& x11 = X11Library::shared();
  if (!x11.available() || !x11.queryPointer || !x11.defaultRootWindow) return nullptr;
  const QScreen* screen = QGuiApplication::primaryScreen();
  // Without a primary screen the ratio is 1.0.
  return std::make_unique<X11PointerReader>(screen ? screen->devicePixelRatio() : 1.0);
}

}  // namespace kit
