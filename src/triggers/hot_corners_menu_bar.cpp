/*
 * Builds and keeps up to date the launcher's tray item and its menu. Visibility drives everything:
 * a change is stored first, then updateMenu removes the item, creates it, or gives the existing
 * one a fresh image and menu. The menu is never patched in place for hot corners; the handlers
 * change the setting and post a notification, and the observer rebuilds the whole menu from the
 * current settings. That observer lives only as long as the item does, so a hidden item rebuilds
 * nothing. Actions that belong to the shell go through the services, each tested for being empty
 * before the call.
 */
#include "triggers/hot_corners_menu_bar.h"

#include "catalogue/app_manager.h"
#include "dock/launcher_menu_entries.h"
#include "dock/menu_name_order.h"
#include "kit/backend.h"
#include "kit/menu.h"
#include "kit/status_item.h"
#include "kit/user_defaults.h"
#include "settings/settings_manager.h"
#include "triggers/hot_corners_manager.h"

#include <QCoreApplication>
#include <QHash>
#include <QPainter>
#include <algorithm>

namespace {

const QString kVisibleKey = QStringLiteral("showHotCornersMenuBar");
const QString kEnabledKey = QStringLiteral("hotCornersEnabled");
const QString kIconKey = QStringLiteral("menuBarIcon");
const QString kDefaultIcon = QStringLiteral("square.grid.4x3.fill");
const QString kSettingsChanged = QStringLiteral("HotCornersSettingsChanged");

// The order here is the order of the corner items in the menu, and also the order in which
// toggleCorner looks for a tag.
constexpr HotCorner kCorners[] = {HotCorner::topLeft, HotCorner::topRight, HotCorner::bottomLeft,
                                  HotCorner::bottomRight};

// The comment is the disambiguation the translator looks up along with the text, so changing it
// detaches existing translations. Corner names don't come through here because they use "Hot
// corner" instead.
QString tr(const char* text, const char* comment = "Menu item") {
  return QCoreApplication::translate("HotCornersMenuBar", text, comment);
}

QString boolText(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }

// Derives a menu tag from the corner's raw value. The mask clears the top bit, so the tag is never
// negative as an int. Tags are compared only with tags computed again by this same function, so
// they must not be stored or compared with the enum's numbers.
int cornerTag(HotCorner corner) { return static_cast<int>(qHash(rawValue(corner)) & 0x7fffffff); }

QString cornerArrow(HotCorner corner) {
  switch (corner) {
    case HotCorner::topLeft: return QStringLiteral("↖");
    case HotCorner::topRight: return QStringLiteral("↗");
    case HotCorner::bottomLeft: return QStringLiteral("↙");
    case HotCorner::bottomRight: return QStringLiteral("↘");
  }
  // Reached only by a value outside the four enumerators.
  return {};
}

// Not owned: whoever made the object destroys it, and the destructor clears this pointer.
HotCornersMenuBar* gShared = nullptr;

}  // namespace

HotCornersMenuBar* HotCornersMenuBar::shared() { return gShared; }
void HotCornersMenuBar::setShared(HotCornersMenuBar* bar) { gShared = bar; }

// The references are kept, so the settings, the app manager and the corner manager must outlive
// this object. Logging works from the first line because the services are moved in before the body
// runs.
HotCornersMenuBar::HotCornersMenuBar(SettingsManager& settings, AppManager& apps, HotCornersManager& corners,
                                     Services services)
    : settings_(settings), apps_(apps), corners_(corners), services_(std::move(services)) {
  log(QStringLiteral("HotCornersMenuBar: Initializing..."));
  log(QStringLiteral("HotCornersMenuBar: Cleaning up existing menu bar items..."));
  // A new object holds no item yet; the platform keeps no item of an earlier run.
  const bool old = isVisible_;
  // A key that was never stored counts as hidden. applyVisibility then writes the value back, so
  // after the first run the key exists.
  isVisible_ = settings_.userDefaults().typedBool(kVisibleKey).value_or(false);
  applyVisibility(old);
  if (isVisible_) {
    log(QStringLiteral("HotCornersMenuBar: Menu bar is visible, setting up..."));
    log(QStringLiteral("HotCornersMenuBar: Setting up menu bar..."));
    // applyVisibility has normally created the item by now, and this call then only logs that it
    // exists. It does real work only when that first creation failed, as a second try.
    createStatusItem();
  } else {
    log(QStringLiteral("HotCornersMenuBar: Menu bar is hidden, skipping setup"));
  }
  log(QStringLiteral("HotCornersMenuBar: Initialization complete"));
}

