/*
 * Hosts the onboarding: a clipped area with one page at a time and a row of dots beneath it. The
 * model's currentPage decides both; its change signal makes showPage remove the old page, build a
 * fresh one and slide it in. Because pages are rebuilt on each visit, what has to outlast them is
 * kept by the root view: whether the first page has played, the video failure log and references
 * to the two artworks.
 */
#include "onboarding/onboarding_view.h"

#include "kit/appearance.h"
#include "kit/backend.h"
#include "kit/main_queue.h"
#include "kit/screens.h"
#include "kit/transaction.h"
#include "onboarding/onboarding_grid_style_page.h"
#include "onboarding/looping_video_view.h"
#include "onboarding/onboarding_intro_pages.h"
#include "onboarding/onboarding_monitor_artwork.h"
#include "onboarding/onboarding_settings_page.h"
#include "onboarding/onboarding_style.h"
#include "onboarding/onboarding_wallpaper_page.h"
#include "onboarding/settings_window_illustration.h"

#include <QPainter>

namespace {

constexpr double kContentWidth = 700;
constexpr double kContentHeight = 490;
constexpr double kPageHeight = 462;
constexpr double kDotsHeight = 8;

}  // namespace

// --- Dots

OnboardingPageDots::OnboardingPageDots(OnboardingModel& model) : model_(model) { setNeedsDisplay(); }

int OnboardingPageDots::dotCount() const { return model_.pageCount(); }

void OnboardingPageDots::draw(QPainter& p) {
  const int count = dotCount();
  const int current = model_.currentPage();
  double total = 0;
  // The current dot is 8 wide, the others 6, with gaps of 6: seven dots take 80 points and start
  // at 310 in a width of 700.
  for (int i = 0; i < count; ++i) total += (i == current ? 8 : 6) + (i > 0 ? 6 : 0);
  double x = (bounds().width() - total) / 2;
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  for (int i = 0; i < count; ++i) {
    const double side = i == current ? 8 : 6;
    p.setBrush(i == current ? OnboardingColors::current().accent() : QColor::fromRgbF(0.5, 0.5, 0.5, 0.3));
    p.drawEllipse(QRectF(x, (bounds().height() - side) / 2, side, side));
    x += side + 6;
  }
}

// --- Root

OnboardingView::OnboardingView(OnboardingModel& model, OnboardingActions actions,
                               OnboardingMonitorArtwork* monitorArtwork, OnboardingSettingsArtwork* settingsArtwork)
    : kit::View(QRectF(0, 0, kContentWidth + 2 * padding, kContentHeight + 2 * padding)),
      model_(model),
      actions_(std::move(actions)),
      videoLog_(std::make_shared<VideoFailureLog>(actions_.logVideoFailure)),
      monitorArtwork_(monitorArtwork ? *monitorArtwork : OnboardingMonitorArtwork::shared()),
      settingsArtwork_(settingsArtwork ? *settingsArtwork : OnboardingSettingsArtwork::shared()) {
  layer()->setBackgroundColor(OnboardingColors::current().windowBackground());
  pageArea_ = kit::View::make<kit::View>();
  // Clips the incoming page while it is still partly outside the area during the slide.
  pageArea_->layer()->setMasksToBounds(true);
  dots_ = kit::View::make<OnboardingPageDots>(model_);
  addSubview(pageArea_);
  addSubview(dots_);
  std::weak_ptr<bool> alive = alive_;
  pageConnection_ = QObject::connect(&model_, &OnboardingModel::currentPageChanged, [this, alive](int page) {
    if (alive.expired()) return;
    showPage(true);
    dots_->setNeedsDisplay();
    if (page != 1) return;
    const bool dark = kit::desktopPrefersDark();
    // Gets the settings picture ready while the page at index 1 is showing, before index 4 needs
    // it. The delay and the second check skip the work when the user has already moved on, and
    // alive covers the view being gone by then.
    kit::mainQueue().after(settingsArtworkDelay, [this, alive, dark] {
      if (!alive.expired() && model_.currentPage() == 1) settingsArtwork_.prepare(dark);
    });
  });
  compactConnection_ = QObject::connect(&model_, &OnboardingModel::prefersCompactModeChanged, [this, alive](bool) {
    if (alive.expired()) return;
    dots_->setNeedsDisplay();
    if (page_) page_->update();
  });
  showPage(false);
}

