#pragma once
// Security-scoped bookmarks and access. The system has no sandbox: a bookmark is the folder's
// file URL, resolving succeeds while the folder exists, and entering or leaving a scope always
// succeeds and does nothing.

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <optional>

namespace kit {

struct ResolvedBookmark {
  QUrl url;
  bool isStale = false;
};

QByteArray makeSecurityScopedBookmark(const QString& path);
// The bookmark of an item a panel gave: none for a URL that is not a local file or names nothing.
std::optional<QByteArray> makeSecurityScopedBookmark(const QUrl& url);
std::optional<ResolvedBookmark> resolveSecurityScopedBookmark(const QByteArray& data);
inline bool startAccessingSecurityScopedResource(const QUrl&) { return true; }
inline void stopAccessingSecurityScopedResource(const QUrl&) {}

}  // namespace kit
