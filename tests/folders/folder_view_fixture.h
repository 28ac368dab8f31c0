#pragma once
// An open folder's view over its own settings, catalogue, page store, services and folder pager on
// the test backend, with a 1440 x 900 main screen. `open()` makes the view for one folder of the
// catalogue; `services` and `pageServices` start idle and a test fills what it needs, `services`
// before or after the view is made, `pageServices` before `open()`.

#include "catalogue/app_manager.h"
#include "folders/folder_detail_view.h"
#include "kit/test_backend.h"
#include "layout/app_grid_page_store.h"
#include "settings/settings_manager.h"
#include "support/grid_paging_parts.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

namespace folder_view_test {

inline AppInfo app(const QString& name) {
  AppInfo a;
  a.id = QUuid::createUuid();
  a.name = name;
  a.path = QStringLiteral("/Applications/") + name + QStringLiteral(".app");
  return a;
}

inline QList<AppInfo> apps(int count, const QString& prefix = QStringLiteral("App")) {
  QList<AppInfo> out;
  for (int i = 0; i < count; ++i) out << app(prefix + QString::number(i));
  return out;
}

class FolderViewTest : public ::testing::Test {
 protected:
  FolderViewTest() {
    backend.simulatedScreens().setScreens(
        {kit::ScreenInfo{QRectF(0, 0, 1440, 900), QRectF(0, 25, 1440, 875), 1.0, 1, 60.0, QStringLiteral("main")}});
    settings = std::make_unique<SettingsManager>(backend.standardUserDefaults());
    AppManager::Settings catalogueSettings;
    catalogueSettings.compactMode = [this] { return settings->compactMode(); };
    catalogueSettings.normalModeRows = [this] { return settings->normalModeRows(); };
    catalogue = std::make_unique<AppManager>(backend.standardUserDefaults(), catalogueSettings, false);
    catalogue->setHiddenApps({});
    store = std::make_unique<AppGridPageStore>(*catalogue, backend.standardUserDefaults());
    paging = std::make_unique<GridPagingParts>([this] { return settings->compactMode(); });
  }
  ~FolderViewTest() override {
    view.reset();
    store.reset();
    catalogue.reset();
  }

  // Adds a folder of `folderApps` to the catalogue and returns it.
  Folder addFolder(const QList<AppInfo>& folderApps, const QString& name = QStringLiteral("Games")) {
    Folder f;
    f.id = QUuid::createUuid();
    f.name = name;
    f.apps = folderApps;
    QList<Folder> all = catalogue->folders();
    all << f;
    catalogue->setFolders(all);
    return f;
  }

  FolderDetailEnvironment environment() {
    FolderDetailEnvironment e;
    e.settings = settings.get();
    e.appManager = catalogue.get();
    e.pageStore = store.get();
    e.folderPager = paging->pager.get();
    e.pacer = paging->pacer.get();
    e.pageServices = pageServices;
    e.printLine = [this](const QString& line) { printed << line; };
    return e;
  }

  FolderDetailView& open(const Folder& f, std::optional<QRectF> sourceFrame = std::nullopt, bool usesLayerZoom = false,
                         std::optional<QPointF> anchor = std::nullopt, double zoomAmount = 0) {
    view = std::make_shared<FolderDetailView>(
        f, [this] { ++closes; }, [this](const AppInfo& a) { removed << a.name; }, false, false, sourceFrame, anchor,
        zoomAmount, usesLayerZoom, servicesRecord, environment());
    return *view;
  }

  kit::TestBackend backend;
  std::unique_ptr<SettingsManager> settings;
  std::unique_ptr<AppManager> catalogue;
  std::unique_ptr<AppGridPageStore> store;
  std::unique_ptr<GridPagingParts> paging;
  std::shared_ptr<FolderViewServices> servicesRecord = std::make_shared<FolderViewServices>();
  FolderViewServices& services = *servicesRecord;
  FolderPageServices pageServices;
  std::shared_ptr<FolderDetailView> view;
  int closes = 0;
  QStringList removed, printed;
};

}  // namespace folder_view_test