OnboardingView::~OnboardingView() {
  // Both lambdas capture this and the model isn't owned here, so the connections are cut before
  // the members go.
  QObject::disconnect(pageConnection_);
  QObject::disconnect(compactConnection_);
}

std::shared_ptr<OnboardingPage> OnboardingView::makePage(int index) {
  OnboardingModel* model = &model_;
  const auto forward = [model] { model->goForward(); };
  const auto back = [model] { model->goBack(); };
  switch (index) {
    case 0:
      // The played flag is read and written through the root view, so a first page rebuilt after
      // going back can tell that it has played before.
      return kit::View::make<OnboardingPage1View>(
          [this] { return hasPlayedPage1_; }, [this](bool played) { hasPlayedPage1_ = played; }, forward,
          actions_.onRequestAutomaticImport, actions_.onRequestManualImport, actions_.onOpenGuide);
    case 1: return kit::View::make<OnboardingVideoPage>(OnboardingVideoPage::Kind::gestures, forward, back, videoLog_);
    case 2: return kit::View::make<OnboardingVideoPage>(OnboardingVideoPage::Kind::dragAndDrop, forward, back, videoLog_);
    case 3: return kit::View::make<OnboardingVideoPage>(OnboardingVideoPage::Kind::movingToDock, forward, back, videoLog_);
    case 4: return kit::View::make<OnboardingPage5View>(forward, back, settingsArtwork_);
    case 5:
      return kit::View::make<OnboardingGridStylePageView>(
          [model] { return model->prefersCompactMode(); }, [model](bool compact) { model->setPrefersCompactMode(compact); },
          forward, back, actions_.onFinishInCompactMode);
    default:
      return kit::View::make<OnboardingPage6View>(back, actions_.onFinish, actions_.onSetUpWallpaperAccess,
                                                  monitorArtwork_);
  }
}

void OnboardingView::showPage(bool animated) {
  if (page_) page_->removeFromSuperview();
  // An index outside 0 to 5, negative ones included, leads to the last page.
  const int index = model_.currentPage() >= 0 && model_.currentPage() <= 5 ? model_.currentPage() : 6;
  page_ = makePage(index);
  page_->setFrame(QRectF(0, 0, kContentWidth, kPageHeight));
  pageArea_->addSubview(page_);
  if (!animated) return;
  const bool forward = model_.navigationDirection() == OnboardingModel::NavigationDirection::forward;
  // The starting place is set without animation, one page width to the right when going forward
  // and to the left when going back; only the way from there to rest is animated.
  kit::Transaction::withoutActions([&] {
    page_->layer()->setTransform(QTransform::fromTranslate(forward ? kContentWidth : -kContentWidth, 0));
    page_->layer()->setOpacity(0);
  });
  kit::Transaction::begin();
  kit::Transaction::setAnimationDuration(pageSwitchDuration);
  kit::Transaction::setAnimationTimingFunction(kit::TimingFunction::easeInEaseOut());
  page_->layer()->setTransform(QTransform());
  page_->layer()->setOpacity(1);
  kit::Transaction::commit();
}

void OnboardingView::viewDidMoveToWindow() {
  // Goes on only once, at the first window: the rendering starts with the onboarding, so that the
  // last page can find its bitmaps ready. Without a main screen it is drawn at scale 2.
  if (!window() || preparedMonitor_) return;
  preparedMonitor_ = true;
  const auto screen = kit::backend().screens().mainScreen();
  monitorArtwork_.prepare(screen ? screen->backingScale : 2);
}

void OnboardingView::layout() {
  pageArea_->setFrame(QRectF(padding, padding, kContentWidth, kPageHeight));
  // Leaving the padding aside, the dots start at 462 + 16 = 478 and end at 486, inside the content
  // height of 490.
  dots_->setFrame(QRectF(padding, padding + kPageHeight + 16, kContentWidth, kDotsHeight));
}
