#pragma once
// Application icons kept in memory: the workspace is asked for an application's icon once, and
// every icon is rasterised off the main thread at the pixel size in which tiles draw it. Two
// shared least-recently-used caches; a tile never waits for a bitmap, it draws a placeholder
// until the bitmap exists.

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>

namespace kit {
class DispatchQueue;
}
struct AppInfo;
struct RecordImageSources;
class SettingsManager;

class IconCache {
 public:
  using Item = std::pair<QString, QImage>;  // an application's path and its source icon
  // The workspace's icon of the file at a path, decoded at `pixels` for tiles that draw it
  // `drawn` pixels wide.
  using WorkspaceIcon = std::function<QImage(const QString& path, int pixels, int drawn)>;
  // A live icon that stands in for the workspace's (the Calendar's while that setting is on), or
  // none. Called from any thread.
  using LiveIcon = std::function<std::optional<QImage>(const QString& path, const std::optional<QString>& bundleIdentifier)>;

  // The capacity is never below 50. Icons come from the bundles' icon files.
  explicit IconCache(int capacity);
  IconCache(int capacity, WorkspaceIcon workspaceIcon);
  ~IconCache();
  IconCache(const IconCache&) = delete;
  IconCache& operator=(const IconCache&) = delete;

  // The icon of each application by path (400 entries).
  static IconCache& shared();
  // Bitmaps of icons at a pixel size, keyed "path#px" (512 entries).
  static IconCache& sizedIcons();
  // The one serial queue that rasterises for the sized cache.
  static kit::DispatchQueue& rasterQueue();

  int capacity() const { return capacity_; }
  kit::DispatchQueue& queue() { return *queue_; }
  // Installed once by the composition root, before icons are asked for.
  void setLiveIcon(LiveIcon liveIcon);

  // --- Primitives. Each is one serialised step on the cache, callable from any thread and from
  // work of `queue()`. The serial queue stays for callers that group steps on it; the steps take
  // the cache's lock on the caller's own thread, because a hop to a queue thread costs more per
  // lookup than a page of tiles can afford.
  // A hit becomes the most recently used entry.
  std::optional<QImage> lookup(const QString& key);
  // Only an entry made from `source` (an entry made from an earlier icon of the same path misses).
  std::optional<QImage> lookup(const QString& key, const QImage& source);
  // Replaces an existing key's image without evicting; a new key may evict the least recent one.
  // `source` is the image the entry was made from, when it was made from one.
  void store(const QString& key, const QImage& image, const QImage& source = QImage());
  void removeAll();
  // Drops the entry of `path` and every "path#..." entry.
  void pruneKeys(const QString& path);
  // Keys from the most to the least recently used.
  QStringList keysByRecency() const;

  // --- Entry points, callable from any thread.
  std::optional<QImage> cachedIcon(const QString& key);
  // The icon of an application (the live icon first, when there is one), decoded at
  // recordIconPixels().
  QImage icon(const QString& path, const std::optional<QString>& bundleIdentifier);
  // The bitmap of `source` at `pointSize`; until it exists a placeholder of the same size in
  // points that draws the source. An empty path is never cached.
  QImage sizedIcon(const QString& path, const QImage& source, double pointSize);
  // Like sizedIcon, but a miss gives the source itself.
  QImage sizedIconOrSource(const QString& path, const QImage& source, double pointSize);
  // Schedules the rasterisation of every item not cached yet, without waiting; a source that
  // already is a square bitmap of that size is stored as it is. `prepare` sees each new bitmap on
  // the raster queue before it is stored (to derive pictures from it there).
  void prefetchSizedIcons(const QList<Item>& items, int pixelSize,
                          std::function<void(const QImage& bitmap)> prepare = {});

  // The pixel size of a bitmap drawn at `pointSize` on the main screen: round(scale × p × 1.3),
  // at least 16.
  static int pixelSize(double pointSize);
  static int pixelSize(double pointSize, double scale);
  static QString sizedKey(const QString& path, int pixelSize);
  // Draws `image` into a square bitmap of `pixelSize` pixels; none when it cannot be made.
  static std::optional<QImage> rasterize(const QImage& image, int pixelSize);
  // Bitmaps the raster queue has drawn in this run; lets diagnostics see repeated work.
  static quint64 rasterizedCount();

  // Drops a path's entries from both shared caches (the catalogue does it before it rebuilds
  // an application's record).
  static void pruneSharedCaches(const QString& path);

  // The edge in pixels the icons of the records are decoded at: the size tiles draw them at, so
  // that each icon is decoded once and not scaled again. The grid keeps it current; until then
  // (and without a grid) the catalogue's own default.
  static int recordIconPixels();
  static void setRecordIconPixels(int pixels);
  // The edge a tile draws an icon at whose bitmap is `pixelSize` wide (the bitmap has room
  // beyond it): an icon file's image at least this large serves the tile.
  static int drawnPixels(int pixelSize);
  // Tiles now draw icons `pixels` wide. When that is larger than the records' icons were decoded
  // at, the size grows, both shared caches forget their icons and the answer is true: the
  // records must be read again, or their icons stay blurry. A smaller size changes nothing.
  static bool growRecordIconPixels(int pixels);

 private:
  struct Node {
    QString key;
    QImage image;
    qint64 source = 0;  // the cache key of the image it was made from, 0 for none
  };

  int capacity_;
  std::list<Node> order_;  // head first
  std::unordered_map<QString, std::list<Node>::iterator> dict_;
  std::unique_ptr<kit::DispatchQueue> queue_;
  WorkspaceIcon workspaceIcon_;
  LiveIcon liveIcon_;  // under the lock
  mutable std::mutex mutex_;
};

// Icons of tile and folder records from the shared icon cache, decoded at the size the main
// grid's tiles will draw on the main screen under the current settings; no folder background.
RecordImageSources iconCacheImageSources();

// --- Which icon variant a tile shows (main thread).
bool prefersLightIconVariant();
// The glass folder face: the glass background style with its folder icons, outside compact mode.
bool usesLiquidGlassFolderIconVariant();
bool usesLiquidGlassFolderIconVariant(const SettingsManager& settings);
QImage rasterizedTileIcon(const QImage& image, const AppInfo& app, bool wanted, double pointSize);
