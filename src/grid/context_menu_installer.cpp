/*
 * Catches secondary clicks (right button, or Control with the left) over a host view and lets
 * other events fall through to what lies beneath. The installer puts one overlay view per slot
 * over the host and gives it a handler that builds the menu and pops it up. A coordinator on the
 * view holds the menu target, so the target outlives each update while the handler is replaced.
 * Hit testing picks the events; the mouse methods then run the handler.
 */
#include "grid/context_menu_installer.h"

#include "kit/application.h"
#include "kit/backend.h"
#include "kit/menu.h"

namespace {

bool controlHeld(const kit::Event& event) { return (event.modifierFlags & kit::ModifierFlag::control) != 0; }

}  // namespace

// --- PassThroughRightClickNSView

kit::View* PassThroughRightClickNSView::hitTest(QPointF point) {
  // The answer depends on the event being dispatched, not on the point alone: with no backend or
  // no current event the view is not hit.
  if (!kit::hasBackend()) return nullptr;
  const kit::Event* event = kit::application().currentEvent();
  if (!event) return nullptr;
  switch (event->type) {
    case kit::EventType::leftMouseDown:
    case kit::EventType::leftMouseUp:
    case kit::EventType::leftMouseDragged:
      return controlHeld(*event) ? View::hitTest(point) : nullptr;
    case kit::EventType::rightMouseDown:
    case kit::EventType::rightMouseUp:
    case kit::EventType::rightMouseDragged:
      return View::hitTest(point);
    default:
      return nullptr;
  }
}

bool PassThroughRightClickNSView::rightMouseDown(const kit::Event& event) {
  // The right click is this view's even without a handler: it goes no further.
  if (handleRightMouseDown) handleRightMouseDown(event);
  return true;
}

bool PassThroughRightClickNSView::mouseDown(const kit::Event& event) {
  if (!controlHeld(event)) return false;
  // Marks the whole press as taken, so the drag and release that follow are claimed even if
  // Control is let go midway.
  ownsLeftPress_ = true;
  if (handleRightMouseDown) handleRightMouseDown(event);
  return true;
}

bool PassThroughRightClickNSView::mouseDragged(const kit::Event&) { return ownsLeftPress_; }

bool PassThroughRightClickNSView::mouseUp(const kit::Event&) {
  // Read before the reset: the release still counts as owned, while the next plain press starts
  // unowned.
  const bool owned = ownsLeftPress_;
  ownsLeftPress_ = false;
  return owned;
}

std::shared_ptr<kit::Menu> PassThroughRightClickNSView::menuForEvent(const kit::Event& event) {
  if (event.type == kit::EventType::leftMouseDown && controlHeld(event)) {
    ownsLeftPress_ = true;
    if (handleRightMouseDown) handleRightMouseDown(event);
  }
  // The menu has been shown and closed by now; nothing is left for the window to show.
  return nullptr;
}

// --- StableAppKitContextMenuInstaller

std::shared_ptr<PassThroughRightClickNSView> StableAppKitContextMenuInstaller::makeView() const {
  auto view = kit::View::make<PassThroughRightClickNSView>();
  view->coordinator_ = std::make_shared<PassThroughRightClickNSView::Coordinator>();
  if (makeTarget) view->coordinator_->target = makeTarget();
  configure(*view);
  return view;
}

void StableAppKitContextMenuInstaller::updateView(kit::View& view) const {
  if (auto* passThrough = dynamic_cast<PassThroughRightClickNSView*>(&view)) configure(*passThrough);
}

void StableAppKitContextMenuInstaller::install(kit::View& host,
                                               std::shared_ptr<PassThroughRightClickNSView>& slot) const {
  if (!slot) {
    slot = makeView();
    host.addSubview(slot);
  } else {
    updateView(*slot);
    // A slot made for another host moves to this one; under the same host it is not added again,
    // which keeps its place among the subviews.
    if (slot->superview() != &host) host.addSubview(slot);
  }
  slot->setFrame(host.bounds());
}

void StableAppKitContextMenuInstaller::configure(PassThroughRightClickNSView& view) const {
  if (!view.coordinator_) view.coordinator_ = std::make_shared<PassThroughRightClickNSView::Coordinator>();
  auto& coordinator = *view.coordinator_;
  // An existing target is kept; only a missing one is made here, before syncTarget brings it up to
  // date.
  if (!coordinator.target && makeTarget) coordinator.target = makeTarget();
  const std::shared_ptr<ContextMenuTarget> target = coordinator.target;
  if (target && syncTarget) syncTarget(*target);

  // The handler keeps what it needs as it is now; the next update replaces it.
  std::weak_ptr<kit::View> weakView = view.weak_from_this();
  // Callbacks are copied in, so the handler does not depend on this installer living on. The view
  // is held weakly, since a strong pointer in its own handler would keep it alive forever.
  view.handleRightMouseDown = [buildMenu = buildMenu, target, onMenuOpen = onMenuOpen, onMenuClose = onMenuClose,
                               weakView](const kit::Event& event) {
    // Holds the view for the length of the call, in case its owner drops it while the menu is up.
    const std::shared_ptr<kit::View> keep = weakView.lock();
    std::shared_ptr<kit::Menu> menu = buildMenu ? buildMenu(target) : nullptr;
    // The open and close callbacks run as a pair even when no menu was built.
    if (onMenuOpen) onMenuOpen();
    if (menu) kit::Menu::popUpContextMenu(menu, event, keep.get());
    if (onMenuClose) onMenuClose();
  };
}
