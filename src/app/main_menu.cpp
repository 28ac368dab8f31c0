/*
 * Builds the program's menu bar and keeps its check marks, titles and enabled states in step with
 * the settings, the catalogue and the update permission. The constructor builds the tree, sets its
 * state once and then subscribes to changes; each change runs refresh(), which recomputes the
 * whole state instead of patching parts of it. Item actions change the settings or the catalogue,
 * call one of the supplied commands, or start a dialog flow implemented further down. Commands may
 * be left unset and the catalogue may be null, in which case the items that need them do nothing.
 * install() hands the finished tree to the application.
 */
#include "app/main_menu.h"

#include "settingsui/compact_mode_confirmation.h"

#include "app/software_updates.h"
#include "backup/layout_menu_flows.h"
#include "catalogue/app_manager.h"
#include "kit/alert.h"
#include "kit/application.h"
#include "kit/backend.h"
#include "kit/bundle_resources.h"
#include "kit/dispatch_queue.h"
#include "kit/localized.h"
#include "kit/main_bundle.h"
#include "kit/main_queue.h"
#include "kit/panel.h"
#include "kit/window.h"
#include "layout/grid_undo_history.h"
#include "settings/notification_badge_switch.h"
#include "settings/settings_manager.h"
#include "settings/site_pages.h"
#include "settingsui/compact_mode_confirmation.h"
#include "kit/clock.h"

#include <algorithm>

#include <QFileInfo>
#include <QLocale>
#include <QUrl>

namespace {

QString tr(const char* english, const char* comment) { return kit::localized("MainMenu", english, comment); }

constexpr kit::ModifierFlags kCommand = kit::ModifierFlag::command;
constexpr kit::ModifierFlags kShiftCommand = kit::ModifierFlag::command | kit::ModifierFlag::shift;
constexpr kit::ModifierFlags kOptionCommand = kit::ModifierFlag::command | kit::ModifierFlag::option;
// Ten passes 0.05 s apart raise the export panel at 0, 50, 100 and so on up to 450 ms.
constexpr int kExportRaises = 10;
constexpr double kExportRaiseSpacing = 0.05;

// The modifier mask is applied only together with a key, and defaults to command: a key of "n"
// alone means command and N. An item without a key keeps whatever mask it was created with.
std::shared_ptr<kit::MenuItem> item(const QString& title, std::function<void()> action, const QString& key = {},
                                    kit::ModifierFlags mask = kCommand, const QString& actionName = {}) {
  auto result = kit::MenuItem::create(
      title,
      [action = std::move(action)](kit::MenuItem&) {
        if (action) action();
      },
      key, actionName);
  if (!key.isEmpty()) result->setKeyEquivalentModifierMask(mask);
  return result;
}

// An item that opens a window, a panel, an alert or a document: a held key equivalent opens it
// once, not again at every key repeat.
std::shared_ptr<kit::MenuItem> opening(std::shared_ptr<kit::MenuItem> entry) {
  entry->setAutoRepeat(false);
  return entry;
}

// Returns a plain pointer, read before ownership moves into the menu. It stays valid as long as
// the menu keeps the item, which is what lets refresh() use the stored pointers.
kit::MenuItem* add(kit::Menu& menu, std::shared_ptr<kit::MenuItem> entry) {
  kit::MenuItem* raw = entry.get();
  menu.addItem(std::move(entry));
  return raw;
}

// Calling an empty std::function would throw, so an unset command becomes a menu item that does
// nothing.
void call(const std::function<void()>& f) {
  if (f) f();
}

void setChecked(kit::MenuItem* entry, bool on) {
  if (entry) entry->setState(on ? kit::MenuItem::State::on : kit::MenuItem::State::off);
}

// Marks the row whose stored number equals the selected enum value and unmarks the others, so a
// picker shows one choice at a time. QVariant reads a missing number as 0, so a row without one
// would match the option numbered 0.
void selectRow(kit::MenuItem* pickerItem, int selected) {
  if (!pickerItem || !pickerItem->submenu()) return;
  for (const auto& row : pickerItem->submenu()->items()) {
    setChecked(row.get(), row->representedObject().toInt() == selected);
  }
}

// An empty custom name counts as no custom name, so it does not enable the restore item.
bool hasCustomName(const AppInfo& app) { return app.customName && !app.customName->isEmpty(); }

// There is no default label, so a compiler can warn when a new style lacks a case. The "none"
// style leaves the switch and gets the text after it, as would a value outside the enum.
QString pageSwitchingLabel(PageSwitchingStyle style) {
  switch (style) {
    case PageSwitchingStyle::standard: return tr("Standard", "Page switching style option");
    case PageSwitchingStyle::launchpad: return tr("Launchpad style (Beta)", "Page switching style option");
    case PageSwitchingStyle::fast: return tr("Fast", "Page switching style option");
    case PageSwitchingStyle::bouncing: return tr("Bouncing", "Page switching style option");
    case PageSwitchingStyle::smooth: return tr("Smooth", "Page switching style option");
    case PageSwitchingStyle::none: break;
  }
  return tr("No animation", "Page switching style option");
}

}  // namespace

