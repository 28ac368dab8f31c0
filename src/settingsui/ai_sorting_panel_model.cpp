/*
 * Holds the state behind the AI sorting controls and carries out key changes and sorting runs.
 * Actions change the state and emit changed(), after which the view reads the derived texts and
 * flags again. Key storage and the sorting service answer through callbacks that first check
 * alive_, so an answer arriving after the model is gone is dropped; key loads and runs also carry
 * a generation number that exposes outdated answers. A run goes from organizeApps() through
 * suggestFolders() to finishRun(), unless cancelAISorting() ends it first. tickAISortingTimer()
 * has to be called once a second, since the status stages and the cooldown advance only there.
 */
#include "settingsui/ai_sorting_panel_model.h"

#include "ai/ai_api_key_storage.h"
#include "ai/ai_sorting_cancellation.h"
#include "ai/ai_sorting_layout.h"
#include "ai/ai_sorting_manager.h"
#include "catalogue/app_manager.h"
#include "kit/alert.h"
#include "kit/application.h"
#include "kit/backend.h"
#include "kit/localized.h"
#include "kit/main_queue.h"
#include "settings/settings_manager.h"
#include "settings/usage_analytics_bridge.h"

namespace {

const char* const kContext = "AISortingPanel";

QString text(const char* english, const char* comment) { return kit::localized(kContext, english, comment); }

bool isGroq(AISortingModelPreference model) { return provider(model) == AISortingProvider::groq; }

}  // namespace

AISortingPanelModel::AISortingPanelModel(Dependencies dependencies) : deps_(std::move(dependencies)) {
  // Callers may supply their own key storage; the shared one is used when they leave it empty.
  if (!deps_.keyStorage) deps_.keyStorage = &AIAPIKeyStorage::forProvider;
}

AISortingPanelModel::~AISortingPanelModel() {
  // A run still under way belongs to this tab: it is abandoned, and its answer touches nothing.
  if (aiSortingTask_) aiSortingTask_->cancel();
}

// --- derived values ------------------------------------------------------------------------------

AISortingProvider AISortingPanelModel::selectedProvider() const { return provider(localAISortingModelPreference_); }

// Answers from the set filled by the last load, save or removal; the key storage itself is not
// asked.
bool AISortingPanelModel::hasSavedKeyForSelectedProvider() const {
  return aiProvidersWithSavedKey_.contains(selectedProvider());
}

// While the cooldown runs, the title doubles as its countdown: 12 seconds left gives "AI limits:
// 12s".
QString AISortingPanelModel::organizeButtonTitle() const {
  if (aiSortingCooldownRemaining_ <= 0) return text("Organize apps", "AI sorting organize button");
  return text("AI limits: %1s", "AI sorting cooldown label").arg(aiSortingCooldownRemaining_);
}

// The cooldown takes effect through this flag, which disables the button; organizeApps() itself
// checks only for a current run and a saved key.
bool AISortingPanelModel::isOrganizeEnabled() const {
  return !isAISortingInProgress_ && hasSavedKeyForSelectedProvider() && aiSortingCooldownRemaining_ <= 0;
}

// Returns the stage 0 text when no run is under way as well, so the view has to hide it by
// isAISortingInProgress().
QString AISortingPanelModel::aiSortingStatusText() const {
  switch (aiSortingStatusStage_) {
    case 0:
      return isGroq(localAISortingModelPreference_) ? text("Working with Groq…", "AI sorting progress status")
                                                    : text("Working with Google Gemini…", "AI sorting progress status");
    case 1:
      return text("It may take a while…", "AI sorting progress status");
    case 2:
      return text("Please still wait a little…", "AI sorting progress status");
    default:
      return text("Wow, that’s a lot of apps! Or maybe there’s a problem with connection?", "AI sorting progress status");
  }
}

QString AISortingPanelModel::aiKeyPlaceholder() const {
  // Left empty because the view lays its "AI key is saved" label over the field in this case.
  if (hasSavedKeyForSelectedProvider()) return {};
  return isGroq(localAISortingModelPreference_) ? text("Groq API key", "Groq API key placeholder")
                                                : text("Google AI Studio API key", "Gemini API key placeholder");
}

