/*
 * Sizes, places and draws the views of a settings window and animates changes of rows. A stack or
 * row asks fittingSize about its shown children, first to report its own height and again in
 * layout, so sizeThatFits and layout have to be changed together. Setters store a value and
 * request a redraw or a layout for later. The stack holds its arranged rows, their identities and
 * the rows still fading out in separate collections; a leaving row remains a subview but takes no
 * part in layout, hit testing or lookup by identity.
 */
#include "settingsui/settings_control.h"

#include "kit/animation.h"
#include "kit/layer.h"
#include "kit/symbols.h"
#include "kit/transaction.h"

#include <QFontMetricsF>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <utility>
#include <variant>

// --- SettingsControl -------------------------------------------------------------------------------

void SettingsControl::setEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  enabledChanged();
}

// The duration and curve last as long as `scope`, so they cover what `changes` does while it runs,
// not work it puts off. Calling an empty std::function throws.
void animateEaseInOut(double seconds, const std::function<void()>& changes) {
  kit::Transaction::Scope scope;
  kit::Transaction::setAnimationDuration(seconds);
  kit::Transaction::setAnimationTimingFunction(kit::TimingFunction::easeInEaseOut());
  changes();
}

// A view that is neither a control nor a label reports its present frame, so whoever puts such a
// view in a stack has to give it a height first.
QSizeF fittingSize(const kit::View& view, double width) {
  if (const auto* control = dynamic_cast<const SettingsControl*>(&view)) return control->sizeThatFits(width);
  if (const auto* label = dynamic_cast<const kit::Label*>(&view)) return label->sizeThatFits(width);
  return view.frame().size();
}

