/*
 * Turns the geometry of a folder zoom into keyframe animations for the box, the folder's tile and
 * the grid behind it. Progress p runs from 0, collapsed at the tile, to 1, the open box; a list of
 * eased p values is made first, and each builder maps it to transforms, sizes, colours or
 * opacities. The builders only queue their animations in the run and note the layers in its
 * tables. startPendingAnimations then attaches the queue with one begin time, and
 * removeZoomAnimations takes the animations off again by key. Opening records the resting
 * opacities that closing returns to.
 */
#include "folders/folder_zoom_animations.h"

#include "grid/context_menu_installer.h"
#include "grid/launchpad_layer_paging_view.h"
#include "grid/page_dots.h"
#include "kit/transaction.h"
#include "kit/view.h"
#include "window/real_liquid_glass_effect_view.h"

#include <algorithm>
#include <cmath>

namespace {

using Phase = FolderZoomTransition::Phase;

QPointF center(const QRectF& r) { return r.center(); }

QRectF grown(const QRectF& r, double by) { return r.adjusted(-by, -by, by, by); }

// The tile's icon square is this share of the tile's width.
constexpr double kIconShare = 0.796875;

}  // namespace

// --- Timing

kit::TimingFunction folderZoomOpenCurve() { return {0.334, 0.456, 0.307, 0.855}; }
kit::TimingFunction folderZoomCloseCurve() { return {0.452, 0.448, 0.223, 0.813}; }
kit::TimingFunction folderZoomCurve(Phase phase) {
  return phase == Phase::closing ? folderZoomCloseCurve() : folderZoomOpenCurve();
}

double folderZoomCloseDuration(double fromProgress) {
  // A close that starts part way is shorter, but never below 40 % of the full time: from 0.5 it
  // takes half, from 0.1 still 0.4 of it.
  return std::max(fromProgress, 0.4) * kFolderZoomCloseDuration;
}

// The progress at one moment, by the same formula as the sample list. Elapsed time outside the run
// is clamped to its ends, and a duration of zero or less counts as finished and gives `to`.
double folderZoomProgressAt(Phase phase, double from, double to, double duration, double elapsed) {
  const double t = duration <= 0 ? 1.0 : std::clamp(elapsed / duration, 0.0, 1.0);
  return from + (to - from) * folderZoomCurve(phase).value(t);
}

std::vector<double> folderZoomProgressSamples(Phase phase, double from, double to, double duration) {
  // n steps give n + 1 samples: at a rate of 120, half a second would make 60 steps and 61
  // samples. The minimum of one step keeps both a first and a last value for very short runs.
  const int n = std::max(1, static_cast<int>(std::ceil(duration * kFolderZoomSampleRate)));
  const kit::TimingFunction curve = folderZoomCurve(phase);
  std::vector<double> samples;
  samples.reserve(static_cast<size_t>(n) + 1);
  for (int i = 0; i <= n; ++i) {
    // Evenly spaced in time, t = i / n; the easing lies in the values. A zero duration skips the
    // division and makes each sample the end value.
    const double t = duration <= 0 ? 1.0 : std::clamp((i * duration / n) / duration, 0.0, 1.0);
    samples.push_back(from + (to - from) * curve.value(t));
  }
  return samples;
}

// --- Geometry

double folderZoomGridScaleAt(const FolderZoomGeometry& g, double p) { return 1 - (1 - g.gridScale) * p; }

// The tile's centre as the grid scales about its anchor: anchor x 400, centre x 500 and a grid
// scale of 0.9 give 490 at p = 1.
QPointF folderZoomTileCenterAt(const FolderZoomGeometry& g, double p) {
  return g.gridAnchor + (center(g.tileFrame) - g.gridAnchor) * folderZoomGridScaleAt(g, p);
}

double folderZoomEffectiveCollapsedScale(const FolderZoomGeometry& g) {
  // The negated comparisons also turn away NaN sizes, and they keep the divisions below from a
  // zero side.
  if (!g.startsFromTile || !(g.boxFrame.width() > 1) || !(g.boxFrame.height() > 1)) return g.collapsedBoxScale;
  // Starting from a tile, the collapsed box must stay at least 6 % larger than the icon on both
  // sides. A tile 128 wide has an icon of 102, so s is 108.12; for a box of 400 x 300 the height
  // decides with 0.36, unless collapsedBoxScale is larger. The result never exceeds 1.
  const double s = g.tileFrame.width() * kIconShare * 1.06;
  return std::min(1.0, std::max({g.collapsedBoxScale, s / g.boxFrame.height(), s / g.boxFrame.width()}));
}

