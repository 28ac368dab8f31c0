#pragma once
// Byte counts of App Store downloads from the agent's download cache: one folder per download
// with a package file preallocated to its full size and then filled, and a preflight package (a
// XAR archive) whose Distribution file names the application's bundle identifier.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace kit {
class DispatchQueue;
}

class AppStoreDownloadProbe {
 public:
  struct Download {
    std::optional<QString> bundleIdentifier;
    QString directory;
    qint64 downloadedBytes = 0;
    std::optional<qint64> totalBytes;  // none while never seen preallocated
    friend bool operator==(const Download&, const Download&) = default;
  };

  // The most of a preflight package that is read. Real ones hold a table of contents and a few
  // small files; a bigger file is not one, and reading it whole would only fill the memory.
  static constexpr qint64 kMaxPreflightBytes = 8 * 1024 * 1024;

  using Log = std::function<void(const QString& line)>;

  // Over `root` (none: no cache folder, no downloads). The cache is scanned on `queue` (a serial
  // queue) when one is given, else on the caller. `log` receives one line for each preflight
  // package that gives no identifier; such a package is read again only once its size or time
  // of change differs.
  explicit AppStoreDownloadProbe(std::optional<QString> root, std::shared_ptr<kit::DispatchQueue> queue = nullptr,
                                 Log log = {});
  // The agent's cache folder beside the program's own caches.
  static std::optional<QString> cacheRoot();

  // What the latest finished scan of the cache found; starts the next scan unless one is still
  // running. Scanned on the caller, the answer is the cache as it is now.
  QList<Download> currentDownloads();
  // Whether a scan has finished: before that, no download is known, present or not.
  bool hasScanned() const;

  // The identifier in a preflight package's Distribution file, reading at most
  // kMaxPreflightBytes; none on any failure, and then `why` says what it was.
  static std::optional<QString> readPreflightIdentifier(const QString& path, QString* why = nullptr);
  static std::optional<QString> preflightIdentifier(QByteArrayView archive);
  // A zlib stream's raw DEFLATE data inflated into at most `expectedSize` bytes (1 to 67,108,863);
  // the checksum is not verified. None when nothing is produced.
  static std::optional<QByteArray> inflateZlibStream(QByteArrayView compressed, qint64 expectedSize);
  // The text between the first "<name>" and the first "</name>" after it.
  static std::optional<QString> elementText(const QString& name, const QString& text);

 private:
  struct Scanner;

  std::shared_ptr<Scanner> scanner_;  // shared with the scan under way
  std::shared_ptr<kit::DispatchQueue> queue_;
};