MainMenu::MainMenu(SettingsManager& settings, AppManager* catalogue, UpdatePermissionManager& permission,
                   GridUndoHistory* undoHistory, Commands commands)
    : settings_(settings),
      catalogue_(catalogue),
      permission_(permission),
      undoHistory_(undoHistory),
      commands_(std::move(commands)),
      context_(std::make_unique<QObject>()) {
  // The order matters: refresh() dereferences several item pointers without a test, so build()
  // must have set them, and observe() comes last so that no change arrives before the tree exists.
  build();
  refresh();
  observe();
}

MainMenu::~MainMenu() = default;

void MainMenu::install() { kit::application().setMainMenu(menu_); }

// --- The tree ------------------------------------------------------------------------------------------

void MainMenu::build() {
  menu_ = kit::Menu::create(QStringLiteral("Main Menu"));
  // The title is set on both the bar's item and the submenu, because menus from the build
  // functions come without one.
  const auto addMenu = [this](const QString& title, std::shared_ptr<kit::Menu> submenu) {
    auto top = kit::MenuItem::create(title);
    submenu->setTitle(title);
    top->setSubmenu(std::move(submenu));
    menu_->addItem(std::move(top));
  };
  addMenu(QStringLiteral("Tilefold"), buildAppMenu());
  addMenu(tr("File", "File menu title"), buildFileMenu());
  addMenu(tr("Edit", "Edit menu title"), buildEditMenu());
  addMenu(tr("Service", "Service menu title"), buildServiceMenu());
  addMenu(tr("Help", "Help menu title"), buildHelpMenu());
}

std::shared_ptr<kit::Menu> MainMenu::buildAppMenu() {
  auto m = kit::Menu::create();
  add(*m, opening(item(tr("About Tilefold", "About menu item"), [this] { call(commands_.showAbout); })));
  add(*m, opening(item(tr("Check for updates…", "Check for updates menu item"),
                       [this] { call(commands_.checkForUpdates); })));
  add(*m, opening(item(tr("Settings…", "Settings menu item"), [this] { call(commands_.openSettingsWindow); },
                       QStringLiteral(","))));
  m->addItem(kit::MenuItem::separator());
  // The action only asks for the opposite of the current setting. The check mark is left to
  // refresh(), so declining the confirmation leaves it as it was.
  compactMode_ = add(*m, opening(item(tr("Compact mode", "Compact mode menu item"),
                                      [this] { confirmCompactModeChange(!settings_.compactMode()); },
                                      QStringLiteral("c"), kShiftCommand)));
  m->addItem(kit::MenuItem::separator());
  // Command is already the default mask; it is spelled out here only to reach the action name
  // argument after it.
  add(*m, item(tr("Quit Tilefold", "Quit menu item"), [this] { call(commands_.quit); }, QStringLiteral("q"), kCommand,
               QStringLiteral("terminate:")));
  return m;
}

