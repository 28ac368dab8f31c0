#pragma once
// File actions on applications, offered by the tile menus and the bulk menu of a multi-selection:
// reveal in the file manager, an information window, and a quick preview. Revealing and
// inspecting close the launcher first, the way a launch does, and in some presentations wait
// until the window has gone. Main thread.

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

namespace kit {
class Menu;
class MenuItem;
}  // namespace kit

// What the file actions ask of the rest of the program, given to AppFileActions when it is made:
// the composition root fills the program's, tests fill their own. Unfilled entries do nothing
// and answer false.
struct AppFileActionServices {
  std::function<bool()> showMoreOptionsInContextMenus;
  std::function<bool()> quitOnWindowClose;
  std::function<bool()> usesRealLiquidGlass;
  // Full screen is active in its presentation-options mode.
  std::function<bool()> presentationOptionsActive;
  std::function<void()> closeAfterAppLaunch;
  std::function<void()> applyAppVisibility;
  std::function<void(const QString& reason)> handDockBack;
  std::function<void()> beginExternalAppLaunch;
  std::function<void()> blankMenuBarForLaunch;
  // `pendingActionAfterClose` of the settings object, replaced by each deferral.
  std::function<void(std::function<void()>)> setPendingActionAfterClose;
  std::function<bool()> isLaunchingExternalApp;
  std::function<void()> activatePendingLaunchedApp;
  // Default: the kit application's file-manager reveal.
  std::function<bool(const QList<QUrl>&)> revealInFileManager;
  // Shows the information window of each path (default: none is shown).
  std::function<void(const QStringList& paths)> showInfoWindows;
  // Shows the preview panel on the shared quick-look controller's items (default: none is shown).
  std::function<void()> showPreviewPanel;
  std::function<void(const QString& line)> log;  // the session log

  // The entries the composition root cannot fill yet: the Dock controller does not exist. An
  // entry leaves this list when its subsystem fills it.
  static const QStringList& waitingEntries();
  // The names of the entries that are not filled, in declaration order.
  QStringList unsetEntries() const;
};

// The file actions over one set of services. Always made with std::make_shared: the menu items
// and the actions deferred until the window has gone keep it.
class AppFileActions : public std::enable_shared_from_this<AppFileActions> {
 public:
  explicit AppFileActions(AppFileActionServices services);
  const AppFileActionServices& services() const { return services_; }

  // Adds "Show in Finder", "Get Info" and "Quick Look" for one application, then a separator,
  // when the context menus show more options. Each item carries the application's path as its
  // represented object.
  void appendItems(kit::Menu& menu, const QString& path);
  // What the items do with their sender; an item without a path does nothing.
  void showInFinder(const kit::MenuItem& sender);
  void getInfo(const kit::MenuItem& sender);
  void quickLook(const kit::MenuItem& sender);

  void showInFinderAfterClose(const QStringList& paths);
  void getInfoAfterClose(const QStringList& paths);
  void revealInFinder(const QList<QUrl>& fileURLs);
  // Opens the information window of each path.
  void showFinderInfo(const QStringList& paths);
  // Shows the preview panel on the paths, the first shown first; nothing for none.
  void quickLookAt(const QStringList& paths);

 private:
  // Closes the launcher as a launch does, then runs `action` at once or once the window has gone.
  void closeLauncherThen(std::function<void()> action);
  static QStringList paths(const kit::MenuItem& sender);

  AppFileActionServices services_;
};

// What the information window shows of an application.
struct AppFileInfo {
  QString name;
  QString path;
  std::optional<QString> bundleIdentifier;
  std::optional<QString> version;
  // For a desktop entry: the program its Exec runs (the identifier is then the desktop-file ID).
  std::optional<QString> executes;
  // Bytes of its files, links neither followed nor counted; nothing until counted, or when the
  // path is gone.
  std::optional<qint64> sizeOnDisk;

  // Everything but the size, from the information dictionary: cheap enough for the main thread.
  static AppFileInfo read(const QString& path);
};
// The bytes of the file at `path`, or of every file under the folder at `path`. Links are
// neither counted nor followed, so nothing outside the bundle adds to it. Nothing when the path
// does not exist. Walks the whole bundle: never on the main thread.
std::optional<qint64> bundleSizeOnDisk(const QString& path);
// Counts on a background queue and hands the result to `completion` on the main queue.
void countSizeOnDisk(const QString& path, std::function<void(std::optional<qint64>)> completion);
// "12.3 MB" and the like, in decimal units as the platform's information window writes them.
QString formattedFileSize(qint64 bytes);

// Feeds the preview panel: the files to page through, the first shown first.
class AppQuickLookController {
 public:
  static AppQuickLookController& shared();
  // Takes the paths as the items; false (and the items kept) for none.
  bool preview(const QStringList& paths);
  const QList<QUrl>& urls() const { return urls_; }
  int numberOfPreviewItems() const { return int(urls_.size()); }
  // None outside the items.
  std::optional<QUrl> previewItem(int index) const;

  // The panel's window level, above the launcher.
  static constexpr int kPanelLevel = 5;

 private:
  QList<QUrl> urls_;
};
