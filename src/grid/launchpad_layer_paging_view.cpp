/*
 * Shows a row of pages and moves it sideways. The clip view holds the carrier, the carrier holds
 * the host, and the host holds the root view with all pages. The rest page is expressed by the
 * host's frame, and a slide by a horizontal sublayer transform on the carrier, where 0 means at
 * rest. A slide runs either as a layer animation or frame by frame from a display link, and
 * starting one kind ends the frame-driven one first. A second display link keeps the host laying
 * itself out for a requested time.
 */
#include "grid/launchpad_layer_paging_view.h"

#include "grid/page_slide_curve.h"
#include "grid/page_transition_frame_pacer.h"
#include "kit/backend.h"
#include "kit/transaction.h"
#include "kit/window.h"

#include <algorithm>

namespace {

// The root view fills the host, which the paging view places itself.
class PagingHostView : public kit::View {
 public:
  void layout() override {
    for (const kit::ViewPtr& child : subviews()) child->setFrame(bounds());
  }
};

}  // namespace

LaunchpadLayerPagingView::LaunchpadLayerPagingView(kit::ViewPtr rootView, PageTransitionFramePacer* pacer)
    : host_(std::make_shared<PagingHostView>()),
      carrier_(std::make_shared<kit::View>()),
      clipView_(std::make_shared<kit::View>()),
      pacer_(pacer) {
  addSubview(clipView_);
  clipView_->addSubview(carrier_);
  carrier_->addSubview(host_);
  setRootView(std::move(rootView));
}

LaunchpadLayerPagingView::~LaunchpadLayerPagingView() = default;

PageTransitionFramePacer& LaunchpadLayerPagingView::pacer() const {
  return pacer_ ? *pacer_ : PageTransitionFramePacer::shared();
}

void LaunchpadLayerPagingView::setRootView(kit::ViewPtr rootView) {
  // Setting the same view again must not take it out of the host and put it back.
  if (rootView == rootView_) return;
  if (rootView_) rootView_->removeFromSuperview();
  rootView_ = std::move(rootView);
  if (rootView_) {
    host_->addSubview(rootView_);
    rootView_->setFrame(host_->bounds());
  }
}

void LaunchpadLayerPagingView::setPageWidth(double width) {
  if (width == pageWidth_) return;
  pageWidth_ = width;
  layOutPages();
}

void LaunchpadLayerPagingView::setPageCount(int count) {
  if (count == pageCount_) return;
  pageCount_ = count;
  layOutPages();
}

// Moves the host at once but leaves the carrier's offset alone; a caller that wants the picture to
// stay still has to make up for the jump in the offset.
void LaunchpadLayerPagingView::setRestPage(int page) {
  if (page == restPage_) return;
  restPage_ = page;
  layOutPages();
}

void LaunchpadLayerPagingView::setClip(const std::optional<Clip>& clip) {
  if (clip == clip_) return;
  clip_ = clip;
  applyClip();
}

void LaunchpadLayerPagingView::layout() {
  layOutPages();
  applyClip();
}

void LaunchpadLayerPagingView::layOutPages() {
  const QRectF b = bounds();
  QRectF clipFrame = b;
  if (clip_) {
    // A clip without a width, or wider than the view, covers the full width.
    const double w = std::min(clip_->width.value_or(b.width()), b.width());
    clipFrame = QRectF((b.width() - w) / 2.0, 0, w, b.height());
  }
  // The carrier undoes the clip view's shift, so clipping does not move the pages. In a view 1000
  // wide with a clip of 800, the clip view starts at 100 and the carrier at -100.
  const QRectF carrierFrame(-clipFrame.x(), -clipFrame.y(), b.width(), b.height());
  // With pages 1000 wide, rest page 2 of 5 gives x = -2000 and width 5000. A count below 2 still
  // gets the width of one page.
  const QRectF hostFrame(-pageWidth_ * restPage_, 0, pageWidth_ * (pageCount_ >= 2 ? pageCount_ : 1), b.height());
  if (clipView_->frame() == clipFrame && carrier_->frame() == carrierFrame && host_->frame() == hostFrame) return;
  kit::Transaction::withoutActions([&] {
    clipView_->setFrame(clipFrame);
    carrier_->setFrame(carrierFrame);
    host_->setFrame(hostFrame);
  });
}

