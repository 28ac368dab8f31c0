// The search-result and favourites tile: taps in edit mode, tile numbers, the launch flight of
// keyboard launches, the launch URL, the departure and the folder opening.

#include "grid/draggable_app_button.h"
#include "grid/non_draggable_app_button.h"
#include "kit/compositor.h"
#include "kit/layer.h"
#include "kit/key_codes.h"
#include "kit/menu.h"
#include "kit/notification_center.h"
#include "kit/window.h"
#include "kit/window_server_testing.h"
#include "kit/paths.h"
#include "kit/test_backend.h"
#include "layout/layout_test_support.h"
#include "settings/settings_manager.h"
#include "support/fake_tile_launch.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace {

using layout_test::CatalogueFixture;

// Builds search-result and favourites tiles over the catalogue and backend of CatalogueFixture and
// drives them by direct calls, posted notifications or window-server events. A launch leaves two
// records: printed holds the tile's log lines, flights the launch flights it asked for. A tap that
// did nothing shows as a list staying empty, so a test that checks a list a second time clears it
// first.
class NonDraggableAppButtonTest : public CatalogueFixture {
 protected:
  NonDraggableAppButtonTest() {
    settings = std::make_unique<SettingsManager>(backend.standardUserDefaults());
    launch.flight = [this](const AppInfo& app, const QString& marker) {
      // Keeps the part of the marker before its first hyphen, so the record reads "Safari
      // TilefoldSearchIcon" and comparisons do not depend on what follows the hyphen.
      flights << app.name + " " + marker.section('-', 0, 0);
      return true;
    };
    safari.id = QUuid::createUuid();
    safari.name = QStringLiteral("Safari");
    safari.path = backend.root() + "/Applications/Safari.app";
  }
  // The favourites actions decide the kind of tile: with them it is a favourites slot, without
  // them a search result. The caller must pass a matching number, since nothing here derives one
  // from the other.
  std::shared_ptr<NonDraggableAppButton> makeTile(const AppInfo& app, int globalIndex,
                                                  std::optional<FavoriteTileActions> favorites = std::nullopt) {
    NonDraggableAppButton::Config config;
    config.app = app;
    config.layout.iconSize = 64;
    config.layout.fontSize = 12;
    config.layout.cellWidth = 100;
    config.layout.rowHeight = 110;
    config.globalIndex = globalIndex;
    config.favoriteActions = std::move(favorites);
    TileEnvironment environment{catalogue.get(), settings.get(), nullptr, nullptr, nullptr, {}, {}, {}};
    environment.launch = &launch;
    environment.printLine = [this](const QString& line) { printed << line; };
    // Shared rather than copied: a test may replace one of its functions after the tile exists,
    // and the tile's next update() uses the new one.
    environment.tiles = tileServices;
    return std::make_shared<NonDraggableAppButton>(config, environment);
  }
  static FavoriteTileActions favorite() { return {false, [] {}, [] {}, [] {}}; }

  void trigger(const QVariantMap& info) {
    backend.notificationCenter().post(QStringLiteral("triggerAppButtonAnimation"), {}, info);
  }

  std::shared_ptr<MainGridTileServices> tileServices = std::make_shared<MainGridTileServices>();
  FakeTileLaunch launch;
  std::unique_ptr<SettingsManager> settings;
  AppInfo safari;
  QStringList printed;
  QStringList flights;
};

TEST_F(NonDraggableAppButtonTest, AFavouritesTileIgnoresTapsInEditModeButEndsTheRename) {
  tileServices->isDragDropModeActive = [] { return true; };
  // A random id that belongs to neither tile: the tap ends a rename going on elsewhere.
  catalogue->renamingAppId = QUuid::createUuid();
  auto tile = makeTile(safari, NonDraggableAppButton::favoritesGlobalIndex(0), favorite());
  tile->handleTap();
  EXPECT_FALSE(catalogue->renamingAppId.has_value());
  EXPECT_FALSE(tile->isPressed());
  EXPECT_TRUE(printed.isEmpty());
  EXPECT_TRUE(flights.isEmpty());

  // A search result launches in edit mode as at any other time.
  auto result = makeTile(safari, 0);
  result->handleTap();
  EXPECT_TRUE(result->isPressed());
  EXPECT_EQ(printed.mid(0, 3), (QStringList{"=== SEARCH RESULT APP BUTTON TAPPED ===", "App: Safari",
                                            "Path: " + safari.path}));
  EXPECT_EQ(printed.last(), "Attempting to launch: Safari at path: " + safari.path);
  EXPECT_EQ(flights, (QStringList{"Safari TilefoldSearchIcon"}));
  EXPECT_TRUE(result->isLaunchFlightActive());
}

