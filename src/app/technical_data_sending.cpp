/*
 * Runs the Help menu's technical data flow and draws the card shown meanwhile. A request closes
 * the settings windows, waits one main-queue turn, fades the card in over the visible main window
 * and asks the log manager for a report. The report's callback either passes the file to the
 * e-mail composer, whose own callback hides the card, or hides the card and raises an alert. Steps
 * that resume later on the object hold a weak reference to its alive token and give up once that
 * has expired.
 */
#include "app/technical_data_sending.h"

#include "app/settings_window_host.h"
#include "diagnostics/log_manager.h"
#include "kit/alert.h"
#include "kit/animation.h"
#include "kit/layer.h"
#include "kit/localized.h"
#include "kit/backend.h"
#include "kit/main_queue.h"
#include "kit/transaction.h"
#include "kit/window.h"
#include "window/main_window_lookup.h"

#include <QFileInfo>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <cmath>

namespace {

QString tr(const char* english, const char* comment) { return kit::localized("TechnicalData", english, comment); }

// Spinner, gap, title, gap and message add up to 50 + 20 + 20 + 8 + 34 = 132, which leaves 9 above
// and below in the card's height of 150. Raising one of these by more than 18 pushes the content
// out of the card.
constexpr double kSpinnerSize = 50;
constexpr double kSpinnerLine = 4;
constexpr double kCardMargin = 30;
constexpr double kStackSpacing = 20;
constexpr double kTextSpacing = 8;
constexpr double kTitleHeight = 20;
constexpr double kMessageHeight = 34;

QImage spinnerImage(double scale) {
  // Rounded up so that a fractional scale never cuts the drawing: 50 at scale 1.5 gives 75 pixels,
  // at 1.25 it gives 63 rather than 62.
  const int pixels = static_cast<int>(std::ceil(kSpinnerSize * scale));
  QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(scale, scale);
  // A pen paints half its width on each side of the path, so the circle is inset by 2 and is 46
  // across; the 4-wide stroke then just touches the image's edge without being clipped.
  const QRectF circle(kSpinnerLine / 2, kSpinnerLine / 2, kSpinnerSize - kSpinnerLine, kSpinnerSize - kSpinnerLine);
  QPen track(QColor(128, 128, 128, 77), kSpinnerLine, Qt::SolidLine, Qt::FlatCap);
  p.setPen(track);
  p.drawEllipse(circle);
  QPen arc(QColor(0, 122, 255), kSpinnerLine, Qt::SolidLine, Qt::RoundCap);
  p.setPen(arc);
  // 70 % of the circle, from the top, clockwise.
  p.drawArc(circle, 90 * 16, -static_cast<int>(0.7 * 360 * 16));
  return image;
}

// Duration, curve and completion are set on the transaction before the opacity changes, so that
// the change runs under them. The scope ends with the function, and `done` is what the caller uses
// to act after the fade.
void fadeLayer(const kit::LayerPtr& layer, double opacity, std::function<void()> done = {}) {
  kit::Transaction::Scope scope;
  kit::Transaction::setAnimationDuration(TechnicalDataSending::animationDuration);
  kit::Transaction::setAnimationTimingFunction(kit::TimingFunction::easeInEaseOut());
  if (done) kit::Transaction::setCompletionBlock(std::move(done));
  layer->setOpacity(opacity);
}

}  // namespace

// --- The card ------------------------------------------------------------------------------------------

LogCollectionProgressView::LogCollectionProgressView() : spinner_(kit::Layer::create(QStringLiteral("spinner"))) {
  layer()->addSublayer(spinner_);
}

// Centred in the bounds: a view of 800 by 600 gives a card at (250, 225). Both the spinner's
// layout and the drawing start from this rectangle, which keeps them aligned.
QRectF LogCollectionProgressView::cardFrame() const {
  const QRectF b = bounds();
  return QRectF(b.center().x() - cardWidth / 2, b.center().y() - cardHeight / 2, cardWidth, cardHeight);
}