HotCornersMenuBar::~HotCornersMenuBar() {
  removeStatusItem();
  // Cleared only when it points here, so destroying another instance leaves the shared one in
  // place.
  if (gShared == this) gShared = nullptr;
}

void HotCornersMenuBar::log(const QString& line) const {
  if (services_.log) services_.log(line);
}

void HotCornersMenuBar::setIsVisible(bool visible) {
  const bool old = isVisible_;
  isVisible_ = visible;
  applyVisibility(old);
}

// Expects isVisible_ to hold the new value already; the old one serves only the log line. The
// value is stored before the item is touched.
void HotCornersMenuBar::applyVisibility(bool oldValue) {
  log(QStringLiteral("HotCornersMenuBar: isVisible changed from ") + boolText(oldValue) + QStringLiteral(" to ") +
      boolText(isVisible_));
  settings_.userDefaults().set(kVisibleKey, isVisible_);
  updateMenu();
}

// Can be called at any time and in any state: it brings the item in line with isVisible_. With an
// item present, only its picture and menu are replaced and the item itself stays.
void HotCornersMenuBar::updateMenu() {
  if (!isVisible_) {
    removeStatusItem();
    return;
  }
  if (!statusItem_) {
    log(QStringLiteral("HotCornersMenuBar: Setting up menu bar..."));
    createStatusItem();
    return;
  }
  statusItem_->setImage(statusItemImage(storedMenuBarIconName()));
  statusItem_->setMenu(buildMenu());
}

// Safe to repeat: an existing item is kept. When the kit gives no item, the method leaves before
// the observer is added, so a later updateMenu starts again from the beginning.
void HotCornersMenuBar::createStatusItem() {
  log(QStringLiteral("HotCornersMenuBar: Creating new menu bar item..."));
  if (statusItem_) {
    log(QStringLiteral("HotCornersMenuBar: Status item already exists, skipping creation"));
    return;
  }
  statusItem_ = kit::StatusItem::create();
  if (!statusItem_) {
    log(QStringLiteral("HotCornersMenuBar: Failed to create status item"));
    return;
  }
  // Without a tray host the item waits to be docked by the first tray that starts; saying it was
  // created successfully would send whoever reads the log looking for an icon that is not there.
  if (kit::StatusItem::isAvailable()) {
    log(QStringLiteral("HotCornersMenuBar: Status item created successfully"));
  } else {
    log(QStringLiteral("HotCornersMenuBar: Status item created; no tray runs yet, it shows when one starts"));
  }
  statusItem_->setToolTip(QStringLiteral("Tilefold"));
  statusItem_->setImage(statusItemImage(storedMenuBarIconName()));
  auto menu = buildMenu();
  // Counted before the move, since the pointer is empty afterwards.
  const int count = menu->numberOfItems();
  statusItem_->setMenu(std::move(menu));
  log(QStringLiteral("HotCornersMenuBar: Menu bar setup complete with ") + QString::number(count) +
      QStringLiteral(" items"));
  // One observer is enough for the item's life. The raw capture of this holds because
  // removeStatusItem, which the destructor also runs, takes the observer away.
  if (!settingsObserver_) {
    settingsObserver_ = kit::notificationCenter().addObserver(kSettingsChanged, [this](const kit::Notification&) {
      updateMenu();
    });
  }
}

// Also runs when there is no item, for example on a start with the item hidden, and then does
// little more than log.
void HotCornersMenuBar::removeStatusItem() {
  log(QStringLiteral("HotCornersMenuBar: Removing menu bar item..."));
  if (statusItem_) {
    // The item is shared, so it is hidden explicitly and doesn't depend on this being the last
    // reference.
    statusItem_->setVisible(false);
    statusItem_.reset();
    log(QStringLiteral("HotCornersMenuBar: Status item removed successfully"));
  } else {
    log(QStringLiteral("HotCornersMenuBar: No status item to remove"));
  }
  // At shutdown the backend may be gone before this object, and then there is no notification
  // centre to ask; the token is simply dropped.
  if (settingsObserver_ && kit::hasBackend()) kit::notificationCenter().removeObserver(*settingsObserver_);
  settingsObserver_.reset();
  log(QStringLiteral("HotCornersMenuBar: Menu bar removal complete"));
}

