/*
 * Turns a source picture into a size-bounded JPEG and remembers in the user defaults which source
 * it came from. Decoding goes through Qt or, for names of the HEIF family, through libheif loaded
 * at run time. Writing flattens transparency, encodes in memory, replaces the file and then stores
 * the fingerprint, all under a lock for that file. The fingerprint travels as JSON, and a record
 * that does not decode counts as no record, which costs a fresh decode but does not stop anything.
 */
#include "settings/wallpaper_snapshot.h"

#include "diagnostics/log_manager.h"
#include "kit/bundle_resources.h"

#include "kit/atomic_file.h"
#include "kit/backend.h"
#include "kit/desktop_picture.h"
#include "kit/image_memory.h"
#include "kit/localized.h"
#include "kit/panel.h"
#include "kit/pending_writes.h"

#include <dlfcn.h>
#include <libheif/heif.h>

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <algorithm>
#include <QHash>
#include <climits>
#include <memory>
#include <mutex>
#include <cmath>

namespace {

// The record's dates count seconds from this moment, as the platform's own date encoding does.
constexpr qint64 referenceDateMSecsSinceEpoch = 978307200000;  // 2001-01-01T00:00:00Z

const QLatin1String urlKey{"url"};
const QLatin1String fileSizeKey{"fileSize"};
const QLatin1String modificationDateKey{"modificationDate"};
const QLatin1String maxPixelSizeKey{"maxPixelSize"};

// A missing key yields an undefined value, which is not a double, so absent, textual and
// fractional members all give none. LLONG_MIN serves as the failure mark and so cannot itself be
// read back.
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
    // The time is stored as seconds with a fraction: a file dated 978307201500 ms gives 1500 here
    // and is written as 1.5.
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
  // The range is checked before the cast to int below, so an oversized number is refused instead
  // of being narrowed to another, plausible size.
  if (!url.isString() || !fileSize || !maxPixelSize || *maxPixelSize < INT_MIN || *maxPixelSize > INT_MAX) {
    return std::nullopt;
  }
  WallpaperSourceFingerprint fingerprint;
  fingerprint.url = QUrl(url.toString());
  fingerprint.fileSize = *fileSize;
  fingerprint.maxPixelSize = static_cast<int>(*maxPixelSize);
  // An absent date is a valid state and leaves the field empty, whereas a date of the wrong type
  // makes the whole record invalid.
  if (object.contains(modificationDateKey)) {
    const QJsonValue date = object.value(modificationDateKey);
    if (!date.isDouble() || !std::isfinite(date.toDouble())) return std::nullopt;
    // Rounding removes the error of the binary fraction: 1.5 becomes 1500 and, with the offset,
    // 978307201500 again. Fingerprints are compared for exact equality, so a date off by one
    // millisecond would make an unchanged picture look changed.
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
  // The folder is left out of the key, so the record still fits after the folder moves; two
  // snapshots of the same name in different folders would share one record.
  return wallpaperSnapshotSourceKeyPrefix + QFileInfo(snapshotPath).fileName();
}

int wallpaperSnapshotMaxPixelSize(const kit::ScreenInfo& screen) {
  const double longer = std::max(screen.frame.width(), screen.frame.height());
  // A frame of 1440.5 by 900 gives 1441, and one of 200 by 100 gives 256.
  return std::max(256, static_cast<int>(std::ceil(longer)));
}

namespace {

// libheif, loaded the first time a picture of its family is read: with the codecs it brings it
// took a noticeable share of every start, and most desktop pictures are not of that family.
#define TILEFOLD_HEIF_FUNCTIONS(F)                                                                               \
  F(heif_context_alloc)                                                                                         \
  F(heif_context_free)                                                                                          \
  F(heif_context_read_from_file)                                                                                \
  F(heif_context_get_primary_image_handle)                                                                      \
  F(heif_image_handle_get_list_of_thumbnail_IDs)                                                                \
  F(heif_image_handle_get_thumbnail)                                                                            \
  F(heif_image_handle_get_width)                                                                                \
  F(heif_image_handle_get_height)                                                                               \
  F(heif_image_handle_release)                                                                                  \
  F(heif_decode_image)                                                                                          \
  F(heif_image_get_plane_readonly)                                                                              \
  F(heif_image_get_width)                                                                                       \
  F(heif_image_get_height)                                                                                      \
  F(heif_image_release)

// Holds one pointer for each name in the list above, with its type taken from the header. A name
// inside decltype is not a use of the symbol, so these members need libheif's header when building
// but not the library when the program starts. Declaring and resolving both expand the same list,
// so a function added there gets both.
struct HeifLibrary {
#define TILEFOLD_HEIF_POINTER(name) decltype(&::name) name = nullptr;
  TILEFOLD_HEIF_FUNCTIONS(TILEFOLD_HEIF_POINTER)
#undef TILEFOLD_HEIF_POINTER
  bool loaded = false;
};

// The library's functions; `loaded` is false when it or one of them cannot be found.
const HeifLibrary& heifLibrary() {
  // A local static is initialised once even when several decoding threads arrive together; the
  // others wait for it. The outcome holds for the rest of the run, failure included, so a library
  // that cannot be loaded is logged once and not tried again.
  static const HeifLibrary library = [] {
    HeifLibrary lib;
    // RTLD_NOW makes unresolved symbols fail here rather than at the first call, and RTLD_LOCAL
    // keeps the library's symbols out of the lookups of others. The handle is not closed, because
    // the pointers lead into the loaded library.
    void* handle = dlopen("libheif.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!handle) handle = dlopen("libheif.so", RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      LogManager::shared().log(QStringLiteral("WALLPAPER: the HEIF library cannot be loaded; such pictures are not read"));
      return lib;
    }
    // One missing function is enough to leave this false, and decodeHeif then refuses the picture
    // before calling anything, so it cannot meet a null pointer halfway through a decode.
    bool complete = true;
#define TILEFOLD_HEIF_RESOLVE(name)                                            \
  lib.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name));        \
  complete = complete && lib.name != nullptr;
    TILEFOLD_HEIF_FUNCTIONS(TILEFOLD_HEIF_RESOLVE)
#undef TILEFOLD_HEIF_RESOLVE
    lib.loaded = complete;
    return lib;
  }();
  return library;
}

