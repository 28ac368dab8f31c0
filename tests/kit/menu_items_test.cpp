// Menus: key equivalents, automatic enabling, tracking notifications and context menus.

#include "kit/application.h"
#include "kit/menu.h"
#include "kit/notification_center.h"
#include "kit/test_backend.h"
#include "kit/view.h"
#include "kit/window.h"
#include "kit/window_server_testing.h"

#include <QStringList>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

using kit::Menu;
using kit::MenuItem;

// Each test gets its own backend, and the server and application are references into it, so the
// backend must stay declared first: it is built before them and outlives them. The tests build
// menus, drive them through the application or the test server, and then compare what the item
// handlers and observers have recorded.
class MenuTest : public ::testing::Test {
 protected:
  kit::TestBackend backend;
  kit::TestWindowServer& server = backend.testWindowServer();
  kit::Application& app = backend.application();
};

TEST_F(MenuTest, KeyEquivalentsMatchTheirModifiersExactly) {
  auto menu = Menu::create("Main");
  auto edit = Menu::create("Edit");
  QStringList ran;
  edit->addItem("Undo", [&](MenuItem&) { ran << "undo"; }, "z");
  edit->addItem("Redo", [&](MenuItem&) { ran << "redo"; }, "Z");  // upper case: Shift too
  MenuItem* hide = edit->addItem("Hide Others", [&](MenuItem&) { ran << "others"; }, "h");
  // Replaces the default of Command alone, so plain Command-H no longer matches this item, as the
  // last case checks.
  hide->setKeyEquivalentModifierMask(kit::ModifierFlag::command | kit::ModifierFlag::option);
  // The items sit one level down, so the application has to search from the main menu into the
  // submenu to find them.
  menu->addItem("Edit")->setSubmenu(edit);
  app.setMainMenu(menu);

  using namespace kit::ModifierFlag;
  struct Case {
    quint16 key;
    kit::ModifierFlags flags;
    bool taken;
  };
  // An extra modifier fails the match just as a missing one does: Command-Option-Z is not taken
  // although Command-Z exists, and Z without Command is not taken either.
  const Case cases[] = {
      {kit::KeyCode::z, command, true},          {kit::KeyCode::z, command | shift, true},
      {kit::KeyCode::z, command | option, false}, {kit::KeyCode::z, 0, false},
      {kit::KeyCode::h, command | option, true}, {kit::KeyCode::h, command, false},
  };
  // The order of the cases counts, because the list of actions is compared as a whole afterwards:
  // the three taken keys must leave undo, redo and others in that order, and the three untaken
  // ones must add nothing.
  for (const Case& c : cases) {
    EXPECT_EQ(app.performKeyEquivalent(kit::Event::key(kit::EventType::keyDown, c.key, c.flags)), c.taken)
        << c.key << " " << c.flags;
  }
  EXPECT_EQ(ran, (QStringList{"undo", "redo", "others"}));
  // Setting the submenu also links it back to the menu that holds the item.
  EXPECT_EQ(edit->supermenu(), menu.get());
}

// A held key equivalent runs an item that repeats (an undo step) at every repeat, and one that
// does not (a window it opens) once; the repeats are still taken by it.
TEST_F(MenuTest, AHeldKeyRunsOnlyItemsThatRepeatOnEveryRepeat) {
  auto menu = Menu::create("Main");
  auto commands = Menu::create("App");
  int undos = 0;
  int opened = 0;
  commands->addItem("Undo", [&](MenuItem&) { ++undos; }, "z");
  commands->addItem("Settings…", [&](MenuItem&) { ++opened; }, ",")->setAutoRepeat(false);
  menu->addItem("App")->setSubmenu(commands);
  app.setMainMenu(menu);

  // The count of 3 is the repeats after the first press. Undo therefore runs 1 + 3 = 4 times,
  // while the item without auto-repeat runs once for the whole hold.
  server.holdKey(kit::KeyCode::z, kit::ModifierFlag::command, 3);
  server.holdKey(kit::KeyCode::comma, kit::ModifierFlag::command, 3);
  EXPECT_EQ(undos, 4);
  EXPECT_EQ(opened, 1);
  // Sent straight to the application so that the return value can be seen: the repeat counts as
  // taken even though the action does not run again.
  kit::Event repeat = kit::Event::key(kit::EventType::keyDown, kit::KeyCode::comma, kit::ModifierFlag::command);
  repeat.isARepeat = true;
  EXPECT_TRUE(app.performKeyEquivalent(repeat));
  EXPECT_EQ(opened, 1);
}

