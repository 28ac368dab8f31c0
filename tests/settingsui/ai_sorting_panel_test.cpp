// The AI sorting panel's view in a window: what it shows for the key state and a run, its timer
// and cancel observer while shown, its alert as a sheet, the model menu and the collapse button.

#include "settingsui/ai_sorting_panel.h"

#include "ai_sorting_fixture.h"
#include "kit/alert.h"
#include "kit/menu.h"
#include "kit/notification_center.h"
#include "kit/view_text_field.h"
#include "settings/settings_helpers.h"
#include "settingsui/settings_buttons.h"
#include "settingsui/toggle_controls.h"

namespace {

// Puts the real view into the fixture's window, so the tests can reach the model both through
// clicks and through panel->model().
class AISortingPanelTest : public AISortingFixture {
 protected:
  // The collapsed setting is cleared first, because a collapsed panel has no organize button to
  // test. run() then lets the key state arrive, and the layout pass afterwards puts the controls
  // in place for that state before a test clicks on them.
  std::shared_ptr<AISortingPanel> showPanel() {
    settings.setAiSortingCollapsedInSettings(false);
    auto panel = place(std::make_shared<AISortingPanel>(dependencies()),
                       QRectF(0, 100, 400, AISortingPanel::expandedHeight));
    run();
    window->contentView()->layoutSubtreeIfNeeded();
    return panel;
  }

