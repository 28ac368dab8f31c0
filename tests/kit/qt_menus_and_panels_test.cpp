// Menus and panels on the qt backend (offscreen): a held key reaches a real window's menu the way
// the desktop sends it, and a running file dialog is raised by its panel without ending it.

#include "kit/application.h"
#include "kit/backend.h"
#include "kit/menu.h"
#include "kit/panel.h"
#include "kit/window.h"
#include "support/qt_backend_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QDialog>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>
#include <set>

namespace {

TEST(QtMenusTest, AHeldKeyRunsOnlyItemsThatRepeatOnEveryRepeat) {
  QtBackendScope qt;
  auto main = kit::Menu::create(QStringLiteral("Main"));
  auto commands = kit::Menu::create(QStringLiteral("App"));
  int settingsOpened = 0;
  int undos = 0;
  commands->addItem(QStringLiteral("Settings…"), [&](kit::MenuItem&) { ++settingsOpened; }, QStringLiteral(","))
      ->setAutoRepeat(false);
  commands->addItem(QStringLiteral("Undo"), [&](kit::MenuItem&) { ++undos; }, QStringLiteral("z"));
  main->addItem(QStringLiteral("App"))->setSubmenu(commands);
  kit::application().setMainMenu(main);

  auto window = kit::Window::create(QRectF(40, 40, 300, 200));
  window->setTitle(QStringLiteral("Held keys"));
  window->makeKeyAndOrderFront();
  QWidget* widget = nullptr;  // the window as the desktop knows it
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->windowTitle() == window->title()) widget = w;
  }
  ASSERT_NE(widget, nullptr);
  // As the desktop sends a held key: one press, then presses flagged as auto-repeated.
  const auto hold = [widget](int key, const QString& text, int repeats) {
    for (int i = 0; i <= repeats; ++i) {
      QKeyEvent press(QEvent::KeyPress, key, Qt::ControlModifier, text, i > 0);
      QApplication::sendEvent(widget, &press);
    }
    QKeyEvent release(QEvent::KeyRelease, key, Qt::ControlModifier, text);
    QApplication::sendEvent(widget, &release);
  };
  hold(Qt::Key_Comma, QStringLiteral(","), 4);
  hold(Qt::Key_Z, QStringLiteral("z"), 2);
  EXPECT_EQ(settingsOpened, 1);
  EXPECT_EQ(undos, 3);

  kit::application().setMainMenu(nullptr);
  window->close();
}

// Counts the menu bars made: a bar's first child (its overflow button) is announced to it.
class MenuBarsMade : public QObject {
 public:
  MenuBarsMade() { qApp->installEventFilter(this); }
  ~MenuBarsMade() override { qApp->removeEventFilter(this); }
  int count = 0;

 protected:
  bool eventFilter(QObject* receiver, QEvent* event) override {
    if (event->type() == QEvent::ChildAdded && qobject_cast<QMenuBar*>(receiver)) {
      if (bars_.insert(receiver).second) {
        ++count;
        // A later bar may be made where this one was.
        connect(receiver, &QObject::destroyed, this, [this, receiver] { bars_.erase(receiver); });
      }
    }
    return false;
  }

 private:
  std::set<QObject*> bars_;
};

// A held menu bar is not made while held, even as windows draw; released, it is made after the
// next frame. Key equivalents work all along.
TEST(QtMenusTest, AHeldMenuBarIsMadeAfterTheNextFrameOnceReleased) {
  QtBackendScope qt;
  MenuBarsMade made;
  auto main = kit::Menu::create(QStringLiteral("Main"));
  auto commands = kit::Menu::create(QStringLiteral("App"));
  int undos = 0;
  commands->addItem(QStringLiteral("Undo"), [&](kit::MenuItem&) { ++undos; }, QStringLiteral("z"));
  main->addItem(QStringLiteral("App"))->setSubmenu(commands);
  kit::application().holdMenuBar();
  kit::application().setMainMenu(main);

  auto window = kit::Window::create(QRectF(40, 40, 300, 200));
  window->setTitle(QStringLiteral("Held bar"));
  window->makeKeyAndOrderFront();
  QWidget* widget = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->windowTitle() == window->title()) widget = w;
  }
  ASSERT_NE(widget, nullptr);
  widget->repaint();
  QDeadlineTimer settled(200);
  QtBackendScope::waitFor([&] { return made.count > 0 || settled.hasExpired(); });
  EXPECT_EQ(made.count, 0);
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier, QStringLiteral("z"));
  QApplication::sendEvent(widget, &press);
  EXPECT_EQ(undos, 1);

  kit::application().releaseMenuBar();
  EXPECT_EQ(made.count, 0);
  widget->update();
  EXPECT_TRUE(QtBackendScope::waitFor([&] { return made.count == 1; }));
  // A changed menu while nothing is held is made at once.
  kit::application().setMainMenu(main);
  EXPECT_EQ(made.count, 2);

  kit::application().setMainMenu(nullptr);
  window->close();
}