// At p = 0 the box sits on the tile's centre at the collapsed scale, at p = 1 on its own centre at
// scale 1. The starting point itself moves with p, because the tile travels with the scaling grid.
FolderZoomBoxPlacement folderZoomBoxCenterAndScale(const FolderZoomGeometry& g, double p) {
  const QPointF z = folderZoomTileCenterAt(g, p);
  const double s0 = folderZoomEffectiveCollapsedScale(g);
  return {z + (center(g.boxFrame) - z) * p, s0 + (1 - s0) * p};
}

FolderZoomBoxShape folderZoomBoxFrameAndCorner(const FolderZoomGeometry& g, double p) {
  // From a tile the shape goes from the square icon to the box, so width and height grow at
  // different rates. An icon of 102 starts with a corner of 22.95, which moves to boxCornerRadius
  // at p = 1.
  if (g.startsFromTile) {
    const double f = g.tileFrame.width() * kIconShare * folderZoomGridScaleAt(g, p);
    const QPointF z = folderZoomTileCenterAt(g, p);
    const QRectF start(z.x() - f / 2, z.y() - f / 2, f, f);
    auto mix = [p](double a, double b) { return a + (b - a) * p; };
    const QRectF frame(mix(start.x(), g.boxFrame.x()), mix(start.y(), g.boxFrame.y()),
                       mix(start.width(), g.boxFrame.width()), mix(start.height(), g.boxFrame.height()));
    return {frame, 0.225 * f + (g.boxCornerRadius - 0.225 * f) * p};
  }
  // Without a tile the box keeps its proportions, and its corner shrinks by the same factor as its
  // size.
  const auto [c, s] = folderZoomBoxCenterAndScale(g, p);
  const QSizeF size = g.boxFrame.size() * s;
  return {QRectF(c.x() - size.width() / 2, c.y() - size.height() / 2, size.width(), size.height()),
          s * g.boxCornerRadius};
}

QPointF folderZoomPreviewIconCenter(const FolderZoomGeometry& g, int index, double p) {
  // Places the icons in rows of three, 0.27 of the icon side apart, with index 4 in the middle.
  // For a tile 128 wide the step is 27.54, so index 5 lies that far to the right of the centre.
  // The offset scales with the grid as the tile does.
  const double d = g.tileFrame.width() * kIconShare * 0.27;
  const QPointF offset(((index % 3) - 1) * d, ((index / 3) - 1) * d);
  return g.gridAnchor + (center(g.tileFrame) + offset - g.gridAnchor) * folderZoomGridScaleAt(g, p);
}

// --- Curves

double folderZoomSmoothstep(double x) { return x * x * (3 - 2 * x); }

double folderZoomGridFadeCurve(double p) {
  if (p <= 0) return 1;
  // The power makes the fade run slightly ahead of a straight line: at p = 0.5 about 0.44 is left.
  // The limit at 1 matters, since a negative base with a fractional exponent would give NaN.
  return std::pow(1 - std::min(p, 1.0), 1.2);
}

double folderZoomTileMiniFadeCurve(double p) { return 1 - folderZoomSmoothstep(std::clamp(4 * p, 0.0, 1.0)); }

double folderZoomTilePlateFadeCurve(double p) {
  // Faster than the small icons: half is left at p = 0.075, nothing from 0.15 on.
  return 1 - folderZoomSmoothstep(std::clamp(p / 0.15, 0.0, 1.0));
}

// --- Tables

void FolderZoomLayerTable::add(const kit::LayerPtr& layer) {
  // Null layers and repeats are dropped, so builders may add the same layer several times.
  if (!layer || contains(layer.get())) return;
  entries_.push_back(layer);
}

bool FolderZoomLayerTable::contains(const kit::Layer* layer) const {
  return std::any_of(entries_.begin(), entries_.end(), [layer](const std::weak_ptr<kit::Layer>& w) {
    // Compared through the locked pointer: the address of a released layer may be used again by a
    // new one, and an expired entry must not match it.
    const kit::LayerPtr alive = w.lock();
    return alive && alive.get() == layer;
  });
}

std::vector<kit::LayerPtr> FolderZoomLayerTable::layers() const {
  // The strong pointers returned keep the layers alive while the caller walks them.
  std::vector<kit::LayerPtr> result;
  for (const auto& w : entries_) {
    if (kit::LayerPtr alive = w.lock()) result.push_back(std::move(alive));
  }
  return result;
}

size_t FolderZoomLayerTable::size() const {
  // Counts living layers, so the size can fall without a removal; expired entries stay in the list
  // until it is cleared.
  return static_cast<size_t>(
      std::count_if(entries_.begin(), entries_.end(), [](const auto& w) { return !w.expired(); }));
}

void FolderZoomLayerValues::set(const kit::LayerPtr& layer, double value) {
  if (!layer) return;
  // Entries of released layers are swept out on each write, which keeps the list from growing over
  // many zooms. A layer already listed gets its value replaced.
  std::erase_if(entries_, [](const Entry& e) { return e.layer.expired(); });
  for (Entry& e : entries_) {
    if (e.layer.lock() == layer) {
      e.value = value;
      return;
    }
  }
  entries_.push_back({layer, value});
}

