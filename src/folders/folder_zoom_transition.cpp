// The run of the layered folder zoom: phases, tokens, timing, the setup transaction, the end of
// an open, the landing of a close, the hold of a prepared folder, and the resync pass.

#include "folders/folder_zoom_transition.h"

#include "diagnostics/folder_zoom_diagnostics.h"
#include "folders/folder_zoom_container_view.h"
#include "grid/folder_zoom_markers.h"
#include "grid/grid_notifications.h"
#include "grid/paged_grid_state.h"
#include "kit/backend.h"
#include "kit/before_waiting.h"
#include "kit/clock.h"
#include "kit/display_link.h"
#include "kit/main_queue.h"
#include "kit/notification_center.h"
#include "kit/transaction.h"
#include "kit/view.h"
#include "kit/window.h"

#include <algorithm>
#include <cmath>

namespace {

// Every animation of a run begins this long after its setup was built.
constexpr double kStartDelay = 0.012;
// An open ends, and a close lands, this long after its animations.
constexpr double kEndSlack = 0.045;
constexpr double kHeartbeatSlack = 0.05;
// A container at or below this opacity counts as hidden: close() then refuses an idle folder, and
// reset() settles on idle instead of open.
constexpr double kHiddenOpacity = 0.01;
// The resync pass's before-waiting observer runs after the view and layer updates of a turn.
constexpr int kResyncObserverOrder = 2000001;

// Delayed work holds the zoom weakly: it does nothing once the zoom has gone.
bool isAlive(const std::weak_ptr<bool>& alive) {
  // The lock fails once the zoom's members are gone, and the flag reads false from the first line
  // of the destructor on. The test holds for the rest of a callback because destruction and
  // callbacks share the main thread.
  const std::shared_ptr<bool> flag = alive.lock();
  return flag && *flag;
}

}  // namespace

// For a tile 64 points wide the icon square is 64 × 0.796875 = 51 points, and a miniature 51 ×
// 0.19 = 9.69 points.
double folderZoomPreviewIconSize(const FolderZoomGeometry& g) { return g.tileFrame.width() * 0.796875 * 0.19; }

// --- LayeredFolderZoom

LayeredFolderZoom::LayeredFolderZoom() {
  // Lets the animation builders recognise the marker that layersBelowContainer also looks for, so
  // both can agree on where the current grid's layers begin.
  run_.isGridStartMarker = [](const kit::Layer& layer) { return isStartMarkerLayer(layer, FolderZoomMarker::gridStart); };
}

LayeredFolderZoom::~LayeredFolderZoom() {
  *alive_ = false;
  // Runs after the flag is cleared, so a frame or observer call that still arrives does nothing.
  stopResync();
}

LayeredFolderZoom& LayeredFolderZoom::shared() {
  // Never deleted, so the destructor does not run for this instance at exit, when the queue and
  // clock it uses may already be gone.
  static LayeredFolderZoom* instance = new LayeredFolderZoom;  // lives as long as the program
  return *instance;
}

// --- The hold of a prepared folder (the grid's FolderZoomHold is its state)

bool LayeredFolderZoom::isOpenHeld() const { return FolderZoomHold::shared().isOpenHeld; }

// Setting the hold in either direction drops a recorded geometry, so setOpenHeld(false) abandons a
// prepared open. Use openHeld() to release the hold and really open.
void LayeredFolderZoom::setOpenHeld(bool held) {
  FolderZoomHold& hold = FolderZoomHold::shared();
  hold.isOpenHeld = held;
  hold.hasHeldGeometry = false;
  heldGeometry_.reset();
}

std::optional<FolderZoomGeometry> LayeredFolderZoom::takeHeldGeometry() {
  FolderZoomHold& hold = FolderZoomHold::shared();
  // The grid drops a preparation by clearing the hold's flags; a geometry left behind is stale.
  std::optional<FolderZoomGeometry> g = hold.hasHeldGeometry ? heldGeometry_ : std::nullopt;
  hold.hasHeldGeometry = false;
  // Taking consumes the geometry: a second call returns nullopt until another held open records
  // one. The hold itself stays on.
  heldGeometry_.reset();
  return g;
}

