/*
 * Collects the layers drawn between two marker layers and runs one opacity animation on each of
 * them. A fade first searches the layer tree, then notes how opaque the layers of a running fade
 * look, removes that fade's animations and adds the new ones. Remembered resting opacities link a
 * fade-out to the fade-in that follows. A counter raised by every started fade tells delayed
 * blocks on the main queue whether they still belong to the newest one.
 */
#include "folders/classic_grid_fade.h"

#include "grid/folder_start_markers.h"
#include "kit/animation.h"
#include "kit/backend.h"
#include "kit/clock.h"
#include "kit/main_queue.h"
#include "kit/transaction.h"
#include "kit/view.h"
#include "kit/window.h"

namespace {

// The last layer of the tree under `root` (depth first, in drawing order) that is the marker.
kit::Layer* lastMarker(kit::Layer& root, FolderStartMarker kind) {
  kit::Layer* found = nullptr;
  for (const kit::LayerPtr& sub : root.sublayers()) {
    if (isStartMarkerLayer(*sub, kind)) found = sub.get();
    // A match inside a sublayer replaces the sublayer itself, and later siblings replace earlier
    // ones.
    if (kit::Layer* inner = lastMarker(*sub, kind)) found = inner;
  }
  return found;
}

// Looks only below the layer, so a caller has to test the layer itself separately.
bool holdsMarker(const kit::Layer& layer, FolderStartMarker kind) {
  for (const kit::LayerPtr& sub : layer.sublayers()) {
    if (isStartMarkerLayer(*sub, kind) || holdsMarker(*sub, kind)) return true;
  }
  return false;
}

// A value that holds no number counts as fully opaque.
double opacityOf(const kit::AnimationValue& value) {
  const double* number = std::get_if<double>(&value);
  return number ? *number : 1;
}

}  // namespace

ClassicGridFade& ClassicGridFade::shared() {
  // Allocated once and not deleted, so no destructor runs at exit while queued blocks may still
  // refer to it.
  static ClassicGridFade* instance = new ClassicGridFade;
  return *instance;
}

ClassicGridFade::ClassicGridFade() = default;
ClassicGridFade::~ClassicGridFade() = default;

std::optional<std::vector<kit::LayerPtr>> ClassicGridFade::findGridLayers(const kit::Window& window) const {
  const kit::View* content = window.contentView();
  if (!content || !content->layer()) return std::nullopt;
  kit::Layer& root = *content->layer();
  if (root.sublayers().empty()) return std::nullopt;
  kit::Layer* gridMarker = lastMarker(root, FolderStartMarker::grid);
  if (!gridMarker || !gridMarker->superlayer()) return std::nullopt;
  const QRectF B = root.bounds();

  std::vector<kit::LayerPtr> kept;
  auto keeps = [&](const kit::Layer& L) {
    if (L.isHidden()) return false;
    // Measured in the root's coordinates, because the layers can lie at different depths and are
    // compared with the root's bounds.
    const QRectF f = L.convertRectTo(L.bounds(), &root);
    if (f.width() <= 2 || f.height() <= 2) return false;
    if (!f.intersects(B)) return false;
    // A window-sized layer without content of its own is a wrapper, not part of the grid.
    if (f.width() >= B.width() - 1 && f.height() >= 0.9 * B.height() && L.sublayers().empty()) return false;
    if (isInputOverlayWrapper && isInputOverlayWrapper(L)) return false;
    return true;
  };
  // The siblings after `from` up to the overlay marker; true once the marker is reached. A layer
  // that holds the marker is entered rather than taken, so the folder above the grid stays.
  std::function<bool(const kit::Layer&, size_t)> collect = [&](const kit::Layer& parent, size_t from) {
    const auto& subs = parent.sublayers();
    for (size_t i = from; i < subs.size(); ++i) {
      const kit::LayerPtr& L = subs[i];
      if (isStartMarkerLayer(*L, FolderStartMarker::overlay)) return true;
      // The siblings after this layer are not visited: the marker is known to be inside it, so the
      // search ends there.
      if (holdsMarker(*L, FolderStartMarker::overlay)) return collect(*L, 0);
      if (keeps(*L)) kept.push_back(L);
    }
    return false;
  };
  const kit::Layer& parent = *gridMarker->superlayer();
  size_t g = 0;
  while (g < parent.sublayers().size() && parent.sublayers()[g].get() != gridMarker) ++g;
  if (!collect(parent, g + 1)) return std::nullopt;  // no overlay marker after the grid marker
  return kept;
}

