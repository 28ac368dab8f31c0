#include "search/search_bar_view.h"

#include "kit/backend.h"
#include "kit/gesture.h"
#include "kit/notification_center.h"
#include "kit/transaction.h"
#include "search/launchpad_search_chrome_model.h"
#include "search/search_chrome_drawing.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace {

// The clear button: the program's own drawing of a cross cut out of a disc.
class ClearButton final : public kit::View {
 public:
  explicit ClearButton(std::function<void()> action) {
    auto tap = std::make_shared<kit::TapGesture>(1);
    tap->onEnded = [this](QPointF) {
      if (onClick) onClick();
    };
    addGestureRecognizer(tap);
    onClick = std::move(action);
  }
  std::function<void()> onClick;
  QColor ink;
  void draw(QPainter& painter) override {
    const double d = 14;
    const QRectF disc((bounds().width() - d) / 2, (bounds().height() - d) / 2, d, d);
    SearchChromeDrawing::drawClearGlyph(painter, disc, ink);
  }
};

}  // namespace

SearchBarView::SearchBarView() {
  auto tap = std::make_shared<kit::TapGesture>(1);
  tap->onEnded = [](QPointF) { kit::notificationCenter().post(QStringLiteral("FocusSearchField")); };
  addGestureRecognizer(tap);
}

SearchBarView::~SearchBarView() {
  if (config_.chrome && chromeObserver_) config_.chrome->removeObserver(chromeObserver_);
}

QSizeF SearchBarView::barSize(bool boxStyle) {
  // Leading padding, glyph, spacing, field, spacing, clear slot, trailing padding; the field's
  // height and the paddings above and below.
  if (boxStyle) return QSizeF(8 + 11 + 6 + 193 + 6 + 18 + 8, 15 + 2 * 3);
  return QSizeF(15 + 13 + 12 + 151 + 12 + 18 + 11, 20 + 2 * 8);
}

QColor SearchBarView::textColor() const {
  if (config_.boxStyle) return config_.lightChrome ? QColor::fromRgbF(0.32f, 0.32f, 0.32f) : QColor(Qt::white);
  return config_.whiteTextInEffect ? QColor(Qt::white) : SearchChromeDrawing::defaultInk();
}

QColor SearchBarView::placeholderColor() const {
  QColor c = textColor();
  if (config_.boxStyle) {
    if (config_.lightChrome) c.setAlphaF(0.75f);
    else c = QColor::fromRgbF(1, 1, 1, 0.36f);
  } else {
    c.setAlphaF(0.65f);
  }
  return c;
}

AutoFocusSearchField::Description SearchBarView::fieldDescription() const {
  AutoFocusSearchField::Description d;
  d.text = config_.text;
  d.setText = config_.setText;
  d.onEnterPressed = config_.submit;
  d.textColor = textColor();
  d.placeholderColor = placeholderColor();
  QFont font = config_.boxStyle ? QFont() : SearchChromeDrawing::defaultFont();
  if (config_.boxStyle) {
    font.setPointSizeF(16);
    font.setWeight(QFont::Light);
  }
  d.font = font;
  d.setEditing = config_.setEditing;
  // The drawn box shows the word of its own chrome; the capsule shows the field's label.
  if (!config_.boxStyle) d.placeholder = QCoreApplication::translate("PagedGridView", "Search", "Search placeholder");
  d.launchpadChrome = config_.chrome;
  return d;
}

void SearchBarView::apply(Config config) {
  const bool chromeChanged = config.chrome != config_.chrome;
  if (chromeChanged && config_.chrome && chromeObserver_) config_.chrome->removeObserver(chromeObserver_);
  config_ = std::move(config);
  if (chromeChanged && config_.chrome) {
    std::weak_ptr<kit::View> weak = weak_from_this();
    chromeObserver_ = config_.chrome->addObserver([weak] {
      if (auto self = std::static_pointer_cast<SearchBarView>(weak.lock())) self->updateClearButton();
    });
  }
  if (!field_) {
    field_ = AutoFocusSearchField::make(fieldDescription());
    addSubview(field_);
    field_->update(fieldDescription());
  } else {
    field_->update(fieldDescription());
  }
  updateClearButton();
  setNeedsLayout();
  setNeedsDisplay();
}

