/*
 * Draws the on/off controls and turns clicks into writes through the binding each one holds. The
 * check box and the switch keep no copy of their state: drawing asks the binding through isOn(),
 * so after a write a redraw is enough, and a binding that refuses the change leaves the old
 * picture. Both flip the value on release, in toggle(), which ignores a disabled control. The row
 * draws nothing itself: it places a check box and a text view, and clicks on either end in
 * CheckBox::toggle().
 */
#include "settingsui/toggle_controls.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kSymbolBox = 18;  // the 16-point symbol with its margin
constexpr double kNativeBox = 14;
constexpr double kLabelGap = 6;

}  // namespace

// --- CheckBox ----------------------------------------------------------------------------------------

CheckBox::CheckBox(Binding<bool> isOn, QString label, Look look)
    : isOn_(std::move(isOn)), label_(std::move(label)), look_(look) {
  setNeedsDisplay();
}

void CheckBox::toggle() {
  if (!isEnabled()) return;
  // The write runs the owner's code, which may drop the last other reference to this box; `keep`
  // holds it alive until the redraw request below. The box must therefore be owned by a
  // shared_ptr.
  auto keep = shared_from_this();
  isOn_.write(!isOn_());
  setNeedsDisplay();
}

QString CheckBox::symbolName() const {
  return isOn() ? QStringLiteral("checkmark.square.fill") : QStringLiteral("square");
}

QColor CheckBox::symbolColor() const { return isOn() ? kit::ControlStyle::accent() : style().secondaryLabel(); }

// Centred vertically and rounded to whole points: a native box in a height of 21 gets y =
// round(3.5) = 4. Drawing, hitTest() and press_ share this rectangle, so they move together.
QRectF CheckBox::boxRect() const {
  const double side = look_ == Look::symbol ? kSymbolBox : kNativeBox;
  return QRectF(0, std::round((bounds().height() - side) / 2), side, side);
}

// The offered width is ignored, as the label does not wrap. A symbol box with a label of 50 by 16
// asks for 18 + 6 + 50 = 74 by 18.
QSizeF CheckBox::sizeThatFits(double) const {
  const double side = look_ == Look::symbol ? kSymbolBox : kNativeBox;
  if (label_.isEmpty()) return QSizeF(side, side);
  const QSizeF text = kit::ControlStyle::measure(label_, kit::ControlStyle::body());
  return QSizeF(side + kLabelGap + text.width(), std::max(side, text.height()));
}

void CheckBox::draw(QPainter& painter) {
  const kit::ControlStyle s = style();
  painter.setRenderHint(QPainter::Antialiasing);
  if (!isEnabled()) painter.setOpacity(0.45);
  const QRectF box = boxRect();
  if (look_ == Look::symbol) {
    drawSymbol(painter, symbolName(), box, symbolColor());
  } else {
    // Half a point in on each side keeps the 1-point border, which straddles its path, within the
    // 14-point box.
    const QRectF face = box.adjusted(0.5, 0.5, -0.5, -0.5);
    if (isOn()) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(press_.isPressed() ? kit::ControlStyle::accent().darker(120) : kit::ControlStyle::accent());
      painter.drawRoundedRect(face, 3, 3);
      drawSymbol(painter, QStringLiteral("checkmark"), face, Qt::white);
    } else {
      painter.setPen(QPen(s.buttonBorder(), 1));
      painter.setBrush(s.buttonFace(press_.isPressed()));
      painter.drawRoundedRect(face, 3, 3);
    }
  }
  if (!label_.isEmpty()) {
    painter.setFont(kit::ControlStyle::body());
    painter.setPen(s.label());
    painter.drawText(QRectF(box.right() + kLabelGap, 0, bounds().width() - box.right() - kLabelGap, bounds().height()),
                     Qt::AlignLeft | Qt::AlignVCenter, label_);
  }
}

// `point` comes in the parent's coordinates, hence the subtraction of the frame's origin. The
// 2-point margin repeats the one given to press_ in the header; change both together. A disabled
// box still answers, and so still takes the click.
kit::View* CheckBox::hitTest(QPointF point) {
  // Only the box is the button.
  const QPointF local = point - frame().topLeft();
  if (isHiddenOrHasHiddenAncestor() || !boxRect().adjusted(-2, -2, 2, 2).contains(local)) return nullptr;
  return this;
}

bool CheckBox::mouseDown(const kit::Event& event) {
  if (isEnabled()) press_.press(event);
  return true;
}

bool CheckBox::mouseUp(const kit::Event& event) {
  // toggle() checks isEnabled() again, so a box disabled between press and release keeps its
  // value.
  if (press_.release(event)) toggle();
  return true;
}

// --- SettingsSwitch --------------------------------------------------------------------------------

