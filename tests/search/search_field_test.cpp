// The search field with its chrome on the test backend's virtual clock: when typed text reaches
// the search, echoes of the field's own writes, Return and Escape, the caret and the label.

#include "kit/application.h"
#include "kit/key_codes.h"
#include "kit/notification_center.h"
#include "kit/test_backend.h"
#include "kit/window.h"
#include "search/auto_focus_search_field.h"
#include "search/launchpad_search_chrome_model.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

// A drawn glyph and word that only record where they are.
class RecordingOverlay final : public SearchChromeOverlay {
 public:
  bool leading = false;
  bool placeholderHidden = false;
  bool isLeading() const override { return leading; }
  void setLeading(bool value, double) override { leading = value; }
  bool isPlaceholderHidden() const override { return placeholderHidden; }
  void setPlaceholderHidden(bool hidden) override { placeholderHidden = hidden; }
};

class SearchFieldTest : public ::testing::Test {
 protected:
  SearchFieldTest() {
    window = kit::Window::create(QRectF(0, 0, 400, 100), kit::WindowStyle::titled);
    window->orderFront();
    window->makeKeyWindow();
  }
  ~SearchFieldTest() override {
    window->close();
    field.reset();
  }

  AutoFocusSearchField::Description description() {
    AutoFocusSearchField::Description d;
    d.text = [this] { return bound; };
    d.setText = [this](const QString& t) {
      bound = t;
      writes << t;
      // The owner re-renders with the value it received, as the view tree does.
      if (rerenders && field) field->update(description());
    };
    d.setEditing = [this](bool e) { editing = e; };
    d.onEnterPressed = [this] { entered << bound; };
    d.onLiveTextChange = [this](const QString& t) { live << t; };
    d.placeholder = QStringLiteral("Search");
    d.launchpadChrome = chrome;
    d.showsIdleCaret = idleCaret;
    d.drawnCaret = drawnCaret;
    return d;
  }

  AutoFocusSearchField& show() {
    field = AutoFocusSearchField::make(description());
    window->contentView()->addSubview(field);
    field->setFrame(QRectF(10, 10, 200, 20));
    field->update(description());
    window->makeFirstResponder(&field->field());
    backend.virtualClock().runUntilIdle();
    return *field;
  }

  void type(const QString& characters) {
    for (QChar c : characters) {
      field->field().keyDown(kit::Event::key(kit::EventType::keyDown, 0, 0, QString(c)));
    }
  }
  void key(quint16 code) { field->field().keyDown(kit::Event::key(kit::EventType::keyDown, code)); }

  kit::TestBackend backend;
  std::shared_ptr<kit::Window> window;
  std::shared_ptr<AutoFocusSearchField> field;
  std::shared_ptr<LaunchpadSearchChromeModel> chrome;
  QString bound;
  QStringList writes;
  QStringList entered;
  QStringList live;
  bool editing = false;
  bool rerenders = true;
  bool idleCaret = false;
  std::optional<AutoFocusSearchField::DrawnCaretStyle> drawnCaret;
};

