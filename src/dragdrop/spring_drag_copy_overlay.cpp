/*
 * Puts the drag copy's canvas into one of two hosts, a window of its own or the launcher window's
 * layer, and keeps the mover's coordinates in step with the launcher window. `install` picks the
 * host, measures `rootOffset_`, starts the mover and places the copy. Move and resize
 * notifications repeat the measurement, and `remove` stops the mover and clears both hosts.
 * Callers give centres in the launcher window's content coordinates, which `translationFor` turns
 * into canvas translations. The remaining methods report this state as text for the drag-copy
 * trace.
 */
#include "dragdrop/spring_drag_copy_overlay.h"

#include "diagnostics/type_names.h"
#include "dragdrop/spring_drag_copy_model.h"
#include "dragdrop/spring_drag_copy_view.h"
#include "kit/application.h"
#include "kit/backend.h"
#include "kit/layer.h"
#include "kit/notification_center.h"
#include "kit/user_defaults.h"
#include "kit/view.h"
#include "kit/window.h"
#include "kit/window_mover.h"
#include "layout/launcher_main_window.h"

#include <QPointer>

namespace {

using D = DragCopyDiagnostics;

// `typeid` on the dereferenced pointer gives the view's actual class, but throws `std::bad_typeid`
// for null, so null is answered first.
QString typeOf(const kit::View* view) { return view ? diagnosticsTypeName(typeid(*view)) : QStringLiteral("nil"); }

}  // namespace

// Without a model the canvas is a plain view of the same 420 x 420 size. Both constructors build
// `layerHost_` from `canvas_`, so `canvas_` must be declared before it: members are initialised in
// declaration order.
SpringDragCopyOverlay::SpringDragCopyOverlay()
    : canvas_(std::make_shared<kit::View>(QRectF(0, 0, 2 * SpringCopyMover::kCanvasHalf, 2 * SpringCopyMover::kCanvasHalf))),
      layerHost_(std::make_unique<SpringCopyLayerHost>(canvas_)),
      windowHost_(std::make_unique<SpringCopyWindowHost>()),
      alive_(std::make_shared<SpringDragCopyOverlay*>(this)) {}

SpringDragCopyOverlay::SpringDragCopyOverlay(SpringDragCopyModel& model,
                                             std::shared_ptr<const MainGridTileServices> tiles)
    : model_(&model),
      canvas_(std::make_shared<SpringDragCopyView>(model, std::move(tiles))),
      layerHost_(std::make_unique<SpringCopyLayerHost>(canvas_)),
      windowHost_(std::make_unique<SpringCopyWindowHost>()),
      alive_(std::make_shared<SpringDragCopyOverlay*>(this)) {}

SpringDragCopyOverlay::~SpringDragCopyOverlay() {
  // Callbacks hold `alive_` weakly, so resetting it first makes a late one find nothing. The mover
  // is stopped before the hosts are removed, because one of them is the surface it writes to.
  alive_.reset();
  stopObservingHostWindow();
  mover_.stop();
  layerHost_->remove();
  windowHost_->remove();
}

// True unless the stored value is exactly "subview"; a missing or unknown value therefore prefers
// the copy window.
bool SpringDragCopyOverlay::preferredHost(const kit::UserDefaults& defaults) {
  return defaults.string(kHostKey).value_or(QString()) != QLatin1String("subview");
}

// The copy window needs both the preference and the ability to move windows off the main thread;
// otherwise the launcher window's layer is used.
SpringDragCopyOverlay::Host SpringDragCopyOverlay::hostFor(bool preferChildWindow, bool windowsMoveOffMainThread) {
  return preferChildWindow && windowsMoveOffMainThread ? Host::ChildWindow : Host::Subview;
}

QString SpringDragCopyOverlay::hostDescription(Host host) {
  return host == Host::ChildWindow ? QStringLiteral("child window")
                                   : QStringLiteral("subview of main window content view");
}

// The window host has no window before its first install, so the layer host's view is the answer
// until then.
kit::View* SpringDragCopyOverlay::overlayView() const {
  if (host_ == Host::ChildWindow && windowHost_->window()) return windowHost_->window()->contentView();
  return layerHost_->overlayView().get();
}

