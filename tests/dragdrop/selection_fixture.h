/*
 * Builds a working AppMultiSelection whose surroundings a test can steer through plain fields. The
 * environment's callbacks capture the fixture and read those fields when called, so a changed flag
 * takes effect at the next call without rebuilding anything. Events arrive in two ways: an
 * injected one is simply reported as current, while a sent one is dispatched by the application.
 * The injected event wins as long as it is set, so helpers that use one briefly reset it
 * afterwards.
 */
#pragma once
// A multi-selection over its own settings, catalogue and page store on the test backend: a main
// grid of named applications (bundles that exist on disk), optional folders, a visible launcher
// window, and a record of the background-close suppression and the undo steps it asks for.

#include "catalogue/app_manager.h"
#include "dragdrop/app_multi_selection.h"
#include "kit/application.h"
#include "kit/backend.h"
#include "kit/test_backend.h"
#include "kit/window.h"
#include "layout/app_grid_page_store.h"
#include "settings/settings_manager.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace selection_test {

class SelectionTest : public ::testing::Test {
 protected:
  // The order follows the dependencies: the catalogue's callbacks read the settings, the store
  // refers to the catalogue, and the selection receives pointers to all three.
  SelectionTest() {
    settings = std::make_unique<SettingsManager>(backend.standardUserDefaults());
    settings->setCompactMode(false);
    settings->setMouseDragAction(MouseDragAction::multipleAppsSelection);
    AppManager::Settings catalogueSettings;
    catalogueSettings.compactMode = [this] { return settings->compactMode(); };
    catalogueSettings.normalModeRows = [this] { return settings->normalModeRows(); };
    catalogue = std::make_unique<AppManager>(backend.standardUserDefaults(), catalogueSettings, false);
    store = std::make_unique<AppGridPageStore>(*catalogue, backend.standardUserDefaults());
    AppMultiSelectionEnvironment env;
    env.catalogue = catalogue.get();
    env.pageStore = store.get();
    env.settings = settings.get();
    // The pointer returned for an injected event points into the fixture's own field, so it holds
    // only until that field is reset.
    env.currentEvent = [this]() -> const kit::Event* {
      if (injected) return &*injected;
      return kit::application().currentEvent();
    };
    env.setSuppressBackgroundCloseUntil = [this](double until) { backgroundCloseUntil = until; };
    env.isJiggleModeActive = [this] { return jiggle; };
    env.isDragDropModeActive = [this] { return dragDropMode; };
    env.isTilePressTracked = [this] { return tilePress; };
    env.resetGroupDragFlights = [this] { ++flightResets; };
    env.recordUndoStep = [this] { ++undoSteps; };
    selection = std::make_unique<AppMultiSelection>(env);
    window = kit::Window::create(QRectF(0, 0, 1200, 800));
    window->setTitle(QStringLiteral("Tilefold"));
    window->makeKeyAndOrderFront();
  }
  // Tears down in reverse dependency order: the selection goes first because its environment holds
  // raw pointers to the others, and the store goes before the catalogue it refers to.
  ~SelectionTest() override {
    selection.reset();
    window->close();
    store.reset();
    catalogue.reset();
  }

  // Each call gives a new id, so two apps of the same name differ in identity but share one bundle
  // path. Creating Contents/MacOS also creates the bundle directory above it.
  AppInfo makeApp(const QString& name) {
    AppInfo app;
    app.id = QUuid::createUuid();
    app.name = name;
    app.path = backend.root() + QStringLiteral("/Applications/") + name + QStringLiteral(".app");
    QDir().mkpath(app.path + QStringLiteral("/Contents/MacOS"));
    return app;
  }
  AppInfo makeEmpty() { return catalogue->makeEmptyIcon(std::nullopt, true); }
  // The main grid holds these apps in this order.
  QList<AppInfo> setGrid(const QStringList& names) {
    QList<AppInfo> apps;
    for (const QString& name : names) apps << makeApp(name);
    catalogue->setApps(apps);
    // The pages are derived from the app list, so they are rebuilt once the list has changed.
    catalogue->rebuildPages();
    return apps;
  }
  // Appends to the folders already there, so repeated calls add up. The folder's apps are not put
  // in the main grid's list.
  Folder addFolder(const QString& name, const QStringList& appNames) {
    Folder folder;
    folder.id = QUuid::createUuid();
    folder.name = name;
    for (const QString& appName : appNames) folder.apps << makeApp(appName);
    QList<Folder> folders = catalogue->folders();
    folders << folder;
    catalogue->setFolders(folders);
    return folder;
  }

  // The event handlers see as the current one, in the launcher window.
  void injectEvent(kit::EventType type, kit::ModifierFlags flags = 0, QPointF at = {}) {
    kit::Event event = kit::Event::mouse(type, at, flags);
    event.window = window.get();
    injected = event;
  }
  // Goes straight to the selection's handler, bypassing dispatch. GoogleTest's ASSERT macros need
  // a function returning void.
  void commandClick(const AppInfo& tile, const AppMultiSelection::Scope& scope = {}) {
    injectEvent(kit::EventType::leftMouseDown, kit::ModifierFlag::command);
    ASSERT_TRUE(selection->handleCommandClick(tile, scope));
    injected.reset();
  }
  // A press or release dispatched by the application, through its local monitors.
  void send(kit::EventType type, kit::ModifierFlags flags = 0, QPointF at = QPointF(600, 400)) {
    // Leaves the injected event alone; one still set would hide this event from the selection's
    // currentEvent callback.
    kit::Event event = kit::Event::mouse(type, at, flags);
    event.window = window.get();
    event.windowNumber = window->windowNumber();
    kit::application().sendEvent(event);
  }
  QSet<QUuid> ids(const QList<AppInfo>& apps) {
    QSet<QUuid> set;
    for (const AppInfo& app : apps) set.insert(app.id);
    return set;
  }
  double now() { return backend.virtualClock().mediaTime(); }
  void advance(double seconds) { backend.virtualClock().advance(seconds); }

  // Declared first so that it exists before the objects built on its user defaults and is
  // destroyed after them.
  kit::TestBackend backend;
  std::unique_ptr<SettingsManager> settings;
  std::unique_ptr<AppManager> catalogue;
  std::unique_ptr<AppGridPageStore> store;
  std::unique_ptr<AppMultiSelection> selection;
  std::shared_ptr<kit::Window> window;
  std::optional<kit::Event> injected;
  // Empty until the selection first asks for suppression, which lets a test tell no request from a
  // request for time zero.
  std::optional<double> backgroundCloseUntil;
  bool jiggle = false;
  bool dragDropMode = false;
  bool tilePress = false;
  int flightResets = 0;
  int undoSteps = 0;
};

}  // namespace selection_test
