// The folders-bar tab menu: its items and their enabling, and the dimming while it is open.

#include "grid/folder_bar_context_menu.h"
#include "kit/layer.h"
#include "kit/test_backend.h"
#include "kit/window.h"
#include "kit/window_server_testing.h"
#include "menu_description.h"

#include <gtest/gtest.h>

namespace {

// Each callback appends one word to ran, so a test can tell which menu command was carried out and
// how often.
class FolderBarContextMenuTest : public ::testing::Test {
 protected:
  FolderBarContextMenuModifier modifier(bool canMoveRight, bool canMoveLeft) {
    FolderBarContextMenuModifier made;
    made.cornerRadius = 9;
    made.canMoveRight = canMoveRight;
    made.canMoveLeft = canMoveLeft;
    made.onEdit = [this] { ran << "edit"; };
    made.onMoveRight = [this] { ran << "right"; };
    made.onMoveLeft = [this] { ran << "left"; };
    made.onRemove = [this] { ran << "remove"; };
    return made;
  }
  // The callbacks live in a shared target that the menu refers to, so syncTarget copies the
  // modifier's values there before makeMenu builds from it. In the text that comes back, "-" is a
  // separator and parentheses mark a disabled item.
  QStringList lines(const FolderBarContextMenuModifier& value) {
    auto target = std::make_shared<FolderBarContextMenuModifier::MenuCallbacks>();
    value.syncTarget(*target);
    return describeMenu(*value.makeMenu(target));
  }

  kit::TestBackend backend;
  QStringList ran;
};

TEST_F(FolderBarContextMenuTest, TheMovesAreEnabledByWhereTheTabCanGo) {
  struct Case {
    bool right, left;
    QStringList expected;
  };
  const Case cases[] = {
      {true, true, {"Edit Folder", "-", "Move Right", "Move Left", "-", "Remove Folder"}},
      {false, true, {"Edit Folder", "-", "(Move Right)", "Move Left", "-", "Remove Folder"}},
      {true, false, {"Edit Folder", "-", "Move Right", "(Move Left)", "-", "Remove Folder"}},
  };
  for (const Case& c : cases) EXPECT_EQ(lines(modifier(c.right, c.left)), c.expected) << c.right << c.left;
}

TEST_F(FolderBarContextMenuTest, TheTabIsDarkenedWhileItsMenuIsOpenAndClicksStillReachIt) {
  struct Tab : kit::View {
    int clicks = 0;
    bool mouseDown(const kit::Event&) override {
      ++clicks;
      return true;
    }
  };
  auto window = kit::Window::create(QRectF(0, 0, 300, 100));
  auto tab = std::make_shared<Tab>();
  tab->setFrame(QRectF(10, 10, 120, 30));
  window->contentView()->addSubview(tab);
  window->makeKeyAndOrderFront();
  std::shared_ptr<FolderBarContextMenuModifier::State> state;
  // The state pointer starts null and apply fills it in; the assertion that follows guards the
  // dereferences below.
  modifier(true, false).apply(*tab, state);
  ASSERT_TRUE(state && state->dimming);
  EXPECT_TRUE(state->dimming->isHidden());
  EXPECT_EQ(state->dimming->layer()->cornerRadius(), 9);

  kit::TestWindowServer& server = backend.testWindowServer();
  // Starts unset, so a menu that never opened fails the later comparison with true just as a
  // missing dimming does. The sample has to be taken inside the chooser, as the dimming is hidden
  // again once the menu closes.
  std::optional<bool> dimmedWhileOpen;
  server.setMenuChooser([&](kit::Menu& menu) {
    dimmedWhileOpen = !state->dimming->isHidden() && state->isMenuOpen;
    return findMenuItem(menu, QStringLiteral("Move Right"));
  });
  // The point lies inside the tab's frame, which runs from 10 to 130 across and from 10 to 40
  // down.
  server.mouse(kit::EventType::rightMouseDown, QPointF(40, 20));
  EXPECT_EQ(dimmedWhileOpen, true);
  EXPECT_FALSE(state->isMenuOpen);
  EXPECT_TRUE(state->dimming->isHidden());
  EXPECT_EQ(ran, (QStringList{"right"}));

  server.mouse(kit::EventType::leftMouseDown, QPointF(40, 20));
  server.mouse(kit::EventType::leftMouseUp, QPointF(40, 20));
  EXPECT_EQ(tab->clicks, 1);
  // In the tab's own coordinates the clicked point (40, 20) is (30, 10), less the tab's origin.
  // The dimming view answers null there, which lets the click through to the tab.
  EXPECT_EQ(state->dimming->hitTest(QPointF(30, 10)), nullptr);
}

}  // namespace