void SpringDragCopyOverlay::install(kit::Window& window, QPointF center) {
  // A window without a content view leaves the present installation as it was.
  if (!window.contentView()) return;
  // `shared_from_this` requires the window to be owned by a `shared_ptr` already. `hostWindow_`
  // does not keep it alive, so later users lock it and test the result.
  hostWindow_ = window.shared_from_this();
  const Host wanted = hostFor(preferredHost(kit::standardUserDefaults()), kit::WindowMover::available());
  // The copy shows in one host at a time; a window that cannot be moved off the main thread
  // after all leaves the copy to the launcher window's top layer.
  host_ = Host::Subview;
  if (wanted == Host::ChildWindow) {
    const QPointF origin = overlayOrigin(window, Host::ChildWindow);
    // `translationFor` reads `rootOffset_`, so the offset for the copy window has to be set before
    // the window host is given its translation.
    rootOffset_ = rootOffsetFrom(window, origin);
    layerHost_->remove();
    // The window first shows where the copy goes, so that no move of the copy thread races it.
    if (windowHost_->install(window, canvas_, origin, translationFor(center))) host_ = Host::ChildWindow;
  }
  // Reached by preference or after the window host refused. In the second case `rootOffset_` still
  // counts from the screen, and `measureRootOffset` below replaces it.
  if (host_ == Host::Subview) {
    windowHost_->remove();
    layerHost_->install(window);
  }
  installed_ = true;
  // Needs the final `host_`, since it chooses the origin and the surface from it. It also starts
  // the mover, so `place` comes afterwards and writes to the right host with the translation
  // computed from the fresh offset.
  measureRootOffset();
  observeHostWindow(window);
  const QPointF t = translationFor(center);
  mover_.place(t.x(), t.y());
  DragCopyDiagnostics& trace = DragCopyDiagnostics::shared();
  if (trace.isEnabled()) {
    // Clears the counters so that the trace counts ticks and writes from this install on.
    mover_.resetStats();
    trace.log([this] {
      return QStringLiteral("overlay installed: host ") + hostDescription(host_) + QStringLiteral(", rootOffset ") +
             D::formatSize(rootOffset_);
    });
  }
}

// The global point that translations count from. For the subview host it is the content's own
// top-left, which makes the root offset zero.
QPointF SpringDragCopyOverlay::overlayOrigin(const kit::Window& window, Host host) {
  if (host == Host::Subview) return window.convertPointToScreen(QPointF(0, 0));
  // The overlay of a copy window stands for the whole screen of the launcher window; the copy
  // window is the canvas alone, placed at the screen's top-left plus the translation.
  std::optional<kit::ScreenInfo> screen = window.screen();
  if (!screen) screen = kit::backend().screens().mainScreen();
  return screen ? screen->frame.topLeft() : window.frame().topLeft();
}

// The distance from the overlay's origin to the launcher content's top-left. Content at (300, 140)
// on a screen whose corner is (0, 0) gives 300 x 140; on a screen starting at (100, 0) it gives
// 200 x 140.
QSizeF SpringDragCopyOverlay::rootOffsetFrom(const kit::Window& window, QPointF origin) {
  const QPointF content = window.convertPointToScreen(QPointF(0, 0));
  return QSizeF(content.x() - origin.x(), content.y() - origin.y());
}

// Recomputes the offset and hands the origin to the mover, both on install and after the launcher
// window moved. If that window is gone, the offset and the mover stay unchanged.
void SpringDragCopyOverlay::measureRootOffset() {
  const std::shared_ptr<kit::Window> window = hostWindow_.lock();
  if (!window || !window->contentView()) return;
  const QPointF origin = overlayOrigin(*window, host_);
  rootOffset_ = rootOffsetFrom(*window, origin);
  SpringCopySurface* surface = layerHost_.get();
  if (host_ == Host::ChildWindow) {
    // The window host adds its own origin to each translation, so it must have the same origin as
    // the mover before the mover starts writing.
    windowHost_->setOrigin(origin);
    surface = windowHost_.get();
  }
  mover_.start(surface, origin);
}

