/*
 * Draws a foldable settings section and keeps the bound flag, the reported height and the
 * content's fade in step. The folded state is read from the binding on each use, while
 * shownCollapsed_ holds the state last acted on, so update() can tell a real change from a plain
 * refresh. A header click runs through mouseDown and mouseUp to toggleCollapsed, which writes the
 * flag inside an animation and calls update(); that starts fadeContent and requests layout up to
 * the window.
 */
#include "settingsui/collapsible_section.h"

#include "kit/animation.h"
#include "kit/layer.h"
#include "kit/transaction.h"

#include <algorithm>
#include <utility>
#include <variant>

namespace {

constexpr double kButtonPadding = 20;  // the header button's own horizontal padding
constexpr double kSeparator = 1;
constexpr char kContentFade[] = "section.fade";

}  // namespace

// The separator and the header button; clicks go to the section.
class CollapsibleSettingsSection::Header : public kit::View {
 public:
  explicit Header(const CollapsibleSettingsSection& section) : section_(section) { setNeedsDisplay(); }
  void draw(QPainter& painter) override { section_.drawHeader(painter, bounds().width()); }
  kit::View* hitTest(QPointF) override { return nullptr; }

 private:
  // The section owns this view, so a plain reference is enough; a shared pointer back would keep
  // both alive for good.
  const CollapsibleSettingsSection& section_;
};

CollapsibleSettingsSection::CollapsibleSettingsSection(QString title, QString icon, Binding<bool> isCollapsed,
                                                       double extraTopPadding, double extraBottomPadding, QColor headerFill,
                                                       double headerInnerPadding)
    : title_(std::move(title)),
      icon_(std::move(icon)),
      isCollapsed_(std::move(isCollapsed)),
      extraTop_(extraTopPadding),
      extraBottom_(extraBottomPadding),
      headerFill_(headerFill),
      innerPadding_(headerInnerPadding),
      content_(kit::View::make<SettingsStack>(12)),
      header_(std::make_shared<Header>(*this)),
      iconShows_(symbolShows(icon_)),
      shownCollapsed_(isCollapsed_()) {
  // The 9 points come on top of the caller's extra padding; the side insets equal the header's
  // inner padding, so the rows line up with the expanded title.
  content_->setInsets({extraTop_ + 9, innerPadding_, extraBottom_, innerPadding_});
  addSubview(header_);
  addSubview(content_);
  content_->setHidden(isCollapsed_());
}

void CollapsibleSettingsSection::toggleCollapsed() {
  // Writing the flag can run code that drops the section; this reference keeps it alive until the
  // method returns.
  auto keep = shared_from_this();
  animateEaseInOut(0.25, [this] {
    isCollapsed_.write(!isCollapsed_());
    update();
  });
}

void CollapsibleSettingsSection::update() {
  const bool collapsed = isCollapsed();
  if (collapsed != shownCollapsed_) {
    shownCollapsed_ = collapsed;
    fadeContent(collapsed);
  }
  header_->setNeedsDisplay();
  // The section's height changes: every view up to the window measures its content again, the
  // scroll view that holds the column among them (it would keep scrolling the old length).
  for (kit::View* v = this; v; v = v->superview()) v->setNeedsLayout();
}

void CollapsibleSettingsSection::fadeContent(bool out) {
  const double seconds = kit::Transaction::animationDuration();
  const bool animated = window() && kit::Transaction::implicitAnimationsActive() && seconds > 0;
  kit::Layer& layer = *content_->layer();
  const kit::AnimationValue shown = layer.presentationValue(QStringLiteral("opacity"));
  const double from = std::holds_alternative<double>(shown) ? std::get<double>(shown) : 1;
  // Raised before the old animation is removed: its completion carries the earlier number, so a
  // late or immediate call of it does nothing to the new state.
  const int generation = ++fadeGeneration_;
  layer.removeAnimation(QString::fromLatin1(kContentFade));
  const bool wasLeaving = std::exchange(contentLeaving_, out && animated);
  // The lasting opacity is set without an implicit animation, since the named fade added below
  // makes the visible change; content hidden without animation stays at 1 for its next opening.
  kit::Transaction::withoutActions([&] { layer.setOpacity(out && animated ? 0 : 1); });
  if (!out) content_->setHidden(false);
  if (!animated) {
    if (out) content_->setHidden(true);
    return;
  }
  kit::BasicAnimation fade{QStringLiteral("opacity")};
  // Reopening during a fade-out goes on from the opacity on screen, say 0.4; content opened from
  // rest starts at 0, because its resting opacity is 1 and would show at once.
  fade.from = out || wasLeaving ? from : 0.0;
  fade.duration = seconds;
  fade.timingFunction = kit::Transaction::animationTimingFunction();
  if (out) {
    std::weak_ptr<kit::View> weak = weak_from_this();
    fade.completion = [weak, generation](bool) {
      const auto self = std::static_pointer_cast<CollapsibleSettingsSection>(weak.lock());
      if (!self || self->fadeGeneration_ != generation || !self->contentLeaving_) return;
      // Gone: the rows go with it and the content is ready to show again.
      self->contentLeaving_ = false;
      self->content_->setHidden(true);
      self->content_->removeAllArrangedSubviews();
      kit::Transaction::withoutActions([&] { self->content_->layer()->setOpacity(1); });
    };
  }
  layer.addAnimation(fade, QString::fromLatin1(kContentFade));
}