QString AISortingPanelModel::aiSortingDescription() const {
  // Read from the setting on every call, so the view has to refresh when that setting changes.
  // Scope and provider together choose one of four texts.
  const bool partial = deps_.settings.aiSortingOnlyAppsNotInFolders();
  if (isGroq(localAISortingModelPreference_)) {
    return partial ? text("A Groq model sorts the apps that are not in a folder yet into new folders. Your folders "
                          "stay as they are.",
                          "AI sorting partial description Groq")
                   : text("A Groq model sorts all your apps into folders. The result replaces every folder you "
                          "have now; Ctrl+Z on the launcher takes it back.",
                          "AI sorting full description Groq");
  }
  return partial ? text("Google Gemini sorts the apps that are not in a folder yet into new folders. Your folders "
                        "stay as they are.",
                        "AI sorting partial description")
                 : text("Google Gemini sorts all your apps into folders. The result replaces every folder you have "
                        "now; Ctrl+Z on the launcher takes it back.",
                        "AI sorting full description");
}

QString AISortingPanelModel::aiKeyPageSentence() const {
  return isGroq(localAISortingModelPreference_)
             ? text("Create a free API key in the Groq console and paste it above.", "AI sorting API full Groq")
             : text("Create a free API key in Google AI Studio and paste it above.", "AI sorting API full");
}

QString AISortingPanelModel::aiKeyPageLinkText() const {
  const QString link = isGroq(localAISortingModelPreference_) ? text("Groq console", "AI sorting API link Groq")
                                                              : text("Google AI Studio", "AI sorting API link");
  // Sentence and link are translated separately. If a translated sentence does not contain the
  // link text word for word, there is no link to colour and an empty string is returned.
  return aiKeyPageSentence().contains(link) ? link : QString();
}

QString AISortingPanelModel::alertButtonTitle() const {
  return aiSortingWasSuccessful_ ? text("I’m thrilled", "AI sorting success button label")
                                 : text("OK", "Default alert OK button");
}

// --- keys and model -----------------------------------------------------------------------------

void AISortingPanelModel::loadAIKeyState() {
  // Makes any earlier load still waiting for answers outdated.
  const quint64 generation = ++keyLoadGeneration_;
  aiAPIKeyInput_.clear();
  localAISortingModelPreference_ = deps_.settings.aiSortingModelPreference();
  // Shows the stored model at once. The previous set of saved keys stays in place until both
  // answers are in.
  emit changed();
  // Both callbacks collect into this shared set, so the member is replaced in one step and never
  // holds half a result.
  auto found = std::make_shared<std::set<AISortingProvider>>();
  // Has to equal the number of providers in the loop below. It is complete before the first
  // request, so an answer that comes immediately cannot be taken for the last one.
  auto pending = std::make_shared<int>(2);
  for (const AISortingProvider p : {AISortingProvider::google, AISortingProvider::groq}) {
    deps_.keyStorage(p).loadKey([this, alive = std::weak_ptr<bool>(alive_), generation, found, pending,
                                 p](std::optional<QString> key) {
      if (alive.expired()) return;
      // An empty stored key counts as no key.
      if (key && !key->isEmpty()) found->insert(p);
      // The count goes down first, even for an outdated load. If load 2 starts while load 1 is
      // waiting, the last answer of load 1 reaches zero but fails the generation check.
      if (--*pending > 0 || generation != keyLoadGeneration_) return;
      aiProvidersWithSavedKey_ = *found;
      emit changed();
    });
  }
}

void AISortingPanelModel::setAIAPIKeyInput(const QString& input) {
  // Stops the round trip between field and model, since an unchanged text emits nothing.
  if (aiAPIKeyInput_ == input) return;
  aiAPIKeyInput_ = input;
  emit changed();
}

void AISortingPanelModel::selectAIModel(AISortingModelPreference model) {
  const AISortingModelPreference previous = localAISortingModelPreference_;
  if (model == previous) return;
  // Changed before the setting is written, because the panel updates on that setting and reads
  // this member.
  localAISortingModelPreference_ = model;
  deps_.settings.setAiSortingModelPreference(model);
  if (provider(model) != provider(previous)) {
    // A half-typed key belongs to the old provider. Changing models within one provider keeps it.
    aiAPIKeyInput_.clear();
    // Counted only if both providers have a key, as only then does the "saved" label stay visible
    // across the switch. The view compares the count to know when to replay the label's entrance.
    if (aiProvidersWithSavedKey_.contains(provider(previous)) && aiProvidersWithSavedKey_.contains(provider(model))) {
      ++aiSavedKeyLabelSwitchCount_;
    }
  }
  emit changed();
}

