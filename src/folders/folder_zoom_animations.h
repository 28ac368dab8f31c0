#pragma once
// The key-frame animations of the layered folder zoom: the timing curves and their samples, the
// geometry of the box at a progress, the common form of every zoom animation and the queue that
// holds them until the run starts them with one begin time, the box side (the folder content's
// zoom transform, the box background's bounds, corner and colour, the hand-over from the tile's
// plate) and the grid side (the grid's layers below the folder scale about the grid anchor and
// fade; the folder tile's own layers fade with their curves or hide).
//
// Every value is a function of the zoom progress p (0: the folder tile, 1: the open box) and is
// computed once per run from the run's samples; the compositor interpolates between them. A
// close samples p from where it starts down to 0, so at every p its values equal an opening's.
// Animations never change model values: they are filled both ways and removed by the run.
//
// The run's state that the builders read and write lives in FolderZoomAnimationRun; the
// transition that drives the runs owns one and hands it in. Main thread only.

#include "folders/folder_zoom.h"
#include "kit/animation.h"
#include "kit/layer.h"

#include <QColor>
#include <QHash>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace kit {
class View;
}  // namespace kit

// --- Timing

// The eased progress curves: the open curve for every phase but closing, the close curve there.
kit::TimingFunction folderZoomOpenCurve();
kit::TimingFunction folderZoomCloseCurve();
kit::TimingFunction folderZoomCurve(FolderZoomTransition::Phase phase);

// Samples per second of a run.
constexpr double kFolderZoomSampleRate = 120;
// Durations: an opening, and a close from the fully open state (shorter closes: the progress
// they start from, at least 0.4, times this).
constexpr double kFolderZoomOpenDuration = 0.21;
constexpr double kFolderZoomCloseDuration = 0.215;
double folderZoomCloseDuration(double fromProgress);

// The eased progress `elapsed` seconds into a run from `from` to `to` lasting `duration`.
double folderZoomProgressAt(FolderZoomTransition::Phase phase, double from, double to, double duration,
                            double elapsed);
// n = max(1, ceil(duration x 120)); the n + 1 eased progress values at evenly spaced times.
std::vector<double> folderZoomProgressSamples(FolderZoomTransition::Phase phase, double from, double to,
                                              double duration);

// --- Geometry of the box at progress p (host coordinates)

// The grid's scale at p: 1 - (1 - gridScale) p.
double folderZoomGridScaleAt(const FolderZoomGeometry& g, double p);
// The tile's centre as the zoomed grid shows it at p.
QPointF folderZoomTileCenterAt(const FolderZoomGeometry& g, double p);
// The box's scale at p = 0: grown out of the tile, large enough to cover the tile's icon;
// otherwise the collapsed scale.
double folderZoomEffectiveCollapsedScale(const FolderZoomGeometry& g);
struct FolderZoomBoxPlacement {
  QPointF center;
  double scale = 1;
};
FolderZoomBoxPlacement folderZoomBoxCenterAndScale(const FolderZoomGeometry& g, double p);
struct FolderZoomBoxShape {
  QRectF frame;
  double cornerRadius = 0;
};
FolderZoomBoxShape folderZoomBoxFrameAndCorner(const FolderZoomGeometry& g, double p);
// The centre of the tile's preview icon `index` (3 x 3, row by row) as the grid shows it at p.
QPointF folderZoomPreviewIconCenter(const FolderZoomGeometry& g, int index, double p);

// --- Curves of the fades

double folderZoomSmoothstep(double x);
// (1 - min(p, 1))^1.2, and 1 for p <= 0.
double folderZoomGridFadeCurve(double p);
// The tile's miniatures that were not handed over: gone by p = 0.25.
double folderZoomTileMiniFadeCurve(double p);
// The tile's plate under a glass box, and the plate copy: gone by p = 0.15.
double folderZoomTilePlateFadeCurve(double p);
using FolderZoomCurve = double (*)(double);

// --- Layer tables

// Layers held weakly, each once, in the order added; layers that go away drop out.
class FolderZoomLayerTable {
 public:
  void add(const kit::LayerPtr& layer);
  bool contains(const kit::Layer* layer) const;
  // The layers still alive, in the order they were added.
  std::vector<kit::LayerPtr> layers() const;
  size_t size() const;  // alive ones
  void clear() { entries_.clear(); }

 private:
  std::vector<std::weak_ptr<kit::Layer>> entries_;
};

// A number per layer, the layer held weakly.
class FolderZoomLayerValues {
 public:
  void set(const kit::LayerPtr& layer, double value);
  std::optional<double> value(const kit::Layer* layer) const;
  void clear() { entries_.clear(); }

