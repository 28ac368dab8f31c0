// A window let go of inside a handler of its own widget, or of a line edit hosted in it, on the qt
// backend (offscreen): a click on a view that closes its window, Return in a field whose owner
// closes the window. The widget and the control outlive the handler (the sanitizer build watches
// the memory), leave the screen at once and are destroyed on the next turn of the event loop.

#include "kit/backend.h"
#include "kit/view.h"
#include "kit/view_text_field.h"
#include "kit/window.h"
#include "kit/window_server_qt.h"
#include "support/qt_backend_fixture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A view that runs its owner's handler on a mouse-down.
class PressedView final : public kit::View {
 public:
  std::function<void()> onPress;
  bool mouseDown(const kit::Event&) override {
    if (onPress) onPress();
    return true;
  }
};

TEST(QtWindowReleasedInHandlerTest, TheWidgetAndItsControlOutliveTheHandlerThatLetGoOfTheWindow) {
  QtBackendScope qt;
  struct Case {
    const char* name;
    // Sets up the window so that `release` runs from a handler, and sends the event that runs it.
    std::function<void(kit::Window&, const std::function<void()>& release)> run;
  };
  QString submitted;
  const Case cases[] = {
      {"a click on a view",
       [](kit::Window& window, const std::function<void()>& release) {
         auto view = std::make_shared<PressedView>();
         view->setFrame(QRectF(0, 0, 500, 200));
         view->onPress = release;
         window.contentView()->addSubview(view);
         window.displayIfNeeded();
         QWidget* widget = kit::nativeParentOf(window);
         const QPointF at(100, 100);
         QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                           Qt::NoModifier);
         QApplication::sendEvent(widget, &press);
       }},
      {"Return in a hosted field",
       [&submitted](kit::Window& window, const std::function<void()>& release) {
         auto field = std::make_shared<kit::TextField>();
         field->setFrame(QRectF(50, 50, 300, 30));
         field->setText(QStringLiteral("Games"));
         kit::TextField* raw = field.get();
         field->onSubmit = [raw, &submitted, release] {
           submitted = raw->text();
           release();
         };
         window.contentView()->addSubview(field);
         window.displayIfNeeded();
         QLineEdit* edit = kit::nativeParentOf(window)->findChild<QLineEdit*>();
         ASSERT_NE(edit, nullptr);
         QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
         QApplication::sendEvent(edit, &enter);
       }},
  };
  for (const Case& c : cases) {
    std::shared_ptr<kit::Window> window = kit::Window::create(QRectF(40, 40, 500, 200));
    window->makeKeyAndOrderFront();
    QPointer<QWidget> widget = kit::nativeParentOf(*window);
    ASSERT_TRUE(widget) << c.name;
    bool released = false;
    c.run(*window, [&window, &released] {
      window->close();
      window.reset();
      released = true;
    });
    ASSERT_TRUE(released) << c.name;
    ASSERT_TRUE(widget) << c.name << ": not destroyed inside its own handler";
    EXPECT_FALSE(widget->isVisible()) << c.name;
    EXPECT_TRUE(QtBackendScope::waitFor([&] { return widget.isNull(); })) << c.name << ": destroyed on the next turn";
  }
  EXPECT_EQ(submitted, QStringLiteral("Games"));
}

}  // namespace