TEST_F(MenuTest, ValidatorsEnableItemsWhenTheMenuUpdatesAndDisabledItemsDoNotRun) {
  auto menu = Menu::create();
  bool canDelete = false;
  int deletes = 0;
  MenuItem* item = menu->addItem("Delete", [&](MenuItem&) { ++deletes; }, "d");
  // The validator reads the flag by reference, so a change to the flag shows in the item at the
  // next update of the menu.
  item->setValidator([&](const MenuItem&) { return canDelete; });

  menu->update();
  EXPECT_FALSE(item->isEnabled());
  // A disabled item still takes its key: the call returns true while the delete count stays 0. A
  // caller cannot read true as proof that the action ran.
  EXPECT_TRUE(menu->performKeyEquivalent(kit::Event::key(kit::EventType::keyDown, kit::KeyCode::d, kit::ModifierFlag::command)));
  EXPECT_EQ(deletes, 0);

  canDelete = true;
  menu->update();
  EXPECT_TRUE(item->isEnabled());
  EXPECT_TRUE(item->performAction());
  EXPECT_EQ(deletes, 1);

  // With automatic enabling off, an update leaves the state set by hand alone. The flag is still
  // true here, so a validator that was still consulted would switch the item back on.
  menu->setAutoenablesItems(false);
  item->setEnabled(false);
  menu->update();
  EXPECT_FALSE(item->isEnabled());
}

TEST_F(MenuTest, PopUpTracksTheMenuAndRunsTheChosenItemAfterItCloses) {
  auto menu = Menu::create("Tile");
  QStringList log;
  // The notification's object carries the menu as a pointer inside a QVariant, so it must be read
  // back as that same pointer type.
  backend.notificationCenter().addObserver(kit::MenuNotification::didBeginTracking,
                                           [&](const kit::Notification& n) { log << "begin " + n.object.value<Menu*>()->title(); });
  backend.notificationCenter().addObserver(kit::MenuNotification::didEndTracking, [&](const kit::Notification&) { log << "end"; });
  MenuItem* open = menu->addItem("Open", [&](MenuItem& item) {
    // The suffix would appear if the action ran before tracking had ended. The expected entry is a
    // bare "open Safari", which pins both the order and the tracking state that the handler sees.
    log << "open " + item.representedObject().toString() + (menu->isTracking() ? " while tracking" : "");
  });
  open->setRepresentedObject(QStringLiteral("Safari"));
  menu->addItem(MenuItem::separator());

  // Stands in for the user: it is handed the menu being shown and returns the item to choose, here
  // the first one.
  server.setMenuChooser([&](Menu& m) { return m.itemAt(0); });
  EXPECT_TRUE(menu->popUp(QPointF(10, 10)));
  // Without a chooser nothing is picked, so the next pop-up returns false and runs no action, yet
  // it still posts its begin and end.
  server.setMenuChooser({});
  EXPECT_FALSE(menu->popUp(QPointF(10, 10)));

  EXPECT_EQ(log, (QStringList{"begin Tile", "end", "open Safari", "begin Tile", "end"}));
  EXPECT_EQ(server.shownMenus(), (QStringList{"Tile", "Tile"}));
}

TEST_F(MenuTest, ChangesToItemsAreAnnounced) {
  auto menu = Menu::create();
  int added = 0, changed = 0;
  backend.notificationCenter().addObserver(kit::MenuNotification::didAddItem, [&](const kit::Notification&) { ++added; });
  backend.notificationCenter().addObserver(kit::MenuNotification::didChangeItem, [&](const kit::Notification&) { ++changed; });
  MenuItem* item = menu->addItem("Show");
  item->setTitle("Hide");
  item->setState(MenuItem::State::on);
  // Setting the state it already has announces nothing, so the changes come to 2: the new title
  // and the first switch to on. The title given when the item was added counts only as an
  // addition.
  item->setState(MenuItem::State::on);
  EXPECT_EQ(added, 1);
  EXPECT_EQ(changed, 2);
}

