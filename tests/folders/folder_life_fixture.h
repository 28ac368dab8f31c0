/*
 * Builds one folder view per test and runs it on a virtual clock, so that opening and closing can
 * be stepped through exactly. The constructor prepares defaults, settings, catalogue, page store
 * and window, in that order, since the later ones read the earlier. A test then calls build or
 * show, reports a layout with place, moves time with advance and reads the outcome from events,
 * printed and zoom. Process-wide folder state is cleared before and after each test.
 */
#pragma once
// An open folder's view in a visible 1440 x 900 launcher window on the test backend: a catalogue
// holding one folder of `appCount` applications, the view's own services, folder pager and output,
// and a recording layered zoom.

#include "catalogue/app_manager.h"
#include "folders/folder_detail_view.h"
#include "grid/grid_notifications.h"
#include "grid/paged_grid_state.h"
#include "kit/test_backend.h"
#include "kit/window.h"
#include "layout/app_grid_page_store.h"
#include "settings/settings_helpers.h"
#include "settings/settings_manager.h"
#include "recording_zoom_transition.h"
#include "support/grid_paging_parts.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

namespace folder_life_test {

// The methods return the object itself, so options can be chained on a temporary, as in
// ViewOptions{}.layered().fromTile(). The reference they return is valid only until the end of
// that expression.
struct ViewOptions {
  bool usesLayerZoom = false;
  bool skipInitialOpenAnimation = false;
  bool keyboardNavigationActive = false;
  std::optional<QRectF> sourceFrame;

  ViewOptions& layered() { return usesLayerZoom = true, *this; }
  ViewOptions& atOnce() { return skipInitialOpenAnimation = true, *this; }
  ViewOptions& fromKeyboard() { return keyboardNavigationActive = true, *this; }
  ViewOptions& fromTile() { return sourceFrame = QRectF(300, 200, 90, 90), *this; }
};

class FolderLifeTest : public ::testing::Test {
 protected:
  FolderLifeTest() {
    backend.simulatedScreens().setScreens(
        {kit::ScreenInfo{QRectF(0, 0, 1440, 900), QRectF(0, 25, 1440, 875), 1.0, 1, 60.0, QStringLiteral("main")}});
    resetShared();
    // Stored before the settings and the catalogue are built, so the value is already there when
    // their constructors run.
    setAppleSilicon(true);
    settings = std::make_unique<SettingsManager>(backend.standardUserDefaults());
    settings->setCompactMode(false);
    AppManager::Settings catalogueSettings;
    // The catalogue asks through these callbacks, so a setting changed in the middle of a test
    // applies without rebuilding it. They reach into settings, which must therefore outlive the
    // catalogue.
    catalogueSettings.compactMode = [this] { return settings->compactMode(); };
    catalogueSettings.normalModeRows = [this] { return settings->normalModeRows(); };
    catalogue = std::make_unique<AppManager>(backend.standardUserDefaults(), catalogueSettings, false);
    catalogue->setHiddenApps({});
    store = std::make_unique<AppGridPageStore>(*catalogue, backend.standardUserDefaults());
    services.zoomTransition = [this] { return &zoom; };
    // Callbacks and notifications append to the one events list, so a test can check their order
    // as well as their number.
    services.folderWillClose = [this] { events << QStringLiteral("dock"); };
    closeStartedToken = backend.notificationCenter().addObserver(
        GridNotification::folderCloseAnimationStarted,
        [this](const kit::Notification&) { events << QStringLiteral("closeStarted"); });
    window = kit::Window::create(QRectF(0, 0, 1440, 900), kit::WindowStyle::fullSizeContentView);
    window->setTitle(QStringLiteral("Tilefold"));
    window->orderFront();
  }
  // The observer goes first, so that nothing posted during teardown is still recorded. The view
  // leaves the window before it is released, and the store goes before the catalogue it was built
  // on.
  ~FolderLifeTest() override {
    backend.notificationCenter().removeObserver(closeStartedToken);
    if (view) view->removeFromSuperview();
    view.reset();
    window->close();
    store.reset();
    catalogue.reset();
    resetShared();
  }

  // These objects are shared by the whole process. Without the reset, an open hold or a carried
  // page from one test would reach the next.
  static void resetShared() {
    ClassicFolderOpenHold::shared() = {};
    FolderPageCarry::shared() = {};
    FolderAnimationStyle::shared() = {};
  }

