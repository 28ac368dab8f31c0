/*
 * Stores a rendered stage as one file and reads it back: a token line, a rectangle line, then the
 * compressed pixels. writeDiskCache encodes and writes on a background queue, while loadDiskCache
 * reads and decodes on the caller's thread. Both sides must agree on the token and on a fixed
 * pixel layout of 1024 unpadded RGBA rows. A mismatch on reading gives an empty result, which a
 * caller treats like a missing file. makeCanvas supplies blank canvases in that same pixel format.
 */
#include "status/calendar_icon_cache_file.h"

#include "kit/atomic_file.h"
#include "kit/backend.h"
#include "kit/dispatch_queue.h"
#include "kit/image_memory.h"
#include "kit/main_bundle.h"
#include "kit/paths.h"
#include "kit/pending_writes.h"
#include "kit/system_info.h"
#include "status/lzfse.h"

#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <cstring>

namespace calendar_icon {

namespace {
constexpr qsizetype kBytesPerRow = qsizetype(kCanvasSize) * 4;
// 4096 bytes a row times 1024 rows, 4194304 bytes in all; the decoder must produce exactly this
// many.
constexpr qsizetype kPayloadBytes = kBytesPerRow * kCanvasSize;
}  // namespace

QImage makeCanvas(int pixels) {
  QImage canvas(pixels, pixels, QImage::Format_RGBA8888_Premultiplied);
  canvas.fill(Qt::transparent);
  return canvas;
}

// The parts are joined into one string that is compared whole, so a change in a single part is
// enough to reject the stored file. The time stays empty when the executable is unknown or does
// not exist.
QString diskCacheToken(const QString& dayToken, bool styled) {
  const kit::MainBundle& bundle = kit::backend().mainBundle();
  QString executableTime;
  if (!bundle.executablePath.isEmpty()) {
    const QFileInfo info(bundle.executablePath);
    if (info.exists()) executableTime = QString::number(info.lastModified().toSecsSinceEpoch());
  }
  return QStringList{dayToken, styled ? QStringLiteral("docktile") : QStringLiteral("own"),
                     kit::backend().systemInfo().versionDescription, bundle.infoString(QStringLiteral("CFBundleVersion")),
                     executableTime}
      .join(u'|');
}

QString diskCacheURL() {
  const QString caches = kit::paths().caches;
  if (caches.isEmpty()) return {};
  QString folder = kit::backend().mainBundle().bundleIdentifier();
  if (folder.isEmpty()) folder = QStringLiteral("Tilefold");
  // absolutePath gives the parent of `caches`, so the file goes into a folder beside it: "/a/b"
  // with folder "c" gives "/a/c/CalendarLiveIcon.bin".
  return QFileInfo(caches).absolutePath() + u'/' + folder + QStringLiteral("/CalendarLiveIcon.bin");
}

QString shortestDecimal(double value) {
  QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
  // 824 becomes "824.0" while 62.5 stays as it is; text with an exponent and non-finite values get
  // no suffix.
  if (std::isfinite(value) && !text.contains(u'.') && !text.contains(u'e')) text += QStringLiteral(".0");
  return text;
}

QByteArray tileRectLine(const std::optional<QRectF>& rect) {
  if (!rect) return QByteArrayLiteral("-");
  // The order is x, y, width, height, as decodeCacheFile reads them: a full canvas gives "0.0 0.0
  // 1024.0 1024.0".
  return QStringList{shortestDecimal(rect->x()), shortestDecimal(rect->y()), shortestDecimal(rect->width()),
                     shortestDecimal(rect->height())}
      .join(u' ')
      .toUtf8();
}

std::optional<QByteArray> encodeCacheFile(const Stage& stage, const QString& token) {
  if (stage.bitmap.width() != kCanvasSize || stage.bitmap.height() != kCanvasSize) return std::nullopt;
  const QImage pixels = stage.bitmap.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
  QByteArray raw(kPayloadBytes, Qt::Uninitialized);
  // Copied row by row, since the rows of a QImage may carry padding that the payload must not
  // contain.
  for (int y = 0; y < kCanvasSize; ++y) std::memcpy(raw.data() + y * kBytesPerRow, pixels.constScanLine(y), kBytesPerRow);
  QByteArray file = token.toUtf8() + '\n' + tileRectLine(stage.tileRect) + '\n';
  file += lzfse::encode(raw);
  return file;
}

std::optional<Stage> decodeCacheFile(const QByteArray& bytes, const QString& token) {
  const QByteArray header = token.toUtf8() + '\n';
  if (bytes.size() <= header.size() || !bytes.startsWith(header)) return std::nullopt;
  // The search starts behind the token. The first newline there ends the rectangle line; later
  // ones belong to the compressed bytes.
  const qsizetype lineEnd = bytes.indexOf('\n', header.size());
  if (lineEnd < 0) return std::nullopt;
  const QByteArray line = bytes.mid(header.size(), lineEnd - header.size());
  // Invalid bytes turn into replacement characters here, so encoding the text again no longer
  // gives the same line.
  const QString text = QString::fromUtf8(line);
  if (text.toUtf8() != line) return std::nullopt;  // not valid UTF-8
  Stage stage;
  if (text != QStringLiteral("-")) {
    QList<double> numbers;
    for (const QString& piece : text.split(u' ', Qt::SkipEmptyParts)) {
      bool ok = false;
      const double v = piece.toDouble(&ok);
      // Pieces that are not numbers are skipped, and the count of four below decides. Infinity and
      // NaN do parse as numbers, so they are rejected separately.
      if (!ok) continue;
      if (!std::isfinite(v)) return std::nullopt;
      numbers << v;
    }
    if (numbers.size() != 4) return std::nullopt;
    stage.tileRect = QRectF(numbers[0], numbers[1], numbers[2], numbers[3]);
  }
  // The payload's rows are the bitmap's rows without padding: decoded straight into its pixels.
  stage.bitmap = kit::largeImage(QSize(kCanvasSize, kCanvasSize), QImage::Format_RGBA8888_Premultiplied);
  // The decoder writes one unbroken run of bytes, so a bitmap with padded rows would come out
  // skewed.
  if (stage.bitmap.isNull() || stage.bitmap.bytesPerLine() != kBytesPerRow) return std::nullopt;
  const auto decoded = lzfse::decodeInto(QByteArrayView(bytes).sliced(lineEnd + 1),
                                         reinterpret_cast<char*>(stage.bitmap.bits()), kPayloadBytes);
  // A payload of another length leaves the bitmap incomplete, so the whole stage is dropped.
  if (decoded != kPayloadBytes) return std::nullopt;
  return stage;
}

std::optional<Stage> loadDiskCache(const QString& token) {
  const QString location = diskCacheURL();
  if (location.isEmpty()) return std::nullopt;
  QFile file(location);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return decodeCacheFile(file.readAll(), token);
}

void writeDiskCache(const Stage& stage, const QString& token) {
  const QString location = diskCacheURL();
  if (location.isEmpty() || stage.bitmap.isNull()) return;
  // The job owns its copies: the bitmap is shared copy-on-write and never changed after this.
  kit::DispatchQueue::global(kit::QualityOfService::Utility).async(kit::backend().pendingWrites().track([stage, token, location] {
    const auto bytes = encodeCacheFile(stage, token);
    // A bitmap of the wrong size writes nothing, and a file already there stays.
    if (!bytes) return;
    // A cache that cannot be written is drawn again next time.
    kit::writeFileAtomically(location, *bytes);
  }));
}

}  // namespace calendar_icon