std::optional<double> FolderZoomLayerValues::value(const kit::Layer* layer) const {
  for (const Entry& e : entries_) {
    const kit::LayerPtr alive = e.layer.lock();
    if (alive && alive.get() == layer) return e.value;
  }
  return std::nullopt;
}

// Removal goes by this list: an animation queued under a key that is not in it would stay on its
// layer, since these animations do not remove themselves at their end.
QStringList folder_zoom_keys::all() { return {opacity, transform, bounds, corner, color}; }

// --- Run

void FolderZoomAnimationRun::startPendingAnimations(double startTime) {
  std::vector<FolderZoomPendingAnimation> queue;
  // The queue is emptied before the first animation is attached, so an entry added meanwhile waits
  // for the next start. The shared begin time keeps box, tile and grid in step.
  queue.swap(pendingAnimations);
  for (FolderZoomPendingAnimation& entry : queue) {
    entry.animation->beginTime = startTime;
    entry.layer->addAnimation(*entry.animation, entry.key);
  }
}

void FolderZoomAnimationRun::removeZoomAnimations(FolderZoomLayerTable& table) {
  const std::vector<kit::LayerPtr> layers = table.layers();
  // Without actions, taking an animation off starts no implicit one in its place.
  kit::Transaction::withoutActions([&] {
    for (const kit::LayerPtr& layer : layers) {
      for (const QString& key : folder_zoom_keys::all()) layer->removeAnimation(key);
    }
  });
  table.clear();
}

// --- Shared builders

kit::KeyframeAnimation folderZoomKeyframes(const FolderZoomAnimationRun& run, const QString& keyPath,
                                           std::vector<kit::AnimationValue> values, bool additive) {
  kit::KeyframeAnimation a(keyPath);
  a.values = std::move(values);
  // Linear between the values, because the samples already carry the easing; another curve here
  // would ease twice.
  a.calculationMode = kit::KeyframeAnimation::CalculationMode::Linear;
  a.duration = run.duration;
  // Together with the next line this holds the first value before the start and the last one after
  // the end, until the animation is removed by key.
  a.fillMode = kit::FillMode::Both;
  a.removedOnCompletion = false;
  // An additive value is added to the layer's own one: for opacity 0 changes nothing, and -1 hides
  // a layer that rests at 1.
  a.additive = additive;
  return a;
}

void folderZoomQueueAnimation(FolderZoomAnimationRun& run, const kit::Animation& animation,
                              const kit::LayerPtr& layer, const QString& key) {
  if (!layer) return;
  // A pass for missing animations leaves a layer alone under a key that is already attached, so a
  // running zoom is not restarted. Only attached animations count here, not queued ones.
  if (run.onlyMissing && layer->animation(key)) return;
  // Cloned, since the caller's animation is often a temporary and the queue outlives the call.
  run.pendingAnimations.push_back({layer, std::shared_ptr<kit::Animation>(animation.clone()), key});
}

namespace {

template <typename F>
std::vector<kit::AnimationValue> perSample(const std::vector<double>& samples, F value) {
  std::vector<kit::AnimationValue> values;
  values.reserve(samples.size());
  for (double p : samples) values.emplace_back(value(p));
  return values;
}

FolderZoomLayerTable& tableOr(FolderZoomAnimationRun& run, FolderZoomLayerTable* table) {
  // No table given means the folder side.
  return table ? *table : run.folderLayers;
}

void queueOpacity(FolderZoomAnimationRun& run, const kit::LayerPtr& layer, std::vector<kit::AnimationValue> values,
                  bool additive) {
  folderZoomQueueAnimation(run, folderZoomKeyframes(run, QStringLiteral("opacity"), std::move(values), additive),
                           layer, folder_zoom_keys::opacity);
}

}  // namespace

void folderZoomAddTransformKeyframes(FolderZoomAnimationRun& run, std::vector<QTransform> values,
                                     const kit::LayerPtr& layer, FolderZoomLayerTable& table) {
  std::vector<kit::AnimationValue> wrapped(values.begin(), values.end());
  folderZoomQueueAnimation(run, folderZoomKeyframes(run, QStringLiteral("transform"), std::move(wrapped)), layer,
                           folder_zoom_keys::transform);
  // The entry in the table is what later lets removeZoomAnimations find the layer.
  table.add(layer);
}

void folderZoomAddConstantOpacity(FolderZoomAnimationRun& run, const kit::LayerPtr& layer,
                                  const std::vector<double>& samples, FolderZoomLayerTable* table, double value) {
  queueOpacity(run, layer, perSample(samples, [value](double) { return value; }), true);
  tableOr(run, table).add(layer);
}

