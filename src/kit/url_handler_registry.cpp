/*
 * Answers whether an application handles a URL scheme by scanning the desktop's registry files
 * line by line. The scheme is lower-cased into a type such as x-scheme-handler/mailto and looked
 * for in each mimeapps.list first, then in the desktop entries, which takes a recursive walk. The
 * first match ends the search.
 */
#include "kit/url_handler_registry.h"

#include <QDirIterator>
#include <QFile>

namespace kit {

namespace {

// A registry line longer than this is nobody's handler; it is read in pieces, none of which can
// match, rather than whole.
constexpr qint64 kMaxLine = 64 * 1024;

template <typename Matches>
bool anyLine(QIODevice& device, Matches matches) {
  while (!device.atEnd()) {
    const QByteArray raw = device.readLine(kMaxLine);
    if (raw.isEmpty()) break;  // a read error: nothing more to learn from this file
    if (matches(QString::fromUtf8(raw).trimmed())) return true;
  }
  return false;
}

// A file that is missing or cannot be opened counts as no match, so the search goes on to the next
// one.
bool fileMatches(const QString& path, bool (*reader)(QIODevice&, const QString&), const QString& type) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly | QIODevice::Text) && reader(file, type);
}

}  // namespace

bool mimeappsListNamesHandler(QIODevice& list, const QString& type) {
  const QString key = type + QLatin1Char('=');
  // The line is already trimmed, so "x-scheme-handler/mailto=" followed by blanks is just as long
  // as the key and names no application.
  return anyLine(list, [&](const QString& line) { return line.startsWith(key) && line.size() > key.size(); });
}

bool desktopEntryDeclaresType(QIODevice& entry, const QString& type) {
  return anyLine(entry, [&](const QString& line) {
    // Skips the nine characters of "MimeType=" and compares whole items, so an entry for
    // x-scheme-handler/foobar does not match x-scheme-handler/foo.
    return line.startsWith(QLatin1String("MimeType=")) &&
           line.mid(9).split(QLatin1Char(';'), Qt::SkipEmptyParts).contains(type);
  });
}

bool desktopHasURLHandler(const QString& scheme, const QStringList& configFolders,
                          const QStringList& applicationFolders) {
  const QString s = scheme.toLower();
  if (s == QLatin1String("file") || s == QLatin1String("http") || s == QLatin1String("https")) return true;
  const QString type = QStringLiteral("x-scheme-handler/") + s;
  for (const QStringList& folders : {configFolders, applicationFolders}) {
    for (const QString& folder : folders) {
      if (fileMatches(folder + QStringLiteral("/mimeapps.list"), mimeappsListNamesHandler, type)) return true;
    }
  }
  for (const QString& folder : applicationFolders) {
    QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      if (fileMatches(it.next(), desktopEntryDeclaresType, type)) return true;
    }
  }
  return false;
}

}  // namespace kit
