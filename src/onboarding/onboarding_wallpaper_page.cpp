/*
 * Builds the wallpaper-access page and times its entrance: the texts and buttons need no delay,
 * while the drawn computer slides in and its screen picture fades in over it later. Two flags,
 * showMonitor_ and showBackground_, hold how far the entrance has come; applyState() puts them on
 * the views, and scheduleEntrance() raises them after their delays with animation. The entrance
 * starts in pageDidAppear() when the artwork already has images, otherwise in the imagesChanged
 * handler made by the page's constructor. Both the handler and the delayed steps check isVisible_,
 * so a page that has gone does not start moving.
 */
#include "onboarding/onboarding_wallpaper_page.h"

#include "kit/backend.h"
#include "kit/localized.h"
#include "kit/transaction.h"
#include "onboarding/onboarding_monitor_artwork.h"
#include "onboarding/onboarding_text.h"
#include "settingsui/settings_buttons.h"

#include <algorithm>

namespace {

constexpr double kDisplayScale = 0.9;
constexpr double kSlide = 20;

}  // namespace

// --- Monitor view

OnboardingMonitorView::OnboardingMonitorView(OnboardingMonitorArtwork& artwork, double displayScale)
    : artwork_(artwork), scale_(displayScale), monitor_(kit::Layer::create()), screen_(kit::Layer::create()) {
  for (const kit::LayerPtr& l : {monitor_, screen_}) {
    l->setContentsGravity(kit::ContentsGravity::Resize);
    layer()->addSublayer(l);
  }
  // Transparent at first, to agree with showsBackground_ being false. This layer was added after
  // the monitor's, so it covers the monitor picture once it is opaque.
  screen_->setOpacity(0);
  setFrame(QRectF(QPointF(), layoutSize()));
  connection_ = QObject::connect(&artwork_, &OnboardingMonitorArtwork::imagesChanged, [this] { update(); });
  // Takes up images that were ready before the connection was made, since no signal would come for
  // those.
  update();
}

OnboardingMonitorView::~OnboardingMonitorView() { QObject::disconnect(connection_); }

QSizeF OnboardingMonitorView::layoutSize() const {
  // The margin lies on both sides of the bitmap, hence twice. layout() shifts the bitmap by one
  // scaled margin, so both must use the same margin and scale or the computer no longer fills the
  // view.
  const double margin = 2 * OnboardingMonitorArtwork::shadowMargin;
  return QSizeF((OnboardingMonitorArtwork::monitorWidth - margin) * scale_,
                (OnboardingMonitorArtwork::monitorHeight - margin) * scale_);
}

// Opens no transaction of its own, so the caller decides whether the change animates: around
// applyState() actions are off, while scheduleEntrance() runs it inside a 0.7 s curve.
void OnboardingMonitorView::setShowsLaunchpadBackground(bool shows) {
  showsBackground_ = shows;
  screen_->setOpacity(shows ? 1 : 0);
}

void OnboardingMonitorView::update() {
  const auto& images = artwork_.images();
  kit::Transaction::withoutActions([&] {
    monitor_->setContents(images ? images->monitor : QImage());
    screen_->setContents(images ? images->launchpadScreen : QImage());
    if (images) {
      monitor_->setContentsScale(images->monitor.devicePixelRatio());
      screen_->setContentsScale(images->launchpadScreen.devicePixelRatio());
    }
  });
}

void OnboardingMonitorView::layout() {
  const double d = scale_;
  const double m = OnboardingMonitorArtwork::shadowMargin * d;
  kit::Transaction::withoutActions([&] {
    monitor_->setFrame(QRectF(-m, -m, OnboardingMonitorArtwork::monitorWidth * d, OnboardingMonitorArtwork::monitorHeight * d));
    screen_->setFrame(QRectF(-m + OnboardingMonitorArtwork::screenOffset * d, -m + OnboardingMonitorArtwork::screenOffset * d,
                             OnboardingMonitorArtwork::screenWidth * d, OnboardingMonitorArtwork::screenHeight * d));
  });
}

// --- Page

QString OnboardingPage6View::deferTitle() {
  return kit::localized("Onboarding", "I'll do it later", "Defer wallpaper folder access");
}

QString OnboardingPage6View::setUpTitle() {
  return kit::localized("Onboarding", "Set up", "Onboarding wallpaper access Set up button");
}