void folderZoomAddFadeOutOpacity(FolderZoomAnimationRun& run, const kit::LayerPtr& layer,
                                 const std::vector<double>& samples, FolderZoomLayerTable* table) {
  // The curve less 1, as it is added to the layer's opacity: at p = 0.5 about -0.56, which leaves
  // 0.44 of a layer resting at 1.
  queueOpacity(run, layer, perSample(samples, [](double p) { return folderZoomGridFadeCurve(p) - 1; }), true);
  tableOr(run, table).add(layer);
}

void folderZoomAddCurveOpacity(FolderZoomAnimationRun& run, const kit::LayerPtr& layer,
                               const std::vector<double>& samples, FolderZoomLayerTable* table, FolderZoomCurve c) {
  queueOpacity(run, layer, perSample(samples, [c](double p) { return c(p) - 1; }), true);
  tableOr(run, table).add(layer);
}

// --- Box side

void folderZoomAddBoxZoomTransform(FolderZoomAnimationRun& run, const kit::LayerPtr& layer,
                                   const FolderZoomGeometry& g, const std::vector<double>& samples) {
  // Moves and scales a layer with the box as a whole. The path is worked out in the host's
  // coordinates and applied in the superlayer's, so without either of them nothing is queued.
  const kit::Layer* super = layer ? layer->superlayer() : nullptr;
  const kit::LayerPtr host = run.hostLayer.lock();
  if (!super || !host) return;
  const QPointF p0 = host->convertPointFrom(layer->position(), super);
  // The start goes through the same conversion as each target, so the shift is the difference of
  // two like points and is zero at p = 1.
  const QPointF inSuper = super->convertPointFrom(p0, host.get());
  const QTransform current = layer->transform();
  std::vector<QTransform> values;
  values.reserve(samples.size());
  for (double p : samples) {
    const auto [b, s] = folderZoomBoxCenterAndScale(g, p);
    // The layer keeps its place relative to the box, scaled: 50 right of the box's centre becomes
    // 40 right of the moved centre at s = 0.8.
    const QPointF target = b + (p0 - center(g.boxFrame)) * s;
    const QPointF d = super->convertPointFrom(target, host.get()) - inSuper;
    // The zoom is applied after the layer's own transform, and the shift is not scaled by s. At p
    // = 1 the layer's own transform remains.
    values.push_back(current * QTransform(s, 0, 0, s, d.x(), d.y()));
  }
  folderZoomAddTransformKeyframes(run, std::move(values), layer, run.folderLayers);
}

namespace {

bool isGlassView(const kit::View* view) { return dynamic_cast<const RealLiquidGlassEffectView*>(view) != nullptr; }

}  // namespace

// True for a layer whose view, or a direct subview of it, is the box's fill or its glass. A layer
// that belongs to no view is never one.
bool folderZoomIsBoxBackgroundLayer(const kit::Layer& layer) {
  const kit::View* view = kit::View::owning(&layer);
  if (!view) return false;
  if (dynamic_cast<const FolderZoomBoxFill*>(view) || isGlassView(view)) return true;
  return std::any_of(view->subviews().begin(), view->subviews().end(), [](const kit::ViewPtr& sub) {
    return dynamic_cast<const FolderZoomBoxFill*>(sub.get()) || isGlassView(sub.get());
  });
}

// Finds only the fill, not the glass: a layer with glass alone passes the test above and still
// gives null here.
FolderZoomBoxFill* folderZoomBoxBackgroundView(const kit::Layer& layer) {
  kit::View* view = kit::View::owning(&layer);
  if (!view) return nullptr;
  if (auto* fill = dynamic_cast<FolderZoomBoxFill*>(view)) return fill;
  for (const kit::ViewPtr& sub : view->subviews()) {
    if (auto* fill = dynamic_cast<FolderZoomBoxFill*>(sub.get())) return fill;
  }
  return nullptr;
}

bool folderZoomContainsBoxBackground(const kit::Layer& layer, int depth) {
  if (folderZoomIsBoxBackgroundLayer(layer)) return true;
  // Bounds the search: a call starting at depth 0 tests layers down to four levels below the
  // first.
  if (depth > 3) return false;
  return std::any_of(layer.sublayers().begin(), layer.sublayers().end(),
                     [depth](const kit::LayerPtr& sub) { return folderZoomContainsBoxBackground(*sub, depth + 1); });
}