std::shared_ptr<kit::Menu> MainMenu::buildFileMenu() {
  auto m = kit::Menu::create();
  add(*m, opening(item(tr("New Window", "App menu new window"), [this] { call(commands_.openNewWindow); },
                       QStringLiteral("n"))));
  m->addItem(kit::MenuItem::separator());
  add(*m, opening(item(tr("Import Layout…", "File menu import layout"), [this] { call(commands_.showRecoveryWindow); })));
  add(*m, opening(item(tr("Export Layout…", "File menu export layout"), [this] { exportLayoutWithSavePanel(); })));
  m->addItem(kit::MenuItem::separator());
  add(*m, opening(item(tr("Import Apple Launchpad…", "File menu import Apple Launchpad (manual)"),
                       [this] { chooseLaunchpadDatabaseFolder(); })));
  add(*m, opening(item(tr("Automatic Apple Launchpad import", "File menu automatic Apple Launchpad import"), [this] {
        // The command is copied into the closure, so the work on the background queue does not
        // touch this menu. It runs off the main thread and must be able to do so.
        kit::DispatchQueue::global(kit::QualityOfService::UserInitiated).async([run = commands_.runAutomaticLaunchpadImport] {
          if (run) run();
        });
      })));
  return m;
}

std::shared_ptr<kit::Menu> MainMenu::buildEditMenu() {
  auto m = kit::Menu::create();
  // Without an undo history the Edit menu exists but stays empty. The commands object is kept as a
  // member, so it lives on after this function returns.
  if (undoHistory_) {
    undoCommands_ = std::make_unique<GridUndoCommands>(*undoHistory_);
    undoCommands_->install(*m);
  }
  return m;
}

// Builds one submenu row per option, in the order of the list. Each row's action holds its own
// copy of the option and of the callback, so nothing refers to this call's arguments later. No row
// is marked here; selectRow() does that during refresh().
template <typename E>
std::shared_ptr<kit::MenuItem> MainMenu::picker(const QString& title, const QList<E>& options,
                                                const std::function<QString(E)>& label, std::function<void(E)> choose) {
  auto top = kit::MenuItem::create(title);
  auto rows = kit::Menu::create(title);
  for (E option : options) {
    auto row = optionPickerRow(option, label);
    row->setAction([choose, option](kit::MenuItem&) { choose(option); });
    rows->addItem(std::move(row));
  }
  top->setSubmenu(std::move(rows));
  return top;
}

