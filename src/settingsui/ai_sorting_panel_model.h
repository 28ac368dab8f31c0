#pragma once
// The state and actions of the AI sorting panel of the Folders tab: which providers have a saved
// API key, the chosen model, the key field, a sorting run with its progress stages, its alert and
// the cooldown after a success. One model lives as long as the tab's view; a run answered after
// the model is gone touches nothing. Each run carries a generation: a run that was cancelled or
// replaced applies nothing and shows nothing when its answer still arrives. Main thread only.

#include "catalogue/app_info.h"
#include "settings/settings_options.h"

#include <QList>
#include <QObject>
#include <set>
#include <QString>
#include <functional>
#include <memory>

class AIAPIKeyStorage;
class AISortingCancellation;
class AISortingLayout;
class AISortingManager;
class AppManager;
class SettingsManager;
class UsageAnalyticsBridge;
struct AISortingOutcome;

class AISortingPanelModel : public QObject {
  Q_OBJECT

 public:
  static constexpr int cooldownSeconds = 30;

  struct Dependencies {
    SettingsManager& settings;
    AppManager& catalogue;
    AISortingManager& sorting;
    AISortingLayout& layout;
    UsageAnalyticsBridge& analytics;
    // The key item of a provider (the keychain's by default).
    std::function<AIAPIKeyStorage&(AISortingProvider)> keyStorage;
  };

  explicit AISortingPanelModel(Dependencies dependencies);
  ~AISortingPanelModel() override;
  AISortingPanelModel(const AISortingPanelModel&) = delete;
  AISortingPanelModel& operator=(const AISortingPanelModel&) = delete;

  SettingsManager& settings() const { return deps_.settings; }

  // --- state ------------------------------------------------------------------------------------
  bool isAISortingInProgress() const { return isAISortingInProgress_; }
  bool showAISortingAlert() const { return showAISortingAlert_; }
  const QString& aiSortingAlertTitle() const { return aiSortingAlertTitle_; }
  const QString& aiSortingAlertMessage() const { return aiSortingAlertMessage_; }
  bool aiSortingWasSuccessful() const { return aiSortingWasSuccessful_; }
  const QString& aiAPIKeyInput() const { return aiAPIKeyInput_; }
  const std::set<AISortingProvider>& aiProvidersWithSavedKey() const { return aiProvidersWithSavedKey_; }
  AISortingModelPreference localAISortingModelPreference() const { return localAISortingModelPreference_; }
  int aiSavedKeyLabelSwitchCount() const { return aiSavedKeyLabelSwitchCount_; }
  int aiSortingCooldownRemaining() const { return aiSortingCooldownRemaining_; }
  int aiSortingProgressSeconds() const { return aiSortingProgressSeconds_; }
  int aiSortingStatusStage() const { return aiSortingStatusStage_; }

  // --- derived values ---------------------------------------------------------------------------
  AISortingProvider selectedProvider() const;
  bool hasSavedKeyForSelectedProvider() const;
  // "Organize apps", or "AI limits: %ds" during the cooldown.
  QString organizeButtonTitle() const;
  bool isOrganizeEnabled() const;
  QString aiSortingStatusText() const;
  QString aiKeyPlaceholder() const;
  QString aiSortingDescription() const;
  // The sentence under the description and the part of it drawn as a link (empty when the link
  // text does not occur in it).
  QString aiKeyPageSentence() const;
  QString aiKeyPageLinkText() const;
  // The success alert's button reads "I’m thrilled", every other "OK".
  QString alertButtonTitle() const;

  // --- actions ----------------------------------------------------------------------------------
  // Each time the tab is shown: the saved keys are read off the main thread and taken on the main
  // queue; the field empties and the model follows the setting.
  void loadAIKeyState();
  void setAIAPIKeyInput(const QString& text);
  void selectAIModel(AISortingModelPreference model);
  // The keychain's answer decides: a failed save marks nothing and keeps the text, a failed
  // removal keeps the mark.
  void saveAIKey();
  void removeAIKey();
  void organizeApps();
  void tickAISortingTimer();
  // "aiSortingCancelRequested": stops a run and tells the user, in an alert of its own.
  void cancelAISorting();
  void dismissAlert();
  void openAIKeyPage();

  // The applications a run sends for the scope: hidden ones, empty tiles, folder tiles, the
  // system launchers and the program itself are left out.
  QList<AppInfo> collectAppsForAISorting(bool onlyAppsNotInFolders) const;

 signals:
  void changed();

 private:
  void finishRun(quint64 generation, bool onlyAppsNotInFolders, const QList<AppInfo>& sent, AISortingOutcome outcome);
  void showAlert(const QString& title, const QString& message, bool successful);
  void endRun();

  Dependencies deps_;
  bool isAISortingInProgress_ = false;
  bool showAISortingAlert_ = false;
  QString aiSortingAlertTitle_;
  QString aiSortingAlertMessage_;
  QString aiAPIKeyInput_;
  std::set<AISortingProvider> aiProvidersWithSavedKey_;
  AISortingModelPreference localAISortingModelPreference_ = AISortingModelPreference::geminiFlashLiteLatest;
  int aiSavedKeyLabelSwitchCount_ = 0;
  int aiSortingCooldownRemaining_ = 0;
  int aiSortingProgressSeconds_ = 0;
  int aiSortingStatusStage_ = 0;
  bool aiSortingWasSuccessful_ = false;
  std::shared_ptr<AISortingCancellation> aiSortingTask_;
  quint64 runGeneration_ = 0;
  quint64 keyLoadGeneration_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
