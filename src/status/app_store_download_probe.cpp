/*
 * Walks a download cache folder by folder and turns each folder that holds a package into a
 * Download: sizes come from stat, the identifier from the preflight archive beside the package.
 * currentDownloads starts a scan and hands back the latest finished result, so with a queue the
 * answer lags behind the disk by a scan. The mutex guards that result and the running flag. What a
 * scan remembers for the next one is kept outside the lock, which holds because the running flag
 * admits one scan at a time. The archive parsing is static and keeps no state.
 */
#include "status/app_store_download_probe.h"

#include "kit/backend.h"
#include "kit/dispatch_queue.h"
#include "kit/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QtEndian>
#include <sys/stat.h>
#include <zlib.h>

#include <limits>
#include <mutex>

namespace {

// The largest output inflateZlibStream will allocate, one byte under 64 MiB. It fits zlib's 32-bit
// counters, so the cast of the expected size cannot cut it.
constexpr qint64 kMaxInflated = 67108863;
// How many bytes the allocated blocks must exceed the length by before a file counts as
// preallocated. Ordinary rounding up to whole blocks stays well below this.
constexpr qint64 kPreallocationSlack = 125000;
// For a file already known as preallocated, a gap up to this size is block rounding, and the file
// counts as full.
constexpr qint64 kCompletionSlack = 4096;

// Zero and values above the signed range give none, so callers add and compare positive lengths.
std::optional<qint64> signedLength(quint64 value) {
  if (value == 0 || value > quint64(std::numeric_limits<qint64>::max())) return std::nullopt;
  return qint64(value);
}

// Accepts surrounding blanks and a minus sign; the caller has to check the range.
std::optional<qint64> decimal(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  bool ok = false;
  const qint64 v = text->trimmed().toLongLong(&ok);
  return ok ? std::optional(v) : std::nullopt;
}

}  // namespace

// The scans of the cache and what they remember between them. The owner and a scan under way
// share it, so a scan that outlives its probe finishes on its own copy.
struct AppStoreDownloadProbe::Scanner {
  // A preflight package as last read: read again only when its size or time of change differs,
  // so that a package that gives no identifier is not read on every scan.
  struct Preflight {
    qint64 size = 0;
    qint64 changedNanoseconds = 0;
    // None is remembered too: it means the package was read and gave no identifier.
    std::optional<QString> identifier;
  };

  std::optional<QString> root;
  Log log;

  std::mutex mutex;  // guards the three below
  QList<Download> latest;
  bool scanned = false;
  // Set by currentDownloads when it claims a scan and cleared by run. Between the two no other
  // scan starts, which is what lets the containers below go without a lock.
  bool running = false;

  // Touched only by the scan, and one scan runs at a time.
  QHash<QString, Preflight> preflightByDirectory;
  // Packages once seen with far more blocks than bytes. The gap closes as the file fills, so
  // without this memory a nearly finished download would lose its total.
  QSet<QString> preallocatedFiles;

  // The scan runs outside the lock, so callers do not wait for the disk. The result and both flags
  // change together under it.
  void run() {
    QList<Download> downloads = scan();
    std::lock_guard lock(mutex);
    latest = std::move(downloads);
    scanned = true;
    running = false;
  }

  QList<Download> scan();
  std::optional<QString> bundleIdentifierForDirectory(const QString& folder, const QStringList& names);
};

AppStoreDownloadProbe::AppStoreDownloadProbe(std::optional<QString> root, std::shared_ptr<kit::DispatchQueue> queue,
                                             Log log)
    : scanner_(std::make_shared<Scanner>()), queue_(std::move(queue)) {
  scanner_->root = std::move(root);
  scanner_->log = std::move(log);
}