TEST_F(SearchFieldTest, TheChromeDeliversTypedTextOnItsTimeline) {
  // (overlay?, steps of (seconds before, typed, Return?), the writes seen after each step)
  struct Step {
    double wait;
    QString typed;
    bool returns;
    QStringList writesAfter;
  };
  const struct {
    const char* name;
    bool overlay;
    std::vector<Step> steps;
  } cases[] = {
      {"s held 0.2 s behind the glide",
       true,
       {{0, QStringLiteral("s"), false, {}}, {0.19, {}, false, {}}, {0.02, {}, false, {QStringLiteral("s")}}}},
      {"sa within 0.1 s in one step",
       true,
       {{0, QStringLiteral("s"), false, {}}, {0.05, QStringLiteral("a"), false, {}},
        {0.2, {}, false, {QStringLiteral("sa")}}}},
      {"Return commits first",
       true,
       {{0, QStringLiteral("s"), false, {}}, {0.05, {}, true, {QStringLiteral("s")}}}},
      {"saf without overlay, 0.2 s after the last key",
       false,
       {{0, QStringLiteral("s"), false, {}}, {0.1, QStringLiteral("a"), false, {}}, {0.1, QStringLiteral("f"), false, {}},
        {0.19, {}, false, {}}, {0.02, {}, false, {QStringLiteral("saf")}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bound.clear();
    writes.clear();
    entered.clear();
    chrome = std::make_shared<LaunchpadSearchChromeModel>();
    auto overlay = std::make_shared<RecordingOverlay>();
    if (c.overlay) chrome->overlay = overlay;
    show();
    for (const Step& step : c.steps) {
      backend.virtualClock().advance(step.wait);
      if (!step.typed.isEmpty()) type(step.typed);
      if (step.returns) key(kit::KeyCode::returnKey);
      EXPECT_EQ(writes, step.writesAfter) << "after " << step.wait << " s";
    }
    // The glyph and word went to the leading edge; the word is hidden once the field shows.
    if (c.overlay) {
      EXPECT_TRUE(overlay->leading);
    }
    if (c.overlay && !c.steps.back().returns) {
      EXPECT_TRUE(overlay->placeholderHidden);
    }
    if (std::string(c.name) == "Return commits first") {
      EXPECT_EQ(entered, QStringList{QStringLiteral("s")});
    }
    EXPECT_FALSE(chrome->isTextDeferred());
    EXPECT_EQ(field->field().alpha(), 1.0);
    field->removeFromSuperview();
    field.reset();
  }
}

TEST_F(SearchFieldTest, TheFieldIsInvisibleWhileTheGlyphGlides) {
  chrome = std::make_shared<LaunchpadSearchChromeModel>();
  auto overlay = std::make_shared<RecordingOverlay>();
  chrome->overlay = overlay;
  show();
  type(QStringLiteral("s"));
  EXPECT_EQ(field->field().alpha(), 0.0);
  EXPECT_FALSE(chrome->isTextRevealed());
  backend.virtualClock().advance(0.149);
  EXPECT_EQ(field->field().alpha(), 0.0);
  backend.virtualClock().advance(0.002);
  EXPECT_EQ(field->field().alpha(), 1.0);
  EXPECT_TRUE(chrome->isTextRevealed());
  // Deleting the last character brings the word back at once and empties the search at once.
  backend.virtualClock().advance(0.1);
  key(kit::KeyCode::deleteKey);
  EXPECT_EQ(bound, QString());
  EXPECT_FALSE(overlay->leading);
  EXPECT_FALSE(overlay->placeholderHidden);
}

TEST_F(SearchFieldTest, AHiddenWindowEmptiesTheFieldInsteadOfSearching) {
  chrome = std::make_shared<LaunchpadSearchChromeModel>();
  auto overlay = std::make_shared<RecordingOverlay>();
  chrome->overlay = overlay;
  show();
  type(QStringLiteral("s"));
  window->orderOut();
  backend.virtualClock().advance(0.3);
  EXPECT_TRUE(writes.isEmpty());
  EXPECT_EQ(field->field().text(), QString());
  EXPECT_FALSE(overlay->leading);
  EXPECT_FALSE(chrome->isTextDeferred());
}

TEST_F(SearchFieldTest, AnUpdateWithAnOlderTypedTextIsAnEchoAndOnlySchedulesACheck) {
  rerenders = false;
  show();
  type(QStringLiteral("a"));
  type(QStringLiteral("b"));
  // The owner's update arrives late with "a".
  bound = QStringLiteral("a");
  field->update(description());
  EXPECT_EQ(field->field().text(), QStringLiteral("ab"));
  backend.virtualClock().advance(0.29);
  EXPECT_EQ(field->field().text(), QStringLiteral("ab"));
  // 0.3 s later the check finds the binding still behind and follows it.
  live.clear();
  backend.virtualClock().advance(0.02);
  EXPECT_EQ(field->field().text(), QStringLiteral("a"));
  EXPECT_EQ(live, QStringList{QStringLiteral("a")});
}

TEST_F(SearchFieldTest, ATextTheFieldNeverWroteReplacesItsTextOnceAfterASecond) {
  rerenders = false;
  show();
  type(QStringLiteral("x"));
  backend.virtualClock().advance(1.0);
  bound = QString();  // cleared by another part
  live.clear();
  field->update(description());
  EXPECT_EQ(field->field().text(), QString());
  EXPECT_TRUE(live.isEmpty());
  backend.virtualClock().runUntilIdle();
  EXPECT_EQ(live, QStringList{QString()});
}

TEST_F(SearchFieldTest, EscapeEmptiesEverythingAndGivesUpTheFocusWithoutIdleCaret) {
  for (bool idle : {false, true}) {
    SCOPED_TRACE(idle ? "idle caret" : "no idle caret");
    idleCaret = idle;
    chrome = std::make_shared<LaunchpadSearchChromeModel>();
    show();
    type(QStringLiteral("ma"));
    backend.virtualClock().advance(0.3);
    editing = true;
    live.clear();
    key(kit::KeyCode::escape);
    EXPECT_EQ(bound, QString());
    EXPECT_EQ(field->field().text(), QString());
    EXPECT_EQ(live, QStringList{QString()});
    EXPECT_FALSE(editing);
    EXPECT_EQ(field->field().isFirstResponder(), idle);
    EXPECT_EQ(field->isCaretVisible(), idle);
    field->removeFromSuperview();
    field.reset();
  }
}

TEST_F(SearchFieldTest, TheCaretShowsOnTypingAndHidesOnRequest) {
  show();
  EXPECT_TRUE(field->field().isFirstResponder());
  EXPECT_TRUE(field->field().isCaretHidden());
  type(QStringLiteral("m"));
  EXPECT_FALSE(field->field().isCaretHidden());
  EXPECT_TRUE(field->isCaretVisible());
  kit::notificationCenter().post(QStringLiteral("HideSearchCaret"));
  EXPECT_TRUE(field->field().isCaretHidden());
  EXPECT_FALSE(field->isCaretVisible());
  // A focus request shows it again and marks the field as edited on the next turn.
  kit::notificationCenter().post(QStringLiteral("FocusSearchField"));
  EXPECT_FALSE(field->field().isCaretHidden());
  backend.virtualClock().runUntilIdle();
  EXPECT_TRUE(editing);
}

TEST_F(SearchFieldTest, TheLabelFadesInWhenEmptiedAndHidesWithTheFirstCharacter) {
  show();
  ASSERT_NE(field->placeholderLabel(), nullptr);
  EXPECT_EQ(field->placeholderLabel()->layer()->opacity(), 1.0);
  type(QStringLiteral("m"));
  EXPECT_EQ(field->placeholderLabel()->layer()->presentation().opacity, 0.0);
  key(kit::KeyCode::deleteKey);
  EXPECT_EQ(field->placeholderLabel()->layer()->opacity(), 1.0);
  backend.virtualClock().advance(0.1);
  const double midway = field->placeholderLabel()->layer()->presentation().opacity;
  EXPECT_GT(midway, 0.0);
  EXPECT_LT(midway, 1.0);
  backend.virtualClock().advance(0.11);
  EXPECT_EQ(field->placeholderLabel()->layer()->presentation().opacity, 1.0);
}

TEST_F(SearchFieldTest, TheDrawnCaretFollowsCapHeightAndRestartsItsBlinkOnlyWhenItMoves) {
  const QRectF caret = AutoFocusSearchField::drawnCaretRect(QRectF(10, 0, 1, 20), 5);
  EXPECT_DOUBLE_EQ(caret.width(), 1.0);
  EXPECT_DOUBLE_EQ(caret.height(), 8.45);
  EXPECT_DOUBLE_EQ(caret.left(), 9.5);
  EXPECT_DOUBLE_EQ(caret.center().y(), 10.0);
  EXPECT_DOUBLE_EQ(AutoFocusSearchField::drawnCaretRect(QRectF(0, 0, 1, 20), 20).width(), 2.2);

  idleCaret = true;
  drawnCaret = AutoFocusSearchField::DrawnCaretStyle{true, false};
  field = AutoFocusSearchField::make(description());
  window->contentView()->addSubview(field);
  field->setFrame(QRectF(10, 10, 200, 20));
  window->makeFirstResponder(&field->field());
  backend.virtualClock().runUntilIdle();
  auto withCaret = [&] { return description(); };
  field->update(withCaret());
  ASSERT_NE(field->drawnCaretView(), nullptr);
  EXPECT_TRUE(field->drawnCaretView()->isHidden());  // empty, and not shown when empty
  type(QStringLiteral("m"));
  field->update(withCaret());
  EXPECT_FALSE(field->drawnCaretView()->isHidden());
  EXPECT_TRUE(field->field().isCaretHidden());  // the system caret gives way to the drawn one
  backend.virtualClock().advance(0.7);
  const double faded = field->drawnCaretView()->layer()->presentation().opacity;
  EXPECT_LT(faded, 1.0);
  // Another placement at the same spot keeps the blink's phase; a move restarts it opaque.
  field->update(withCaret());
  EXPECT_EQ(field->drawnCaretView()->layer()->presentation().opacity, faded);
  type(QStringLiteral("a"));
  EXPECT_FALSE(field->drawnCaretView()->isHidden());
  EXPECT_EQ(field->drawnCaretView()->layer()->presentation().opacity, 1.0);
  // A range selected hides it.
  field->field().setSelection(0, 2);
  EXPECT_TRUE(field->drawnCaretView()->isHidden());
}

}  // namespace

// A slide of the pages brings the native caret of the first search field in the window back in
// line with the field's own caret: shown while the field shows its caret, hidden while it does
// not or while a drawn caret stands in for it. A field further on in the tree is left alone.
TEST_F(SearchFieldTest, ThePagersSyncBringsTheFirstFieldsNativeCaretInLine) {
  const struct {
    const char* name;
    bool drawn;
    bool typed;          // the field shows its caret once something is typed
    bool nativeHidden;   // what another part left the native caret at
    bool expectHidden;
  } cases[] = {
      {"shown caret hidden from outside", false, true, true, false},
      {"hidden caret shown from outside", false, false, false, true},
      {"drawn caret: the native one stays hidden", true, true, false, true},
      {"in line already", false, true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    drawnCaret = c.drawn ? std::optional(AutoFocusSearchField::DrawnCaretStyle{}) : std::nullopt;
    show();
    if (c.typed) type(QStringLiteral("m"));
    ASSERT_EQ(field->isCaretVisible(), c.typed);
    field->field().setCaretHidden(c.nativeHidden);
    syncSearchCaretInSubviews(window->contentView());
    EXPECT_EQ(field->field().isCaretHidden(), c.expectHidden);
    field->removeFromSuperview();
    field.reset();
  }

  drawnCaret.reset();
  show();
  type(QStringLiteral("m"));
  // A second field after the first one in subview order, inside a plain container.
  auto container = std::make_shared<kit::View>();
  window->contentView()->addSubview(container);
  const auto later = AutoFocusSearchField::make(description());
  container->addSubview(later);
  backend.virtualClock().runUntilIdle();
  field->field().setCaretHidden(true);
  later->field().setCaretHidden(false);
  syncSearchCaretInSubviews(window->contentView());
  EXPECT_FALSE(field->field().isCaretHidden());
  EXPECT_FALSE(later->field().isCaretHidden()) << "only the first field is brought in line";
  syncSearchCaretInSubviews(nullptr);
  container->removeFromSuperview();
}
