#include "kit/pointer_reader.h"

#include "kit/x11_library.h"

#include <QGuiApplication>
#include <QScreen>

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
  return std::make_unique<X11PointerReader>(screen ? screen->devicePixelRatio() : 1.0);
}

}  // namespace kit
