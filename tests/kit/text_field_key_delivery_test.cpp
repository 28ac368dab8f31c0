// Keys typed while a text field's line edit holds the focus, on the qt backend (offscreen), as
// Qt delivers them: every press and release of a modifier key reaches the application's monitors
// once, and the release of any key also reaches the window's responders, as it does without a
// field in front.

#include "kit/application.h"
#include "kit/backend.h"
#include "kit/key_codes.h"
#include "kit/view_text_field.h"
#include "kit/window.h"
#include "kit/window_server_qt.h"
#include "support/qt_backend_fixture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStringList>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

namespace MF = kit::ModifierFlag;
namespace KC = kit::KeyCode;

// The window's content: records the releases that reach the responders.
class ReleaseRecorder final : public kit::View {
 public:
  bool keyUp(const kit::Event& event) override {
    released << QString::number(event.keyCode);
    return true;
  }
  QStringList released;
};

QString describe(const kit::Event& e) {
  switch (e.type) {
    case kit::EventType::flagsChanged:
      return QStringLiteral("flags %1 %2").arg(e.keyCode).arg((e.modifierFlags & (MF::option | MF::shift)) ? "down" : "up");
    case kit::EventType::keyDown: return QStringLiteral("down %1").arg(e.keyCode);
    case kit::EventType::keyUp: return QStringLiteral("up %1").arg(e.keyCode);
    default: return QStringLiteral("other");
  }
}

TEST(TextFieldKeyDeliveryTest, QtBackendEveryPressAndReleaseReachesTheKeyHandling) {
  QtBackendScope qt;
  auto window = kit::Window::create(QRectF(40, 40, 500, 200));
  auto content = std::make_shared<ReleaseRecorder>();
  content->setFrame(QRectF(0, 0, 500, 200));
  window->setContentView(content);
  auto field = std::make_shared<kit::TextField>();
  field->setFrame(QRectF(50, 50, 300, 30));
  content->addSubview(field);
  window->makeKeyAndOrderFront();
  window->displayIfNeeded();
  QLineEdit* edit = kit::nativeParentOf(*window)->findChild<QLineEdit*>();
  ASSERT_NE(edit, nullptr);
  ASSERT_TRUE(window->makeFirstResponder(field.get()));
  ASSERT_TRUE(QtBackendScope::waitFor([&] { return edit->hasFocus(); }));

  QStringList seen;
  const kit::MonitorToken monitor = kit::application().addLocalMonitor(
      kit::EventMasks::flagsChanged | kit::EventMasks::keyDown | kit::EventMasks::keyUp, [&](const kit::Event& e) {
        seen << describe(e);
        return std::optional<kit::Event>(e);
      });

  struct Step {
    QEvent::Type type;
    int key;
    Qt::KeyboardModifiers modifiers;  // as X11 reports them: the state before the key
    quint32 keysym;
    QString text;
  };
  const Step steps[] = {
      {QEvent::KeyPress, Qt::Key_Alt, Qt::NoModifier, 0xffe9, {}},
      {QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier, 0xffe9, {}},
      {QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier, 0xffe1, {}},
      {QEvent::KeyRelease, Qt::Key_Shift, Qt::ShiftModifier, 0xffe1, {}},
      {QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, 'a', QStringLiteral("a")},
      {QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, 'a', QStringLiteral("a")},
  };
  for (const Step& s : steps) {
    QKeyEvent event(s.type, s.key, s.modifiers, 0, s.keysym, 0, s.text);
    QApplication::sendEvent(edit, &event);
  }
  const QString a = QString::number(KC::a);
  EXPECT_EQ(seen, (QStringList{QStringLiteral("flags %1 down").arg(KC::option), QStringLiteral("flags %1 up").arg(KC::option),
                               QStringLiteral("flags %1 down").arg(KC::shift), QStringLiteral("flags %1 up").arg(KC::shift),
                               QStringLiteral("down ") + a, QStringLiteral("up ") + a}));
  // The letter went into the field; its release, which the line edit has no use for, went on.
  EXPECT_EQ(field->text(), QStringLiteral("a"));
  EXPECT_EQ(content->released, QStringList{a});

  kit::application().removeMonitor(monitor);
  field->removeFromSuperview();
}

}  // namespace