void LayeredFolderZoom::openHeld() {
  // Must be cleared before open(g) below; otherwise open() would see the hold and only record the
  // geometry again.
  FolderZoomHold::shared().isOpenHeld = false;
  if (!heldGeometry_) return;
  const FolderZoomGeometry g = *heldGeometry_;
  heldGeometry_.reset();
  FolderZoomHold::shared().hasHeldGeometry = false;
  open(g);
}

// --- The container

void LayeredFolderZoom::setContainer(FolderZoomContainerView* container) { container_ = container; }

kit::Layer* LayeredFolderZoom::rootLayer() const {
  // Null while the container has no superlayer. The callers then leave the grid out and animate
  // just the folder's own layers.
  return container_ && container_->layer()->superlayer() ? container_->layer()->superlayer() : nullptr;
}

kit::Layer* LayeredFolderZoom::hostLayer() const { return container_ ? container_->host()->layer().get() : nullptr; }

void LayeredFolderZoom::keepRendering(double seconds) {
  if (container_) container_->keepRendering(seconds);
}

// --- Progress

LayeredFolderZoom::Samples LayeredFolderZoom::keyframeProgressValues() const {
  return folderZoomProgressSamples(run_.phase, fromProgress_, toProgress_, run_.duration);
}

double LayeredFolderZoom::progressAt(double elapsed) const {
  return folderZoomProgressAt(run_.phase, fromProgress_, toProgress_, run_.duration, elapsed);
}

// Empties the records together with the layers, so a later setup does not reuse miniatures or a
// plate of the previous run. Actions are off, as removal could otherwise fade implicitly.
void LayeredFolderZoom::removeHandOverLayers() {
  kit::Transaction::withoutActions([this] {
    for (const kit::LayerPtr& layer : run_.handOverLayers) layer->removeFromSuperlayer();
  });
  run_.handOverLayers.clear();
  run_.tileMinis.clear();
  run_.tilePlate.reset();
}

void LayeredFolderZoom::restorePreviewFilters() {
  kit::Transaction::withoutActions([this] {
    for (const auto& [weak, filter] : previewFilters_) {
      // An icon layer may have gone during the run; the weak reference lets it be passed over.
      if (const kit::LayerPtr layer = weak.lock()) layer->setMinificationFilter(filter);
    }
  });
  previewFilters_.clear();
}

// --- Geometry in the host's coordinates

FolderZoomGeometry LayeredFolderZoom::hostGeometry(const FolderZoomGeometry& geometry) {
  // Works on a copy, but also stores run_.hostOrigin for the builders. Without a superview the
  // geometry comes back unconverted.
  FolderZoomGeometry g = geometry;
  kit::View* root = container_ ? container_->superview() : nullptr;
  if (!root) return g;
  // The grid's layers are measured in the container's superview: the caller's tile and anchor
  // (in window coordinates) are brought there, then into the host's.
  run_.hostOrigin = container_->host()->convertPointTo(QPointF(0, 0), root);
  // With root and window coordinates equal and the host at (200, 100), a tile at (500, 300)
  // becomes (300, 200). The origin must therefore be measured before this line.
  g.tileFrame = root->convertRectFrom(g.tileFrame, nullptr).translated(-run_.hostOrigin);
  g.gridAnchor = root->convertPointFrom(g.gridAnchor, nullptr) - run_.hostOrigin;
  if (kit::View* box = findBoxBackgroundView(*container_->host(), 0)) {
    const QRectF r = box->convertRectTo(box->bounds(), container_->host().get());
    // A box view that has no real size yet is ignored, and the caller's boxFrame is kept as given.
    if (r.width() > 1 && r.height() > 1) g.boxFrame = r;
  }
  return g;
}

kit::View* LayeredFolderZoom::findBoxBackgroundView(kit::View& view, int depth) {
  if (dynamic_cast<FolderZoomBoxBackgroundView*>(&view)) return &view;
  // Looks at all direct children before descending into one, so a box right under this view wins
  // over one nested inside an earlier sibling.
  for (const kit::ViewPtr& sub : view.subviews()) {
    if (dynamic_cast<FolderZoomBoxBackgroundView*>(sub.get())) return sub.get();
  }
  if (depth > 4) return nullptr;
  for (const kit::ViewPtr& sub : view.subviews()) {
    if (kit::View* found = findBoxBackgroundView(*sub, depth + 1)) return found;
  }
  return nullptr;
}

