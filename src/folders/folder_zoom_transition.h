#pragma once
// The layered folder zoom: the open folder's box grows out of its tile while the grid behind it
// zooms and fades, and shrinks back on close. Each run samples its eased progress once (120 a
// second) and turns the samples into key-frame animations on the live layers, all begun at one
// media time; a resync pass (a display link and the main queue's before-waiting moment) gives
// layers that appear during the run the same animations. Tokens cancel stale delayed work.
//
// The run drives the key-frame builders of folder_zoom_animations.h (the box and the grid's
// layers) and walks the folder's own layers itself: icons fly out of the tile's miniatures, the
// rest fades. The grid's layers are the container's siblings below it. Main thread only.

#include "folders/folder_zoom.h"
#include "folders/folder_zoom_animations.h"
#include "kit/layer.h"

#include <QHash>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class FolderZoomContainerView;
class FolderZoomDiagnostics;
namespace kit {
class DisplayLink;
class View;
class Window;
}  // namespace kit

// Side of a miniature icon in the folder tile: the tile's icon square × 0.19.
double folderZoomPreviewIconSize(const FolderZoomGeometry& g);

class LayeredFolderZoom final : public FolderZoomTransition {
 public:
  using Samples = std::vector<double>;

  // The services a run calls in other parts of the program; empty ones do nothing.
  struct Steps {
    // The Dock is told a folder opens; the frame pacer's heartbeat waits until a media time.
    std::function<void()> folderWillOpen;
    std::function<void(double mediaTime)> holdHeartbeatUntil;
    // A setting's stored value, for the trace.
    std::function<QString(const QString& key)> storedSetting;
    // The page dots fade in when a close lands.
    std::function<void()> fadeInPageDots;
    // Whether the box is glass when it has no drawn fill.
    std::function<bool()> usesRealLiquidGlass;
  };

  // Callers use the shared one; tests make their own.
  LayeredFolderZoom();
  ~LayeredFolderZoom() override;
  static LayeredFolderZoom& shared();
  Steps& steps() { return steps_; }
  // The trace each run writes to while its switch is on (none: no trace).
  void setTrace(FolderZoomDiagnostics* trace) { trace_ = trace; }

  // --- FolderZoomTransition
  Phase phase() const override { return run_.phase; }
  bool isOpenHeld() const override;
  void setOpenHeld(bool held) override;
  std::optional<FolderZoomGeometry> takeHeldGeometry() override;
  void open(const FolderZoomGeometry& geometry) override;
  std::optional<int> close(const std::optional<FolderZoomGeometry>& geometry, bool skipPreviewPairing,
                           std::function<void()> onCloseLanded) override;
  double closeLandsAt() const override { return closeLandsAt_; }
  void showOpenWithoutAnimation() override;
  void reset() override;
  void keepRendering(double seconds) override;

  // Releases a held open: opens with the geometry the hold recorded, if any.
  void openHeld();
  // The container's place (claimed whenever it is made or comes into a window) and its going.
  void setContainer(FolderZoomContainerView* container);
  FolderZoomContainerView* container() const { return container_; }
  void detach(FolderZoomContainerView* container);
  // Work to run once the closing folder's container has gone.
  void runAfterClose(std::function<void()> work) { afterCloseWork_.push_back(std::move(work)); }

  // --- State of the run, for the trace and tests
  FolderZoomAnimationRun& run() { return run_; }
  int token() const { return token_; }
  double startTime() const { return startTime_; }
  double duration() const { return run_.duration; }
  double fromProgress() const { return fromProgress_; }
  double toProgress() const { return toProgress_; }
  QPointF hostOrigin() const { return run_.hostOrigin; }
  const std::optional<FolderZoomGeometry>& geometry() const { return geometry_; }
  bool pairsPreviewIcons() const { return pairsPreviewIcons_; }
  bool hasCloseLanded() const { return hasCloseLanded_; }
  bool isResyncRunning() const;
  const QHash<int, QPointF>& iconCenters() const { return iconCenters_; }
  FolderZoomLayerValues& miniOpacity() { return miniOpacity_; }

  Samples keyframeProgressValues() const;
  double progressAt(double elapsed) const;

  // --- The steps of a run, public for tests and the benchmark
  void catchUpLateLayers(int token);
  // The layers drawn below the container in `root` (the layer the container lies in), after the
  // last grid start marker, in drawing order.
  static std::vector<kit::LayerPtr> layersBelowContainer(kit::Layer& root, kit::Layer& container);
  void collectTileLayers(kit::Layer* root, kit::Layer* containerLayer, const FolderZoomGeometry& g);
  void prepareFolderLayers(const FolderZoomGeometry& g);
  void walkFolderLayer(const kit::LayerPtr& layer, kit::Layer& host, bool top, const FolderZoomGeometry& g,
                       const QHash<int, QPointF>& centers, const Samples& samples, int depth);
  static QHash<int, QPointF> folderIconCenters(kit::Layer& host, const FolderZoomGeometry& g);
  static std::optional<int> matchIcon(const QHash<int, QPointF>& centers, const QRectF& rect, double iconSize);
  double tileMiniOpacity(kit::Layer& mini);
  // The first box background view at or below `view` (five levels deep at most).
  static kit::View* findBoxBackgroundView(kit::View& view, int depth);

 private:
  FolderZoomGeometry hostGeometry(const FolderZoomGeometry& geometry);
  void runSetup();
  void finishOpen();
  void landClose();
  void holdGridLayersAtRest();
  void removeHandOverLayers();
  void restorePreviewFilters();
  void startResync(int token);
  void stopResync();
  void resyncFrame();
  // The dump of a run's setup ("open" or "close"), and of the tile's region when a close lands.
  void traceSetup(const QString& word);
  void traceCloseSwap(kit::Layer* root);
  void handOverTileMini(const kit::LayerPtr& icon, const std::vector<QTransform>& flight, kit::Layer& host, int index,
                        const FolderZoomGeometry& g, const Samples& samples, QPointF center);
  void addTileMiniFades(const FolderZoomGeometry& g, const Samples& samples);
  std::vector<QTransform> flightValues(kit::Layer& layer, kit::Layer& host, bool top, int index, QPointF center,
                                       const FolderZoomGeometry& g, const Samples& samples) const;
  // The layer the container lies in: the grid's layers are its sublayers below the container.
  kit::Layer* rootLayer() const;
  kit::Layer* hostLayer() const;

  Steps steps_;
  FolderZoomDiagnostics* trace_ = nullptr;
  FolderZoomAnimationRun run_;
  // The container clears this itself when it goes (it detaches on leaving its window and when
  // destroyed).
  FolderZoomContainerView* container_ = nullptr;
  int token_ = 0;
  std::optional<FolderZoomGeometry> geometry_;
  double startTime_ = 0;
  double fromProgress_ = 0;
  double toProgress_ = 1;
  FolderZoomLayerValues miniOpacity_;
  std::vector<std::function<void()>> afterCloseWork_;
  std::optional<FolderZoomGeometry> heldGeometry_;
  double closeLandsAt_ = 0;
  bool hasCloseLanded_ = false;
  std::function<void()> onCloseLanded_;
  bool pairsPreviewIcons_ = true;
  // The filter each icon had before the run made it trilinear.
  std::vector<std::pair<std::weak_ptr<kit::Layer>, kit::MinificationFilter>> previewFilters_;
  std::unique_ptr<kit::DisplayLink> resyncLink_;
  int resyncToken_ = 0;
  std::optional<quint64> commitObserver_;
  QHash<int, QPointF> iconCenters_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
