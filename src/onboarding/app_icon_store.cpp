#include "onboarding/app_icon_store.h"

#include "catalogue/app_icon.h"
#include "dock/dock_tile_shortcut_controller.h"
#include "kit/application.h"
#include "kit/atomic_file.h"
#include "kit/backend.h"
#include "kit/bundle_resources.h"
#include "kit/command_runner.h"
#include "kit/desktop_entry_editing.h"
#include "kit/dock_stand_in.h"
#include "kit/main_bundle.h"
#include "kit/user_defaults.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSet>

namespace {

constexpr int kIconPixels = 512;
constexpr int kLargestIconPixels = 1024;

QString entryBaseName(const QString& entryId) {
  return entryId.endsWith(QStringLiteral(".desktop")) ? entryId.chopped(8) : entryId;
}

// The largest picture of an icon file (an .icns holds several, up to 1024 pixels): only that one
// is decoded.
QImage readLargestImage(const QString& path) { return readIconFile(path, kLargestIconPixels); }

QByteArray readFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool isWrittenByUs(const QByteArray& contents) {
  return kit::desktopEntryValue(contents, AppIconStore::markerKey).has_value();
}

// The picture this store makes of the variant file `icnsFile` for an entry.
QString pictureName(const QString& entryId, const QString& icnsFile) {
  return entryBaseName(entryId) + u'-' + QFileInfo(icnsFile).completeBaseName();
}

// The pictures this store may have written for an entry: one for each icon variant the program
// ships, and the one that the entry it wrote names now. Nothing else in the shared icon folder is
// its own to remove, however it is named: not the companion's ("<entry>-dock-...") and not the
// user's.
QStringList ownPicturePaths(const QString& entryId) {
  QSet<QString> names;
  for (const QString& folder : kit::resourceFolders(kit::backend().mainBundle())) {
    for (const QFileInfo& file : QDir(folder).entryInfoList({QStringLiteral("*.icns")}, QDir::Files)) {
      names.insert(pictureName(entryId, file.fileName()));
    }
  }
  const QByteArray entry = readFile(AppIconStore::userEntryPath(entryId));
  const auto marker = kit::desktopEntryValue(entry, AppIconStore::markerKey);
  const auto icon = kit::desktopEntryValue(entry, QStringLiteral("Icon"));
  if (marker && icon && *marker != AppIconStore::defaultMarker && *icon == pictureName(entryId, *marker)) {
    names.insert(*icon);
  }
  QStringList paths;
  for (const QString& name : names) paths.append(AppIconStore::iconFolder() + u'/' + name + QStringLiteral(".png"));
  return paths;
}

// The program's own entry when the desktop has none: its name and program.
QByteArray programEntry() {
  const kit::MainBundle& bundle = kit::backend().mainBundle();
  QString exec = bundle.executablePath;
  if (exec.contains(u' ')) exec = u'"' + exec + u'"';
  return kit::makeDesktopEntry(QStringLiteral("Tilefold"), exec, entryBaseName(AppIconStore::programEntryId));
}

}  // namespace

AppIconStore& AppIconStore::shared() {
  static AppIconStore* store = [] {
    // The companion tile is a desktop entry of its own, there once its program is.
    auto* s = new AppIconStore(nullptr, []() -> std::optional<QString> {
      if (DockTileShortcutController::shared().helperAppPath().isEmpty()) return std::nullopt;
      return DockTileShortcutController::helperDesktopEntryName;
    });
    s->load();
    return s;
  }();
  return *store;
}

AppIconStore::AppIconStore(kit::DockStandIn* dock, CompanionEntry companionEntry)
    : dock_(dock), companionEntry_(std::move(companionEntry)) {}

void AppIconStore::set(const QImage& icon, const std::optional<QString>& selectionName) {
  unreadIcon_ = nullptr;
  currentIcon_ = icon;
  selectionName_ = selectionName;
  emit changed();
}

void AppIconStore::setUnread(std::function<QImage()> read, const std::optional<QString>& selectionName) {
  unreadIcon_ = std::move(read);
  currentIcon_ = QImage();
  selectionName_ = selectionName;
  emit changed();
}

const QImage& AppIconStore::currentIcon() const {
  if (unreadIcon_) {
    const auto read = std::move(unreadIcon_);
    unreadIcon_ = nullptr;
    currentIcon_ = read();
  }
  return currentIcon_;
}

