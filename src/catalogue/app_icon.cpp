#include "catalogue/app_icon.h"

#include "catalogue/app_bundle.h"
#include "catalogue/desktop_entry_apps.h"
#include "catalogue/plain_png.h"
#include "kit/image_memory.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QtEndian>
#include <map>
#include <mutex>

namespace {

// The format Qt is told a file of this suffix is in, so that it goes straight to that reader
// instead of asking every image plugin about the file; empty lets Qt look at the content.
QByteArray formatForSuffix(const QString& suffix) {
  static const QHash<QString, QByteArray> formats{
      {QStringLiteral("png"), "png"},   {QStringLiteral("svg"), "svg"},   {QStringLiteral("svgz"), "svgz"},
      {QStringLiteral("xpm"), "xpm"},   {QStringLiteral("jpg"), "jpeg"},  {QStringLiteral("jpeg"), "jpeg"},
      {QStringLiteral("icns"), "icns"}, {QStringLiteral("gif"), "gif"},   {QStringLiteral("bmp"), "bmp"}};
  return formats.value(suffix.toLower());
}

bool isScalable(const QByteArray& format) { return format == "svg" || format == "svgz"; }

// A reader of that format alone. Left to look at the content as well, Qt loads every image
// plugin (and the libraries behind them) to ask each about the file, even for a format it reads
// itself; a file that is not what its name says is read again by content (readIconFile).
void readOnlyAs(QImageReader& reader) { reader.setAutoDetectImageFormat(false); }

// Premultiplied, and scaled down once when larger than `pixels`. A large bitmap is decoded into
// an image of this thread that the next decode uses again: a fresh image of that size is a fresh
// mapping of memory, and faulting it in cost more than decoding. Only the small result is new.
QImage fitted(QImage& decoded, int pixels) {
  if (decoded.width() <= pixels && decoded.height() <= pixels) {
    QImage out = std::move(decoded);
    decoded = QImage();
    return std::move(out).convertToFormat(QImage::Format_ARGB32_Premultiplied);
  }
  const QImage::Format format = decoded.format();
  // In place: the smooth scaling works on premultiplied pixels and would copy them otherwise.
  decoded.convertTo(QImage::Format_ARGB32_Premultiplied);
  QImage out = decoded.scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                   .convertToFormat(QImage::Format_ARGB32_Premultiplied);
  // The next decode of that format then reuses the memory.
  if (decoded.format() != format) decoded.reinterpretAsFormat(format);
  return out;
}

// The reader's current image at most `pixels` wide and high.
QImage readCurrent(QImageReader& reader, int pixels) {
  if (isScalable(reader.format())) {
    QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) size = QSize(pixels, pixels);
    reader.setScaledSize(size.scaled(pixels, pixels, Qt::KeepAspectRatio));
    return reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
  }
  thread_local QImage scratch;
  if (!reader.read(&scratch) || scratch.isNull()) return {};
  return fitted(scratch, pixels);
}

// A PNG of the common kind, decoded without Qt's reader: one that needs no scaling straight into
// the memory the scan keeps its icons in (`compact` is then set), a larger one into memory of
// this thread that the next decode uses again, then scaled down once.
std::optional<QImage> readPlainPng(QByteArrayView bytes, int pixels, bool* compact) {
  thread_local std::vector<uchar> scratch;
  bool fits = false;
  auto image = decodePlainPng(bytes, [&](QSize size) {
    fits = size.width() <= pixels && size.height() <= pixels;
    if (fits) return kit::compactImage(size, QImage::Format_ARGB32_Premultiplied);
    scratch.resize(std::size_t(size.width()) * std::size_t(size.height()) * 4);
    return QImage(scratch.data(), size.width(), size.height(), qsizetype(size.width()) * 4,
                  QImage::Format_ARGB32_Premultiplied);
  });
  if (!image) return std::nullopt;
  if (fits) {
    *compact = true;
    return image;
  }
  return image->scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation)
      .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// A PNG file's bytes: the common kind directly, any other through Qt's reader.
QImage readPng(const QByteArray& bytes, int pixels, bool* compact) {
  if (auto image = readPlainPng(bytes, pixels, compact)) return *image;
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "png");
  readOnlyAs(reader);
  return readCurrent(reader, pixels);
}

