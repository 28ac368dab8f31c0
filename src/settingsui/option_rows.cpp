/*
 * Puts settings stacks, rows and controls together into ready-made blocks. A row's identity
 * travels as its layer's name: `identified` writes it, `inset` copies it to the wrapper, and
 * `group` hands each row's name to the stack. Values are reached through the bindings and
 * callbacks passed in, so no builder knows a setting. `inset` and `group` set a frame; the other
 * builders leave the size to whoever places the row.
 */
#include "settingsui/option_rows.h"

#include "kit/application.h"
#include "kit/backend.h"
#include "kit/menu.h"

namespace OptionRows {

kit::ViewPtr inset(kit::ViewPtr content, double width, double top, double bottom) {
  auto stack = std::make_shared<SettingsStack>();
  // The block keeps its identity (the tab scrolls to rows by it).
  stack->layer()->setName(content->layer()->name());
  stack->setInsets({top, sideInset, bottom, sideInset});
  // The name has to be read before this move, which leaves `content` empty.
  stack->addArrangedSubview(std::move(content));
  // Measured last, because the height depends on the insets and the content.
  stack->setFrame(QRectF(0, 0, width, stack->sizeThatFits(width).height()));
  return stack;
}

kit::ViewPtr identified(kit::ViewPtr row, const QString& identity, RowTransition transition) {
  row->layer()->setName(identity);
  // A view that is not a `SettingsControl` gets the name alone, and the transition is dropped.
  if (auto* control = dynamic_cast<SettingsControl*>(row.get())) control->setTransition(transition);
  return row;
}

kit::ViewPtr group(const std::vector<kit::ViewPtr>& rows, double width, double spacing, double bottom,
                   const QString& identity, RowTransition transition) {
  auto stack = std::make_shared<SettingsStack>(spacing);
  stack->setInsets({0, 0, bottom, 0});
  // Rows must have their names before they are grouped, as the name is read here once.
  for (const kit::ViewPtr& row : rows) stack->addArrangedSubview(row, row->layer()->name());
  stack->setFrame(QRectF(0, 0, width, stack->sizeThatFits(width).height()));
  return identified(stack, identity, transition);
}

bool optionKeyHeld() {
  // Without a backend the application is not asked, and the key counts as released.
  return kit::hasBackend() && (kit::application().currentModifierFlags() & kit::ModifierFlag::option) != 0;
}

void setAvailable(kit::View& view, bool available) {
  // Other views are only dimmed.
  if (auto* control = dynamic_cast<SettingsControl*>(&view)) control->setEnabled(available);
  view.layer()->setOpacity(available ? 1 : 0.5);
}

std::shared_ptr<SettingsRow> checkboxRow(const QString& title, Binding<bool> isOn, bool available) {
  auto row = std::make_shared<SettingsRow>(6);
  auto box = std::make_shared<CheckBox>(std::move(isOn), QString(), CheckBox::Look::native);
  box->setAccessibilityLabel(title);
  setAvailable(*box, available);
  // The text wraps in a narrow window and, as the platform's check box title does, toggles too.
  auto text = std::make_shared<SettingsText>(title, kit::ControlStyle::body(), std::nullopt, true);
  std::weak_ptr<CheckBox> weak = box;
  // The box is held weakly and its enabled state is read at the click, so a later change to it
  // counts for the text as well.
  text->onClick = [weak] {
    if (auto b = weak.lock(); b && b->isEnabled()) b->toggle();
  };
  text->layer()->setOpacity(available ? 1 : 0.5);
  row->addLeading(box);
  row->addStretching(text);
  return row;
}

std::shared_ptr<SettingsText> heading(const QString& text) {
  return std::make_shared<SettingsText>(text, kit::ControlStyle::headline());
}

std::shared_ptr<SettingsText> hint(const QString& text) {
  return std::make_shared<SettingsText>(text, kit::ControlStyle::body(), SettingsControl::style().secondaryLabel(),
                                        true);
}

std::shared_ptr<SettingsRow> buttonRow(const QString& symbol, const QString& title, std::function<void()> action,
                                       SettingsButton::Kind kind) {
  auto row = std::make_shared<SettingsRow>();
  row->addLeading(std::make_shared<SettingsButton>(kind, title, std::move(action), symbol));
  return row;
}

std::shared_ptr<SettingsStack> menuRow(const QString& label, const QList<MenuOption>& options,
                                       std::function<QVariant()> selected, std::function<void(const QVariant&)> choose,
                                       bool available, const QString& hintText) {
  auto stack = std::make_shared<SettingsStack>(6);
  if (!label.isEmpty()) stack->addArrangedSubview(std::make_shared<SettingsText>(label, kit::ControlStyle::body()));
  auto popUp = std::make_shared<PopUpButton>();
  // Read once, while the row is built; nothing here moves the selection when the setting changes
  // later.
  const QVariant current = selected ? selected() : QVariant();
  for (const MenuOption& option : options) {
    kit::MenuItem* item = popUp->addItem(option.title, option.value);
    if (!option.symbol.isEmpty()) item->setImage(kit::symbolImage(option.symbol, 16));
    // The item just added is the last one, hence the count less one. Without a match no item is
    // selected here, and of several equal values the last one wins.
    if (option.value == current) popUp->selectItemAt(popUp->numberOfItems() - 1);
  }
  // Attached after the loop, so that selecting the current value cannot call `choose`.
  popUp->onSelectionChanged = [choose = std::move(choose)](kit::MenuItem& item) {
    if (choose) choose(item.representedObject());
  };
  setAvailable(*popUp, available);
  auto row = std::make_shared<SettingsRow>(16);
  row->addItem({popUp, menuWidth, false, false, menuIndent});
  stack->addArrangedSubview(row);
  if (!hintText.isEmpty()) {
    auto spaced = std::make_shared<SettingsStack>();
    // These 5 points add to the stack's spacing of 6, so the hint starts 11 points under the menu.
    spaced->setInsets({5, 0, 0, 0});
    spaced->addArrangedSubview(hint(hintText));
    stack->addArrangedSubview(spaced);
  }
  return stack;
}

}  // namespace OptionRows