  // Writes the architecture to the defaults only; to try the other one, call it before build or
  // show.
  void setAppleSilicon(bool appleSilicon) {
    backend.standardUserDefaults().set(
        hardwareArchitectureKey,
        QString(appleSilicon ? hardwareArchitectureAppleSilicon : hardwareArchitectureIntel));
  }

  // Replaces all the folders of the catalogue with the new one and marks it as open, so an earlier
  // folder is gone after a second call.
  Folder makeFolder(int appCount) {
    Folder f;
    f.id = QUuid::createUuid();
    f.name = QStringLiteral("Work");
    for (int i = 0; i < appCount; ++i) {
      AppInfo a;
      a.id = QUuid::createUuid();
      a.name = QStringLiteral("App %1").arg(i);
      // Paths of their own: no icon of another test's folder is in the shared caches.
      a.path = QStringLiteral("/Applications/%1/App %2.app").arg(uuidString(f.id)).arg(i);
      f.apps << a;
    }
    catalogue->setFolders({f});
    catalogue->setCurrentlyOpenFolder(f);
    return f;
  }

  // The view of a folder of `appCount` applications, built but not yet shown.
  FolderDetailView& build(const ViewOptions& o = {}, int appCount = 10) {
    folder = makeFolder(appCount);
    FolderDetailEnvironment environment;
    environment.settings = settings.get();
    environment.appManager = catalogue.get();
    environment.pageStore = store.get();
    environment.folderPager = paging.pager.get();
    environment.pacer = paging.pacer.get();
    // This and the other environment fields are read here, so a test has to set keepZoomRendering,
    // pageServices and tileLaunch before build or show. The service callbacks differ: the view is
    // handed the shared record, and services refers to that same record.
    environment.keepZoomRendering = keepZoomRendering;
    environment.pageServices = pageServices;
    environment.printLine = [this](const QString& line) { printed << line; };
    environment.tileLaunch = tileLaunch;
    view = std::make_shared<FolderDetailView>(
        folder, [this] { events << QStringLiteral("onClose"); }, [](const AppInfo&) {}, o.keyboardNavigationActive,
        o.skipInitialOpenAnimation, o.sourceFrame, std::nullopt, 0.0, o.usesLayerZoom, servicesRecord, std::move(environment));
    return *view;
  }

  // Built and put in the window: the appearance runs.
  FolderDetailView& show(const ViewOptions& o = {}, int appCount = 10) {
    build(o, appCount);
    // The view enters the window before it has a size; the full frame follows on the next line.
    window->contentView()->addSubview(view);
    view->setFrame(QRectF(0, 0, 1440, 900));
    return *view;
  }

  // The layout reports of the box frame and the overlay bounds.
  void place(QRectF box = QRectF(220, 150, 1000, 600)) {
    // Both rectangles are written before the update, so the view is not refreshed with only one of
    // them in place.
    view->folderBoxFrame = box;
    view->overlayBounds = QRectF(0, 0, 1440, 900);
    view->update();
  }

  // As many applications as make three pages.
  int threePages() const { return 7 * settings->normalModeRows() * 2 + 1; }

  void advance(double seconds) { backend.virtualClock().advance(seconds); }
  int count(const QString& event) const { return static_cast<int>(events.count(event)); }

  // Declared first, so it is destroyed last: the window, the defaults and the clock used by the
  // other members belong to it.
  kit::TestBackend backend;
  GridPagingParts paging{[] { return false; }};
  std::unique_ptr<SettingsManager> settings;
  std::unique_ptr<AppManager> catalogue;
  std::unique_ptr<AppGridPageStore> store;
  std::shared_ptr<FolderViewServices> servicesRecord = std::make_shared<FolderViewServices>();
  // A reference into the record above, so servicesRecord must stay declared before it and must not
  // be pointed at another record.
  FolderViewServices& services = *servicesRecord;
  TileLaunch* tileLaunch = nullptr;  // how the view's tiles launch; none: they launch nothing
  // Handed to the view when it is built.
  std::function<void(double seconds)> keepZoomRendering;
  FolderPageServices pageServices;
  // The view gets the address of this one recorder through services.zoomTransition, so it collects
  // the calls of the whole test.
  RecordingZoomTransition zoom;
  Folder folder;
  std::shared_ptr<kit::Window> window;
  std::shared_ptr<FolderDetailView> view;
  QStringList events, printed;
  kit::ObserverToken closeStartedToken = 0;
};

}  // namespace folder_life_test