 private:
  struct Entry {
    std::weak_ptr<kit::Layer> layer;
    double value;
  };
  std::vector<Entry> entries_;
};

// --- The run's state

// The animation keys of the zoom; a run removes exactly these.
namespace folder_zoom_keys {
inline const QString opacity = QStringLiteral("folderZoomOpacity");
inline const QString transform = QStringLiteral("folderZoomTransform");
inline const QString bounds = QStringLiteral("folderZoomBounds");
inline const QString corner = QStringLiteral("folderZoomCorner");
inline const QString color = QStringLiteral("folderZoomColor");
QStringList all();
}  // namespace folder_zoom_keys

// The drawn box background of the open folder (the host view of the folder's box implements it):
// its fill colour and the rounded fill layer it keeps centred in its bounds.
class FolderZoomBoxFill {
 public:
  virtual ~FolderZoomBoxFill() = default;
  virtual QColor fillColor() const = 0;
  virtual kit::LayerPtr fillLayer() const = 0;
};

struct FolderZoomTileLayer {
  QRectF frame;  // host coordinates
  kit::LayerPtr layer;
};

struct FolderZoomPendingAnimation {
  kit::LayerPtr layer;
  std::shared_ptr<kit::Animation> animation;
  QString key;
};

// What one run of the zoom knows while its animations are built.
struct FolderZoomAnimationRun {
  FolderZoomTransition::Phase phase = FolderZoomTransition::Phase::idle;
  double duration = 0;
  // Origin of the folder's host view in the window content's coordinates.
  QPointF hostOrigin;
  // The layer of the folder's host view: folder geometry is expressed in it.
  std::weak_ptr<kit::Layer> hostLayer;

  FolderZoomLayerTable folderLayers;
  FolderZoomLayerTable gridLayers;
  // Resting opacity of each grid layer, recorded while opening, read while closing.
  FolderZoomLayerValues visibleOpacity;

  // The folder tile behind the box, found before the builders run.
  std::vector<FolderZoomTileLayer> tileMinis;
  std::set<const kit::Layer*> handedOverMinis;
  std::optional<FolderZoomTileLayer> tilePlate;
  bool boxIsGlass = false;
  // Copies made for the zoom; the run removes them from their superlayers when it ends.
  std::vector<kit::LayerPtr> handOverLayers;

  // Whether the folder tile draws its plate with a shadow (then its plate is handed over to the
  // box fill), and the tile's fill colour the box's colour starts from.
  bool folderIconHasShadow = true;
  QColor folderTileFillColor = QColor::fromRgbF(0.93f, 0.93f, 0.93f, 0.55f);

  // Recognises the grid start marker among the window content's sublayers.
  std::function<bool(const kit::Layer&)> isGridStartMarker;

  std::vector<FolderZoomPendingAnimation> pendingAnimations;
  // Set during a resync pass: nothing is queued for a layer that already carries the key.
  bool onlyMissing = false;

  // Adds every queued animation with `startTime` as its begin time, in queue order, then empties
  // the queue.
  void startPendingAnimations(double startTime);
  // Removes the zoom's keys from every layer of `table` (actions disabled) and empties it.
  static void removeZoomAnimations(FolderZoomLayerTable& table);
};

// --- Builders shared by both sides

// The common form: one value per sample, evenly spaced, linear, lasting the run, filled both
// ways, kept after completion.
kit::KeyframeAnimation folderZoomKeyframes(const FolderZoomAnimationRun& run, const QString& keyPath,
                                           std::vector<kit::AnimationValue> values, bool additive = false);
// Appends to the queue, unless `onlyMissing` is set and the layer has an animation under `key`.
void folderZoomQueueAnimation(FolderZoomAnimationRun& run, const kit::Animation& animation,
                              const kit::LayerPtr& layer, const QString& key);
// "transform" under the transform key; the layer joins `table`.
void folderZoomAddTransformKeyframes(FolderZoomAnimationRun& run, std::vector<QTransform> values,
                                     const kit::LayerPtr& layer, FolderZoomLayerTable& table);
// Additive opacity, `value` at every sample; the layer joins `table` (null: the folder layers).
void folderZoomAddConstantOpacity(FolderZoomAnimationRun& run, const kit::LayerPtr& layer,
                                  const std::vector<double>& samples, FolderZoomLayerTable* table, double value);
// Additive opacity (1 - p)^1.2 - 1: untouched at p = 0, transparent at p = 1.
void folderZoomAddFadeOutOpacity(FolderZoomAnimationRun& run, const kit::LayerPtr& layer,
                                 const std::vector<double>& samples, FolderZoomLayerTable* table);