void folderZoomAnimateBoxBackground(FolderZoomAnimationRun& run, FolderZoomBoxFill& box, const FolderZoomGeometry& g,
                                    const std::vector<double>& samples) {
  const kit::LayerPtr fill = box.fillLayer();
  if (!fill) return;
  std::vector<kit::AnimationValue> bounds, corners;
  for (double p : samples) {
    const auto [frame, corner] = folderZoomBoxFrameAndCorner(g, p);
    const double s = folderZoomBoxCenterAndScale(g, p).scale;
    // The box's own transform already scales by s, so the size is divided by s to come out right.
    // An icon of 102 at s = 0.8 needs bounds of 127.5; the corner is treated alike. Without a tile
    // the division gives back the box's full size throughout.
    bounds.emplace_back(QRectF(0, 0, frame.width() / s, frame.height() / s));
    corners.emplace_back(corner / s);
  }
  folderZoomQueueAnimation(run, folderZoomKeyframes(run, QStringLiteral("bounds"), std::move(bounds)), fill,
                           folder_zoom_keys::bounds);
  folderZoomQueueAnimation(run, folderZoomKeyframes(run, QStringLiteral("cornerRadius"), std::move(corners)), fill,
                           folder_zoom_keys::corner);
  if (g.startsFromTile) {
    // Both ends in sRGB components; a colour that does not convert is used as it is.
    auto srgb = [](const QColor& c) {
      const QColor converted = c.toRgb();
      return converted.isValid() ? converted : c;
    };
    const QColor from = srgb(run.folderTileFillColor), to = srgb(box.fillColor());
    const auto colors = perSample(samples, [&](double p) {
      // The fill has its final colour at p = 0.35 and is half way there at 0.175.
      const double t = folderZoomSmoothstep(std::clamp(p / 0.35, 0.0, 1.0));
      auto mix = [t](float a, float b) { return a + (b - a) * static_cast<float>(t); };
      return QColor::fromRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()),
                              mix(from.blueF(), to.blueF()), mix(from.alphaF(), to.alphaF()));
    });
    folderZoomQueueAnimation(run, folderZoomKeyframes(run, QStringLiteral("backgroundColor"), colors), fill,
                             folder_zoom_keys::color);
    folderZoomHandOverTilePlate(run, box, g, samples);
  }
  run.folderLayers.add(fill);
}

void folderZoomAddGlassFade(FolderZoomAnimationRun& run, const kit::LayerPtr& layer,
                            const std::vector<double>& samples) {
  // Added to the opacity of the glass: -1 at p = 0, -0.5 at 0.075 and 0 from 0.15 on, so the glass
  // comes in as the plate's curve runs out.
  queueOpacity(run, layer, perSample(samples, [](double p) { return -folderZoomTilePlateFadeCurve(p); }), true);
  run.folderLayers.add(layer);
}

// Lays a copy of the tile's plate image into the box and fades it out while the fill fades in, so
// the icon's drawn look turns into the box. It applies to an icon with a shadow whose plate has an
// image.
void folderZoomHandOverTilePlate(FolderZoomAnimationRun& run, FolderZoomBoxFill& box, const FolderZoomGeometry& g,
                                 const std::vector<double>& samples) {
  // A pass for missing animations stops here, as it would add a second copy.
  if (run.onlyMissing || !run.folderIconHasShadow || !run.tilePlate || !run.tilePlate->layer) return;
  const kit::Layer& plate = *run.tilePlate->layer;
  if (plate.contents().isNull()) return;
  auto* view = dynamic_cast<kit::View*>(&box);
  const kit::LayerPtr boxLayer = view ? view->layer() : nullptr;
  const kit::LayerPtr host = run.hostLayer.lock();
  const kit::LayerPtr fill = box.fillLayer();
  if (!boxLayer || !host || !fill) return;
  const QRectF r0 = folderZoomBoxFrameAndCorner(g, 0).frame;
  // These sides are divisors below.
  if (!(r0.width() > 1) || !(r0.height() > 1)) return;

  const kit::LayerPtr copy = kit::Layer::create(QStringLiteral("folderZoomPlateCopy"));
  copy->setContents(plate.contents());
  copy->setContentsGravity(plate.contentsGravity());
  copy->setContentsScale(plate.contentsScale());
  copy->setMinificationFilter(plate.minificationFilter());
  // The copy's own opacity is 0, so it shows only while its animation runs it; without the
  // animation it cannot linger over the box.
  copy->setOpacity(0);
  boxLayer->addSublayer(copy);
  run.handOverLayers.push_back(copy);

  const QRectF fp = run.tilePlate->frame;
  std::vector<kit::AnimationValue> bounds, positions;
  for (double p : samples) {
    const QRectF r = folderZoomBoxFrameAndCorner(g, p).frame;
    // The smaller growth of the two sides keeps the plate's proportions: from 102 x 102 to 400 x
    // 300 it is 300 / 102, about 2.94.
    const double s = std::min(r.width() / r0.width(), r.height() / r0.height());
    // The plate's frame may be off-centre from the icon square; that offset grows with it.
    const QPointF m = center(r) + (center(fp) - center(r0)) * s;
    const QSizeF z = fp.size() * s;
    const auto [b, scale] = folderZoomBoxCenterAndScale(g, p);
    // Undoes the box's zoom for this sample, the inverse of the mapping in
    // folderZoomAddBoxZoomTransform. The copy lies inside the box and is zoomed with it, so the
    // wanted place must be divided out first.
    const QPointF mUndone = center(g.boxFrame) + (m - b) / scale;
    const QSizeF zUndone = z / scale;
    const QRectF inHost(mUndone.x() - zUndone.width() / 2, mUndone.y() - zUndone.height() / 2, zUndone.width(),
                        zUndone.height());
    const QRectF inBox = boxLayer->convertRectFrom(inHost, host.get());
    bounds.emplace_back(QRectF(QPointF(), inBox.size()));
    positions.emplace_back(inBox.center());
  }
  folderZoomQueueAnimation(run, folderZoomKeyframes(run, QStringLiteral("bounds"), std::move(bounds)), copy,
                           folder_zoom_keys::bounds);
  // The position runs under the transform key, which is in the list used for removal; position has
  // no key of its own there.
  folderZoomQueueAnimation(run, folderZoomKeyframes(run, QStringLiteral("position"), std::move(positions)), copy,
                           folder_zoom_keys::transform);
  // Absolute for the copy, whose own opacity is 0, and additive for the fill. With a fill resting
  // at 1 the two always sum to 1, as with 0.5 each at p = 0.075.
  queueOpacity(run, copy, perSample(samples, folderZoomTilePlateFadeCurve), false);
  queueOpacity(run, fill, perSample(samples, [](double p) { return -folderZoomTilePlateFadeCurve(p); }), true);
  run.folderLayers.add(fill);
}

