/*
 * Turns the catalogue's applications and folders into the dock menu and carries out what its items
 * do. buildMenu reads the mode and the hidden applications anew, menuEntries reduces them to an
 * ordered list of entries, and buildMenu makes the kit's items from that list. An application item
 * carries its path in a payload, which launchAppFromDockMenu reads back when the item is chosen.
 * The item callbacks capture the builder by plain pointer, so it must outlive the menus it
 * returns.
 */
#include "dock/dock_menu_builder.h"

#include "catalogue/app_manager.h"
#include "dock/launcher_menu_entries.h"
#include "dock/menu_name_order.h"
#include "kit/backend.h"
#include "kit/menu.h"
#include "settings/settings_manager.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>
#include <QUuid>
#include <algorithm>

namespace {

// Looks the text up in the context "DockMenu"; translations filed under another context are not
// found, and the source text is then shown.
QString tr(const char* text) { return QCoreApplication::translate("DockMenu", text, "Dock menu item"); }

}  // namespace

DockMenuBuilder::DockMenuBuilder(SettingsManager& settings, AppManager& apps, Services services)
    : settings_(settings), apps_(apps), services_(std::move(services)) {}

QList<AppInfo> DockMenuBuilder::visibleApps(const Folder& folder, const QSet<QString>& hidden,
                                            DockIconContextMenuMode mode) {
  QList<AppInfo> apps = launcher_menu::visibleFolderApps(folder, hidden);
  // In the other modes the order in which visibleFolderApps returns the applications stands.
  if (isAlphabetical(mode)) launcher_menu::sortByMenuNameOrder(apps);
  return apps;
}

QList<DockMenuBuilder::Entry> DockMenuBuilder::menuEntries(DockIconContextMenuMode mode, const QList<AppInfo>& apps,
                                                           const QList<Folder>& folders, const QSet<QString>& hidden) {
  QList<Entry> entries;
  if (mode == DockIconContextMenuMode::disabled) return entries;
  const bool withApps = listsApps(mode);
  // An application inside a folder is left out at the top level, since it would otherwise appear
  // both there and in the folder's submenu.
  auto listedAsApp = [&](const AppInfo& tile) {
    return launcher_menu::isVisibleApp(tile, hidden) && !launcher_menu::isInsideFolder(tile, folders);
  };
  auto folderEntry = [&](const Folder& folder) -> std::optional<Entry> {
    QList<AppInfo> visible = visibleApps(folder, hidden, mode);
    // A folder with nothing visible gives no entry, so no item opens an empty submenu.
    if (visible.isEmpty()) return std::nullopt;
    Entry e;
    e.kind = Entry::Kind::folder;
    e.folder = folder;
    e.visibleApps = std::move(visible);
    return e;
  };
  auto appEntry = [](const AppInfo& app) {
    Entry e;
    e.kind = Entry::Kind::app;
    e.app = app;
    return e;
  };

  // Applications and folders go into one list before sorting, so the two kinds mix by title
  // instead of forming two blocks.
  if (isAlphabetical(mode)) {
    if (withApps) {
      for (const AppInfo& tile : apps) {
        if (listedAsApp(tile)) entries.append(appEntry(tile));
      }
    }
    for (const Folder& folder : folders) {
      if (auto e = folderEntry(folder)) entries.append(std::move(*e));
    }
    // Being stable, the sort leaves equal titles in the order of insertion: applications before
    // folders, and within a kind as the catalogue has them.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return menuNameOrder(a.title(), b.title()); });
    return entries;
  }

  // Maps a folder's id to its position in `folders`; if two folders share an id, the first
  // position stays.
  QHash<QUuid, int> folderIndex;
  for (int i = 0; i < folders.size(); ++i) {
    if (!folderIndex.contains(folders[i].id)) folderIndex.insert(folders[i].id, i);
  }
  QSet<QUuid> listed;
  for (const AppInfo& tile : apps) {
    if (tile.isEmptyIcon) continue;
    if (tile.isFolderTile()) {
      // A folder tile's path is its folder's id behind "folder_". What remains must parse as a
      // UUID; if it does not, or no folder has that id, the tile is skipped.
      QString rest = tile.path;
      rest.remove(QStringLiteral("folder_"));
      const QUuid id = QUuid::fromString(rest);
      if (id.isNull()) continue;
      const auto it = folderIndex.constFind(id);
      if (it == folderIndex.constEnd()) continue;
      if (auto e = folderEntry(folders[*it])) {
        entries.append(std::move(*e));
        // Marked only once an entry exists. A folder without visible applications stays unmarked,
        // is tried again in the last loop and again gives nothing.
        listed.insert(id);
      }
      continue;
    }
    if (withApps && listedAsApp(tile)) entries.append(appEntry(tile));
  }
  // Folders that no tile pointed to follow at the end in their own order, so a folder with visible
  // applications is listed even when its tile is missing.
  for (const Folder& folder : folders) {
    if (listed.contains(folder.id)) continue;
    if (auto e = folderEntry(folder)) entries.append(std::move(*e));
  }
  return entries;
}

