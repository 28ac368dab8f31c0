#include "search/search_bar_view.h"

#include "kit/backend.h"
#include "kit/gesture.h"
#include "kit/notification_center.h"
#include "kit/transaction.h"
#include "kit/window.h"
#include "search/launchpad_search_chrome_model.h"
#include "search/launchpad_search_overlay_view.h"
#include "search/search_chrome_drawing.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <utility>

namespace {

// The width of the drawn box's glyph-and-word overlay.
constexpr double kOverlayWidth = 234;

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

AutoFocusSearchField::Description SearchBarView::fieldDescription() {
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
  // The drawn box shows the word of its own chrome; the capsule shows the field's label.
  if (!config_.boxStyle) d.placeholder = QCoreApplication::translate("PagedGridView", "Search", "Search placeholder");
  d.launchpadChrome = config_.chrome;
  // The editing state moves the drawn glyph: the bar follows it as soon as the field writes it.
  std::weak_ptr<kit::View> weak = weak_from_this();
  d.setEditing = [weak, set = config_.setEditing](bool editing) {
    if (set) set(editing);
    if (auto self = std::static_pointer_cast<SearchBarView>(weak.lock())) self->updateOverlay();
  };
  return d;
}

bool SearchBarView::hasText() const { return config_.text && !config_.text().isEmpty(); }

double SearchBarView::displayScale() const {
  const auto screen = window() ? window()->screen() : std::nullopt;
  return screen ? std::max(screen->backingScale, 1.0) : 1.0;
}

void SearchBarView::viewDidMoveToWindow() {
  // The glyph and the word are drawn for the window's scale.
  if (window()) updateOverlay();
}

void SearchBarView::updateOverlay() {
  if (!config_.boxStyle) {
    if (!overlay_) return;
    overlay_->removeFromSuperview();
    overlay_.reset();
    return;
  }
  if (!overlay_) {
    overlay_ = std::make_shared<LaunchpadSearchOverlayView>();
    addSubview(overlay_);
    setNeedsLayout();
  }
  LaunchpadSearchOverlayView::Description d;
  d.model = config_.chrome;
  d.hasText = hasText();
  d.isLeading = d.hasText || (config_.isEditing && config_.isEditing());
  d.loupeColor = textColor();
  d.placeholderColor = placeholderColor();
  d.scale = displayScale();
  const QSizeF was = overlay_->wordSize();
  overlay_->apply(d);
  if (overlay_->wordSize() != was) setNeedsLayout();
}

void SearchBarView::apply(Config config) {
  const bool chromeChanged = config.chrome != config_.chrome;
  if (chromeChanged && config_.chrome && chromeObserver_) config_.chrome->removeObserver(chromeObserver_);
  config_ = std::move(config);
  if (chromeChanged && config_.chrome) {
    std::weak_ptr<kit::View> weak = weak_from_this();
    chromeObserver_ = config_.chrome->addObserver([weak] {
      if (auto self = std::static_pointer_cast<SearchBarView>(weak.lock())) {
        self->updateClearButton();
        self->updateOverlay();
      }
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
  updateOverlay();
  setNeedsLayout();
  setNeedsDisplay();
}

void SearchBarView::updateClearButton() {
  const bool deferred = config_.chrome && config_.chrome->isTextDeferred();
  const bool revealed = !config_.chrome || config_.chrome->isTextRevealed();
  // The box's button stays away while the chrome hides the typed text; the capsule's shows at once.
  const bool shows = (hasText() || deferred) && (!config_.boxStyle || revealed);
  // The capsule's button grows in from its centre and fades, and leaves the same way.
  const auto transition = [](const kit::LayerPtr& layer, bool in, std::function<void()> done) {
    const QTransform tiny = QTransform::fromScale(0.00001, 0.00001);
    if (in) {
      kit::Transaction::withoutActions([&] {
        layer->setOpacity(0);
        layer->setTransform(tiny);
      });
    }
    kit::Transaction::Scope scope;
    kit::Transaction::setAnimationDuration(kCapsuleClearDuration);
    kit::Transaction::setAnimationTimingFunction(kit::TimingFunction::easeInEaseOut());
    if (done) kit::Transaction::setCompletionBlock(std::move(done));
    layer->setOpacity(in ? 1 : 0);
    layer->setTransform(in ? QTransform() : tiny);
  };
  if (shows && !clear_) {
    std::weak_ptr<kit::View> weak = weak_from_this();
    auto button = std::make_shared<ClearButton>([weak] {
      auto self = std::static_pointer_cast<SearchBarView>(weak.lock());
      if (self && self->config_.clear) self->config_.clear();
    });
    clear_ = button;
    addSubview(clear_);
    setNeedsLayout();
    layoutSubtreeIfNeeded();
    if (!config_.boxStyle) transition(clear_->layer(), true, nullptr);
  } else if (!shows && clear_) {
    const kit::ViewPtr leaving = std::exchange(clear_, nullptr);
    if (config_.boxStyle) {
      leaving->removeFromSuperview();
    } else {
      // It stays on screen, taking no clicks, until it has shrunk away.
      static_cast<ClearButton*>(leaving.get())->onClick = nullptr;
      transition(leaving->layer(), false, [leaving] { leaving->removeFromSuperview(); });
    }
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
      if (overlay_) {
        // The glyph and the word span the row's middle, as tall as the word.
        const double h = overlay_->wordSize().height();
        overlay_->setFrame(QRectF((size.width() - kOverlayWidth) / 2, (size.height() - h) / 2, kOverlayWidth, h));
      }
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
    // The magnifier and the word are the overlay's layers.
    SearchChromeDrawing::drawLaunchpadFieldBackground(painter, b.size(), config_.lightChrome);
  } else {
    SearchChromeDrawing::drawCapsuleBackground(painter, b.size(), !config_.whiteTextInEffect);
    SearchChromeDrawing::drawLoupe(painter, QPointF(15 - 0.75, (b.height() - 12) / 2 - 0.5), textColor());
  }
}
