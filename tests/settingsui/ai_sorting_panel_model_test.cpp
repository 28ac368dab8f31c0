// The AI sorting panel over a catalogue of bundles on disk, keys in memory and an AI service on
// loopback: key state, model switches, stages and cooldown, refusals, and runs that end after
// they were cancelled, replaced or their tab was closed.

#include "settingsui/ai_sorting_panel_model.h"

#include "ai_sorting_fixture.h"

namespace {

using AISortingPanelModelTest = AISortingFixture;

using Model = AISortingModelPreference;
using Provider = AISortingProvider;

// Loading the key state works in two steps. loadAIKeyState takes over the stored model and empties
// the key field before it returns, while the set of providers with a saved key stays empty until
// run() delivers the answer. Checks made before and after run() keep the two steps apart.
TEST_F(AISortingPanelModelTest, KeyStateArrivesOnTheMainQueueAndDecidesWhatIsEnabled) {
  storeKey(groqKey, "gsk_1");
  settings.setAiSortingModelPreference(Model::geminiFlashLatest);
  model->setAIAPIKeyInput("typed");
  model->loadAIKeyState();
  EXPECT_EQ(model->localAISortingModelPreference(), Model::geminiFlashLatest);
  EXPECT_EQ(model->aiAPIKeyInput(), QString());
  EXPECT_TRUE(model->aiProvidersWithSavedKey().empty());  // not yet answered
  run();
  // The one saved key is for Groq while a Gemini model is selected, so the placeholder asks for a
  // Google key and organizing stays off. A key counts for its own provider alone.
  EXPECT_EQ(model->aiProvidersWithSavedKey(), std::set<Provider>{Provider::groq});
  EXPECT_EQ(model->aiKeyPlaceholder(), QString("Google AI Studio API key"));
  EXPECT_FALSE(model->hasSavedKeyForSelectedProvider());
  EXPECT_FALSE(model->isOrganizeEnabled());

  // There is no second load and no run() here: the answer already received covers both providers,
  // so switching the model is enough to clear the placeholder and enable the button.
  model->selectAIModel(Model::groqQwen3_27B);
  EXPECT_EQ(model->aiKeyPlaceholder(), QString());
  EXPECT_TRUE(model->isOrganizeEnabled());
  EXPECT_EQ(model->organizeButtonTitle(), QString("Organize apps"));
}

// Two separate rules are checked per switch. The typed text is dropped when the provider changes,
// and the saved-key label is replayed when the provider changes and both sides have a key.
TEST_F(AISortingPanelModelTest, ModelSwitchesClearTheFieldAcrossProvidersAndReplayTheLabelWhenBothHaveKeys) {
  struct Case {
    bool geminiSaved, groqSaved;
    Model from, to;
    bool fieldCleared;
    int labelSwitches;
  };
  // With both keys saved, going from a Gemini model to a Groq one clears "draft" and counts one
  // label switch. The same switch with just the Gemini key still clears the text but counts 0.
  // Moving between two models of one provider, or choosing the current model again, keeps "draft"
  // and counts 0.
  const Case cases[] = {
      {true, true, Model::geminiFlashLiteLatest, Model::geminiProLatest, false, 0},
      {true, true, Model::geminiFlashLiteLatest, Model::groqGPTOSS120B, true, 1},
      {true, false, Model::geminiFlashLiteLatest, Model::groqGPTOSS120B, true, 0},
      {false, false, Model::groqGPTOSS120B, Model::groqQwen3_27B, false, 0},
      {false, true, Model::groqQwen3_27B, Model::geminiFlashLatest, true, 0},
      {true, true, Model::groqQwen3_27B, Model::groqQwen3_27B, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((rawValue(c.from) + " -> " + rawValue(c.to)).toStdString());
    // The key stores belong to the fixture and outlast each case, so both are written again here;
    // otherwise a key from the row before would still count.
    storeKey(geminiKey, c.geminiSaved ? "g" : "");
    storeKey(groqKey, c.groqSaved ? "q" : "");
    settings.setAiSortingModelPreference(c.from);
    // The expected label counts are absolute, 0 or 1, so each case needs a new model whose count
    // starts from zero.
    makeModel();
    showTab();
    // Typed after the tab is shown, because loading the key state empties the field and would wipe
    // the draft before the switch is tested.
    model->setAIAPIKeyInput("draft");
    model->selectAIModel(c.to);
    EXPECT_EQ(model->localAISortingModelPreference(), c.to);
    EXPECT_EQ(settings.aiSortingModelPreference(), c.to);
    EXPECT_EQ(model->aiAPIKeyInput(), c.fieldCleared ? QString() : QString("draft"));
    EXPECT_EQ(model->aiSavedKeyLabelSwitchCount(), c.labelSwitches);
  }
}

TEST_F(AISortingPanelModelTest, SaveAndRemoveFollowWhatTheKeychainAnswered) {
  using Code = kit::SecretStoreStatus::Code;
  struct Case {
    const char* name;
    bool savedBefore;
    bool remove;  // else save the input
    QString input;
    // How the store fails during the operation under test; empty lets the operation succeed.
    std::optional<Code> failure;
    bool savedAfter;
    QString inputAfter;
    // What the store itself holds afterwards, where nullopt means no key.
    std::optional<QString> stored;
  };
  // " key-1 \n" is stored as "key-1" and the field is emptied. "  \t " trims to nothing, so saving
  // it removes "old". When the store refuses, the model keeps what was there: "key-2" stays in the
  // field for another try, and a failed removal leaves both the saved mark and "old".
  const Case cases[] = {
      {"save trims", false, false, " key-1 \n", {}, true, "", "key-1"},
      {"save of blanks removes", true, false, "  \t ", {}, false, "", std::nullopt},
      {"failed save keeps the text", false, false, "key-2", Code::noBackend, false, "key-2", std::nullopt},
      {"remove", true, true, "", {}, false, "", std::nullopt},
      {"failed remove keeps the mark", true, true, "", Code::accessDenied, true, "", "old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    storeKey(geminiKey, c.savedBefore ? "old" : "");
    settings.setAiSortingModelPreference(Model::geminiFlashLiteLatest);
    makeModel();
    showTab();
    model->setAIAPIKeyInput(c.input);
    // Set after the tab is shown, so that loading the key state succeeds first and the model
    // starts with the right saved mark.
    store.failNextOperationsWith(c.failure);
    c.remove ? model->removeAIKey() : model->saveAIKey();
    run();
    // Lifted before the key is read back below, or that read would fail too and say nothing about
    // what is stored.
    store.failNextOperationsWith(std::nullopt);
    EXPECT_EQ(model->hasSavedKeyForSelectedProvider(), c.savedAfter);
    EXPECT_EQ(model->aiAPIKeyInput(), c.inputAfter);
    std::optional<QString> stored;
    // The key is read past the model, because the model's saved mark and the store could disagree.
    // The answer comes through a callback, so run() has to come before the comparison.
    geminiKey.loadKey([&](std::optional<QString> key) { stored = key; });
    run();
    EXPECT_EQ(stored, c.stored);
  }
}

// The seconds are ticked by hand. The service's answer waits for run(), so the run stays in
// progress through all 75 ticks and reaches its last stage.
TEST_F(AISortingPanelModelTest, StagesFollowTheSecondsAndASuccessStartsTheCooldown) {
  storeKey(geminiKey, "g");
  showTab();
  model->organizeApps();
  ASSERT_TRUE(model->isAISortingInProgress());
  EXPECT_FALSE(model->isOrganizeEnabled());
  QMap<int, QString> seen;
  for (int tick = 1; tick <= 75; ++tick) {
    model->tickAISortingTimer();
    // value() returns the text already kept for this stage and falls back to the current one, so
    // the map ends up with the first text seen in each stage.
    seen[model->aiSortingStatusStage()] = seen.value(model->aiSortingStatusStage(), model->aiSortingStatusText());
    // Both sides of each border are checked: stage 0 lasts through tick 10, stage 1 covers 11 to
    // 40, stage 2 covers 41 to 70, and stage 3 starts at 71.
    if (tick == 10 || tick == 11 || tick == 40 || tick == 41 || tick == 70 || tick == 71) {
      EXPECT_EQ(model->aiSortingStatusStage(), tick < 11 ? 0 : tick < 41 ? 1 : tick < 71 ? 2 : 3) << tick;
    }
  }
  EXPECT_EQ(seen.value(0), QString("Working with Google Gemini…"));
  EXPECT_EQ(seen.value(1), QString("It may take a while…"));
  EXPECT_EQ(seen.value(2), QString("Please still wait a little…"));
  EXPECT_EQ(seen.value(3), QString("Wow, that’s a lot of apps! Or maybe there’s a problem with connection?"));

  run();  // the service answers
  EXPECT_FALSE(model->isAISortingInProgress());
  EXPECT_TRUE(folderNames().contains("Utilities"));
  EXPECT_TRUE(model->showAISortingAlert());
  EXPECT_EQ(model->aiSortingAlertTitle(), QString("AI sorting complete"));
  EXPECT_EQ(model->alertButtonTitle(), QString("I’m thrilled"));
  EXPECT_EQ(model->organizeButtonTitle(), QString("AI limits: 30s"));
  // The same tick now serves the cooldown: with the run over it takes 30 to 29 and the stage is
  // back at 0 instead of moving on.
  model->tickAISortingTimer();
  EXPECT_EQ(model->aiSortingStatusStage(), 0);
  EXPECT_EQ(model->organizeButtonTitle(), QString("AI limits: 29s"));
  // 28 more ticks take the count from 29 to 1, where the button is still off. The tick after the
  // loop reaches 0 and turns it on.
  for (int i = 0; i < 28; ++i) model->tickAISortingTimer();
  EXPECT_FALSE(model->isOrganizeEnabled());
  model->tickAISortingTimer();
  EXPECT_TRUE(model->isOrganizeEnabled());
  EXPECT_EQ(model->organizeButtonTitle(), QString("Organize apps"));
  // The first run's alert was never dismissed, and that does not hold up a second run.
  model->organizeApps();
  EXPECT_TRUE(model->isAISortingInProgress());
}

TEST_F(AISortingPanelModelTest, RunsSendOnlyTheirCandidatesAndRefuseWithoutKeyOrCandidates) {
  struct Case {
    const char* name;
    bool key;
    bool onlyNotInFolders;
    bool everythingInFolders;
    QStringList sent;  // empty: no request
    QString alertTitle;
    // Number of usage events expected. A run refused for lack of candidates still reports one,
    // while a run refused for lack of a key reports none.
    int events;
  };
  // With no folders, the partial scope sends the same three apps as the full one. Once a folder
  // holds all three, the partial scope has nothing to send and refuses without a request, while
  // the full scope sends them regardless.
  const Case cases[] = {
      {"full scope", true, false, false, {"Chess", "Notes", "Safari"}, "AI sorting complete", 1},
      {"partial scope", true, true, false, {"Chess", "Notes", "Safari"}, "AI sorting complete", 1},
      {"all in folders, partial", true, true, true, {}, "AI sorting will not work", 1},
      {"all in folders, full", true, false, true, {"Chess", "Notes", "Safari"}, "AI sorting complete", 1},
      {"no key", false, false, false, {}, "API key required", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The service keeps its requests across the cases, so each case compares against the count it
    // started with.
    const auto requestsBefore = service.requests().size();
    storeKey(geminiKey, c.key ? "g" : "");
    reporter.resetAnalyticsData();
    // A successful case leaves the folder it made behind. Without this reset the next partial run
    // would find fewer candidates than its row states.
    catalogue->setFolders({});
    if (c.everythingInFolders) {
      Folder all{QUuid::createUuid(), "All", catalogue->allAvailableApps(), {}, {}};
      catalogue->setFolders({all});
    }
    settings.setAiSortingOnlyAppsNotInFolders(c.onlyNotInFolders);
    makeModel();
    showTab();
    model->organizeApps();
    run();
    EXPECT_EQ(service.requests().size() - requestsBefore, c.sent.isEmpty() ? 0 : 1);
    if (!c.sent.isEmpty()) {
      EXPECT_EQ(sentNames(), c.sent);
    }
    EXPECT_EQ(model->aiSortingAlertTitle(), c.alertTitle);
    EXPECT_EQ(model->alertButtonTitle(), c.alertTitle == "AI sorting complete" ? QString("I’m thrilled") : QString("OK"));
    EXPECT_FALSE(model->isAISortingInProgress());
    // This constructor makes a list of c.events equal entries, so the comparison checks number and
    // content together, and 0 gives an empty list.
    const QList<kit::UsageAnalytics::Event> sentEvents(c.events, {"ai_sorting_organize_apps", {{"source", "settings_folders_tab"}}});
    EXPECT_EQ(reporter.events(), sentEvents);
  }
  // The model is still the one from the last row, "no key", so this check depends on that row
  // staying last.
  EXPECT_EQ(model->aiSortingAlertMessage(), AISortingError::missingAPIKey(Provider::google).errorDescription());
}

// Counterpart of the successful run: a failed one creates no folders and the button is enabled
// again at once, since the cooldown follows success alone.
TEST_F(AISortingPanelModelTest, AServiceFailureShowsItsMessageAndLeavesNoCooldown) {
  storeKey(geminiKey, "g");
  answer = {500, R"({"error":"down"})"};
  showTab();
  model->organizeApps();
  run();
  EXPECT_EQ(model->aiSortingAlertTitle(), QString("AI sorting failed"));
  EXPECT_EQ(model->aiSortingAlertMessage(), AISortingError::requestFailed(Provider::google).errorDescription());
  EXPECT_TRUE(folderNames().isEmpty());
  EXPECT_TRUE(model->isOrganizeEnabled());
  model->dismissAlert();
  EXPECT_FALSE(model->showAISortingAlert());
}

// An answer that arrives after the run ended another way changes nothing.
TEST_F(AISortingPanelModelTest, ALateAnswerOfACancelledReplacedOrClosedRunIsDropped) {
  // The ways a run can end before its answer arrives; each case starts with a new model and no
  // folders.
  enum class After { cancelled, replaced, tabClosed };
  for (const After after : {After::cancelled, After::replaced, After::tabClosed}) {
    SCOPED_TRACE(static_cast<int>(after));
    storeKey(geminiKey, "g");
    catalogue->setFolders({});
    makeModel();
    showTab();
    // Alerts and requests pile up over the three cases, so later checks look at what was added
    // since this point.
    const auto alertsBefore = shownAlerts().size();
    const auto requestsBefore = service.requests().size();
    // The user acts while the service is answering: the answer reaches the main queue after it.
    onRequest = [&, after](const RecordedRequest&) {
      onRequest = nullptr;
      backend.virtualClock().async([&, after] {
        if (after == After::tabClosed) {
          // Dropping the model stands for closing the tab. The answer is still on its way and must
          // then change neither the folders nor the alerts.
          model.reset();
          return;
        }
        model->cancelAISorting();
        if (after == After::replaced) {
          // The second run gets a different answer, so the result tells which one was applied:
          // "Games" is the new run's, and "Utilities" would mean the late one got through.
          answer = {200, geminiAnswer(R"([{"name":"Games","appNames":["Chess"]}])")};
          model->organizeApps();
        }
      });
    };
    model->organizeApps();
    run();
    // The replaced case changed the shared answer, so it is put back for the case that follows.
    answer = {200, kUtilities};
    const QStringList alerts = shownAlerts().mid(alertsBefore);
    switch (after) {
      case After::cancelled:
        EXPECT_TRUE(folderNames().isEmpty());
        EXPECT_FALSE(model->isAISortingInProgress());
        EXPECT_FALSE(model->showAISortingAlert());
        EXPECT_EQ(model->aiSortingCooldownRemaining(), 0);
        EXPECT_EQ(alerts, QStringList{"AI sorting was cancelled."});
        break;
      case After::replaced:
        // Two requests went out, so the first run did reach the service and its answer was
        // dropped, not skipped.
        EXPECT_EQ(service.requests().size() - requestsBefore, 2);
        EXPECT_EQ(folderNames(), QStringList{"Games"});
        EXPECT_EQ(model->aiSortingAlertTitle(), QString("AI sorting complete"));
        // The success appears in the model's own alert state. The alert shown through the window
        // server is the one about the cancel.
        EXPECT_EQ(alerts, QStringList{"AI sorting was cancelled."});
        break;
      case After::tabClosed:
        EXPECT_TRUE(folderNames().isEmpty());
        EXPECT_TRUE(alerts.isEmpty());
        break;
    }
  }
}

TEST_F(AISortingPanelModelTest, TheAnswerIsAppliedInTheScopeTheRunStartedWith) {
  storeKey(geminiKey, "g");
  // Safari goes into a folder, which leaves Chess and Notes as the candidates of a partial run.
  QList<AppInfo> safari;
  for (const AppInfo& app : catalogue->allAvailableApps()) {
    if (app.name == "Safari") safari << app;
  }
  const Folder kept{QUuid::createUuid(), "Kept", safari, {}, {}};
  catalogue->setFolders({kept});
  settings.setAiSortingOnlyAppsNotInFolders(true);
  showTab();
  // Flips the scope while the request is being answered. The run must go by the scope it read at
  // the start, or its answer for two apps would be laid out as if it covered them all.
  onRequest = [&](const RecordedRequest&) { settings.setAiSortingOnlyAppsNotInFolders(false); };
  model->organizeApps();
  run();
  EXPECT_EQ(sentNames(), (QStringList{"Chess", "Notes"}));
  // Added beside the folder that was there: a full layout would have replaced it.
  const QStringList folders = folderNames();
  EXPECT_TRUE(folders.contains("Kept") && folders.contains("Utilities")) << folders.join(", ").toStdString();
}

// A cancel during a run does show an alert, so a request that arrives with nothing running must be
// told apart from one that stops something.
TEST_F(AISortingPanelModelTest, ACancelWhileIdleShowsNothing) {
  model->cancelAISorting();
  run();
  EXPECT_TRUE(shownAlerts().isEmpty());
}

TEST_F(AISortingPanelModelTest, TextsFollowProviderAndScope) {
  struct Case {
    Model model;
    bool partial;
    const char* descriptionStart;
    const char* link;
  };
  const Case cases[] = {
      {Model::geminiFlashLiteLatest, false, "Google Gemini sorts all your apps", "Google AI Studio"},
      {Model::geminiProLatest, true, "Google Gemini sorts the apps that are not in a folder", "Google AI Studio"},
      {Model::groqGPTOSS120B, false, "A Groq model sorts all your apps", "Groq console"},
      {Model::groqQwen3_27B, true, "A Groq model sorts the apps that are not in a folder", "Groq console"},
  };
  for (const Case& c : cases) {
    settings.setAiSortingModelPreference(c.model);
    settings.setAiSortingOnlyAppsNotInFolders(c.partial);
    // The fixture's model is reused from case to case; showing the tab again is what makes it pick
    // up the changed settings.
    showTab();
    EXPECT_TRUE(model->aiSortingDescription().startsWith(c.descriptionStart)) << model->aiSortingDescription().toStdString();
    EXPECT_EQ(model->aiKeyPageLinkText(), QString(c.link));
    EXPECT_TRUE(model->aiKeyPageSentence().contains(c.link));
    model->openAIKeyPage();
    // The list of opened pages grows with each case, so the last entry is the one this case
    // opened.
    EXPECT_EQ(backend.testWindowServer().openedURLs().last(), apiKeysPageURL(provider(c.model)));
  }
}

}  // namespace
