// The Triggers & shortcuts section: the visibility alert, the companion Dock tile row's states and
// hint, the hot-corner buttons and the custom shortcut recorder as the tab places it.

#include "other_tab_fixture.h"
#include "kit/alert.h"
#include "kit/key_codes.h"
#include "kit/notification_center.h"
#include "settingsui/collapsible_section.h"
#include "settingsui/dock_tile_hint.h"
#include "settingsui/settings_buttons.h"
#include "triggers/shortcut_recorder_view.h"

namespace {

using ID = OtherSettingsSectionID;
using TV = TilefoldVisibility;

// Builds the whole tab through OtherTabFixture and looks only at the content of its triggers
// section.
class TriggersSectionTest : public OtherTabFixture {
 protected:
  // The tab with the Triggers & shortcuts section open.
  OtherTabView& show(const QVariantMap& stored = {}) {
    // Starts from the test's own stored values, then replaces the collapsed list with one naming
    // only "design"; a list passed in by the test under that key is overwritten. The triggers
    // section is not in the list, so its controls exist to be found.
    QVariantMap all = stored;
    all.insert(QStringLiteral("collapsedOtherSettingsSections"), QStringList{"design"});
    make(all);
    settle();
    return *tab;
  }
  // Collects the views of one type now under the section. The pointers are not owned, and a
  // rebuild can replace the views, so search again after settle instead of keeping the result.
  template <typename T>
  std::vector<T*> all() {
    return allUnder<T>(tab->section(ID::triggers).content());
  }
};

// The alert belongs to the change into hidden, not to the state: hidden to hidden raises none, and
// neither does leaving hidden.
TEST_F(TriggersSectionTest, HowToUseAlertOnlyWhenTheProgramBecomesHidden) {
  const struct {
    TV from, to;
    bool alert;
  } cases[] = {
      {TV::dockOnly, TV::hidden, true},       {TV::menuBarOnly, TV::hidden, true},
      {TV::hidden, TV::hidden, false},        {TV::hidden, TV::dockAndMenuBar, false},
      {TV::dockOnly, TV::menuBarOnly, false}, {TV::dockAndMenuBar, TV::dockOnly, false},
  };
  show();
  OtherTabModel& model = tab->model();
  for (const auto& c : cases) {
    // The starting value is set on the settings, not through the model, and the alerts are counted
    // afterwards, so only the model's change is measured.
    settings->setTilefoldVisibility(c.from);
    const int before = server().shownAlerts().size();
    model.setTilefoldVisibility(c.to);
    EXPECT_EQ(settings->tilefoldVisibility(), c.to);  // applied before the alert
    EXPECT_EQ(server().shownAlerts().size(), before + (c.alert ? 1 : 0)) << int(c.from) << "->" << int(c.to);
    EXPECT_EQ(model.showHiddenVisibilityAlert(), c.alert);
    if (!c.alert) continue;
    EXPECT_EQ(server().shownAlerts().last().messageText, "How to use");
    EXPECT_EQ(server().shownAlerts().last().informativeText, englishStrings().value("Hidden visibility hint"));
    // Answering the sheet clears the model's flag, which the next case needs: it would otherwise
    // start with an alert still open.
    server().answerAlertSheet(*window, kit::Alert::firstButtonReturn);
    EXPECT_FALSE(model.showHiddenVisibilityAlert());
  }
}

TEST_F(TriggersSectionTest, CompanionRowStatesAndBoldTermsOfItsHint) {
  // How the rows read: without the helper all three fields are false, whatever the other inputs
  // say. With it the third is true, and inDock chooses between the first two, but only once
  // settling is over. So (true, true, false) gives only the third field, and (true, false, false)
  // the first and third.
  const struct {
    bool helper, settling, inDock;
    DockTileRowState state;
  } states[] = {
      {false, false, false, {false, false, false}}, {false, true, true, {false, false, false}},
      {true, true, false, {false, false, true}},    {true, false, false, {true, false, true}},
      {true, false, true, {false, true, true}},
  };
  for (const auto& s : states) {
    EXPECT_EQ(dockTileRowState(s.helper, s.settling, s.inDock), s.state) << s.helper << s.settling << s.inDock;
  }

  show();
  // The hint for a missing helper names neither label, so it must carry no bold range.
  const StyledText missing = dockTileHintText(false, true);
  EXPECT_TRUE(missing.boldRanges.isEmpty());
  const StyledText withDockIcon = dockTileHintText(true, true);
  const StyledText withoutDockIcon = dockTileHintText(true, false);
  EXPECT_GT(withDockIcon.text.size(), withoutDockIcon.text.size());  // the visibility sentence
  // Every occurrence of either label is bold, and only those.
  for (const StyledText& hint : {withDockIcon, withoutDockIcon}) {
    // Counted from the text itself, so the check holds for both hints although one has a sentence
    // more.
    int expected = 0;
    for (const QString& term : {QStringLiteral("Only menu bar"), QStringLiteral("Hidden")}) {
      expected += hint.text.count(term);
    }
    ASSERT_EQ(hint.boldRanges.size(), expected);
    for (const auto& [start, length] : hint.boldRanges) {
      const QString bold = hint.text.mid(start, length);
      EXPECT_TRUE(bold == "Only menu bar" || bold == "Hidden") << bold.toStdString();
    }
  }
  // A fixed number as well, because the comparison above would also pass for a hint with no label
  // and no bold range.
  EXPECT_EQ(withDockIcon.boldRanges.size(), 2);
}

TEST_F(TriggersSectionTest, CornerButtonsShowAndToggleTheStoredSet) {
  show({{"hotCornersEnabled", true}, {"enabledHotCorners", QStringList{"Top Left"}}});
  // Counts the notifications, to show that one click posts exactly one change.
  int posts = 0;
  const auto token = kit::notificationCenter().addObserver(QStringLiteral("HotCornersSettingsChanged"),
                                                           [&](const kit::Notification&) { ++posts; });
  // Finds a corner's button by its layer name, afresh on each call, because the row is rebuilt
  // after a change and an older pointer may be dead. Gives nullptr when the corner has no button.
  auto button = [&](const QString& corner) -> SettingsButton* {
    for (SettingsButton* b : all<SettingsButton>()) {
      if (b->layer()->name() == corner) return b;
    }
    return nullptr;
  };
  ASSERT_NE(button("Bottom Right"), nullptr);
  // Both an unset colour and a fully transparent one count as not highlighted.
  auto highlighted = [](SettingsButton* b) {
    const QColor c = b->layer()->backgroundColor();
    return c.isValid() && c.alpha() > 0;
  };
  EXPECT_TRUE(highlighted(button("Top Left")));
  EXPECT_FALSE(highlighted(button("Top Right")));

  button("Top Left")->performClick();
  settle();
  EXPECT_EQ(posts, 1);
  EXPECT_FALSE(corners->enabledCorners().contains(HotCorner::topLeft));
  EXPECT_FALSE(highlighted(button("Top Left")));  // rebuilt from the set
  button("Bottom Right")->performClick();
  settle();
  // The whole set is compared, so this also shows that Top Left stayed off.
  EXPECT_EQ(corners->enabledCorners(), QList<HotCorner>{HotCorner::bottomRight});

  corners->setEnabled(false);  // the corner rows go (once their transition ends), the choices stay
  settle();
  advance(0.31);
  EXPECT_EQ(button("Bottom Right"), nullptr);
  EXPECT_EQ(corners->enabledCorners(), QList<HotCorner>{HotCorner::bottomRight});
  // The observer writes to the local posts and must be gone before the test returns.
  kit::notificationCenter().removeObserver(token);
}

TEST_F(TriggersSectionTest, CustomRecorderStoresClearsAndSilencesTheShortcut) {
  show({{"openShortcut", "Custom"}});
  std::vector<ShortcutRecorderNSView*> recorders = all<ShortcutRecorderNSView>();
  ASSERT_EQ(recorders.size(), 1u);
  ShortcutRecorderNSView* recorder = recorders.front();
  EXPECT_EQ(recorder->label(), ShortcutRecorderNSView::placeholder());

  // Pressed one after another on the same recorder, so order matters: the second replaces the
  // first, and Delete without modifiers clears what the second stored. The modifiers are written
  // in the recorder's own order, option before control, although the flags are given here the
  // other way round.
  const struct {
    quint16 key;
    kit::ModifierFlags flags;
    std::optional<QString> stored;
  } presses[] = {
      {kit::KeyCode::k, kit::ModifierFlag::control | kit::ModifierFlag::option,
       QStringLiteral("keyCode:40;mods:option|control")},
      {kit::KeyCode::f5, kit::ModifierFlag::control, QStringLiteral("keyCode:96;mods:control")},
      {kit::KeyCode::deleteKey, 0, std::nullopt},
  };
  for (const auto& p : presses) {
    recorder->startRecording();
    // Recording is announced in the shared event state and must be withdrawn by the key press that
    // ends it.
    EXPECT_TRUE(events.isRecordingShortcut);
    server().key(kit::EventType::keyDown, p.key, p.flags);
    EXPECT_EQ(settings->customOpenShortcut(), p.stored);
    EXPECT_FALSE(events.isRecordingShortcut);
    // After each press, the clearing one included, the hotkey stays suppressed until 0.6 s from
    // the current media time, so the keys just recorded do not also trigger it.
    ASSERT_TRUE(events.suppressHotkeyUntil.has_value());
    EXPECT_NEAR(*events.suppressHotkeyUntil - backend.virtualClock().mediaTime(), 0.6, 1e-9);
  }
  // Clearing removes the key from the defaults; no empty value is left behind.
  EXPECT_FALSE(defaults.contains(QStringLiteral("customOpenShortcut")));

  // A stored shortcut naming the fn key is shown as stored; another option removes the recorder
  // and keeps the value.
  settings->setCustomOpenShortcut(QStringLiteral("keyCode:96;mods:function"));
  settle();
  // Fetched again, since the changed setting may have rebuilt the section and replaced the earlier
  // view.
  recorder = all<ShortcutRecorderNSView>().front();
  // Ends any recording first, so that the label shows the stored shortcut.
  recorder->cancelRecording();
  EXPECT_EQ(recorder->label(), QStringLiteral("fn + F5"));
  settings->setOpenShortcut(OpenShortcutType::f4);
  settle();
  // The recorder leaves with a transition, so the clock has to pass its end before the search can
  // come back empty.
  advance(0.31);
  EXPECT_TRUE(all<ShortcutRecorderNSView>().empty());
  EXPECT_EQ(settings->customOpenShortcut(), QStringLiteral("keyCode:96;mods:function"));
}

}  // namespace