// Of a file with several images (an icon file of several sizes), the smallest that is at least
// `drawn`, else the largest: every image is decoded, as such files do not say their sizes. An
// image Qt cannot decode is passed over in an ICNS file, which often holds kinds of image Qt
// does not read; in any other file it ends the walk with what was found before it: the file is
// damaged there, and a header can announce hundreds of images it does not hold, each a
// full-size allocation to find that out.
enum class UndecodedImage { Skip, EndsTheWalk };
QImage readEachImage(QImageReader& reader, int pixels, int drawn, UndecodedImage undecoded) {
  QImage best;
  do {
    QImage image = reader.read();
    if (image.isNull()) {
      if (undecoded == UndecodedImage::EndsTheWalk) break;
      continue;
    }
    const int edge = std::max(image.width(), image.height());
    const int bestEdge = std::max(best.width(), best.height());
    const bool better = best.isNull() || (bestEdge < drawn ? edge > bestEdge : (edge >= drawn && edge < bestEdge));
    if (better) best = image;
  } while (reader.jumpToNextImage());
  if (best.isNull()) return {};
  return fitted(best, pixels);
}

struct IcnsEntry {
  QByteArray type;
  qsizetype offset = 0;  // of the payload
  qsizetype length = 0;
};

// The table of an ICNS file: an "icns" header with the file's length, then entries of a type and
// a length that counts the entry's own eight bytes. A damaged entry ends the table.
QList<IcnsEntry> icnsEntries(const QByteArray& bytes) {
  QList<IcnsEntry> entries;
  if (bytes.size() < 8 || !bytes.startsWith("icns")) return entries;
  const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
  const qsizetype total = std::min<qsizetype>(qFromBigEndian<quint32>(data + 4), bytes.size());
  for (qsizetype at = 8; at + 8 <= total;) {
    const qsizetype length = qFromBigEndian<quint32>(data + at + 4);
    if (length < 8 || length > total - at) break;
    entries.append({bytes.mid(at, 4), at + 8, length - 8});
    at += length;
  }
  return entries;
}

// An ICNS file's representation for a drawing of `drawn` pixels. Modern icon files hold PNG
// images, read here directly; the older kinds (run-length images with masks, JPEG 2000) go to
// Qt's ICNS reader.
QImage readIcns(const QByteArray& bytes, int pixels, int drawn, bool* compact) {
  const QList<IcnsEntry> entries = icnsEntries(bytes);
  QList<int> edges;
  for (const IcnsEntry& entry : entries) edges << icnsRepresentationPixels(entry.type);
  if (const auto chosen = chooseRepresentation(edges, drawn)) {
    const IcnsEntry& entry = entries[*chosen];
    const QByteArray payload = QByteArray::fromRawData(bytes.constData() + entry.offset, entry.length);
    if (payload.startsWith("\x89PNG\r\n\x1a\n")) {
      const QImage image = readPng(payload, pixels, compact);
      if (!image.isNull()) return image;
    }
  }
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "icns");
  readOnlyAs(reader);
  const int count = reader.imageCount();
  if (count <= 1) return readCurrent(reader, pixels);
  QList<int> readerEdges;
  for (int i = 0; i < count && reader.jumpToImage(i); ++i) readerEdges << icnsRepresentationPixels(reader.subType());
  if (const auto chosen = chooseRepresentation(readerEdges, drawn); chosen && reader.jumpToImage(*chosen)) {
    const QImage image = readCurrent(reader, pixels);
    if (!image.isNull()) return image;
  }
  reader.setDevice(nullptr);
  buffer.seek(0);
  reader.setDevice(&buffer);
  return readEachImage(reader, pixels, drawn, UndecodedImage::Skip);
}