OnboardingPage6View::OnboardingPage6View(std::function<void()> onBack, std::function<void()> onDefer,
                                         std::function<void()> onSetUp, OnboardingMonitorArtwork& artwork)
    : artwork_(artwork), appearedAt_(kit::clock().mediaTime()), hadImages_(artwork.images().has_value()) {
  const OnboardingColors c = colors();
  title_ = kit::View::make<OnboardingTextView>(
      QList<TextRun>{{kit::localized("Onboarding", "Background style", "Onboarding screen 6 title"), QFont::Bold}},
      OnboardingFonts::titleSize);
  prompt_ = kit::View::make<OnboardingTextView>(
      QList<TextRun>{{kit::localized("Onboarding", "To simulate Apple Launchpad background, your wallpaper is used. ",
                                     "Wallpaper access prompt intro")},
                     {kit::localized("Onboarding",
                                     "Do you want to grant access to the folder that contains your wallpaper image?",
                                     "Wallpaper access prompt bold question")}},
      15);
  note_ = kit::View::make<OnboardingTextView>(
      QList<TextRun>{{kit::localized("Onboarding",
                                     "Note: if you have a dynamic wallpaper set for desktop, the app will use default "
                                     "macOS wallpaper for the background.",
                                     "Wallpaper access prompt dynamic-wallpaper note")}},
      14);
  title_->setColor(c.primary());
  prompt_->setColor(c.primary());
  note_->setColor(c.secondary());
  monitor_ = kit::View::make<OnboardingMonitorView>(artwork_, kDisplayScale);
  for (const auto& v : std::initializer_list<kit::ViewPtr>{title_, prompt_, monitor_, note_}) addSubview(v);
  setButtonRow({makeButton(backTitle(), false, std::move(onBack))},
               {makeButton(deferTitle(), false, std::move(onDefer)), makeButton(setUpTitle(), true, std::move(onSetUp))});
  connection_ = QObject::connect(&artwork_, &OnboardingMonitorArtwork::imagesChanged, [this] {
    const bool has = artwork_.images().has_value();
    // The step from no images to images is what counts; a signal that merely replaces images must
    // not start a second entrance.
    const bool arrived = has && !hadImages_;
    hadImages_ = has;
    // Before the page appears nothing is scheduled here, because pageDidAppear() looks for the
    // images itself.
    if (!arrived || !isVisible_ || showMonitor_) return;
    // Time already spent on the page is taken off the delay. Images arriving 0.1 s after the page
    // give 0.22 s for the monitor and 0.82 s for the screen, so the screen still comes 0.92 s
    // after the page; images arriving after 1 s give 0 and 0.6 s.
    const double delay = std::max(0.0, monitorDelay - (kit::clock().mediaTime() - appearedAt_));
    scheduleEntrance(delay, delay + screenAfterMonitor);
  });
  kit::Transaction::withoutActions([this] { applyState(); });
}

OnboardingPage6View::~OnboardingPage6View() { QObject::disconnect(connection_); }

void OnboardingPage6View::applyState() {
  // The slide offset must match the one in scheduleEntrance(), which animates from this hidden
  // state to the shown one.
  setBlockShown(*monitor_, showMonitor_, 1, false, QPointF(kSlide, 0));
  monitor_->setShowsLaunchpadBackground(showBackground_);
}

void OnboardingPage6View::layout() {
  layoutColumn({{title_.get(), QSizeF(bounds().width(), title_->sizeThatFits(bounds().width()).height())},
                {prompt_.get(), prompt_->sizeThatFits(520)},
                {monitor_.get(), monitor_->layoutSize(), 11, 11},
                {note_.get(), note_->sizeThatFits(520)}});
  // Placing the column again must not lose the entrance state, so it is put back here from the
  // flags, without animation.
  kit::Transaction::withoutActions([this] { applyState(); });
}

void OnboardingPage6View::scheduleEntrance(double monitorAfter, double screenAfter) {
  after(monitorAfter, [this] {
    // Checked again when the delay is over, because the page may have disappeared in the meantime.
    if (!isVisible_) return;
    showMonitor_ = true;
    animateWithSpring(0.65, 0.88, [this] { setBlockShown(*monitor_, true, 1, false, QPointF(kSlide, 0)); });
  });
  after(screenAfter, [this] {
    if (!isVisible_) return;
    showBackground_ = true;
    animateWithCurve(0.7, kit::TimingFunction::easeInEaseOut(), [this] { monitor_->setShowsLaunchpadBackground(true); });
  });
}

void OnboardingPage6View::pageDidAppear() {
  // Back to the hidden state, so that a page shown again plays its entrance from the beginning.
  showMonitor_ = showBackground_ = false;
  isVisible_ = true;
  appearedAt_ = kit::clock().mediaTime();
  kit::Transaction::withoutActions([this] { applyState(); });
  // With no images yet, the imagesChanged handler schedules the entrance, counting from the
  // appearedAt_ set above.
  if (!artwork_.images()) return;
  scheduleEntrance(monitorDelay, screenDelay);
}

void OnboardingPage6View::pageDidDisappear() { isVisible_ = false; }