// --- Grid side

kit::Layer* folderZoomLayerUnderRoot(const kit::Layer& layer, const kit::Layer& root) {
  // Climbs from the layer to the ancestor directly below root, which may be the layer itself. The
  // result is null when the layer is root or lies outside it.
  for (const kit::Layer* l = &layer; l; l = l->superlayer()) {
    if (l->superlayer() == &root) return const_cast<kit::Layer*>(l);
  }
  return nullptr;
}

std::vector<kit::LayerPtr> folderZoomLayersAfterGridStartMarker(const FolderZoomAnimationRun& run,
                                                                const std::vector<kit::LayerPtr>& layers) {
  if (run.isGridStartMarker) {
    // Searched from the end, so the last marker counts and the layers behind it are returned.
    // Without a marker the whole list is.
    for (size_t i = layers.size(); i-- > 0;) {
      if (run.isGridStartMarker(*layers[i])) return {layers.begin() + static_cast<std::ptrdiff_t>(i) + 1, layers.end()};
    }
  }
  return layers;
}

bool folderZoomIsInputOverlayWrapper(const kit::Layer& layer) {
  const kit::View* view = kit::View::owning(&layer);
  // The check for no subviews is needed because all_of is true for an empty list, which would make
  // each childless view a wrapper.
  if (!view || view->subviews().empty()) return false;
  return std::all_of(view->subviews().begin(), view->subviews().end(), [](const kit::ViewPtr& sub) {
    return dynamic_cast<const PassThroughRightClickNSView*>(sub.get()) != nullptr;
  });
}

bool folderZoomHostsPageDots(const kit::Layer& layer) {
  const kit::View* view = kit::View::owning(&layer);
  if (!view) return false;
  auto isDots = [](const kit::View* v) { return dynamic_cast<const PageDotsFadeView*>(v) != nullptr; };
  if (isDots(view)) return true;
  // Looks two levels down, at subviews and their subviews.
  for (const kit::ViewPtr& sub : view->subviews()) {
    if (isDots(sub.get())) return true;
    for (const kit::ViewPtr& inner : sub->subviews()) {
      if (isDots(inner.get())) return true;
    }
  }
  return false;
}

kit::Layer* folderZoomPagingHostLayer(const kit::Layer& layer) {
  const kit::View* view = kit::View::owning(&layer);
  if (!view) return nullptr;
  // The paging view may be the layer's own view or a direct subview; the first one found is used.
  // The result is null when there is none or it has no host.
  const auto* paging = dynamic_cast<const LaunchpadLayerPagingView*>(view);
  if (!paging) {
    for (const kit::ViewPtr& sub : view->subviews()) {
      if ((paging = dynamic_cast<const LaunchpadLayerPagingView*>(sub.get()))) break;
    }
  }
  return paging && paging->host() ? paging->host()->layer().get() : nullptr;
}

