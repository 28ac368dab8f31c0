/*
 * Plays one launch flight at a time from a single process-wide state. prepare() finds the tile's
 * marker, renders or reuses the icon snapshot and centres the overlay window on the tile; start()
 * takes that result, or calls prepare() itself, puts one animated layer in the overlay and queues
 * tearDown() for the end. The flight number in the state lets a queued tearDown() see that a newer
 * flight has begun. The overlay window outlives the flights: it is taken off the screen and used
 * again while its backend stays the same.
 */
#include "grid/launch_icon_flight.h"

#include "kit/application.h"
#include "kit/backend.h"
#include "kit/layer.h"
#include "kit/transaction.h"
#include "kit/window.h"
#include "window/main_window_lookup.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace AppLaunchIconFlight {
namespace {

// overlayWindow and overlayBackend are set together, so the pointer tells whether the window may
// still be used. tearDown() leaves generation and renders alone: both only count up, and queued
// end-of-flight calls compare against generation.
struct State {
  std::shared_ptr<kit::Window> overlayWindow;
  const kit::Backend* overlayBackend = nullptr;  // the backend the window was made on
  std::optional<Prepared> prepared;
  bool isFlying = false;
  int generation = 0;
  int renders = 0;
};

State& state() {
  static State s;
  return s;
}

bool overlayContentHasSublayers() {
  State& s = state();
  if (!s.overlayWindow || !s.overlayWindow->contentView()) return false;
  return !s.overlayWindow->contentView()->layer()->sublayers().empty();
}

void clearOverlayLayers() {
  State& s = state();
  if (!s.overlayWindow || !s.overlayWindow->contentView()) return;
  kit::Transaction::withoutActions([&] {
    const kit::LayerPtr& root = s.overlayWindow->contentView()->layer();
    // Works on a copy of the list, because each removal changes the root's own sublayers while the
    // loop runs.
    const std::vector<kit::LayerPtr> layers = root->sublayers();
    for (const kit::LayerPtr& layer : layers) layer->removeFromSuperlayer();
  });
}

// Draws the icon at the size it has at the end of the growth, so it is not enlarged beyond its
// pixels. A 74-point icon at backing scale 2 gives 2 * 74 * 2 = 296 pixels a side, and the corner
// radius is multiplied the same way. A size that rounds to 0 pixels or a null icon gives no
// snapshot.
std::optional<QImage> renderSnapshot(const QImage& icon, double iconSize, double cornerRadius, double scale) {
  const double exact = 2.0 * iconSize * scale;
  const int side = int(std::lround(exact));
  if (side < 1 || icon.isNull()) return std::nullopt;
  QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
  // QImage reports a failed allocation as a null image.
  if (image.isNull()) return std::nullopt;
  // A new QImage holds undefined pixels; without the fill, the corners outside the rounded clip
  // would show them.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const double radius = 2.0 * cornerRadius * scale;
  QPainterPath clip;
  clip.addRoundedRect(QRectF(0, 0, side, side), radius, radius);
  painter.setClipPath(clip);
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter.drawImage(QRectF(0, 0, side, side), icon);
  // The painter must let go of the image before it is handed on.
  painter.end();
  return image;
}

void makeOverlayWindowIfNeeded() {
  State& s = state();
  // A window belongs to the backend it was made on; a new backend (tests) gets a new one.
  if (s.overlayWindow && s.overlayBackend == &kit::backend()) return;
  s.overlayWindow.reset();
  // The 1 by 1 frame is a placeholder; prepare() sets the real one before it brings the window to
  // the front.
  auto window = kit::Window::create(QRectF(0, 0, 1, 1), kit::WindowStyle::borderless);
  window->setOpaque(false);
  window->setBackgroundColor(Qt::transparent);
  window->setHasShadow(false);
  window->setIgnoresMouseEvents(true);
  window->setReleasedWhenClosed(false);
  window->setContentView(kit::View::make<kit::View>());
  s.overlayWindow = std::move(window);
  s.overlayBackend = &kit::backend();
}

}  // namespace

QString gridMarkerId(const QUuid& id) { return kGridMarkerPrefix + uuidString(id); }

bool isFlying() { return state().isFlying; }
int generation() { return state().generation; }
const std::optional<Prepared>& prepared() { return state().prepared; }
// Hands out the window only while the backend it was made on is the current one. hasBackend() is
// asked first, so backend() is reached only when there is one.
kit::Window* overlayWindow() {
  State& s = state();
  return kit::hasBackend() && s.overlayBackend == &kit::backend() ? s.overlayWindow.get() : nullptr;
}
int renderCount() { return state().renders; }

// If several visible markers carry the same id, the first in subview order wins. The result is a
// plain pointer into the view tree and owns nothing.
AppLaunchIconMarkerView* findMarkerView(const QString& markerId, kit::View* root) {
  if (!root) return nullptr;
  if (auto* marker = dynamic_cast<AppLaunchIconMarkerView*>(root)) {
    if (marker->markerId() == markerId && !marker->isHiddenOrHasHiddenAncestor()) return marker;
  }
  for (const kit::ViewPtr& child : root->subviews()) {
    if (AppLaunchIconMarkerView* found = findMarkerView(markerId, child.get())) return found;
  }
  return nullptr;
}