void drawSymbol(QPainter& painter, const QString& name, const QRectF& rect, const QColor& color) {
  const double side = std::min(rect.width(), rect.height());
  const QRectF box(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
  // Our own line glyphs first: they stay sharp at any size and take the colour as drawn.
  if (kit::drawSymbolGlyph(painter, name, box, color)) return;
  // Twice the side in pixels: a side of 16 asks for 32, scaled down when drawn. An empty rect
  // still asks for 1.
  const int pixels = std::max(1, static_cast<int>(std::ceil(side * 2)));
  QImage image = kit::symbolImage(name, pixels);
  if (image.isNull()) return;
  // Template rendering: the symbol's shape in the wanted colour.
  image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  // SourceIn keeps the alpha already in the image and takes the colour from the fill, which is why
  // the image needs a format with alpha.
  QPainter tint(&image);
  tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
  tint.fillRect(image.rect(), color);
  tint.end();
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(box, image);
  painter.restore();
}

bool symbolShows(const QString& name) { return kit::hasSymbol(name); }

// --- SymbolImageView -------------------------------------------------------------------------------

SymbolImageView::SymbolImageView(QString name, double side, std::optional<QColor> color)
    : name_(std::move(name)), side_(side), color_(color) {
  // A symbol nothing can draw takes no room in its row.
  setHidden(!symbolShows(name_));
  setNeedsDisplay();
}

void SymbolImageView::setColor(std::optional<QColor> color) {
  color_ = color;
  setNeedsDisplay();
}

void SymbolImageView::draw(QPainter& painter) {
  const double side = std::min({side_, bounds().width(), bounds().height()});
  drawSymbol(painter, name_, QRectF((bounds().width() - side) / 2, (bounds().height() - side) / 2, side, side),
             color_.value_or(style().label()));
}

// --- SettingsText ----------------------------------------------------------------------------------

SettingsText::SettingsText(QString text, QFont font, std::optional<QColor> color, bool wraps)
    : text_(std::move(text)), font_(std::move(font)), color_(color), wraps_(wraps) {
  if (wraps_) alignment_ = Qt::AlignLeft | Qt::AlignTop;
  setNeedsDisplay();
}

void SettingsText::setText(const QString& text) {
  // Unchanged text costs no layout. Changed text may need another size, and the parent sets the
  // frame, so the parent has to lay out again.
  if (text == text_) return;
  text_ = text;
  setNeedsDisplay();
  if (superview()) superview()->setNeedsLayout();
}

void SettingsText::setColor(std::optional<QColor> color) {
  color_ = color;
  setNeedsDisplay();
}

void SettingsText::setFont(const QFont& font) {
  font_ = font;
  setNeedsDisplay();
}

void SettingsText::setAlignment(Qt::Alignment alignment) {
  alignment_ = alignment;
  setNeedsDisplay();
}

// One-line text ignores `width` and reports its natural size, leaving draw to shorten it. Wrapped
// text is measured at 1 or more, so a width of 0 still gives a height.
QSizeF SettingsText::sizeThatFits(double width) const {
  if (!wraps_) return kit::ControlStyle::measure(text_, font_);
  const QSizeF size = kit::ControlStyle::measure(text_, font_, std::max(1.0, width));
  return QSizeF(std::min(width, size.width()), size.height());
}

void SettingsText::draw(QPainter& painter) {
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setFont(font_);
  QColor color = color_.value_or(style().label());
  if (!isEnabled()) color.setAlphaF(color.alphaF() * 0.5);
  painter.setPen(color);
  if (wraps_) {
    painter.drawText(bounds(), alignment_ | Qt::TextWordWrap, text_);
  } else {
    const QFontMetricsF metrics(font_);
    painter.drawText(bounds(), alignment_, metrics.elidedText(text_, Qt::ElideMiddle, bounds().width() + 1));
  }
}

kit::View* SettingsText::hitTest(QPointF point) { return onClick ? View::hitTest(point) : nullptr; }

bool SettingsText::mouseUp(const kit::Event& event) {
  if (!onClick) return false;
  if (isEnabled() && bounds().contains(locationOf(event))) {
    // The handler may drop this view or assign a new onClick. `keep` holds the view until the call
    // returns, and the copy keeps the running function from being destroyed under itself.
    auto keep = shared_from_this();
    auto run = onClick;
    run();
  }
  return true;
}

// --- SettingsStack ---------------------------------------------------------------------------------

SettingsStack::SettingsStack(double spacing) : spacing_(spacing) {}

void SettingsStack::setInsets(Insets insets) {
  insets_ = insets;
  setNeedsLayout();
}

void SettingsStack::setSpacing(double spacing) {
  spacing_ = spacing;
  setNeedsLayout();
}

void SettingsStack::addArrangedSubview(kit::ViewPtr view, const QString& identity) {
  insertArrangedSubview(std::move(view), arranged_.size(), identity);
}

void SettingsStack::insertArrangedSubview(kit::ViewPtr view, size_t index, const QString& identity) {
  index = std::min(index, arranged_.size());
  if (!identity.isEmpty()) identities_[view.get()] = identity;
  addSubview(view);
  arranged_.insert(arranged_.begin() + static_cast<std::ptrdiff_t>(index), std::move(view));
  setNeedsLayout();
}

void SettingsStack::removeArrangedSubview(const kit::View* view) {
  auto it = std::find_if(arranged_.begin(), arranged_.end(), [&](const kit::ViewPtr& v) { return v.get() == view; });
  if (it == arranged_.end()) return;
  // `keep` holds the view after arranged_ lets go of it. Its identity goes too: the map is keyed
  // by address, and a later view at the same address would inherit the name.
  kit::ViewPtr keep = *it;
  arranged_.erase(it);
  identities_.erase(view);
  keep->removeFromSuperview();
  setNeedsLayout();
}

void SettingsStack::removeAllArrangedSubviews() {
  for (const auto& view : arranged_) view->removeFromSuperview();
  arranged_.clear();
  identities_.clear();
  // Rows still fading out are subviews too. leaving_ is emptied before the loop, so a completion
  // that fires meanwhile finds no entry in removeLeaving and returns.
  for (const auto& row : std::exchange(leaving_, {})) row.view->removeFromSuperview();
  setNeedsLayout();
}

namespace {

constexpr char kMoveKey[] = "stack.move";
constexpr char kFadeKey[] = "stack.fade";
constexpr char kSlideKey[] = "stack.slide";

RowTransition transitionOf(const kit::View& view) {
  const auto* control = dynamic_cast<const SettingsControl*>(&view);
  return control ? control->transition() : RowTransition::opacity;
}

double presented(const kit::View& view, const char* keyPath) {
  const kit::AnimationValue value = view.layer()->presentationValue(QString::fromLatin1(keyPath));
  const double* number = std::get_if<double>(&value);
  return number ? *number : 0;
}

// An additive animation runs from an offset to 0 on top of the layer's own value. Otherwise `to`
// stays unset and the layer's own value serves as the end, so it has to be set beforehand, as
// leave does.
void animate(kit::View& view, const char* keyPath, const char* key, double from, double seconds, bool additive,
             std::function<void(bool)> done = {}) {
  kit::BasicAnimation animation{QString::fromLatin1(keyPath)};
  animation.from = from;
  if (additive) animation.to = 0.0;
  animation.additive = additive;
  animation.duration = seconds;
  animation.timingFunction = kit::TimingFunction::easeInEaseOut();
  animation.completion = std::move(done);
  view.layer()->addAnimation(animation, QString::fromLatin1(key));
}

}  // namespace

void SettingsStack::replaceArrangedSubviews(std::vector<ArrangedRow> rows, double seconds) {
  const bool animated = seconds > 0 && window() && !arranged_.empty();
  // Where the rows stood, by identity, and the unnamed ones in order.
  std::map<QString, double> namedBefore;
  std::vector<double> unnamedBefore;
  std::map<QString, kit::ViewPtr> goneNamed;
  // Notes where the old rows stand on screen. For a frame top of 100 with 20 of an earlier
  // downward move still to go, the presented position is 20 less than the layer's own, so y is 80
  // and a new move starts there without a jump.
  for (const kit::ViewPtr& view : arranged_) {
    const auto id = identities_.find(view.get());
    // The top edge as shown now, part of the way through a move of its own.
    const double y = animated ? view->frame().y() + presented(*view, "position.y") - view->layer()->position().y() : 0;
    if (id == identities_.end()) {
      unnamedBefore.push_back(y);
    } else {
      namedBefore[id->second] = y;
      goneNamed[id->second] = view;
    }
  }
  const std::vector<kit::ViewPtr> old = std::exchange(arranged_, {});
  identities_.clear();
  for (ArrangedRow& row : rows) {
    if (!row.view) continue;
    if (!row.identity.isEmpty()) {
      identities_[row.view.get()] = row.identity;
      // After this loop goneNamed holds the names that no new row carries. A different view under
      // an old name therefore starts from the old row's place, while the old view is removed
      // without a transition.
      goneNamed.erase(row.identity);
      // A row coming back while it still leaves: the leaving one goes at once.
      const auto back = std::find_if(leaving_.begin(), leaving_.end(),
                                     [&](const ArrangedRow& r) { return r.identity == row.identity; });
      if (back != leaving_.end()) removeLeaving(back->view.get());
    }
    if (row.view->superview() != this) addSubview(row.view);
    arranged_.push_back(row.view);
  }
  for (const kit::ViewPtr& view : old) {
    if (std::find(arranged_.begin(), arranged_.end(), view) != arranged_.end()) continue;
    const auto gone = std::find_if(goneNamed.begin(), goneNamed.end(), [&](const auto& e) { return e.second == view; });
    // Unnamed old rows have no entry in goneNamed, so they go at once even when the change
    // animates.
    if (animated && gone != goneNamed.end()) {
      leave(view, gone->first, seconds);
    } else {
      view->removeFromSuperview();
    }
  }
  // New rows take their frames at once: laid out inside an animation they would grow from nothing.
  if (bounds().width() > 0) {
    kit::Transaction::withoutActions([this] {
      layout();
      for (const kit::ViewPtr& view : arranged_) view->layoutSubtreeIfNeeded();
    });
  } else {
    setNeedsLayout();
  }
  if (!animated) return;
  size_t unnamedIndex = 0;
  for (const kit::ViewPtr& view : arranged_) {
    if (view->isHidden()) continue;
    // Named rows find their old place by name, unnamed ones take the old places in order: with
    // three unnamed before and four now, the fourth finds none and counts as new.
    std::optional<double> fromY;
    if (const auto id = identities_.find(view.get()); id != identities_.end()) {
      if (const auto before = namedBefore.find(id->second); before != namedBefore.end()) fromY = before->second;
    } else if (unnamedIndex < unnamedBefore.size()) {
      fromY = unnamedBefore[unnamedIndex++];
    }
    if (fromY) {
      // The frame is already final, so the move starts at the difference and runs to 0: a row that
      // stood at 40 and now belongs at 100 starts at -60.
      const double offset = *fromY - view->frame().y();
      if (std::abs(offset) > 0.01) animate(*view, "position.y", kMoveKey, offset, seconds, true);
      continue;
    }
    animate(*view, "opacity", kFadeKey, 0, seconds, false);
    if (transitionOf(*view) == RowTransition::moveFromTop) {
      animate(*view, "transform.translation.y", kSlideKey, -view->frame().height(), seconds, false);
    }
  }
}

void SettingsStack::leave(const kit::ViewPtr& view, const QString& identity, double seconds) {
  leaving_.push_back({view, identity});
  // Has to be read before the opacity is set to 0 below: a row caught at 0.5 while fading in fades
  // out from 0.5.
  const double opacity = presented(*view, "opacity");
  const bool slides = transitionOf(*view) == RowTransition::moveFromTop;
  // The model takes the end state, so nothing flashes back between the end and the removal.
  kit::Transaction::withoutActions([&] {
    view->layer()->setOpacity(0);
    if (slides) view->layer()->setTransform(QTransform::fromTranslate(0, -view->frame().height()));
  });
  // Weak pointers keep the pending completion from holding the stack or the row alive; with either
  // gone there is nothing to remove.
  std::weak_ptr<kit::View> weakSelf = weak_from_this();
  std::weak_ptr<kit::View> weakView = view;
  animate(*view, "opacity", kFadeKey, opacity, seconds, false, [weakSelf, weakView](bool) {
    const auto self = std::static_pointer_cast<SettingsStack>(weakSelf.lock());
    const auto gone = weakView.lock();
    if (self && gone) self->removeLeaving(gone.get());
  });
  if (slides) animate(*view, "transform.translation.y", kSlideKey, 0, seconds, false);
}

// Reached from the fade's completion and from replaceArrangedSubviews when a name returns early.
// Whichever comes second finds no entry and does nothing.
void SettingsStack::removeLeaving(const kit::View* view) {
  const auto it = std::find_if(leaving_.begin(), leaving_.end(), [&](const ArrangedRow& r) { return r.view.get() == view; });
  if (it == leaving_.end()) return;
  const kit::ViewPtr keep = it->view;
  leaving_.erase(it);
  keep->removeFromSuperview();
}

kit::View* SettingsStack::hitTest(QPointF point) {
  // With no leaving rows the base search will do. Otherwise it is done here to pass over them:
  // `point` comes in the parent's coordinates, is shifted into the stack's own, and is offered to
  // the children from the last subview back.
  if (leaving_.empty()) return View::hitTest(point);
  if (isHidden() || !frame().contains(point)) return nullptr;
  const QPointF local = point - frame().topLeft();
  const auto& children = subviews();
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    const bool leaving = std::any_of(leaving_.begin(), leaving_.end(), [&](const ArrangedRow& r) { return r.view == *it; });
    if (leaving) continue;
    if (kit::View* hit = (*it)->hitTest(local)) return hit;
  }
  return this;
}