// Only names from this list are accepted. A missing key, a value of another type or an unlisted
// name such as "star" gives the default icon, so a stale setting can't leave the item without a
// picture.
QString HotCornersMenuBar::storedMenuBarIconName() const {
  static const QStringList known{kDefaultIcon,
                                 QStringLiteral("arrowshape.turn.up.left.2"),
                                 QStringLiteral("sparkles"),
                                 QStringLiteral("circle.grid.3x3"),
                                 QStringLiteral("circle.grid.3x3.fill"),
                                 QStringLiteral("square.grid.3x3"),
                                 QStringLiteral("square.grid.3x3.fill"),
                                 QStringLiteral("rectangle.split.3x3.fill"),
                                 QStringLiteral("house")};
  const auto stored = settings_.userDefaults().typedString(kIconKey);
  return stored && known.contains(*stored) ? *stored : kDefaultIcon;
}

// Gives the tray picture for a symbol name and never a null image: when the kit has no picture, a
// grid is painted in its place.
QImage HotCornersMenuBar::statusItemImage(const QString& symbolName) {
  constexpr int kSide = 22;
  QImage symbol = kit::symbolImage(symbolName, kSide);
  if (symbol.isNull()) {
    // The desktop's icon themes have no grid symbols, and a tray item without a picture cannot be
    // seen or clicked: a grid of rounded squares stands in for the symbol.
    symbol = QImage(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    symbol.fill(Qt::transparent);
    QPainter p(&symbol);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(230, 230, 230));
    const int columns = 4, rows = 3;
    // A cell is 22 / 4 = 5.5 wide and each square 5.5 - 1.5 = 4. Three rows take 16.5, so the grid
    // starts (22 - 16.5) / 2 = 2.75 from the top and is centred. The first square lies at (0.75,
    // 3.5), the last column ends at 21.25.
    const double cell = kSide / double(columns), gap = 1.5;
    const double top = (kSide - rows * cell) / 2;
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < columns; ++c) {
        p.drawRoundedRect(QRectF(c * cell + gap / 2, top + r * cell + gap / 2, cell - gap, cell - gap), 1.2, 1.2);
      }
    }
  }
  if (symbolName != QLatin1String("square.grid.3x3") && symbolName != QLatin1String("square.grid.3x3.fill")) {
    return symbol;
  }
  // These two sit a little high in their box: drawn 0.05 points lower.
  QImage lowered(symbol.size(), QImage::Format_ARGB32_Premultiplied);
  // Without the symbol's pixel ratio, a picture made for a dense screen would be drawn at the
  // wrong scale into the new image.
  lowered.setDevicePixelRatio(symbol.devicePixelRatio());
  lowered.fill(Qt::transparent);
  QPainter p(&lowered);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QSizeF size = symbol.deviceIndependentSize();
  p.drawImage(QRectF(QPointF(0, 0.05), size), symbol);
  // The painter has to let go of the image before it is returned.
  p.end();
  return lowered;
}

// Collects the top level of the launch list. Disabled gives nothing, showAllVisibleApps gives
// loose apps and folders, and any other mode gives folders only. An app inside a folder is left
// out here because it is reached through that folder's submenu.
QList<HotCornersMenuBar::MenuBarEntry> HotCornersMenuBar::menuBarEntries() {
  const MenuBarAppsListMode mode = settings_.menuBarAppsListMode();
  QList<MenuBarEntry> entries;
  if (mode == MenuBarAppsListMode::disabled) return entries;
  const QSet<QString> hidden = apps_.loadHiddenApps();
  const QList<Folder>& folders = apps_.folders();
  if (mode == MenuBarAppsListMode::showAllVisibleApps) {
    for (const AppInfo& app : apps_.allAppsIncludingHidden()) {
      if (!launcher_menu::isVisibleApp(app, hidden) || launcher_menu::isInsideFolder(app, folders)) continue;
      entries.append({MenuBarEntry::Kind::app, app, {}, app.displayName()});
    }
  }
  for (const Folder& folder : folders) {
    // A folder whose apps are all hidden would open an empty submenu, so it is skipped.
    if (launcher_menu::visibleFolderApps(folder, hidden).isEmpty()) continue;
    entries.append({MenuBarEntry::Kind::folder, {}, folder, folder.name});
  }
  // Apps and folders are mixed by name. Being stable, the sort leaves entries with equal names as
  // they were appended, apps before folders.
  std::stable_sort(entries.begin(), entries.end(), [](const MenuBarEntry& a, const MenuBarEntry& b) {
    return menuNameOrder(a.displayName, b.displayName);
  });
  return entries;
}