std::optional<QRectF> markerScreenFrame(const QString& markerId, kit::Window& window) {
  kit::View* content = window.contentView();
  if (!content) return std::nullopt;
  AppLaunchIconMarkerView* marker = findMarkerView(markerId, content);
  if (!marker) return std::nullopt;
  // The plain view geometry is the fallback for when the two layers do not hang in one tree and
  // cannot be converted into each other.
  QRectF inWindow = marker->convertRectTo(marker->bounds(), nullptr);
  if (marker->layer() && content->layer() && marker->layer()->rootLayer() == content->layer()->rootLayer()) {
    // Through the layers, so that a scaled or moving tile counts as it is drawn. Both spaces
    // grow downwards, so no mirroring is needed; the content view sits at the window's origin.
    const QRectF inContent = marker->layer()->convertRectTo(marker->layer()->bounds(), content->layer().get());
    inWindow = content->convertRectTo(inContent, nullptr);
  }
  // Window coordinates become screen coordinates by adding the window's top left: a marker at
  // (100, 50) in a window at (200, 80) is at (300, 130) on screen.
  const QRectF onScreen = inWindow.translated(window.frame().topLeft());
  // A marker of one point or less in either direction counts as not laid out. Below, a partial
  // overlap with the window is enough.
  if (onScreen.width() <= 1 || onScreen.height() <= 1) return std::nullopt;
  if (!onScreen.intersects(window.frame())) return std::nullopt;
  return onScreen;
}

// Each early return comes before the overlay is touched and before a new result is stored, so a
// failed call leaves an earlier preparation in place. On success the window is placed again even
// when the snapshot is reused, since the tile may have moved.
std::optional<Prepared> prepare(const AppInfo& app, const QString& markerId, double iconSize, double cornerRadius) {
  if (app.isEmptyIcon || iconSize <= 0) return std::nullopt;
  kit::Window* launcher = findVisibleMainWindow();
  if (!launcher) return std::nullopt;
  const std::optional<QRectF> frame = markerScreenFrame(markerId, *launcher);
  if (!frame) return std::nullopt;
  const QPointF centre = frame->center();
  const std::optional<kit::ScreenInfo> screen = launcher->screen();
  const double scale = screen ? screen->backingScale : 1.0;

  State& s = state();
  QImage image;
  if (s.prepared && s.prepared->markerID == markerId && s.prepared->iconSize == iconSize &&
      s.prepared->scale == scale) {
    image = s.prepared->image;
  } else {
    std::optional<QImage> rendered = renderSnapshot(app.icon, iconSize, cornerRadius, scale);
    if (!rendered) return std::nullopt;
    image = *rendered;
    ++s.renders;
  }

  // Room for the icon at twice its size plus 20 points on each side, where the shadow falls: 74
  // points give 2 * 74 + 40 = 188.
  const double side = std::ceil(iconSize * 2 + 40);
  makeOverlayWindowIfNeeded();
  kit::Window& overlay = *s.overlayWindow;
  const QRectF overlayFrame(centre.x() - side / 2, centre.y() - side / 2, side, side);
  if (overlay.frame() != overlayFrame) overlay.setFrame(overlayFrame, false);
  // One level above the launcher keeps the flight in front of it; the level is compared afresh on
  // each call because the launcher's may change.
  if (overlay.level() != launcher->level() + 1) overlay.setLevel(launcher->level() + 1);
  if (overlay.collectionBehavior() != launcher->collectionBehavior()) {
    overlay.setCollectionBehavior(launcher->collectionBehavior());
  }
  // Shown while still empty: start() reuses a preparation only if the overlay is already visible.
  overlay.orderFrontRegardless();

  s.prepared = Prepared{markerId, iconSize, image, side, scale};
  return s.prepared;
}

// Scale runs from 1 to 2 and is done at 0.23 s, while opacity falls to 0 over the full 0.3 s.
// Sample 12 is at 0.1 s: scale 1 + 1 - (1 - 0.1 / 0.23)^1.5, about 1.58, and opacity (2/3)^1.68,
// about 0.51. Sample 36 is at 0.3 s with key time 1.
std::vector<Sample> samples() {
  std::vector<Sample> out;
  out.reserve(kSampleCount);
  for (int i = 0; i < kSampleCount; ++i) {
    const double t = i / 120.0;
    // Past kScaleDuration the base would be negative, and std::pow of that with the exponent 1.5
    // is not a number, hence the fixed 1.0.
    const double g = t < kScaleDuration ? 1.0 - std::pow(1.0 - t / kScaleDuration, 1.5) : 1.0;
    const double scale = 1.0 + std::clamp(g, 0.0, 1.0);
    const double opacity = std::pow(1.0 - std::min(t / kDuration, 1.0), 1.68);
    out.push_back({t, scale, opacity, t / kDuration});
  }
  return out;
}

