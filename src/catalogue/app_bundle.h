#pragma once
// Reading application bundles: the information dictionary, the identifier, and the
// application behind an alias or link.

#include <QString>
#include <QVariantMap>
#include <optional>

// The bundle's Contents/Info.plist (XML or binary); nothing when there is none or it cannot be
// parsed.
std::optional<QVariantMap> readBundleInfo(const QString& bundlePath);
// CFBundleIdentifier of the bundle at a path; nothing when there is no bundle or no identifier.
std::optional<QString> bundleIdentifierAt(const QString& bundlePath);

// While one exists on a thread, readBundleInfo of its bundle on that thread reads the file once
// and hands out that reading again: building a record asks for the name, the identifier and the
// icon file of one bundle in a row. Other bundles, and every reading after it ends, go to the
// file as usual. Scopes nest; the innermost one serves.
class BundleInfoReading {
 public:
  explicit BundleInfoReading(const QString& bundlePath);
  ~BundleInfoReading();
  BundleInfoReading(const BundleInfoReading&) = delete;
  BundleInfoReading& operator=(const BundleInfoReading&) = delete;

 private:
  friend std::optional<QVariantMap> readBundleInfo(const QString& bundlePath);
  QString path_;
  std::optional<std::optional<QVariantMap>> info_;  // outer: read yet
  BundleInfoReading* outer_ = nullptr;
};

// The application behind a Finder alias or a symbolic link (one level); nothing when the item
// is neither or cannot be resolved. The target's existence is not tested. Finder aliases do
// not exist here, so only symbolic links resolve.
std::optional<QString> resolveAliasTargetPath(const QString& path);

// Whether the item itself (not followed) is a symbolic link.
bool isSymbolicLinkPath(const QString& path);
// The link's destination, one level, a relative one joined to the link's folder; nothing when
// the item is no link or its destination cannot be read.
std::optional<QString> symbolicLinkDestination(const QString& path);