// Qt has no HEIF reader here: libheif decodes the primary image (its own thumbnail when that is
// large enough), with its orientation applied; a picture of more than 100 million pixels is refused.
QImage decodeHeif(const QString& path, int maxPixelSize) {
  const HeifLibrary& heif = heifLibrary();
  if (!heif.loaded) return {};
  // The context, handles and image are C objects released by hand. Once the context exists there
  // is no return before heif_context_free, which is why the steps are nested; a new early return
  // would leak.
  heif_context* context = heif.heif_context_alloc();
  if (!context) return {};
  QImage out;
  heif_image_handle* primary = nullptr;
  const QByteArray file = QFile::encodeName(path);
  if (heif.heif_context_read_from_file(context, file.constData(), nullptr).code == heif_error_Ok &&
      heif.heif_context_get_primary_image_handle(context, &primary).code == heif_error_Ok) {
    heif_image_handle* chosen = primary;
    heif_image_handle* thumbnail = nullptr;
    // At most four thumbnails are looked at.
    heif_item_id ids[4];
    const int count = heif.heif_image_handle_get_list_of_thumbnail_IDs(primary, ids, 4);
    for (int i = 0; i < count; ++i) {
      heif_image_handle* candidate = nullptr;
      if (heif.heif_image_handle_get_thumbnail(primary, ids[i], &candidate).code != heif_error_Ok) continue;
      const int longer = std::max(heif.heif_image_handle_get_width(candidate), heif.heif_image_handle_get_height(candidate));
      // The first thumbnail that is large enough is kept until after the decode, and the others
      // are released at once. With a bound of 1440, thumbnails of 320 and 1600 pixels select the
      // second; with the 320 one alone, the primary image is decoded.
      if (longer >= maxPixelSize && !thumbnail) {
        thumbnail = candidate;
      } else {
        heif.heif_image_handle_release(candidate);
      }
    }
    if (thumbnail) chosen = thumbnail;
    // The product is taken in 64 bits, since two int sides can overflow an int. It is measured on
    // the picture actually chosen and before the decode allocates its pixels, so a huge primary
    // image with a usable thumbnail can still be read.
    const qint64 pixels = static_cast<qint64>(heif.heif_image_handle_get_width(chosen)) * heif.heif_image_handle_get_height(chosen);
    heif_image* image = nullptr;
    if (pixels > 0 && pixels <= 100'000'000 &&
        heif.heif_decode_image(chosen, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr).code ==
            heif_error_Ok) {
      int stride = 0;
      const uint8_t* data = heif.heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
      const int w = heif.heif_image_get_width(image, heif_channel_interleaved);
      const int h = heif.heif_image_get_height(image, heif_channel_interleaved);
      // This QImage merely borrows libheif's buffer, so copy() must take the pixels before the
      // image is released below. The stride is passed along because rows may be padded.
      if (data && w > 0 && h > 0) out = QImage(data, w, h, stride, QImage::Format_RGBA8888).copy();
      heif.heif_image_release(image);
    }
    // The variable chosen is another name for one of these two handles and needs no release of its
    // own.
    if (thumbnail) heif.heif_image_handle_release(thumbnail);
    heif.heif_image_handle_release(primary);
  }
  heif.heif_context_free(context);
  // The decode above runs at the stored size, so the bound is met here: 6000 by 4000 with a bound
  // of 1500 becomes 1500 by 1000.
  if (!out.isNull() && std::max(out.width(), out.height()) > maxPixelSize) {
    out = out.scaled(maxPixelSize, maxPixelSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  }
  return out;
}

}  // namespace