void AppIconStore::load() {
  const kit::MainBundle& bundle = kit::backend().mainBundle();
  const QString stored = kit::standardUserDefaults().string(selectedIconKey).value_or(QString());
  std::optional<QString> name;
  if (!stored.isEmpty()) name = stored;
  const QString path =
      name ? kit::pathForResource(bundle, QString(*name).remove(QStringLiteral(".icns")), QStringLiteral("icns")) : QString();
  setUnread(
      [path] {
        const QImage icon = path.isEmpty() ? QImage() : readLargestImage(path);
        return icon.isNull() ? originalAppIcon(kit::backend().mainBundle()) : icon;
      },
      name);
}

QImage AppIconStore::originalAppIcon(const kit::MainBundle& bundle) {
  const QString iconFile = bundle.infoString(QStringLiteral("CFBundleIconFile"));
  if (!iconFile.isEmpty()) {
    const QString path = kit::pathForResource(bundle, QString(iconFile).remove(QStringLiteral(".icns")), QStringLiteral("icns"));
    if (!path.isEmpty()) {
      const QImage image = readLargestImage(path);
      if (!image.isNull()) return image;
    }
  }
  for (const QString& type : {QStringLiteral("png"), QStringLiteral("icns")}) {
    const QString path = kit::pathForResource(bundle, QStringLiteral("AppIcon"), type);
    if (path.isEmpty()) continue;
    const QImage image = readLargestImage(path);
    if (!image.isNull()) return image;
  }
  return kit::application().applicationIconImage();
}

std::optional<QString> AppIconStore::selectedIconPath() {
  const QString stored = kit::standardUserDefaults().string(selectedIconKey).value_or(QString());
  if (stored.isEmpty()) return std::nullopt;
  const QString path = kit::pathForResource(kit::backend().mainBundle(), QFileInfo(stored).completeBaseName(),
                                            QStringLiteral("icns"));
  if (path.isEmpty()) return std::nullopt;
  return path;
}

void AppIconStore::applyChosenIcon(kit::UserDefaults& defaults, const kit::MainBundle& bundle) {
  const QString chosen = defaults.string(selectedIconKey).value_or(QString());
  if (!chosen.isEmpty()) {
    const QString path = kit::pathForResource(bundle, QFileInfo(chosen).completeBaseName(), QStringLiteral("icns"));
    const QImage image = path.isEmpty() ? QImage() : readLargestImage(path);
    if (!image.isNull()) {
      kit::application().setApplicationIconImage(image);
      set(image, chosen);
      return;
    }
  }
  kit::application().setApplicationIconImage(QImage());
  // Made with each main window: the picture is read when something first shows it.
  setUnread([bundle] { return originalAppIcon(bundle); }, std::nullopt);
}

bool AppIconStore::applyIcon(const std::optional<QString>& icnsPath) {
  kit::UserDefaults& defaults = kit::standardUserDefaults();
  if (icnsPath) {
    const QImage image = readLargestImage(*icnsPath);
    if (!image.isNull()) kit::application().setApplicationIconImage(image);
    const QImage icon = image.isNull() ? currentIcon() : image;
    const QString name = QFileInfo(*icnsPath).fileName();
    defaults.set(selectedIconKey, name);
    set(icon, name);
    if (!writeCustomIcon(*icnsPath, programEntryId)) return false;
  } else {
    kit::application().setApplicationIconImage(QImage());
    defaults.remove(selectedIconKey);
    set(originalAppIcon(kit::backend().mainBundle()), std::nullopt);
    removeCustomIcon(programEntryId);
  }
  syncDockTileIcon();
  (dock_ ? *dock_ : kit::DockStandIn::shared()).refreshIcons();
  return true;
}

QString AppIconStore::userEntryPath(const QString& entryId) {
  return kit::paths().dataHome + QStringLiteral("/applications/") + entryId;
}

QString AppIconStore::iconFolder() {
  return kit::paths().dataHome + QStringLiteral("/icons/hicolor/%1x%1/apps").arg(kIconPixels);
}

QString AppIconStore::setAsidePath(const QString& entryId) {
  return kit::paths().applicationSupport + QStringLiteral("/Replaced desktop entries/") + entryId;
}

QString AppIconStore::installedEntryPath(const QString& entryId) {
  QStringList folders{kit::paths().dataHome};
  folders << kit::paths().dataDirs;
  for (const QString& folder : folders) {
    const QString path = folder + QStringLiteral("/applications/") + entryId;
    if (QFileInfo(path).isFile()) return path;
  }
  return {};
}