std::optional<QRectF> SettingsStack::frameOfIdentity(const QString& identity) {
  // Pending layout is settled first, or the frame could be out of date. Names should be unique
  // within a stack: the map is walked in address order and the first shown match wins.
  layoutSubtreeIfNeeded();
  for (const auto& [view, id] : identities_) {
    if (id == identity && !view->isHidden()) return view->frame();
  }
  return std::nullopt;
}

QSizeF SettingsStack::sizeThatFits(double width) const {
  const double inner = std::max(0.0, width - insets_.left - insets_.right);
  double height = insets_.top + insets_.bottom;
  bool first = true;
  for (const auto& view : arranged_) {
    if (view->isHidden()) continue;
    // Spacing goes between shown children, so a hidden one leaves no gap: insets of 10 above and
    // below, spacing 5 and heights 20 and 30 add up to 75.
    if (!first) height += spacing_;
    first = false;
    height += fittingSize(*view, inner).height();
  }
  return QSizeF(width, height);
}

void SettingsStack::layout() {
  const double inner = std::max(0.0, bounds().width() - insets_.left - insets_.right);
  double y = insets_.top;
  bool first = true;
  for (const auto& view : arranged_) {
    if (view->isHidden()) continue;
    if (!first) y += spacing_;
    first = false;
    const double h = fittingSize(*view, inner).height();
    view->setFrame(QRectF(insets_.left, y, inner, h));
    view->setNeedsLayout();
    y += h;
  }
}