std::shared_ptr<kit::Menu> MainMenu::buildServiceMenu() {
  auto m = kit::Menu::create();
  add(*m, item(tr("New empty icon", "Service menu item - create new empty icon"),
               [this] {
                 if (catalogue_) catalogue_->addEmptyIcon();
               },
               QStringLiteral("e")));
  // Three items share the letter E and differ only in modifiers: command adds an empty icon,
  // option and command toggle their visibility, shift and command remove them all. A change to one
  // mask must not make two of them equal.
  showEmptyIcons_ = add(*m, item(tr("Show Empty Icons", "Service menu item - toggle empty icons visibility"),
                                 [this] { settings_.setShowEmptyIcons(!settings_.showEmptyIcons()); },
                                 QStringLiteral("e"), kOptionCommand));
  removeAllEmptyIcons_ = add(*m, item(tr("Remove All Empty Icons", "Service menu item - remove all empty icons"),
                                      [this] {
                                        if (catalogue_) catalogue_->removeAllEmptyIcons();
                                      },
                                      QStringLiteral("e"), kShiftCommand));
  m->addItem(kit::MenuItem::separator());
  restoreNames_ = add(*m, item(tr("Restore original app names", "Service menu item"), [this] {
                        if (catalogue_) catalogue_->restoreOriginalNames();
                      }));
  m->addItem(kit::MenuItem::separator());
  // Passes through the settings' toggle function, not a plain setter as the empty icons item does.
  // The new value is the opposite of the setting at the moment of the click.
  showBadges_ = add(*m, item(tr("Show notifications badges", "Service menu item - toggle notification badges"),
                             [this] { setNotificationBadgesFromMenu(!settings_.showNotificationBadges()); },
                             QStringLiteral("i")));
  m->addItem(kit::MenuItem::separator());
  add(*m, item(tr("Refresh App List", "Service menu item - refresh app list"),
               [this] {
                 if (catalogue_) catalogue_->refreshApps(false, false);
               },
               QStringLiteral("r")));
  // Shares the letter R with the app list refresh above; the option modifier tells them apart.
  refreshWallpaper_ = add(*m, item(tr("Refresh background wallpaper",
                                      "Service menu item - refresh Apple Launchpad blur wallpaper snapshot"),
                                   [this] { refreshBackgroundWallpaperFromMenu(); }, QStringLiteral("r"),
                                   kOptionCommand));
  const std::function<QString(LiquidGlassMaterial)> glassLabel = [](LiquidGlassMaterial v) { return displayName(v); };
  // The pickers' pointers are kept because refresh() marks the current row and hides both glass
  // pickers when the background is not real Liquid Glass.
  mainGlassPicker_ = add(*m, picker<LiquidGlassMaterial>(
                                 tr("Main window Liquid Glass style", "Service menu item - main window liquid glass material"),
                                 allCases<LiquidGlassMaterial>(), glassLabel,
                                 [this](LiquidGlassMaterial v) { settings_.setLiquidGlassMainWindowMaterial(v); }));
  foldersGlassPicker_ = add(*m, picker<LiquidGlassMaterial>(
                                    tr("Folders Liquid Glass style", "Service menu item - folders liquid glass material"),
                                    allCases<LiquidGlassMaterial>(), glassLabel,
                                    [this](LiquidGlassMaterial v) { settings_.setLiquidGlassFoldersBackgroundMaterial(v); }));
  m->addItem(kit::MenuItem::separator());
  add(*m, item(tr("Sort all apps alphabetically", "Service menu item - sort apps alphabetically"), [this] {
        if (catalogue_) catalogue_->sortAllAppsAlphabetically();
      }));
  sortInFolder_ = add(*m, item(tr("Sort alphabetically in this folder",
                                  "Service menu item - sort apps alphabetically in the currently open folder"),
                               [this] {
                                 if (catalogue_) catalogue_->sortOpenFolderAlphabetically();
                               }));
  m->addItem(kit::MenuItem::separator());
  // The styles are listed by hand, which fixes their order and puts "none" last. A new style
  // appears in this menu only once it is added here and given a label in pageSwitchingLabel().
  pageSwitchingPicker_ = add(*m, picker<PageSwitchingStyle>(
                                     tr("Page switching", "Service menu item - page switching style"),
                                     {PageSwitchingStyle::standard, PageSwitchingStyle::launchpad, PageSwitchingStyle::fast,
                                      PageSwitchingStyle::bouncing, PageSwitchingStyle::smooth, PageSwitchingStyle::none},
                                     std::function<QString(PageSwitchingStyle)>(pageSwitchingLabel),
                                     [this](PageSwitchingStyle v) { settings_.setPageSwitchingStyle(v); }));
  forceTouchPicker_ = add(*m, picker<ForceTouchAction>(
                                  tr("Force Touch actions", "Service menu item - Force Touch actions"),
                                  allCases<ForceTouchAction>(),
                                  std::function<QString(ForceTouchAction)>([](ForceTouchAction v) { return displayName(v); }),
                                  [this](ForceTouchAction v) { settings_.setForceTouchAction(v); }));
  m->addItem(kit::MenuItem::separator());
  // Created without a title: refresh() supplies it from the permission status, and the constructor
  // calls that right after the tree is built.
  updatePermission_ = add(*m, opening(item(QString(), [this] { handleUpdatePermissionMenuItem(); })));
  return m;
}

std::shared_ptr<kit::Menu> MainMenu::buildHelpMenu() {
  auto m = kit::Menu::create();
  add(*m, opening(item(tr("Send technical data", "Help menu item"), [this] {
        // The flow starts on a later turn, so the menu has closed first.
        kit::mainQueue().async([run = commands_.sendTechnicalData] {
          // The closure holds its own copy of the command, so this later turn does not depend on
          // the menu object still existing.
          if (run) run();
        });
      })));
  m->addItem(kit::MenuItem::separator());
  add(*m, opening(item(tr("How to use the program", "Help menu item"), [this] { openHelpDocument(); })));
  add(*m, opening(item(tr("Show tutorial", "Help menu item - show onboarding tutorial"),
                       [this] { call(commands_.presentOnboardingFromStart); })));
  add(*m, opening(item(tr("Send feedback about the program", "Help menu item"), [this] { openFeedbackPage(); })));
  return m;
}