void LaunchpadLayerPagingView::applyClip() {
  kit::Transaction::withoutActions([&] {
    clipView_->layer()->setMasksToBounds(clip_.has_value());
    clipView_->layer()->setCornerRadius(clip_ ? clip_->cornerRadius : 0.0);
  });
  layOutPages();
}

// The new rest page and the return to offset 0 belong in one transaction; shown separately, the
// row would jump by whole pages for a moment.
void LaunchpadLayerPagingView::restAtPage(int page) {
  kit::Transaction::withoutActions([&] {
    setRestPage(page);
    stopFrameDrivenSlide();
    removeSlideAnimations();
    carrier_->layer()->setSublayerTransform(QTransform());
  });
}

// Reads the offset as displayed. During an animated slide the layer's own value is already the end
// of the slide.
double LaunchpadLayerPagingView::currentOffset() const {
  return carrier_->layer()->presentation().sublayerTransform.dx();
}

void LaunchpadLayerPagingView::setTranslation(double x) {
  carrier_->layer()->setSublayerTransform(QTransform::fromTranslate(x, 0));
}

// Ends both kinds of slide before placing the row, as either would overwrite the offset.
void LaunchpadLayerPagingView::setOffset(double x) {
  stopFrameDrivenSlide();
  kit::Transaction::withoutActions([&] {
    removeSlideAnimations();
    setTranslation(x);
  });
}

void LaunchpadLayerPagingView::removeSlideAnimations() {
  for (const QString& key : slideKeys_) carrier_->layer()->removeAnimation(key);
  slideKeys_.clear();
  flight_.reset();
}

void LaunchpadLayerPagingView::animatedSlide(double from, double to) {
  const kit::LayerPtr& layer = carrier_->layer();
  stopFrameDrivenSlide();
  const double now = kit::clock().mediaTime();
  PageTransitionFramePacer& framePacer = pacer();
  framePacer.holdHeartbeatUntil(now + 0.55);

  const std::optional<double> start = framePacer.frameAlignedStartTime(now);
  bool runningStays = false;
  // If the previous slide is still under way at the new start time, the new one begins where that
  // slide will be then, and the from passed in is ignored. For a slide from 1000 to 0 begun at
  // 10.0 and a new start at 10.1, progress is 0.2 and the curve's value there gives the position.
  // The old animation stays, to cover the time until the start.
  if (start && flight_ && *start < flight_->begin + PageSlideCurve::kDuration) {
    const double progress = std::max(0.0, (*start - flight_->begin) * 2.0);
    from = flight_->from + (flight_->to - flight_->from) * PageSlideCurve::evaluate(progress);
    runningStays = true;
  }

  kit::Transaction::Scope scope;
  kit::Transaction::setDisableActions(true);
  if (!runningStays) removeSlideAnimations();
  // The layer's own value is the destination, so the row rests there once the animation is gone.
  setTranslation(to);

  kit::BasicAnimation animation(QString::fromLatin1(kSlideKeyPath));
  animation.from = from;
  animation.to = to;
  animation.duration = PageSlideCurve::kDuration;
  animation.timingFunction = PageSlideCurve::timingFunction();
  // The kit's frame rate follows the display link; the preferred 80 to 120 range has no separate knob.
  if (start) {
    animation.beginTime = *start;
    // Until the start time this shows from instead of the destination already set. It is left out
    // when an earlier slide is still filling that wait.
    if (!runningStays) animation.fillMode = kit::FillMode::Backwards;
  }
  // A fresh key for each slide keeps the new animation from replacing one that is still running.
  const QString key = QString::fromLatin1(kSlideKeyPrefix) + QString::number(++slideKeyCounter_);
  layer->addAnimation(animation, key);

  QStringList kept;
  for (const QString& existing : slideKeys_) {
    // Keys of animations that have ended are dropped here, so the list does not grow with every
    // slide.
    if (layer->animation(existing)) kept << existing;
  }
  kept << key;
  slideKeys_ = kept;
  flight_ = Flight{from, to, start.value_or(now)};
}

