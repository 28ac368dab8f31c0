/*
 * Sizes, draws and handles the mouse for the settings window's buttons, colour well, segmented
 * picker and pop-up. sizeThatFits and draw build on the same constants and text measurements, so a
 * change of spacing in one needs the same change in the other. User input ends in performClick or
 * choose, which check the enabled state; the choose methods store the new selection before they
 * run the callback, so the callback already reads it. Because a callback may drop the control,
 * these methods hold a shared_from_this reference while it runs, which means the controls must be
 * owned by a shared_ptr.
 */
#include "settingsui/settings_buttons.h"

#include "kit/menu.h"
#include "kit/window.h"

#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace {

constexpr double kButtonHeight = 22;
constexpr double kButtonPadding = 12;
constexpr double kSymbolSide = 16;
constexpr double kSegmentHeight = 24;
constexpr double kSegmentPadding = 14;
constexpr double kPopUpArrowWidth = 18;

}  // namespace

// --- SettingsButton ----------------------------------------------------------------------------------

SettingsButton::SettingsButton(Kind kind, QString title, std::function<void()> action, QString symbolName)
    : action(std::move(action)), kind_(kind), title_(std::move(title)), symbol_(std::move(symbolName)) {
  // The answer is kept because both sizeThatFits and draw need it; it has to be worked out again
  // whenever symbol_ changes, as setSymbolName does.
  symbolShows_ = symbolShows(symbol_);
  setNeedsDisplay();
}

void SettingsButton::setTitle(const QString& title) {
  // An unchanged title stops here, so setting it again on every refresh costs neither a redraw nor
  // a layout of the superview.
  if (title == title_) return;
  title_ = title;
  setNeedsDisplay();
  if (superview()) superview()->setNeedsLayout();
}

void SettingsButton::setSymbolName(const QString& symbol) {
  symbol_ = symbol;
  symbolShows_ = symbolShows(symbol_);
  setNeedsDisplay();
  if (superview()) superview()->setNeedsLayout();
}

void SettingsButton::setTint(std::optional<QColor> tint) {
  tint_ = tint;
  setNeedsDisplay();
}

QColor SettingsButton::tint() const { return tint_.value_or(kit::ControlStyle::accent()); }

// The size replaces the measured one for every kind, since sizeThatFits looks at it first; nullopt
// goes back to measuring the content.
void SettingsButton::setFixedSize(std::optional<QSizeF> size) {
  fixedSize_ = size;
  if (superview()) superview()->setNeedsLayout();
}

// Needs no new layout: the symbol takes a slot of the same width on either side of the title, so
// the button's size stays the same.
void SettingsButton::setSymbolTrailing(bool trailing) {
  symbolTrailing_ = trailing;
  setNeedsDisplay();
}

void SettingsButton::setFont(const QFont& font) {
  font_ = font;
  setNeedsDisplay();
}

// The width offered is ignored. A push button with a title 60 wide and a symbol that shows gets 60
// + 16 + 4 = 80 for its content and 80 + 2 × 12 = 104 in all, 22 high. A plain button has no
// padding and is at least as high as a symbol.
QSizeF SettingsButton::sizeThatFits(double) const {
  if (fixedSize_) return *fixedSize_;
  if (kind_ == Kind::symbol) return QSizeF(kSymbolSide + 6, kSymbolSide + 6);
  const QFont font = font_.value_or(kit::ControlStyle::body());
  double width = title_.isEmpty() ? 0 : kit::ControlStyle::measure(title_, font).width();
  if (symbolShows_) width += kSymbolSide + (title_.isEmpty() ? 0 : 4);
  if (kind_ == Kind::plain) return QSizeF(width, std::max(kSymbolSide, kit::ControlStyle::measure(title_, font).height()));
  return QSizeF(width + 2 * kButtonPadding, kButtonHeight);
}

void SettingsButton::performClick() {
  if (!isEnabled()) return;
  // The action may take the button out of its window.
  auto keep = shared_from_this();
  if (menu) {
    QPointF at = convertPointTo(QPointF(0, bounds().height()), nullptr);
    if (kit::Window* w = window()) at = w->convertPointToScreen(at);
    // A copy of the pointer keeps the menu alive while it is open, even if `menu` is replaced
    // meanwhile.
    auto shown = menu;
    shown->popUp(at);
    return;
  }
  if (!action) return;
  // Runs a copy, because the action may assign a new `action` to this button and would otherwise
  // destroy the function it is running in.
  auto run = action;
  run();
}