bool isHeifFamilyPicture(const QString& path) {
  const QFileInfo info(path);
  // A dangling link has an empty canonical path, in which case the link's own name is judged. The
  // file is not opened, so the answer rests on the extension alone.
  const QString resolved = info.isSymLink() ? info.canonicalFilePath() : path;
  const QString suffix = QFileInfo(resolved.isEmpty() ? path : resolved).suffix().toLower();
  return suffix == QLatin1String("heic") || suffix == QLatin1String("heif") || suffix == QLatin1String("heics") ||
         suffix == QLatin1String("hif");
}

std::optional<QString> systemDesktopImageURLForScreen(const kit::ScreenInfo& screen) {
  if (auto desktop = kit::backend().desktopImageURLForScreen(screen)) return desktop;
  const std::optional<QString> chosen = kit::standardUserDefaults().string(kit::chosenDesktopPicturePathKey);
  if (chosen && !chosen->isEmpty()) {
    const QFileInfo info(*chosen);
    // The stored choice may have been moved or deleted since. It then counts as no picture, but
    // the path stays in the defaults and works again once the file is back.
    if (info.isFile() && info.isReadable()) return info.absoluteFilePath();
  }
  return std::nullopt;
}

std::optional<QString> askForDesktopPicture() {
  kit::OpenPanel panel;
  panel.message = kit::localized("Wallpaper", "Choose the picture your desktop shows", "open panel asking for the desktop picture");
  panel.prompt = kit::localized("Wallpaper", "Choose", "confirming button of the desktop picture panel");
  panel.canChooseFiles = true;
  panel.canChooseDirectories = false;
  panel.allowedFileExtensions = {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                 QStringLiteral("heic"), QStringLiteral("heif"), QStringLiteral("webp"),
                                 QStringLiteral("svg"), QStringLiteral("bmp"), QStringLiteral("gif"),
                                 QStringLiteral("tif"), QStringLiteral("tiff")};
  if (panel.runModal() != kit::ModalResponse::ok || panel.url().isEmpty()) return std::nullopt;
  const QString path = panel.url().toLocalFile();
  // A URL that is not a local file gives an empty path and is treated like a cancelled panel, so
  // an earlier choice is kept.
  if (path.isEmpty()) return std::nullopt;
  kit::standardUserDefaults().set(kit::chosenDesktopPicturePathKey, path);
  return path;
}