double CollapsibleSettingsSection::headerHeight() const {
  const double top = isCollapsed() ? 10 : 15;
  const QFont font = isCollapsed() ? kit::ControlStyle::headline() : kit::ControlStyle::title2();
  const double text = kit::ControlStyle::measure(title_, font).height();
  // The tallest of title, 18-point symbol and 16-point chevron sets the line: a title 17 high
  // gives 10 + 18 + 10 = 38 collapsed, one 22 high gives 15 + 22 + 10 = 47 expanded.
  return top + std::max({text, 18.0, 16.0}) + 10;
}

QRectF CollapsibleSettingsSection::headerRect() const {
  const double top = isCollapsed() ? 0 : kSeparator;
  return QRectF(kButtonPadding, top, std::max(0.0, bounds().width() - 2 * kButtonPadding), headerHeight());
}

QSizeF CollapsibleSettingsSection::sizeThatFits(double width) const {
  double height = headerHeight();
  // The content has to be measured at the width layout() gives it, the header's, or its rows would
  // not fit the reported height.
  if (!isCollapsed()) height += kSeparator + content_->sizeThatFits(width - 2 * kButtonPadding).height();
  return QSizeF(width, height);
}

void CollapsibleSettingsSection::layout() {
  const QRectF header = headerRect();
  header_->setFrame(QRectF(0, 0, bounds().width(), header.bottom()));
  // Folding leaves the content's old frame in place, so that it can fade out where it stood.
  if (!isCollapsed()) {
    const double h = content_->sizeThatFits(header.width()).height();
    content_->setFrame(QRectF(header.left(), header.bottom(), header.width(), h));
  }
}

void CollapsibleSettingsSection::drawHeader(QPainter& painter, double width) const {
  const kit::ControlStyle s = style();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  const bool collapsed = isCollapsed();
  if (!collapsed) painter.fillRect(QRectF(0, 0, width, kSeparator), s.separator());
  const QRectF header = headerRect();
  if (collapsed) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(headerFill_);
    painter.drawRoundedRect(header, 8, 8);
  }
  double x = header.left() + innerPadding_;
  const double top = header.top() + (collapsed ? 10 : 15);
  const double lineHeight = header.bottom() - 10 - top;
  if (collapsed && iconShows_) {
    drawSymbol(painter, icon_, QRectF(x, top + (lineHeight - 18) / 2, 18, 18), kit::ControlStyle::accent());
    x += 18 + 11;
  }
  painter.setFont(collapsed ? kit::ControlStyle::headline() : kit::ControlStyle::title2());
  painter.setPen(collapsed ? s.label() : s.secondaryLabel());
  const double chevronX = header.right() - innerPadding_ - 16;
  painter.drawText(QRectF(x, top, chevronX - x - 11, lineHeight), Qt::AlignLeft | Qt::AlignVCenter, title_);
  const QRectF chevron(chevronX, top + (lineHeight - 16) / 2 - (collapsed ? 0 : 2), 16, 16);
  painter.save();
  painter.translate(chevron.center());
  painter.rotate(chevronRotation());
  drawSymbol(painter, QStringLiteral("chevron.right"), QRectF(-8, -8, 16, 16), s.secondaryLabel());
  painter.restore();
}

bool CollapsibleSettingsSection::mouseDown(const kit::Event& event) {
  pressedInHeader_ = headerRect().contains(locationOf(event));
  return pressedInHeader_;
}

bool CollapsibleSettingsSection::mouseUp(const kit::Event& event) {
  if (!pressedInHeader_) return false;
  pressedInHeader_ = false;
  // Press and release must both fall in the header; a release elsewhere cancels the toggle but
  // still counts as handled.
  if (headerRect().contains(locationOf(event))) toggleCollapsed();
  return true;
}