// --- SettingsRow -----------------------------------------------------------------------------------

SettingsRow::SettingsRow(double spacing) : spacing_(spacing) {}

void SettingsRow::addItem(Item item) {
  addSubview(item.view);
  items_.push_back(std::move(item));
  setNeedsLayout();
}

void SettingsRow::addLeading(kit::ViewPtr view, std::optional<double> width) {
  addItem(Item{std::move(view), width, false, false});
}

void SettingsRow::addTrailing(kit::ViewPtr view, std::optional<double> width) {
  addItem(Item{std::move(view), width, false, true});
}

void SettingsRow::addStretching(kit::ViewPtr view) { addItem(Item{std::move(view), std::nullopt, true, false}); }

void SettingsRow::setSpacing(double spacing) {
  spacing_ = spacing;
  setNeedsLayout();
}

void SettingsRow::setMinimumHeight(double height) {
  minimumHeight_ = height;
  setNeedsLayout();
}

void SettingsRow::setWrapsLeading(bool wraps) {
  wrapsLeading_ = wraps;
  setNeedsLayout();
}

// Serves both sizeThatFits and layout, so the two agree on where lines break. The placements point
// into items_ and hold good until an item is added.
std::optional<std::vector<SettingsRow::Placement>> SettingsRow::wrappedPlacements(double width) const {
  if (!wrapsLeading_) return std::nullopt;
  std::vector<const Item*> shown;
  double oneLine = 0;
  for (const auto& item : items_) {
    if (item.view->isHidden()) continue;
    oneLine += (shown.empty() ? 0 : spacing_) + widthOf(item, width);
    shown.push_back(&item);
  }
  // Wrapping needs the first child and at least two more. In a width of 200 with spacing 8,
  // children 24, 100 and 90 wide need 230, so they wrap.
  if (shown.size() < 3 || oneLine <= width) return std::nullopt;
  // Lines of the children after the first, each as wide as the room beside the first allows.
  const double firstWidth = widthOf(*shown.front(), width);
  const double left = firstWidth + spacing_;
  const double lineSpacing = 8;
  std::vector<Placement> placed;
  double x = left;
  double y = 0;
  double lineHeight = 0;
  for (std::size_t i = 1; i < shown.size(); ++i) {
    const double w = std::min(widthOf(*shown[i], width), std::max(0.0, width - left));
    const double h = fittingSize(*shown[i]->view, w).height();
    // A child that starts a line stays there, so no empty line opens. In that example the 100 wide
    // child sits at 32; the next would reach from 140 to 230 and moves to 32 on a second line.
    if (x > left && x + w > width) {
      x = left;
      y += lineHeight + lineSpacing;
      lineHeight = 0;
    }
    placed.push_back({shown[i], QRectF(x, y, w, h)});
    lineHeight = std::max(lineHeight, h);
    x += w + spacing_;
  }
  const double block = y + lineHeight;
  const double firstHeight = fittingSize(*shown.front()->view, firstWidth).height();
  const double height = std::max({minimumHeight_, block, firstHeight});
  // Two lines of 20 make a block of 48. A minimum height of 60 moves it down by 6, and a first
  // child 24 high goes to 18.
  for (auto& p : placed) p.frame.translate(0, std::round((height - block) / 2));
  placed.insert(placed.begin(), {shown.front(), QRectF(0, std::round((height - firstHeight) / 2), firstWidth, firstHeight)});
  return placed;
}

