/*
 * Looks up shared pasteboards through the application and implements the in-memory one, where
 * every clear or write raises the change count.
 */
#include "kit/pasteboard.h"

#include "kit/application.h"
#include "kit/backend.h"

namespace kit {

Pasteboard& Pasteboard::general() { return application().windowServer().generalPasteboard(); }

Pasteboard& Pasteboard::named(const QString& name) { return application().namedPasteboard(name); }

qint64 MemoryPasteboard::clearContents() {
  text_ = QString();
  urls_.clear();
  return ++changes_;
}

void MemoryPasteboard::writeString(const QString& text) {
  // A null string means no text, so written text is stored as non-null.
  text_ = text.isNull() ? QStringLiteral("") : text;
  ++changes_;
}

void MemoryPasteboard::writeFileURLs(const QList<QUrl>& urls) {
  urls_ = urls;
  ++changes_;
}

}  // namespace kit