// The last component of the program's own cache folder is dropped, so /a/Caches/own leads to
// /a/Caches/com.apple.appstoreagent/com.apple.appstore.
std::optional<QString> AppStoreDownloadProbe::cacheRoot() {
  const QString caches = kit::paths().caches;
  if (caches.isEmpty()) return std::nullopt;
  return QFileInfo(caches).absolutePath() + QStringLiteral("/com.apple.appstoreagent/com.apple.appstore");
}

std::optional<QByteArray> AppStoreDownloadProbe::inflateZlibStream(QByteArrayView compressed, qint64 expectedSize) {
  // Three bytes are the two of the zlib header plus at least one of data. The size is checked
  // before the buffer is allocated.
  if (compressed.size() < 3 || expectedSize < 1 || expectedSize > kMaxInflated) return std::nullopt;
  QByteArray out(qsizetype(expectedSize), Qt::Uninitialized);
  z_stream stream{};
  // Negative window bits mean raw DEFLATE: zlib then expects no header, which is skipped below,
  // and does not look at the checksum at the end.
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return std::nullopt;
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data() + 2));
  stream.avail_in = uInt(std::min<qsizetype>(compressed.size() - 2, std::numeric_limits<uInt>::max()));
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = uInt(expectedSize);
  const int status = inflate(&stream, Z_FINISH);
  const qint64 produced = qint64(stream.total_out);
  inflateEnd(&stream);
  // A buffer error is accepted because it also comes when the output is full or the input is cut
  // short; what was produced is kept. With an expected size of 10 and 50 bytes in the stream, the
  // first 10 are returned.
  if ((status != Z_STREAM_END && status != Z_OK && status != Z_BUF_ERROR) || produced == 0) return std::nullopt;
  out.truncate(qsizetype(produced));
  return out;
}

// The opening tag must match exactly, so one with attributes is not found. In "<size>42</size>"
// the text starts at 6 and the closing tag at 8, which gives "42".
std::optional<QString> AppStoreDownloadProbe::elementText(const QString& name, const QString& text) {
  const QString open = u'<' + name + u'>';
  const qsizetype start = text.indexOf(open);
  if (start < 0) return std::nullopt;
  const qsizetype end = text.indexOf(QStringLiteral("</") + name + u'>', start + open.size());
  if (end < 0) return std::nullopt;
  return text.mid(start + open.size(), end - start - open.size());
}

std::optional<QString> AppStoreDownloadProbe::readPreflightIdentifier(const QString& path, QString* why) {
  const auto fail = [why](const QString& reason) -> std::optional<QString> {
    if (why) *why = reason;
    return std::nullopt;
  };
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return fail(QStringLiteral("it cannot be opened: ") + file.errorString());
  const QString tooLong = QStringLiteral("it is longer than %1 bytes").arg(kMaxPreflightBytes);
  if (file.size() > kMaxPreflightBytes) return fail(tooLong);
  // The size can change between the look and the read: the read itself stops past the cap.
  const QByteArray archive = file.read(kMaxPreflightBytes + 1);
  // One byte beyond the cap was asked for, so a file of exactly 8,388,608 bytes passes and a
  // longer one is told apart from it.
  if (archive.size() > kMaxPreflightBytes) return fail(tooLong);
  const auto identifier = preflightIdentifier(archive);
  if (!identifier) return fail(QStringLiteral("it names no package in a Distribution file"));
  return identifier;
}

