/*
 * Offers the two grid styles as clickable picture cards and shows the forward button that fits the
 * choice. The page keeps no copy of the preference: it reads it through one callback, and a click
 * on a card writes it through another. A click changes neither card by itself, so update must run
 * after the value changes to bring the selection rings, captions and buttons in line with it.
 */
#include "onboarding/onboarding_grid_style_page.h"

#include "kit/backend.h"
#include "kit/bundle_resources.h"
#include "kit/event.h"
#include "kit/key_codes.h"
#include "kit/localized.h"
#include "kit/main_queue.h"
#include "kit/transaction.h"
#include "onboarding/onboarding_text.h"
#include "settingsui/settings_buttons.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr double kCaptionGap = 12;
constexpr double kCaptionSize = 14;

}  // namespace

// --- Card

GridStyleOptionCard::GridStyleOptionCard(std::optional<QImage> image, QString title, bool isSelected,
                                         std::function<void()> onSelectAction, QSizeF thumbnailSize,
                                         double cornerRadius, double ringGap, double ringWidth)
    : onSelect(std::move(onSelectAction)),
      image_(std::move(image)),
      title_(std::move(title)),
      isSelected_(isSelected),
      thumbnail_(thumbnailSize),
      cornerRadius_(cornerRadius),
      ringGap_(ringGap),
      ringWidth_(ringWidth),
      isCaptionBold_(isSelected),
      ring_(kit::Layer::create()) {
  ring_->setBorderWidth(ringWidth_);
  ring_->setBorderColor(OnboardingColors::current().accent());
  // The outer radius adds the gap and the ring's width to the picture's radius, which keeps the
  // two curves concentric: radius 10, gap 3 and width 3 give 16.
  ring_->setCornerRadius(cornerRadius_ + ringGap_ + ringWidth_);
  ring_->setOpacity(isSelected ? 1 : 0);
  layer()->addSublayer(ring_);
  setFrame(QRectF(QPointF(), intrinsicSize()));
  setNeedsDisplay();
}

QSizeF GridStyleOptionCard::intrinsicSize() const {
  const double inset = ringGap_ + ringWidth_;
  // Measured in the bold weight even while the caption is drawn in the normal one, so the card
  // keeps its size when the selection changes.
  const QSizeF caption = OnboardingTextView({{title_, QFont::DemiBold}}, kCaptionSize).sizeThatFits(0);
  return QSizeF(std::max(thumbnail_.width() + 2 * inset, caption.width()),
                thumbnail_.height() + 2 * inset + kCaptionGap + caption.height());
}

void GridStyleOptionCard::layout() {
  // The ring starts at the top edge and the picture one inset below it, as in draw. With a 200
  // point picture, an inset of 6 and bounds 220 wide, the picture starts at x = 10 and the ring at
  // x = 4, 212 wide.
  const double inset = ringGap_ + ringWidth_;
  kit::Transaction::withoutActions([&] {
    ring_->setFrame(QRectF((bounds().width() - thumbnail_.width()) / 2 - inset, 0, thumbnail_.width() + 2 * inset,
                           thumbnail_.height() + 2 * inset));
  });
}

void GridStyleOptionCard::setSelected(bool selected) {
  // The page's update passes the state to both cards whether or not it changed; without this check
  // each call would start the ring's animation again.
  if (selected == isSelected_) return;
  isSelected_ = selected;
  animateWithCurve(ringAnimation, kit::TimingFunction::easeOut(), [&] { ring_->setOpacity(selected ? 1 : 0); });
  // A selected card turns its caption bold at once, while a deselected one goes back to normal on
  // a later turn of the main queue. The weak token covers a card destroyed in between.
  if (selected) {
    isCaptionBold_ = true;
    setNeedsDisplay();
    return;
  }
  std::weak_ptr<bool> alive = alive_;
  kit::mainQueue().async([this, alive] {
    if (alive.expired()) return;
    isCaptionBold_ = false;
    setNeedsDisplay();
  });
}

