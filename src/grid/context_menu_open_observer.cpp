/*
 * Follows a context menu from the press to its closing. Entering a window registers a mouse
 * monitor and two menu notifications; leaving it takes them back. A right or Control press inside
 * the bounds raises isPressed, the next top-level menu to begin tracking then reports true through
 * onChange, and the end of a top-level menu lowers the press and reports false. updateView() turns
 * these reports into writes of the owner's flag.
 */
#include "grid/context_menu_open_observer.h"

#include "kit/application.h"
#include "kit/backend.h"
#include "kit/menu.h"
#include "kit/window.h"

namespace {

// A notification's object counts as a top-level menu unless it is a menu with a supermenu.
bool isTopLevelMenu(const QVariant& object) {
  if (!object.canConvert<kit::Menu*>()) return true;
  const kit::Menu* menu = object.value<kit::Menu*>();
  return !menu || !menu->supermenu();
}

}  // namespace

ContextMenuOpenObserver::ObserverView::~ObserverView() { removeObservation(); }

void ContextMenuOpenObserver::ObserverView::removeObservation() {
  // Without a backend there is no application or notification centre to unregister from, so the
  // tokens are only dropped.
  if (!kit::hasBackend()) {
    pressMonitor.reset();
    observers.clear();
    return;
  }
  if (pressMonitor) kit::application().removeMonitor(*pressMonitor);
  pressMonitor.reset();
  for (kit::ObserverToken token : observers) kit::notificationCenter().removeObserver(token);
  observers.clear();
}

void ContextMenuOpenObserver::ObserverView::viewDidMoveToWindow() {
  View::viewDidMoveToWindow();
  // A move from one window straight to another arrives here too; without this removal the view
  // would hold two sets of registrations and report twice.
  removeObservation();
  if (!window() || !kit::hasBackend()) return;
  std::weak_ptr<ObserverView> weak = std::static_pointer_cast<ObserverView>(shared_from_this());
  pressMonitor = kit::application().addLocalMonitor(
      kit::EventMasks::leftMouseDown | kit::EventMasks::rightMouseDown, [weak](const kit::Event& event) {
        if (auto view = weak.lock()) view->handleMouse(event);
        return std::optional<kit::Event>(event);
      });
  kit::NotificationCenter& center = kit::notificationCenter();
  observers.push_back(center.addObserver(kit::MenuNotification::didBeginTracking, [weak](const kit::Notification& n) {
    if (auto view = weak.lock()) view->handleMenuTracking(n, true);
  }));
  observers.push_back(center.addObserver(kit::MenuNotification::didEndTracking, [weak](const kit::Notification& n) {
    if (auto view = weak.lock()) view->handleMenuTracking(n, false);
  }));
}

void ContextMenuOpenObserver::ObserverView::handleMouse(const kit::Event& event) {
  const bool menuClick =
      event.type == kit::EventType::rightMouseDown || (event.modifierFlags & kit::ModifierFlag::control);
  if (!menuClick) {
    // A plain left press forgets an earlier right press that opened no menu, so a later menu
    // elsewhere is not credited to this tile.
    isPressed = false;
    return;
  }
  const bool sameWindow = event.window == window();
  isPressed = sameWindow && bounds().contains(locationOf(event));
}

void ContextMenuOpenObserver::ObserverView::handleMenuTracking(const kit::Notification& notification, bool began) {
  if (!isTopLevelMenu(notification.object)) return;
  if (began) {
    if (isPressed && onChange) onChange(true);
    return;
  }
  // The end is not matched to this tile's own menu: false is reported each time, and the binding's
  // comparison drops the repeats.
  isPressed = false;
  if (onChange) onChange(false);
}

std::shared_ptr<ContextMenuOpenObserver::ObserverView> ContextMenuOpenObserver::makeView() const {
  auto view = kit::View::make<ObserverView>();
  updateView(*view);
  return view;
}

void ContextMenuOpenObserver::updateView(ObserverView& view) const {
  view.onChange = [binding = isOpen](bool value) {
    if (!binding.set) return;
    if (binding.get && binding.get() == value) return;
    binding.set(value);
  };
}

void ContextMenuOpenObserver::install(kit::View& host, std::shared_ptr<ObserverView>& slot) const {
  if (!slot) {
    slot = makeView();
    host.insertSubview(slot, 0);
  } else {
    updateView(*slot);
  }
  slot->setFrame(host.bounds());
}
