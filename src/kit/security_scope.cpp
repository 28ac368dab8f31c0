/*
 * Turns local paths into encoded file URLs and back, refusing a URL whose item does not exist at
 * that moment.
 */
#include "kit/security_scope.h"

#include <QFileInfo>

namespace kit {

// Makes no check of its own, so a missing path gets a bookmark too.
QByteArray makeSecurityScopedBookmark(const QString& path) { return QUrl::fromLocalFile(path).toEncoded(); }

std::optional<QByteArray> makeSecurityScopedBookmark(const QUrl& url) {
  if (!url.isValid() || !url.isLocalFile() || !QFileInfo::exists(url.toLocalFile())) return std::nullopt;
  return makeSecurityScopedBookmark(url.toLocalFile());
}

std::optional<ResolvedBookmark> resolveSecurityScopedBookmark(const QByteArray& data) {
  // Strict mode rejects malformed data instead of repairing it.
  const QUrl url = QUrl::fromEncoded(data, QUrl::StrictMode);
  if (!url.isValid() || !url.isLocalFile() || !QFileInfo::exists(url.toLocalFile())) return std::nullopt;
  return ResolvedBookmark{url, false};
}

}  // namespace kit