// Additive opacity c(p) - 1.
void folderZoomAddCurveOpacity(FolderZoomAnimationRun& run, const kit::LayerPtr& layer,
                               const std::vector<double>& samples, FolderZoomLayerTable* table, FolderZoomCurve c);

// --- Box side

// The zoom transform of one top-level layer of the folder content: scaled by the box scale about
// the box centre, which moves from the zoomed tile to its place. A layer without superlayer gets
// nothing.
void folderZoomAddBoxZoomTransform(FolderZoomAnimationRun& run, const kit::LayerPtr& layer,
                                   const FolderZoomGeometry& g, const std::vector<double>& samples);
// The box background: the drawn fill of the box, or a glass view.
bool folderZoomIsBoxBackgroundLayer(const kit::Layer& layer);
FolderZoomBoxFill* folderZoomBoxBackgroundView(const kit::Layer& layer);
bool folderZoomContainsBoxBackground(const kit::Layer& layer, int depth = 0);
// The fill's bounds and corner (and, from the tile, its colour and the plate hand-over).
void folderZoomAnimateBoxBackground(FolderZoomAnimationRun& run, FolderZoomBoxFill& box, const FolderZoomGeometry& g,
                                    const std::vector<double>& samples);
// A glass box without a drawn fill fades in over the first 15 percent.
void folderZoomAddGlassFade(FolderZoomAnimationRun& run, const kit::LayerPtr& layer,
                            const std::vector<double>& samples);
// The copy of the tile's plate that keeps its place on the growing box while the fill fades in.
void folderZoomHandOverTilePlate(FolderZoomAnimationRun& run, FolderZoomBoxFill& box, const FolderZoomGeometry& g,
                                 const std::vector<double>& samples);

// --- Grid side

// The grid's layers between the grid start marker and the folder's container: each scales about
// the grid anchor and fades (the folder tile's layers get the tile treatment). `contentLayer` is
// the window content's layer, `containerLayer` the folder container's.
void folderZoomAnimateGridLayers(FolderZoomAnimationRun& run, kit::Layer& contentLayer,
                                 const kit::Layer& containerLayer, const FolderZoomGeometry& g,
                                 const std::vector<double>& samples);
// Whether the grid pass leaves `layer` out (also used for layers that appear late; those already
// carrying the opacity key are left out by the caller).
bool folderZoomSkipsGridLayer(const FolderZoomAnimationRun& run, const kit::Layer& layer,
                              const QRectF& contentBounds);
void folderZoomAnimateGridLayer(FolderZoomAnimationRun& run, const kit::LayerPtr& layer,
                                const kit::Layer& contentLayer, const FolderZoomGeometry& g,
                                const std::vector<double>& samples);
// The part of `run` (consecutive sublayers of the window content) after its last grid start
// marker, or all of it without one.
std::vector<kit::LayerPtr> folderZoomLayersAfterGridStartMarker(const FolderZoomAnimationRun& run,
                                                                const std::vector<kit::LayerPtr>& layers);
// A view holding nothing but tiles' right-click pass-through and pressure views.
bool folderZoomIsInputOverlayWrapper(const kit::Layer& layer);
// The layer's view is the page dots, or holds them within two levels.
bool folderZoomHostsPageDots(const kit::Layer& layer);
// The ancestor-or-self of `layer` whose superlayer is `root`.
kit::Layer* folderZoomLayerUnderRoot(const kit::Layer& layer, const kit::Layer& root);
// The host layer of the layer paging view that the layer's view is or directly holds.
kit::Layer* folderZoomPagingHostLayer(const kit::Layer& layer);
// The folder tile's layers: miniatures fade with their curve, layers merely holding them keep
// their opacity, everything else of the tile hides for the whole run.
void folderZoomAnimateFolderTileLayer(FolderZoomAnimationRun& run, const kit::LayerPtr& layer,
                                      const std::vector<double>& samples, int depth = 0);
void folderZoomFadeGridLayerOpacity(FolderZoomAnimationRun& run, const kit::LayerPtr& layer,
                                    const std::vector<double>& samples);
void folderZoomHoldTileLayerOpacity(FolderZoomAnimationRun& run, const kit::LayerPtr& layer,
                                    const std::vector<double>& samples);
void folderZoomHideTileLayerOpacity(FolderZoomAnimationRun& run, const kit::LayerPtr& layer,
                                    const std::vector<double>& samples);
void folderZoomFadeTileMiniOpacity(FolderZoomAnimationRun& run, const kit::LayerPtr& layer,
                                   const std::vector<double>& samples, FolderZoomCurve c);
