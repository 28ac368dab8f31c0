// A text field that takes the mouse only over its text, with its own caret colour, selection
// colour and pointer: on the test backend through hit testing, on the qt backend (offscreen)
// through the hosted line edit's mask, style and painting.

#include "kit/backend.h"
#include "kit/cursor.h"
#include "kit/test_backend.h"
#include "kit/view_text_field.h"
#include "kit/window.h"
#include "kit/window_server_qt.h"
#include "support/qt_backend_fixture.h"

#include <QFontMetricsF>
#include <QImage>
#include <QLineEdit>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

const QRectF kFieldFrame(100, 100, 400, 40);

QFont titleFont() {
  QFont font;
  font.setPointSizeF(28);
  font.setWeight(QFont::Light);
  return font;
}

std::shared_ptr<kit::TextField> makeTitleField(const QString& text) {
  auto field = std::make_shared<kit::TextField>();
  field->setFrame(kFieldFrame);
  field->setFont(titleFont());
  field->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  field->setText(text);
  field->setHitsOnlyText(true);
  return field;
}

TEST(TextFieldLookTest, TakesTheMouseOnlyOverItsText) {
  kit::TestBackend backend;
  auto window = kit::Window::create(QRectF(0, 0, 700, 300));
  auto field = makeTitleField(QStringLiteral("Games"));
  window->contentView()->addSubview(field);
  kit::View* content = window->contentView();

  const double half = QFontMetricsF(titleFont()).horizontalAdvance(QStringLiteral("Games")) / 2;
  const double mid = kFieldFrame.center().x();
  struct Case {
    const char* name;
    QString text;
    QPointF point;  // in the window
    bool hitsField;
  };
  const Case cases[] = {
      {"middle of the text", "Games", {mid, 120}, true},
      {"just inside the grown edge", "Games", {mid + half + 3.5, 120}, true},
      {"beside the text", "Games", {mid + half + 6, 120}, false},
      {"far left inside the frame", "Games", {105, 120}, false},
      {"above the frame, within 4", "Games", {mid, 97}, true},
      {"empty text, 14 from the centre", "", {mid + 13.5, 120}, true},
      {"empty text, 15 from the centre", "", {mid + 14.5, 120}, false},
      {"empty text, 4 below the frame", "", {mid, 143.5}, true},
  };
  for (const Case& c : cases) {
    field->setText(c.text);
    kit::View* hit = content->hitTest(c.point);
    EXPECT_EQ(hit == field.get(), c.hitsField) << c.name;
    if (!c.hitsField) {
      EXPECT_EQ(hit, content) << c.name;
    }
  }

  field->setHitsOnlyText(false);
  EXPECT_EQ(content->hitTest(QPointF(105, 120)), field.get()) << "a plain field takes its whole frame";
}

// A window ordered front already holds its hosted line edit where the field lies, before its first
// frame: made during that frame, the control would ask for a second frame straight away.
TEST(TextFieldLookTest, QtBackendPlacesTheLineEditBeforeTheFirstFrame) {
  QtBackendScope qt;
  auto window = kit::Window::create(QRectF(40, 40, 700, 300));
  auto field = makeTitleField(QStringLiteral("Games"));
  field->setFrame(QRectF(200, 30, 240, 24));
  window->contentView()->addSubview(field);
  window->makeKeyAndOrderFront();

  QWidget* top = kit::nativeParentOf(*window);
  ASSERT_NE(top, nullptr);
  auto* edit = top->findChild<QLineEdit*>();
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->geometry(), field->convertRectTo(field->bounds(), nullptr).toAlignedRect());
  EXPECT_TRUE(edit->isVisible());
}

TEST(TextFieldLookTest, QtBackendMasksTheLineEditToTheTextAndPaintsItsOwnCaret) {
  QtBackendScope qt;
  auto window = kit::Window::create(QRectF(40, 40, 700, 300));
  auto field = makeTitleField(QStringLiteral("Games"));
  field->setBordered(false);
  field->setTextColor(Qt::transparent);
  field->setCaretColor(QColor(Qt::white));
  field->setSelectionColor(QColor(179, 215, 255));
  field->setCursorShape(kit::CursorShape::arrow);
  window->contentView()->addSubview(field);
  window->makeKeyAndOrderFront();
  window->displayIfNeeded();

  QWidget* top = kit::nativeParentOf(*window);
  ASSERT_NE(top, nullptr);
  auto* edit = top->findChild<QLineEdit*>();
  ASSERT_NE(edit, nullptr);

  const auto inTop = [&](QPointF pointInField) {
    return field->convertPointTo(pointInField, nullptr).toPoint();
  };
  const QRectF text = field->textRect();
  EXPECT_EQ(top->childAt(inTop(text.center())), edit);
  EXPECT_EQ(top->childAt(inTop(QPointF(4, 20))), nullptr) << "a click beside the text reaches the window";

  // After an edit the mask follows the longer text.
  edit->setText(QStringLiteral("Games and more games"));
  emit edit->textEdited(edit->text());
  EXPECT_EQ(field->text(), QStringLiteral("Games and more games"));
  EXPECT_GT(field->textRect().width(), text.width());
  const QPointF nowInside(field->textRect().left() + 6, 20);
  EXPECT_FALSE(text.contains(nowInside));
  EXPECT_EQ(top->childAt(inTop(nowInside)), edit);

  EXPECT_TRUE(edit->styleSheet().contains(QStringLiteral("selection-background-color: #ffb3d7ff")));
  EXPECT_TRUE(edit->styleSheet().contains(QStringLiteral("selection-color: #00000000")));
  EXPECT_EQ(edit->cursor().shape(), Qt::ArrowCursor);

  // The caret: the text is clear, so the only white the field paints is its own insertion point.
  ASSERT_TRUE(window->makeFirstResponder(field.get()));
  ASSERT_TRUE(QtBackendScope::waitFor([&] { return edit->hasFocus(); }));
  edit->deselect();
  edit->end(false);
  const QImage picture = edit->grab().toImage();
  int whitePixels = 0;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      const QColor c = picture.pixelColor(x, y);
      if (c.alpha() == 255 && c.red() == 255 && c.green() == 255 && c.blue() == 255) ++whitePixels;
    }
  }
  EXPECT_GT(whitePixels, 10);
  EXPECT_LT(whitePixels, picture.height() * 4) << "a caret, not text";
  field->removeFromSuperview();
}

TEST(TextFieldLookTest, QtBackendFieldFocusedBeforeItsControlExistsGetsTheFocusAndSelection) {
  QtBackendScope qt;
  auto window = kit::Window::create(QRectF(40, 40, 700, 300));
  window->makeKeyAndOrderFront();
  auto field = makeTitleField(QStringLiteral("Games"));
  window->contentView()->addSubview(field);
  // First responder and select-all before any display pass made the line edit.
  ASSERT_TRUE(window->makeFirstResponder(field.get()));
  field->selectAll();
  window->displayIfNeeded();
  auto* edit = kit::nativeParentOf(*window)->findChild<QLineEdit*>();
  ASSERT_NE(edit, nullptr);
  ASSERT_TRUE(QtBackendScope::waitFor([&] { return edit->hasFocus(); }));
  EXPECT_EQ(edit->selectedText(), QStringLiteral("Games"));
  field->removeFromSuperview();
}

}  // namespace