void GridStyleOptionCard::draw(QPainter& p) {
  const OnboardingColors c = OnboardingColors::current();
  const double inset = ringGap_ + ringWidth_;
  const QRectF picture((bounds().width() - thumbnail_.width()) / 2, inset, thumbnail_.width(), thumbnail_.height());
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(picture, cornerRadius_, cornerRadius_);
  // Shadow: black at 18 %, radius 3, 1 down.
  for (int i = 3; i >= 1; --i) {
    // Three nested shapes, grown by 1.5, 1 and 0.5 points and moved 1 down, are laid over each
    // other. Where all three overlap, their 0.06 alphas build up to about 0.17, and the edge fades
    // outwards in steps.
    QPainterPath ring;
    ring.addRoundedRect(picture.adjusted(-i / 2.0, 1 - i / 2.0, i / 2.0, 1 + i / 2.0), cornerRadius_ + i / 2.0,
                        cornerRadius_ + i / 2.0);
    p.fillPath(ring, QColor::fromRgbF(0, 0, 0, 0.06));
  }
  p.save();
  p.setClipPath(shape);
  if (image_) {
    // Aspect fill: the overflow is cut by the clip.
    const QImage& image = *image_;
    // The larger ratio covers the whole picture area: a 400x200 image in 200x150 points has ratios
    // 0.5 and 0.75, so it is drawn 300x150 and loses 50 points on each side.
    const double factor = std::max(picture.width() / image.width(), picture.height() / image.height());
    const QSizeF drawn(image.width() * factor, image.height() * factor);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(picture.center() - QPointF(drawn.width() / 2, drawn.height() / 2), drawn), image);
  } else {
    p.fillRect(picture, QColor::fromRgbF(0.56, 0.56, 0.58, 0.2));
  }
  p.restore();
  // Stroked after the clip is lifted, since the clip runs along the middle of this line and would
  // cut off its outer half.
  p.strokePath(shape, QPen(c.primary(0.12), 0.5));
  // A temporary text view serves only to measure and paint the caption. It has no place in the
  // view tree, so the painter is moved to the caption's origin, below the ring's lower edge.
  OnboardingTextView caption({{title_, isCaptionBold_ ? QFont::DemiBold : QFont::Normal}}, kCaptionSize);
  caption.setColor(isCaptionBold_ ? c.primary() : c.secondary());
  const QSizeF size = caption.sizeThatFits(0);
  p.save();
  p.translate((bounds().width() - size.width()) / 2, picture.bottom() + inset + kCaptionGap);
  caption.setFrame(QRectF(QPointF(), size));
  caption.draw(p);
  p.restore();
}

bool GridStyleOptionCard::mouseUp(const kit::Event& event) {
  // Releasing the button outside the card cancels the click, but the event still counts as
  // handled.
  if (bounds().contains(locationOf(event)) && onSelect) onSelect();
  return true;
}

// --- Page

QString OnboardingGridStylePageView::finishTitle() {
  return kit::localized("Onboarding", "Finish", "Onboarding Finish button");
}

std::optional<QImage> OnboardingGridStylePageView::loadJPEGResource(const QString& name) {
  // Failed reads are stored too, as an empty value, so a missing picture is looked up only once.
  // Entries stay until the program ends, and there is no lock, so calls must come from one thread.
  static QHash<QString, std::optional<QImage>> loaded;
  if (const auto it = loaded.constFind(name); it != loaded.constEnd()) return *it;
  std::optional<QImage> image;
  const QString path = kit::pathForResource(kit::backend().mainBundle(), name, QStringLiteral("jpg"));
  if (!path.isEmpty()) {
    QImage read(path);
    if (!read.isNull()) image = read;
  }
  loaded.insert(name, image);
  return image;
}