// The path travels with the item as its represented object, and launchAppFromMenu reads it back
// from there. The item therefore doesn't depend on the app list staying unchanged while the menu
// exists.
std::shared_ptr<kit::MenuItem> HotCornersMenuBar::makeAppItem(const AppInfo& app) {
  auto item = kit::MenuItem::create(app.displayName(), [this](kit::MenuItem& chosen) { launchAppFromMenu(chosen); });
  item->setRepresentedObject(app.path);
  item->setImage(launcher_menu::menuIcon(app.icon, kMenuAppIconSize));
  return item;
}

// Returns whether anything was added, which tells buildMenu if a separator is needed after it.
bool HotCornersMenuBar::addLauncherEntries(kit::Menu& menu) {
  const QList<MenuBarEntry> entries = menuBarEntries();
  if (entries.isEmpty()) return false;
  const QSet<QString> hidden = apps_.loadHiddenApps();
  for (const MenuBarEntry& entry : entries) {
    if (entry.kind == MenuBarEntry::Kind::app) {
      menu.addItem(makeAppItem(entry.app));
      continue;
    }
    // No action is given: a folder item only opens its submenu.
    auto item = kit::MenuItem::create(entry.displayName);
    item->setImage(folderMenuIcon(entry.folder, hidden));
    auto submenu = kit::Menu::create(entry.folder.name);
    QList<AppInfo> apps = launcher_menu::visibleFolderApps(entry.folder, hidden);
    // Sorts a local copy, so the folder keeps its own order. The small icons on the folder's
    // picture follow that order and not the sorted one.
    launcher_menu::sortByMenuNameOrder(apps);
    for (const AppInfo& app : apps) submenu->addItem(makeAppItem(app));
    item->setSubmenu(std::move(submenu));
    menu.addItem(std::move(item));
  }
  return true;
}

