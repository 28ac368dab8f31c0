#include "grid/icon_cache.h"

#include "catalogue/app_icon.h"
#include "catalogue/app_info.h"
#include "grid/grid_layout_metrics.h"
#include "kit/appearance.h"
#include "kit/backend.h"
#include "kit/dispatch_queue.h"
#include "settings/settings_manager.h"
#include "window/main_window_configuration.h"

#include <QPainter>
#include <atomic>
#include <cmath>

namespace {

const QString kQueueLabel = QStringLiteral("com.tilefold.iconcache");
constexpr int kMinimumCapacity = 50;
constexpr int kMinimumPixels = 16;
// Larger requests would only allocate huge bitmaps no screen shows; they draw at this size.
constexpr int kMaximumPixels = 4096;
// A sized bitmap's edge over the edge its tile draws it at.
constexpr double kBitmapRoom = 1.3;

std::atomic<quint64> gRasterized{0};
std::atomic<int> gRecordIconPixels{kDefaultIconPixels};

double mainScreenScale() {
  // Without a main screen a scale of 2 is assumed, so pixel sizes can still be computed.
  if (const auto screen = kit::backend().screens().mainScreen()) return screen->backingScale;
  return 2.0;
}

// A placeholder of `pixels` square points that draws the source scaled into it: the source
// itself, marked with a pixel ratio that makes its size in points the bitmap's.
QImage placeholder(const QImage& source, int pixels) {
  if (source.isNull()) {
    QImage blank(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    blank.fill(Qt::transparent);
    return blank;
  }
  QImage image = source;
  // A source of 512 pixels for a placeholder of 128 gets the ratio 4 and so measures 128 points.
  // The longer edge decides, so an oblong source fits inside and keeps its proportions.
  image.setDevicePixelRatio(double(std::max(source.width(), source.height())) / pixels);
  return image;
}

}  // namespace

IconCache::IconCache(int capacity) : IconCache(capacity, applicationIconAt) {}

IconCache::IconCache(int capacity, WorkspaceIcon workspaceIcon)
    : capacity_(std::max(capacity, kMinimumCapacity)),
      queue_(std::make_unique<kit::DispatchQueue>(kQueueLabel, kit::DispatchQueue::Kind::Serial,
                                                  kit::QualityOfService::UserInitiated)),
      workspaceIcon_(std::move(workspaceIcon)) {}

IconCache::~IconCache() = default;

IconCache& IconCache::shared() {
  // Allocated and never deleted, so queued raster work can still use the cache while the program
  // exits. The same holds for the two statics below.
  static auto* cache = new IconCache(400);
  return *cache;
}

IconCache& IconCache::sizedIcons() {
  static auto* cache = new IconCache(512);
  return *cache;
}

kit::DispatchQueue& IconCache::rasterQueue() {
  static auto* queue = new kit::DispatchQueue(QStringLiteral("com.tilefold.iconcache.raster"),
                                              kit::DispatchQueue::Kind::Serial, kit::QualityOfService::UserInitiated);
  return *queue;
}

std::optional<QImage> IconCache::lookup(const QString& key) {
  std::lock_guard lock(mutex_);
  const auto found = dict_.find(key);
  if (found == dict_.end()) return std::nullopt;
  // Moves the node to the front as the most recently used. Splicing keeps list iterators valid, so
  // the one stored in the map needs no update. A lookup therefore changes the order and needs the
  // lock like a write.
  order_.splice(order_.begin(), order_, found->second);
  return found->second->image;
}

std::optional<QImage> IconCache::lookup(const QString& key, const QImage& source) {
  std::lock_guard lock(mutex_);
  const auto found = dict_.find(key);
  // The bitmap counts only if it was made from this very image. When an app's icon is replaced
  // under the same path, the cache key differs, the lookup misses and the new bitmap later
  // overwrites the old one.
  if (found == dict_.end() || found->second->source != source.cacheKey()) return std::nullopt;
  order_.splice(order_.begin(), order_, found->second);
  return found->second->image;
}

void IconCache::store(const QString& key, const QImage& image, const QImage& source) {
  const qint64 sourceKey = source.isNull() ? 0 : source.cacheKey();
  std::lock_guard lock(mutex_);
  if (const auto found = dict_.find(key); found != dict_.end()) {
    found->second->image = image;
    found->second->source = sourceKey;
    order_.splice(order_.begin(), order_, found->second);
    return;
  }
  order_.push_front(Node{key, image, sourceKey});
  dict_.emplace(key, order_.begin());
  // One insertion adds at most one entry, so dropping one is enough. The map entry goes first,
  // because its key is read from the node that `pop_back` destroys.
  if (int(dict_.size()) > capacity_) {
    dict_.erase(order_.back().key);
    order_.pop_back();
  }
}

void IconCache::removeAll() {
  std::lock_guard lock(mutex_);
  dict_.clear();
  order_.clear();
}

void IconCache::pruneKeys(const QString& path) {
  std::lock_guard lock(mutex_);
  // With the '#', pruning "/a/Map" removes "/a/Map#64" but leaves "/a/Maps#64".
  const QString sizedPrefix = path + QLatin1Char('#');
  for (auto it = order_.begin(); it != order_.end();) {
    if (it->key == path || it->key.startsWith(sizedPrefix)) {
      dict_.erase(it->key);
      it = order_.erase(it);
    } else {
      ++it;
    }
  }
}

QStringList IconCache::keysByRecency() const {
  std::lock_guard lock(mutex_);
  QStringList keys;
  for (const Node& node : order_) keys << node.key;
  return keys;
}

std::optional<QImage> IconCache::cachedIcon(const QString& key) {
  return lookup(key);
}

void IconCache::setLiveIcon(LiveIcon liveIcon) {
  std::lock_guard lock(mutex_);
  liveIcon_ = std::move(liveIcon);
}

QImage IconCache::icon(const QString& path, const std::optional<QString>& bundleIdentifier) {
  LiveIcon live;
  {
    std::lock_guard lock(mutex_);
    // The callback is copied under the lock and called after its release: it may take long, and if
    // it used this cache while the mutex was held it would deadlock.
    live = liveIcon_;
  }
  if (live) {
    // A live image wins over a cached one and replaces it, so the cached copy serves only when the
    // callback has none to offer.
    if (const auto image = live(path, bundleIdentifier)) {
      store(path, *image);
      return *image;
    }
  }
  if (auto hit = cachedIcon(path)) return *hit;
  const int pixels = recordIconPixels();
  // Loading runs without the lock, so two threads that miss together may both load the icon; the
  // later store stays.
  const QImage image = workspaceIcon_(path, pixels, drawnPixels(pixels));
  store(path, image);
  return image;
}

QImage IconCache::sizedIcon(const QString& path, const QImage& source, double pointSize) {
  const int px = pixelSize(pointSize);
  // An empty path has no key to store under, so it gets a placeholder and no work is queued.
  if (!path.isEmpty()) {
    if (auto hit = lookup(sizedKey(path, px), source)) return *hit;
    prefetchSizedIcons({Item{path, source}}, px);
  }
  return placeholder(source, px);
}

QImage IconCache::sizedIconOrSource(const QString& path, const QImage& source, double pointSize) {
  const int px = pixelSize(pointSize);
  if (auto hit = lookup(sizedKey(path, px), source)) return *hit;
  prefetchSizedIcons({Item{path, source}}, px);
  // Unlike `sizedIcon`, the source comes back at its own size, so the caller has to scale it when
  // drawing.
  return source;
}

// Takes pixels, not points; callers convert with `pixelSize` first. Items already cached for the
// same source are dropped on the calling thread, and if none remain the queue is not touched.
void IconCache::prefetchSizedIcons(const QList<Item>& items, int px, std::function<void(const QImage&)> prepare) {
  QList<Item> missing;
  for (const Item& item : items) {
    if (!lookup(sizedKey(item.first, px), item.second)) missing << item;
  }
  if (missing.isEmpty()) return;
  // The task holds `this`, so a cache that prefetches must outlive its queued work. The images are
  // held by value and outlive the caller's list.
  rasterQueue().async([this, missing = std::move(missing), px, prepare = std::move(prepare)] {
    for (const Item& item : missing) {
      const QString key = sizedKey(item.first, px);
      if (lookup(key, item.second)) continue;  // an earlier task made it
      const QImage& source = item.second;
      // Icons are decoded at the size tiles draw them: drawing such a source again would copy it.
      const bool drawn = source.width() == px && source.height() == px &&
                         source.format() == QImage::Format_ARGB32_Premultiplied && source.devicePixelRatio() == 1.0;
      const auto bitmap = drawn ? std::optional<QImage>(source) : rasterize(source, px);
      if (!bitmap) continue;
      if (!drawn) gRasterized.fetch_add(1, std::memory_order_relaxed);
      // Runs on the raster queue and before the store, so by the time a lookup finds a bitmap made
      // here, `prepare` has finished with it.
      if (prepare) prepare(*bitmap);
      store(key, *bitmap, source);
    }
  });
}

int IconCache::pixelSize(double pointSize) { return pixelSize(pointSize, mainScreenScale()); }

int IconCache::pixelSize(double pointSize, double scale) {
  // At scale 2, a tile of 64 points gives 2 × 64 × 1.3 = 166.4, so 166 pixels. NaN and the limits
  // are handled before the cast, because converting a double outside the range of int is
  // undefined; infinity ends at 4096.
  const double raw = std::round(scale * pointSize * kBitmapRoom);  // halves away from zero
  if (std::isnan(raw) || raw < kMinimumPixels) return kMinimumPixels;
  if (raw > kMaximumPixels) return kMaximumPixels;
  return int(raw);
}

QString IconCache::sizedKey(const QString& path, int px) { return path + QLatin1Char('#') + QString::number(px); }

std::optional<QImage> IconCache::rasterize(const QImage& image, int px) {
  if (px <= 0) return std::nullopt;
  QImage bitmap(px, px, QImage::Format_ARGB32_Premultiplied);
  if (bitmap.isNull()) return std::nullopt;
  bitmap.fill(Qt::transparent);
  QPainter painter;
  if (!painter.begin(&bitmap)) return std::nullopt;
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  // Stretches the whole source over the square, so an oblong image is distorted here, unlike in
  // the placeholder.
  painter.drawImage(QRectF(0, 0, px, px), image, QRectF(image.rect()));
  painter.end();
  return bitmap;
}

quint64 IconCache::rasterizedCount() { return gRasterized.load(std::memory_order_relaxed); }

void IconCache::pruneSharedCaches(const QString& path) {
  shared().pruneKeys(path);
  sizedIcons().pruneKeys(path);
}

int IconCache::drawnPixels(int pixelSize) {
  // The largest drawn edge whose bitmap rounds to this size.
  return std::clamp(int(std::ceil((pixelSize + 0.5) / kBitmapRoom)), 1, pixelSize);
}

int IconCache::recordIconPixels() { return gRecordIconPixels.load(std::memory_order_relaxed); }

void IconCache::setRecordIconPixels(int pixels) {
  gRecordIconPixels.store(std::max(pixels, kMinimumPixels), std::memory_order_relaxed);
}

bool IconCache::growRecordIconPixels(int pixels) {
  int current = recordIconPixels();
  // A failed exchange reloads `current`, so the loop ends as soon as another thread has set a size
  // at least this large; the value is never lowered here, though `setRecordIconPixels` can lower
  // it. Only the call that raises it empties the caches, whose icons were loaded for the smaller
  // size.
  while (pixels > current) {
    if (gRecordIconPixels.compare_exchange_weak(current, pixels, std::memory_order_relaxed)) {
      shared().removeAll();
      sizedIcons().removeAll();
      return true;
    }
  }
  return false;
}

namespace {

// The pixels of the main grid's tiles on the main screen, before there is a grid: its layout at
// the size of a full-screen window there. A compact window is at most as wide as the screen, and
// its tiles no larger.
std::optional<int> expectedTilePixels() {
  // Without a backend or a main screen there is no estimate, and the record size stays as it was.
  if (!kit::hasBackend()) return std::nullopt;
  const auto screen = kit::backend().screens().mainScreen();
  if (!screen) return std::nullopt;
  const QRectF frame = fullScreenWindowFrame(*screen);
  const LayoutInfo layout = GridLayout::layoutInfo(GridLayoutSettings::from(SettingsManager::shared()),
                                                   GridLayout::kMainGridColumns, true, frame.width(), frame.height());
  return IconCache::pixelSize(layout.iconSize);
}

}  // namespace

RecordImageSources iconCacheImageSources() {
  if (const auto pixels = expectedTilePixels()) IconCache::setRecordIconPixels(*pixels);
  RecordImageSources sources;
  sources.icon = [](const QString& path, const std::optional<QString>& bundleIdentifier) {
    // Folder tiles draw their own composition; they have no icon of a path.
    return path.startsWith(QLatin1String("folder_")) ? QImage() : IconCache::shared().icon(path, bundleIdentifier);
  };
  return sources;
}

bool prefersLightIconVariant() {
  const BackgroundStyle style = SettingsManager::shared().backgroundStyle();
  // Of the background styles, only the two transparent ones can use the light variant, and then
  // only while the desktop does not prefer dark.
  if (style != BackgroundStyle::transparentWhite && style != BackgroundStyle::transparentBlack) return false;
  return !kit::desktopPrefersDark();
}

bool usesLiquidGlassFolderIconVariant() { return usesLiquidGlassFolderIconVariant(SettingsManager::shared()); }

bool usesLiquidGlassFolderIconVariant(const SettingsManager& settings) {
  return kit::backend().systemInfo().compatibilityVersion >= kit::OperatingSystemVersion{26, 0, 0} &&
         settings.backgroundStyle() == BackgroundStyle::realLiquidGlass && !settings.compactMode() &&
         settings.liquidGlassFolderIcons();
}

// When the variant is not wanted or not preferred, `image` passes through untouched. Otherwise it
// is ignored: an empty tile gets a transparent square of the tile's size, other tiles a bitmap of
// `app.icon`, which on the first call may still be the placeholder.
QImage rasterizedTileIcon(const QImage& image, const AppInfo& app, bool wanted, double pointSize) {
  if (!wanted || !prefersLightIconVariant()) return image;
  if (app.isEmptyIcon) {
    return IconCache::sizedIcons().sizedIcon(QString(), QImage(), pointSize);
  }
  return IconCache::sizedIcons().sizedIcon(app.path, app.icon, pointSize);
}
