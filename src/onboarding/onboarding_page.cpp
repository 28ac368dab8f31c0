/*
 * Lays out an onboarding page, runs its delayed entrance steps and animates its blocks.
 * layoutColumn measures the button row, centres the items in the space above it and then places
 * the buttons given to setButtonRow. Entering or leaving a window calls pageDidAppear or
 * pageDidDisappear, where a page can queue steps through after.
 */
#include "onboarding/onboarding_page.h"

#include "kit/backend.h"
#include "kit/localized.h"
#include "kit/main_queue.h"
#include "kit/transaction.h"
#include "settingsui/settings_buttons.h"

#include <algorithm>
#include <cmath>


OnboardingPage::OnboardingPage() : kit::View(QRectF(0, 0, width, height)) {}

QString OnboardingPage::backTitle() { return kit::localized("Onboarding", "Back", "Onboarding Back button"); }
QString OnboardingPage::nextTitle() { return kit::localized("Onboarding", "Next", "Onboarding Next button"); }

void OnboardingPage::viewDidMoveToWindow() {
  const bool onScreen = window() != nullptr;
  if (onScreen == onScreen_) return;
  onScreen_ = onScreen;
  if (onScreen) {
    pageDidAppear();
  } else {
    pageDidDisappear();
  }
}

SettingsButton* OnboardingPage::button(const QString& title) const {
  for (const auto* list : {&leading_, &trailing_}) {
    for (const auto& b : *list) {
      if (b->title() == title && !b->isHidden()) return b.get();
    }
  }
  return nullptr;
}

std::shared_ptr<SettingsButton> OnboardingPage::makeButton(const QString& title, bool prominent,
                                                           std::function<void()> action) {
  auto b = kit::View::make<SettingsButton>(prominent ? SettingsButton::Kind::prominent : SettingsButton::Kind::push,
                                           title, std::move(action));
  addSubview(b);
  return b;
}

void OnboardingPage::setButtonRow(std::vector<std::shared_ptr<SettingsButton>> leading,
                                  std::vector<std::shared_ptr<SettingsButton>> trailing, double trailingSpacing) {
  leading_ = std::move(leading);
  trailing_ = std::move(trailing);
  trailingSpacing_ = trailingSpacing;
}

double OnboardingPage::buttonRowHeight() const {
  double leadingHeight = 0;
  for (const auto& b : leading_) leadingHeight = std::max(leadingHeight, b->sizeThatFits(width).height());
  double trailingHeight = 0;
  for (const auto& b : trailing_) {
    // Hidden trailing buttons take no room, and the gap is added only from the second visible one
    // on: two of 24 points with a spacing of 10 give 24 + 34 = 58.
    if (!b->isHidden()) trailingHeight += b->sizeThatFits(width).height() + (trailingHeight > 0 ? trailingSpacing_ : 0);
  }
  return std::max(leadingHeight, trailingHeight);
}

void OnboardingPage::layoutButtonRow() {
  const double rowHeight = buttonRowHeight();
  const double bottom = bounds().height();
  for (const auto& b : leading_) {
    const QSizeF size = b->sizeThatFits(width);
    const double w = std::max(size.width(), minimumButtonWidth);
    // In a row of 58 points a button of 24 starts 41 above the bottom, which leaves 17 on either
    // side.
    b->setFrame(QRectF(buttonRowPadding, bottom - (rowHeight + size.height()) / 2, w, size.height()));
  }
  // The trailing buttons stack upwards from the row's bottom, centred on their widest.
  double widest = minimumButtonWidth;
  // Hidden buttons count towards the widest, so the column's centre stays put when one is shown or
  // hidden.
  for (const auto& b : trailing_) widest = std::max(widest, b->sizeThatFits(width).width());
  double y = bottom;
  for (auto it = trailing_.rbegin(); it != trailing_.rend(); ++it) {
    if ((*it)->isHidden()) continue;
    const QSizeF size = (*it)->sizeThatFits(width);
    const double w = std::max(size.width(), minimumButtonWidth);
    const double centre = bounds().width() - buttonRowPadding - widest / 2;
    y -= size.height();
    (*it)->setFrame(QRectF(std::round(centre - w / 2), y, w, size.height()));
    y -= trailingSpacing_;
  }
}

void OnboardingPage::layoutColumn(const std::vector<Item>& items) {
  double total = 0;
  for (const Item& item : items) total += item.paddingTop + item.size.height() + item.paddingBottom;
  total += spacing * double(items.size() + 2);  // between the spacers, the items and the row
  const double rowHeight = buttonRowHeight();
  // With a height of 462, a row of 24 and two unpadded items of 100, total is 264 and free 174, so
  // the items start at 103 and 219. Content that is too tall starts 16 points down instead.
  const double free = std::max(0.0, bounds().height() - rowHeight - total);
  double y = free / 2 + spacing;
  for (const Item& item : items) {
    y += item.paddingTop;
    const double w = item.size.width() > 0 ? item.size.width() : bounds().width();
    item.view->setFrame(QRectF(std::round((bounds().width() - w) / 2), std::round(y), w, item.size.height()));
    y += item.size.height() + item.paddingBottom + spacing;
  }
  layoutButtonRow();
}

void OnboardingPage::after(double seconds, std::function<void()> step) {
  // The weak reference doesn't keep the page alive, and it expires with the page, so a step that
  // captures the page can't run after its destruction.
  std::weak_ptr<bool> alive = alive_;
  kit::mainQueue().after(seconds, [alive, step = std::move(step)] {
    if (!alive.expired()) step();
  });
}

void setBlockShown(kit::View& view, bool shown, double hiddenScale, bool fromLeadingEdge, QPointF hiddenOffset) {
  const double scale = shown ? 1 : hiddenScale;
  QTransform transform;
  if (!shown) transform.translate(hiddenOffset.x(), hiddenOffset.y());
  // Scaling about the centre pulls the leading edge in by half the lost width, and this shift
  // takes it back: 30 points for a block 400 wide at 0.85. QTransform applies the scale, added
  // last, to the points first, so the shifts stay unscaled.
  if (fromLeadingEdge) transform.translate(-(1 - scale) * view.bounds().width() / 2, 0);
  transform.scale(scale, scale);
  view.layer()->setTransform(transform);
  view.layer()->setOpacity(shown ? 1 : 0);
}

void animateWithCurve(double seconds, const kit::TimingFunction& curve, const std::function<void()>& changes) {
  kit::Transaction::begin();
  kit::Transaction::setAnimationDuration(seconds);
  kit::Transaction::setAnimationTimingFunction(curve);
  changes();
  kit::Transaction::commit();
}

void animateWithSpring(double response, double dampingFraction, const std::function<void()>& changes) {
  kit::Transaction::begin();
  // The spring of unit mass with the period `response` and the fraction of critical damping.
  kit::SpringParameters spring;
  // With unit mass the stiffness is omega squared and critical damping is 2 * omega. A response of
  // 0.5 and a fraction of 0.78 give an omega of about 12.57, a stiffness of about 158 and a
  // damping of about 19.6.
  const double omega = 2 * M_PI / response;
  spring.stiffness = omega * omega;
  spring.damping = 2 * dampingFraction * omega;
  kit::Transaction::setAnimationSpring(spring);
  changes();
  kit::Transaction::commit();
}