SettingsSwitch::SettingsSwitch(Binding<bool> isOn, QString title) : isOn_(std::move(isOn)), title_(std::move(title)) {
  setNeedsDisplay();
}

void SettingsSwitch::toggle() {
  if (!isEnabled()) return;
  // Same guard as in CheckBox::toggle(): the owner may release the switch during the write.
  auto keep = shared_from_this();
  isOn_.write(!isOn_());
  setNeedsDisplay();
}

QSizeF SettingsSwitch::sizeThatFits(double width) const {
  if (title_.isEmpty()) return QSizeF(trackWidth, trackHeight + 4);
  const QSizeF text = kit::ControlStyle::measure(title_, kit::ControlStyle::body());
  // With a title the switch takes the whole offered width, which puts the track at the far right.
  // A title 100 wide needs at least 100 + 8 + 32 = 140.
  return QSizeF(std::max(width, text.width() + 8 + trackWidth), std::max(trackHeight + 4, text.height()));
}

void SettingsSwitch::draw(QPainter& painter) {
  const kit::ControlStyle s = style();
  painter.setRenderHint(QPainter::Antialiasing);
  if (!isEnabled()) painter.setOpacity(0.45);
  if (!title_.isEmpty()) {
    painter.setFont(kit::ControlStyle::body());
    painter.setPen(s.label());
    painter.drawText(QRectF(0, 0, bounds().width() - trackWidth - 8, bounds().height()), Qt::AlignLeft | Qt::AlignVCenter,
                     title_);
  }
  const QRectF track(bounds().width() - trackWidth, (bounds().height() - trackHeight) / 2, trackWidth, trackHeight);
  painter.setPen(Qt::NoPen);
  painter.setBrush(isOn() ? kit::ControlStyle::accent() : (s.dark ? QColor(255, 255, 255, 40) : QColor(0, 0, 0, 30)));
  painter.drawRoundedRect(track, trackHeight / 2, trackHeight / 2);
  const double knob = trackHeight - 2;
  // One point of track shows around the 16-point knob. In a width of 200 the track runs from 168
  // to 200, and the knob starts at 169 when off and 183 when on.
  const double x = isOn() ? track.right() - knob - 1 : track.left() + 1;
  painter.setBrush(Qt::white);
  painter.setPen(QPen(QColor(0, 0, 0, 40), 0.5));
  painter.drawEllipse(QRectF(x, track.top() + 1, knob, knob));
}

bool SettingsSwitch::mouseUp(const kit::Event& event) {
  if (bounds().contains(locationOf(event))) toggle();
  return true;
}

// --- SettingsLeadingCheckboxRow --------------------------------------------------------------------

SettingsLeadingCheckboxRow::SettingsLeadingCheckboxRow(QString title, Binding<bool> isOn, bool alignWithCollapsedSectionTitles)
    : titleText_(std::move(title)), isOn_(std::move(isOn)), aligned_(alignWithCollapsedSectionTitles) {
  box_ = kit::View::make<CheckBox>(isOn_, QString(), CheckBox::Look::native);
  // The box draws no label of its own, so the title reaches it as the accessibility label.
  box_->setAccessibilityLabel(titleText_);
  title_ = kit::View::make<SettingsText>(titleText_);
  // Going through the box gives a click on the title the same enabled check and lifetime guard as
  // a click on the box.
  title_->onClick = [this] { box_->toggle(); };
  addSubview(box_);
  addSubview(title_);
}

void SettingsLeadingCheckboxRow::setAlignWithCollapsedSectionTitles(bool align) {
  if (align == aligned_) return;
  // Set before the animation, because layout() and spacing() read it to find the new positions.
  aligned_ = align;
  animateEaseInOut(0.25, [this] { layout(); });
}

QSizeF SettingsLeadingCheckboxRow::sizeThatFits(double width) const {
  const double column = aligned_ ? 18 : 16;
  const QSizeF text = title_->sizeThatFits(width);
  return QSizeF(width, std::max({text.height(), column, 18.0}));
}

void SettingsLeadingCheckboxRow::layout() {
  const double column = aligned_ ? 18 : 16;
  const double shift = aligned_ ? 0 : -1;
  const double h = bounds().height();
  box_->setFrame(QRectF(shift, 0, column, h));
  const double x = column + spacing();
  const QSizeF text = title_->sizeThatFits(bounds().width() - x);
  // The title begins at 18 + 11 = 29 when aligned and at 16 + 3 = 19 otherwise. Its frame is no
  // wider than its text, so the empty space after a short title does not take clicks.
  title_->setFrame(QRectF(x, std::round((h - text.height()) / 2), std::min(text.width(), bounds().width() - x), text.height()));
}