bool SettingsButton::mouseDown(const kit::Event& event) {
  // A disabled button still returns true but starts no press.
  if (!isEnabled()) return true;
  if (menu) {  // menus open on the press
    performClick();
    return true;
  }
  press_.press(event);
  return true;
}

bool SettingsButton::mouseDragged(const kit::Event& event) {
  press_.drag(event);
  return true;
}

bool SettingsButton::mouseUp(const kit::Event& event) {
  // performClick checks the enabled state again, so a button disabled between press and release
  // does nothing.
  if (press_.release(event)) performClick();
  return true;
}

void SettingsButton::draw(QPainter& painter) {
  const kit::ControlStyle s = style();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  if (!isEnabled()) painter.setOpacity(0.45);
  const bool highlighted = isHighlighted();
  QColor content = s.label();
  if (kind_ == Kind::push) {
    painter.setPen(QPen(s.buttonBorder(), 1));
    painter.setBrush(s.buttonFace(highlighted));
    // The outline is stroked half to each side of its path; the inset of 0.5 keeps the 1 point
    // line within the bounds.
    painter.drawRoundedRect(bounds().adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
  } else if (kind_ == Kind::prominent) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(highlighted ? tint().darker(125) : tint());
    painter.drawRoundedRect(bounds(), 5, 5);
    content = Qt::white;
  } else {
    content = tint();
    if (highlighted) content = content.darker(140);
  }
  const QFont font = font_.value_or(kit::ControlStyle::body());
  const double textWidth = title_.isEmpty() ? 0 : kit::ControlStyle::measure(title_, font).width();
  const double symbolWidth = symbolShows_ ? kSymbolSide : 0;  // a symbol nothing draws leaves no gap
  const double gap = (symbolWidth > 0 && textWidth > 0) ? 4 : 0;
  const double total = symbolWidth + gap + textWidth;
  double x = std::round((bounds().width() - total) / 2);
  // Without a title the symbol is centred whatever the kind, and shrinks with a small frame:
  // bounds of 12 × 22 give a side of 12.
  if (kind_ == Kind::symbol || title_.isEmpty()) {
    const double side = std::min({bounds().width(), bounds().height(), kSymbolSide});
    drawSymbol(painter, symbol_, QRectF((bounds().width() - side) / 2, (bounds().height() - side) / 2, side, side), content);
    return;
  }
  const double symbolX = symbolTrailing_ ? x + textWidth + gap : x;
  const double textX = symbolTrailing_ ? x : x + symbolWidth + gap;
  if (symbolWidth > 0) {
    // A trailing symbol is drawn 10 wide in the middle of its 16 point slot, 3 points in from each
    // side, so the total computed above holds for both placements.
    const double side = symbolTrailing_ ? 10 : kSymbolSide;
    drawSymbol(painter, symbol_, QRectF(symbolX + (kSymbolSide - side) / 2, (bounds().height() - side) / 2, side, side), content);
  }
  painter.setFont(font);
  painter.setPen(content);
  painter.drawText(QRectF(textX, 0, textWidth + 1, bounds().height()), Qt::AlignLeft | Qt::AlignVCenter, title_);
}

// --- ColorWell ------------------------------------------------------------------------------------

ColorWell::ColorWell(std::function<QColor()> color, std::function<void()> action)
    : SettingsButton(Kind::push, QString(), std::move(action)), color_(std::move(color)) {}

