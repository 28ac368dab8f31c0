/*
 * Installs small application bundles under the test backend's system root, loads them into a
 * catalogue, and wires settings, catalogue, undo history and icon cache into one context for the
 * tabs under test. loadCatalogue has to run before context, which dereferences the three pointers
 * loadCatalogue fills. Folder sheets are not presented: each request leaves a word in
 * sheetRequests and its builder in lastSheet, which the test may then use.
 */
#pragma once
// A catalogue over a few application bundles, the settings and an undo history on the test
// backend, and the tabs' context over them with recorded sheet requests.

#include "catalogue/app_manager.h"
#include "controls_fixture.h"
#include "fake_option_section_shell.h"
#include "kit/property_list.h"
#include "layout/grid_undo_history.h"
#include "settings/settings_manager.h"
#include "settingsui/apps_list_icon_cache.h"
#include "settingsui/settings_tab_context.h"

#include <QDir>

class SettingsTabFixture : public ControlsFixture {
 protected:
  SettingsTabFixture() {
    backend.simulatedScreens().setScreens(
        {kit::ScreenInfo{QRectF(0, 0, 1440, 900), QRectF(0, 25, 1440, 875), 2.0, 1, 60.0, QStringLiteral("main")}});
  }

  // Writes /Applications/<name>.app under the test's system root.
  void installApp(const QString& name) {
    // The name keeps its case in the path and the bundle name but is lowered in the identifier:
    // "Notes" gives Notes.app and com.example.notes.
    const QString bundle = backend.paths().system(QStringLiteral("/Applications")) + QLatin1Char('/') + name + QStringLiteral(".app");
    QDir().mkpath(bundle + QStringLiteral("/Contents/MacOS"));
    kit::writePropertyListFile(bundle + QStringLiteral("/Contents/Info.plist"),
                               QVariantMap{{"CFBundleName", name}, {"CFBundleExecutable", name},
                                           {"CFBundleIdentifier", QStringLiteral("com.example.") + name.toLower()}},
                               kit::PropertyListFormat::Xml);
  }
  void loadCatalogue(const QStringList& names) {
    for (const QString& name : names) installApp(name);
    settings = std::make_unique<SettingsManager>(backend.standardUserDefaults());
    AppManager::Settings reads;
    // Asks the settings each time it is called, so a sort option changed after loading is seen.
    reads.foldersListSortOption = [this] { return rawValue(settings->foldersListSortOption()); };
    catalogue = std::make_unique<AppManager>(backend.standardUserDefaults(), std::move(reads), false);
    catalogue->loadApps(false);
    advance(0);
    undo = std::make_unique<GridUndoHistory>(*catalogue, GridUndoHistory::Environment{});
    undo->connectCatalogueHooks();
    // Copies taken now, keyed by name; of two applications with one name the later would replace
    // the earlier.
    for (const AppInfo& a : catalogue->apps()) loaded.insert(a.name, a);
  }
  SettingsTabContext context() {
    FolderSheetPresenters sheets;
    sheets.presentEditFolderSheet = [this](FolderSheetPresenters::Builder b) {
      sheetRequests << QStringLiteral("edit");
      lastSheet = std::move(b);
    };
    sheets.presentCreateFolderSheet = [this](FolderSheetPresenters::Builder b) {
      sheetRequests << QStringLiteral("create");
      lastSheet = std::move(b);
    };
    return SettingsTabContext{*settings, *catalogue, *undo, iconCache, std::move(sheets), optionsShell};
  }
  // The application as the catalogue loaded it (it stays findable after it went into a folder).
  AppInfo app(const QString& name) const {
    // The failure does not end the test: the caller goes on with a default AppInfo.
    if (!loaded.contains(name)) ADD_FAILURE() << "no application " << name.toStdString();
    return loaded.value(name);
  }

  QHash<QString, AppInfo> loaded;
  // Declaration order matters: members go in reverse, so the undo history is destroyed before the
  // catalogue it refers to, and the catalogue before the settings its sort closure reads.
  std::unique_ptr<SettingsManager> settings;
  std::unique_ptr<AppManager> catalogue;
  std::unique_ptr<GridUndoHistory> undo;
  AppsListIconCache iconCache;
  FakeOptionSectionShell optionsShell;
  QStringList sheetRequests;
  FolderSheetPresenters::Builder lastSheet;
};
