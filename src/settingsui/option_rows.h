#pragma once
// The row patterns of the Options tab's later sections: rows inset 20 points on both sides, the
// checkbox row, the menu row over an option enumeration, hints and headings, the bordered button
// row, and the dimming of a control that cannot act now (disabled, half opacity, still showing
// the stored value). Each row comes sized to the section's width. Main thread only.

#include "settingsui/settings_buttons.h"
#include "settingsui/settings_control.h"
#include "settingsui/toggle_controls.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

namespace OptionRows {

inline constexpr double sideInset = 20;
inline constexpr double menuWidth = 200;
inline constexpr double menuIndent = 14;

// `content` inset 20 points left and right, with `top` and `bottom` points above and below, sized
// to `width`.
kit::ViewPtr inset(kit::ViewPtr content, double width, double top = 0, double bottom = 0);

// `row` carrying `identity` (the tab follows rows through its changes by it) and the transition it
// plays when it comes or goes.
kit::ViewPtr identified(kit::ViewPtr row, const QString& identity, RowTransition transition = RowTransition::opacity);

// `rows` one under another, `spacing` apart, with `bottom` points below them, as one row of `width`
// that carries `identity` and `transition`.
kit::ViewPtr group(const std::vector<kit::ViewPtr>& rows, double width, double spacing, double bottom,
                   const QString& identity, RowTransition transition);

// Whether Option (Alt here) is held now: sliders then take every whole value between ticks.
bool optionKeyHeld();

// Disabled and drawn at half opacity, or enabled and opaque.
void setAvailable(kit::View& view, bool available);

// A checkbox (the platform's look) with its text in the body font, then flexible space.
std::shared_ptr<SettingsRow> checkboxRow(const QString& title, Binding<bool> isOn, bool available = true);

// A text in the body font: bold in the label colour (a heading), or in the secondary colour and
// wrapped (a hint or a description).
std::shared_ptr<SettingsText> heading(const QString& text);
std::shared_ptr<SettingsText> hint(const QString& text);

// A bordered button with a symbol before its title, then flexible space.
std::shared_ptr<SettingsRow> buttonRow(const QString& symbol, const QString& title, std::function<void()> action,
                                       SettingsButton::Kind kind = SettingsButton::Kind::push);

// The menu row: the label (when given), and 6 points under it a 200-point pop-up menu indented 14 points with
// one item per option, the bound one selected; an optional hint follows 5 points lower.
struct MenuOption {
  QString title;
  QVariant value;
  QString symbol;  // shown before the title when given
};
std::shared_ptr<SettingsStack> menuRow(const QString& label, const QList<MenuOption>& options,
                                       std::function<QVariant()> selected, std::function<void(const QVariant&)> choose,
                                       bool available = true, const QString& hintText = {});

}  // namespace OptionRows