bool ClassicGridFade::fade(kit::Window* window, bool fadeIn, double delay, double duration,
                           std::function<void()> completion) {
  if (!window) return false;
  const std::optional<std::vector<kit::LayerPtr>> layers = findGridLayers(*window);
  if (!layers || layers->empty()) return false;
  // Raised only once there are layers to fade, so a call that returns false leaves a running fade
  // and its completion valid.
  const int t = ++token_;

  // A fade that interrupts another starts every layer where it visibly is.
  std::map<const kit::Layer*, double> inFlight;
  // Must run before stop(), since removing the animations loses the opacity now on screen.
  for (const std::weak_ptr<kit::Layer>& weak : animatedLayers_) {
    const auto A = weak.lock();
    if (A && A->animation(QString::fromLatin1(kAnimationKey))) {
      inFlight[A.get()] = opacityOf(A->presentationValue(QStringLiteral("opacity")));
    }
  }
  stop();

  const double begin = kit::clock().mediaTime() + delay;
  {
    kit::Transaction::Scope scope;
    kit::Transaction::setDisableActions(true);
    for (const kit::LayerPtr& L : *layers) {
      const auto flight = inFlight.find(L.get());
      auto resting = restingOpacity_.find(L.get());
      // The map is keyed by address, and a new layer can be allocated where a dead one was. The
      // expired entry is dropped so that its opacity is not applied to the newcomer.
      if (resting != restingOpacity_.end() && resting->second.first.expired()) {
        restingOpacity_.erase(resting);
        resting = restingOpacity_.end();
      }
      double R;
      // R is the opacity at rest. With a layer resting at 0.8, a fade-out stores 0.8 and runs to
      // 0; a fade-in that interrupts it at 0.3 runs from 0.3 back to 0.8. A fade-out during
      // another fade keeps the stored value instead of reading the layer again.
      if (fadeIn) {
        R = resting != restingOpacity_.end() ? resting->second.second : 1;
      } else if (flight != inFlight.end() && resting != restingOpacity_.end()) {
        R = resting->second.second;
      } else {
        R = L->opacity();
        restingOpacity_[L.get()] = {L, R};
      }
      kit::BasicAnimation animation(QStringLiteral("opacity"));
      animation.from = flight != inFlight.end() ? flight->second : (fadeIn ? 0.0 : R);
      animation.to = fadeIn ? R : 0.0;
      animation.beginTime = begin;
      animation.duration = duration;
      animation.timingFunction = kit::TimingFunction::easeInEaseOut();
      // Filling both ways shows the start value during the delay and holds the end value after the
      // duration, until stop() removes the animation.
      animation.fillMode = kit::FillMode::Both;
      animation.removedOnCompletion = false;
      L->addAnimation(animation, QString::fromLatin1(kAnimationKey));
      animatedLayers_.push_back(L);
    }
  }
  isFading_ = true;

  std::weak_ptr<int> alive = life_;
  kit::mainQueue().after(delay + duration, [this, alive, t, completion = std::move(completion)] {
    // The life check comes first because token_ may be read only while the object exists. An
    // outdated block leaves isFading_ to the newer fade.
    if (alive.expired() || token_ != t) return;
    isFading_ = false;
    // The completion may start another fade; that raises the token, and the removal queued below
    // then does nothing.
    if (completion) completion();
    // The layers hold the end value until the caller's state has caught up.
    kit::mainQueue().after(0.05, [this, alive, t] {
      if (!alive.expired() && token_ == t) stop();
    });
  });
  return true;
}

// Leaves token_ and isFading_ alone, so stopping by itself does not cancel a pending completion.
void ClassicGridFade::stop() {
  kit::Transaction::Scope scope;
  kit::Transaction::setDisableActions(true);
  for (const std::weak_ptr<kit::Layer>& weak : animatedLayers_) {
    if (const auto layer = weak.lock()) layer->removeAnimation(QString::fromLatin1(kAnimationKey));
  }
  animatedLayers_.clear();
}