QImage downsampledImage(const QString& path, int maxPixelSize) {
  if (maxPixelSize < 1) return {};
  if (isHeifFamilyPicture(path)) return decodeHeif(path, maxPixelSize);
  QImageReader reader(path);
  reader.setAutoTransform(true);
  // The scaled size is applied before the orientation, so it is taken from the stored size; the
  // JPEG decoder then decodes at the reduced size instead of decoding in full and shrinking.
  const QSize stored = reader.size();
  const int storedLonger = std::max(stored.width(), stored.height());
  QSize decoded = stored;
  if (stored.isValid() && storedLonger > maxPixelSize) {
    // A stored 6000 by 4000 with a bound of 1500 gives a scale of 0.25 and a size of 1500 by 1000.
    // For a strip of 20000 by 3 the short side would round to 0, an empty size, so it is raised to
    // 1.
    const double scale = static_cast<double>(maxPixelSize) / storedLonger;
    decoded = QSize(std::max(1, static_cast<int>(std::lround(stored.width() * scale))),
                    std::max(1, static_cast<int>(std::lround(stored.height() * scale))));
    reader.setScaledSize(decoded);
  }
  // A picture of the screen's size is decoded into memory of huge pages (a decoder that makes
  // another size or format makes its own image instead).
  QImage image;
  // Both size and format must be known ahead of decoding; otherwise the image stays null and the
  // reader allocates its own.
  if (decoded.isValid() && reader.imageFormat() != QImage::Format_Invalid) {
    image = kit::largeImage(decoded, reader.imageFormat());
  }
  // The image may already be non-null because of the buffer handed in, so only the result of read
  // tells whether decoding succeeded.
  if (!reader.read(&image)) return {};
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
  // With no source, or no date for it, there is nothing newer to make a snapshot from, so a
  // picture on an unmounted disk keeps the snapshot it has.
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
  // An old record must not survive here: matched against its source at a later start, it would
  // vouch for a file it does not describe and the needed decode would be skipped.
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
  // A new image carries no colour space. Without the tag, the JPEG of a wide-gamut picture would
  // lose its profile and its colours would be read as sRGB.
  opaque.setColorSpace(image.colorSpace());
  QPainter painter(&opaque);
  painter.drawImage(QRect(QPoint(0, 0), image.size()), image);
  painter.end();
  return opaque;
}

namespace {

// One lock per snapshot file: a file and its fingerprint key are written as one step, so that
// overlapping refreshes cannot leave one refresh's file under another refresh's key.
std::shared_ptr<std::mutex> snapshotFileLock(const QString& path) {
  // The guard protects just the table and is held for the lookup, while the caller locks the
  // returned mutex afterwards, so writes to different files can run side by side. Entries stay for
  // the whole run, and the shared pointer keeps a mutex in place when the table grows.
  static std::mutex guard;
  static QHash<QString, std::shared_ptr<std::mutex>> locks;
  std::lock_guard lock(guard);
  auto& entry = locks[path];
  if (!entry) entry = std::make_shared<std::mutex>();
  return entry;
}

}  // namespace

void writeWallpaperSnapshot(const QImage& image, const QString& snapshotPath,
                            const std::optional<WallpaperSourceFingerprint>& fingerprint) {
  // The end of the process waits for a write under way rather than leave its temporary file.
  const kit::PendingWrites::Ticket pending = kit::backend().pendingWrites().begin();
  // Declared before the lock guard so that it is destroyed after it; the mutex has to exist until
  // it is unlocked.
  const auto fileLock = snapshotFileLock(snapshotPath);
  std::lock_guard serialised(*fileLock);
  // Encoding into memory first means that a failing encoder leaves the earlier file untouched. Its
  // record is removed all the same, so that file is not taken for current by its fingerprint.
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.setQuality(90);
  const bool written =
      writer.write(opaqueSnapshotImage(image)) &&
      !kit::writeFileAtomically(snapshotPath, jpeg, kit::MissingFolder::fail).has_value();
  // The stored fingerprint always describes the file that was last written successfully.
  storeWallpaperSourceFingerprint(written ? fingerprint : std::nullopt, snapshotPath);
}

std::optional<QString> bundledDefaultWallpaperURL() {
  const QString path = kit::pathForResource(kit::backend().mainBundle(), QStringLiteral("Mavericks_Wave"),
                                            QStringLiteral("jpg"));
  if (path.isEmpty()) return std::nullopt;
  return path;
}

void prepareWallpaperSnapshotsAtStart(const WallpaperStartupHooks& hooks) {
  // The hooks are captured by value because the queued block can run after the caller's object is
  // gone.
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
