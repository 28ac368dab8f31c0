// An owner that ends the edit from inside the field's own handlers: on Return, on Escape, on a
// keystroke, or in an application monitor that sees the key first, it takes the field out of its
// window and lets go of it. The text reaches the owner, and nothing of the field or of its hosted
// line edit is used after it has gone (the sanitizer build watches the memory); on the qt backend
// (offscreen) the line edit leaves the screen and the keyboard at once and is destroyed on the
// next turn of the event loop.

#include "kit/application.h"
#include "kit/backend.h"
#include "kit/key_codes.h"
#include "kit/test_backend.h"
#include "kit/view_text_field.h"
#include "kit/window.h"
#include "kit/window_server_qt.h"
#include "kit/window_server_testing.h"
#include "support/qt_backend_fixture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace {

// How the owner ends the edit.
enum class EndsOn { submit, cancel, textChange, monitor };

// An owner that keeps the only reference to its field and ends the edit from inside `endsOn`:
// the field leaves the window and is released there and then.
struct EndingOwner {
  std::shared_ptr<kit::TextField> field = std::make_shared<kit::TextField>();
  std::optional<kit::MonitorToken> monitor;
  QStringList ended;  // the text the owner read when the edit ended
  int callbacks = 0;

  EndingOwner(kit::Window& window, EndsOn endsOn) {
    field->setFrame(QRectF(50, 50, 300, 30));
    field->setText(QStringLiteral("Games"));
    window.contentView()->addSubview(field);
    switch (endsOn) {
      case EndsOn::submit:
        field->onSubmit = [this] { end(); };
        break;
      case EndsOn::cancel:
        field->onCancel = [this] {
          end();
          return true;
        };
        break;
      case EndsOn::textChange:
        field->onTextChanged = [this](const QString& text) {
          if (text.endsWith(QLatin1Char('!'))) end();
        };
        break;
      case EndsOn::monitor:
        monitor = kit::application().addLocalMonitor(kit::EventMasks::keyDown, [this](const kit::Event& e) {
          if (e.keyCode != kit::KeyCode::escape || !field) return std::optional<kit::Event>(e);
          end();
          return std::optional<kit::Event>();
        });
        break;
    }
  }
  ~EndingOwner() {
    if (monitor) kit::application().removeMonitor(*monitor);
  }

  void end() {
    ended << field->text();
    field->removeFromSuperview();
    field.reset();
    // Owner state touched after the release, as an owner's handler would.
    ++callbacks;
  }
};

struct Case {
  const char* name;
  EndsOn endsOn;
  quint16 keyCode;
  Qt::Key qtKey;
  QString characters;
  QString ended;  // the text the owner reads
};

const Case kCases[] = {
    {"Return", EndsOn::submit, kit::KeyCode::returnKey, Qt::Key_Return, QStringLiteral("\r"), QStringLiteral("Gamesx")},
    {"Escape to the owner", EndsOn::cancel, kit::KeyCode::escape, Qt::Key_Escape, QStringLiteral("\x1b"),
     QStringLiteral("Gamesx")},
    {"a keystroke", EndsOn::textChange, kit::KeyCode::digit1, Qt::Key_Exclam, QStringLiteral("!"), QStringLiteral("Gamesx!")},
    {"Escape to a monitor", EndsOn::monitor, kit::KeyCode::escape, Qt::Key_Escape, QStringLiteral("\x1b"),
     QStringLiteral("Gamesx")},
};

TEST(TextFieldOwnerEndsEditTest, TheFieldSurvivesBeingReleasedInsideItsOwnHandlers) {
  kit::TestBackend backend;
  kit::TestWindowServer& server = backend.testWindowServer();
  for (const Case& c : kCases) {
    auto window = kit::Window::create(QRectF(0, 0, 500, 200));
    window->makeKeyAndOrderFront();
    EndingOwner owner(*window, c.endsOn);
    ASSERT_TRUE(window->makeFirstResponder(owner.field.get())) << c.name;
    server.typeKey(kit::KeyCode::x);
    if (c.endsOn == EndsOn::textChange) {
      kit::Event bang;
      bang.type = kit::EventType::keyDown;
      bang.keyCode = c.keyCode;
      bang.characters = c.characters;
      server.send(bang, window.get());
    } else {
      server.typeKey(c.keyCode);
    }
    EXPECT_EQ(owner.ended, QStringList{c.ended}) << c.name;
    EXPECT_EQ(owner.callbacks, 1) << c.name;
    EXPECT_FALSE(owner.field) << c.name;
    EXPECT_EQ(window->firstResponder(), nullptr) << c.name;
    backend.virtualClock().runUntilIdle();
  }
}