// --- State ---------------------------------------------------------------------------------------------

void MainMenu::observe() {
  // The permission manager's observer is registered without a receiver object, so it checks this
  // token itself. The settings and catalogue subscriptions are tied to context_ instead and end
  // when that is destroyed.
  std::weak_ptr<bool> alive = alive_;
  // These are the settings that refresh() reads. A setting newly used there must be added to this
  // list, or the menu would show its old value until something else changes.
  settings_.observe({SettingName::compactMode, SettingName::showEmptyIcons, SettingName::showNotificationBadges,
                     SettingName::backgroundStyle, SettingName::liquidGlassMainWindowMaterial,
                     SettingName::liquidGlassFoldersBackgroundMaterial, SettingName::pageSwitchingStyle,
                     SettingName::forceTouchAction},
                    context_.get(), [this] { refresh(); });
  // Covers what refresh() takes from the catalogue: custom names may change with the apps or the
  // folders, and the folder sort item depends on which folder is open.
  if (catalogue_) {
    const auto onChange = [this] { refresh(); };
    QObject::connect(catalogue_, &AppManager::appsChanged, context_.get(), onChange);
    QObject::connect(catalogue_, &AppManager::foldersChanged, context_.get(), onChange);
    QObject::connect(catalogue_, &AppManager::pagesChanged, context_.get(), onChange);
    QObject::connect(catalogue_, &AppManager::currentlyOpenFolderChanged, context_.get(), onChange);
  }
  permission_.observeStatus([this, alive] {
    if (!alive.expired()) refresh();
  });
}

// Recomputes every stateful item from its source, so it can be called at any time after build()
// and as often as needed; calling it twice gives the same result.
void MainMenu::refresh() {
  setChecked(compactMode_, settings_.compactMode());
  setChecked(showEmptyIcons_, settings_.showEmptyIcons());
  setChecked(showBadges_, settings_.showNotificationBadges());

  // These start as false, so without a catalogue the items for removing empty icons, restoring
  // names and sorting a folder are disabled.
  bool hasEmptyIcons = false;
  bool hasCustomNames = false;
  bool folderOpen = false;
  if (catalogue_) {
    hasEmptyIcons = catalogue_->userDefaults().integer(AppManager::emptyIconsCountKey) != 0;
    hasCustomNames = std::any_of(catalogue_->apps().begin(), catalogue_->apps().end(), hasCustomName);
    // Apps inside folders are checked besides the main list, so one renamed app in a folder is
    // enough to enable the restore item. Once a name is found, the remaining folders are no longer
    // searched app by app.
    for (const Folder& folder : catalogue_->folders()) {
      hasCustomNames = hasCustomNames || std::any_of(folder.apps.begin(), folder.apps.end(), hasCustomName);
    }
    folderOpen = catalogue_->currentlyOpenFolder().has_value();
  }
  removeAllEmptyIcons_->setEnabled(hasEmptyIcons);
  restoreNames_->setEnabled(hasCustomNames);
  sortInFolder_->setEnabled(folderOpen);

  const BackgroundStyle style = settings_.backgroundStyle();
  // The wallpaper item stays visible and is only greyed out for other backgrounds, whereas the
  // glass pickers below disappear altogether.
  refreshWallpaper_->setEnabled(style == BackgroundStyle::appleLaunchpadBlur);
  const bool glass = style == BackgroundStyle::realLiquidGlass;
  mainGlassPicker_->setHidden(!glass);
  foldersGlassPicker_->setHidden(!glass);
  // In compact mode the folders' glass picker is greyed out even when the background makes it
  // visible; the main window's picker stays usable.
  foldersGlassPicker_->setEnabled(!settings_.compactMode());
  selectRow(mainGlassPicker_, static_cast<int>(settings_.liquidGlassMainWindowMaterial()));
  selectRow(foldersGlassPicker_, static_cast<int>(settings_.liquidGlassFoldersBackgroundMaterial()));
  selectRow(pageSwitchingPicker_, static_cast<int>(settings_.pageSwitchingStyle()));
  selectRow(forceTouchPicker_, static_cast<int>(settings_.forceTouchAction()));

  const auto status = permission_.status();
  // Any status other than authorized shows the "Allow" title. While the status is unknown the item
  // therefore reads "Allow Tilefold updates" but is greyed out by the test below.
  updatePermission_->setTitle(status == UpdatePermissionManager::Status::authorized
                                  ? tr("Tilefold updates are allowed",
                                       "Service menu item - App Management permission already granted")
                                  : tr("Allow Tilefold updates",
                                       "Service menu item - request App Management permission for updates"));
  updatePermission_->setEnabled(status != UpdatePermissionManager::Status::authorized &&
                                status != UpdatePermissionManager::Status::unknown);
}