void LogCollectionProgressView::layout() {
  const QRectF card = cardFrame();
  const double contentHeight = kSpinnerSize + kStackSpacing + kTitleHeight + kTextSpacing + kMessageHeight;
  const double top = card.center().y() - contentHeight / 2;
  // Without this the layer's new frame and contents would animate on a resize. The image is
  // rendered again at the screen's scale, or at 2 while the view has no window or screen.
  kit::Transaction::withoutActions([&] {
    spinner_->setFrame(QRectF(card.center().x() - kSpinnerSize / 2, top, kSpinnerSize, kSpinnerSize));
    const double scale = window() && window()->screen() ? window()->screen()->backingScale : 2.0;
    spinner_->setContentsScale(scale);
    spinner_->setContents(spinnerImage(scale));
  });
}

void LogCollectionProgressView::viewDidMoveToWindow() {
  // The view can also be told of a move to no window, which must not start the spin. The flag is
  // not reset here, so moving to another window does not add the animation twice.
  if (!window() || isAnimating_) return;
  isAnimating_ = true;
  kit::BasicAnimation turn(QStringLiteral("transform.rotation"));
  turn.from = 0.0;
  // A full turn ends at the angle where it began, and with linear timing the repeats join without
  // a jump or a change of speed.
  turn.to = 2 * M_PI;
  turn.duration = 1.0;
  turn.repeatCount = kit::Animation::kRepeatForever;
  turn.timingFunction = kit::TimingFunction::linear();
  spinner_->addAnimation(turn, QStringLiteral("spin"));
}

void LogCollectionProgressView::draw(QPainter& painter) {
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(bounds(), QColor(0, 0, 0, 77));
  const QRectF card = cardFrame();
  QPainterPath shape;
  shape.addRoundedRect(card, 12, 12);
  painter.fillPath(shape, QColor(246, 246, 246, 245));

  // Must stay the same sum as in layout(), since the spinner is a separate layer placed there. The
  // text begins 70 below the content's top, past the spinner and its gap.
  const double contentHeight = kSpinnerSize + kStackSpacing + kTitleHeight + kTextSpacing + kMessageHeight;
  const double textTop = card.center().y() - contentHeight / 2 + kSpinnerSize + kStackSpacing;
  const QRectF textArea(card.left() + kCardMargin, textTop, card.width() - 2 * kCardMargin, kTitleHeight);
  QFont headline = painter.font();
  headline.setPointSizeF(13);
  headline.setWeight(QFont::Medium);
  painter.setFont(headline);
  painter.setPen(QColor(20, 20, 20));
  painter.drawText(textArea, Qt::AlignHCenter | Qt::AlignVCenter, tr("Collecting logs", "Progress window title"));
  QFont body = painter.font();
  body.setPointSizeF(11);
  body.setWeight(QFont::Normal);
  painter.setFont(body);
  painter.setPen(QColor(110, 110, 110));
  // Moves the title's rectangle down by 28, then makes it 14 taller, from 20 to the message's 34,
  // so that the wrapped text has room for a second line.
  painter.drawText(textArea.translated(0, kTitleHeight + kTextSpacing).adjusted(0, 0, 0, kMessageHeight - kTitleHeight),
                   Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                   tr("Please wait while we gather technical data...", "Progress window message"));
}

// --- The flow ------------------------------------------------------------------------------------------

TechnicalDataSending::TechnicalDataSending(Dependencies dependencies) : deps_(dependencies) {}

// Takes down a card still on show. One that is already fading out is no longer in `overlay_`; its
// completion block owns it and removes it.
TechnicalDataSending::~TechnicalDataSending() {
  if (overlay_) overlay_->removeFromSuperview();
}

void TechnicalDataSending::log(const QString& line) const { deps_.logManager.log(line); }

void TechnicalDataSending::sendTechnicalData() {
  log(QStringLiteral("User requested: Send technical data"));
  // Read before the windows close, because closeSettingsWindows() sets this state to false.
  const bool settingsShown = deps_.sceneSettings && deps_.sceneSettings->showSettings();
  log(QStringLiteral("Current window state: Settings=") + (settingsShown ? QStringLiteral("true") : QStringLiteral("false")) +
      QStringLiteral(", About visible"));
  closeSettingsWindows();
  std::weak_ptr<bool> alive = alive_;
  // One turn for the windows to close.
  kit::mainQueue().async([this, alive] {
    if (!alive.expired()) continueAfterClosing();
  });
}

