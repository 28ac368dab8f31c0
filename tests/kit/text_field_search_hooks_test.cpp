// What the launcher's search field reads of a text field, on the qt backend (offscreen): Escape
// offered to the owner before the line edit, the selection and its changes, the insertion point's
// rectangle, and an opacity that keeps the focus.

#include "kit/backend.h"
#include "kit/view_text_field.h"
#include "kit/window.h"
#include "kit/window_server_qt.h"
#include "support/qt_backend_fixture.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

TEST(TextFieldSearchHooksTest, QtBackendReportsEscapeSelectionCaretAndOpacity) {
  QtBackendScope qt;
  auto window = kit::Window::create(QRectF(40, 40, 500, 200));
  auto field = std::make_shared<kit::TextField>();
  field->setFrame(QRectF(50, 50, 300, 30));
  field->setText(QStringLiteral("Mail"));
  window->contentView()->addSubview(field);
  window->makeKeyAndOrderFront();
  window->displayIfNeeded();
  QLineEdit* edit = kit::nativeParentOf(*window)->findChild<QLineEdit*>();
  ASSERT_NE(edit, nullptr);
  ASSERT_TRUE(window->makeFirstResponder(field.get()));
  ASSERT_TRUE(QtBackendScope::waitFor([&] { return edit->hasFocus(); }));

  int selectionChanges = 0;
  field->onSelectionChanged = [&] { ++selectionChanges; };
  field->setSelection(1, 2);
  EXPECT_EQ(field->selection(), std::make_pair(1, 2));
  EXPECT_EQ(edit->selectedText(), QStringLiteral("ai"));
  EXPECT_FALSE(field->caretRect()) << "no insertion point while a range is selected";
  field->setSelection(4, 0);
  EXPECT_EQ(field->selection(), std::make_pair(4, 0));
  EXPECT_GE(selectionChanges, 2);
  const std::optional<QRectF> caret = field->caretRect();
  ASSERT_TRUE(caret);
  // At the end of the text, where the line edit draws its own caret (not at the left edge of the
  // wider rectangle the line edit repaints around it).
  const double end = kit::TextField::textInset() + QFontMetricsF(edit->font()).horizontalAdvance(QStringLiteral("Mail"));
  EXPECT_NEAR(caret->left(), end, 1.5);
  EXPECT_LE(caret->width(), 2);
  EXPECT_TRUE(QRectF(field->bounds()).adjusted(-1, -1, 1, 1).contains(caret->center()));

  // Escape goes to the owner; unhandled, the line edit keeps its text.
  int cancels = 0;
  bool handles = true;
  field->onCancel = [&] {
    ++cancels;
    return handles;
  };
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(edit, &escape);
  EXPECT_EQ(cancels, 1);
  handles = false;
  QApplication::sendEvent(edit, &escape);
  EXPECT_EQ(cancels, 2);

  field->setAlpha(0);
  auto* effect = qobject_cast<QGraphicsOpacityEffect*>(edit->graphicsEffect());
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(effect->opacity(), 0.0);
  EXPECT_TRUE(edit->hasFocus()) << "an invisible field keeps the focus";
  field->setAlpha(1);
  EXPECT_EQ(edit->graphicsEffect(), nullptr);
  field->removeFromSuperview();
}

}  // namespace
