/*
 * Keeps a tree of menus and items, and routes key presses and pop-up choices to the items'
 * actions. A menu owns its items and an item owns its submenu through shared pointers, while the
 * links back up are raw and are set or cleared at each insertion, removal and destruction. An
 * item's setters report through its menu, which posts a notification with the item's index.
 * Validation comes before an action on both the key and the pop-up path.
 */
#include "kit/menu.h"

#include "kit/application.h"
#include "kit/backend.h"
#include "kit/notification_center.h"
#include "kit/view.h"
#include "kit/window.h"

#include <QHash>
#include <algorithm>

namespace kit {
namespace {

void post(const QString& name, Menu* menu, const QVariantMap& info = {}) {
  // Without a backend the notification is dropped, so menus can still be built and changed.
  if (hasBackend()) notificationCenter().post(name, QVariant::fromValue(menu), info);
}

// Modifiers outside these four are masked off on both sides of a shortcut comparison and cannot
// spoil a match.
constexpr ModifierFlags kShortcutFlags =
    ModifierFlag::command | ModifierFlag::option | ModifierFlag::control | ModifierFlag::shift;

}  // namespace

// --- MenuItem

std::shared_ptr<MenuItem> MenuItem::create(const QString& title, Action action, const QString& keyEquivalent,
                                           const QString& actionName) {
  return std::make_shared<MenuItem>(Private{}, title, std::move(action), keyEquivalent, actionName, false);
}

std::shared_ptr<MenuItem> MenuItem::separator() {
  auto item = std::make_shared<MenuItem>(Private{}, QString(), Action(), QString(), QString(), true);
  item->enabled_ = false;
  return item;
}

MenuItem::MenuItem(Private, const QString& title, Action action, const QString& keyEquivalent,
                   const QString& actionName, bool separator)
    : title_(title), action_(std::move(action)), keyEquivalent_(keyEquivalent), actionName_(actionName),
      separator_(separator) {}

void MenuItem::changed() {
  // An item outside a menu changes silently.
  if (menu_) menu_->itemChanged(this);
}

void MenuItem::setTitle(const QString& title) {
  if (title == title_) return;
  title_ = title;
  changed();
}

void MenuItem::setAction(Action action, const QString& actionName) {
  action_ = std::move(action);
  actionName_ = actionName;
  changed();
}

void MenuItem::setKeyEquivalent(const QString& key) {
  if (key == keyEquivalent_) return;
  keyEquivalent_ = key;
  changed();
}

void MenuItem::setKeyEquivalentModifierMask(ModifierFlags mask) {
  if (mask == keyMask_) return;
  keyMask_ = mask;
  changed();
}

void MenuItem::setEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  changed();
}

void MenuItem::setState(State state) {
  if (state == state_) return;
  state_ = state;
  changed();
}

void MenuItem::setHidden(bool hidden) {
  if (hidden == hidden_) return;
  hidden_ = hidden;
  changed();
}

void MenuItem::setImage(const QImage& image) {
  image_ = image;
  changed();
}

void MenuItem::setSubmenu(std::shared_ptr<Menu> submenu) {
  // The old submenu is unlinked first, since others may still hold it and its raw links would go
  // on pointing here.
  if (submenu_) {
    submenu_->supermenu_ = nullptr;
    submenu_->parentItem_ = nullptr;
  }
  submenu_ = std::move(submenu);
  if (submenu_) {
    // This is null while the item is in no menu; insertItem sets the link later.
    submenu_->supermenu_ = menu_;
    submenu_->parentItem_ = this;
  }
  changed();
}

bool MenuItem::validate() {
  // The result is written straight to the field, so validation posts no change notification. In a
  // menu that does not autoenable, the value from setEnabled stands.
  if (validator_ && (!menu_ || menu_->autoenablesItems())) enabled_ = validator_(*this);
  return enabled_;
}

bool MenuItem::performAction() {
  if (separator_ || !enabled_ || !action_) return false;
  // The action may remove this item from its menu, which could drop the last other reference while
  // the action still runs.
  auto keep = shared_from_this();
  action_(*this);
  return true;
}

bool MenuItem::matchesKeyEquivalent(const Event& event) const {
  if (keyEquivalent_.isEmpty() || hidden_ || separator_) return false;
  ModifierFlags wanted = keyMask_ & kShortcutFlags;
  QString key = keyEquivalent_;
  // An uppercase letter implies shift: "S" with a command mask wants command and shift with "s",
  // so command alone fails. The comparison below ignores case, so it does not matter whether the
  // event carries "s" or "S".
  if (key.size() == 1 && key.at(0).isLetter() && key.at(0).isUpper()) {
    wanted |= ModifierFlag::shift;
    key = key.toLower();
  }
  if ((event.modifierFlags & kShortcutFlags) != wanted) return false;
  return event.charactersIgnoringModifiers.compare(key, Qt::CaseInsensitive) == 0;
}

// --- Menu

std::shared_ptr<Menu> Menu::create(const QString& title) { return std::make_shared<Menu>(Private{}, title); }

Menu::Menu(Private, const QString& title) : title_(title) {}

Menu::~Menu() {
  for (const auto& item : items_) {
    // Items held elsewhere outlive the menu. With the link cleared they do not call into a dead
    // menu, and insertItem accepts them again.
    item->menu_ = nullptr;
    if (item->submenu_) item->submenu_->supermenu_ = nullptr;
  }
}