// --- Open, close and their ends

void LayeredFolderZoom::runSetup() {
  // One transaction for the whole setup, so no frame shows a part of it. The caller must have set
  // geometry_, the phase, both progress ends and run_.duration, because the key frames are sampled
  // from them.
  kit::Transaction::Scope scope;
  kit::Transaction::setDisableActions(true);
  // An interrupted run leaves its hand-over layers behind; they go before collectTileLayers
  // gathers the tile afresh.
  removeHandOverLayers();
  run_.hostLayer = container_->host()->layer();
  kit::Layer* root = rootLayer();
  collectTileLayers(root, container_->layer().get(), *geometry_);
  prepareFolderLayers(*geometry_);
  if (root) folderZoomAnimateGridLayers(run_, *root, *container_->layer(), *geometry_, keyframeProgressValues());
  // Read after the builders have done their work, so a slow setup delays the start instead of
  // swallowing the first key frames. Every pending animation gets this same time, which keeps the
  // layers in step.
  startTime_ = kit::clock().mediaTime() + kStartDelay;
  run_.startPendingAnimations(startTime_);
  // A held open or a landed close left the container at 0, so it has to be made visible again
  // here.
  container_->layer()->setOpacity(1);
}

void LayeredFolderZoom::open(const FolderZoomGeometry& geometry) {
  if (isOpenHeld()) {
    // While held, an open only records where it would start and hides the container. No token is
    // taken and the phase stays as it is; a later held open replaces the geometry.
    heldGeometry_ = geometry;
    FolderZoomHold::shared().hasHeldGeometry = true;
    if (container_) kit::Transaction::withoutActions([this] { container_->layer()->setOpacity(0); });
    return;
  }
  if (!container_) return;
  if (!container_->window()) {
    showOpenWithoutAnimation();
    return;
  }
  // A new token turns the delayed end of any earlier run into a no-op, be it finishOpen or
  // landClose.
  const int run = ++token_;
  geometry_ = hostGeometry(geometry);
  run_.phase = Phase::opening;
  fromProgress_ = 0;
  toProgress_ = 1;
  run_.duration = kFolderZoomOpenDuration;
  runSetup();
  if (steps_.folderWillOpen) steps_.folderWillOpen();
  const double now = kit::clock().mediaTime();
  if (steps_.holdHeartbeatUntil) steps_.holdHeartbeatUntil(now + run_.duration + kHeartbeatSlack);
  traceSetup(QStringLiteral("open"));
  startResync(run);
  std::weak_ptr<bool> alive = alive_;
  // now was read after the setup, so startTime_ - now is at most 0.012 s. The end comes 0.045 s
  // after the last key frame.
  kit::mainQueue().after((startTime_ - now) + run_.duration + kEndSlack, [this, alive, run] {
    if (isAlive(alive) && token_ == run) finishOpen();
  });
}