// --- Flows ---------------------------------------------------------------------------------------------

void MainMenu::confirmCompactModeChange(bool newValue) {
  // Asking for the mode already in force shows no alert and causes no relaunch.
  if (newValue == settings_.compactMode()) return;
  const std::shared_ptr<kit::Alert> alert = CompactModeConfirmation::makeAlert();

  // The sheet needs a window to hang on: the key window if there is one, otherwise the first
  // visible window in the application's list. With neither, the alert runs on its own at the end
  // of this method.
  kit::Window* host = kit::application().keyWindow();
  if (!host) {
    for (kit::Window* w : kit::application().windows()) {
      if (w->isVisible()) {
        host = w;
        break;
      }
    }
  }
  std::weak_ptr<bool> alive = alive_;
  if (host) {
    host->makeKeyAndOrderFront();
    kit::application().activate(true);
    // The answer comes through the callback, possibly after this method has returned. The closure
    // therefore shares ownership of the alert, and checks that the menu still exists before it
    // uses the settings and the relaunch command.
    alert->beginSheetModal(*host, [this, alive, alert, newValue](int response) {
      if (!alive.expired()) CompactModeConfirmation::applyAndRelaunch(settings_, response, newValue, commands_.relaunch);
    });
    return;
  }
  // Without a host window the call blocks until the alert is answered, so no lifetime check is
  // needed before the members are used.
  CompactModeConfirmation::applyAndRelaunch(settings_, alert->runModal(), newValue, commands_.relaunch);
}

// Skips the alert by passing the response of its first button, so the change takes the same path
// as a confirmed one.
void MainMenu::applyCompactModeAndRelaunch(bool newValue) {
  CompactModeConfirmation::applyAndRelaunch(settings_, kit::Alert::firstButtonReturn, newValue, commands_.relaunch);
}

// The name sorts by time because it goes from year down to minute. An export at half past two in
// the afternoon ends in "_14-30.tilefoldbackup"; the hyphen stands where a colon would be, which
// some file systems refuse in names. Two exports within one minute get the same suggestion.
QString MainMenu::suggestedExportFileName(const QDateTime& localTime) {
  return QStringLiteral("TilefoldLayout_") + QLocale().toString(localTime, QStringLiteral("yyyy-MM-dd_HH-mm")) +
         QStringLiteral(".tilefoldbackup");
}

// Prepares the panel, brings the program forward, queues the raise passes and then blocks in the
// panel's modal loop until the user answers. The passes must be queued before runModal(), since
// nothing after it runs while the panel is open. They share ownership of the panel with this
// function.
void MainMenu::exportLayoutWithSavePanel() {
  auto panel = std::make_shared<kit::SavePanel>();
  panel->canCreateDirectories = true;
  panel->title = tr("Export Layout", "Export layout panel title");
  panel->message = tr("Choose where to save your layout backup.", "Export layout panel message");
  panel->allowedFileExtensions = {QStringLiteral("json"), QStringLiteral("tilefoldbackup")};
  panel->nameFieldStringValue = suggestedExportFileName(kit::clock().now().toLocalTime());
  if (settings_.compactMode()) panel->level = kit::WindowLevel::floating;
  call(commands_.applyAppVisibility);
  kit::application().activate(true);

  // The compact window floats, and the desktop may put the panel behind it while the program
  // is coming forward: the panel is raised again while it appears. The passes run inside the
  // panel's modal loop.
  std::weak_ptr<bool> alive = alive_;
  for (int i = 0; i < kExportRaises; ++i) {
    kit::mainQueue().after(i * kExportRaiseSpacing, [this, alive, panel] {
      // The mode is tested inside each pass, so outside compact mode the queued passes do nothing.
      if (alive.expired() || !settings_.compactMode()) return;
      panel->level = kit::WindowLevel::floating;
      panel->makeKeyAndOrderFront();
      kit::application().activate(true);
    });
  }
  // A cancelled panel or an empty choice ends the flow without calling the export command.
  if (panel->runModal() != kit::ModalResponse::ok || panel->url().isEmpty()) return;
  if (commands_.exportLayout) commands_.exportLayout(panel->url().toLocalFile());
}

