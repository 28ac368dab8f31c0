// The menu a dock reads as the program's quicklist: its layout with ids and properties, built
// anew at each request, and the dock's clicks.

#include "kit/dbus_menu_exporter.h"
#include "kit/menu.h"
#include "kit/test_backend.h"

#include <gtest/gtest.h>

namespace {

// The exporter holds a function that builds a menu, not a menu, and each layout() call runs it and
// turns the result into a tree of nodes with ids and D-Bus properties. Events name an item by an
// id taken from that tree, so a layout has to come first. The closures record what ran in chosen,
// and builds counts the menus made.
TEST(DBusMenuExporter, LaysOutTheMenuBuiltAtEachRequestAndRunsClicks) {
  kit::TestBackend backend;
  int builds = 0;
  QStringList chosen;
  kit::DBusMenuExporter exporter(QStringLiteral("/org/tilefold/TestMenu"), [&] {
    ++builds;
    auto menu = kit::Menu::create();
    menu->addItem(QStringLiteral("Mail_Client"), [&](kit::MenuItem&) { chosen << QStringLiteral("mail"); });
    menu->addItem(kit::MenuItem::separator());
    auto folder = kit::MenuItem::create(QStringLiteral("Work"));
    auto sub = kit::Menu::create(QStringLiteral("Work"));
    sub->addItem(QStringLiteral("Notes"), [&](kit::MenuItem&) { chosen << QStringLiteral("notes"); });
    folder->setSubmenu(sub);
    menu->addItem(folder);
    auto login = kit::MenuItem::create(QStringLiteral("Open at login"));
    login->setState(kit::MenuItem::State::on);
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    login->setImage(image);
    menu->addItem(login);
    return menu;
  });
  const kit::DBusMenuExporter::Node root = exporter.layout();
  // The separator takes a place of its own: mail, separator, folder and login make four. This has
  // to hold before the indexing below.
  ASSERT_EQ(root.children.size(), 4u);
  EXPECT_EQ(root.id, 0);
  // A single underscore in a dbusmenu label marks the access key, so a literal one is doubled.
  EXPECT_EQ(root.children[0].properties.value("label").toString(), QStringLiteral("Mail__Client"));
  EXPECT_EQ(root.children[1].properties.value("type").toString(), QStringLiteral("separator"));
  EXPECT_EQ(root.children[2].properties.value("children-display").toString(), QStringLiteral("submenu"));
  ASSERT_EQ(root.children[2].children.size(), 1u);
  EXPECT_EQ(root.children[3].properties.value("toggle-state").toInt(), 1);
  // The picture travels as an encoded PNG file, not as raw pixels, so the bytes open with the PNG
  // signature.
  EXPECT_TRUE(root.children[3].properties.value("icon-data").toByteArray().startsWith("\x89PNG"));

  exporter.event(root.children[2].children[0].id, QStringLiteral("clicked"));
  exporter.event(root.children[0].id, QStringLiteral("hovered"));  // not a click
  exporter.event(999, QStringLiteral("clicked"));                  // no such item
  EXPECT_EQ(chosen, QStringList{QStringLiteral("notes")});
  // The count of 2 also shows that the three events built no menu: they were matched against the
  // one from the first layout.
  exporter.layout();
  EXPECT_EQ(builds, 2);
}

}  // namespace
