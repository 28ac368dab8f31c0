#pragma once
// Byte counts of App Store downloads from the agent's download cache: one folder per download
// with a package file preallocated to its full size and then filled, and a preflight package (a
// XAR archive) whose Distribution file names the application's bundle identifier.

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

class AppStoreDownloadProbe {
 public:
  struct Download {
    std::optional<QString> bundleIdentifier;
    QString directory;
    qint64 downloadedBytes = 0;
    std::optional<qint64> totalBytes;  // none while never seen preallocated
    friend bool operator==(const Download&, const Download&) = default;
  };

  // Over `root` (none: no cache folder, no downloads).
  explicit AppStoreDownloadProbe(std::optional<QString> root);
  // The agent's cache folder beside the program's own caches.
  static std::optional<QString> cacheRoot();

  QList<Download> currentDownloads();

  // The identifier in a preflight package's Distribution file; none on any failure.
  static std::optional<QString> readPreflightIdentifier(const QString& path);
  static std::optional<QString> preflightIdentifier(QByteArrayView archive);
  // A zlib stream's raw DEFLATE data inflated into at most `expectedSize` bytes (1 to 67,108,863);
  // the checksum is not verified. None when nothing is produced.
  static std::optional<QByteArray> inflateZlibStream(QByteArrayView compressed, qint64 expectedSize);
  // The text between the first "<name>" and the first "</name>" after it.
  static std::optional<QString> elementText(const QString& name, const QString& text);

 private:
  std::optional<QString> bundleIdentifierForDirectory(const QString& folder, const QStringList& names);

  std::optional<QString> root_;
  QHash<QString, QString> bundleIdentifierByDirectory_;
  QSet<QString> preallocatedFiles_;
};
