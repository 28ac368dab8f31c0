#pragma once
// The settings window's buttons, the segmented picker and the pop-up button. A button runs its
// action on a release inside it while it is enabled; the picker and the pop-up report the user's
// choice through their callbacks (setting the selection from code reports nothing). Main thread
// only.

#include "kit/press_tracking.h"
#include "settingsui/settings_control.h"

#include <QStringList>
#include <QVariant>
#include <memory>

namespace kit {
class Menu;
class MenuItem;
}  // namespace kit

class SettingsButton : public SettingsControl {
 public:
  enum class Kind {
    push,       // a bordered push button with a title (and a symbol before it, when given)
    prominent,  // filled with the tint (the accent colour unless set), white title
    plain,      // the title (or symbol) alone in the tint, no border
    symbol,     // a symbol alone in the tint, centred in the button's frame
  };

  SettingsButton(Kind kind, QString title, std::function<void()> action = {}, QString symbolName = {});

  Kind kind() const { return kind_; }
  const QString& title() const { return title_; }
  void setTitle(const QString& title);
  const QString& symbolName() const { return symbol_; }
  void setSymbolName(const QString& symbol);
  // The colour of a plain or symbol button's content, a prominent button's face.
  void setTint(std::optional<QColor> tint);
  QColor tint() const;
  // A fixed size instead of the content's (e.g. a 24 × 24 symbol frame).
  void setFixedSize(std::optional<QSizeF> size);
  void setFont(const QFont& font);
  // The symbol after the title (a menu's chevron) instead of before it.
  void setSymbolTrailing(bool trailing);
  bool isHighlighted() const { return press_.isHighlighted(); }
  // Does what a click does: runs the action when enabled.
  void performClick();

  std::function<void()> action;
  // A menu button: a click opens this menu under the button instead of running the action.
  std::shared_ptr<kit::Menu> menu;

  QSizeF sizeThatFits(double width) const override;
  void draw(QPainter& painter) override;
  bool mouseDown(const kit::Event& event) override;
  bool mouseDragged(const kit::Event& event) override;
  bool mouseUp(const kit::Event& event) override;

 private:
  Kind kind_;
  QString title_;
  QString symbol_;
  bool symbolShows_ = false;
  std::optional<QColor> tint_;
  std::optional<QSizeF> fixedSize_;
  std::optional<QFont> font_;
  bool symbolTrailing_ = false;
  kit::PressTracking press_{*this};
};

// A colour well: a bordered button showing a colour inline, over a checkerboard that shows its
// transparency, read again on every update; its action opens the colour panel.
class ColorWell : public SettingsButton {
 public:
  ColorWell(std::function<QColor()> color, std::function<void()> action);
  QColor color() const { return color_ ? color_() : QColor(Qt::transparent); }

  void update() override { setNeedsDisplay(); }
  void draw(QPainter& painter) override;

 private:
  std::function<QColor()> color_;
};

// Segments side by side in one rounded track; the selected one is raised. A click on another
// segment selects it and reports it.
class SegmentedPicker : public SettingsControl {
 public:
  explicit SegmentedPicker(QStringList titles, int selectedIndex = 0);

  const QStringList& titles() const { return titles_; }
  int selectedIndex() const { return selected_; }
  // From code: nothing is reported. Out-of-range indexes select nothing (-1).
  void setSelectedIndex(int index);
  // The segment's rectangle in the picker.
  QRectF segmentRect(int index) const;
  // As a click on the segment.
  void choose(int index);

  std::function<void(int index)> onChange;

  QSizeF sizeThatFits(double width) const override;
  void draw(QPainter& painter) override;
  bool mouseDown(const kit::Event&) override { return true; }
  bool mouseUp(const kit::Event& event) override;

 private:
  QStringList titles_;
  int selected_;
};

// A pop-up button over a kit menu: it shows the selected item's title and, clicked, opens the menu
// over itself. Its items need no actions of their own: a choice selects the item and reports it.
// The menu does not enable its items by itself; their enabled flags are the ones shown.
class PopUpButton : public SettingsControl {
 public:
  PopUpButton();

  kit::Menu& menu() const { return *menu_; }
  const std::shared_ptr<kit::Menu>& sharedMenu() const { return menu_; }
  void removeAllItems();
  // Adds an item titled `title` with `representedObject`; returns it.
  kit::MenuItem* addItem(const QString& title, const QVariant& representedObject = {});
  int numberOfItems() const;
  kit::MenuItem* itemAt(int index) const;
  // -1: none.
  int indexOfSelectedItem() const { return selected_; }
  kit::MenuItem* selectedItem() const;
  void selectItemAt(int index);
  // Opens the menu; a chosen enabled item becomes the selection and is reported.
  void showMenu();
  // As the user choosing the item.
  void choose(int index);

  std::function<void(kit::MenuItem& item)> onSelectionChanged;

  QSizeF sizeThatFits(double width) const override;
  void draw(QPainter& painter) override;
  bool mouseDown(const kit::Event&) override;

 private:
  std::shared_ptr<kit::Menu> menu_;
  int selected_ = -1;
};
