#include "folders/folder_zoom_container_view.h"

#include "folders/folder_zoom_transition.h"
#include "kit/backend.h"
#include "kit/clock.h"
#include "kit/display_link.h"
#include "kit/transaction.h"
#include "kit/window.h"

namespace {
// At this opacity the container counts as hidden: clicks pass through and the zoom treats the
// folder as not shown.
constexpr double kHiddenOpacity = 0.01;
}  // namespace

// --- FolderZoomContainerView

FolderZoomContainerView::FolderZoomContainerView(kit::ViewPtr content, LayeredFolderZoom* zoom)
    : zoom_(zoom ? *zoom : LayeredFolderZoom::shared()), content_(std::move(content)) {
  layer()->setName(QStringLiteral("folderZoomContainer"));
  host_ = std::make_shared<kit::View>();
  host_->layer()->setName(QStringLiteral("folderZoomHost"));
  if (content_) host_->addSubview(content_);
  addSubview(host_);
  kit::Transaction::withoutActions([this] { layer()->setOpacity(kHiddenOpacity); });
  zoom_.setContainer(this);
}

FolderZoomContainerView::~FolderZoomContainerView() {
  stopRenderLink();
  dismantle();
}

void FolderZoomContainerView::dismantle() {
  if (dismantled_) return;
  dismantled_ = true;
  zoom_.detach(this);
}

void FolderZoomContainerView::layout() {
  QRectF target = bounds();
  if (kit::Window* w = window(); w && w->contentView()) {
    const QPointF p = convertPointTo(QPointF(0, 0), w->contentView());
    target = QRectF(-p.x(), -p.y(), w->contentView()->bounds().width(), w->contentView()->bounds().height());
  }
  if (host_->frame() != target) host_->setFrame(target);
  // The content keeps the container's own place on screen.
  if (content_) {
    const QRectF place(-target.x(), -target.y(), bounds().width(), bounds().height());
    if (content_->frame() != place) content_->setFrame(place);
  }
}

void FolderZoomContainerView::keepRendering(double seconds) {
  renderUntil_ = std::max(renderUntil_, kit::clock().mediaTime() + seconds);
  if (renderLink_ || !window()) return;
  const auto screen = window()->screen();
  const auto tick = [this](const kit::DisplayLink::Frame&) { renderFrame(); };
  renderLink_ = screen ? kit::DisplayLink::forScreen(*screen, tick)
                       : std::make_unique<kit::DisplayLink>(kit::clock(), kit::mainQueue(), 60.0, tick);
  renderLink_->setPreferredFramesPerSecond(120);
  renderLink_->start();
}

void FolderZoomContainerView::renderFrame() {
  if (kit::clock().mediaTime() < renderUntil_) {
    host_->setNeedsLayout();
    if (content_) content_->setNeedsLayout();
    return;
  }
  stopRenderLink();
}

void FolderZoomContainerView::stopRenderLink() {
  if (!renderLink_) return;
  renderLink_->stop();
  // Stopping may happen inside the link's own callback: release it on the next turn.
  std::shared_ptr<kit::DisplayLink> link(renderLink_.release());
  if (kit::hasBackend()) kit::mainQueue().async([link] {});
}

void FolderZoomContainerView::viewDidMoveToWindow() {
  setNeedsLayout();
  if (window()) {
    // Back in a window (or there for the first time): the container claims its place again.
    dismantled_ = false;
    zoom_.setContainer(this);
    return;
  }
  stopRenderLink();
  // Taken out of the window: the zoom lets go of it and runs the work that waited for the close.
  dismantle();
}

kit::View* FolderZoomContainerView::hitTest(QPointF point) {
  if (layer()->opacity() <= kHiddenOpacity) return nullptr;
  return kit::View::hitTest(point);
}

// --- FolderZoomBoxBackgroundView

FolderZoomBoxBackgroundView::FolderZoomBoxBackgroundView() {
  layer()->setName(QStringLiteral("folderZoomBoxBackground"));
  fillLayer_ = kit::Layer::create(QStringLiteral("folderZoomBoxFill"));
  fillLayer_->setActionsDisabled(true);
  layer()->addSublayer(fillLayer_);
  updateFill();
}

void FolderZoomBoxBackgroundView::setFillColor(const QColor& color) {
  if (color == fillColor_) return;
  fillColor_ = color;
  updateFill();
}

void FolderZoomBoxBackgroundView::setCornerRadius(double radius) {
  // A NaN on either side counts as a change.
  if (radius == cornerRadius_) return;
  cornerRadius_ = radius;
  updateFill();
}

void FolderZoomBoxBackgroundView::updateFill() {
  ++fillUpdates_;
  kit::Transaction::withoutActions([this] {
    fillLayer_->setBackgroundColor(fillColor_);
    fillLayer_->setCornerRadius(cornerRadius_);
  });
}

void FolderZoomBoxBackgroundView::layout() {
  kit::Transaction::withoutActions([this] {
    const QRectF b = bounds();
    fillLayer_->setBounds(QRectF(0, 0, b.width(), b.height()));
    fillLayer_->setPosition(b.center());
  });
}