bool folderZoomSkipsGridLayer(const FolderZoomAnimationRun& run, const kit::Layer& layer,
                              const QRectF& contentBounds) {
  if (layer.isHidden()) return true;
  const QRectF frame = layer.frame();
  // Layers of 2 points or less on a side have nothing worth moving, and a NaN size ends here too.
  if (!(frame.width() > 2) || !(frame.height() > 2)) return true;
  if (!frame.intersects(contentBounds)) return true;
  // A layer over the whole window with nothing under it is a backdrop or an input catcher, not
  // part of the grid.
  const bool coversWindow =
      frame.width() >= contentBounds.width() - 1 && frame.height() >= 0.9 * contentBounds.height();
  // In a window of 1440 x 900 this means at least 1439 wide and 810 high. A layer of that size
  // that does hold sublayers still counts as grid.
  if (coversWindow && layer.sublayers().empty()) return true;
  if (folderZoomIsInputOverlayWrapper(layer)) return true;
  // The layer with the page dots zooms with the grid on opening, but is left alone on closing.
  return run.phase == Phase::closing && folderZoomHostsPageDots(layer);
}

void folderZoomAnimateGridLayers(FolderZoomAnimationRun& run, kit::Layer& contentLayer,
                                 const kit::Layer& containerLayer, const FolderZoomGeometry& g,
                                 const std::vector<double>& samples) {
  // The container's branch marks the limit: sublayers of the content before it lie beneath the
  // folder and belong to the grid, while the branch itself and those after it are left out.
  const kit::Layer* top = folderZoomLayerUnderRoot(containerLayer, contentLayer);
  if (!top) return;
  const std::vector<kit::LayerPtr> subs = contentLayer.sublayers();
  const auto it = std::find_if(subs.begin(), subs.end(), [top](const kit::LayerPtr& l) { return l.get() == top; });
  if (it == subs.end()) return;
  const QRectF bounds = contentLayer.bounds();
  for (const kit::LayerPtr& layer : folderZoomLayersAfterGridStartMarker(run, {subs.begin(), it})) {
    if (folderZoomSkipsGridLayer(run, *layer, bounds)) continue;
    folderZoomAnimateGridLayer(run, layer, contentLayer, g, samples);
  }
}

void folderZoomAnimateGridLayer(FolderZoomAnimationRun& run, const kit::LayerPtr& layer,
                                const kit::Layer& contentLayer, const FolderZoomGeometry& g,
                                const std::vector<double>& samples) {
  QPointF u = layer->superlayer() ? contentLayer.convertPointFrom(layer->position(), layer->superlayer())
                                  : layer->position();
  // The geometry is in the host's coordinates, so position and frame are both moved there from the
  // content layer's.
  u -= run.hostOrigin;
  const QRectF frame = layer->frame().translated(-run.hostOrigin);
  const QRectF tileRegion = grown(g.tileFrame, 6);
  // A layer counts as the folder's tile when its whole frame fits into the tile's frame with 6
  // points to spare on each side.
  const bool isTile = g.startsFromTile && tileRegion.contains(frame);

  const QTransform current = layer->transform();
  std::vector<QTransform> values;
  values.reserve(samples.size());
  for (double p : samples) {
    const double s = 1 - p * (1 - g.gridScale);
    // The shift that takes u to its scaled place about the anchor. With anchor 400, u = 500 and s
    // = 0.9 it is -10, giving 490, the same point folderZoomTileCenterAt finds, so box and tile
    // start from one place.
    const QPointF t = s * (u - g.gridAnchor) + g.gridAnchor - u;
    values.push_back(current * QTransform(s, 0, 0, s, t.x(), t.y()));
  }
  folderZoomAddTransformKeyframes(run, std::move(values), layer, run.gridLayers);

  if (isTile) {
    folderZoomAnimateFolderTileLayer(run, layer, samples, 0);
  } else {
    folderZoomFadeGridLayerOpacity(run, layer, samples);
  }

  // In a layer with a paging view the folder's tile can be a sublayer of the paging host. Such a
  // sublayer already moves with the layer above, so it gets just the tile's opacity treatment and
  // no transform.
  kit::Layer* pagingHost = folderZoomPagingHostLayer(*layer);
  if (!pagingHost || !g.startsFromTile) return;
  for (const kit::LayerPtr& page : pagingHost->sublayers()) {
    if (page->isHidden()) continue;
    const QRectF r = contentLayer.convertRectFrom(page->bounds(), page.get()).translated(-run.hostOrigin);
    if (!tileRegion.contains(r)) continue;
    folderZoomAnimateFolderTileLayer(run, page, samples, 0);
    run.gridLayers.add(page);
  }
}