// The rate comes from the window's screen, then the main screen, then 60. The link arrives
// started, and the caller has to keep it for as long as it wants frames.
std::unique_ptr<kit::DisplayLink> LaunchpadLayerPagingView::makeLink(kit::DisplayLink::Callback callback) const {
  std::optional<kit::ScreenInfo> screen = window() ? window()->screen() : std::nullopt;
  if (!screen) screen = kit::backend().screens().mainScreen();
  auto link = std::make_unique<kit::DisplayLink>(kit::clock(), kit::mainQueue(), screen ? screen->refreshRate : 60.0,
                                                 std::move(callback));
  link->setPreferredFramesPerSecond(120);
  link->start();
  return link;
}

void LaunchpadLayerPagingView::frameDrivenSlide(double from, double to) {
  stopFrameDrivenSlide();
  kit::Transaction::withoutActions([&] {
    removeSlideAnimations();
    setTranslation(from);
  });
  // The start time stays open until the first frame arrives, so a delay before that frame does not
  // cut off the beginning of the slide.
  frameDrivenSlide_ = FrameDrivenSlide{from, to, std::nullopt};
  // The view owns the link; a weak reference in the callback avoids a cycle that would keep both
  // alive.
  std::weak_ptr<View> weak = weak_from_this();
  frameDrivenLink_ = makeLink([weak](const kit::DisplayLink::Frame& frame) {
    if (const auto view = std::static_pointer_cast<LaunchpadLayerPagingView>(weak.lock())) view->frameDrivenSlideStep(frame);
  });
}

void LaunchpadLayerPagingView::frameDrivenSlideStep(const kit::DisplayLink::Frame& frame) {
  if (!frameDrivenSlide_) {
    stopFrameDrivenSlide();
    return;
  }
  if (!frameDrivenSlide_->start) frameDrivenSlide_->start = frame.targetTimestamp;
  // Progress covers half a second: a frame aimed 0.125 s after the start has progress 0.25. The
  // target time is used, not the time of the callback.
  const double progress = std::clamp((frame.targetTimestamp - *frameDrivenSlide_->start) * 2.0, 0.0, 1.0);
  const double x = frameDrivenSlide_->from + (frameDrivenSlide_->to - frameDrivenSlide_->from) *
                                                 PageSlideCurve::evaluate(progress);
  kit::Transaction::withoutActions([&] {
    removeSlideAnimations();
    setTranslation(x);
  });
  if (progress >= 1.0) stopFrameDrivenSlide();
}

// Leaves the carrier's offset where the last frame put it; callers set a new one if they need it.
void LaunchpadLayerPagingView::stopFrameDrivenSlide() {
  frameDrivenLink_.reset();
  frameDrivenSlide_.reset();
}

void LaunchpadLayerPagingView::keepRenderingUntil(double until) {
  // Requests only extend the time, so a shorter one cannot cut off a longer one. Without a window
  // the time is noted but no link starts.
  renderUntil_ = std::max(renderUntil_, until);
  if (renderLink_ || !window()) return;
  std::weak_ptr<View> weak = weak_from_this();
  renderLink_ = makeLink([weak](const kit::DisplayLink::Frame&) {
    if (const auto view = std::static_pointer_cast<LaunchpadLayerPagingView>(weak.lock())) view->renderFrame();
  });
}

// Marks the host for layout on each frame until the time is up, then drops the link, which also
// ends isRenderLinkRunning() for the row.
void LaunchpadLayerPagingView::renderFrame() {
  if (kit::clock().mediaTime() < renderUntil_) {
    host_->setNeedsLayout();
    return;
  }
  renderLink_.reset();
}
