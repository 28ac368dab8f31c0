#pragma once
// Shows the lifted copy of a spring-loaded drag above the whole launcher window and owns the
// mover that places it. One overlay a run, created on the first spring drag and kept (hidden
// between drags), with the same mover and canvas throughout. Where the copy lives: a
// canvas-sized click-through window of its own that the copy thread moves itself (X11 with a
// compositing manager, unless "springDragCopyHost" says "subview"), else the topmost layer of
// the launcher window, moved by the main thread at each frame. It follows moves and resizes of
// the launcher window while installed. Main thread.

#include "diagnostics/drag_copy_diagnostics.h"
#include "dragdrop/spring_copy_layer_host.h"
#include "dragdrop/spring_copy_mover.h"
#include "dragdrop/spring_copy_window_host.h"

#include <QPointF>
#include <QSizeF>
#include <QString>
#include <memory>
#include <vector>

namespace kit {
class Application;
class UserDefaults;
class View;
class Window;
}  // namespace kit

class SpringDragCopyModel;
struct MainGridTileServices;

class SpringDragCopyOverlay {
 public:
  static inline const QString kHostKey = QStringLiteral("springDragCopyHost");

  enum class Host { ChildWindow, Subview };

  // Without a model the canvas draws nothing.
  SpringDragCopyOverlay();
  // `tiles`: what the copy's tile reaches (none: an idle record).
  explicit SpringDragCopyOverlay(SpringDragCopyModel& model, std::shared_ptr<const MainGridTileServices> tiles = {});
  ~SpringDragCopyOverlay();
  SpringDragCopyOverlay(const SpringDragCopyOverlay&) = delete;
  SpringDragCopyOverlay& operator=(const SpringDragCopyOverlay&) = delete;

  // True (a child window) unless "springDragCopyHost" holds "subview"; read at each install.
  static bool preferredHost(const kit::UserDefaults& defaults);
  // The host really used: a child window only where the copy thread can move one itself.
  static Host hostFor(bool preferChildWindow, bool windowsMoveOffMainThread);
  // "child window" or "subview of main window content view".
  static QString hostDescription(Host host);

  // Shows the copy over `window` with its canvas centred on `center` (root coordinates: the
  // content view's, y downwards) and starts the mover.
  void install(kit::Window& window, QPointF center);
  void remove();
  // Glides the canvas's centre to `center` (root coordinates), on the main thread's display
  // link when `onMain`.
  void glide(QPointF center, double duration, bool onMain);
  // The mover's translation for a canvas centred on `center` (root coordinates).
  QPointF translationFor(QPointF center) const;

  SpringCopyMover& mover() { return mover_; }
  const SpringCopyMover& mover() const { return mover_; }
  SpringCopyLayerHost& layerHost() { return *layerHost_; }
  SpringCopyWindowHost& windowHost() { return *windowHost_; }
  // The view that draws the copy (420 x 420).
  const std::shared_ptr<kit::View>& canvas() const { return canvas_; }
  // The view whose sublayer translation places the canvas: the overlay over the content view,
  // or the copy window's content view.
  kit::View* overlayView() const;
  // Top-left of the content view minus top-left of the overlay, both in global coordinates.
  QSizeF rootOffset() const { return rootOffset_; }
  bool isInstalled() const { return installed_; }
  Host host() const { return host_; }
  kit::Window* hostWindow() const { return hostWindow_.lock().get(); }
  const SpringDragCopyModel* model() const { return model_; }

  // The lines of a drag-copy trace dump after its title for this overlay (null: "overlay: nil")
  // and `model`; composed when the dump is taken, holding the overlay weakly.
  static DragCopyDiagnostics::DumpLines dumpLines(SpringDragCopyOverlay* overlay, const SpringDragCopyModel& model);

 private:
  // The overlay's top-left in global coordinates for `host`, and the content view's offset from it.
  static QPointF overlayOrigin(const kit::Window& window, Host host);
  static QSizeF rootOffsetFrom(const kit::Window& window, QPointF origin);
  // Measures the root offset and (re)starts the mover from the overlay's top-left.
  void measureRootOffset();
  void observeHostWindow(kit::Window& window);
  void stopObservingHostWindow();
  void hostWindowDidChange();
  QStringList describe() const;

  SpringDragCopyModel* model_ = nullptr;
  std::shared_ptr<kit::View> canvas_;
  SpringCopyMover mover_;
  std::unique_ptr<SpringCopyLayerHost> layerHost_;
  std::unique_ptr<SpringCopyWindowHost> windowHost_;
  std::weak_ptr<kit::Window> hostWindow_;
  QSizeF rootOffset_;
  Host host_ = Host::Subview;
  bool installed_ = false;
  std::vector<quint64> hostWindowObservers_;
  // Scheduled work (trace follow-ups) reaches the overlay through this while it lives.
  std::shared_ptr<SpringDragCopyOverlay*> alive_;
};

// The first of the application's windows, in its window order, that is the launcher's main
// window and visible; null without one.
kit::Window* springVisibleMainWindow(const kit::Application& application);