OnboardingGridStylePageView::OnboardingGridStylePageView(std::function<bool()> prefersCompactMode,
                                                         std::function<void(bool)> setPrefersCompactMode,
                                                         std::function<void()> onNext, std::function<void()> onBack,
                                                         std::function<void()> onFinishInCompactMode)
    : prefersCompact_(std::move(prefersCompactMode)), setPrefersCompact_(std::move(setPrefersCompactMode)) {
  const OnboardingColors c = colors();
  title_ = kit::View::make<OnboardingTextView>(
      QList<TextRun>{{kit::localized("Onboarding", "Choose the grid style", "Onboarding grid style page title"),
                      QFont::Bold}},
      OnboardingFonts::titleSize);
  explanation_ = kit::View::make<OnboardingTextView>(
      QList<TextRun>{{kit::localized("Onboarding",
                                     "Choose between the full screen and floating window. You can always change the "
                                     "mode in settings or use the keyboard shortcut ",
                                     "Onboarding grid style page text prefix")},
                     {kit::localized("Onboarding", "⇧⌘C"), QFont::Bold},
                     {kit::localized("Onboarding", " to quickly switch between the styles.",
                                     "Onboarding grid style page text suffix")}},
      15);
  title_->setColor(c.primary());
  explanation_->setColor(c.primary());
  // One reading decides both cards, so exactly one of them starts selected.
  const bool compact = prefersCompact_();
  left_ = kit::View::make<GridStyleOptionCard>(
      loadJPEGResource(QStringLiteral("Grid full screen")),
      kit::localized("Onboarding", "Launchpad style", "Onboarding grid style option: full screen mode"), !compact,
      [this] { setPrefersCompact_(false); });
  right_ = kit::View::make<GridStyleOptionCard>(
      loadJPEGResource(QStringLiteral("Grid compact mode")),
      kit::localized("Onboarding", "Compact mode", "Onboarding grid style option: compact mode"), compact,
      [this] { setPrefersCompact_(true); });
  for (const auto& v : std::initializer_list<kit::ViewPtr>{title_, left_, right_, explanation_}) addSubview(v);
  next_ = makeButton(nextTitle(), false, std::move(onNext));
  finish_ = makeButton(finishTitle(), true, std::move(onFinishInCompactMode));
  // Both forward buttons go into the row; update hides one of them according to the preference.
  setButtonRow({makeButton(backTitle(), false, std::move(onBack))}, {next_, finish_});
  update();
}

// Chosen from the preference itself, not from which button is hidden, so it is right even before
// update has run.
SettingsButton& OnboardingGridStylePageView::forwardButton() { return prefersCompact_() ? *finish_ : *next_; }

void OnboardingGridStylePageView::update() {
  const bool compact = prefersCompact_();
  left_->setSelected(!compact);
  right_->setSelected(compact);
  next_->setHidden(compact);
  finish_->setHidden(!compact);
  setNeedsLayout();
}

void OnboardingGridStylePageView::layout() {
  // Both cards get the left card's size. At 200 points wide the row is 436, and the right card
  // starts 236 from the row's left edge.
  const QSizeF card = left_->intrinsicSize();
  // The cards' row: left card, 36 points, right card, in one item of the column.
  const QSizeF row(2 * card.width() + 36, card.height());
  // A stand-alone view that is never added to the page: the column gives it a frame, which is read
  // back to place the two cards side by side.
  auto rowHolder = std::make_shared<kit::View>();
  const QSizeF explanation = explanation_->sizeThatFits(520);
  layoutColumn({{title_.get(), QSizeF(bounds().width(), title_->sizeThatFits(bounds().width()).height())},
                {rowHolder.get(), row, 14, 6},
                {explanation_.get(), explanation}});
  const QRectF rowFrame = rowHolder->frame();
  left_->setFrame(QRectF(rowFrame.topLeft(), card));
  right_->setFrame(QRectF(rowFrame.left() + card.width() + 36, rowFrame.top(), card.width(), card.height()));
  // Drawn 10 points lower than its place.
  explanation_->setFrame(explanation_->frame().translated(0, 10));
}

bool OnboardingGridStylePageView::performKeyEquivalent(const kit::Event& event) {
  // Handled only while the finish button is the one shown; otherwise false leaves the key to
  // others.
  if (!prefersCompact_() || event.type != kit::EventType::keyDown) return false;
  if (event.keyCode != kit::KeyCode::returnKey && event.keyCode != kit::KeyCode::keypadEnter) return false;
  finish_->performClick();
  return true;
}