void SpringDragCopyOverlay::observeHostWindow(kit::Window& window) {
  // Dropping the earlier observers first keeps a repeated install from handling each notification
  // twice.
  stopObservingHostWindow();
  kit::NotificationCenter& center = kit::backend().application().notificationCenter();
  std::weak_ptr<SpringDragCopyOverlay*> alive = alive_;
  // Kept only for comparing addresses and never dereferenced, so the callback may hold it without
  // owning the window.
  const kit::Window* observed = &window;
  for (const QString& name : {kit::WindowNotification::didMove, kit::WindowNotification::didResize}) {
    hostWindowObservers_.push_back(center.addObserver(name, [alive, observed](const kit::Notification& n) {
      const auto self = alive.lock();
      if (!self || n.object.value<kit::Window*>() != observed) return;
      (*self)->hostWindowDidChange();
    }));
  }
}

void SpringDragCopyOverlay::stopObservingHostWindow() {
  // With no tokens there is nothing to remove, and the notification centre is not asked for.
  // Clearing the list below makes a second call end here.
  if (hostWindowObservers_.empty()) return;
  kit::NotificationCenter& center = kit::backend().application().notificationCenter();
  for (const quint64 token : hostWindowObservers_) center.removeObserver(token);
  hostWindowObservers_.clear();
}

void SpringDragCopyOverlay::hostWindowDidChange() {
  const std::shared_ptr<kit::Window> window = hostWindow_.lock();
  if (!installed_ || !window) return;
  // The layer host's overlay covers the whole content view and must follow its size. The copy
  // window keeps its canvas size, so it needs only the new origin.
  if (host_ == Host::Subview && window->contentView()) {
    layerHost_->overlayView()->setFrame(window->contentView()->bounds());
  }
  measureRootOffset();
  DragCopyDiagnostics::shared().log([&] {
    return QStringLiteral("host window moved/resized: ") + D::formatRect(window->frame()) +
           QStringLiteral(", rootOffset ") + D::formatSize(rootOffset_);
  });
}

void SpringDragCopyOverlay::remove() {
  // The mover stops first, while the host it writes to is still in place. Both hosts are then
  // cleared, whichever one showed the copy.
  mover_.stop();
  stopObservingHostWindow();
  layerHost_->remove();
  windowHost_->remove();
  installed_ = false;
  DragCopyDiagnostics::shared().log([] { return QStringLiteral("overlay removed"); });
}

// Turns a centre in content coordinates into the canvas's top-left in overlay coordinates. Centre
// (500, 300) with root offset 300 x 140 gives (590, 230), which puts the middle of the canvas at
// (800, 440).
QPointF SpringDragCopyOverlay::translationFor(QPointF center) const {
  return QPointF(center.x() + rootOffset_.width() - SpringCopyMover::kCanvasHalf,
                 center.y() + rootOffset_.height() - SpringCopyMover::kCanvasHalf);
}

// `center` is in content coordinates, as for `install`; both branches get the same target and
// differ only in the thread that steps the glide.
void SpringDragCopyOverlay::glide(QPointF center, double duration, bool onMain) {
  const QPointF target = translationFor(center);
  if (onMain) {
    mover_.startMainGlide(target, duration);
  } else {
    mover_.glide(target, duration);
  }
}