void MainMenu::chooseLaunchpadDatabaseFolder() {
  const auto folder = LayoutMenuFlows::chooseDatabaseFolder();
  // A cancelled choice gives no folder and ends the flow silently; the import itself is left to
  // the command.
  if (folder && commands_.importLaunchpadFromFolderInBackground) commands_.importLaunchpadFromFolderInBackground(*folder);
}

void MainMenu::openHelpDocument() {
  QString document = kit::pathForResource(kit::backend().mainBundle(), QStringLiteral("Tilefold | Docs"),
                                          QStringLiteral("pdf"));
  // Makes the path absolute so that the link handed to the desktop does not depend on the working
  // directory. An empty path is left alone, because the next test uses it to detect a missing
  // document.
  if (!document.isEmpty()) document = QFileInfo(document).absoluteFilePath();
  if (document.isEmpty()) {
    kit::Alert alert;
    alert.messageText = tr("Error", "Error alert title");
    alert.informativeText = tr("Help document not found.", "Help document not found error");
    alert.style = kit::Alert::Style::warning;
    alert.addButton(tr("OK", "OK button"));
    alert.runModal();
    return;
  }
  // The desktop's default viewer is the only one there is.
  kit::application().openURL(QUrl::fromLocalFile(document));
}

void MainMenu::openFeedbackPage() {
  // When no page address can be formed, the item does nothing and shows no error.
  if (const auto url = sitePage(feedbackPagePath)) kit::application().openURL(*url);
}

void MainMenu::setNotificationBadgesFromMenu(bool on) { settings_.showNotificationBadgesToggle(on); }

void MainMenu::refreshBackgroundWallpaperFromMenu() { settings_.grantWallpaperFolderAccess(); }

void MainMenu::handleUpdatePermissionMenuItem() {
  // The permission may have been changed in the system's settings since the last look, so the
  // status is read anew before a step is chosen. A denied permission leads to the privacy pane, an
  // undecided one to a request; if it turns out to be granted, nothing more happens.
  permission_.refresh();
  switch (permission_.status()) {
    case UpdatePermissionManager::Status::denied: permission_.openPrivacyPane(); break;
    case UpdatePermissionManager::Status::notDetermined: permission_.requestIfNeeded(); break;
    default: break;
  }
}

// Writes an item's shortcut as text, with command shown as Ctrl, option as Alt and control as
// Meta, in that fixed order before Shift and the key. The compact mode item, with "c" plus shift
// and command, becomes "Ctrl+Shift+C". An item without a key gives an empty string.
QString MainMenu::shortcutText(const kit::MenuItem& entry) {
  if (entry.keyEquivalent().isEmpty()) return {};
  const kit::ModifierFlags mask = entry.keyEquivalentModifierMask();
  QStringList parts;
  if (mask & kit::ModifierFlag::command) parts << QStringLiteral("Ctrl");
  if (mask & kit::ModifierFlag::option) parts << QStringLiteral("Alt");
  if (mask & kit::ModifierFlag::control) parts << QStringLiteral("Meta");
  const QString key = entry.keyEquivalent();
  // A single capital letter as key implies Shift even when the mask lacks it: "N" with command
  // gives "Ctrl+Shift+N", "n" gives "Ctrl+N". The length test comes first, so keys written with
  // several characters are not judged by their first one.
  if ((mask & kit::ModifierFlag::shift) || (key.size() == 1 && key.at(0).isUpper())) parts << QStringLiteral("Shift");
  // Put in upper case only for display, after the test above has looked at the key's original
  // case.
  parts << key.toUpper();
  return parts.join(u'+');
}