MenuItem* Menu::itemAt(int index) const {
  if (index < 0 || index >= numberOfItems()) return nullptr;
  return items_[static_cast<size_t>(index)].get();
}

void Menu::addItem(std::shared_ptr<MenuItem> item) { insertItem(std::move(item), numberOfItems()); }

MenuItem* Menu::addItem(const QString& title, MenuItem::Action action, const QString& keyEquivalent) {
  auto item = MenuItem::create(title, std::move(action), keyEquivalent);
  MenuItem* raw = item.get();
  addItem(std::move(item));
  return raw;
}

void Menu::insertItem(std::shared_ptr<MenuItem> item, int index) {
  if (!item || item->menu_) return;  // an item lives in one menu at a time
  // An index out of range is moved to the nearest end: with three items, 7 appends and -1 puts the
  // item first. The notification carries the clamped index.
  index = std::clamp(index, 0, numberOfItems());
  item->menu_ = this;
  if (item->submenu_) item->submenu_->supermenu_ = this;
  items_.insert(items_.begin() + index, item);
  post(MenuNotification::didAddItem, this, {{QStringLiteral("NSMenuItemIndex"), index}});
}

// An item that is not in this menu gives index -1, which removeItemAt ignores.
void Menu::removeItem(MenuItem* item) { removeItemAt(indexOfItem(item)); }

void Menu::removeItemAt(int index) {
  if (index < 0 || index >= numberOfItems()) return;
  // This copy keeps the item alive after the erase, while its links are cleared.
  auto item = items_[static_cast<size_t>(index)];
  items_.erase(items_.begin() + index);
  item->menu_ = nullptr;
  if (item->submenu_) item->submenu_->supermenu_ = nullptr;
  post(MenuNotification::didRemoveItem, this, {{QStringLiteral("NSMenuItemIndex"), index}});
}

// Removing from the end makes each posted index the item's position at that moment: three items
// post 2, 1, 0.
void Menu::removeAllItems() {
  while (!items_.empty()) removeItemAt(numberOfItems() - 1);
}

int Menu::indexOfItem(const MenuItem* item) const {
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].get() == item) return static_cast<int>(i);
  }
  return -1;
}

MenuItem* Menu::itemWithTitle(const QString& title) const {
  for (const auto& item : items_) {
    if (item->title() == title) return item.get();
  }
  return nullptr;
}

MenuItem* Menu::itemWithTag(int tag) const {
  for (const auto& item : items_) {
    if (item->tag() == tag) return item.get();
  }
  return nullptr;
}

void Menu::itemChanged(MenuItem* item) {
  // The index is searched for anew each time, because insertions and removals shift it.
  post(MenuNotification::didChangeItem, this, {{QStringLiteral("NSMenuItemIndex"), indexOfItem(item)}});
}

void Menu::update() {
  auto keep = shared_from_this();
  if (delegate_) delegate_->menuNeedsUpdate(*this);
  // Copied after the delegate ran, so items it has just added are validated too, and a validator
  // that edits the menu does not upset the loop.
  const auto items = items_;
  for (const auto& item : items) {
    item->validate();
    if (item->submenu_) item->submenu_->update();
  }
}

bool Menu::performKeyEquivalent(const Event& event) {
  if (event.type != EventType::keyDown) return false;
  auto keep = shared_from_this();
  const auto items = items_;
  // Searches depth first in item order, and the first match ends the search. An item with a
  // submenu is not tested for its own key equivalent.
  for (const auto& item : items) {
    if (item->submenu_) {
      if (item->submenu_->performKeyEquivalent(event)) return true;
      continue;
    }
    if (!item->matchesKeyEquivalent(event)) continue;
    // A matching item that is disabled still takes the key, as the platform's menus do; so does
    // one that does not repeat while the key is held.
    if (event.isARepeat && !item->autoRepeat()) return true;
    // Validated at the moment of the key press, since the enabled state may be out of date if the
    // menu was not opened.
    item->validate();
    item->performAction();
    return true;
  }
  return false;
}

void Menu::beginTracking() {
  if (tracking_) return;
  // Set before the callbacks, so a nested call returns at once and the delegate hears of one
  // opening per tracking session.
  tracking_ = true;
  if (delegate_) delegate_->menuWillOpen(*this);
  post(MenuNotification::didBeginTracking, this);
}

void Menu::endTracking() {
  if (!tracking_) return;
  tracking_ = false;
  if (delegate_) delegate_->menuDidClose(*this);
  post(MenuNotification::didEndTracking, this);
}

bool Menu::popUp(QPointF screenLocation) {
  auto keep = shared_from_this();
  // Comes before tracking, so the delegate can fill the menu before it is shown.
  update();
  beginTracking();
  MenuItem* chosen = application().windowServer().popUpMenu(*this, screenLocation);
  // Held before endTracking, whose delegate call and notification may remove the item from the
  // menu. Null when nothing was chosen, and then the result is false.
  std::shared_ptr<MenuItem> item = chosen ? chosen->shared_from_this() : nullptr;
  endTracking();
  // The action runs after the menu closed, as on the platform.
  return item && item->performAction();
}

bool Menu::popUpContextMenu(const std::shared_ptr<Menu>& menu, const Event& event, View* view) {
  if (!menu) return false;
  QPointF location = event.locationOnScreen;
  // With a view in a window, the position is worked out from the event's window coordinates;
  // otherwise the event's own screen position is used.
  if (view && view->window()) location = view->window()->convertPointToScreen(event.locationInWindow);
  return menu->popUp(location);
}

}  // namespace kit
