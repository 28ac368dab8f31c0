// The "Add to Favorites" menu item: offered only where the row exists, enabled while one of its
// apps can still join the row, and appending the addable ones in the menu's order when chosen.

#include "bars/add_to_favorites_action.h"
#include "bars/favorite_apps_store.h"
#include "kit/menu.h"
#include "kit/test_backend.h"

#include <gtest/gtest.h>

namespace {

AppInfo app(const QString& name) {
  AppInfo a;
  a.id = QUuid::createUuid();
  a.name = name;
  a.path = QStringLiteral("/Applications/") + name + QStringLiteral(".app");
  return a;
}

class AddToFavoritesActionTest : public ::testing::Test {
 protected:
  AddToFavoritesActionTest() {
    for (const char* n : {"A", "B", "C"}) installed.append(app(QString::fromLatin1(n)));
    FavoriteAppsStore::Environment env;
    env.allAvailableApps = [this] { return installed; };
    env.ranking = [] { return QList<AppLaunchStats::RankedApp>(); };
    env.observeRanking = [](std::function<void()>) {};
    env.removeRankingEntry = [](const QString&) {};
    env.beginUndoChange = [] {};
    env.log = [](const QString&) {};
    store = std::make_unique<FavoriteAppsStore>(QString(), std::move(env));
    store->start();
    AddToFavoritesAction::Environment environment;
    environment.isAvailable = [this] { return available; };
    environment.allAvailableApps = [this] { return installed; };
    environment.store = store.get();
    action = AddToFavoritesAction::make(std::move(environment));
  }

  QStringList row() const {
    QStringList names;
    for (const AppInfo& a : store->rowApps(installed)) names << a.name;
    return names;
  }

  kit::TestBackend backend;
  QList<AppInfo> installed;
  std::unique_ptr<FavoriteAppsStore> store;
  std::shared_ptr<AddToFavoritesAction> action;
  bool available = true;
};

TEST_F(AddToFavoritesActionTest, OfferedOnlyWhereTheRowExistsAndEnabledWhileSomethingCanJoin) {
  available = false;
  EXPECT_EQ(action->menuItem(installed[0].path), nullptr);
  EXPECT_EQ(action->menuItems(installed, QStringLiteral("Add 3 to Favorites")), nullptr);

  available = true;
  store->add({installed[0]}, 0);
  struct Case {
    const char* what;
    QList<AppInfo> apps;
    bool enabled;
  };
  const Case cases[] = {
      {"an app already in the row", {installed[0]}, false},
      {"an app not in the row", {installed[1]}, true},
      {"a selection with one that can join", {installed[0], installed[2]}, true},
      {"an app that is not installed", {app("Gone")}, false},
  };
  for (const Case& c : cases) {
    const auto item = action->menuItems(c.apps, QStringLiteral("Add to Favorites"));
    ASSERT_NE(item, nullptr) << c.what;
    EXPECT_EQ(item->isEnabled(), c.enabled) << c.what;
    EXPECT_EQ(item->validate(), c.enabled) << c.what;
  }
  const auto single = action->menuItem(installed[1].path);
  ASSERT_NE(single, nullptr);
  EXPECT_EQ(single->title(), QStringLiteral("Add to Favorites"));
  EXPECT_EQ(single->representedObject().toStringList(), QStringList{installed[1].path});
}

TEST_F(AddToFavoritesActionTest, ChoosingTheItemAppendsTheAddableAppsInTheMenusOrder) {
  store->add({installed[1]}, 0);
  // C, B (already in the row), an app that has gone since the menu opened, then A.
  const auto item = action->menuItems({installed[2], installed[1], app("Gone"), installed[0]},
                                      QStringLiteral("Add 4 to Favorites"));
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(item->performAction());
  EXPECT_EQ(row(), (QStringList{"B", "C", "A"}));

  // The paths are resolved again when chosen: an app uninstalled meanwhile is skipped.
  installed.append(app("Late"));
  const auto offered = action->menuItem(installed.last().path);
  installed.removeLast();
  ASSERT_NE(offered, nullptr);
  offered->performAction();
  EXPECT_EQ(row(), (QStringList{"B", "C", "A"}));

  // An item whose represented object is not a list of paths adds nothing.
  offered->setRepresentedObject(installed[0].path);
  action->add(*offered);
  EXPECT_EQ(row(), (QStringList{"B", "C", "A"}));
}

}  // namespace