  // Marks disabled items with "# ", which makes the provider headings differ from the models that
  // can be chosen.
  QStringList menuTitles(const PopUpButton& picker) const {
    QStringList out;
    for (int i = 0; i < picker.numberOfItems(); ++i) {
      out << (picker.itemAt(i)->isEnabled() ? QString() : QStringLiteral("# ")) + picker.itemAt(i)->title();
    }
    return out;
  }
};

TEST_F(AISortingPanelTest, ShownItReadsTheKeysAndEnablesWhatTheKeyStateAllows) {
  storeKey(geminiKey, "g");
  auto panel = showPanel();
  EXPECT_TRUE(panel->isSavedKeyLabelShown());
  EXPECT_FALSE(panel->keyField()->isEditable());
  EXPECT_FALSE(panel->saveKeyButton()->isEnabled());
  EXPECT_TRUE(panel->removeKeyButton()->isEnabled());
  EXPECT_TRUE(panel->organizeButton()->isEnabled());
  EXPECT_EQ(panel->organizeButton()->title(), QString("Organize apps"));

  // Removing the key reverses the whole state: the field becomes editable and asks for a key, and
  // organizing is switched off. This takes effect after run(), once the store has answered.
  click(*panel->removeKeyButton(), {5, 5});
  run();
  EXPECT_FALSE(panel->isSavedKeyLabelShown());
  EXPECT_TRUE(panel->keyField()->isEditable());
  EXPECT_EQ(panel->keyField()->placeholder(), QString("Google AI Studio API key"));
  EXPECT_TRUE(panel->keyField()->isSecure()) << "a typed key shows as dots";
  EXPECT_FALSE(panel->organizeButton()->isEnabled());

  // Calls the field's change callback directly, as typing would, so that the model has text when
  // Save is clicked.
  panel->keyField()->onTextChanged(" new-key ");
  click(*panel->saveKeyButton(), {5, 5});
  run();
  EXPECT_TRUE(panel->isSavedKeyLabelShown());
  EXPECT_EQ(panel->keyField()->text(), QString());
}

TEST_F(AISortingPanelTest, TheModelMenuListsBothProvidersAndSwitchesTheModel) {
  storeKey(geminiKey, "g");
  auto panel = showPanel();
  PopUpButton& picker = *panel->modelPicker();
  QStringList expected{"# Google"};
  for (const auto m : models(AISortingProvider::google)) expected << displayName(m);
  expected << "# Groq";
  for (const auto m : models(AISortingProvider::groq)) expected << displayName(m);
  EXPECT_EQ(menuTitles(picker), expected);
  EXPECT_EQ(picker.selectedItem()->title(), displayName(AISortingModelPreference::geminiFlashLiteLatest));

  // The menu was just found equal to the expected list, so a position in that list is also the
  // item's index in the menu, headings included.
  picker.choose(static_cast<int>(expected.indexOf(displayName(AISortingModelPreference::groqQwen3_27B))));
  EXPECT_EQ(settings.aiSortingModelPreference(), AISortingModelPreference::groqQwen3_27B);
  EXPECT_FALSE(panel->organizeButton()->isEnabled());  // no Groq key
  EXPECT_EQ(panel->keyField()->placeholder(), QString("Groq API key"));
  EXPECT_EQ(panel->keyPageSentence()->linkText(), QString("Groq console"));
}

TEST_F(AISortingPanelTest, ARunShowsItsStatusTicksEverySecondAndEndsInASheet) {
  storeKey(geminiKey, "g");
  auto panel = showPanel();
  QString statusWhileWaiting;
  onRequest = [&](const RecordedRequest&) {
    // The service takes its time: eleven seconds pass before it answers.
    for (int i = 0; i < 11; ++i) panel->model().tickAISortingTimer();
    // Read inside the request handler because the text exists only during the run; after run() it
    // is empty. Eleven ticks are just enough for the second stage.
    statusWhileWaiting = panel->statusText();
  };
  click(*panel->organizeButton(), {5, 5});
  // Checked before run(): the click alone has to show the first status, without waiting for the
  // service.
  EXPECT_EQ(panel->statusText(), QString("Working with Google Gemini…"));
  run();
  EXPECT_EQ(statusWhileWaiting, QString("It may take a while…"));
  EXPECT_EQ(panel->statusText(), QString());
  ASSERT_FALSE(server().shownAlerts().isEmpty());
  const auto& sheet = server().shownAlerts().last();
  EXPECT_TRUE(sheet.asSheet);
  EXPECT_EQ(sheet.messageText, QString("AI sorting complete"));
  EXPECT_EQ(sheet.buttons, QStringList{"I’m thrilled"});
  // Answering the sheet must also clear the model's alert flag, or the view and the model would
  // disagree about whether an alert is open.
  EXPECT_TRUE(server().answerAlertSheet(*window, kit::Alert::firstButtonReturn));
  EXPECT_FALSE(panel->model().showAISortingAlert());
  EXPECT_EQ(panel->organizeButton()->title(), QString("AI limits: 30s"));
  // No tick is made by hand here. One second on the virtual clock has to reach the model through
  // the panel's own timer, taking 30 to 29.
  advance(1.0);
  EXPECT_EQ(panel->organizeButton()->title(), QString("AI limits: 29s"));
}

TEST_F(AISortingPanelTest, TheCancelRequestStopsARunOnlyWhileThePanelIsShown) {
  storeKey(geminiKey, "g");
  auto panel = showPanel();
  click(*panel->organizeButton(), {5, 5});
  kit::notificationCenter().post(aiSortingCancelRequestedNotification);
  kit::notificationCenter().post(aiSortingCancelRequestedNotification);
  run();
  EXPECT_FALSE(panel->model().isAISortingInProgress());
  EXPECT_TRUE(catalogue->folders().isEmpty());
  ASSERT_EQ(server().shownAlerts().size(), 1);  // posted twice, stopped once
  EXPECT_EQ(server().shownAlerts().last().messageText, QString("AI sorting was cancelled."));
  // Unlike the result of a finished run, the cancel message is a separate alert and not a sheet on
  // the window.
  EXPECT_FALSE(server().shownAlerts().last().asSheet);

  // Out of the window: no ticks, no cancel observer.
  panel->model().organizeApps();
  run();
  // Makes sure a cooldown is running, since otherwise a count that stays the same after the panel
  // is removed would prove nothing.
  ASSERT_EQ(panel->model().aiSortingCooldownRemaining(), 30);
  panel->removeFromSuperview();
  // With the timer still going, five seconds would have brought 30 down to 25.
  advance(5.0);
  EXPECT_EQ(panel->model().aiSortingCooldownRemaining(), 30);
  panel->model().dismissAlert();
  panel->model().tickAISortingTimer();
  const auto alerts = server().shownAlerts().size();
  kit::notificationCenter().post(aiSortingCancelRequestedNotification);
  run();
  EXPECT_EQ(server().shownAlerts().size(), alerts);
}

TEST_F(AISortingPanelTest, TheHeaderButtonCollapsesAndExpandsThePanel) {
  auto panel = showPanel();
  int heightChanges = 0;
  panel->onHeightChange = [&] { ++heightChanges; };
  ASSERT_NE(panel->organizeButton(), nullptr);
  // Goes through the button, while the expansion below calls toggleCollapsed() directly; both must
  // store the setting and report the height.
  click(panel->collapseButton(), {9, 12});
  EXPECT_TRUE(settings.aiSortingCollapsedInSettings());
  EXPECT_EQ(panel->preferredHeight(), AISortingPanel::collapsedHeight);
  // Collapsing drops the button instead of hiding it, so a pointer fetched earlier must not be
  // used past this point.
  EXPECT_EQ(panel->organizeButton(), nullptr);
  panel->toggleCollapsed();
  EXPECT_FALSE(settings.aiSortingCollapsedInSettings());
  EXPECT_NE(panel->organizeButton(), nullptr);
  // One report for the collapse and one for the expansion.
  EXPECT_EQ(heightChanges, 2);
}

}  // namespace