// The offset keeps the two rows apart: slot 2 is 1,000,002, so a trigger for it misses the search
// result numbered 2, and the other way round.
TEST_F(NonDraggableAppButtonTest, FavouritesSlotsAreNumberedFromOneMillion) {
  EXPECT_EQ(NonDraggableAppButton::favoritesGlobalIndex(0), 1'000'000);
  EXPECT_EQ(NonDraggableAppButton::favoritesGlobalIndex(4), 1'000'004);
  auto result = makeTile(safari, 2);
  auto slot = makeTile(safari, NonDraggableAppButton::favoritesGlobalIndex(2), favorite());

  trigger({{"globalIndex", 1'000'002}});
  EXPECT_TRUE(slot->isPressed());
  EXPECT_FALSE(result->isPressed());

  trigger({{"globalIndex", 2}});
  EXPECT_TRUE(result->isPressed());
  trigger({{"globalIndex", QStringLiteral("2")}, {"isSearchResult", true}});  // not a number: ignored
  // The first two triggers carry no search-result flag and the third has no usable number, so none
  // of them starts a flight.
  EXPECT_TRUE(flights.isEmpty());

  backend.notificationCenter().post(QStringLiteral("ResetAppButtonState"));
  backend.virtualClock().advance(0.2);
  EXPECT_FALSE(result->isPressed());
  EXPECT_FALSE(slot->isPressed());
}

// A flight needs an app tile and a true flag together; a missing flag counts as false. The press
// appears in all four cases, so a check of the press alone would not tell them apart.
TEST_F(NonDraggableAppButtonTest, AKeyboardLaunchFliesOnlyForSearchResults) {
  Folder folder;
  folder.id = QUuid::createUuid();
  folder.name = QStringLiteral("Work");
  catalogue->setFolders({folder});
  auto app = makeTile(safari, 5);
  auto folderTile = makeTile(AppManager::makeFolderTile(folder), 6);

  struct Case {
    const char* name;
    int index;
    QVariant isSearchResult;
    QStringList flights;
  };
  const Case cases[] = {
      {"search result", 5, true, {"Safari TilefoldSearchIcon"}},
      {"not a search result", 5, false, {}},
      {"no flag", 5, QVariant(), {}},
      {"folder tile", 6, true, {}},
  };
  for (const Case& c : cases) {
    flights.clear();
    backend.notificationCenter().post(QStringLiteral("ResetAppButtonState"));
    QVariantMap info{{"globalIndex", c.index}};
    // An invalid QVariant stands for a key left out altogether, which differs from a key holding
    // false.
    if (c.isSearchResult.isValid()) info.insert("isSearchResult", c.isSearchResult);
    trigger(info);
    EXPECT_EQ(flights, c.flights) << c.name;
    EXPECT_TRUE((c.index == 5 ? app : folderTile)->isPressed()) << c.name;
  }
}

// The resulting path equals the input in every case, so the URL's path cannot show which way was
// taken. The number of log lines does: none outside the folder, three when a scoped base is found,
// two when it is missing.
TEST_F(NonDraggableAppButtonTest, AppsInTheUsersApplicationsFolderLaunchThroughItsScopedURL) {
  const QString folder = kit::paths().userApplications();
  const QUrl scoped = QUrl::fromLocalFile(folder + "/");
  struct Case {
    const char* name;
    QString path;
    std::optional<QUrl> base;
    QString expected;
    int lines;
  };
  // The look-alike path starts with the same characters as the folder but has no slash after them,
  // so a bare prefix test would wrongly count it as inside.
  const Case cases[] = {
      {"in Utilities", folder + "/Utilities/Tool.app", scoped, folder + "/Utilities/Tool.app", 3},
      {"system folder", QStringLiteral("/Applications/Mail.app"), scoped, QStringLiteral("/Applications/Mail.app"), 0},
      {"look-alike folder", folder + "Old/Tool.app", scoped, folder + "Old/Tool.app", 0},
      {"no bookmark", folder + "/Tool.app", std::nullopt, folder + "/Tool.app", 2},
  };
  for (const Case& c : cases) {
    QStringList lines;
    const QUrl url = NonDraggableAppButton::applicationURL(
        c.path, folder, [&] { return c.base; }, [&](const QString& line) { lines << line; });
    EXPECT_EQ(url.toLocalFile(), c.expected) << c.name;
    EXPECT_EQ(lines.size(), c.lines) << c.name << lines.join('\n').toStdString();
  }
}

