#pragma once
// Menus: items with titles, actions, key equivalents, enabled and checked states, represented
// objects and submenus; the application's main menu, context menus and tray menus. Opening and
// closing a menu posts the begin/end tracking notifications with the menu as object.
// Main thread only.

#include "kit/event.h"
#include "kit/symbols.h"  // item images are named by symbols

#include <QImage>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

namespace kit {

class Menu;
class View;

namespace MenuNotification {
inline const QString didAddItem = QStringLiteral("MenuDidAddItem");
inline const QString didRemoveItem = QStringLiteral("MenuDidRemoveItem");
inline const QString didChangeItem = QStringLiteral("MenuDidChangeItem");
inline const QString didBeginTracking = QStringLiteral("MenuDidBeginTracking");
inline const QString didEndTracking = QStringLiteral("MenuDidEndTracking");
}  // namespace MenuNotification

class MenuItem : public std::enable_shared_from_this<MenuItem> {
  struct Private {};

 public:
  enum class State { off, on, mixed };
  using Action = std::function<void(MenuItem&)>;

  // `keyEquivalent` is the character ("q", ",", "\x1b" for Escape); an upper-case letter adds
  // Shift, as on the platform. `actionName` names the action for code that looks items up by
  // it ("copy:", "toggleFullScreen:").
  static std::shared_ptr<MenuItem> create(const QString& title, Action action = {}, const QString& keyEquivalent = {},
                                          const QString& actionName = {});
  static std::shared_ptr<MenuItem> separator();
  MenuItem(Private, const QString& title, Action action, const QString& keyEquivalent, const QString& actionName,
           bool separator);

  Menu* menu() const { return menu_; }
  bool isSeparatorItem() const { return separator_; }
  const QString& title() const { return title_; }
  void setTitle(const QString& title);
  const QString& actionName() const { return actionName_; }
  void setAction(Action action, const QString& actionName = {});
  bool hasAction() const { return static_cast<bool>(action_); }
  const QString& keyEquivalent() const { return keyEquivalent_; }
  void setKeyEquivalent(const QString& key);
  ModifierFlags keyEquivalentModifierMask() const { return keyMask_; }
  void setKeyEquivalentModifierMask(ModifierFlags mask);
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled);
  // Decides the enabled state when the menu updates (menus enable their items automatically).
  void setValidator(std::function<bool(const MenuItem&)> validator) { validator_ = std::move(validator); }
  State state() const { return state_; }
  void setState(State state);
  bool isHidden() const { return hidden_; }
  void setHidden(bool hidden);
  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }
  const QVariant& representedObject() const { return represented_; }
  void setRepresentedObject(const QVariant& object) { represented_ = object; }
  const QString& identifier() const { return identifier_; }
  void setIdentifier(const QString& identifier) { identifier_ = identifier; }
  const QImage& image() const { return image_; }
  void setImage(const QImage& image);
  const QString& toolTip() const { return toolTip_; }
  void setToolTip(const QString& tip) { toolTip_ = tip; }
  // Whether a held key equivalent runs the item again on every key repeat (on by default, as
  // for Qt's actions). Items that open a window turn it off: a held key would open it again and
  // again.
  bool autoRepeat() const { return autoRepeat_; }
  void setAutoRepeat(bool repeat) { autoRepeat_ = repeat; }
  Menu* submenu() const { return submenu_.get(); }
  void setSubmenu(std::shared_ptr<Menu> submenu);
  bool hasSubmenu() const { return static_cast<bool>(submenu_); }

  // Runs the action when the item is enabled; true when it ran.
  bool performAction();
  // Whether `event` (a key-down) is this item's key equivalent.
  bool matchesKeyEquivalent(const Event& event) const;
  // The validator's answer, or the stored state without one.
  bool validate();

 private:
  friend class Menu;
  void changed();

  Menu* menu_ = nullptr;
  QString title_;
  Action action_;
  QString keyEquivalent_;
  QString actionName_;
  ModifierFlags keyMask_ = ModifierFlag::command;
  bool separator_ = false;
  bool enabled_ = true;
  std::function<bool(const MenuItem&)> validator_;
  State state_ = State::off;
  bool hidden_ = false;
  int tag_ = 0;
  QVariant represented_;
  QString identifier_;
  QImage image_;
  QString toolTip_;
  bool autoRepeat_ = true;
  std::shared_ptr<Menu> submenu_;
};

class MenuDelegate {
 public:
  virtual ~MenuDelegate() = default;
  virtual void menuNeedsUpdate(Menu&) {}
  virtual void menuWillOpen(Menu&) {}
  virtual void menuDidClose(Menu&) {}
  // The pointer or the keyboard highlights an item of the open menu; null when none is
  // highlighted any more (the pointer left the items).
  virtual void menuWillHighlightItem(Menu&, MenuItem*) {}
};

class Menu : public std::enable_shared_from_this<Menu> {
  struct Private {};

 public:
  static std::shared_ptr<Menu> create(const QString& title = {});
  Menu(Private, const QString& title);
  ~Menu();

  const QString& title() const { return title_; }
  void setTitle(const QString& title) { title_ = title; }
  // The menu whose item holds this one as its submenu.
  Menu* supermenu() const { return supermenu_; }
  MenuItem* parentItem() const { return parentItem_; }

  const std::vector<std::shared_ptr<MenuItem>>& items() const { return items_; }
  int numberOfItems() const { return static_cast<int>(items_.size()); }
  MenuItem* itemAt(int index) const;
  void addItem(std::shared_ptr<MenuItem> item);
  // Shorthand: adds an item made from the arguments and returns it.
  MenuItem* addItem(const QString& title, MenuItem::Action action = {}, const QString& keyEquivalent = {});
  void insertItem(std::shared_ptr<MenuItem> item, int index);
  void removeItem(MenuItem* item);
  void removeItemAt(int index);
  void removeAllItems();
  int indexOfItem(const MenuItem* item) const;  // -1 when absent
  MenuItem* itemWithTitle(const QString& title) const;
  MenuItem* itemWithTag(int tag) const;

  bool autoenablesItems() const { return autoenables_; }
  void setAutoenablesItems(bool autoenables) { autoenables_ = autoenables; }
  void setDelegate(MenuDelegate* delegate) { delegate_ = delegate; }  // not owned
  MenuDelegate* delegate() const { return delegate_; }

  // Asks the delegate to refresh and validates the items (when autoenabling), recursively.
  void update();
  // Runs the enabled item (here or in a submenu) whose key equivalent `event` is. A key repeat
  // of an item without auto-repeat is taken without running it.
  bool performKeyEquivalent(const Event& event);

  // Shows the menu at a point on screen and runs the chosen item; true when one was chosen.
  bool popUp(QPointF screenLocation);
  // Shows `menu` as the context menu of `view` for `event` (a right or Control click).
  static bool popUpContextMenu(const std::shared_ptr<Menu>& menu, const Event& event, View* view);
  bool isTracking() const { return tracking_; }
  // Called by whatever shows the menu (the platform's presentation, the tray).
  void beginTracking();
  void endTracking();

 private:
  friend class MenuItem;
  void itemChanged(MenuItem* item);

  QString title_;
  Menu* supermenu_ = nullptr;
  MenuItem* parentItem_ = nullptr;
  std::vector<std::shared_ptr<MenuItem>> items_;
  bool autoenables_ = true;
  bool tracking_ = false;
  MenuDelegate* delegate_ = nullptr;
};

}  // namespace kit

Q_DECLARE_METATYPE(kit::Menu*)
