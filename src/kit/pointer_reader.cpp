#include "kit/pointer_reader.h"

#include "kit/x11_library.h"

#include <QGuiApplication>
#include <QScreen>

namespace kit {
namespace {

class X11PointerReader final : public PointerReader {
 public:
  explicit X11PointerReader(double pixelRatio) : pixelRatio_(pixelRatio) {}
  ~X11PointerReader() override {
    if (display_) X11Library::shared().closeDisplay(display_);
  }

  std::optional<QPointF> read() override {
    if (!connect()) return std::nullopt;
    X11Library::XWindow root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned mask = 0;
    if (!X11Library::shared().queryPointer(display_, root_, &root, &child, &rootX, &rootY, &x, &y, &mask)) {
      return std::nullopt;
    }
    return QPointF(rootX / pixelRatio_, rootY / pixelRatio_);
  }

 private:
  // Opened on the reading thread: the main thread's connection is never used from two threads.
  bool connect() {
    if (display_ || failed_) return display_ != nullptr;
    const X11Library& x11 = X11Library::shared();
    display_ = x11.openDisplay(nullptr);
    failed_ = display_ == nullptr;
    if (display_) root_ = x11.defaultRootWindow(display_);
    return display_ != nullptr;
  }

  double pixelRatio_;
  X11Library::Display* display_ = nullptr;
  X11Library::XWindow root_ = 0;
  bool failed_ = false;
};

}  // namespace

std::unique_ptr<PointerReader> PointerReader::create() {
  const X11Library& x11 = X11Library::shared();
  if (!x11.available() || !x11.queryPointer || !x11.defaultRootWindow) return nullptr;
  const QScreen* screen = QGuiApplication::primaryScreen();
  return std::make_unique<X11PointerReader>(screen ? screen->devicePixelRatio() : 1.0);
}

}  // namespace kit