TEST_F(MenuTest, RightClickOpensTheContextMenuOfTheViewUnderThePointer) {
  struct TileView : kit::View {
    std::shared_ptr<Menu> menu = Menu::create("Context");
    std::shared_ptr<Menu> menuForEvent(const kit::Event&) override { return menu; }
  };
  auto window = kit::Window::create(QRectF(0, 0, 300, 300));
  auto tile = std::make_shared<TileView>();
  // Covers 10 to 60 on both axes, so the presses at 20 and 30 hit the tile and the one at 200
  // falls on the content view beside it.
  tile->setFrame(QRectF(10, 10, 50, 50));
  window->contentView()->addSubview(tile);
  window->makeKeyAndOrderFront();

  server.mouse(kit::EventType::rightMouseDown, QPointF(20, 20));
  // With Control held, a left press opens the context menu as a right press does. The flags stay
  // set on the server until they are cleared, which has to happen before the last, plain right
  // press.
  server.setModifierFlags(kit::ModifierFlag::control);
  server.mouse(kit::EventType::leftMouseDown, QPointF(30, 30));
  server.setModifierFlags(0);
  server.mouse(kit::EventType::rightMouseDown, QPointF(200, 200));  // no menu there
  EXPECT_EQ(server.shownMenus(), (QStringList{"Context", "Context"}));
}

TEST_F(MenuTest, SymbolImagesAreTheDesktopsImagesOfTheSameMeaning) {
  // The theme's names for a symbol, best first; none for a meaning the themes lack.
  EXPECT_EQ(kit::themeIconNamesForSymbol("trash"), (QStringList{"user-trash", "edit-delete"}));
  EXPECT_EQ(kit::themeIconNamesForSymbol("folder.badge.plus"), QStringList{"folder-new"});
  EXPECT_TRUE(kit::themeIconNamesForSymbol("arrow.forward.folder").isEmpty());

  // The backend's desktop draws them at the size asked for.
  QImage pin(40, 40, QImage::Format_ARGB32);
  pin.fill(Qt::blue);
  server.setSymbolImage("pin", pin);
  // The 40 pixel image must come back scaled to the 16 asked for, still filled with its colour.
  const QImage drawn = kit::symbolImage("pin", 16);
  EXPECT_EQ(drawn.size(), QSize(16, 16));
  EXPECT_EQ(drawn.pixelColor(3, 3), QColor(Qt::blue));
  // A symbol that was given no image yields a null image, not a placeholder.
  EXPECT_TRUE(kit::symbolImage("star", 16).isNull());

  // Where the theme has no icon, our line glyph can stand in; a symbol neither knows is absent.
  EXPECT_TRUE(kit::symbolImage("paintbrush", 16).isNull());
  QImage glyph(16, 16, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined pixels, and the count below takes each pixel with some alpha for
  // ink.
  glyph.fill(Qt::transparent);
  QPainter painter(&glyph);
  EXPECT_TRUE(kit::drawSymbolGlyph(painter, "paintbrush", QRectF(0, 0, 16, 16), Qt::black));
  EXPECT_FALSE(kit::drawSymbolGlyph(painter, "star", QRectF(0, 0, 16, 16), Qt::black));
  painter.end();
  int inked = 0;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) inked += qAlpha(glyph.pixel(x, y)) > 0 ? 1 : 0;
  }
  // A loose bound out of 256 pixels: it shows that a glyph was really drawn without fixing its
  // exact shape or antialiasing.
  EXPECT_GT(inked, 10);
  // Either source is enough for a symbol to exist: this one has only the drawn glyph here, while
  // the pin has the image set above.
  EXPECT_TRUE(kit::hasSymbol("paintbrush"));
  EXPECT_TRUE(kit::hasSymbol("pin"));
  EXPECT_FALSE(kit::hasSymbol("star"));
}

}  // namespace