// Fixes the timeline: at 0.119 s the step has not run, at 0.121 s it has, at 0.411 s the tile is
// still departing and at 0.431 s it is back. The step thus runs near 0.12 s, well before the end.
TEST_F(NonDraggableAppButtonTest, ADepartureShrinksTheTileRunsTheStepOnceAndShowsTheTileAgain) {
  auto tile = makeTile(safari, 0);
  int steps = 0;
  tile->depart([&] { ++steps; });
  // Adds 10 rather than 1, so that a total of 10 or 11 would show which step ran.
  tile->depart([&] { steps += 10; });  // ignored while the first runs
  EXPECT_TRUE(tile->isDeparting());
  backend.virtualClock().advance(0.119);
  EXPECT_EQ(steps, 0);
  backend.virtualClock().advance(0.002);
  EXPECT_EQ(steps, 1);
  backend.virtualClock().advance(0.29);
  EXPECT_TRUE(tile->isDeparting());
  backend.virtualClock().advance(0.02);
  EXPECT_FALSE(tile->isDeparting());
  EXPECT_EQ(steps, 1);
}

TEST_F(NonDraggableAppButtonTest, AFolderTileGrowsAndOpensItsFolderAfterAShortDelay) {
  Folder folder;
  folder.id = QUuid::createUuid();
  folder.name = QStringLiteral("Games");
  catalogue->setFolders({folder});
  QList<QUuid> shown;
  backend.notificationCenter().addObserver(QStringLiteral("showFolder"), [&](const kit::Notification& n) {
    shown << n.userInfo.value(QStringLiteral("folderId")).toUuid();
  });
  auto tile = makeTile(AppManager::makeFolderTile(folder), 0);
  tile->handleTap();
  EXPECT_EQ(printed, (QStringList{"=== SEARCH RESULT FOLDER BUTTON TAPPED ===", "Folder: Games"}));
  EXPECT_TRUE(tile->isPressed());
  backend.virtualClock().advance(0.19);
  EXPECT_TRUE(shown.isEmpty());
  backend.virtualClock().advance(0.02);
  EXPECT_EQ(shown, (QList<QUuid>{folder.id}));
  EXPECT_FALSE(tile->isPressed());

  AppInfo empty;
  empty.id = QUuid::createUuid();
  empty.path = QStringLiteral("empty_icon_1");
  empty.isEmptyIcon = true;
  printed.clear();
  makeTile(empty, 1)->handleTap();
  EXPECT_TRUE(printed.isEmpty());
}

// The click that carries the force touch would otherwise launch the app as well. The action
// therefore leaves a flag that swallows one tap: handleTap() clears it and logs nothing.
TEST_F(NonDraggableAppButtonTest, TheForceTouchClickIsSwallowedAndTheHandlerFollowsTheSetting) {
  auto tile = makeTile(safari, 0);
  EXPECT_FALSE(tile->hasForceTouchHandler()) << "the action defaults to none";
  // Set after the tile was made and without update(): the tile's answer follows the setting all
  // the same.
  settings->setForceTouchAction(ForceTouchAction::hideApp);
  EXPECT_TRUE(tile->hasForceTouchHandler());
  tile->performForceTouchAction();
  backend.virtualClock().runUntilIdle();
  EXPECT_TRUE(catalogue->loadHiddenApps().contains(safari.path));
  EXPECT_TRUE(tile->suppressNextTap());
  tile->handleTap();
  EXPECT_FALSE(tile->suppressNextTap());
  EXPECT_TRUE(printed.isEmpty());
  backend.virtualClock().advance(0.3);
}

// Both tiles show the same app, so its id alone would open the field in two places; the
// favourites-row flag picks one.
TEST_F(NonDraggableAppButtonTest, ARenameShowsItsFieldOnlyInTheRowItStartedInAndEscapeEndsIt) {
  auto result = makeTile(safari, 0);
  auto slot = makeTile(safari, NonDraggableAppButton::favoritesGlobalIndex(0), favorite());
  catalogue->renamingAppId = safari.id;
  catalogue->isRenamingInFavoritesRow = true;
  result->update();
  slot->update();
  EXPECT_TRUE(slot->isShowingRenameField());
  EXPECT_FALSE(result->isShowingRenameField());
  EXPECT_EQ(slot->renameDraft(), QStringLiteral("Safari"));

  backend.testWindowServer().key(kit::EventType::keyDown, kit::KeyCode::escape);
  EXPECT_FALSE(catalogue->renamingAppId.has_value());
  backend.virtualClock().runUntilIdle();
  EXPECT_FALSE(slot->isShowingRenameField());
}