// Draws up to nine of the folder's visible apps, three to a row, over the folder's own icon. With
// no visible app the plain icon is returned as it is.
QImage HotCornersMenuBar::folderMenuIcon(const Folder& folder, const QSet<QString>& hidden) const {
  const QList<AppInfo> visible = launcher_menu::visibleFolderApps(folder, hidden);
  QImage base = launcher_menu::menuIcon(folder.icon, kMenuAppIconSize);
  if (visible.isEmpty()) return base;
  // Points and pixels are one here; the grid is laid out in a 30-point square, y upwards.
  constexpr double kSide = 5.61796875;
  constexpr double kColumns[] = {5.736328125, 12.191015625, 18.645703125};
  constexpr double kRowsUp[] = {18.645703125, 12.191015625, 5.736328125};
  QImage image(kMenuAppIconSize, kMenuAppIconSize, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  if (!base.isNull()) p.drawImage(QRectF(0, 0, kMenuAppIconSize, kMenuAppIconSize), base);
  // A folder with eleven visible apps shows the first nine. Index 4 gives column 1 and row 1, the
  // middle of the grid.
  for (int i = 0; i < std::min<qsizetype>(9, visible.size()); ++i) {
    const double x = kColumns[i % 3];
    const double yUp = kRowsUp[i / 3];
    // Turns the upward coordinate into the painter's downward one. For the first row, 30 -
    // 18.645703125 - 5.61796875 = 5.736328125, the same margin as on the left.
    const QRectF target(x, kMenuAppIconSize - yUp - kSide, kSide, kSide);
    const QImage icon = launcher_menu::menuIcon(visible[i].icon, 12);
    if (!icon.isNull()) p.drawImage(target, icon);
  }
  p.end();
  return image;
}

// Makes a new menu from the settings as they are now. The handlers capture this, so the menu must
// not be used after this object is gone.
std::shared_ptr<kit::Menu> HotCornersMenuBar::buildMenu() {
  auto menu = kit::Menu::create();
  // The separator depends on the entries, otherwise a menu without them would begin with a stray
  // line.
  if (addLauncherEntries(*menu)) menu->addItem(kit::MenuItem::separator());

  kit::UserDefaults& defaults = settings_.userDefaults();
  const bool enabled = defaults.typedBool(kEnabledKey).value_or(false);
  menu->addItem(kit::MenuItem::create(enabled ? tr("Disable Hot Corners") : tr("Enable Hot Corners"),
                                      [this](kit::MenuItem&) { toggleHotCorners(); }));
  menu->addItem(kit::MenuItem::separator());
  // With hot corners off the four corner items are left out altogether, not greyed.
  if (enabled) {
    // The hot-corner object's own set: it has the default corner when nothing was stored yet,
    // which the stored key alone would not show.
    const QList<HotCorner>& chosen = corners_.enabledCorners();
    for (HotCorner corner : kCorners) {
      // The pointer from constData stays valid through the call because the temporary byte array
      // lives until the end of the full expression.
      auto item = kit::MenuItem::create(
          QCoreApplication::translate("HotCornersMenuBar", rawValue(corner).toUtf8().constData(), "Hot corner") +
              QStringLiteral("    ") + cornerArrow(corner),
          [this](kit::MenuItem& it) { toggleCorner(it.tag()); });
      item->setTag(cornerTag(corner));
      item->setState(chosen.contains(corner) ? kit::MenuItem::State::on : kit::MenuItem::State::off);
      menu->addItem(std::move(item));
    }
    menu->addItem(kit::MenuItem::separator());
  }
  menu->addItem(kit::MenuItem::create(tr("About Tilefold"), [this](kit::MenuItem&) {
    if (services_.showAbout) services_.showAbout();
    log(QStringLiteral("About Tilefold opened via menu bar"));
  }));
  menu->addItem(kit::MenuItem::create(tr("Check for updates…"), [this](kit::MenuItem&) {
    if (services_.checkForUpdates) services_.checkForUpdates();
  }));
  menu->addItem(kit::MenuItem::create(tr("Settings…"), [](kit::MenuItem&) {
    kit::notificationCenter().post(QStringLiteral("OpenAppSettings"));
  }));
  menu->addItem(kit::MenuItem::create(tr("Toggle Tilefold window"), [this](kit::MenuItem&) {
    if (services_.toggleMainWindow) services_.toggleMainWindow(QStringLiteral("menu bar"));
  }));
  menu->addItem(kit::MenuItem::separator());
  auto login = kit::MenuItem::create(tr("Open at login"), [this](kit::MenuItem& item) {
    // Read at the moment of the click and not captured when the menu was built, so a change made
    // elsewhere in between is respected. The check mark is set by hand since nothing here asks for
    // a rebuild.
    const bool on = !settings_.openAtLogin();
    settings_.setOpenAtLogin(on);
    item.setState(on ? kit::MenuItem::State::on : kit::MenuItem::State::off);
  });
  login->setState(settings_.openAtLogin() ? kit::MenuItem::State::on : kit::MenuItem::State::off);
  menu->addItem(std::move(login));
  menu->addItem(kit::MenuItem::separator());
  auto quit = kit::MenuItem::create(tr("Quit Tilefold"), [this](kit::MenuItem&) {
    log(QStringLiteral("Tilefold quit requested from menu bar"));
    if (services_.quit) services_.quit();
  });
  quit->setKeyEquivalent(QStringLiteral("q"));
  menu->addItem(std::move(quit));
  return menu;
}

// The switch comes before the post, because the post leads to a rebuild that reads the setting
// again for the item's title and the corner list.
void HotCornersMenuBar::toggleHotCorners() {
  const bool enabled = settings_.userDefaults().typedBool(kEnabledKey).value_or(false);
  corners_.setEnabled(!enabled);
  kit::notificationCenter().post(kSettingsChanged);
}

// Finds the corner by computing each tag anew. An unknown tag changes no corner, but the
// notification is still posted and the menu rebuilt.
void HotCornersMenuBar::toggleCorner(int tag) {
  for (HotCorner corner : kCorners) {
    if (cornerTag(corner) == tag) {
      corners_.toggleCorner(corner);
      break;
    }
  }
  kit::notificationCenter().post(kSettingsChanged);
}

void HotCornersMenuBar::launchAppFromMenu(const kit::MenuItem& item) {
  const QVariant& object = item.representedObject();
  // An item without a path, or with an object of another type, launches nothing.
  if (object.metaType().id() != QMetaType::QString) return;
  if (services_.launchApp) services_.launchApp(object.toString());
}