QStringList SpringDragCopyOverlay::describe() const {
  QStringList lines;
  const kit::View* overlay = overlayView();
  const kit::Window* copyWindow = host_ == Host::ChildWindow ? windowHost_->window() : nullptr;
  const std::shared_ptr<kit::Window> hostWindow = hostWindow_.lock();
  const kit::Window* overlayWindow = overlay ? overlay->window() : nullptr;
  // Hosts are kept between drags, so an overlay that is not installed is reported as hidden
  // whatever the view's own flag says.
  lines << QStringLiteral("  overlay view: hidden ") + D::formatBool(!installed_ || overlay->isHidden()) +
               QStringLiteral(", hiddenOrAncestor ") + D::formatBool(!installed_ || overlay->isHiddenOrHasHiddenAncestor()) +
               QStringLiteral(", frame ") + D::formatRect(overlay->frame()) + QStringLiteral(", alpha 1.0, superview ") +
               (overlay->superview() ? typeOf(overlay->superview()) : QStringLiteral("nil")) +
               QStringLiteral(", window ") +
               D::describeWindow(overlayWindow, overlayWindow == copyWindow && hostWindow ? hostWindow.get() : nullptr);
  lines << QStringLiteral("  overlay host mode: ") +
               (host_ == Host::ChildWindow ? QStringLiteral("child window") : QStringLiteral("subview")) +
               QStringLiteral(", rootOffset ") + D::formatSize(rootOffset_);
  // The translation shown: the overlay layer's sublayer translation, or the copy window's place.
  const kit::Layer& layer = *overlay->layer();
  QPointF shown(layer.sublayerTransform().dx(), layer.sublayerTransform().dy());
  QPointF presented(layer.presentation().sublayerTransform.dx(), layer.presentation().sublayerTransform.dy());
  // The copy window moves as a whole and its layer's sublayer transform takes no part, so the
  // host's recorded translation stands for both the set and the presented value.
  if (host_ == Host::ChildWindow) shown = presented = windowHost_->shownTranslation();
  lines << QStringLiteral("  overlay layer: ") + diagnosticsTypeName(typeid(layer)) + QStringLiteral(" zPosition ") +
               D::formatDouble(layer.zPosition()) + QStringLiteral(", hidden ") + D::formatBool(layer.isHidden()) +
               QStringLiteral(", opacity ") + D::formatDouble(layer.opacity()) + QStringLiteral(", bounds ") +
               D::formatRect(layer.bounds()) + QStringLiteral(", sublayerTransform tx ") + D::formatDouble(shown.x()) +
               QStringLiteral(" ty ") + D::formatDouble(shown.y()) + QStringLiteral(", presentation tx ") +
               D::formatDouble(presented.x()) + QStringLiteral(" ty ") + D::formatDouble(presented.y()) +
               QStringLiteral(", superlayer ") +
               (layer.superlayer() ? diagnosticsTypeName(typeid(*layer.superlayer())) : QStringLiteral("nil")) +
               QStringLiteral(", sublayers ") + QString::number(layer.sublayers().size());
  // One snapshot serves both the mover line and the centre line below, so the two agree with each
  // other.
  const SpringCopyMover::Stats stats = mover_.describeState();
  lines << QStringLiteral("  mover: linked ") + D::formatBool(stats.isLinked) + QStringLiteral(", mode ") + stats.mode +
               QStringLiteral(", ticks ") + QString::number(stats.ticks) + QStringLiteral(", writes ") +
               QString::number(stats.writes) + QStringLiteral(", foreignTransforms ") +
               QString::number(stats.foreignTransforms) + QStringLiteral(", lastTopLeft ") +
               D::formatOptionalPoint(stats.lastTopLeft) + QStringLiteral(", lastPointer ") +
               D::formatOptionalPoint(stats.lastPointer) + QStringLiteral(", origin ") + D::formatPoint(stats.origin);
  if (stats.lastTopLeft) {
    // Half the canvas is added to get from its corner to its middle: top-left (590, 230) gives
    // centre (800, 440). Adding the mover's origin then gives the global point.
    const QPointF c = *stats.lastTopLeft + QPointF(SpringCopyMover::kCanvasHalf, SpringCopyMover::kCanvasHalf);
    // The overlay of a copy window stands for the whole screen.
    const QRectF bounds = host_ == Host::ChildWindow && hostWindow && hostWindow->screen()
                              ? QRectF(QPointF(), hostWindow->screen()->frame.size())
                              : overlay->bounds();
    lines << QStringLiteral("  copy center: overlay space ") + D::formatPoint(c) + QStringLiteral(", global ") +
                 D::formatPoint(stats.origin + c) + QStringLiteral(", visible in overlay bounds ") +
                 D::formatBool(bounds.contains(c));
  }
  const kit::Layer& canvasLayer = *canvas_->layer();
  lines << QStringLiteral("  copy host view: frame ") + D::formatRect(canvas_->frame()) + QStringLiteral(", hidden ") +
               D::formatBool(canvas_->isHidden()) + QStringLiteral(", alpha ") + D::formatDouble(canvasLayer.opacity()) +
               QStringLiteral(", layer ") + diagnosticsTypeName(typeid(canvasLayer)) + QStringLiteral(" opacity ") +
               D::formatDouble(canvasLayer.opacity()) + QStringLiteral(", hidden ") + D::formatBool(canvasLayer.isHidden()) +
               QStringLiteral(", sublayers ") + QString::number(canvasLayer.sublayers().size());
  lines << QStringLiteral("  copy host layer tree:");
  D::describeLayerTree(canvasLayer, 0, lines);
  const kit::Window* canvasWindow = canvas_->window();
  // Without a window or screen to ask, the render check assumes a backing scale of 2.
  const double scale = canvasWindow && canvasWindow->screen() ? canvasWindow->screen()->backingScale : 2.0;
  lines += DragCopyDiagnostics::shared().renderCheck(canvasLayer, scale);
  // The launcher window may have closed since the install; its lines are then left out.
  if (hostWindow) {
    lines << QStringLiteral("  main window: ") + D::describeWindow(hostWindow.get(), nullptr);
    if (const kit::View* content = hostWindow->contentView()) {
      QStringList subviews;
      for (const kit::ViewPtr& v : content->subviews()) {
        subviews << typeOf(v.get()) + (v->isHidden() ? QStringLiteral("(hidden)") : QString());
      }
      lines << QStringLiteral("  main content view: ") + typeOf(content) + QStringLiteral(", flipped true, layer ") +
                   diagnosticsTypeName(typeid(*content->layer())) + QStringLiteral(", subviews (back to front): ") +
                   subviews.join(QStringLiteral(", "));
    }
    // The copy window is the launcher window's one child while it shows the copy.
    lines << QStringLiteral("  main child windows: ") +
                 (copyWindow && copyWindow->isVisible() ? D::describeWindow(copyWindow, hostWindow.get()) : QString());
  }
  return lines;
}