void TechnicalDataSending::continueAfterClosing() {
  setShowLogCollectionProgress(true);
  log(QStringLiteral("Displaying progress overlay"));
  log(QStringLiteral("Beginning comprehensive log collection process"));
  std::weak_ptr<bool> alive = alive_;
  // An empty optional means that no file was written. On success the card stays up until the
  // composer calls back, so both callbacks have to check the token before they touch `this`.
  deps_.logManager.generateTechnicalReport([this, alive](std::optional<QString> file) {
    if (alive.expired()) return;
    if (!file) {
      log(QStringLiteral("Log collection failed - unable to create log file"));
      showLogCollectionFailure();
      return;
    }
    log(QStringLiteral("Log collection successful: ") + *file);
    log(QStringLiteral("Log file size: %1 bytes").arg(reportFileSize(*file)));
    deps_.logManager.composeEmail(*file, [this, alive] {
      if (!alive.expired()) dismissLogCollectionProgress();
    });
  });
}

void TechnicalDataSending::closeSettingsWindows() {
  // Either host may be null. The scene's shown state is cleared afterwards in any case, even where
  // its window had no closable style and was left open.
  for (SettingsWindowHost* host : {deps_.delegateSettings, deps_.sceneSettings}) {
    if (!host) continue;
    kit::Window* w = host->settingsWindow();
    // A window that cannot be closed stays open and referenced.
    if (w && (w->styleMask() & kit::WindowStyle::closable)) host->closeSettingsWindowIfClosable();
  }
  if (deps_.sceneSettings) {
    deps_.sceneSettings->setShowSettings(false);
    deps_.sceneSettings->logSettingsWindowState();
  } else {
    log(QStringLiteral("Settings window: closed"));
  }
}

// A missing file counts as 0 bytes, so the size's log line is written either way.
qint64 TechnicalDataSending::reportFileSize(const QString& path) {
  const QFileInfo info(path);
  return info.exists() ? info.size() : 0;
}

void TechnicalDataSending::dismissLogCollectionProgress() {
  log(QStringLiteral("Progress overlay dismissed"));
  std::weak_ptr<bool> alive = alive_;
  kit::mainQueue().async([this, alive] {
    if (!alive.expired()) setShowLogCollectionProgress(false);
  });
}

void TechnicalDataSending::showLogCollectionFailure() {
  setShowLogCollectionProgress(false);
  // The alert is modal, so it waits the 0.3 seconds that the card takes to fade. The block
  // captures nothing of this object and needs no alive check.
  kit::mainQueue().after(animationDuration, [] {
    kit::Alert alert;
    alert.style = kit::Alert::Style::warning;
    alert.messageText = tr("Error", "Error alert title");
    alert.informativeText = QStringLiteral("Failed to collect technical data. Please try again.");
    alert.addButton(tr("OK", "OK button"));
    alert.runModal();
  });
}

void TechnicalDataSending::setShowLogCollectionProgress(bool show) {
  // A repeated call with the same value does nothing, so a second hide cannot restart the fade.
  // The flag records the request: without a visible main window it turns true with no card made,
  // and the later hide stops at the empty `overlay_`.
  if (show == showLogCollectionProgress_) return;
  showLogCollectionProgress_ = show;
  if (show) {
    kit::Window* main = findVisibleMainWindow();
    if (!main || !main->contentView()) return;
    if (overlay_) overlay_->removeFromSuperview();
    overlay_ = std::make_shared<LogCollectionProgressView>();
    overlay_->setFrame(main->contentView()->bounds());
    // Set without animation, so that the fade begins from a card that is already transparent.
    kit::Transaction::withoutActions([&] { overlay_->layer()->setOpacity(0); });
    main->contentView()->addSubview(overlay_);
    overlay_->setNeedsDisplay();
    fadeLayer(overlay_->layer(), 1.0);
    return;
  }
  if (!overlay_) return;
  // `overlay_` is emptied at once, so progressOverlay() returns null during the fade and a new
  // show makes a new card. The copy held by the completion block keeps the old view alive until it
  // has left its superview.
  auto leaving = overlay_;
  overlay_.reset();
  fadeLayer(leaving->layer(), 0.0, [leaving] { leaving->removeFromSuperview(); });
}