QImage drawGenericIcon() {
  QImage image(kDefaultIconPixels, kDefaultIconPixels, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF tile(20, 20, 216, 216);
  QPainterPath shape;
  shape.addRoundedRect(tile, 48, 48);
  QLinearGradient fill(tile.topLeft(), tile.bottomLeft());
  fill.setColorAt(0, QColor(0xb8, 0xbe, 0xc8));
  fill.setColorAt(1, QColor(0x7c, 0x84, 0x90));
  p.fillPath(shape, fill);
  // A simple "A" of three strokes, the usual mark of an application.
  QPen pen(Qt::white, 18, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  p.drawLine(QPointF(88, 184), QPointF(128, 72));
  p.drawLine(QPointF(128, 72), QPointF(168, 184));
  p.drawLine(QPointF(104, 144), QPointF(152, 144));
  return image;
}

}  // namespace

int icnsRepresentationPixels(const QByteArray& type) {
  static const QHash<QByteArray, int> pixels{
      {"is32", 16},  {"icp4", 16},  {"il32", 32},  {"icp5", 32},  {"ic11", 32},  {"ih32", 48},
      {"icp6", 64},  {"ic12", 64},  {"it32", 128}, {"ic07", 128}, {"ic08", 256}, {"ic13", 256},
      {"ic09", 512}, {"ic14", 512}, {"ic10", 1024}};
  return pixels.value(type, 0);
}

std::optional<int> chooseRepresentation(const QList<int>& edges, int pixels) {
  int best = -1;
  for (int i = 0; i < edges.size(); ++i) {
    const int edge = edges[i];
    if (edge <= 0) continue;
    if (best < 0) {
      best = i;
      continue;
    }
    const int bestEdge = edges[best];
    if (bestEdge < pixels ? edge > bestEdge : (edge >= pixels && edge < bestEdge)) best = i;
  }
  if (best < 0) return std::nullopt;
  return best;
}

namespace {

QImage decodeIconFile(const QString& path, int pixels, int drawn, bool* compact) {
  // Asking the image plugins about a file that is not there is costly; look first (opening a
  // named pipe, which is no file, would wait for a writer).
  const QFileInfo info(path);
  if (!info.isFile()) return {};
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray format = formatForSuffix(info.suffix());
  QImage image;
  if (format == "icns") {
    image = readIcns(file.readAll(), pixels, drawn, compact);
  } else if (format == "png") {
    image = readPng(file.readAll(), pixels, compact);
  } else if (!format.isEmpty()) {
    QImageReader reader(&file, format);
    readOnlyAs(reader);
    image = readCurrent(reader, pixels);
  }
  if (!image.isNull()) return image;
  // No suffix, another format, or a file whose suffix does not say what it holds: Qt looks at
  // the content, and a file of several images gives the one for the size.
  file.seek(0);
  QImageReader reader(&file);
  reader.setDecideFormatFromContent(true);
  return reader.imageCount() > 1 ? readEachImage(reader, pixels, drawn, UndecodedImage::EndsTheWalk)
                                : readCurrent(reader, pixels);
}

}  // namespace

QImage readIconFile(const QString& path, int pixels, int drawn) {
  pixels = std::max(pixels, 1);
  drawn = drawn > 0 ? std::min(drawn, pixels) : pixels;
  // A scan keeps every icon it reads: their pixels go together into memory made for many.
  bool compact = false;
  const QImage image = decodeIconFile(path, pixels, drawn, &compact);
  return compact ? image : kit::compactImageCopy(image);
}

QImage genericApplicationIcon(int pixels) {
  static const QImage drawn = drawGenericIcon();
  if (pixels >= kDefaultIconPixels || pixels < 1) return drawn;
  // One image for each size, so that every record without an icon shares it (and the pictures
  // tiles derive from it are made once).
  static std::mutex mutex;
  static std::map<int, QImage> sized;
  std::lock_guard lock(mutex);
  QImage& image = sized[pixels];
  if (image.isNull()) {
    image = drawn.scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                .convertToFormat(QImage::Format_ARGB32_Premultiplied);
  }
  return image;
}

QImage applicationIconAt(const QString& bundlePath, int pixels, int drawn) {
  if (isDesktopEntryPath(bundlePath)) return desktopEntryIcon(bundlePath, pixels, drawn);
  if (const auto info = readBundleInfo(bundlePath)) {
    QString file = info->value(QStringLiteral("CFBundleIconFile")).toString();
    if (!file.isEmpty()) {
      if (QFileInfo(file).suffix().isEmpty()) file += QStringLiteral(".icns");
      const QImage icon = readIconFile(bundlePath + QStringLiteral("/Contents/Resources/") + file, pixels, drawn);
      if (!icon.isNull()) return icon;
    }
  }
  return genericApplicationIcon(pixels);
}