// The returned function may be called after the overlay or the model is gone. It holds the overlay
// through the weak `alive_` and the model through a `QPointer`, which turns null when the model is
// destroyed. A null `overlay` gives an empty weak pointer and is reported like a destroyed one.
DragCopyDiagnostics::DumpLines SpringDragCopyOverlay::dumpLines(SpringDragCopyOverlay* overlay,
                                                                const SpringDragCopyModel& model) {
  std::weak_ptr<SpringDragCopyOverlay*> alive = overlay ? overlay->alive_ : nullptr;
  QPointer<const SpringDragCopyModel> held(&model);
  return [alive, held] {
    QStringList lines;
    if (held) {
      const SpringDragCopyModel& m = *held;
      lines << QStringLiteral("  copy model: app ") + (m.app() ? m.app()->name : QStringLiteral("nil")) +
                   QStringLiteral(", opacity ") + D::formatDouble(m.opacity()) + QStringLiteral(", iconScale ") +
                   D::formatDouble(m.iconScale()) + QStringLiteral(", layoutScale ") + D::formatDouble(m.layoutScale()) +
                   QStringLiteral(", departureScale ") +
                   (m.departureScale() ? D::formatDouble(*m.departureScale()) : QStringLiteral("nil")) +
                   QStringLiteral(", iconSize ") + D::formatDouble(m.layout().iconSize);
    }
    lines << D::pointerLine();
    const auto self = alive.lock();
    // The model and pointer lines already gathered are still returned; the overlay's description
    // and the window server lines are left out.
    if (!self) {
      lines << QStringLiteral("  overlay: nil");
      return lines;
    }
    lines += (*self)->describe();
    lines += D::windowServerLines();
    return lines;
  };
}

// Returns the first match in the application's window order, skipping null entries and hidden
// windows. The result is null when no launcher window is visible, and the caller does not own it.
kit::Window* springVisibleMainWindow(const kit::Application& application) {
  for (kit::Window* window : application.windows()) {
    if (window && window->isVisible() && isLauncherMainWindow(*window)) return window;
  }
  return nullptr;
}
