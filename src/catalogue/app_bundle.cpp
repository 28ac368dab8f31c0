/*
 * Reads bundle dictionaries through a per-thread chain of reading scopes, and follows symbolic
 * links one level. Making a BundleInfoReading puts it at the head of its thread's chain and
 * destroying it restores the one before, so scopes must end on their own thread in reverse order.
 * readBundleInfo asks the head alone, and only for exactly the same path string.
 */
#include "catalogue/app_bundle.h"

#include "kit/property_list.h"

#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>
#include <unistd.h>

namespace {
thread_local BundleInfoReading* tReading = nullptr;

std::optional<QVariantMap> readInfoFile(const QString& bundlePath) {
  const auto root = kit::readPropertyListFile(bundlePath + QStringLiteral("/Contents/Info.plist"));
  if (!root || root->metaType().id() != QMetaType::QVariantMap) return std::nullopt;
  return root->toMap();
}
}  // namespace

BundleInfoReading::BundleInfoReading(const QString& bundlePath) : path_(bundlePath), outer_(tReading) {
  tReading = this;
}

BundleInfoReading::~BundleInfoReading() { tReading = outer_; }

std::optional<QVariantMap> readBundleInfo(const QString& bundlePath) {
  BundleInfoReading* reading = tReading;
  if (!reading || reading->path_ != bundlePath) return readInfoFile(bundlePath);
  // A failed read is kept too: the outer optional is set and the inner one stays empty, so an
  // unreadable plist is not tried again within the scope.
  if (!reading->info_) reading->info_ = readInfoFile(bundlePath);
  return *reading->info_;
}

std::optional<QString> bundleIdentifierAt(const QString& bundlePath) {
  if (bundlePath.isEmpty()) return std::nullopt;
  const auto info = readBundleInfo(bundlePath);
  if (!info) return std::nullopt;
  const QVariant id = info->value(QStringLiteral("CFBundleIdentifier"));
  if (id.metaType().id() != QMetaType::QString || id.toString().isEmpty()) return std::nullopt;
  return id.toString();
}

bool isSymbolicLinkPath(const QString& path) {
  struct stat st {};
  const QByteArray encoded = QFile::encodeName(path);
  // lstat looks at the link itself, so a link whose target is missing still counts.
  return ::lstat(encoded.constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::optional<QString> symbolicLinkDestination(const QString& path) {
  if (!isSymbolicLinkPath(path)) return std::nullopt;
  QByteArray buffer(4096, '\0');
  const QByteArray encoded = QFile::encodeName(path);
  // readlink adds no terminator, so the count it returns decides how many bytes are decoded; 0 and
  // -1 both give nothing.
  const ssize_t n = ::readlink(encoded.constData(), buffer.data(), static_cast<size_t>(buffer.size() - 1));
  if (n <= 0) return std::nullopt;
  QString destination = QFile::decodeName(buffer.left(static_cast<qsizetype>(n)));
  // A relative destination is joined to the folder that holds the link, unnormalised.
  if (!destination.startsWith(QLatin1Char('/'))) destination = QFileInfo(path).path() + QLatin1Char('/') + destination;
  return destination;
}

std::optional<QString> resolveAliasTargetPath(const QString& path) {
  // There are no Finder aliases on this system: only symbolic links resolve.
  if (!isSymbolicLinkPath(path)) return std::nullopt;
  const QString target = symbolicLinkDestination(path).value_or(path);
  if (target.isEmpty()) return std::nullopt;
  return target;
}
