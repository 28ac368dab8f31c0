/*
 * Keeps the canvas inside an overlay view and moves it through a single sublayer transform.
 * setTranslation only stores a value under the mutex, and the frames of a main-queue display link
 * pick it up and apply it. install brings the overlay to the front and starts that link; remove
 * hides the overlay and drops the link, whose existence is what isInstalled reports. The mutex
 * guards the pending and shown translations and the noted pointer, while views and layers are left
 * to the main thread.
 */
#include "dragdrop/spring_copy_layer_host.h"

#include "kit/backend.h"
#include "kit/display_link.h"
#include "kit/layer.h"
#include "kit/pointer_reader.h"
#include "kit/transaction.h"
#include "kit/view.h"
#include "kit/window.h"

namespace {

// Lets every mouse event through to the views below.
class PassThroughView final : public kit::View {
 public:
  using kit::View::View;
  View* hitTest(QPointF) override { return nullptr; }
};

}  // namespace

SpringCopyLayerHost::SpringCopyLayerHost(std::shared_ptr<kit::View> canvas)
    : overlay_(std::make_shared<PassThroughView>()),
      canvas_(canvas ? std::move(canvas)
                     : std::make_shared<PassThroughView>(QRectF(0, 0, 2 * SpringCopyMover::kCanvasHalf,
                                                                2 * SpringCopyMover::kCanvasHalf))),
      pointerReader_(kit::PointerReader::create()) {
  overlay_->layer()->setActionsDisabled(true);
  // Views added during the drag (an opening folder) stay below the copy.
  overlay_->setFloatsAboveSiblings(true);
  canvas_->layer()->setActionsDisabled(true);
  overlay_->addSubview(canvas_);
  overlay_->setHidden(true);
}

SpringCopyLayerHost::~SpringCopyLayerHost() {
  // The link's callback uses this object, so the link goes first.
  frames_.reset();
  overlay_->removeFromSuperview();
}

const std::shared_ptr<kit::Layer>& SpringCopyLayerHost::overlayLayer() const { return overlay_->layer(); }
const std::shared_ptr<kit::Layer>& SpringCopyLayerHost::canvasLayer() const { return canvas_->layer(); }

// Does nothing when the canvas is already in the overlay. Otherwise its frame is set back to the
// overlay's origin, from which translations are counted.
void SpringCopyLayerHost::adoptCanvas() {
  if (canvas_->superview() == overlay_.get()) return;
  canvas_->removeFromSuperview();
  overlay_->addSubview(canvas_);
  canvas_->setFrame(QRectF(0, 0, 2 * SpringCopyMover::kCanvasHalf, 2 * SpringCopyMover::kCanvasHalf));
}

void SpringCopyLayerHost::install(kit::Window& window) {
  kit::View* content = window.contentView();
  if (!content) return;
  adoptCanvas();
  // Without implicit animations the overlay appears in place at once.
  kit::Transaction::begin();
  kit::Transaction::setDisableActions(true);
  // Above every other subview, whatever was added since the last drag.
  overlay_->removeFromSuperview();
  overlay_->setFrame(content->bounds());
  content->addSubview(overlay_);
  overlay_->layer()->setZPosition(kZPosition);
  overlay_->setHidden(false);
  kit::Transaction::commit();
  if (const std::optional<kit::ScreenInfo> screen = window.screen()) refreshRate_ = screen->refreshRate;
  // Where there is no reader, this gives pointer() an answer before the first frame has run.
  notePointer();
  frames_ = std::make_unique<kit::DisplayLink>(kit::clock(), kit::mainQueue(), refreshRate_,
                                               [this](const kit::DisplayLink::Frame&) { applyPending(); });
  frames_->start();
}

void SpringCopyLayerHost::remove() {
  frames_.reset();
  overlay_->setHidden(true);
}

bool SpringCopyLayerHost::isInstalled() const { return frames_ != nullptr; }

void SpringCopyLayerHost::notePointer() {
  if (pointerReader_) return;
  const QPointF pointer = kit::backend().screens().pointerLocation();
  std::lock_guard lock(mutex_);
  notedPointer_ = pointer;
}

// Only the newest translation counts: (10, 0) and then (14, 2) set between two frames make one
// move to (14, 2). The swap empties pending_, so a frame with nothing new leaves the layer alone.
// The layer is changed after the lock is released, so setTranslation does not wait for drawing.
void SpringCopyLayerHost::applyPending() {
  notePointer();
  std::optional<QPointF> translation;
  {
    std::lock_guard lock(mutex_);
    translation.swap(pending_);
    if (translation) shown_ = *translation;
  }
  if (!translation) return;
  kit::Transaction::begin();
  kit::Transaction::setDisableActions(true);
  overlay_->layer()->setSublayerTransform(QTransform::fromTranslate(translation->x(), translation->y()));
  kit::Transaction::commit();
}

void SpringCopyLayerHost::setTranslation(QPointF translation) {
  std::lock_guard lock(mutex_);
  pending_ = translation;
}

QPointF SpringCopyLayerHost::shownTranslation() const {
  std::lock_guard lock(mutex_);
  return shown_;
}

std::optional<QPointF> SpringCopyLayerHost::pointer() {
  // The platform's own reading (Qt's cursor position) is the main thread's alone.
  if (pointerReader_) return pointerReader_->read();
  std::lock_guard lock(mutex_);
  return notedPointer_;
}

double SpringCopyLayerHost::refreshRate() const { return refreshRate_; }
