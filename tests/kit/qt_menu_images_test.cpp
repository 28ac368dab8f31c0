// Images of menu items on the qt backend (offscreen): an item that opens a submenu shows its image
// like any other item (the tray's folders are such items).

#include "kit/menu.h"
#include "support/qt_backend_fixture.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

QImage filled(QColor colour) {
  QImage image(30, 30, QImage::Format_ARGB32_Premultiplied);
  image.fill(colour);
  return image;
}

TEST(QtMenuImagesTest, ItemsWithAndWithoutASubmenuShowTheirImages) {
  QtBackendScope qt;
  auto menu = kit::Menu::create();
  auto folder = kit::MenuItem::create(QStringLiteral("Work"));
  folder->setImage(filled(Qt::blue));
  auto inside = kit::Menu::create(QStringLiteral("Work"));
  inside->addItem(QStringLiteral("Notes"))->setImage(filled(Qt::red));
  folder->setSubmenu(inside);
  menu->addItem(folder);
  menu->addItem(QStringLiteral("Mail"))->setImage(filled(Qt::green));
  menu->addItem(QStringLiteral("Quit"));

  struct Seen {
    QString title;
    bool hasSubmenu;
    bool hasIcon;
  };
  QList<Seen> seen;
  QList<Seen> insideSeen;
  bool looked = false;
  // The menu runs its own loop; it is looked at once it is open, then closed.
  QTimer look;
  look.setInterval(20);
  QObject::connect(&look, &QTimer::timeout, [&] {
    auto* open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!open || looked) return;
    looked = true;
    for (QAction* action : open->actions()) {
      seen.append({action->text(), action->menu() != nullptr, !action->icon().isNull()});
      if (auto* sub = action->menu()) {
        for (QAction* a : sub->actions()) insideSeen.append({a->text(), false, !a->icon().isNull()});
      }
    }
    open->close();
  });
  look.start();
  QTimer deadline;  // a menu that never opened does not hold the test
  deadline.setSingleShot(true);
  QObject::connect(&deadline, &QTimer::timeout, [] {
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  });
  deadline.start(10000);
  menu->popUp(QPointF(100, 100));
  look.stop();
  deadline.stop();

  ASSERT_TRUE(looked);
  ASSERT_EQ(seen.size(), 3);
  EXPECT_EQ(seen[0].title, QStringLiteral("Work"));
  EXPECT_TRUE(seen[0].hasSubmenu);
  EXPECT_TRUE(seen[0].hasIcon) << "the folder's item lost its image";
  EXPECT_TRUE(seen[1].hasIcon);
  EXPECT_FALSE(seen[2].hasIcon);
  ASSERT_EQ(insideSeen.size(), 1);
  EXPECT_TRUE(insideSeen[0].hasIcon);
}

}  // namespace
