// Removing applications: which tiles may go to the Trash, the move itself, and the grid's
// clean-up afterwards.

#include "layout/app_removal.h"

#include "catalogue/app_manager.h"
#include "catalogue/desktop_entry_apps.h"
#include "kit/backend.h"
#include "kit/standard_output.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSet>
#include <QStringList>

namespace {

const QStringList& systemLocations() {
  static const QStringList locations = {
      QStringLiteral("/System/Applications"), QStringLiteral("/System/Applications/Utilities"),
      QStringLiteral("/System/Library/CoreServices"), QStringLiteral("/System/Library/PreferencePanes")};
  return locations;
}

// Compared with the whole tile name, case included: "Mail" matches and "Mail 2" does not. The
// Russian entries are needed because a tile may carry a localised name.
const QSet<QString>& systemAppNames() {
  static const QSet<QString> names = {
      QStringLiteral("Safari"), QStringLiteral("Mail"), QStringLiteral("FaceTime"), QStringLiteral("Messages"),
      QStringLiteral("Maps"), QStringLiteral("Photos"), QStringLiteral("Music"), QStringLiteral("TV"),
      QStringLiteral("Podcasts"), QStringLiteral("Books"), QStringLiteral("App Store"),
      QStringLiteral("System Settings"), QStringLiteral("System Preferences"), QStringLiteral("Terminal"),
      QStringLiteral("Console"), QStringLiteral("Activity Monitor"), QStringLiteral("Disk Utility"),
      QStringLiteral("Network Utility"), QStringLiteral("System Information"), QStringLiteral("Migration Assistant"),
      QStringLiteral("Boot Camp Assistant"),
      QStringLiteral("Сафари"), QStringLiteral("Почта"), QStringLiteral("Сообщения"), QStringLiteral("Карты"),
      QStringLiteral("Фото"), QStringLiteral("Музыка"), QStringLiteral("ТВ"), QStringLiteral("Подкасты"),
      QStringLiteral("Книги"), QStringLiteral("Системные настройки"), QStringLiteral("Терминал"),
      QStringLiteral("Консоль"), QStringLiteral("Мониторинг системы"), QStringLiteral("Дисковая утилита"),
      QStringLiteral("Сетевая утилита"), QStringLiteral("Информация о системе"),
      QStringLiteral("Помощник миграции"), QStringLiteral("Ассистент Boot Camp")};
  return names;
}

// The refusals and results of a removal go to the standard output, one line each.
void printLine(const QString& line) {
  // The kit:: qualifier is essential: without it this wrapper would call itself without end.
  kit::printLine(line);
}

// "Name.app", then "Name 2.app", "Name 3.app", ... until neither the item nor its record exists.
QString freeTrashName(const QString& trash, const QString& fileName) {
  // Only the last extension is split off, so the number lands before it: "My.Tool.app" gives the
  // stem "My.Tool" and the suffix ".app", then "My.Tool 2.app". The first candidate is the
  // unchanged name, which is why counting starts at 2.
  const QFileInfo info(fileName);
  const QString stem = info.completeBaseName();
  const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
  QString name = fileName;
  for (int n = 2; QFileInfo::exists(trash + QStringLiteral("/files/") + name) ||
                  QFileInfo::exists(trash + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo"));
       ++n) {
    name = stem + QLatin1Char(' ') + QString::number(n) + suffix;
  }
  return name;
}

}  // namespace

// --- the Trash -----------------------------------------------------------------------------------

QString AppRemovalManager::homeTrashPath() { return kit::paths().home + QStringLiteral("/.local/share/Trash"); }

// Moves the item by rename and leaves nothing behind in info when that fails. False means that the
// item was not moved here, and moveToTrash then tries Qt's own way.
bool AppRemovalManager::moveToHomeTrash(const QString& path) {
  const QFileInfo item(path);
  // exists() follows a link to its target, so a link whose target is gone passes this check only
  // through isSymLink().
  if (!item.exists() && !item.isSymLink()) return false;
  const QString trash = homeTrashPath();
  if (!QDir().mkpath(trash + QStringLiteral("/files")) || !QDir().mkpath(trash + QStringLiteral("/info"))) return false;
  // Applied on every move, so an existing Trash directory is also narrowed to its owner.
  QFile::setPermissions(trash, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

  const QString name = freeTrashName(trash, item.fileName());
  // The record comes first and is created exclusively, which reserves the name.
  QFile record(trash + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo"));
  // NewOnly fails if another process took the name after freeTrashName looked, so a foreign record
  // is never overwritten.
  if (!record.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return false;
  // Slashes stay as they are and other special characters are percent-encoded: "/home/u/My
  // App.app" is stored as "/home/u/My%20App.app". The date is local time without an offset.
  const QByteArray text = "[Trash Info]\nPath=" + QUrl::toPercentEncoding(item.absoluteFilePath(), "/") +
                          "\nDeletionDate=" +
                          kit::clock().now().toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toUtf8() +
                          "\n";
  const bool written = record.write(text) == text.size();
  record.close();
  // A short write stops the move before the item is touched. The record is removed on either
  // failure, since it would otherwise describe an item that is not in the Trash and keep its name
  // taken.
  if (!written || !QDir().rename(item.absoluteFilePath(), trash + QStringLiteral("/files/") + name)) {
    record.remove();
    return false;
  }
  return true;
}

bool AppRemovalManager::moveToTrash(const QUrl& url) {
  const QString path = url.toLocalFile();
  // The rename can fail, for instance for a directory on another file system, so Qt's moveToTrash
  // gets a second try at the same path.
  if (moveToHomeTrash(path)) return true;
  QFile retry(path);
  return retry.moveToTrash();
}

// --- the catalogue's side ----------------------------------------------------------------------

bool AppManager::hasPathPrefix(const QString& prefix, const AppInfo& tile) { return tile.path.startsWith(prefix); }

// Desktop entries are decided by their folder alone. For other tiles the location counts first,
// then the name, from which aliases are exempt: an alias called "Mail" outside the system
// locations is not a system application.
bool AppManager::isSystemApp(const AppInfo& tile) {
  // A desktop entry belongs to the system unless it lies in the user's own applications folder.
  if (isDesktopEntryPath(tile.path)) return !isUserDesktopEntry(tile.path, kit::paths());
  for (const QString& location : systemLocations()) {
    if (hasPathPrefix(kit::paths().system(location), tile)) return true;
  }
  return !tile.isAlias && systemAppNames().contains(tile.name);
}

bool AppManager::canRemoveApp(const AppInfo& tile) {
  if (tile.isEmptyIcon) return false;
  if (tile.isFolderTile() || isSystemApp(tile) || tile.name == QLatin1String("Tilefold")) return false;
  // This comes before the existence check, so an alias stays removable when its path no longer
  // resolves.
  if (tile.isAlias) return true;
  if (!QFileInfo::exists(tile.path)) return false;
  if (QFileInfo::exists(tile.path + QStringLiteral("/WrappedBundle"))) return false;
  if (QFileInfo::exists(tile.path + QStringLiteral("/Contents/_MASReceipt"))) {
    const QFileInfo bundle(tile.path);
    // An App Store application owned by the root account cannot be removed by the user.
    if (bundle.exists() && bundle.ownerId() == 0) return false;
  }
  // Code signatures have no form here, so no bundle is a test build that must stay.
  return true;
}

// The file is moved before this returns, while the favourites are cleaned up later on the main
// queue. With `finish` false the tile stays in the catalogue until finishMoveToTrash is called.
bool AppManager::moveToTrash(const AppInfo& tile, bool finish) {
  if (isSystemApp(tile)) {
    printLine(QStringLiteral("Cannot remove system app: ") + tile.name);
    return false;
  }
  if (tile.isEmptyIcon) {
    printLine(QStringLiteral("Cannot remove empty icon"));
    return false;
  }
  if (tile.name == QLatin1String("Tilefold")) {
    printLine(QStringLiteral("Cannot remove Tilefold app"));
    return false;
  }
  if (!QFileInfo::exists(tile.path) && !QFileInfo(tile.path).isSymLink()) {
    printLine(QStringLiteral("App file does not exist: ") + tile.path);
    return false;
  }
  if (!AppRemovalManager::moveToTrash(QUrl::fromLocalFile(tile.path))) {
    printLine(QStringLiteral("Failed to move ") + tile.name + QStringLiteral(" to trash"));
    return false;
  }
  printLine(QStringLiteral("Successfully moved ") + tile.name + QStringLiteral(" to trash"));
  // The queued call may run after the manager is gone; QPointer is null by then. The path is
  // copied because `tile` is only a reference.
  QPointer<AppManager> self(this);
  const QString path = tile.path;
  kit::mainQueue().async([self, path] {
    if (self) self->removeTrashedAppFromFavorites(path);
  });
  if (finish) finishMoveToTrash(tile);
  return true;
}

// On the main thread the catalogue is already updated on return; from another thread the update is
// queued with its own copy of the tile.
void AppManager::finishMoveToTrash(const AppInfo& tile) {
  if (kit::mainQueue().isMainThread()) {
    removeAppAfterTrash(tile);
    return;
  }
  QPointer<AppManager> self(this);
  kit::mainQueue().async([self, tile] {
    if (self) self->removeAppAfterTrash(tile);
  });
}

// Must run on the main thread, as finishMoveToTrash ensures. `tile` is read again after setApps,
// so it must not refer to an element of apps_.
void AppManager::removeAppAfterTrash(const AppInfo& tile) {
  QList<AppInfo> remaining = apps_;
  remaining.removeIf([&tile](const AppInfo& other) { return other.id == tile.id; });
  setApps(remaining);
  // The pages are cut from apps_, so this follows setApps, and the clamp needs the new pages. With
  // 22 tiles at 21 per page and page 1 showing, removing one leaves a single page and the clamp
  // goes to page 0.
  rebuildPages();
  clampCurrentPage();
  saveApps();
  // The queries answer from the last scan's records until the next scan: the trashed one leaves them now.
  scannedApps_.removeIf([&tile](const AppInfo& other) { return other.path == tile.path; });
  // Cleared after scannedApps_ has lost the record, so that results gathered earlier cannot bring
  // the trashed application back.
  cachedAllAvailableApps.clear();
  lastSearchQuery.clear();
  kit::notificationCenter().post(QStringLiteral("HotCornersSettingsChanged"));
}

void AppManager::removeTrashedAppFromFavorites(const QString& path) {
  // The hook is optional; when none is set, the favourites are left alone.
  if (hooks_.removeFavoriteSlots) hooks_.removeFavoriteSlots({path});
}