double SettingsRow::widthOf(const Item& item, double available) const {
  if (item.width) return *item.width;
  return fittingSize(*item.view, available).width();
}

QSizeF SettingsRow::sizeThatFits(double width) const {
  if (const auto wrapped = wrappedPlacements(width)) {
    double bottom = minimumHeight_;
    for (const auto& p : *wrapped) bottom = std::max(bottom, p.frame.bottom());
    return QSizeF(width, bottom);
  }
  double height = minimumHeight_;
  double used = 0;
  int shown = 0;
  for (const auto& item : items_) {
    if (item.view->isHidden()) continue;
    used += item.stretches ? 0 : widthOf(item, width);
    ++shown;
  }
  // With no shown child the number of gaps would be -1, hence the limit. In a width of 300 with
  // spacing 8, a child of 60 beside a stretching one leaves 232.
  used += spacing_ * std::max(0, shown - 1);
  const double rest = std::max(0.0, width - used);
  for (const auto& item : items_) {
    if (item.view->isHidden()) continue;
    // Heights need a second pass: wrapped text in a stretching child can't be measured until the
    // others have fixed its width.
    const double w = item.stretches ? rest : widthOf(item, width);
    height = std::max(height, fittingSize(*item.view, w).height());
  }
  return QSizeF(width, height);
}