void ColorWell::draw(QPainter& painter) {
  const kit::ControlStyle s = style();
  painter.setRenderHint(QPainter::Antialiasing);
  if (!isEnabled()) painter.setOpacity(0.45);
  painter.setPen(QPen(s.buttonBorder(), 1));
  painter.setBrush(s.buttonFace(isHighlighted()));
  painter.drawRoundedRect(bounds().adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
  // A button no more than 8 points wide or high has no room for the swatch and shows only its
  // face. The return comes before save(), so save and restore stay paired.
  const QRectF swatch = bounds().adjusted(4, 4, -4, -4);
  if (swatch.isEmpty()) return;
  QPainterPath clip;
  clip.addRoundedRect(swatch, 2, 2);
  painter.save();
  painter.setClipPath(clip);
  // Squares of 4 points under the colour show how much of what lies behind comes through.
  constexpr double square = 4;
  painter.fillRect(swatch, Qt::white);
  for (double y = swatch.top(); y < swatch.bottom(); y += square) {
    for (double x = swatch.left(); x < swatch.right(); x += square) {
      const int column = static_cast<int>((x - swatch.left()) / square);
      const int row = static_cast<int>((y - swatch.top()) / square);
      // Squares with an odd sum turn grey over the white base: column 1 of row 0 is grey, column 1
      // of row 1 stays white. The clip cuts squares that reach past the swatch's edge.
      if ((column + row) % 2) painter.fillRect(QRectF(x, y, square, square), QColor(204, 204, 204));
    }
  }
  painter.fillRect(swatch, color());
  // Lifts the clip before the border is drawn, as the clip would cut off the outer half of the
  // line.
  painter.restore();
  painter.setPen(QPen(s.buttonBorder(), 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(swatch, 2, 2);
}

// --- SegmentedPicker -------------------------------------------------------------------------------

SegmentedPicker::SegmentedPicker(QStringList titles, int selectedIndex) : titles_(std::move(titles)), selected_(-1) {
  // selected_ starts at -1, so a valid first index counts as a change and is stored.
  setSelectedIndex(selectedIndex);
}

void SegmentedPicker::setSelectedIndex(int index) {
  const int wanted = (index >= 0 && index < titles_.size()) ? index : -1;
  if (wanted == selected_) return;
  selected_ = wanted;
  setNeedsDisplay();
}

QRectF SegmentedPicker::segmentRect(int index) const {
  // Avoids dividing by a count of zero. The index itself is not checked: callers pass one within
  // the titles.
  if (titles_.isEmpty()) return {};
  const double w = bounds().width() / titles_.size();
  return QRectF(w * index, 0, w, bounds().height());
}

void SegmentedPicker::choose(int index) {
  // A click on the segment already selected ends here, so onChange reports changes only.
  if (!isEnabled() || index < 0 || index >= titles_.size() || index == selected_) return;
  selected_ = index;
  setNeedsDisplay();
  auto keep = shared_from_this();
  if (onChange) onChange(index);
}

QSizeF SegmentedPicker::sizeThatFits(double width) const {
  double widest = 0;
  for (const QString& title : titles_) widest = std::max(widest, kit::ControlStyle::measure(title, kit::ControlStyle::body()).width());
  // All segments are as wide as the widest title needs. Three titles, the widest 50, need (50 +
  // 28) × 3 = 234: an offer of 200 gives 234, an offer of 300 is filled.
  return QSizeF(std::max(width, (widest + 2 * kSegmentPadding) * titles_.size()), kSegmentHeight);
}

void SegmentedPicker::draw(QPainter& painter) {
  const kit::ControlStyle s = style();
  painter.setRenderHint(QPainter::Antialiasing);
  if (!isEnabled()) painter.setOpacity(0.45);
  painter.setPen(Qt::NoPen);
  painter.setBrush(s.dark ? QColor(255, 255, 255, 26) : QColor(0, 0, 0, 18));
  painter.drawRoundedRect(bounds(), 6, 6);
  painter.setFont(kit::ControlStyle::body());
  for (int i = 0; i < titles_.size(); ++i) {
    const QRectF r = segmentRect(i);
    if (i == selected_) {
      painter.setPen(QPen(s.buttonBorder(), 0.5));
      painter.setBrush(s.buttonFace(false));
      painter.drawRoundedRect(r.adjusted(2, 2, -2, -2), 5, 5);
    } else if (i > 0 && i - 1 != selected_) {
      painter.setPen(QPen(s.separator(), 1));
      painter.drawLine(QPointF(r.left(), r.top() + 6), QPointF(r.left(), r.bottom() - 6));
    }
    painter.setPen(s.label());
    painter.drawText(r, Qt::AlignCenter, titles_[i]);
  }
}

// Only the place of the release counts: a press on one segment released over another chooses the
// latter, and a release outside the picker chooses nothing.
bool SegmentedPicker::mouseUp(const kit::Event& event) {
  const QPointF p = locationOf(event);
  for (int i = 0; i < titles_.size(); ++i) {
    if (segmentRect(i).contains(p)) choose(i);
  }
  return true;
}

// --- PopUpButton ----------------------------------------------------------------------------------

PopUpButton::PopUpButton() : menu_(kit::Menu::create()) {
  menu_->setAutoenablesItems(false);
  setNeedsDisplay();
}

void PopUpButton::removeAllItems() {
  menu_->removeAllItems();
  selected_ = -1;
  setNeedsDisplay();
}

kit::MenuItem* PopUpButton::addItem(const QString& title, const QVariant& representedObject) {
  auto item = kit::MenuItem::create(title);
  item->setRepresentedObject(representedObject);
  // Taken before the move, which leaves `item` empty. The menu owns the item from then on, so the
  // returned pointer must not be used once the item is removed.
  kit::MenuItem* raw = item.get();
  menu_->addItem(std::move(item));
  if (selected_ < 0) selected_ = 0;  // a pop-up shows its first item until told otherwise
  setNeedsDisplay();
  return raw;
}

int PopUpButton::numberOfItems() const { return menu_->numberOfItems(); }

kit::MenuItem* PopUpButton::itemAt(int index) const { return menu_->itemAt(index); }

kit::MenuItem* PopUpButton::selectedItem() const { return selected_ >= 0 ? menu_->itemAt(selected_) : nullptr; }

void PopUpButton::selectItemAt(int index) {
  const int wanted = (index >= 0 && index < menu_->numberOfItems()) ? index : -1;
  selected_ = wanted;
  // Every item's mark is written again, even for the same index, so one item at most is marked and
  // an index out of range clears them all.
  for (int i = 0; i < menu_->numberOfItems(); ++i)
    menu_->itemAt(i)->setState(i == selected_ ? kit::MenuItem::State::on : kit::MenuItem::State::off);
  setNeedsDisplay();
}

void PopUpButton::choose(int index) {
  kit::MenuItem* item = menu_->itemAt(index);
  // Unlike the segmented picker, choosing the item already selected is reported again.
  if (!isEnabled() || !item || !item->isEnabled() || item->isSeparatorItem()) return;
  selectItemAt(index);
  auto keep = shared_from_this();
  if (onSelectionChanged) onSelectionChanged(*item);
}

void PopUpButton::showMenu() {
  if (!isEnabled()) return;
  auto keep = shared_from_this();
  // The items carry no actions of their own: each gets one for the time the menu is open.
  std::optional<int> chosen;
  // Remembers which items got a temporary action. Items with an action of their own are left out:
  // choosing one runs that action and leaves the selection here alone.
  std::vector<kit::MenuItem*> lent;
  for (int i = 0; i < menu_->numberOfItems(); ++i) {
    kit::MenuItem* item = menu_->itemAt(i);
    if (item->hasAction()) continue;
    item->setAction([&chosen, i](kit::MenuItem&) { chosen = i; });
    lent.push_back(item);
  }
  QPointF at = convertPointTo(QPointF(0, bounds().height()), nullptr);
  if (kit::Window* w = window()) at = w->convertPointToScreen(at);
  // The lent actions write to the local `chosen`, so this relies on popUp returning only after the
  // menu has closed. Choosing the third item leaves 2 in it; closing the menu without a choice
  // leaves it empty.
  menu_->popUp(at);
  // Takes the actions back before the choice is reported: they refer to a local that is about to
  // go, and onSelectionChanged may remove the items that `lent` points to.
  for (kit::MenuItem* item : lent) item->setAction({});
  if (chosen) choose(*chosen);
}

QSizeF PopUpButton::sizeThatFits(double) const {
  // Measures every item, not just the selected one, so the button keeps its width when the
  // selection changes. A widest title of 80 gives 80 + 16 + 18 = 114.
  double widest = 0;
  for (const auto& item : menu_->items())
    widest = std::max(widest, kit::ControlStyle::measure(item->title(), kit::ControlStyle::body()).width());
  return QSizeF(widest + 2 * 8 + kPopUpArrowWidth, kButtonHeight);
}

void PopUpButton::draw(QPainter& painter) {
  const kit::ControlStyle s = style();
  painter.setRenderHint(QPainter::Antialiasing);
  if (!isEnabled()) painter.setOpacity(0.45);
  painter.setPen(QPen(s.buttonBorder(), 1));
  painter.setBrush(s.buttonFace(false));
  painter.drawRoundedRect(bounds().adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
  // The arrows' area ends 4 points before the right edge: in a button 114 wide it runs from 96 to
  // 110, and the title has the space from 8 to 96.
  const QRectF arrows(bounds().width() - kPopUpArrowWidth, 0, kPopUpArrowWidth - 4, bounds().height());
  painter.setPen(QPen(s.label(), 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  const QPointF c = arrows.center();
  painter.drawPolyline(QPolygonF({c + QPointF(-3, -2), c + QPointF(0, -5), c + QPointF(3, -2)}));
  painter.drawPolyline(QPolygonF({c + QPointF(-3, 2), c + QPointF(0, 5), c + QPointF(3, 2)}));
  if (kit::MenuItem* item = selectedItem()) {
    painter.setFont(kit::ControlStyle::body());
    painter.drawText(QRectF(8, 0, bounds().width() - 8 - kPopUpArrowWidth, bounds().height()), Qt::AlignLeft | Qt::AlignVCenter,
                     item->title());
  }
}

bool PopUpButton::mouseDown(const kit::Event&) {
  showMenu();
  return true;
}