std::optional<int> LayeredFolderZoom::close(const std::optional<FolderZoomGeometry>& geometry,
                                            bool skipPreviewPairing, std::function<void()> onCloseLanded) {
  // In each of the cases that return nullopt no run starts and onCloseLanded is neither stored nor
  // called, so the caller has to finish the close itself.
  if (!container_ || !container_->window()) return std::nullopt;
  // Without a geometry from the caller, the close goes back to the one the last run used, which is
  // already in host coordinates.
  std::optional<FolderZoomGeometry> g = geometry ? std::optional(hostGeometry(*geometry)) : geometry_;
  if (!g) return std::nullopt;
  if (run_.phase == Phase::idle && container_->layer()->opacity() <= kHiddenOpacity) return std::nullopt;
  const double now = kit::clock().mediaTime();
  // A close that interrupts an open starts where the open has got to: caught at 0.4, it runs from
  // 0.4 to 0 with a duration chosen for that progress. This must be read before the phase and
  // startTime_ are overwritten.
  const double progress = run_.phase == Phase::opening ? progressAt(now - startTime_) : 1.0;
  const int run = ++token_;
  geometry_ = g;
  // The interrupted open's animations come off before runSetup adds the closing ones to the
  // layers.
  FolderZoomAnimationRun::removeZoomAnimations(run_.folderLayers);
  FolderZoomAnimationRun::removeZoomAnimations(run_.gridLayers);
  run_.phase = Phase::closing;
  fromProgress_ = progress;
  toProgress_ = 0;
  run_.duration = folderZoomCloseDuration(progress);
  // Holds the caller's choice for the setup and its trace only; it goes back to true below so that
  // the next run pairs icons again.
  pairsPreviewIcons_ = !skipPreviewPairing;
  runSetup();
  if (steps_.holdHeartbeatUntil) steps_.holdHeartbeatUntil(now + run_.duration + kHeartbeatSlack);
  traceSetup(QStringLiteral("close"));
  pairsPreviewIcons_ = true;
  startResync(run);
  const double delay = (startTime_ - now) + run_.duration + kEndSlack;
  // The same moment as the queued landing. resyncFrame compares the clock with it, so whichever of
  // the two comes first lands the close.
  closeLandsAt_ = now + delay;
  hasCloseLanded_ = false;
  onCloseLanded_ = std::move(onCloseLanded);
  std::weak_ptr<bool> alive = alive_;
  kit::mainQueue().after(delay, [this, alive, run] {
    if (isAlive(alive) && token_ == run) landClose();
  });
  return run;
}

// Ends an open in two stages: the folder's animations go now, the grid's 0.1 s after the
// notification. The token is not advanced, so the second stage runs unless a new run, a reset or a
// detach comes in between.
void LayeredFolderZoom::finishOpen() {
  stopResync();
  restorePreviewFilters();
  removeHandOverLayers();
  run_.phase = Phase::open;
  FolderZoomAnimationRun::removeZoomAnimations(run_.folderLayers);
  kit::notificationCenter().post(GridNotification::folderOpenAnimationFinished);
  const int run = token_;
  std::weak_ptr<bool> alive = alive_;
  kit::mainQueue().after(0.1, [this, alive, run] {
    if (isAlive(alive) && token_ == run) FolderZoomAnimationRun::removeZoomAnimations(run_.gridLayers);
  });
}

void LayeredFolderZoom::landClose() {
  // Reached from both the queued block and resyncFrame. The phase stays closing after the landing,
  // so hasCloseLanded_ is what stops the second call.
  if (run_.phase != Phase::closing || hasCloseLanded_) return;
  hasCloseLanded_ = true;
  stopResync();
  if (!container_) return;
  // Hiding the folder, bringing the grid to rest and starting the page dots share one transaction;
  // apart, a frame could show the folder gone over a grid that is still faded.
  kit::Transaction::withoutActions([this] {
    container_->layer()->setOpacity(0);
    holdGridLayersAtRest();
    if (steps_.fadeInPageDots) steps_.fadeInPageDots();
  });
  if (onCloseLanded_) {
    // Moved out and queued, so the callback runs once and outside the landing, where it is free to
    // close the container or begin another run.
    std::function<void()> landed = std::move(onCloseLanded_);
    onCloseLanded_ = nullptr;
    kit::mainQueue().async(std::move(landed));
  }
  // The second look comes after the folder may have gone: it keeps the grid's layer it looks at.
  kit::Layer* root = rootLayer();
  const std::weak_ptr<kit::Layer> grid = root ? root->weak_from_this() : std::weak_ptr<kit::Layer>();
  traceCloseSwap(grid.lock().get());
  if (trace_ && trace_->isEnabled()) {
    std::weak_ptr<bool> alive = alive_;
    kit::mainQueue().after(0.05, [this, alive, grid] {
      if (isAlive(alive)) traceCloseSwap(grid.lock().get());
    });
  }
}

// Swaps the zoom's animations for a constant opacity, so the layers stay at their resting look
// whatever their model opacity is. detach() takes the hold off again.
void LayeredFolderZoom::holdGridLayersAtRest() {
  for (const kit::LayerPtr& layer : run_.gridLayers.layers()) {
    layer->removeAnimation(folder_zoom_keys::transform);
    layer->removeAnimation(folder_zoom_keys::opacity);
    // A layer recorded at 0.5 is held from 0.5 to 0.5; one without a record is held at 1.
    const double rest = run_.visibleOpacity.value(layer.get()).value_or(1.0);
    kit::BasicAnimation hold(QStringLiteral("opacity"));
    hold.from = rest;
    hold.to = rest;
    hold.duration = 3600;
    hold.fillMode = kit::FillMode::Both;
    hold.removedOnCompletion = false;
    layer->addAnimation(hold, folder_zoom_keys::opacity);
  }
}

