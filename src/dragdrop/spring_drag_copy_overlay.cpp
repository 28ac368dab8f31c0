#include "dragdrop/spring_drag_copy_overlay.h"

#include "diagnostics/drag_copy_diagnostics.h"
#include "kit/application.h"
#include "kit/backend.h"
#include "kit/user_defaults.h"
#include "kit/window.h"
#include "kit/window_server.h"
#include "layout/grid_editing_seams.h"

SpringDragCopyOverlay::SpringDragCopyOverlay() : layerHost_(std::make_unique<SpringCopyLayerHost>()) {}

SpringDragCopyOverlay::~SpringDragCopyOverlay() {
  mover_.stop();
  layerHost_->remove();
}

bool SpringDragCopyOverlay::preferredHost(const kit::UserDefaults& defaults) {
  return defaults.string(kHostKey).value_or(QString()) != QLatin1String("subview");
}

SpringDragCopyOverlay::Host SpringDragCopyOverlay::hostFor(bool preferChildWindow, bool windowsMoveOffMainThread) {
  return preferChildWindow && windowsMoveOffMainThread ? Host::ChildWindow : Host::Subview;
}

QString SpringDragCopyOverlay::hostDescription(Host host) {
  return host == Host::ChildWindow ? QStringLiteral("child window")
                                   : QStringLiteral("subview of main window content view");
}

void SpringDragCopyOverlay::install(kit::Window& window, QPointF center) {
  if (!window.contentView()) return;
  hostWindow_ = window.shared_from_this();
  const Host wanted = hostFor(preferredHost(kit::standardUserDefaults()),
                              kit::backend().windowServer().windowsMoveOffMainThread());
  // No window host is built yet: the copy takes the launcher window's top layer, which every
  // backend draws, whatever was wanted; the trace names the host really used.
  (void)wanted;
  host_ = Host::Subview;
  layerHost_->install(window);
  installed_ = true;
  // The overlay fills the content view: both top-left corners coincide.
  rootOffset_ = QSizeF(0, 0);
  mover_.start(layerHost_.get(), window.convertPointToScreen(QPointF(0, 0)));
  const QPointF t = translationFor(center);
  mover_.place(t.x(), t.y());
  DragCopyDiagnostics& trace = DragCopyDiagnostics::shared();
  if (trace.isEnabled()) {
    mover_.resetStats();
    trace.log([this] {
      return QStringLiteral("overlay installed: host ") + hostDescription(host_) + QStringLiteral(", rootOffset ") +
             DragCopyDiagnostics::formatSize(rootOffset_);
    });
  }
}

void SpringDragCopyOverlay::remove() {
  mover_.stop();
  layerHost_->remove();
  installed_ = false;
  DragCopyDiagnostics::shared().log([] { return QStringLiteral("overlay removed"); });
}

QPointF SpringDragCopyOverlay::translationFor(QPointF center) const {
  return QPointF(center.x() + rootOffset_.width() - SpringCopyMover::kCanvasHalf,
                 center.y() + rootOffset_.height() - SpringCopyMover::kCanvasHalf);
}

void SpringDragCopyOverlay::glide(QPointF center, double duration, bool onMain) {
  const QPointF target = translationFor(center);
  if (onMain) {
    mover_.startMainGlide(target, duration);
  } else {
    mover_.glide(target, duration);
  }
}

kit::Window* springVisibleMainWindow(const kit::Application& application) {
  for (kit::Window* window : application.windows()) {
    if (window && window->isVisible() && isLauncherMainWindow(*window)) return window;
  }
  return nullptr;
}