bool AppIconStore::writeEntry(const QString& entryId, const std::optional<QString>& iconName, const QString& marker) {
  const QString userPath = userEntryPath(entryId);
  QByteArray base;
  const QByteArray current = readFile(userPath);
  if (QFileInfo(userPath).isFile() && !isWrittenByUs(current)) {
    // The user's own entry, as it is now: kept aside to come back with the original icon. It
    // replaces a copy kept earlier, which it is newer than; when it cannot be kept, it is not
    // written over. One that does not parse is kept as it is and the new entry starts from the
    // system's.
    if (kit::writeFileAtomically(setAsidePath(entryId), current)) return false;
    if (kit::desktopEntryValue(current, QStringLiteral("Type"))) base = current;
  } else if (!current.isEmpty()) {
    base = current;
  }
  if (base.isEmpty()) {
    for (const QString& folder : kit::paths().dataDirs) {
      const QByteArray system = readFile(folder + QStringLiteral("/applications/") + entryId);
      if (kit::desktopEntryValue(system, QStringLiteral("Type"))) {
        base = system;
        break;
      }
    }
  }
  if (base.isEmpty()) base = programEntry();
  QList<QPair<QString, QString>> keys{{markerKey, marker}};
  if (iconName) keys.prepend({QStringLiteral("Icon"), *iconName});
  const std::optional<QByteArray> entry = kit::setDesktopEntryKeys(base, keys);
  return entry && !kit::writeFileAtomically(userPath, *entry);
}

bool AppIconStore::writeCustomIcon(const QString& icnsPath, const QString& entryId) {
  QImage image = readLargestImage(icnsPath);
  if (image.isNull()) return false;
  if (image.width() != kIconPixels || image.height() != kIconPixels) {
    image = image.scaled(kIconPixels, kIconPixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  }
  QByteArray png;
  QBuffer buffer(&png);
  if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) return false;
  const QString iconName = pictureName(entryId, icnsPath);
  const QString iconPath = iconFolder() + u'/' + iconName + QStringLiteral(".png");
  // Taken before the new entry names another picture.
  const QStringList earlier = ownPicturePaths(entryId);
  if (kit::writeFileAtomically(iconPath, png)) return false;
  if (!writeEntry(entryId, iconName, QFileInfo(icnsPath).fileName())) {
    QFile::remove(iconPath);
    return false;
  }
  // Pictures of earlier choices for this entry are no longer named anywhere.
  for (const QString& path : earlier) {
    if (path != iconPath) QFile::remove(path);
  }
  return true;
}

bool AppIconStore::applyCustomIcon(const QString& icnsPath, const QString& entryId) {
  if (installedEntryPath(entryId).isEmpty()) return false;
  return writeCustomIcon(icnsPath, entryId);
}

void AppIconStore::removeCustomIcon(const QString& entryId) {
  const QStringList pictures = ownPicturePaths(entryId);
  const QString userPath = userEntryPath(entryId);
  const QString aside = setAsidePath(entryId);
  if (QFileInfo(userPath).isFile()) {
    if (isWrittenByUs(readFile(userPath))) {
      QFile::remove(userPath);
    } else {
      // The user put an entry of their own in place of ours: the copy kept aside is older than
      // it and must not come back later.
      QFile::remove(aside);
    }
  }
  if (QFileInfo(aside).isFile() && !QFileInfo(userPath).exists()) {
    if (!kit::writeFileAtomically(userPath, readFile(aside))) QFile::remove(aside);
  }
  for (const QString& path : pictures) QFile::remove(path);
}

bool AppIconStore::syncBundleIcon(const QString& entryId) {
  if (installedEntryPath(entryId).isEmpty()) return false;
  if (const auto chosen = selectedIconPath()) return applyCustomIcon(*chosen, entryId);
  removeCustomIcon(entryId);
  // The original icon is the entry's own: only the marker is added, over the entry the desktop
  // reads now.
  return writeEntry(entryId, std::nullopt, defaultMarker);
}

void AppIconStore::syncDockTileIcon() {
  if (!companionEntry_) return;
  if (const auto entry = companionEntry_()) syncBundleIcon(*entry);
}

bool AppIconStore::appliedIconMatchesSelection(const QString& entryId) {
  const QByteArray entry = readFile(userEntryPath(entryId));
  const auto marker = kit::desktopEntryValue(entry, markerKey);
  if (!marker) return false;
  const auto chosen = selectedIconPath();
  const QString expected = chosen ? QFileInfo(*chosen).fileName() : defaultMarker;
  if (*marker != expected) return false;
  if (!chosen) return true;
  const QString icon = kit::desktopEntryValue(entry, QStringLiteral("Icon")).value_or(QString());
  return !icon.isEmpty() && QFileInfo(iconFolder() + u'/' + icon + QStringLiteral(".png")).isFile();
}

int runCommand(const QString& path, const QStringList& arguments, kit::CommandRunner* runner) {
  const kit::CommandResult result = (runner ? *runner : kit::backend().commandRunner()).run(path, arguments);
  if (!result.started) return -1;
  return result.exitCode;
}