void AISortingPanelModel::saveAIKey() {
  // The raw text is kept beside the trimmed one for the comparison in the callback. The provider
  // is fixed here too, so a switch made while saving does not mark the wrong one.
  const QString typed = aiAPIKeyInput_;
  const QString trimmed = typed.trimmed();
  const AISortingProvider p = selectedProvider();
  deps_.keyStorage(p).saveKey(trimmed, [this, alive = std::weak_ptr<bool>(alive_), p, typed, trimmed](bool ok) {
    if (alive.expired() || !ok) return;  // a refused save marks nothing and keeps the text
    // Saving nothing but spaces stores an empty key, which loadAIKeyState() would treat as none,
    // so the provider is unmarked.
    if (trimmed.isEmpty()) {
      aiProvidersWithSavedKey_.erase(p);
    } else {
      aiProvidersWithSavedKey_.insert(p);
    }
    // Clears the field only if it still holds what was submitted; text typed while the save was
    // running stays.
    if (aiAPIKeyInput_ == typed) aiAPIKeyInput_.clear();
    emit changed();
  });
}

void AISortingPanelModel::removeAIKey() {
  // Fixed before the request, so the answer unmarks this provider even if another is selected by
  // then. The mark goes only once the deletion has succeeded.
  const AISortingProvider p = selectedProvider();
  aiAPIKeyInput_.clear();
  emit changed();
  deps_.keyStorage(p).deleteKey([this, alive = std::weak_ptr<bool>(alive_), p](bool ok) {
    if (alive.expired() || !ok) return;  // the key is still there: it stays marked
    aiProvidersWithSavedKey_.erase(p);
    emit changed();
  });
}

void AISortingPanelModel::openAIKeyPage() { kit::application().openURL(apiKeysPageURL(selectedProvider())); }

// --- runs ----------------------------------------------------------------------------------------

QList<AppInfo> AISortingPanelModel::collectAppsForAISorting(bool onlyAppsNotInFolders) const {
  // The scope chooses the source list, and excluded apps are then dropped from either one, so the
  // result can be empty although the source is not.
  const QList<AppInfo> source =
      onlyAppsNotInFolders ? deps_.catalogue.appsNotInFolders() : deps_.catalogue.allAvailableApps();
  QList<AppInfo> out;
  out.reserve(source.size());
  for (const AppInfo& app : source) {
    if (!AISortingLayout::isExcluded(app)) out.append(app);
  }
  return out;
}

void AISortingPanelModel::organizeApps() {
  if (isAISortingInProgress_) return;
  // The view's button is disabled without a key, so this answers other callers, and does so before
  // any run state is touched.
  if (!hasSavedKeyForSelectedProvider()) {
    showAlert(text("API key required", "AI sorting missing API key title"),
              AISortingError::missingAPIKey(selectedProvider()).errorDescription(), false);
    emit changed();
    return;
  }
  isAISortingInProgress_ = true;
  aiSortingAlertTitle_.clear();
  aiSortingAlertMessage_.clear();
  aiSortingProgressSeconds_ = 0;
  aiSortingStatusStage_ = 0;
  aiSortingWasSuccessful_ = false;
  deps_.settings.setAiSortingModelPreference(localAISortingModelPreference_);
  deps_.analytics.logAnalyticsEvent(QStringLiteral("ai_sorting_organize_apps"),
                                    {{QStringLiteral("source"), QStringLiteral("settings_folders_tab")}});
  if (aiSortingTask_) aiSortingTask_->cancel();
  // Ties the answer to this run; finishRun() compares it with the current number.
  const quint64 generation = ++runGeneration_;
  aiSortingTask_ = AISortingCancellation::make();

  // The scope is the one the run starts with: the answer is applied the same way, whatever the
  // toggle says by then.
  const bool onlyAppsNotInFolders = deps_.settings.aiSortingOnlyAppsNotInFolders();
  const QList<AppInfo> apps = collectAppsForAISorting(onlyAppsNotInFolders);
  // Only the partial scope stops here; with the full scope an empty list is still sent.
  if (onlyAppsNotInFolders && apps.isEmpty()) {
    showAlert(text("AI sorting will not work", "AI sorting alert title when all apps are already in folders"),
              text("All your apps are in folders already", "AI sorting alert message when all apps are already in folders"),
              false);
    endRun();
    emit changed();
    return;
  }
  // Emitted before the request, so the view can show progress first, even if the answer comes at
  // once.
  emit changed();
  // The callback carries its own copy of the list, so the answer is applied to exactly the apps
  // that were sent, whatever the catalogue holds by then.
  deps_.sorting.suggestFolders(apps, localAISortingModelPreference_, aiSortingTask_,
                               [this, alive = std::weak_ptr<bool>(alive_), generation, onlyAppsNotInFolders,
                                apps](AISortingOutcome outcome) {
                                 if (alive.expired()) return;
                                 finishRun(generation, onlyAppsNotInFolders, apps, std::move(outcome));
                               });
}

