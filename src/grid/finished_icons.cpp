#include "grid/finished_icons.h"

#include "grid/icon_cache.h"
#include "grid/icon_press_tracking.h"
#include "kit/backend.h"
#include "kit/main_queue.h"

#include <QPainter>
#include <cmath>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <tuple>
#include <vector>

namespace {

// The coverage of the rounded icon shape at a pixel size (255 inside, 0 outside, antialiased
// at the edge), made once per size and radius.
QImage roundedMask(int pixels, double radius) {
  // Asked for on the main thread and on the raster queue alike.
  static std::mutex mutex;
  static std::map<std::pair<int, qint64>, QImage> masks;
  const std::pair<int, qint64> key{pixels, qint64(std::llround(radius * 1000))};
  std::lock_guard lock(mutex);
  auto it = masks.find(key);
  if (it != masks.end()) return it->second;
  if (masks.size() > 32) masks.clear();
  QImage mask(pixels, pixels, QImage::Format_Alpha8);
  mask.fill(0);
  QPainter painter(&mask);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::black);
  painter.drawRoundedRect(QRectF(0, 0, pixels, pixels), radius, radius);
  painter.end();
  return masks.emplace(key, mask).first->second;
}

// Premultiplied pixel times a coverage of 0 ... 255.
inline QRgb scaled(QRgb p, uint a) {
  uint t = (p & 0xff00ff) * a;
  t = ((t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
  uint u = ((p >> 8) & 0xff00ff) * a;
  u = (u + ((u >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
  return u | t;
}

void applyMask(QImage& image, const QImage& mask) {
  const int n = std::min(image.width(), mask.width());
  for (int y = 0; y < std::min(image.height(), mask.height()); ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    const uchar* coverage = mask.constScanLine(y);
    for (int x = 0; x < n; ++x) {
      const uint a = coverage[x];
      if (a != 255) row[x] = a ? scaled(row[x], a) : 0;
    }
  }
}

// Samples `source` aspect-fit into a square of `pixels`, without filtering (a placeholder).
QImage sampledSquare(const QImage& source, int pixels) {
  QImage out(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
  // No picture for a tile without a size yet (or one too large to make).
  if (out.isNull()) return out;
  if (source.isNull()) {
    out.fill(Qt::transparent);
    return out;
  }
  const QImage src = source.format() == QImage::Format_ARGB32_Premultiplied
                         ? source
                         : source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const QSizeF fit = QSizeF(src.size()).scaled(QSizeF(pixels, pixels), Qt::KeepAspectRatio);
  const int w = std::max(1, int(fit.width())), h = std::max(1, int(fit.height()));
  if (w != pixels || h != pixels) out.fill(Qt::transparent);
  const int x0 = (pixels - w) / 2, y0 = (pixels - h) / 2;
  std::vector<int> columns(static_cast<size_t>(w));
  for (int x = 0; x < w; ++x) columns[size_t(x)] = std::min(src.width() - 1, x * src.width() / w);
  uchar* bits = out.bits();
  const qsizetype stride = out.bytesPerLine();
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(src.constScanLine(std::min(src.height() - 1, y * src.height() / h)));
    auto* dst = reinterpret_cast<QRgb*>(bits + (y0 + y) * stride) + x0;
    for (int x = 0; x < w; ++x) dst[x] = row[columns[size_t(x)]];
  }
  return out;
}

// The finished pictures, most recent first, shared by every tile. Tiles ask on the main thread;
// the raster queue adds the pictures of the bitmaps it makes, so a page's tiles find them ready.
class FinishedIcons {
 public:
  struct Key {
    qint64 source;
    int pixels;
    double radius;
    bool darkened;
    bool operator==(const Key&) const = default;
  };
  std::optional<QImage> find(const Key& key) {
    std::lock_guard lock(mutex_);
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->key == key) {
        if (it != entries_.begin()) entries_.splice(entries_.begin(), entries_, it);
        return entries_.front().image;
      }
    }
    return std::nullopt;
  }
  void add(const Key& key, const QImage& image) {
    std::lock_guard lock(mutex_);
    entries_.push_front({key, image});
    if (entries_.size() > kCapacity) entries_.pop_back();
  }
  static FinishedIcons& shared() {
    static auto* icons = new FinishedIcons;
    return *icons;
  }

 private:
  struct Entry {
    Key key;
    QImage image;
  };
  static constexpr size_t kCapacity = 600;
  std::mutex mutex_;
  std::list<Entry> entries_;
};

}  // namespace

QImage makeFinishedIcon(const QImage& source, int pixels, double radius, bool darkened, bool smooth) {
  QImage image;
  if (pixels < 1) return image;
  if (smooth) {
    image = QImage(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Aspect-fit, centred.
    const QSizeF size = QSizeF(source.size()).scaled(QSizeF(pixels, pixels), Qt::KeepAspectRatio);
    painter.drawImage(QRectF(QPointF((pixels - size.width()) / 2, (pixels - size.height()) / 2), size), source);
  } else {
    image = sampledSquare(source, pixels);
  }
  // The icon clip: only what the rounded square covers is kept.
  if (radius > 0) applyMask(image, roundedMask(pixels, radius));
  if (darkened) {
    IconPressDarkening darkening;
    darkening.isActive = true;
    darkening.style = IconPressDarkening::Style::multiply();
    image = darkening.applied(image);
  }
  return image;
}

QImage finishedIcon(const QImage& source, int pixels, double radius, bool darkened) {
  if (source.isNull() || pixels < 1) return source;
  const FinishedIcons::Key key{source.cacheKey(), pixels, radius, darkened};
  if (std::optional<QImage> hit = FinishedIcons::shared().find(key)) return *hit;
  const QImage image = makeFinishedIcon(source, pixels, radius, darkened, true);
  FinishedIcons::shared().add(key, image);
  return image;
}

// Sized bitmaps asked for in one turn of the main queue go to the raster queue together, which
// also finishes each new bitmap as the tiles that asked will draw it (cut, not darkened).
void requestSizedIcon(const QString& path, const QImage& source, int pixelSize, int pixels, double radius) {
  using Shape = std::tuple<int, int, double>;  // sized bitmap's pixels, the tile's pixels, the corner radius
  static std::map<Shape, QList<IconCache::Item>> pending;
  static bool scheduled = false;
  pending[{pixelSize, pixels, radius}].append({path, source});
  if (scheduled) return;
  scheduled = true;
  kit::mainQueue().async([] {
    scheduled = false;
    const std::map<Shape, QList<IconCache::Item>> batch = std::move(pending);
    pending.clear();
    for (const auto& [shape, items] : batch) {
      const int px = std::get<0>(shape);
      const int tilePixels = std::get<1>(shape);
      const double cornerRadius = std::get<2>(shape);
      IconCache::sizedIcons().prefetchSizedIcons(items, px, [tilePixels, cornerRadius](const QImage& bitmap) {
        FinishedIcons::shared().add({bitmap.cacheKey(), tilePixels, cornerRadius, false},
                                    makeFinishedIcon(bitmap, tilePixels, cornerRadius, false, true));
      });
    }
  });
}