void SearchBarView::updateClearButton() {
  const bool deferred = config_.chrome && config_.chrome->isTextDeferred();
  const bool hasText = config_.text && !config_.text().isEmpty();
  const bool revealed = !config_.chrome || config_.chrome->isTextRevealed();
  // The box's button stays away while the chrome hides the typed text; the capsule's shows at once.
  const bool shows = (hasText || deferred) && (!config_.boxStyle || revealed);
  if (shows && !clear_) {
    std::weak_ptr<kit::View> weak = weak_from_this();
    auto button = std::make_shared<ClearButton>([weak] {
      auto self = std::static_pointer_cast<SearchBarView>(weak.lock());
      if (self && self->config_.clear) self->config_.clear();
    });
    clear_ = button;
    addSubview(clear_);
    setNeedsLayout();
  } else if (!shows && clear_) {
    clear_->removeFromSuperview();
    clear_.reset();
  }
  if (auto* button = static_cast<ClearButton*>(clear_.get())) {
    QColor ink = config_.boxStyle ? (config_.lightChrome ? QColor::fromRgbF(0.32f, 0.32f, 0.32f) : QColor(Qt::white))
                                  : textColor();
    ink.setAlphaF(config_.boxStyle ? (config_.lightChrome ? 0.4f : 0.3f) : 0.6f * ink.alphaF());
    button->ink = ink;
    button->setNeedsDisplay();
  }
}

void SearchBarView::layout() {
  const QSizeF size = bounds().size();
  kit::Transaction::withoutActions([&] {
    if (config_.boxStyle) {
      // The field's 15 points are the box's line; the hosted line edit needs the font's whole
      // height to show its glyphs unclipped, so it grows about the same centre.
      const double x = 8 + 11 + 6 + 2;
      const double h = std::max(15.0, 24.0);
      if (field_) field_->setFrame(QRectF(x, (size.height() - h) / 2, 193, h));
      if (clear_) clear_->setFrame(QRectF(size.width() - 8 - 18, (size.height() - 18) / 2, 18, 18));
    } else {
      const double x = 15 + 13 + 12;
      if (field_) field_->setFrame(QRectF(x, (size.height() - 20) / 2, 151, 20));
      if (clear_) clear_->setFrame(QRectF(size.width() - 11 - 18, (size.height() - 18) / 2, 18, 18));
    }
  });
}

void SearchBarView::draw(QPainter& painter) {
  const QRectF b = bounds();
  if (config_.boxStyle) {
    SearchChromeDrawing::drawLaunchpadFieldBackground(painter, b.size(), config_.lightChrome);
    const bool empty = (!config_.text || config_.text().isEmpty()) &&
                       !(config_.chrome && config_.chrome->isTextDeferred());
    // The magnifier glyph leads, and the word shows while the box is empty.
    SearchChromeDrawing::drawLoupe(painter, QPointF(8, (b.height() - 12) / 2), textColor());
    if (empty) {
      painter.setPen(placeholderColor());
      QFont font;
      font.setPointSizeF(16);
      font.setWeight(QFont::Light);
      painter.setFont(font);
      painter.drawText(QRectF(8 + 20, 0, b.width() - 28, b.height()), Qt::AlignLeft | Qt::AlignVCenter,
                       QCoreApplication::translate("PagedGridView", "Search", "Search placeholder"));
    }
  } else {
    SearchChromeDrawing::drawCapsuleBackground(painter, b.size(), !config_.whiteTextInEffect);
    SearchChromeDrawing::drawLoupe(painter, QPointF(15 - 0.75, (b.height() - 12) / 2 - 0.5), textColor());
  }
}
