#pragma once
// Context menus that sit over a tile (or a folders-bar tab) without taking its clicks: a
// transparent view claims only right-button events and Control-clicks, builds a fresh menu for
// each opening, reports the opening and the closing, and routes the chosen item to a target
// object that lives as long as the view and is refreshed with the caller's current actions.
// Main thread only.

#include "kit/view.h"

#include <functional>
#include <memory>

namespace kit {
class Menu;
}  // namespace kit

// The object a context menu's items send their actions to. Items hold it weakly; the installed
// view keeps it alive.
class ContextMenuTarget {
 public:
  virtual ~ContextMenuTarget() = default;
};

// The transparent view laid over the area that shows the menu. Every event but a right-button
// event or a Control-click falls through to the views beneath.
class PassThroughRightClickNSView : public kit::View {
 public:
  struct Coordinator;

  std::function<void(const kit::Event&)> handleRightMouseDown;

  kit::View* hitTest(QPointF point) override;
  bool rightMouseDown(const kit::Event& event) override;
  bool mouseDown(const kit::Event& event) override;
  // The rest of a Control-click that opened the menu stays here, as the menu's own tracking
  // would take it.
  bool mouseDragged(const kit::Event& event) override;
  bool mouseUp(const kit::Event& event) override;
  // The window turns a Control-click into a request for the context menu: it opens the menu here.
  std::shared_ptr<kit::Menu> menuForEvent(const kit::Event& event) override;

  // The coordinator made with the view; it holds the menu target.
  const std::shared_ptr<Coordinator>& coordinator() const { return coordinator_; }

 private:
  friend class StableAppKitContextMenuInstaller;
  std::shared_ptr<Coordinator> coordinator_;
  bool ownsLeftPress_ = false;
};

// The description of one installed menu. Cheap to rebuild on every update of the owner; the
// view it installs keeps its target across updates.
class StableAppKitContextMenuInstaller {
 public:
  using BuildMenu = std::function<std::shared_ptr<kit::Menu>(const std::shared_ptr<ContextMenuTarget>&)>;
  using SyncTarget = std::function<void(ContextMenuTarget&)>;
  using MakeTarget = std::function<std::shared_ptr<ContextMenuTarget>()>;

  BuildMenu buildMenu;
  SyncTarget syncTarget;
  MakeTarget makeTarget;
  std::function<void()> onMenuOpen;
  std::function<void()> onMenuClose;

  // A fresh view with its coordinator (and so its target), configured with this description.
  std::shared_ptr<PassThroughRightClickNSView> makeView() const;
  // Configures `view` again when it is a pass-through view; the target stays the same object.
  void updateView(kit::View& view) const;
  // Creates the view in `slot` over `host` on the first call, updates it afterwards, and keeps
  // it covering the host's bounds.
  void install(kit::View& host, std::shared_ptr<PassThroughRightClickNSView>& slot) const;

 private:
  void configure(PassThroughRightClickNSView& view) const;
};

struct PassThroughRightClickNSView::Coordinator {
  std::shared_ptr<ContextMenuTarget> target;
};
