#include "dragdrop/spring_copy_layer_host.h"

#include "kit/backend.h"
#include "kit/display_link.h"
#include "kit/layer.h"
#include "kit/transaction.h"
#include "kit/view.h"
#include "kit/window.h"

SpringCopyLayerHost::SpringCopyLayerHost()
    : overlay_(kit::Layer::create(QStringLiteral("SpringDragCopyOverlay"))),
      canvas_(kit::Layer::create(QStringLiteral("SpringDragCopyCanvas"))) {
  overlay_->setActionsDisabled(true);
  overlay_->setAnchorPoint(QPointF(0, 0));
  canvas_->setActionsDisabled(true);
  canvas_->setAnchorPoint(QPointF(0, 0));
  canvas_->setFrame(QRectF(0, 0, 2 * SpringCopyMover::kCanvasHalf, 2 * SpringCopyMover::kCanvasHalf));
  overlay_->addSublayer(canvas_);
  overlay_->setHidden(true);
}

SpringCopyLayerHost::~SpringCopyLayerHost() {
  frames_.reset();
  overlay_->removeFromSuperlayer();
}

void SpringCopyLayerHost::install(kit::Window& window) {
  kit::View* content = window.contentView();
  if (!content) return;
  const std::shared_ptr<kit::Layer>& root = content->layer();
  kit::Transaction::begin();
  kit::Transaction::setDisableActions(true);
  overlay_->setZPosition(kZPosition);
  overlay_->setFrame(content->bounds());
  root->insertSublayerAbove(overlay_, nullptr);
  overlay_->setHidden(false);
  kit::Transaction::commit();
  if (const std::optional<kit::ScreenInfo> screen = window.screen()) refreshRate_ = screen->refreshRate;
  frames_ = std::make_unique<kit::DisplayLink>(kit::clock(), kit::mainQueue(), refreshRate_,
                                               [this](const kit::DisplayLink::Frame&) { applyPending(); });
  frames_->start();
}

void SpringCopyLayerHost::remove() {
  frames_.reset();
  overlay_->setHidden(true);
}

bool SpringCopyLayerHost::isInstalled() const { return frames_ != nullptr; }

void SpringCopyLayerHost::applyPending() {
  std::optional<QPointF> translation;
  {
    std::lock_guard lock(mutex_);
    translation.swap(pending_);
    if (translation) shown_ = *translation;
  }
  if (!translation) return;
  kit::Transaction::begin();
  kit::Transaction::setDisableActions(true);
  overlay_->setSublayerTransform(QTransform::fromTranslate(translation->x(), translation->y()));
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

std::optional<QPointF> SpringCopyLayerHost::pointer() { return kit::backend().screens().pointerLocation(); }

double SpringCopyLayerHost::refreshRate() const { return refreshRate_; }
