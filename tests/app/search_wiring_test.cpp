// The search as the program wires it: the grid the composition root builds shows the search bar
// with the field focused; typing reaches the catalogue's search through the field and its chrome,
// the results replace the pages, and Return launches the first result through the launcher.

#include "shell_fixture.h"

#include "app/subsystem_wiring.h"
#include "catalogue/app_launching.h"
#include "catalogue/app_manager.h"
#include "grid/paged_grid_view.h"
#include "kit/command_runner.h"
#include "kit/key_codes.h"
#include "kit/property_list.h"
#include "search/launchpad_search_chrome_model.h"
#include "search/search_bar_view.h"
#include "support/grid_paging_parts.h"

#include <QDir>
#include <QFileInfo>

namespace {

class SearchWiringTest : public ShellTest {
 protected:
  SearchWiringTest() {
    AppManager::Settings catalogueSettings;
    catalogueSettings.compactMode = [this] { return settings->compactMode(); };
    catalogue = std::make_unique<AppManager>(backend.standardUserDefaults(), catalogueSettings, false);
    const GridPagingParts paging([this] { return settings->compactMode(); });
    monitor = paging.monitor;
    pacer = paging.pacer;
    pager = paging.pager;
  }
  ~SearchWiringTest() override {
    for (kit::Window* w : mainWindows()) w->close();
    delegate.reset();
    catalogue.reset();
  }

  AppInfo bundle(const QString& name) {
    const QString path = backend.paths().system(QStringLiteral("/Applications")) + u'/' + name + QStringLiteral(".app");
    QDir().mkpath(path + QStringLiteral("/Contents/MacOS"));
    kit::writePropertyListFile(path + QStringLiteral("/Contents/Info.plist"),
                               QVariantMap{{"CFBundleName", name}, {"CFBundleExecutable", name}},
                               kit::PropertyListFormat::Xml);
    AppInfo app;
    app.id = QUuid::createUuid();
    app.name = name;
    app.path = path;
    return app;
  }

  static PagedGridView* findGrid(kit::View* view) {
    if (auto* grid = dynamic_cast<PagedGridView*>(view)) return grid;
    for (const kit::ViewPtr& child : view->subviews()) {
      if (PagedGridView* grid = findGrid(child.get())) return grid;
    }
    return nullptr;
  }

  void key(kit::Window& window, quint16 code, const QString& characters = {}) {
    kit::Event e = kit::Event::key(kit::EventType::keyDown, code, 0, characters);
    e.window = &window;
    backend.application().sendEvent(e);
  }

  std::unique_ptr<AppManager> catalogue;
  std::shared_ptr<PresentationCadenceMonitor> monitor;
  std::shared_ptr<PageTransitionFramePacer> pacer;
  std::shared_ptr<LaunchpadPager> pager;
};

TEST_F(SearchWiringTest, TypedTextFindsTheAppsAndReturnLaunchesTheFirst) {
  settings->setCompactMode(false);
  QList<AppInfo> apps;
  for (const char* name : {"Automator", "Calendar", "Maps", "Mail", "Photos"}) apps << bundle(QString::fromLatin1(name));
  advance(0);
  catalogue->setPages({apps});
  installMainGridView(*settings, *catalogue, *control, pager, pacer);
  makeDelegate().showMainWindow();
  advance(1.2);
  ASSERT_EQ(mainWindows().size(), 1u);
  kit::Window& window = *mainWindows().front();
  window.displayIfNeeded();
  PagedGridView* grid = findGrid(window.contentView());
  ASSERT_TRUE(grid);
  ASSERT_TRUE(grid->searchBar());
  AutoFocusSearchField* field = grid->searchBar()->searchField();
  ASSERT_TRUE(field);
  EXPECT_EQ(window.firstResponder(), &field->field()) << "the field takes the focus by itself";

  key(window, 46, QStringLiteral("m"));
  key(window, 0, QStringLiteral("a"));
  EXPECT_EQ(grid->searchText(), QString()) << "the chrome holds the first keystrokes back";
  advance(0.25);
  EXPECT_EQ(grid->searchText(), QStringLiteral("ma"));
  QStringList found;
  for (const AppInfo& app : grid->searchResults(grid->searchText())) found << app.name;
  EXPECT_EQ(found, (QStringList{QStringLiteral("Mail"), QStringLiteral("Maps"), QStringLiteral("Automator")}));
  EXPECT_TRUE(grid->searchResultsView());

  // The launch reaches the catalogue's launching, which stops here before starting a process.
  const AppLaunchServices saved = appLaunchServices();
  QStringList launched;
  appLaunchServices().isTrackingInstall = [&launched](const QString& path) {
    launched << QFileInfo(path).fileName();
    return true;
  };
  key(window, kit::KeyCode::returnKey);
  advance(1.0);
  appLaunchServices() = saved;
  EXPECT_EQ(launched, QStringList{QStringLiteral("Mail.app")});

  // The clear button empties the search; Escape in the field does the same for new text.
  grid->clearSearch();
  EXPECT_EQ(grid->searchText(), QString());
  EXPECT_EQ(field->field().text(), QString());
}

}  // namespace