void AISortingPanelModel::finishRun(quint64 generation, bool onlyAppsNotInFolders, const QList<AppInfo>& sent,
                                    AISortingOutcome outcome) {
  // A cancelled or replaced run: the state belongs to whatever came after it.
  if (generation != runGeneration_ || !isAISortingInProgress_) return;
  if (outcome.result) {
    if (onlyAppsNotInFolders) {
      deps_.layout.applyPartialAISortingLayout(outcome.result->folders, sent);
    } else {
      deps_.layout.applyAISortingLayout(outcome.result->folders, sent);
    }
    deps_.catalogue.hideSystemLauncherApps(deps_.catalogue.allAppsIncludingHidden());
    deps_.catalogue.refreshApps(false, false);
    showAlert(text("AI sorting complete", "AI sorting success title"),
              text("Your apps were successfully organized into folders.", "AI sorting success message"), true);
    // Only a success starts the cooldown, so a failed run can be tried again immediately.
    aiSortingCooldownRemaining_ = cooldownSeconds;
  } else if (outcome.error && outcome.error->kind() != AISortingError::Kind::cancelled) {
    showAlert(text("AI sorting failed", "AI sorting error title"), outcome.error->errorDescription(), false);
  }
  endRun();
  emit changed();
}

// Only records the alert. The caller has to emit changed() afterwards, or the view does not learn
// of it.
void AISortingPanelModel::showAlert(const QString& title, const QString& message, bool successful) {
  aiSortingAlertTitle_ = title;
  aiSortingAlertMessage_ = message;
  aiSortingWasSuccessful_ = successful;
  showAISortingAlert_ = true;
}

// Emits nothing and leaves the generation alone; both are up to the caller.
void AISortingPanelModel::endRun() {
  isAISortingInProgress_ = false;
  aiSortingTask_.reset();
}

void AISortingPanelModel::dismissAlert() {
  if (!showAISortingAlert_) return;
  showAISortingAlert_ = false;
  // The view needs this signal to get ready for the next alert.
  emit changed();
}

void AISortingPanelModel::tickAISortingTimer() {
  if (isAISortingInProgress_) {
    const int s = ++aiSortingProgressSeconds_;
    // The highest limit is tested first: seconds 1 to 10 give stage 0, 11 to 40 stage 1, 41 to 70
    // stage 2, and from 71 on stage 3.
    aiSortingStatusStage_ = s >= 71 ? 3 : s >= 41 ? 2 : s >= 11 ? 1 : 0;
  } else {
    aiSortingProgressSeconds_ = 0;
    aiSortingStatusStage_ = 0;
  }
  // Counts down to 0 and stops there, whether or not a run is under way.
  if (aiSortingCooldownRemaining_ >= 1) --aiSortingCooldownRemaining_;
  // Sent on every tick, even when nothing changed, so listeners should avoid needless work.
  emit changed();
}

void AISortingPanelModel::cancelAISorting() {
  if (!isAISortingInProgress_) return;
  if (aiSortingTask_) aiSortingTask_->cancel();
  // Cancelling the task does not rule out an answer already on its way; the new number makes
  // finishRun() ignore it.
  ++runGeneration_;
  endRun();
  aiSortingProgressSeconds_ = 0;
  aiSortingStatusStage_ = 0;
  emit changed();
  // Shown even when the settings window is gone by then: it is not the panel's alert.
  kit::mainQueue().async([] {
    kit::Alert alert;
    alert.style = kit::Alert::Style::informational;
    alert.messageText = text("AI sorting was cancelled.", "AI sorting cancelled alert title");
    alert.informativeText =
        text("Don't close settings until the process is finished.", "AI sorting cancelled alert details");
    alert.addButton(text("OK", "OK button"));
    alert.runModal();
  });
}
