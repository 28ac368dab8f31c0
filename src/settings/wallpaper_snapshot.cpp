#include "settings/wallpaper_snapshot.h"

#include "kit/backend.h"

#include <QColorSpace>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QSaveFile>
#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// The record's dates count seconds from this moment, as the platform's own date encoding does.
constexpr qint64 referenceDateMSecsSinceEpoch = 978307200000;  // 2001-01-01T00:00:00Z

const QLatin1String urlKey{"url"};
const QLatin1String fileSizeKey{"fileSize"};
const QLatin1String modificationDateKey{"modificationDate"};
const QLatin1String maxPixelSizeKey{"maxPixelSize"};

std::optional<qint64> integerMember(const QJsonObject& object, QLatin1String key) {
  const QJsonValue value = object.value(key);
  if (!value.isDouble()) return std::nullopt;
  const qint64 n = value.toInteger(LLONG_MIN);
  if (n == LLONG_MIN) return std::nullopt;  // not a whole number
  return n;
}

}  // namespace

QByteArray encodeWallpaperSourceFingerprint(const WallpaperSourceFingerprint& fingerprint) {
  QJsonObject object{
      {urlKey, fingerprint.url.toString(QUrl::FullyEncoded)},
      {fileSizeKey, fingerprint.fileSize},
      {maxPixelSizeKey, fingerprint.maxPixelSize},
  };
  if (fingerprint.modificationDate) {
    const qint64 ms = fingerprint.modificationDate->toMSecsSinceEpoch() - referenceDateMSecsSinceEpoch;
    object.insert(modificationDateKey, static_cast<double>(ms) / 1000.0);
  }
  return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<WallpaperSourceFingerprint> decodeWallpaperSourceFingerprint(const QByteArray& data) {
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(data, &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
  const QJsonObject object = document.object();

  const QJsonValue url = object.value(urlKey);
  const std::optional<qint64> fileSize = integerMember(object, fileSizeKey);
  const std::optional<qint64> maxPixelSize = integerMember(object, maxPixelSizeKey);
  if (!url.isString() || !fileSize || !maxPixelSize || *maxPixelSize < INT_MIN || *maxPixelSize > INT_MAX) {
    return std::nullopt;
  }
  WallpaperSourceFingerprint fingerprint;
  fingerprint.url = QUrl(url.toString());
  fingerprint.fileSize = *fileSize;
  fingerprint.maxPixelSize = static_cast<int>(*maxPixelSize);
  if (object.contains(modificationDateKey)) {
    const QJsonValue date = object.value(modificationDateKey);
    if (!date.isDouble() || !std::isfinite(date.toDouble())) return std::nullopt;
    const qint64 ms = std::llround(date.toDouble() * 1000.0) + referenceDateMSecsSinceEpoch;
    fingerprint.modificationDate = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
  }
  return fingerprint;
}

QString userWallpaperSnapshotFileName(int screenNumber) {
  return QStringLiteral("UserWallpaperSnapshot-") + QString::number(screenNumber) + QStringLiteral(".jpg");
}

QString wallpaperSnapshotPath(const QString& fileName) {
  return kit::paths().applicationSupport + QLatin1Char('/') + fileName;
}

QString wallpaperSnapshotSourceKey(const QString& snapshotPath) {
  return wallpaperSnapshotSourceKeyPrefix + QFileInfo(snapshotPath).fileName();
}

int wallpaperSnapshotMaxPixelSize(const kit::ScreenInfo& screen) {
  const double longer = std::max(screen.frame.width(), screen.frame.height());
  return std::max(256, static_cast<int>(std::ceil(longer)));
}

QImage downsampledImage(const QString& path, int maxPixelSize) {
  if (maxPixelSize < 1) return {};
  QImageReader reader(path);
  reader.setAutoTransform(true);
  // The scaled size is applied before the orientation, so it is taken from the stored size; the
  // JPEG decoder then decodes at the reduced size instead of decoding in full and shrinking.
  const QSize stored = reader.size();
  const int storedLonger = std::max(stored.width(), stored.height());
  if (stored.isValid() && storedLonger > maxPixelSize) {
    const double scale = static_cast<double>(maxPixelSize) / storedLonger;
    reader.setScaledSize(QSize(std::max(1, static_cast<int>(std::lround(stored.width() * scale))),
                               std::max(1, static_cast<int>(std::lround(stored.height() * scale)))));
  }
  QImage image = reader.read();
  if (image.isNull()) return {};
  // Formats that cannot tell their size ahead of decoding are shrunk afterwards.
  if (std::max(image.width(), image.height()) > maxPixelSize) {
    image = image.scaled(maxPixelSize, maxPixelSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  }
  return image;
}

bool isSnapshotUpToDate(const QString& snapshotPath, const QString& sourcePath) {
  const QFileInfo snapshot(snapshotPath);
  if (!snapshot.exists()) return false;
  const QDateTime snapshotDate = snapshot.lastModified();
  if (!snapshotDate.isValid()) return false;
  // QFileInfo reads through symbolic links, so a linked source is compared by its target.
  const QFileInfo source(sourcePath);
  if (!source.exists()) return true;
  const QDateTime sourceDate = source.lastModified();
  if (!sourceDate.isValid()) return true;
  return snapshotDate >= sourceDate;
}

void storeWallpaperSourceFingerprint(const std::optional<WallpaperSourceFingerprint>& fingerprint,
                                     const QString& snapshotPath) {
  kit::UserDefaults& defaults = kit::standardUserDefaults();
  const QString key = wallpaperSnapshotSourceKey(snapshotPath);
  const QByteArray data = fingerprint ? encodeWallpaperSourceFingerprint(*fingerprint) : QByteArray();
  if (data.isEmpty()) {
    defaults.remove(key);
  } else {
    defaults.set(key, data);
  }
}

QImage opaqueSnapshotImage(const QImage& image) {
  if (image.isNull() || !image.hasAlphaChannel()) return image;
  // Grey, alpha-only and indexed images go to the encoder as they are. An untagged image counts
  // as sRGB, and every colour space this Qt version can tag an image with is an RGB one.
  if (image.pixelFormat().colorModel() != QPixelFormat::RGB) return image;
  QImage opaque(image.size(), QImage::Format_RGB32);
  if (opaque.isNull()) return image;
  // Transparent areas come out black, as on a cleared bitmap.
  opaque.fill(Qt::black);
  opaque.setColorSpace(image.colorSpace());
  QPainter painter(&opaque);
  painter.drawImage(QRect(QPoint(0, 0), image.size()), image);
  painter.end();
  return opaque;
}

void writeWallpaperSnapshot(const QImage& image, const QString& snapshotPath,
                            const std::optional<WallpaperSourceFingerprint>& fingerprint) {
  QSaveFile file(snapshotPath);
  if (!file.open(QIODevice::WriteOnly)) {
    storeWallpaperSourceFingerprint(std::nullopt, snapshotPath);
    return;
  }
  QImageWriter writer(&file, "jpeg");
  writer.setQuality(90);
  const bool written = writer.write(opaqueSnapshotImage(image)) && file.commit();
  // The stored fingerprint always describes the file that was last written successfully.
  storeWallpaperSourceFingerprint(written ? fingerprint : std::nullopt, snapshotPath);
}

std::optional<QString> bundledDefaultWallpaperURL() {
  const QString bundlePath = kit::backend().mainBundle().bundlePath;
  if (bundlePath.isEmpty()) return std::nullopt;
  const QString path = bundlePath + QStringLiteral("/Resources/Mavericks_Wave.jpg");
  if (!QFileInfo(path).isFile()) return std::nullopt;
  return path;
}

void prepareWallpaperSnapshotsAtStart(const WallpaperStartupHooks& hooks) {
  const auto run = [hooks] {
    if (hooks.prepareWallpaperSnapshotsIfNeeded) hooks.prepareWallpaperSnapshotsIfNeeded();
    if (hooks.primeCustomPictureImage) hooks.primeCustomPictureImage();
  };
  kit::MainQueue& queue = kit::mainQueue();
  if (queue.isMainThread()) {
    run();
  } else {
    queue.async(run);
  }
}