// Jumps to the open state from any phase. The token is advanced so that a pending finishOpen or
// landClose cannot act on it, and folderOpenAnimationFinished is not posted on this path.
void LayeredFolderZoom::showOpenWithoutAnimation() {
  if (steps_.folderWillOpen) steps_.folderWillOpen();
  stopResync();
  restorePreviewFilters();
  removeHandOverLayers();
  ++token_;
  FolderZoomAnimationRun::removeZoomAnimations(run_.gridLayers);
  FolderZoomAnimationRun::removeZoomAnimations(run_.folderLayers);
  if (container_) kit::Transaction::withoutActions([this] { container_->layer()->setOpacity(1); });
  run_.phase = Phase::open;
}

void LayeredFolderZoom::reset() {
  stopResync();
  restorePreviewFilters();
  removeHandOverLayers();
  ++token_;
  FolderZoomAnimationRun::removeZoomAnimations(run_.gridLayers);
  FolderZoomAnimationRun::removeZoomAnimations(run_.folderLayers);
  // With the run cancelled, the container's own opacity decides: above 0.01 the folder is showing
  // and counts as open.
  run_.phase = container_ && container_->layer()->opacity() > kHiddenOpacity ? Phase::open : Phase::idle;
}

void LayeredFolderZoom::detach(FolderZoomContainerView* view) {
  // A new container may claim the place before the old one goes; the old one's departure must not
  // disturb it.
  if (!view || container_ != view) return;
  stopResync();
  removeHandOverLayers();
  // Copied before the sets are cleared: the queued block needs the layers, and the copy keeps them
  // alive until it has run.
  const std::vector<kit::LayerPtr> grid = run_.gridLayers.layers();
  const int run = ++token_;
  run_.gridLayers.clear();
  run_.folderLayers.clear();
  container_ = nullptr;
  run_.phase = Phase::idle;
  // A container that goes with the program's end has no queue left to finish on.
  if (!kit::hasBackend()) return;
  std::weak_ptr<bool> alive = alive_;
  kit::mainQueue().async([this, alive, run, grid] {
    // If a new run has begun by then, the same grid layers carry its animations and the recorded
    // opacities are its own, so nothing is touched.
    if (!isAlive(alive) || token_ != run) return;
    kit::Transaction::withoutActions([&grid] {
      for (const kit::LayerPtr& layer : grid) {
        layer->removeAnimation(folder_zoom_keys::transform);
        layer->removeAnimation(folder_zoom_keys::opacity);
      }
    });
    run_.visibleOpacity.clear();
    miniOpacity_.clear();
  });
  std::vector<std::function<void()>> work;
  // Swapped out before running, so work that calls runAfterClose again waits for the next close.
  // The block does not capture the zoom and has no token test: it runs even if another folder
  // opens at once.
  work.swap(afterCloseWork_);
  if (!work.empty()) {
    kit::mainQueue().async([work = std::move(work)] {
      for (const auto& w : work) w();
    });
  }
}

// --- The resync pass

bool LayeredFolderZoom::isResyncRunning() const { return resyncLink_ != nullptr || commitObserver_.has_value(); }

// Starts two triggers for the same catch-up: the display link for each frame, and the observer for
// layers added in a turn, just before the queue goes to sleep.
void LayeredFolderZoom::startResync(int run) {
  stopResync();
  if (!container_) return;
  resyncToken_ = run;
  std::weak_ptr<bool> alive = alive_;
  const auto frame = [this, alive](const kit::DisplayLink::Frame&) {
    if (isAlive(alive)) resyncFrame();
  };
  const auto screen = container_->window() ? container_->window()->screen() : std::nullopt;
  // Without a known screen, a 60 Hz link driven by the kit's clock takes over.
  resyncLink_ = screen ? kit::DisplayLink::forScreen(*screen, frame)
                       : std::make_unique<kit::DisplayLink>(kit::clock(), kit::mainQueue(), 60.0, frame);
  resyncLink_->start();
  commitObserver_ = kit::addBeforeWaitingObserver(kit::mainQueue(), kResyncObserverOrder, [this, alive] {
    if (!isAlive(alive)) return;
    if (token_ == resyncToken_ && (run_.phase == Phase::opening || run_.phase == Phase::closing)) {
      catchUpLateLayers(token_);
    }
  });
}