// Goes from the fixed header to the compressed table of contents, from there to the Distribution
// entry, and from its offset and length to the data, whose first package reference gives the
// identifier.
std::optional<QString> AppStoreDownloadProbe::preflightIdentifier(QByteArrayView archive) {
  // The 28 bytes of the smallest header and one more; the fixed reads below end at byte 24.
  if (archive.size() < 29 || !archive.startsWith("xar!")) return std::nullopt;
  const auto* bytes = reinterpret_cast<const uchar*>(archive.data());
  const qint64 headerSize = qFromBigEndian<quint16>(bytes + 4);
  const auto tocLength = signedLength(qFromBigEndian<quint64>(bytes + 8));
  const auto tocSize = signedLength(qFromBigEndian<quint64>(bytes + 16));
  if (headerSize < 28 || !tocLength || !tocSize) return std::nullopt;
  // The sums of untrusted lengths are checked: an overflow is no identifier.
  qint64 tocEnd = 0;
  // Entry offsets count from the end of the table. With a header of 28 and a table of 500 bytes
  // that is 528, so an entry at offset 20 with length 300 lies from 548 to 848.
  if (__builtin_add_overflow(headerSize, *tocLength, &tocEnd) || tocEnd > archive.size()) return std::nullopt;
  const auto toc = inflateZlibStream(archive.sliced(headerSize, *tocLength), *tocSize);
  if (!toc) return std::nullopt;
  const QString text = QString::fromUtf8(*toc);
  const qsizetype name = text.indexOf(QStringLiteral("<name>Distribution</name>"));
  if (name < 0) return std::nullopt;
  // The nearest opening before the name and the first closing after it bound the element, so the
  // numbers below are not taken from an earlier entry.
  const qsizetype fileStart = text.lastIndexOf(QStringLiteral("<file"), name);
  const qsizetype fileClose = text.indexOf(QStringLiteral("</file>"), name);
  if (fileStart < 0 || fileClose < 0) return std::nullopt;
  const QString element = text.mid(fileStart, fileClose + 7 - fileStart);
  const auto offset = decimal(elementText(QStringLiteral("offset"), element));
  const auto length = decimal(elementText(QStringLiteral("length"), element));
  if (!offset || !length || *offset < 0 || *length < 1) return std::nullopt;
  // The inflated size matters just for a compressed entry. A zero or negative one is turned down
  // by inflateZlibStream.
  const qint64 size = decimal(elementText(QStringLiteral("size"), element)).value_or(*length);
  qint64 dataStart = 0, dataEnd = 0;
  if (__builtin_add_overflow(tocEnd, *offset, &dataStart) || __builtin_add_overflow(dataStart, *length, &dataEnd) ||
      dataEnd > archive.size()) {
    return std::nullopt;
  }
  QByteArray data = archive.sliced(dataStart, *length).toByteArray();
  // XAR labels these entries gzip but stores zlib streams, so the same routine serves as for the
  // table. Data without this label is read as it is stored.
  if (element.contains(QStringLiteral("<encoding style=\"application/x-gzip"))) {
    const auto inflated = inflateZlibStream(data, size);
    if (!inflated) return std::nullopt;
    data = *inflated;
  }
  const QString distribution = QString::fromUtf8(data);
  const QString marker = QStringLiteral("<pkg-ref id=\"");
  const qsizetype ref = distribution.indexOf(marker);
  if (ref < 0) return std::nullopt;
  const qsizetype close = distribution.indexOf(u'"', ref + marker.size());
  if (close < 0) return std::nullopt;
  const QString identifier = distribution.mid(ref + marker.size(), close - ref - marker.size());
  if (identifier.isEmpty()) return std::nullopt;
  return identifier;
}

std::optional<QString> AppStoreDownloadProbe::Scanner::bundleIdentifierForDirectory(const QString& folder,
                                                                                  const QStringList& names) {
  const auto known = preflightByDirectory.constFind(folder);
  const std::optional<QString> knownIdentifier =
      known != preflightByDirectory.cend() ? known->identifier : std::nullopt;
  const QString path = folder + QStringLiteral("/preflight.pfpkg");
  struct stat status {};
  // A package gone after it was read leaves the identifier it gave.
  if (!names.contains(QStringLiteral("preflight.pfpkg")) || ::stat(QFile::encodeName(path).constData(), &status) != 0) {
    return knownIdentifier;
  }
  const qint64 size = qint64(status.st_size);
  const qint64 changed = qint64(status.st_mtim.tv_sec) * 1000000000 + qint64(status.st_mtim.tv_nsec);
  if (known != preflightByDirectory.cend() && known->size == size && known->changedNanoseconds == changed) {
    return knownIdentifier;
  }
  QString why;
  const auto identifier = readPreflightIdentifier(path, &why);
  if (!identifier && log) {
    log(QStringLiteral("preflight package %1 gives no bundle identifier (%2); it is read again once it changes")
            .arg(path, why));
  }
  // Failures are stored as well, which keeps the log to one line per change. Size and time were
  // taken before the read, so a package that grows meanwhile differs at the next scan and is read
  // again.
  preflightByDirectory.insert(folder, Preflight{size, changed, identifier});
  return identifier;
}

