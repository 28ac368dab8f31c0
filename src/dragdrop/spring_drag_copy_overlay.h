#pragma once
// Shows the lifted copy of a spring-loaded drag above the whole launcher window and owns the
// mover that places it. One overlay a run, created on the first spring drag and kept (hidden
// between drags), with the same mover throughout. Where the copy lives: a canvas-sized
// click-through window of its own that the copy thread moves itself (X11 with a compositing
// manager, unless "springDragCopyHost" says "subview"), else the topmost layer of the launcher
// window. Main thread.

#include "dragdrop/spring_copy_layer_host.h"
#include "dragdrop/spring_copy_mover.h"

#include <QPointF>
#include <QSizeF>
#include <QString>
#include <memory>

namespace kit {
class Application;
class UserDefaults;
class Window;
}  // namespace kit

class SpringDragCopyOverlay {
 public:
  static inline const QString kHostKey = QStringLiteral("springDragCopyHost");

  enum class Host { ChildWindow, Subview };

  SpringDragCopyOverlay();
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
  SpringCopyLayerHost& layerHost() { return *layerHost_; }
  // Top-left of the content view minus top-left of the overlay, both in global coordinates.
  QSizeF rootOffset() const { return rootOffset_; }
  bool isInstalled() const { return installed_; }
  Host host() const { return host_; }
  kit::Window* hostWindow() const { return hostWindow_.lock().get(); }

 private:
  SpringCopyMover mover_;
  std::unique_ptr<SpringCopyLayerHost> layerHost_;
  std::weak_ptr<kit::Window> hostWindow_;
  QSizeF rootOffset_;
  Host host_ = Host::Subview;
  bool installed_ = false;
};

// The first of the application's windows, in its window order, that is the launcher's main
// window and visible; null without one.
kit::Window* springVisibleMainWindow(const kit::Application& application);
