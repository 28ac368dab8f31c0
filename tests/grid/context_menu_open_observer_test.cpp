// The open observer behind a tile: the flag follows a menu opened by a right click on the tile,
// and nothing else.

#include "grid/context_menu_open_observer.h"
#include "kit/application.h"
#include "kit/menu.h"
#include "kit/test_backend.h"
#include "kit/window.h"
#include "kit/window_server_testing.h"

#include <gtest/gtest.h>

namespace {

// A tile that opens a menu with a submenu on a right click, and records plain clicks.
class MenuTile : public kit::View {
 public:
  std::shared_ptr<kit::Menu> menu = kit::Menu::create(QStringLiteral("Tile"));
  int clicks = 0;
  std::shared_ptr<kit::Menu> menuForEvent(const kit::Event&) override { return menu; }
  bool mouseDown(const kit::Event&) override {
    ++clicks;
    return true;
  }
};

class ContextMenuOpenObserverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = kit::Window::create(QRectF(0, 0, 400, 300));
    tile = std::make_shared<MenuTile>();
    tile->setFrame(QRectF(10, 10, 100, 100));
    window->contentView()->addSubview(tile);
    window->makeKeyAndOrderFront();
    observer.isOpen = {[this] { return isOpen; }, [this](bool value) {
                         isOpen = value;
                         changes << value;
                       }};
    observer.install(*tile, view);
  }

  kit::TestBackend backend;
  kit::TestWindowServer& server = backend.testWindowServer();
  std::shared_ptr<kit::Window> window;
  std::shared_ptr<MenuTile> tile;
  ContextMenuOpenObserver observer;
  std::shared_ptr<ContextMenuOpenObserver::ObserverView> view;
  bool isOpen = false;
  QList<bool> changes;
};

TEST_F(ContextMenuOpenObserverTest, TheFlagIsOnWhileTheTilesMenuIsOpen) {
  std::optional<bool> whileOpen;
  server.setMenuChooser([&](kit::Menu&) {
    whileOpen = isOpen;
    return nullptr;
  });
  server.mouse(kit::EventType::rightMouseDown, QPointF(50, 50));
  EXPECT_EQ(whileOpen, true);
  EXPECT_FALSE(isOpen);
  EXPECT_EQ(changes, (QList<bool>{true, false}));

  server.setModifierFlags(kit::ModifierFlag::control);
  server.mouse(kit::EventType::leftMouseDown, QPointF(50, 50));
  server.setModifierFlags(0);
  EXPECT_EQ(changes, (QList<bool>{true, false, true, false}));
  EXPECT_EQ(tile->clicks, 0);
}

TEST_F(ContextMenuOpenObserverTest, SubmenusDoNotChangeTheFlag) {
  auto submenu = kit::Menu::create(QStringLiteral("Sub"));
  tile->menu->addItem(QStringLiteral("More"))->setSubmenu(submenu);
  server.setMenuChooser([&](kit::Menu&) {
    submenu->beginTracking();
    submenu->endTracking();
    EXPECT_TRUE(isOpen);
    return nullptr;
  });
  server.mouse(kit::EventType::rightMouseDown, QPointF(50, 50));
  EXPECT_EQ(changes, (QList<bool>{true, false}));
}

TEST_F(ContextMenuOpenObserverTest, MenusOpenedElsewhereOrAfterAPlainClickLeaveTheFlagOff) {
  // A right click outside the tile, then another menu.
  server.mouse(kit::EventType::rightMouseDown, QPointF(300, 200));
  tile->menu->popUp(QPointF(0, 0));
  // A right click on the tile, a plain click, then a menu.
  server.mouse(kit::EventType::rightMouseDown, QPointF(300, 200));
  view->isPressed = true;
  server.mouse(kit::EventType::leftMouseDown, QPointF(50, 50));
  EXPECT_EQ(tile->clicks, 1) << "the observer lets clicks through";
  tile->menu->popUp(QPointF(0, 0));
  EXPECT_TRUE(std::all_of(changes.begin(), changes.end(), [](bool v) { return !v; }));
  EXPECT_FALSE(isOpen);

  // Any top-level menu that ends tracking turns every observer off.
  isOpen = true;
  auto other = kit::Menu::create();
  other->beginTracking();
  other->endTracking();
  EXPECT_FALSE(isOpen);
}

TEST_F(ContextMenuOpenObserverTest, LeavingTheWindowStopsObserving) {
  const int monitors = backend.application().monitors().localCount();
  view->removeFromSuperview();
  EXPECT_EQ(backend.application().monitors().localCount(), monitors - 1);
  EXPECT_TRUE(view->observers.empty());
  EXPECT_FALSE(view->pressMonitor.has_value());
}

}  // namespace