QList<AppStoreDownloadProbe::Download> AppStoreDownloadProbe::currentDownloads() {
  bool start = false;
  {
    std::lock_guard lock(scanner_->mutex);
    if (!scanner_->root) return {};
    // Testing and setting the flag under one lock keeps two callers from both starting a scan.
    start = !scanner_->running;
    scanner_->running = true;
  }
  if (start) {
    auto scan = [scanner = scanner_] { scanner->run(); };
    if (queue_) {
      queue_->async(std::move(scan));
    } else {
      // run takes the mutex itself and std::mutex is not recursive, so the block above must have
      // released it by now.
      scan();
    }
  }
  std::lock_guard lock(scanner_->mutex);
  return scanner_->latest;
}

bool AppStoreDownloadProbe::hasScanned() const {
  std::lock_guard lock(scanner_->mutex);
  return scanner_->scanned;
}

QList<AppStoreDownloadProbe::Download> AppStoreDownloadProbe::Scanner::scan() {
  QList<Download> downloads;
  if (!root) return downloads;
  const QDir cache(*root);
  // Without the folder the result is empty, and what earlier scans remembered stays untouched.
  if (!cache.exists()) return downloads;
  QSet<QString> seen;
  QSet<QString> yielded;
  for (const QString& name : cache.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Unsorted)) {
    const QString folder = cache.filePath(name);
    if (!QFileInfo(folder).isDir()) continue;
    const QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Unsorted);
    QString package;
    for (const QString& entry : names) {
      // The preflight package does not match, as its name ends in ".pfpkg". The listing is
      // unsorted, so among several packages the first one listed counts.
      if (entry.endsWith(QStringLiteral(".pkg"))) {
        package = folder + u'/' + entry;
        break;
      }
    }
    if (package.isEmpty()) continue;
    struct stat status {};
    // A package that vanished after the listing drops its folder from the result instead of
    // showing zero bytes.
    if (::stat(QFile::encodeName(package).constData(), &status) != 0) continue;
    seen.insert(package);
    const qint64 size = qint64(status.st_size);
    // st_blocks counts units of 512 bytes, whatever the block size of the file system.
    const qint64 allocated = qint64(status.st_blocks) * 512;
    if (size + kPreallocationSlack < allocated) preallocatedFiles.insert(package);
    Download download;
    download.directory = folder;
    download.downloadedBytes = size;
    // With 400,000 bytes in 1,954 blocks the total is the allocated 1,000,448. Once 1,000,000
    // bytes are written the gap is 448, within the slack, and the total becomes the length itself,
    // so the download reads as complete.
    if (preallocatedFiles.contains(package)) download.totalBytes = size + kCompletionSlack < allocated ? allocated : size;
    download.bundleIdentifier = bundleIdentifierForDirectory(folder, names);
    downloads << download;
    yielded.insert(folder);
  }
  // Packages that are gone are forgotten, so a later file at the same path has to show its own
  // preallocation.
  preallocatedFiles = preallocatedFiles.intersect(seen);
  // Folders that gave no download in this scan lose their remembered identifier.
  for (auto it = preflightByDirectory.begin(); it != preflightByDirectory.end();) {
    it = yielded.contains(it.key()) ? std::next(it) : preflightByDirectory.erase(it);
  }
  return downloads;
}
