#pragma once
// One AI sorting run from start to end: reads the provider's API key, writes the prompt, asks
// the Gemini or Groq service, falls back to the provider's other models when one fails, and
// turns the first usable answer into a normalised `AISortingResult`. It changes nothing in the
// catalogue; the caller applies the result.

#include "ai/ai_sorting_types.h"
#include "ai/ai_wire_formats.h"
#include "catalogue/app_info.h"
#include "settings/settings_options.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class AIAPIKeyStorage;
class AIHttpClient;
class AISortingCancellation;
class LogManager;
class QNetworkRequest;

// How a run ended, as the main queue receives it.
struct AISortingOutcome {
  std::optional<AISortingResult> result;
  std::optional<AISortingError> error;
  bool cancelled = false;  // the run stopped because its cancellation was requested
};

class AISortingManager : public AISortingWireFormats {
 public:
  enum class PromptLanguage { english, german, french, ukrainian, hungarian };

  // Where the folder-name language comes from: the languages of the program's own interface,
  // then the user's preferred languages.
  struct LanguageSources {
    std::function<QStringList()> bundlePreferredLocalizations;
    std::function<QStringList()> preferredLanguages;
  };

  // Working state of normalisation: folder names (trimmed) with their application names, and
  // the unassigned names; every name once, in the order first seen.
  struct NameMap {
    QList<QPair<QString, QStringList>> folders;
    QStringList unassigned;
  };

  static AISortingManager& shared();
  AISortingManager(AIAPIKeyStorage& geminiKey, AIAPIKeyStorage& groqKey, AIHttpClient& http, LogManager& log,
                   LanguageSources languages = {});

  // --- runs --------------------------------------------------------------------------------
  // Reads the provider's key, runs on a background queue and delivers the outcome on the main
  // queue. `cancellation` may be null.
  void suggestFolders(QList<AppInfo> apps, AISortingModelPreference model,
                      std::shared_ptr<AISortingCancellation> cancellation,
                      std::function<void(AISortingOutcome)> completion);
  // The run after its key was read (nothing when there is none), on the calling thread, which
  // it blocks. Throws `AISortingError` (missingAPIKey, requestFailed) or `AISortingTaskCancelled`.
  AISortingResult suggestFoldersNow(const QList<AppInfo>& apps, AISortingModelPreference model,
                                    const std::optional<QString>& apiKey,
                                    const std::shared_ptr<AISortingCancellation>& cancellation);

  // The chosen model, then the provider's other models in case order.
  static QList<AISortingModelPreference> modelFallbackOrder(AISortingModelPreference chosen);

  // The requests as sent (exposed so that their fixed parts can be checked).
  static QNetworkRequest geminiRequest(const QUrl& url, const QString& apiKey);
  static QNetworkRequest groqRequest(const QUrl& url, const QString& apiKey);

  // --- prompt and answer ----------------------------------------------------------------
  PromptLanguage promptLanguage() const;
  static QString languageName(PromptLanguage language);
  static QString buildPrompt(const QList<AppInfo>& apps, PromptLanguage language, bool minifiedJSONLine);
  // From the first "{" through the last "}"; nothing when there is no such span.
  static std::optional<QString> extractJSONText(const QString& answer);
  // Throws `AISortingError::failedToParse()`.
  static AISortingResult parseResult(const QString& answer);
  static AISortingResult normalizeResult(const QList<AISortingFolderSuggestion>& folders,
                                         const QStringList& unassignedAppNames);
  static QString normalizedNameKey(const QString& name);
  static void moveAppName(const QString& name, const QString& folder, NameMap& map);
  static std::optional<QString> existingFolderName(const QString& wanted, const NameMap& map);

 private:
  AISortingResult requestGeminiSorting(const QList<AppInfo>& apps, AISortingModelPreference chosen,
                                       const QString& apiKey, const std::shared_ptr<AISortingCancellation>& cancellation);
  AISortingResult requestGroqSorting(const QList<AppInfo>& apps, AISortingModelPreference chosen,
                                     const QString& apiKey, const std::shared_ptr<AISortingCancellation>& cancellation);
  QString sendGeminiRequest(const QString& path, const QString& model, const QString& prompt, const QString& apiKey,
                            qsizetype appCount, PromptLanguage language,
                            const std::shared_ptr<AISortingCancellation>& cancellation);
  QString sendGroqRequest(const QString& model, const QList<AppInfo>& apps, PromptLanguage language,
                          const QString& apiKey, const std::shared_ptr<AISortingCancellation>& cancellation);
  void log(const QString& line, const QString& apiKey) const;

  AIAPIKeyStorage& geminiKey_;
  AIAPIKeyStorage& groqKey_;
  AIHttpClient& http_;
  LogManager& log_;
  LanguageSources languages_;
};