// Sorts the tile's layer tree into three cases: a small icon or the plate fades by its own curve,
// a container above one of them keeps its opacity so that the fade stays visible, and anything
// else is hidden for the whole zoom.
void folderZoomAnimateFolderTileLayer(FolderZoomAnimationRun& run, const kit::LayerPtr& layer,
                                      const std::vector<double>& samples, int depth) {
  struct Fading {
    const kit::Layer* layer;
    FolderZoomCurve curve;
  };
  std::vector<Fading> fading;
  for (const FolderZoomTileLayer& mini : run.tileMinis) {
    // Small icons that have been handed over get no fade here, so they are treated as ordinary
    // tile layers.
    if (mini.layer && !run.handedOverMinis.contains(mini.layer.get()))
      fading.push_back({mini.layer.get(), folderZoomTileMiniFadeCurve});
  }
  if (run.boxIsGlass && run.tilePlate && run.tilePlate->layer)
    fading.push_back({run.tilePlate->layer.get(), folderZoomTilePlateFadeCurve});

  auto descend = [&] {
    // Walks a copy of the list, so a change to the sublayers meanwhile does not upset the loop.
    for (const kit::LayerPtr& sub : std::vector<kit::LayerPtr>(layer->sublayers())) {
      if (!sub->isHidden()) folderZoomAnimateFolderTileLayer(run, sub, samples, depth + 1);
    }
  };
  const auto own = std::find_if(fading.begin(), fading.end(), [&](const Fading& f) { return f.layer == layer.get(); });
  if (own != fading.end()) {
    folderZoomFadeTileMiniOpacity(run, layer, samples, own->curve);
    run.gridLayers.add(layer);
    if (depth <= 2) descend();
    return;
  }
  const bool holdsFading = std::any_of(fading.begin(), fading.end(), [&](const Fading& f) {
    return f.layer->superlayer() && f.layer->superlayer()->isDescendantOf(layer.get());
  });
  // A container with an image of its own is not held, since that image would stay in view beside
  // the fading parts; it goes to the hiding below. Containers deeper than level 2 do as well.
  if (depth <= 2 && holdsFading && layer->contents().isNull()) {
    folderZoomHoldTileLayerOpacity(run, layer, samples);
    run.gridLayers.add(layer);
    descend();
    return;
  }
  folderZoomHideTileLayerOpacity(run, layer, samples);
  run.gridLayers.add(layer);
}

namespace {

// Records the resting opacity while opening; while closing returns it (1 when none was kept).
double restingOpacity(FolderZoomAnimationRun& run, const kit::LayerPtr& layer) {
  if (run.phase == Phase::opening) run.visibleOpacity.set(layer, layer->opacity());
  return run.visibleOpacity.value(layer.get()).value_or(1.0);
}

}  // namespace

// Opening adds the curve to the layer's own opacity; closing sets absolute values scaled to the
// recorded rest, so they do not depend on the opacity the layer has by then. A layer that rested
// at 0.6 ends its close at 0.6.
void folderZoomFadeGridLayerOpacity(FolderZoomAnimationRun& run, const kit::LayerPtr& layer,
                                    const std::vector<double>& samples) {
  const double rest = restingOpacity(run, layer);
  if (run.phase == Phase::closing) {
    queueOpacity(run, layer, perSample(samples, [rest](double p) { return folderZoomGridFadeCurve(p) * rest; }), false);
    run.gridLayers.add(layer);
  } else {
    folderZoomAddFadeOutOpacity(run, layer, samples, &run.gridLayers);
  }
}

// Keeps a container at its resting opacity throughout: adding 0 while opening, setting the
// recorded value while closing.
void folderZoomHoldTileLayerOpacity(FolderZoomAnimationRun& run, const kit::LayerPtr& layer,
                                    const std::vector<double>& samples) {
  const double rest = restingOpacity(run, layer);
  if (run.phase == Phase::closing) {
    queueOpacity(run, layer, perSample(samples, [rest](double) { return rest; }), false);
    run.gridLayers.add(layer);
  } else {
    folderZoomAddConstantOpacity(run, layer, samples, &run.gridLayers, 0);
  }
}

void folderZoomHideTileLayerOpacity(FolderZoomAnimationRun& run, const kit::LayerPtr& layer,
                                    const std::vector<double>& samples) {
  // The result is not used; while opening, the call records the resting opacity in case a later
  // close treats this layer as a fading or held one.
  restingOpacity(run, layer);
  if (run.phase == Phase::closing) {
    queueOpacity(run, layer, perSample(samples, [](double) { return 0.0; }), false);
    run.gridLayers.add(layer);
  } else {
    folderZoomAddConstantOpacity(run, layer, samples, &run.gridLayers, -1);
  }
}

void folderZoomFadeTileMiniOpacity(FolderZoomAnimationRun& run, const kit::LayerPtr& layer,
                                   const std::vector<double>& samples, FolderZoomCurve c) {
  const double rest = restingOpacity(run, layer);
  if (run.phase == Phase::closing) {
    queueOpacity(run, layer, perSample(samples, [rest, c](double p) { return c(p) * rest; }), false);
    run.gridLayers.add(layer);
  } else {
    folderZoomAddCurveOpacity(run, layer, samples, &run.gridLayers, c);
  }
}