TEST_F(NonDraggableAppButtonTest, ARightClickOpensTheTileMenuAndKeepsTheIconDarkenedMeanwhile) {
  auto window = kit::Window::create(QRectF(0, 0, 300, 200));
  auto tile = makeTile(safari, 0);
  tile->setFrame(QRectF(20, 20, 100, 110));
  window->contentView()->addSubview(tile);
  window->makeKeyAndOrderFront();
  // Stays empty if no menu opens, and then equals neither true nor false.
  std::optional<bool> openWhileShown;
  QString firstItem;
  // Runs while the menu is up, the moment when the open state can be seen: by the time the right
  // click returns, the menu has closed. Returning null picks no item.
  backend.testWindowServer().setMenuChooser([&](kit::Menu& menu) {
    openWhileShown = tile->isContextMenuOpen() && tile->showsPressedIcon();
    firstItem = menu.itemAt(0)->title();
    return nullptr;
  });
  backend.testWindowServer().mouse(kit::EventType::rightMouseDown, QPointF(60, 60));
  EXPECT_EQ(openWhileShown, true);
  EXPECT_EQ(firstItem, QStringLiteral("Add to Folder"));
  EXPECT_FALSE(tile->isContextMenuOpen());
}

// The delay keeps a press pending: a drag ends the wait at once, and without one the tile is held
// by 0.16 s. A press asks for a snapshot unless a flight plays, so the count is 2 after the first
// two presses, 3 after the next and still 3 after the last.
TEST_F(NonDraggableAppButtonTest, InCompactModeThePressDarkensAfterItsDelayOrAtOnceWhenDragged) {
  settings->setCompactMode(true);
  int prepared = 0;
  bool flying = false;
  launch.prepared = [&](const AppInfo&, const QString&) { ++prepared; };
  launch.flying = [&] { return flying; };
  auto tile = makeTile(safari, 0);

  tile->beginPress();
  tile->beginPress();  // pending: not re-armed, but the snapshot is prepared again
  backend.virtualClock().runUntilIdle();
  EXPECT_EQ(prepared, 2);
  EXPECT_FALSE(tile->isMouseHeld());
  backend.virtualClock().advance(0.1);
  backend.notificationCenter().post(QStringLiteral("iconPressDragged"));
  EXPECT_TRUE(tile->isMouseHeld());
  backend.notificationCenter().post(QStringLiteral("iconPressReleased"));
  EXPECT_FALSE(tile->isMouseHeld());

  tile->beginPress();
  backend.virtualClock().advance(0.16);
  EXPECT_TRUE(tile->isMouseHeld());
  tile->endMouseHold();

  flying = true;  // another tile's flight plays: no snapshot
  tile->beginPress();
  backend.virtualClock().runUntilIdle();
  EXPECT_EQ(prepared, 3);
}

TEST_F(NonDraggableAppButtonTest, HeldTilesDarkenTheirIconAndAFlyingTileHidesIt) {
  QImage icon(128, 128, QImage::Format_ARGB32_Premultiplied);
  icon.fill(QColor(40, 160, 255));
  AppInfo app = safari;
  app.icon = icon;
  tileServices->badgeCount = [](const AppInfo&) { return 120; };
  settings->setShowNotificationBadges(true);
  auto tile = makeTile(app, 0);
  kit::Compositor compositor;
  auto render = [&] {
    // Draws the state one second ahead, so an animation shorter than that appears at its end.
    return compositor.renderToImage(*tile->layer(), QSize(100, 110), backend.virtualClock().mediaTime() + 1);
  };
  const QPoint centre = tile->iconFrame().center().toPoint();
  const QColor plain = render().pixelColor(centre);
  EXPECT_GT(plain.blue(), 200);
  // The red badge ("99+") over the icon's top-trailing corner.
  const QColor badge = render().pixelColor((tile->iconFrame().topRight() + QPointF(-1, 9)).toPoint());
  EXPECT_GT(badge.red(), 200);
  EXPECT_LT(badge.blue(), 120);
  tileServices->badgeCount = [](const AppInfo&) { return 0; };
  tile->update();
  backend.virtualClock().advance(0.25);
  EXPECT_NE(render().pixelColor((tile->iconFrame().topRight() + QPointF(-1, 9)).toPoint()), badge);

  tile->beginPress();  // full screen: held at once
  backend.virtualClock().runUntilIdle();
  const QColor held = render().pixelColor(centre);
  // The comparison is relative: with a plain blue of 255 the held icon must be below 153.
  EXPECT_LT(held.blue(), plain.blue() * 0.6);
  tile->endMouseHold();

  tile->setContextMenuOpen(true);
  EXPECT_LT(render().pixelColor(centre).blue(), plain.blue() * 0.6) << "darkened while the menu is open";
  tile->setContextMenuOpen(false);

  tile->startLaunchFlight();
  // Fully transparent rather than dark, so the icon is not seen twice while it flies.
  EXPECT_EQ(render().pixelColor(centre).alpha(), 0);
}

}  // namespace
