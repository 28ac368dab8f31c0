/*
 * Adds the file actions to an app's context menu and carries them out, and reads the name,
 * identifier, version and size of an app for display. A chosen item passes its path through
 * paths() to one of the three actions. Reveal and info go through closeLauncherThen, which runs
 * them at once or leaves them pending until the launcher has closed; the preview skips that step,
 * stores its URLs in the shared controller and then asks for the panel. Effects outside this code
 * go mostly through the services, where an empty entry counts as "no" or does nothing.
 */
#include "grid/app_file_actions.h"

#include "catalogue/app_bundle.h"
#include "catalogue/desktop_entry_apps.h"
#include "kit/desktop_entries.h"
#include "kit/application.h"
#include "kit/backend.h"
#include "kit/dispatch_queue.h"
#include "kit/localized.h"
#include "kit/menu.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QLocale>

namespace {

// Must equal the context written in the QT_TRANSLATE_NOOP entries below, or the titles are not
// found in the translations.
const char* const kMenuContext = "AppFileActions";

bool ask(const std::function<bool()>& f) { return f && f(); }
void run(const std::function<void()>& f) {
  if (f) f();
}

// An empty path still gives an entry, so the result is empty only when the list itself is.
QList<QUrl> fileURLs(const QStringList& paths) {
  QList<QUrl> urls;
  for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
  return urls;
}

}  // namespace

AppFileActions::AppFileActions(AppFileActionServices services) : services_(std::move(services)) {}

void AppFileActions::closeLauncherThen(std::function<void()> action) {
  const AppFileActionServices& s = services_;
  run(s.closeAfterAppLaunch);
  run(s.applyAppVisibility);
  if (s.handDockBack) s.handDockBack(QStringLiteral("an app launch"));
  // Asked once and kept, so the choice below and the blanking of the menu bar agree even if
  // beginning the launch changes the answer.
  const bool presentationOptions = ask(s.presentationOptionsActive);
  // With glass or presentation options the action waits for the close to finish. If closing the
  // window quits the program there is no later moment to wait for, so the action runs right away.
  if ((ask(s.usesRealLiquidGlass) || presentationOptions) && !ask(s.quitOnWindowClose)) {
    run(s.beginExternalAppLaunch);
    if (presentationOptions) run(s.blankMenuBarForLaunch);
    if (s.setPendingActionAfterClose) {
      s.setPendingActionAfterClose(std::move(action));
      // Comes after the action is stored, because with no external launch in progress the pending
      // one is activated immediately.
      if (!ask(s.isLaunchingExternalApp)) run(s.activatePendingLaunchedApp);
    }
    return;
  }
  action();
}

const QStringList& AppFileActionServices::waitingEntries() {
  static const QStringList entries;
  return entries;
}

QStringList AppFileActionServices::unsetEntries() const {
  // A new entry must be added here too, or the check that every entry is filled cannot see it.
  static_assert(sizeof(AppFileActionServices) == 16 * sizeof(std::function<void()>),
                "AppFileActionServices::unsetEntries must name every entry");
  QStringList unset;
  // Generic because the entries have different signatures. It tests only for emptiness and calls
  // none of them.
  const auto note = [&unset](const auto& entry, const char* name) {
    if (!entry) unset << QString::fromLatin1(name);
  };
  note(showMoreOptionsInContextMenus, "showMoreOptionsInContextMenus");
  note(quitOnWindowClose, "quitOnWindowClose");
  note(usesRealLiquidGlass, "usesRealLiquidGlass");
  note(presentationOptionsActive, "presentationOptionsActive");
  note(closeAfterAppLaunch, "closeAfterAppLaunch");
  note(applyAppVisibility, "applyAppVisibility");
  note(handDockBack, "handDockBack");
  note(beginExternalAppLaunch, "beginExternalAppLaunch");
  note(blankMenuBarForLaunch, "blankMenuBarForLaunch");
  note(setPendingActionAfterClose, "setPendingActionAfterClose");
  note(isLaunchingExternalApp, "isLaunchingExternalApp");
  note(activatePendingLaunchedApp, "activatePendingLaunchedApp");
  note(revealInFileManager, "revealInFileManager");
  note(showInfoWindows, "showInfoWindows");
  note(showPreviewPanel, "showPreviewPanel");
  note(log, "log");
  return unset;
}

// Leaves the menu untouched, separator included, when the setting is off. The object must be owned
// by a shared_ptr: each item's callback holds one, so the actions live as long as the menu needs
// them.
void AppFileActions::appendItems(kit::Menu& menu, const QString& path) {
  if (!ask(services_.showMoreOptionsInContextMenus)) return;
  using ItemAction = void (AppFileActions::*)(const kit::MenuItem&);
  struct Entry {
    const char* title;
    ItemAction action;
    const char* actionName;
  };
  const Entry entries[] = {
      {QT_TRANSLATE_NOOP("AppFileActions", "Show in Finder"), &AppFileActions::showInFinder, "showInFinder:"},
      {QT_TRANSLATE_NOOP("AppFileActions", "Get Info"), &AppFileActions::getInfo, "getInfo:"},
      {QT_TRANSLATE_NOOP("AppFileActions", "Quick Look"), &AppFileActions::quickLook, "quickLook:"},
  };
  for (const Entry& entry : entries) {
    // The platform's symbol images do not exist here: the items show no image.
    auto item = kit::MenuItem::create(
        kit::localized(kMenuContext, entry.title, "Context menu item"),
        [self = shared_from_this(), action = entry.action](kit::MenuItem& sender) { ((*self).*action)(sender); },
        QString(), QString::fromLatin1(entry.actionName));
    item->setRepresentedObject(path);
    item->setEnabled(true);
    menu.addItem(item);
  }
  menu.addItem(kit::MenuItem::separator());
}