TEST(QtPanelsTest, RaisingARunningSavePanelPutsItsDialogOnTopAndKeepsItOpen) {
  QtBackendScope qt;
  kit::SavePanel panel;
  panel.title = QStringLiteral("Export Layout");
  panel.nameFieldStringValue = QStringLiteral("layout.tilefoldbackup");

  QPointer<QWidget> dialog;  // the dialog goes with the call that ran it
  bool found = false;
  bool shownAsVisible = false;
  bool onTopBefore = true;
  bool onTopAfter = false;
  bool openAfterTheRaise = false;
  const kit::TimerId poll = kit::mainQueue().every(0.02, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || dialog) return;
    dialog = modal;
    found = true;
    shownAsVisible = panel.isVisible();
    onTopBefore = modal->windowHandle() && modal->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint);
    panel.level = kit::WindowLevel::floating;
    panel.makeKeyAndOrderFront();
    onTopAfter = modal->windowHandle() && modal->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint);
    // Later in the same modal loop: the dialog must still be up, then the user cancels.
    kit::mainQueue().after(0.1, [&] {
      openAfterTheRaise = dialog && dialog->isVisible() && QApplication::activeModalWidget() == dialog;
      if (auto* d = qobject_cast<QDialog*>(dialog.data())) d->reject();
    });
  });
  // Whatever happens, the dialog does not outlive a generous deadline.
  const kit::TimerId deadline = kit::mainQueue().after(30, [] {
    if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->reject();
  });

  EXPECT_EQ(panel.runModal(), kit::ModalResponse::cancel);
  kit::mainQueue().cancel(poll);
  kit::mainQueue().cancel(deadline);
  ASSERT_TRUE(found);
  EXPECT_TRUE(shownAsVisible);
  EXPECT_FALSE(onTopBefore);
  EXPECT_TRUE(onTopAfter);
  EXPECT_TRUE(openAfterTheRaise);
  EXPECT_FALSE(panel.isVisible());
  panel.makeKeyAndOrderFront();  // a panel no longer shown has nothing to raise
}

// The open panel's accessory check box is a real control in the dialog, and the user's choice is
// read back also when the panel is cancelled.
TEST(QtPanelsTest, OpenPanelCarriesItsCheckBox) {
  QtBackendScope qt;
  kit::OpenPanel panel;
  panel.canChooseFiles = false;
  panel.canChooseDirectories = true;
  panel.accessoryCheckBoxTitle = QStringLiteral("Search apps recursively");
  bool sawCheckBox = false;
  const kit::TimerId poll = kit::mainQueue().every(0.02, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    auto* box = dialog->findChild<QCheckBox*>(QStringLiteral("openPanelAccessoryCheckBox"));
    sawCheckBox = box && box->text() == panel.accessoryCheckBoxTitle && !box->isChecked();
    if (box) box->setChecked(true);
    dialog->reject();
  });
  EXPECT_EQ(panel.runModal(), kit::ModalResponse::cancel);
  EXPECT_TRUE(sawCheckBox);
  EXPECT_TRUE(panel.accessoryCheckBoxChecked);

  kit::mainQueue().cancel(poll);
}

// An open panel of a window is that window's child, so the desktop keeps it over the window and
// hands the keyboard back to it; it opens at least at the window's level.
TEST(QtPanelsTest, AnOpenPanelOfAWindowIsItsChildAtItsLevel) {
  QtBackendScope qt;
  auto window = kit::Window::create(QRectF(40, 40, 300, 200));
  window->setTitle(QStringLiteral("Panel owner"));
  window->setLevel(kit::WindowLevel::floating);
  window->makeKeyAndOrderFront();
  QWidget* widget = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->windowTitle() == window->title()) widget = w;
  }
  ASSERT_NE(widget, nullptr);

  const auto run = [](kit::OpenPanel& panel, QWidget** parent, bool* onTop) {
    const kit::TimerId poll = kit::mainQueue().every(0.02, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      *parent = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
      *onTop = dialog->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
      dialog->reject();
    });
    EXPECT_EQ(panel.runModal(), kit::ModalResponse::cancel);
    kit::mainQueue().cancel(poll);
  };
  kit::OpenPanel owned;
  owned.parentWindow = window;
  QWidget* parent = nullptr;
  bool onTop = false;
  run(owned, &parent, &onTop);
  EXPECT_EQ(parent, widget);
  EXPECT_TRUE(onTop);

  kit::OpenPanel alone;
  parent = widget;
  run(alone, &parent, &onTop);
  EXPECT_EQ(parent, nullptr);
  EXPECT_FALSE(onTop);
  window->close();
}

}  // namespace