std::shared_ptr<kit::MenuItem> DockMenuBuilder::makeAppItem(const AppInfo& app) {
  auto item = kit::MenuItem::create(app.displayName(),
                                    [this](kit::MenuItem& chosen) { launchAppFromDockMenu(chosen); });
  // The application's path serves as both launch path and icon path; the launch path is what lets
  // launchAppFromDockMenu act on the item.
  item->setRepresentedObject(QVariant::fromValue(DockMenuItemPayload{app.path, app.path, std::nullopt}));
  item->setImage(launcher_menu::menuIcon(app.icon, kIconSide));
  return item;
}

std::shared_ptr<kit::Menu> DockMenuBuilder::buildMenu() {
  const DockIconContextMenuMode mode = settings_.dockIconContextMenuMode();
  const bool moreOptions = settings_.showMoreOptionsInTheDock();
  // Null is returned only when both sources are off. A mode that finds nothing to list still gives
  // a menu, which may be empty.
  if (mode == DockIconContextMenuMode::disabled && !moreOptions) return nullptr;

  auto menu = kit::Menu::create(QStringLiteral("Tilefold"));
  // No folder icon file of our own: folder items name the generic folder icon and carry the
  // folder picture as their image.
  const QVariant folderPayload = QVariant::fromValue(DockMenuItemPayload{std::nullopt, std::nullopt, kFolderSystemIcon});
  if (mode != DockIconContextMenuMode::disabled) {
    const QSet<QString> hidden = apps_.loadHiddenApps();
    QImage folderImage;
    for (const Entry& entry : menuEntries(mode, apps_.apps(), apps_.folders(), hidden)) {
      if (entry.kind == Entry::Kind::app) {
        menu->addItem(makeAppItem(entry.app));
        continue;
      }
      auto item = kit::MenuItem::create(entry.folder.name);
      item->setRepresentedObject(folderPayload);
      // Worked out at the first folder entry and reused for the following ones; the kit's folder
      // symbol steps in when that folder's icon gives no image.
      if (folderImage.isNull()) {
        folderImage = launcher_menu::menuIcon(entry.folder.icon, kIconSide);
        if (folderImage.isNull()) folderImage = kit::symbolImage(QStringLiteral("folder"), kIconSide);
      }
      item->setImage(folderImage);
      auto submenu = kit::Menu::create(entry.folder.name);
      for (const AppInfo& app : entry.visibleApps) submenu->addItem(makeAppItem(app));
      item->setSubmenu(std::move(submenu));
      menu->addItem(std::move(item));
    }
  }
  if (moreOptions) {
    // Added only below existing items, so the menu never starts with a separator.
    if (menu->numberOfItems() > 0) menu->addItem(kit::MenuItem::separator());
    addMoreOptionsItems(*menu);
  }
  if (services_.log) {
    services_.log(QStringLiteral("Dock menu: built ") + QString::number(menu->numberOfItems()) + QStringLiteral(" items"));
  }
  return menu;
}

void DockMenuBuilder::addMoreOptionsItems(kit::Menu& menu) {
  menu.addItem(kit::MenuItem::create(tr("About Tilefold"), [this](kit::MenuItem&) { openAboutTilefold(); }));
  menu.addItem(kit::MenuItem::create(tr("Settings…"), [this](kit::MenuItem&) { openSettings(); }));
  auto login = kit::MenuItem::create(tr("Open at login"), [this](kit::MenuItem& item) { toggleOpenAtLogin(item); });
  // The mark shows the setting as it was when the menu was built; toggleOpenAtLogin brings it up
  // to date on the item itself.
  login->setState(settings_.openAtLogin() ? kit::MenuItem::State::on : kit::MenuItem::State::off);
  menu.addItem(std::move(login));
}

void DockMenuBuilder::launchAppFromDockMenu(const kit::MenuItem& item) {
  const QVariant& object = item.representedObject();
  // The exact type is required as well, because canConvert alone would also accept a different
  // type that has a conversion to the payload.
  if (!object.canConvert<DockMenuItemPayload>() || object.metaType() != QMetaType::fromType<DockMenuItemPayload>()) {
    return;
  }
  const auto payload = object.value<DockMenuItemPayload>();
  // Folder items carry a payload without a launch path and end here.
  if (!payload.launchPath) return;
  // The window is closed before the launch, and only outside compact mode. If either window
  // function is unset the closing is skipped, but the launch still goes ahead.
  if (!settings_.compactMode() && services_.hasVisibleMainWindow && services_.hasVisibleMainWindow() &&
      services_.closeMainWindow) {
    services_.closeMainWindow();
  }
  if (services_.log) services_.log(QStringLiteral("Dock menu: launching app at ") + *payload.launchPath);
  if (services_.launchApp) services_.launchApp(*payload.launchPath);
}

void DockMenuBuilder::openAboutTilefold() {
  if (services_.showAbout) services_.showAbout();
  if (services_.log) services_.log(QStringLiteral("About Tilefold opened via Dock menu"));
}

void DockMenuBuilder::openSettings() { kit::notificationCenter().post(QStringLiteral("OpenAppSettings")); }

void DockMenuBuilder::toggleOpenAtLogin(kit::MenuItem& item) {
  // The new value is the opposite of the stored setting, not of the item's mark, so an item built
  // before the setting changed elsewhere still flips the real value.
  const bool on = !settings_.openAtLogin();
  settings_.setOpenAtLogin(on);
  item.setState(on ? kit::MenuItem::State::on : kit::MenuItem::State::off);
}