void LayeredFolderZoom::stopResync() {
  if (resyncLink_) {
    resyncLink_->stop();
    // Stopping may happen inside the link's own callback: the link goes on the next turn.
    std::shared_ptr<kit::DisplayLink> link(resyncLink_.release());
    // The empty block only carries the last reference to the next turn. Without a backend the link
    // is destroyed on leaving this scope.
    if (kit::hasBackend()) kit::mainQueue().async([link] {});
  }
  if (commitObserver_) {
    if (kit::hasBackend()) kit::removeBeforeWaitingObserver(kit::mainQueue(), *commitObserver_);
    commitObserver_.reset();
  }
}

void LayeredFolderZoom::resyncFrame() {
  // A link left over from an ended or replaced run stops itself here.
  if (token_ != resyncToken_ || (run_.phase != Phase::opening && run_.phase != Phase::closing)) {
    stopResync();
    return;
  }
  catchUpLateLayers(token_);
  // Lands from the frame when the queued block is late, so the folder does not linger at its last
  // key frame.
  if (run_.phase == Phase::closing && kit::clock().mediaTime() >= closeLandsAt_) landClose();
}

std::vector<kit::LayerPtr> LayeredFolderZoom::layersBelowContainer(kit::Layer& root, kit::Layer& container) {
  const kit::Layer* top = folderZoomLayerUnderRoot(container, root);
  if (!top) return {};
  std::vector<kit::LayerPtr> below;
  for (const kit::LayerPtr& s : root.sublayers()) {
    if (s.get() == top) break;
    below.push_back(s);
  }
  // Searches backwards, so the last marker counts. For root layers [a, marker, b, c, container, d]
  // the result is [b, c]; without a marker it is everything below the container.
  for (size_t i = below.size(); i-- > 0;) {
    if (isStartMarkerLayer(*below[i], FolderZoomMarker::gridStart)) {
      return std::vector<kit::LayerPtr>(below.begin() + static_cast<std::ptrdiff_t>(i) + 1, below.end());
    }
  }
  return below;
}

void LayeredFolderZoom::catchUpLateLayers(int run) {
  if (run != token_ || (run_.phase != Phase::opening && run_.phase != Phase::closing) || !geometry_) return;
  kit::Layer* host = hostLayer();
  kit::Layer* root = rootLayer();
  if (!container_ || !container_->window() || !host) return;
  // The samples of the whole run, not of what is left of it: together with the original start time
  // they put a late layer at the same point as its neighbours.
  const Samples samples = keyframeProgressValues();
  kit::Transaction::Scope scope;
  kit::Transaction::setDisableActions(true);
  // Set only around the folder walk and cleared right after, because runSetup relies on it being
  // false. The grid loop below makes its own test.
  run_.onlyMissing = true;
  const std::vector<kit::LayerPtr> tops = host->sublayers();
  for (const kit::LayerPtr& top : tops) walkFolderLayer(top, *host, true, *geometry_, iconCenters_, samples, 0);
  run_.onlyMissing = false;
  if (root) {
    const QRectF bounds = root->bounds();
    for (const kit::LayerPtr& layer : layersBelowContainer(*root, *container_->layer())) {
      // An opacity animation under the zoom's key marks a grid layer as already handled; without
      // this test each pass would add its animations again.
      if (layer->animation(folder_zoom_keys::opacity) || folderZoomSkipsGridLayer(run_, *layer, bounds)) continue;
      folderZoomAnimateGridLayer(run_, layer, *root, *geometry_, samples);
    }
  }
  // Uses the run's start, not the present: a layer found 0.1 s into the run begins 0.1 s into its
  // animation.
  run_.startPendingAnimations(startTime_);
}
