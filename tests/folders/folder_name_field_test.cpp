// The folder name field: it takes the keyboard by itself once placed, keeps the user's typing
// against stale names, ends once on Return, and keeps editing only for clicks on its text.

#include "folders/folder_name_field.h"

#include "kit/event.h"
#include "kit/key_codes.h"
#include "kit/test_backend.h"
#include "kit/window.h"
#include "kit/window_server_testing.h"

#include <QFontMetricsF>
#include <gtest/gtest.h>

namespace {

class FolderNameFieldTest : public ::testing::Test {
 protected:
  kit::TestBackend backend;
  // Refers into the backend, so it has to be declared after it. The window below is created once
  // the backend exists and is released before it.
  kit::TestWindowServer& server = backend.testWindowServer();
  std::shared_ptr<kit::Window> window = kit::Window::create(QRectF(0, 0, 800, 400));

  // Adds the field without running the clock, so each test decides when the turn that brings the
  // keyboard focus takes place.
  std::shared_ptr<FolderNameTextField> place(const QString& name) {
    auto field = std::make_shared<FolderNameTextField>(name);
    field->setFrame(QRectF(100, 100, 600, 40));
    window->contentView()->addSubview(field);
    return field;
  }
};

TEST_F(FolderNameFieldTest, TakesTheKeyboardOneTurnAfterItIsPlacedAndOnlyInThatWindow) {
  window->makeKeyAndOrderFront();
  auto field = place(QStringLiteral("Games"));
  // The field reports editing as soon as it is placed, but it becomes first responder only when
  // the queued turn has run.
  EXPECT_TRUE(field->didStartEditing());
  EXPECT_FALSE(field->isFirstResponder());
  backend.virtualClock().runUntilIdle();
  EXPECT_TRUE(field->isFirstResponder());

  // A field that left its window before the turn stays out of it.
  auto moved = place(QStringLiteral("Work"));
  moved->removeFromSuperview();
  backend.virtualClock().runUntilIdle();
  // The queued turn of the removed field must not take the focus away from the field still in the
  // window.
  EXPECT_EQ(window->firstResponder(), field.get());
  EXPECT_TRUE(isFolderNameField(*field));
  EXPECT_FALSE(isFolderNameField(*window->contentView()));
}

TEST_F(FolderNameFieldTest, TypingFollowsTheOwnerWhoseStaleNameNeverResetsIt) {
  window->makeKeyAndOrderFront();
  auto field = place(QString());
  QString bound;
  int ends = 0;
  field->onNameChanged = [&](const QString& name) { bound = name; };
  field->onEndEditing = [&] { ++ends; };
  field->setBoundName(QStringLiteral("Old"));  // not editing yet: the owner's name is shown
  EXPECT_EQ(field->text(), QStringLiteral("Old"));
  backend.virtualClock().runUntilIdle();

  // The letter lands at the end of the name, so the owner is told "Olds" rather than a name
  // replaced by "s".
  server.typeKey(kit::KeyCode::s);
  EXPECT_EQ(bound, QStringLiteral("Olds"));
  // An owner may echo an older value while the user types. Accepting it here would throw away the
  // last letter.
  field->setBoundName(QStringLiteral("Old"));  // an update with the older value
  EXPECT_EQ(field->text(), QStringLiteral("Olds"));

  server.typeKey(kit::KeyCode::returnKey);
  EXPECT_EQ(ends, 1);
  EXPECT_FALSE(field->isFirstResponder());
  field->removeFromSuperview();
  EXPECT_EQ(ends, 1) << "leaving after Return ends nothing more";
}

TEST_F(FolderNameFieldTest, OnlyClicksOnTheEditedTextKeepEditing) {
  window->makeKeyAndOrderFront();
  // The centre of the field, 100 + 600 / 2. The name is drawn around it, so the text reaches from
  // mid - half to mid + half.
  const double mid = 400;
  // Measured with the field's own font, so the cases hold whatever width the name has on this
  // machine.
  const double half = QFontMetricsF(FolderNameTextField::nameFont()).horizontalAdvance(QStringLiteral("Games")) / 2;
  struct Case {
    const char* name;
    QString text;
    QPointF point;
    bool keeps;
  };
  // The first point lies 2 inside the left edge of the text, the second 10 past its right edge but
  // still in the frame. An empty name has no width, so a small zone around the middle stands for
  // it: 13 away keeps editing, 15 away does not.
  const Case cases[] = {
      {"on the text", "Games", {mid - half + 2, 120}, true},
      {"beside the text, inside the frame", "Games", {mid + half + 10, 120}, false},
      {"outside the frame", "Games", {mid, 300}, false},
      {"empty name, near the middle", "", {mid + 13, 104}, true},
      {"empty name, 15 from the middle", "", {mid + 15, 120}, false},
  };
  for (const Case& c : cases) {
    auto field = place(c.text);
    backend.virtualClock().runUntilIdle();
    ASSERT_TRUE(field->isFirstResponder()) << c.name;
    kit::Event click;
    click.type = kit::EventType::leftMouseDown;
    click.window = window.get();
    click.locationInWindow = c.point;
    EXPECT_EQ(FolderNameTextField::clickLandsInEditedName(click), c.keeps) << c.name;
    // Taken out again so that the next case's field is the only one in the window and can take the
    // focus.
    field->removeFromSuperview();
  }
  kit::Event elsewhere;
  elsewhere.type = kit::EventType::leftMouseDown;
  // The point is the middle of where the fields stood, so it is the lack of a window that decides
  // here.
  elsewhere.locationInWindow = QPointF(mid, 120);
  EXPECT_FALSE(FolderNameTextField::clickLandsInEditedName(elsewhere)) << "no window";
}

}  // namespace
