// The folder side of a zoom run: the folder tile's miniatures and plate behind the container, the
// places of the folder's first icons, and the walk that gives each folder layer its share of the
// zoom (the box transform, an icon's flight out of its preview cell with its label, the hand-over
// from the tile's miniature, and a plain fade for everything else).

#include "folders/folder_zoom_container_view.h"
#include "folders/folder_zoom_transition.h"
#include "kit/transaction.h"

#include <algorithm>
#include <cmath>

namespace {

using Phase = FolderZoomTransition::Phase;

// Layers of the tile lie this far inside the tile's frame at most.
constexpr double kTileSlack = 6;
// How deep the searches descend. The folder's tiles nest their icons about ten layers below the
// host (box, strip, page, grid, cell, tile, icon parts), so the walk and the icon search reach
// further than a shallower view tree would need. A grid tile's miniatures lie four layers below
// its icon box (face, clip, preview grid, miniature).
constexpr int kMiniSearchDepth = 4;
constexpr int kIconSearchDepth = 14;
constexpr int kWalkDepth = 14;
// A layer that overlaps the tile without lying inside it is looked into this deep for the tile's
// own layers: the grid's pages hold the tile a few levels down.
constexpr int kTileReachDepth = 16;

// An icon comes in over the first quarter of the progress while its miniature's copy goes.
double handOverCurve(double p) { return folderZoomSmoothstep(std::clamp(4 * p, 0.0, 1.0)); }
double handOverCopyCurve(double p) { return 1 - handOverCurve(p); }
// Everything else of the folder fades with the progress itself.
double leafCurve(double p) { return p <= 0 ? 0 : std::min(p, 1.0); }

double distance(QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

bool between(double v, double lo, double hi) { return v >= lo && v <= hi; }

QRectF rectIn(const kit::Layer& target, const kit::Layer& layer) {
  return target.convertRectFrom(layer.bounds(), &layer);
}

kit::LayerPtr copyContents(const kit::Layer& source) {
  kit::LayerPtr copy = kit::Layer::create(QStringLiteral("folderZoomMiniCopy"));
  copy->setActionsDisabled(true);
  copy->setContents(source.contents());
  copy->setContentsGravity(source.contentsGravity());
  copy->setContentsScale(source.contentsScale());
  return copy;
}

std::vector<kit::AnimationValue> perSample(const std::vector<double>& samples, double (*curve)(double), double factor) {
  std::vector<kit::AnimationValue> values;
  values.reserve(samples.size());
  for (const double p : samples) values.emplace_back(curve(p) * factor);
  return values;
}

}  // namespace

// --- The tile behind the container

void LayeredFolderZoom::collectTileLayers(kit::Layer* root, kit::Layer* containerLayer, const FolderZoomGeometry& g) {
  run_.tileMinis.clear();
  run_.tilePlate.reset();
  run_.handedOverMinis.clear();
  if (!g.startsFromTile || !root || !containerLayer) return;
  const double m0 = folderZoomPreviewIconSize(g);
  const QRectF tile = g.tileFrame.adjusted(-kTileSlack, -kTileSlack, kTileSlack, kTileSlack);
  const auto rectOf = [&](const kit::Layer& l) { return rectIn(*root, l).translated(-run_.hostOrigin); };

  std::function<void(kit::Layer&, int)> collectMinis = [&](kit::Layer& l, int depth) {
    const QRectF r = rectOf(l);
    const bool has = !l.contents().isNull();
    if (has && between(r.width(), 0.6 * m0, 1.6 * m0) && between(r.height(), 0.6 * m0, 1.6 * m0) &&
        tile.contains(r)) {
      run_.tileMinis.push_back({r, l.shared_from_this()});
      return;
    }
    if (has && !run_.tilePlate && tile.contains(r) && r.width() >= 0.85 * g.tileFrame.width() &&
        r.height() >= 0.85 * g.tileFrame.height()) {
      run_.tilePlate = FolderZoomTileLayer{r, l.shared_from_this()};
    }
    if (depth > kMiniSearchDepth) return;
    const std::vector<kit::LayerPtr> subs = l.sublayers();
    for (const kit::LayerPtr& s : subs) collectMinis(*s, depth + 1);
  };
  // The tile's own layers: the first ones inside the tile, reached through those that overlap it.
  std::function<void(kit::Layer&, int)> reach = [&](kit::Layer& l, int depth) {
    if (l.isHidden()) return;
    const QRectF r = rectOf(l);
    if (tile.contains(r)) {
      collectMinis(l, 0);
      return;
    }
    if (depth >= kTileReachDepth || !r.intersects(tile)) return;
    const std::vector<kit::LayerPtr> subs = l.sublayers();
    for (const kit::LayerPtr& s : subs) reach(*s, depth + 1);
  };
  for (const kit::LayerPtr& below : layersBelowContainer(*root, *containerLayer)) reach(*below, 0);
}

double LayeredFolderZoom::tileMiniOpacity(kit::Layer& mini) {
  if (run_.phase != Phase::opening) return miniOpacity_.value(&mini).value_or(1.0);
  double o = mini.opacity();
  const QSizeF size = mini.bounds().size();
  for (kit::Layer* a = mini.superlayer(); a; a = a->superlayer()) {
    const QSizeF s = a->bounds().size();
    if (std::abs(s.width() - size.width()) >= 1 || std::abs(s.height() - size.height()) >= 1) break;
    o *= a->opacity();
  }
  miniOpacity_.set(mini.shared_from_this(), o);
  return o;
}

// --- The folder's icons

QHash<int, QPointF> LayeredFolderZoom::folderIconCenters(kit::Layer& host, const FolderZoomGeometry& g) {
  const int n = static_cast<int>(g.previewCells.size());
  if (n == 0) return {};
  const double icon = g.folderIconSize;
  const QRectF region = g.boxFrame.adjusted(-4, -4, 4, 4);
  std::vector<std::pair<double, QPointF>> found;
  std::function<void(kit::Layer&, int)> collect = [&](kit::Layer& l, int depth) {
    if (l.isHidden()) return;
    const QRectF f = rectIn(host, l);
    if (between(f.width(), 0.7 * icon, 1.4 * icon) && between(f.height(), 0.7 * icon, 1.4 * icon)) {
      const QPointF c = f.center();
      if (!region.contains(c)) return;
      const double area = f.width() * f.height();
      for (auto& entry : found) {
        if (distance(entry.second, c) < 0.3 * icon) {
          if (area > entry.first) entry = {area, c};
          return;
        }
      }
      found.emplace_back(area, c);
      return;
    }
    if (depth > kIconSearchDepth) return;
    for (const kit::LayerPtr& s : l.sublayers()) collect(*s, depth + 1);
  };
  for (const kit::LayerPtr& s : host.sublayers()) collect(*s, 0);

  std::vector<QPointF> centers;
  for (const auto& e : found) centers.push_back(e.second);
  std::stable_sort(centers.begin(), centers.end(), [](QPointF a, QPointF b) { return a.y() < b.y(); });
  std::vector<QPointF> ordered;
  for (size_t i = 0; i < centers.size();) {
    size_t j = i + 1;
    while (j < centers.size() && std::abs(centers[j].y() - centers[i].y()) < 0.5 * icon) ++j;
    std::vector<QPointF> row(centers.begin() + static_cast<std::ptrdiff_t>(i),
                             centers.begin() + static_cast<std::ptrdiff_t>(j));
    std::stable_sort(row.begin(), row.end(), [](QPointF a, QPointF b) { return a.x() < b.x(); });
    ordered.insert(ordered.end(), row.begin(), row.end());
    i = j;
  }
  QHash<int, QPointF> out;
  for (int i = 0; i < n && i < static_cast<int>(ordered.size()); ++i) out.insert(i, ordered[i]);
  return out;
}

std::optional<int> LayeredFolderZoom::matchIcon(const QHash<int, QPointF>& centers, const QRectF& rect,
                                                double iconSize) {
  if (!between(rect.width(), 0.7 * iconSize, 1.4 * iconSize) || !between(rect.height(), 0.7 * iconSize, 1.4 * iconSize)) {
    return std::nullopt;
  }
  // Several candidates: the lowest index, so that the choice never depends on the table's order.
  std::optional<int> best;
  for (auto it = centers.cbegin(); it != centers.cend(); ++it) {
    if (distance(it.value(), rect.center()) < 0.25 * iconSize && (!best || it.key() < *best)) best = it.key();
  }
  return best;
}

// --- The walk

void LayeredFolderZoom::prepareFolderLayers(const FolderZoomGeometry& g) {
  kit::Layer* host = hostLayer();
  if (!container_ || !host) return;
  const Samples samples = keyframeProgressValues();
  iconCenters_ = pairsPreviewIcons_ ? folderIconCenters(*host, g) : QHash<int, QPointF>();
  run_.boxIsGlass =
      !findBoxBackgroundView(*container_->host(), 0) && steps_.usesRealLiquidGlass && steps_.usesRealLiquidGlass();
  const std::vector<kit::LayerPtr> tops = host->sublayers();
  for (const kit::LayerPtr& top : tops) walkFolderLayer(top, *host, true, g, iconCenters_, samples, 0);
  addTileMiniFades(g, samples);
}

std::vector<QTransform> LayeredFolderZoom::flightValues(kit::Layer& layer, kit::Layer& host, bool top, int index,
                                                       QPointF center, const FolderZoomGeometry& g,
                                                       const Samples& samples) const {
  kit::Layer* u = layer.superlayer();
  const QPointF start = host.convertPointFrom(layer.position(), u);
  const QPointF startInU = u->convertPointFrom(start, &host);
  const double icon = g.folderIconSize;
  const double m0 = folderZoomPreviewIconSize(g);
  const QPointF boxCenter = g.boxFrame.center();
  const QTransform t0 = layer.transform();
  std::vector<QTransform> values;
  values.reserve(samples.size());
  for (const double p : samples) {
    const double k = folderZoomGridScaleAt(g, p);
    const double e = (k * m0 + (icon - k * m0) * p) / icon;
    const QPointF cell = folderZoomPreviewIconCenter(g, index, p);
    const QPointF target = cell + (center - cell) * p + (start - center) * e;
    // A layer below the top level rides on the box's zoom: undo it.
    QPointF b = boxCenter;
    double s = 1;
    if (!top) {
      const FolderZoomBoxPlacement at = folderZoomBoxCenterAndScale(g, p);
      b = at.center;
      s = at.scale;
    }
    const QPointF undone = boxCenter + (target - b) / s;
    const double scale = e / s;
    const QPointF d = u->convertPointFrom(undone, &host) - startInU;
    values.push_back(t0 * QTransform(scale, 0, 0, scale, d.x(), d.y()));
  }
  return values;
}

void LayeredFolderZoom::walkFolderLayer(const kit::LayerPtr& layer, kit::Layer& host, bool top,
                                        const FolderZoomGeometry& g, const QHash<int, QPointF>& centers,
                                        const Samples& samples, int depth) {
  if (layer->isHidden()) return;
  const QRectF fr = rectIn(host, *layer);
  if (top) folderZoomAddBoxZoomTransform(run_, layer, g, samples);
  if (folderZoomIsBoxBackgroundLayer(*layer)) {
    if (FolderZoomBoxFill* fill = folderZoomBoxBackgroundView(*layer)) {
      folderZoomAnimateBoxBackground(run_, *fill, g, samples);
    } else {
      folderZoomAddGlassFade(run_, layer, samples);
    }
    return;
  }
  const double icon = g.folderIconSize;
  if (const std::optional<int> i = matchIcon(centers, fr, icon)) {
    if (!layer->superlayer()) return;
    const QPointF center = centers.value(*i);
    std::vector<QTransform> flight = flightValues(*layer, host, top, *i, center, g, samples);
    if (!run_.onlyMissing && g.startsFromTile) handOverTileMini(layer, flight, host, *i, g, samples, center);
    folderZoomAddTransformKeyframes(run_, std::move(flight), layer, run_.folderLayers);
    if (layer->minificationFilter() != kit::MinificationFilter::Trilinear) {
      previewFilters_.emplace_back(layer, layer->minificationFilter());
      layer->setMinificationFilter(kit::MinificationFilter::Trilinear);
    }
    return;
  }
  const QRectF grown = fr.adjusted(-1, -1, 1, 1);
  const bool holdsIcon =
      std::any_of(centers.cbegin(), centers.cend(), [&grown](const QPointF& c) { return grown.contains(c); });
  if (depth <= kWalkDepth && !layer->sublayers().empty() && (holdsIcon || folderZoomContainsBoxBackground(*layer))) {
    const std::vector<kit::LayerPtr> subs = layer->sublayers();
    for (const kit::LayerPtr& s : subs) walkFolderLayer(s, host, false, g, centers, samples, depth + 1);
    return;
  }
  // A label below an icon flies with it.
  if (fr.height() > 2 && fr.height() < 0.6 * icon && fr.width() < 2.4 * icon && layer->superlayer()) {
    std::optional<int> label;
    for (auto it = centers.cbegin(); it != centers.cend(); ++it) {
      const QPointF c = it.value();
      if (std::abs(fr.center().x() - c.x()) < 0.3 * icon && c.y() + 0.3 * icon < fr.top() &&
          fr.top() < c.y() + 1.1 * icon && (!label || it.key() < *label)) {
        label = it.key();
      }
    }
    if (label) {
      folderZoomAddTransformKeyframes(run_, flightValues(*layer, host, top, *label, centers.value(*label), g, samples),
                                      layer, run_.folderLayers);
    }
  }
  folderZoomAddCurveOpacity(run_, layer, samples, &run_.folderLayers, leafCurve);
}

void LayeredFolderZoom::handOverTileMini(const kit::LayerPtr& icon, const std::vector<QTransform>& flight,
                                         kit::Layer& host, int index, const FolderZoomGeometry& g,
                                         const Samples& samples, QPointF center) {
  kit::Layer* u = icon->superlayer();
  const double m0 = folderZoomPreviewIconSize(g);
  if (!u || m0 <= 0) return;
  const QPointF q0 = folderZoomPreviewIconCenter(g, index, 0);
  const FolderZoomTileLayer* nearest = nullptr;
  for (const FolderZoomTileLayer& mini : run_.tileMinis) {
    if (!nearest || distance(mini.frame.center(), q0) < distance(nearest->frame.center(), q0)) nearest = &mini;
  }
  if (!nearest || distance(nearest->frame.center(), q0) >= 0.6 * m0 || nearest->layer->contents().isNull()) return;
  if (run_.handedOverMinis.contains(nearest->layer.get())) {
    folderZoomAddCurveOpacity(run_, icon, samples, &run_.folderLayers, handOverCurve);
    return;
  }
  const double q = g.folderIconSize / m0;
  kit::LayerPtr carrier = kit::Layer::create(QStringLiteral("folderZoomCarrier"));
  carrier->setActionsDisabled(true);
  carrier->setBounds(icon->bounds());
  carrier->setAnchorPoint(icon->anchorPoint());
  carrier->setPosition(icon->position());
  carrier->setTransform(icon->transform());
  carrier->setZPosition(icon->zPosition());
  carrier->setOpacity(0);
  kit::LayerPtr copy = copyContents(*nearest->layer);
  // The carrier stands where the icon stands: the icon's space is the carrier's.
  const QRectF inHost(center + (nearest->frame.topLeft() - q0) * q, nearest->frame.size() * q);
  copy->setFrame(icon->convertRectFrom(inHost, &host));
  copy->setOpacity(tileMiniOpacity(*nearest->layer));
  carrier->addSublayer(copy);
  u->insertSublayerAbove(carrier, icon.get());
  run_.handOverLayers.push_back(carrier);
  run_.handedOverMinis.insert(nearest->layer.get());
  std::vector<kit::AnimationValue> moves(flight.begin(), flight.end());
  folderZoomQueueAnimation(run_, folderZoomKeyframes(run_, QStringLiteral("transform"), std::move(moves)), carrier,
                           folder_zoom_keys::transform);
  folderZoomQueueAnimation(run_, folderZoomKeyframes(run_, QStringLiteral("opacity"), perSample(samples, handOverCopyCurve, 1)),
                           carrier, folder_zoom_keys::opacity);
  folderZoomAddCurveOpacity(run_, icon, samples, &run_.folderLayers, handOverCurve);
}

void LayeredFolderZoom::addTileMiniFades(const FolderZoomGeometry& g, const Samples& samples) {
  kit::Layer* host = hostLayer();
  if (!g.startsFromTile || !container_ || !host) return;
  kit::Layer& containerLayer = *container_->layer();
  for (const FolderZoomTileLayer& mini : run_.tileMinis) {
    if (run_.handedOverMinis.contains(mini.layer.get()) || mini.layer->contents().isNull()) continue;
    kit::LayerPtr copy = copyContents(*mini.layer);
    copy->setFrame(containerLayer.convertRectFrom(mini.frame, host));
    copy->setOpacity(0);
    copy->setZPosition(100);
    containerLayer.addSublayer(copy);
    run_.handOverLayers.push_back(copy);
    run_.handedOverMinis.insert(mini.layer.get());
    folderZoomQueueAnimation(run_,
                             folderZoomKeyframes(run_, QStringLiteral("opacity"),
                                                 perSample(samples, handOverCopyCurve, tileMiniOpacity(*mini.layer))),
                             copy, folder_zoom_keys::opacity);
  }
}
