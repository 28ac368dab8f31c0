/*
 * Builds settings and a catalogue from the user defaults of one test backend, so a test can change
 * either and look at the menu that results. Hidden paths reach the catalogue through a defaults
 * key rather than through a call. The helpers only make values; a test hands them to the catalogue
 * itself. The backend is declared before the two managers, so it is built first and destroyed
 * last.
 */
#pragma once
// A catalogue and settings over fresh user defaults on the test backend, with helpers that make
// application tiles, folders and hidden applications.

#include "catalogue/app_manager.h"
#include "diagnostics/log_manager.h"
#include "kit/backend.h"
#include "kit/menu.h"
#include "kit/test_backend.h"
#include "settings/settings_manager.h"

#include <QImage>
#include <QStringList>
#include <gtest/gtest.h>

class DockTest : public ::testing::Test {
 protected:
  DockTest() {
    settings = std::make_unique<SettingsManager>(backend.standardUserDefaults());
    catalogue = std::make_unique<AppManager>(backend.standardUserDefaults(), AppManager::Settings{}, false);
    hide({});
  }

  AppInfo app(const QString& name, const QString& bundleIdentifier = {}) {
    AppInfo a;
    a.id = QUuid::createUuid();
    a.name = name;
    a.path = QStringLiteral("/Applications/") + name + QStringLiteral(".app");
    if (!bundleIdentifier.isEmpty()) a.bundleIdentifier = bundleIdentifier;
    a.icon = QImage(64, 64, QImage::Format_ARGB32_Premultiplied);
    a.icon.fill(Qt::red);
    return a;
  }
  static AppInfo emptyTile() {
    AppInfo a;
    a.id = QUuid::createUuid();
    a.isEmptyIcon = true;
    a.path = QStringLiteral("empty_") + a.id.toString(QUuid::WithoutBraces);
    return a;
  }
  static Folder folder(const QString& name, QList<AppInfo> apps) {
    Folder f;
    f.id = QUuid::createUuid();
    f.name = name;
    f.apps = std::move(apps);
    return f;
  }
  // The tile carries the id and name of its folder, so the folder has to be made first and the
  // same value passed here and to the catalogue.
  static AppInfo folderTile(const Folder& f) {
    AppInfo a;
    a.id = f.id;
    a.name = f.name;
    a.path = QStringLiteral("folder_") + uuidString(f.id);
    return a;
  }
  void hide(const QStringList& paths) {
    backend.standardUserDefaults().set(AppManager::hiddenAppsKey, paths);
    // Stores the version that the current backend reports, so the recorded and the running version
    // agree.
    backend.standardUserDefaults().set(QStringLiteral("lastKnownOSVersion"),
                                       kit::backend().systemInfo().compatibilityVersion.toString());
  }

  // The titles of a menu's items, "-" for a separator, "Name>" followed by the submenu's titles.
  static QStringList titles(const kit::Menu& menu) {
    QStringList out;
    for (const auto& item : menu.items()) {
      if (item->isSeparatorItem()) {
        out << QStringLiteral("-");
      } else if (item->submenu()) {
        // Recurses, so a folder at any depth ends up flattened into the one string of its parent
        // item.
        out << item->title() + QStringLiteral(">") + titles(*item->submenu()).join(QLatin1Char(','));
      } else {
        out << item->title();
      }
    }
    return out;
  }

  kit::TestBackend backend;
  std::unique_ptr<SettingsManager> settings;
  std::unique_ptr<AppManager> catalogue;
};