TEST(TextFieldOwnerEndsEditTest, QtBackendLineEditLeavesAtOnceAndGoesOnTheNextTurn) {
  QtBackendScope qt;
  for (const Case& c : kCases) {
    auto window = kit::Window::create(QRectF(40, 40, 500, 200));
    window->makeKeyAndOrderFront();
    EndingOwner owner(*window, c.endsOn);
    window->displayIfNeeded();
    QPointer<QLineEdit> edit = kit::nativeParentOf(*window)->findChild<QLineEdit*>();
    ASSERT_TRUE(edit) << c.name;
    ASSERT_TRUE(window->makeFirstResponder(owner.field.get())) << c.name;
    ASSERT_TRUE(QtBackendScope::waitFor([&] { return edit->hasFocus(); })) << c.name;

    // Typed as the desktop delivers keys: to the focused line edit.
    edit->end(false);
    QKeyEvent x(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(edit, &x);
    ASSERT_TRUE(owner.field) << c.name;
    // The ending key reaches the application's monitors once: not again through the window's
    // widget once the field has let go of the control.
    int seen = 0;
    const kit::MonitorToken counting =
        kit::application().addLocalMonitor(kit::EventMasks::keyDown, [&seen, &c](const kit::Event& e) {
          if (e.characters == c.characters) ++seen;
          return std::optional<kit::Event>(e);
        });
    QKeyEvent ending(QEvent::KeyPress, c.qtKey, Qt::NoModifier, c.characters);
    QApplication::sendEvent(edit, &ending);
    kit::application().removeMonitor(counting);

    if (c.endsOn != EndsOn::monitor) {
      EXPECT_EQ(seen, 1) << c.name;
    }
    EXPECT_EQ(owner.ended, QStringList{c.ended}) << c.name;
    EXPECT_EQ(owner.callbacks, 1) << c.name;
    ASSERT_TRUE(edit) << c.name << ": not destroyed inside its own handler";
    EXPECT_FALSE(edit->isVisible()) << c.name;
    EXPECT_FALSE(edit->hasFocus()) << c.name;
    EXPECT_TRUE(QtBackendScope::waitFor([&] { return edit.isNull(); })) << c.name << ": destroyed on the next turn";
  }
}

// A field released while its window is kept: a later field of the same window gets a control of
// its own, and the keys reach only that one.
TEST(TextFieldOwnerEndsEditTest, QtBackendNextFieldOfTheWindowHasItsOwnControl) {
  QtBackendScope qt;
  auto window = kit::Window::create(QRectF(40, 40, 500, 200));
  window->makeKeyAndOrderFront();
  EndingOwner first(*window, EndsOn::submit);
  window->displayIfNeeded();
  QPointer<QLineEdit> firstEdit = kit::nativeParentOf(*window)->findChild<QLineEdit*>();
  ASSERT_TRUE(firstEdit);
  ASSERT_TRUE(window->makeFirstResponder(first.field.get()));
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
  QApplication::sendEvent(firstEdit, &enter);
  ASSERT_FALSE(first.field);

  auto second = std::make_shared<kit::TextField>();
  second->setFrame(QRectF(50, 100, 300, 30));
  QStringList typed;
  second->onTextChanged = [&typed](const QString& text) { typed << text; };
  window->contentView()->addSubview(second);
  window->displayIfNeeded();
  QLineEdit* secondEdit = nullptr;
  for (QLineEdit* edit : kit::nativeParentOf(*window)->findChildren<QLineEdit*>()) {
    if (edit != firstEdit) secondEdit = edit;
  }
  ASSERT_NE(secondEdit, nullptr);
  ASSERT_TRUE(window->makeFirstResponder(second.get()));
  ASSERT_TRUE(QtBackendScope::waitFor([&] { return secondEdit->hasFocus(); }));
  QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
  QApplication::sendEvent(secondEdit, &a);
  EXPECT_EQ(typed, QStringList{QStringLiteral("a")});
  EXPECT_EQ(first.ended, QStringList{QStringLiteral("Games")});
  EXPECT_TRUE(QtBackendScope::waitFor([&] { return firstEdit.isNull(); }));
  second->removeFromSuperview();
}

}  // namespace
