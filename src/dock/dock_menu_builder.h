#pragma once
// The menu of the program's own entry in the dock: built anew at every request from the
// catalogue, the hidden applications and two settings (what it lists, and whether About,
// Settings… and Open at login follow). An application item launches its application; a folder
// item opens a submenu of the folder's applications. Items carry their images themselves.
// Main thread only.

#include "catalogue/app_info.h"
#include "settings/settings_options.h"

#include <QList>
#include <QMetaType>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace kit {
class Menu;
class MenuItem;
}
class AppManager;
class SettingsManager;

// The represented object of every item made from an application or a folder.
struct DockMenuItemPayload {
  std::optional<QString> launchPath;  // absent for folder items
  std::optional<QString> iconPath;
  std::optional<quint32> systemIcon;  // four-character code, used without an icon path
};
Q_DECLARE_METATYPE(DockMenuItemPayload)

class DockMenuBuilder {
 public:
  // The generic folder icon's four-character code ('fldr').
  static constexpr quint32 kFolderSystemIcon = 0x666C6472;
  static constexpr int kIconSide = 16;

  struct Entry {
    enum class Kind { app, folder };
    Kind kind = Kind::app;
    AppInfo app;
    Folder folder;
    QList<AppInfo> visibleApps;  // folder entries: what the submenu lists, ordered
    QString title() const { return kind == Kind::folder ? folder.name : app.displayName(); }
  };

  // What the menu's actions need of the shell.
  struct Services {
    std::function<bool()> hasVisibleMainWindow;
    std::function<void()> closeMainWindow;  // without the Launchpad exit
    std::function<void(const QString& path)> launchApp;
    std::function<void()> showAbout;
    std::function<void(const QString&)> log;
  };

  DockMenuBuilder(SettingsManager& settings, AppManager& apps, Services services);

  // The menu to show, or none when the dock is to show only its own items.
  std::shared_ptr<kit::Menu> buildMenu();

  static QList<Entry> menuEntries(DockIconContextMenuMode mode, const QList<AppInfo>& apps,
                                  const QList<Folder>& folders, const QSet<QString>& hidden);
  static QList<AppInfo> visibleApps(const Folder& folder, const QSet<QString>& hidden, DockIconContextMenuMode mode);
  void addMoreOptionsItems(kit::Menu& menu);

  // Actions.
  void launchAppFromDockMenu(const kit::MenuItem& item);
  void openAboutTilefold();
  void openSettings();
  void toggleOpenAtLogin(kit::MenuItem& item);

 private:
  std::shared_ptr<kit::MenuItem> makeAppItem(const AppInfo& app);

  SettingsManager& settings_;
  AppManager& apps_;
  Services services_;
};
