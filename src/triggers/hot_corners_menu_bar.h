#pragma once
// The launcher's item in the desktop's tray. Its menu offers, from top to bottom, the
// applications and folders to launch from (as the menu-bar list setting says), the hot-corner
// switches, About, the update check, Settings…, the window toggle, Open at login and Quit. Both
// clicks on the item open the menu; it is rebuilt on every "HotCornersSettingsChanged" while the
// item shows. Main thread only.

#include "catalogue/app_info.h"

#include <QImage>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace kit {
class Menu;
class MenuItem;
class StatusItem;
class UserDefaults;
}
class AppManager;
class HotCornersManager;
class SettingsManager;

class HotCornersMenuBar {
 public:
  static constexpr int kMenuAppIconSize = 30;

  struct MenuBarEntry {
    enum class Kind { app, folder };
    Kind kind = Kind::app;
    AppInfo app;
    Folder folder;
    QString displayName;
  };

  // What the menu's actions need of the shell.
  struct Services {
    std::function<void(const QString& source)> toggleMainWindow;
    std::function<void()> checkForUpdates;
    std::function<void()> showAbout;
    std::function<void()> quit;
    std::function<void(const QString& path)> launchApp;
    std::function<void(const QString&)> log;
  };

  // Runs the creation sequence: reads "showHotCornersMenuBar" and shows the item when it is on.
  HotCornersMenuBar(SettingsManager& settings, AppManager& apps, HotCornersManager& corners, Services services);
  ~HotCornersMenuBar();
  HotCornersMenuBar(const HotCornersMenuBar&) = delete;
  HotCornersMenuBar& operator=(const HotCornersMenuBar&) = delete;

  // The instance the composition root made, if any.
  static HotCornersMenuBar* shared();
  static void setShared(HotCornersMenuBar* bar);

  bool isVisible() const { return isVisible_; }
  // Every assignment runs `applyVisibility` with the old value, changed or not.
  void setIsVisible(bool visible);
  void applyVisibility(bool oldValue);
  void updateMenu();

  kit::StatusItem* statusItem() const { return statusItem_.get(); }
  std::shared_ptr<kit::Menu> buildMenu();
  QList<MenuBarEntry> menuBarEntries();
  QImage folderMenuIcon(const Folder& folder, const QSet<QString>& hidden) const;
  QString storedMenuBarIconName() const;
  static QImage statusItemImage(const QString& symbolName);

  // Actions.
  void toggleHotCorners();
  void toggleCorner(int tag);
  void launchAppFromMenu(const kit::MenuItem& item);

 private:
  void createStatusItem();
  void removeStatusItem();
  bool addLauncherEntries(kit::Menu& menu);
  std::shared_ptr<kit::MenuItem> makeAppItem(const AppInfo& app);
  void log(const QString& line) const;

  SettingsManager& settings_;
  AppManager& apps_;
  HotCornersManager& corners_;
  Services services_;
  std::shared_ptr<kit::StatusItem> statusItem_;
  bool isVisible_ = false;
  std::optional<quint64> settingsObserver_;
};