void SettingsRow::layout() {
  const double width = bounds().width();
  const double height = bounds().height();
  if (const auto wrapped = wrappedPlacements(width)) {
    for (const auto& p : *wrapped) {
      p.item->view->setFrame(p.frame.translated(p.item->offsetX, 0));
      p.item->view->setNeedsLayout();
    }
    return;
  }
  double fixed = 0;
  int shown = 0;
  for (const auto& item : items_) {
    if (item.view->isHidden()) continue;
    fixed += item.stretches ? 0 : widthOf(item, width);
    ++shown;
  }
  fixed += spacing_ * std::max(0, shown - 1);
  double rest = std::max(0.0, width - fixed);
  bool stretchTaken = false;
  auto place = [&](const Item& item, double x, double w) {
    // A child taller than the row is held to the row's height. Rounding puts the top on a whole
    // unit: 21 in a row of 30 gives 4.5, placed at 5.
    const double h = std::min(height, fittingSize(*item.view, w).height());
    item.view->setFrame(QRectF(x + item.offsetX, std::round((height - h) / 2), w, h));
    item.view->setNeedsLayout();
  };
  double x = 0;
  for (const auto& item : items_) {
    if (item.view->isHidden() || item.trailing) continue;
    double w = widthOf(item, width);
    if (item.stretches) {
      w = stretchTaken ? 0 : rest;
      stretchTaken = true;
    }
    place(item, x, w);
    x += w + spacing_;
  }
  double right = width;
  // Walking backwards from the right edge keeps trailing children in the order they were added:
  // widths 40 and 60 in a row of 300 with spacing 8 land at 192 and 240.
  for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
    if (it->view->isHidden() || !it->trailing) continue;
    const double w = widthOf(*it, width);
    place(*it, right - w, w);
    right -= w + spacing_;
  }
}