QStringList AppFileActions::paths(const kit::MenuItem& sender) {
  const QVariant& object = sender.representedObject();
  // Tests the exact type, so a number is not converted into a path. The empty list makes the
  // actions do nothing.
  if (object.typeId() != QMetaType::QString) return {};
  return {object.toString()};
}

void AppFileActions::showInFinder(const kit::MenuItem& sender) { showInFinderAfterClose(paths(sender)); }
void AppFileActions::getInfo(const kit::MenuItem& sender) { getInfoAfterClose(paths(sender)); }
void AppFileActions::quickLook(const kit::MenuItem& sender) { quickLookAt(paths(sender)); }

void AppFileActions::showInFinderAfterClose(const QStringList& paths) {
  const QList<QUrl> urls = fileURLs(paths);
  // Checked before closeLauncherThen, so the launcher stays open when there is nothing to reveal.
  if (urls.isEmpty()) return;
  closeLauncherThen([self = shared_from_this(), urls] { self->revealInFinder(urls); });
}

void AppFileActions::getInfoAfterClose(const QStringList& paths) {
  if (paths.isEmpty()) return;
  closeLauncherThen([self = shared_from_this(), paths] { self->showFinderInfo(paths); });
}

void AppFileActions::revealInFinder(const QList<QUrl>& fileURLs) {
  // An installed service replaces the application's own reveal; the two are not combined.
  if (const auto& reveal = services_.revealInFileManager) {
    reveal(fileURLs);
    return;
  }
  kit::application().revealInFileManager(fileURLs);
}

void AppFileActions::showFinderInfo(const QStringList& paths) {
  const AppFileActionServices& s = services_;
  // By now the launcher has been told to close, so a missing service is only logged.
  if (!s.showInfoWindows) {
    if (s.log) s.log(QStringLiteral("Get Info: the Finder/Show Info service failed"));
    return;
  }
  s.showInfoWindows(paths);
}

AppFileInfo AppFileInfo::read(const QString& path) {
  AppFileInfo info;
  info.path = path;
  const QFileInfo file(path);
  // The fallback name drops just the last suffix: "Text.Editor.app" gives "Text.Editor".
  info.name = file.completeBaseName();
  // A desktop entry is answered here even when it cannot be read; the result then holds only the
  // path and the file's base name.
  if (isDesktopEntryPath(path)) {
    if (const auto entry = kit::readDesktopEntryFile(path)) {
      info.name = entry->name;
      info.bundleIdentifier = desktopEntryIdentifier(path, kit::paths());
      info.executes = entry->executable.isEmpty() ? entry->commandLine : entry->executable;
    }
    return info;
  }
  if (const auto plist = readBundleInfo(path)) {
    const QString display = plist->value(QStringLiteral("CFBundleDisplayName")).toString();
    const QString bundleName = plist->value(QStringLiteral("CFBundleName")).toString();
    // The display name wins over the bundle name, and the file's name stays if both are empty.
    if (!display.isEmpty()) info.name = display;
    else if (!bundleName.isEmpty()) info.name = bundleName;
    const QString identifier = plist->value(QStringLiteral("CFBundleIdentifier")).toString();
    if (!identifier.isEmpty()) info.bundleIdentifier = identifier;
    QString version = plist->value(QStringLiteral("CFBundleShortVersionString")).toString();
    // The build version stands in when there is no short one: with only CFBundleVersion "412" the
    // version is "412".
    if (version.isEmpty()) version = plist->value(QStringLiteral("CFBundleVersion")).toString();
    if (!version.isEmpty()) info.version = version;
  }
  return info;
}

// Returns nullopt for a missing path and 0 for an empty folder, so callers can tell them apart.
// The sum is of file lengths, not of the blocks they occupy.
std::optional<qint64> bundleSizeOnDisk(const QString& path) {
  const QFileInfo top(path);
  if (!top.exists()) return std::nullopt;
  if (top.isFile()) return top.size();
  qint64 bytes = 0;
  // Without FollowSymlinks the walk does not enter linked folders; linked files are skipped.
  QDirIterator it(path, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    it.next();
    const QFileInfo entry = it.fileInfo();
    if (!entry.isSymLink()) bytes += entry.size();
  }
  return bytes;
}

// Walks the folder on a background queue, since a large bundle takes time, and delivers on the
// main queue. completion is called without a test, so it must not be empty.
void countSizeOnDisk(const QString& path, std::function<void(std::optional<qint64>)> completion) {
  kit::DispatchQueue::global(kit::QualityOfService::UserInitiated)
      .async([path, completion = std::move(completion)] {
        const std::optional<qint64> bytes = bundleSizeOnDisk(path);
        kit::mainQueue().async([completion, bytes] { completion(bytes); });
      });
}

QString formattedFileSize(qint64 bytes) {
  // SI units count in thousands: 1,500,000 bytes reads "1.5 MB", with the locale's decimal sign.
  return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}

AppQuickLookController& AppQuickLookController::shared() {
  static AppQuickLookController controller;
  return controller;
}

bool AppQuickLookController::preview(const QStringList& paths) {
  const QList<QUrl> urls = fileURLs(paths);
  // An empty request leaves the URLs of the previous preview in place.
  if (urls.isEmpty()) return false;
  urls_ = urls;
  return true;
}

void AppFileActions::quickLookAt(const QStringList& paths) {
  // The URLs are stored before the panel is asked for, so it finds the new items when it calls
  // previewItem.
  if (AppQuickLookController::shared().preview(paths)) run(services_.showPreviewPanel);
}

std::optional<QUrl> AppQuickLookController::previewItem(int index) const {
  if (index < 0 || index >= urls_.size()) return std::nullopt;
  return urls_.at(index);
}
