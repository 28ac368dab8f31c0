#include "catalogue/desktop_entry_apps.h"

#include "catalogue/app_icon.h"
#include "catalogue/app_manager.h"
#include "diagnostics/log_manager.h"
#include "kit/backend.h"
#include "kit/desktop_entries.h"
#include "kit/dispatch_queue.h"
#include "kit/paths.h"

#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QUuid>
#include <mutex>

namespace {

// The edge bundle icons are read at, so both kinds of record draw alike.
constexpr int kIconPixels = 256;

// Decodes one image at the record's size: a scalable image is drawn at that size, a larger
// bitmap scaled down once.
QImage readImageAt(const QString& file, int pixels) {
  QImageReader reader(file);
  const QByteArray format = reader.format();
  if (format == "svg" || format == "svgz") {
    QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) size = QSize(pixels, pixels);
    reader.setScaledSize(size.scaled(pixels, pixels, Qt::KeepAspectRatio));
  }
  QImage image = reader.read();
  if (image.isNull()) return {};
  if (image.width() > pixels || image.height() > pixels) {
    image = image.scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  }
  return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The Icon value of each entry the last scan found, so that its icon is not looked up by
// parsing the entry a second time.
std::mutex gIconNamesMutex;
QHash<QString, QString> gIconNames;

std::optional<QString> scannedIconName(const QString& path) {
  std::lock_guard lock(gIconNamesMutex);
  const auto it = gIconNames.constFind(path);
  if (it == gIconNames.constEnd()) return std::nullopt;
  return *it;
}

}  // namespace

bool isDesktopEntryPath(const QString& path) { return path.endsWith(QLatin1String(".desktop")); }

bool isUserDesktopEntry(const QString& path, const kit::Paths& paths) {
  const QString folder = paths.dataHome + QStringLiteral("/applications/");
  return isDesktopEntryPath(path) && path.startsWith(folder);
}

QString desktopEntryIdentifier(const QString& path, const kit::Paths& paths) {
  QString relative = QFileInfo(path).fileName();
  for (const QString& folder : kit::desktopApplicationFolders(paths)) {
    if (path.startsWith(folder + QLatin1Char('/'))) {
      relative = path.mid(folder.size() + 1);
      break;
    }
  }
  relative.replace(QLatin1Char('/'), QLatin1Char('-'));
  return relative.endsWith(QLatin1String(".desktop")) ? relative.chopped(8) : relative;
}

QList<AppInfo> desktopEntryApps(const kit::Paths& paths) {
  // A scan is when newly installed applications show up; their icons may be new as well.
  kit::forgetDesktopIconIndex();
  const QList<kit::DesktopEntry> entries =
      kit::readDesktopEntries(kit::desktopApplicationFolders(paths), kit::currentDesktops());
  {
    std::lock_guard lock(gIconNamesMutex);
    for (const kit::DesktopEntry& entry : entries) gIconNames.insert(entry.path, entry.icon);
  }
  QList<AppInfo> apps(entries.size());
  kit::concurrentPerform(entries.size(), [&](qsizetype i) {
    const kit::DesktopEntry& entry = entries[i];
    AppInfo& app = apps[i];
    app.id = QUuid::createUuid();
    app.name = entry.name;
    app.path = entry.path;
    app.bundleIdentifier = entry.id.chopped(QStringLiteral(".desktop").size());
    if (const auto& icon = recordImageSources().icon) app.icon = icon(entry.path, app.bundleIdentifier);
    app.category = AppManager::categoryForAppName(entry.name);
    app.isAlias = false;
  });
  return apps;
}

QImage desktopEntryIcon(const QString& entryPath) {
  QString icon;
  if (const auto scanned = scannedIconName(entryPath)) {
    icon = *scanned;
  } else if (const auto entry = kit::readDesktopEntryFile(entryPath)) {
    icon = entry->icon;
  }
  if (const auto file = kit::desktopIconFile(icon, kIconPixels, kit::paths())) {
    const QImage image = readImageAt(*file, kIconPixels);
    if (!image.isNull()) return image;
    LogManager::shared().log(QStringLiteral("APP DISCOVERY: Icon file %1 of %2 cannot be read; using the generic icon")
                                 .arg(*file, entryPath));
    return genericApplicationIcon();
  }
  LogManager::shared().log(
      QStringLiteral("APP DISCOVERY: No icon \"%1\" found for %2; using the generic icon").arg(icon, entryPath));
  return genericApplicationIcon();
}