// With now at 10.000, an event at 9.980 gives 9.988, one at 9.900 is held to 9.950, and one at
// 9.997 gives 10.000, so the start never lies in the future.
double startTime(double now, const kit::Event* currentEvent) {
  if (!currentEvent || currentEvent->type != kit::EventType::leftMouseUp) return now;
  return std::clamp(currentEvent->timestamp + 0.008, now - 0.05, now);
}

bool start(const AppInfo& app, const std::optional<QString>& markerId, bool shadow, double iconSize,
           double cornerRadius) {
  State& s = state();
  const QString marker = markerId.value_or(gridMarkerId(app.id));
  std::optional<Prepared> ready;
  // The preparation made on press is reused only for the same marker and size with the overlay
  // still up on the current backend; otherwise everything is prepared now.
  if (s.prepared && s.prepared->markerID == marker && s.prepared->iconSize == iconSize && overlayWindow() &&
      overlayWindow()->isVisible()) {
    ready = s.prepared;
  } else {
    ready = prepare(app, marker, iconSize, cornerRadius);
  }
  if (!ready || !s.overlayWindow || !s.overlayWindow->contentView()) return false;
  const kit::LayerPtr root = s.overlayWindow->contentView()->layer();
  if (!root) return false;

  const double now = kit::clock().mediaTime();
  const kit::Event* current = kit::hasBackend() ? kit::application().currentEvent() : nullptr;
  const double begin = startTime(now, current);

  {
    // One transaction with actions off: the old icon goes and the new one appears together,
    // without implicit animations of their own.
    kit::Transaction::Scope scope;
    kit::Transaction::setDisableActions(true);
    const std::vector<kit::LayerPtr> old = root->sublayers();
    for (const kit::LayerPtr& layer : old) layer->removeFromSuperlayer();
    kit::LayerPtr layer = kit::Layer::create(QStringLiteral("launchIcon"));
    layer->setContents(ready->image);
    layer->setContentsGravity(kit::ContentsGravity::Resize);
    // The snapshot has 2 * iconSize * scale pixels, so this density makes it iconSize points wide.
    // At the final scale of 2 its pixels match the screen's one to one.
    layer->setContentsScale(2 * ready->scale);
    layer->setBounds(QRectF(0, 0, iconSize, iconSize));
    // The middle of the square overlay, which prepare() centred on the tile.
    layer->setPosition(QPointF(ready->side / 2, ready->side / 2));
    if (shadow) {
      // The rounded bounds cast the shadow: the contents are the rounded icon itself.
      layer->setCornerRadius(cornerRadius);
      layer->setShadowColor(Qt::black);
      layer->setShadowOpacity(0.3);
      layer->setShadowRadius(5);
      layer->setShadowOffset(QSizeF(2, 4));  // right and down in a downward-growing space
    }
    const std::vector<Sample> curve = samples();
    kit::KeyframeAnimation scale(QStringLiteral("transform.scale"));
    kit::KeyframeAnimation opacity(QStringLiteral("opacity"));
    for (const Sample& sample : curve) {
      scale.values.emplace_back(sample.scale);
      scale.keyTimes.push_back(sample.keyTime);
      opacity.values.emplace_back(sample.opacity);
      opacity.keyTimes.push_back(sample.keyTime);
    }
    for (kit::KeyframeAnimation* animation : {&scale, &opacity}) {
      animation->calculationMode = kit::KeyframeAnimation::CalculationMode::Linear;
      animation->duration = kDuration;
      animation->beginTime = begin;
      // Holding the last values after the end keeps the icon invisible until tearDown() runs.
      // Otherwise the layer would fall back to its own values and flash up at its normal size.
      animation->fillMode = kit::FillMode::Both;
      animation->removedOnCompletion = false;
    }
    layer->addAnimation(scale, QStringLiteral("launchScale"));
    layer->addAnimation(opacity, QStringLiteral("launchOpacity"));
    root->addSublayer(layer);
  }

  s.isFlying = true;
  const int flight = ++s.generation;
  // A back-dated flight ends earlier by the same amount: begun 0.012 s before now, it is torn down
  // after 0.288 s. If flight 2 has started when the call for flight 1 arrives, the numbers differ
  // and nothing happens.
  kit::mainQueue().after(kDuration - (now - begin), [flight] {
    if (state().generation == flight) tearDown();
  });
  return true;
}

// Can be called without a flight and repeatedly: the state is reset each time, and a window that
// is already hidden and empty is left alone.
void tearDown() {
  State& s = state();
  s.isFlying = false;
  s.prepared.reset();
  if (!s.overlayWindow) return;
  if (!kit::hasBackend() || s.overlayBackend != &kit::backend()) {
    s.overlayWindow.reset();  // made on a backend that is gone
    return;
  }
  if (!s.overlayWindow->isVisible() && !overlayContentHasSublayers()) return;
  // The window is only ordered out, not destroyed, so the next prepare() can place it again.
  s.overlayWindow->orderOut();
  clearOverlayLayers();
}

}  // namespace AppLaunchIconFlight
