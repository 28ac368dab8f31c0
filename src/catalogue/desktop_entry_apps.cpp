#include "catalogue/desktop_entry_apps.h"

#include "catalogue/app_icon.h"
#include "catalogue/app_manager.h"
#include "diagnostics/log_manager.h"
#include "kit/backend.h"
#include "kit/desktop_entries.h"
#include "kit/desktop_entry_file.h"
#include "kit/dispatch_queue.h"
#include "kit/paths.h"

#include <QFileInfo>
#include <QHash>
#include <QUuid>
#include <mutex>

namespace {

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

QList<AppInfo> desktopEntryApps(const kit::Paths& paths, const RecordImageSources& images, QStringList* walked) {
  // A scan is when newly installed applications show up; their icons may be new as well.
  kit::forgetDesktopIconIndex();
  // One thread indexes the icon theme while the other lists the folders and reads every entry
  // file (on threads of their own): the icons, the only ones to need the index, come after.
  QList<std::optional<kit::DesktopEntry>> entries;
  kit::concurrentPerform(2, [&](qsizetype task) {
    if (task == 0) {
      kit::prepareDesktopIconIndex(kit::paths());  // where the icon lookups look
      return;
    }
    const QList<kit::DesktopEntryFile> files =
        kit::findDesktopEntryFiles(kit::desktopApplicationFolders(paths), walked);
    const QStringList desktops = kit::currentDesktops();
    const QList<QByteArray> languages = kit::desktopEntryLanguages();
    kit::ProgramLookups programs;
    entries.resize(files.size());
    kit::concurrentPerform(files.size(), [&](qsizetype i) {
      entries[i] = kit::readShownDesktopEntry(files[i], desktops, languages, &programs);
    });
  });
  {
    std::lock_guard lock(gIconNamesMutex);
    for (const std::optional<kit::DesktopEntry>& entry : entries) {
      if (entry) gIconNames.insert(entry->path, entry->icon);
    }
  }
  // Each record, its icon decoded, is built on a thread of its own.
  QList<std::optional<AppInfo>> built(entries.size());
  kit::concurrentPerform(entries.size(), [&](qsizetype i) {
    const std::optional<kit::DesktopEntry>& entry = entries[i];
    if (!entry) return;
    AppInfo app;
    app.id = QUuid::createUuid();
    app.name = entry->name;
    app.path = entry->path;
    app.bundleIdentifier = entry->id.chopped(QStringLiteral(".desktop").size());
    if (images.icon) app.icon = images.icon(entry->path, app.bundleIdentifier);
    app.category = AppManager::categoryForAppName(entry->name);
    app.isAlias = false;
    built[i] = std::move(app);
  });
  // The records keep the files' order; the entries not shown leave no record.
  QList<AppInfo> apps;
  apps.reserve(built.size());
  for (std::optional<AppInfo>& app : built) {
    if (app) apps << std::move(*app);
  }
  return apps;
}

QImage desktopEntryIcon(const QString& entryPath, int pixels, int drawn) {
  QString icon;
  if (const auto scanned = scannedIconName(entryPath)) {
    icon = *scanned;
  } else if (const auto entry = kit::readDesktopEntryFile(entryPath)) {
    icon = entry->icon;
  }
  if (const auto file = kit::desktopIconFile(icon, drawn > 0 ? std::min(drawn, pixels) : pixels, kit::paths())) {
    const QImage image = readIconFile(*file, pixels, drawn);
    if (!image.isNull()) return image;
    LogManager::shared().log(QStringLiteral("APP DISCOVERY: Icon file %1 of %2 cannot be read; using the generic icon")
                                 .arg(*file, entryPath));
    return genericApplicationIcon(pixels);
  }
  LogManager::shared().log(
      QStringLiteral("APP DISCOVERY: No icon \"%1\" found for %2; using the generic icon").arg(icon, entryPath));
  return genericApplicationIcon(pixels);
}
