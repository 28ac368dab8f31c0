/*
 * Carries a sorting request from key to parsed folders. suggestFolders loads the key, does the
 * blocking work on a background queue and returns the outcome on the main queue. The work goes to
 * one request method per provider, which tries the models in modelFallbackOrder: a send method
 * turns one HTTP exchange into answer text, and parseResult turns that text into folders. An
 * AISortingError inside the loop leads to the next model, while a cancellation seen between models
 * ends the run. Log lines that may quote the service pass through withoutKey.
 */
#include "ai/ai_sorting_manager.h"

#include "ai/ai_api_key_storage.h"
#include "ai/ai_http_client.h"
#include "ai/ai_sorting_cancellation.h"
#include "diagnostics/log_manager.h"
#include "kit/backend.h"
#include "kit/dispatch_queue.h"

#include <QNetworkRequest>
#include <QStringDecoder>
#include <QTextBoundaryFinder>

namespace {

// Qt takes these timeouts in milliseconds and aborts a transfer when no bytes move for that long.
// Each request has its own timeout, so a run that falls back through several models can wait
// several times as long.
constexpr int geminiTimeoutMs = 60 * 1000;
constexpr int groqTimeoutMs = 120 * 1000;
// Both excerpt lengths count user-perceived characters, as prefix does, not bytes or UTF-16 units.
constexpr qsizetype answerExcerptLength = 800;
constexpr qsizetype errorBodyExcerptLength = 400;

// The first `count` user-perceived characters, never cutting one in half.
QString prefix(const QString& text, qsizetype count) {
  // A character made of several UTF-16 units, such as an emoji, counts as one step.
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  qsizetype taken = 0;
  while (taken < count && finder.toNextBoundary() >= 0) ++taken;
  // The finder ran off the end, so the text is shorter than count and is returned whole: "abc"
  // with count 5 stops at taken = 3. With count 2 the finder stands at position 2 and the result
  // is "ab".
  if (taken < count) return text;
  return text.left(finder.position());
}

QString utf8OrEmpty(const QByteArray& data) {
  // Stateless makes a sequence cut off at the end count as an error instead of being held back for
  // a next call.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // decode returns a lazy value, and assigning it to a QString is what runs the conversion. With
  // auto here, hasError below would be asked before anything was decoded.
  QString text = decoder.decode(data);
  return decoder.hasError() ? QString() : text;
}

// The key goes to the service in a header and nowhere else: text that echoes it back is
// logged with the key blanked out.
QString withoutKey(QString text, const QString& apiKey) {
  // The check for an empty key matters because QString::replace with an empty search text would
  // insert the marker around every character.
  if (!apiKey.isEmpty()) text.replace(apiKey, QStringLiteral("[redacted]"));
  return text;
}

// The key must not travel in the clear: plain HTTP only to the machine itself.
bool isUsableServiceURL(const QUrl& url) {
  if (!url.isValid() || url.host().isEmpty()) return false;
  if (url.scheme() == QLatin1String("https")) return true;
  const QString host = url.host();
  return url.scheme() == QLatin1String("http") &&
         (host == QLatin1String("127.0.0.1") || host == QLatin1String("::1") || host == QLatin1String("localhost"));
}

void throwIfCancelled(const std::shared_ptr<AISortingCancellation>& cancellation) {
  // A null cancellation means that the run cannot be cancelled.
  if (cancellation && cancellation->isCancelled()) throw AISortingTaskCancelled();
}

}  // namespace

AISortingManager& AISortingManager::shared() {
  // Declared before the manager, which keeps a reference to it: function statics are destroyed in
  // reverse order, so the client outlives the manager.
  static AIHttpClient http;
  static AISortingManager manager(AIAPIKeyStorage::gemini(), AIAPIKeyStorage::groq(), http, LogManager::shared());
  return manager;
}

AISortingManager::AISortingManager(AIAPIKeyStorage& geminiKey, AIAPIKeyStorage& groqKey, AIHttpClient& http,
                                   LogManager& log, LanguageSources languages)
    : geminiKey_(geminiKey), groqKey_(groqKey), http_(http), log_(log), languages_(std::move(languages)) {
  // A missing source is replaced here so that both can be called. The empty list makes
  // promptLanguage go on to the user's preferred languages.
  if (!languages_.bundlePreferredLocalizations) languages_.bundlePreferredLocalizations = [] { return QStringList(); };
  if (!languages_.preferredLanguages) {
    languages_.preferredLanguages = [] { return kit::backend().systemInfo().preferredLanguages; };
  }
}

// Blanks the key in the finished line. Callers that shorten service text must also blank it before
// the cut, as explained in requestGeminiSorting.
void AISortingManager::log(const QString& line, const QString& apiKey) const { log_.log(withoutKey(line, apiKey)); }

// The closures capture this, so the manager must outlive the run. The outcome carries one of three
// things: a result, an error or the cancelled flag.
void AISortingManager::suggestFolders(QList<AppInfo> apps, AISortingModelPreference model,
                                      std::shared_ptr<AISortingCancellation> cancellation,
                                      std::function<void(AISortingOutcome)> completion) {
  const AIAPIKeyStorage& storage = ::provider(model) == AISortingProvider::groq ? groqKey_ : geminiKey_;
  // The key is read afresh for every run; the keychain answers on the main queue.
  storage.loadKey([this, apps = std::move(apps), model, cancellation = std::move(cancellation),
                   completion = std::move(completion)](std::optional<QString> key) mutable {
    // The request blocks its thread, so it must not run on the queue that delivers the key. The
    // outer closure is mutable so that its captures can be moved into this one; from a const
    // closure they would be copied.
    kit::DispatchQueue::global(kit::QualityOfService::UserInitiated)
        .async([this, apps = std::move(apps), model, key = std::move(key), cancellation = std::move(cancellation),
                completion = std::move(completion)] {
          AISortingOutcome outcome;
          try {
            outcome.result = suggestFoldersNow(apps, model, key, cancellation);
          } catch (const AISortingError& error) {
            outcome.error = error;
          } catch (const AISortingTaskCancelled&) {
            outcome.cancelled = true;
          }
          kit::mainQueue().async([completion, outcome] { completion(outcome); });
        });
  });
}

AISortingResult AISortingManager::suggestFoldersNow(const QList<AppInfo>& apps, AISortingModelPreference model,
                                                    const std::optional<QString>& apiKey,
                                                    const std::shared_ptr<AISortingCancellation>& cancellation) {
  // The leading :: is needed, because the new variable's name is already in scope in its own
  // initialiser and would hide the function.
  const AISortingProvider provider = ::provider(model);
  // An absent key and an empty one are treated alike, and the run ends before any request is made.
  if (!apiKey || apiKey->isEmpty()) {
    log_.log(QStringLiteral("AI SORT: Missing %1 API key")
                 .arg(provider == AISortingProvider::groq ? QStringLiteral("Groq") : QStringLiteral("Google")));
    throw AISortingError::missingAPIKey(provider);
  }
  return provider == AISortingProvider::groq ? requestGroqSorting(apps, model, *apiKey, cancellation)
                                             : requestGeminiSorting(apps, model, *apiKey, cancellation);
}

// For a provider with models A, B and C, choosing B gives B, A, C. The chosen model is skipped in
// the loop so that it is not tried twice.
QList<AISortingModelPreference> AISortingManager::modelFallbackOrder(AISortingModelPreference chosen) {
  QList<AISortingModelPreference> order{chosen};
  for (AISortingModelPreference model : models(::provider(chosen))) {
    if (rawValue(model) != rawValue(chosen)) order << model;
  }
  return order;
}

QNetworkRequest AISortingManager::geminiRequest(const QUrl& url, const QString& apiKey) {
  QNetworkRequest request(url);
  request.setTransferTimeout(geminiTimeoutMs);
  request.setRawHeader("Content-Type", "application/json");
  // The key travels in a header and not in the URL, so the URL path can be logged as it is.
  request.setRawHeader("x-goog-api-key", apiKey.toUtf8());
  return request;
}

QNetworkRequest AISortingManager::groqRequest(const QUrl& url, const QString& apiKey) {
  QNetworkRequest request(url);
  request.setTransferTimeout(groqTimeoutMs);
  request.setRawHeader("Content-Type", "application/json");
  request.setRawHeader("Authorization", "Bearer " + apiKey.toUtf8());
  return request;
}

AISortingResult AISortingManager::requestGeminiSorting(const QList<AppInfo>& apps, AISortingModelPreference chosen,
                                                       const QString& apiKey,
                                                       const std::shared_ptr<AISortingCancellation>& cancellation) {
  const PromptLanguage language = promptLanguage();
  // Built once, because the prompt is the same for every Gemini model.
  const QString prompt = buildPrompt(apps, language, false);
  std::optional<AISortingError> lastError;
  for (AISortingModelPreference candidate : modelFallbackOrder(chosen)) {
    // A cancelled run sends nothing more: every further request would carry the key.
    throwIfCancelled(cancellation);
    const QString model = rawValue(candidate);
    // Parsing is inside the try as well, so an answer that arrives but cannot be read also leads
    // to the next model. The cancellation check stands outside it and so leaves the loop.
    try {
      const QString text = sendGeminiRequest(QStringLiteral("v1beta/models/") + model + QStringLiteral(":generateContent"),
                                             model, prompt, apiKey, apps.size(), language, cancellation);
      // The key is blanked before the text is cut. If the cut came first, a key starting 790
      // characters in would lose everything after its first ten characters, and the rest would no
      // longer match the search for the whole key.
      log(QStringLiteral("AI SORT: Gemini (%1) raw text prefix: %2").arg(model, prefix(withoutKey(text, apiKey), answerExcerptLength)),
          apiKey);
      const AISortingResult result = parseResult(text);
      log_.log(QStringLiteral("AI SORT: Parsed result \u2013 folders=%1, unassigned=%2 using model %3")
                   .arg(result.folders.size())
                   .arg(result.unassignedAppNames.size())
                   .arg(model));
      return result;
    } catch (const AISortingError& error) {
      lastError = error;
      log_.log(QStringLiteral("AI SORT: Model %1 failed, trying next fallback (error=%2)").arg(model, error.errorDescription()));
    }
  }
  log_.log(QStringLiteral("AI SORT: All Gemini models failed; last error=%1")
               .arg(lastError ? lastError->errorDescription() : QString()));
  // Callers get requestFailed even when the last model failed in parsing; the real last error is
  // only in the log.
  throw AISortingError::requestFailed(AISortingProvider::google);
}

AISortingResult AISortingManager::requestGroqSorting(const QList<AppInfo>& apps, AISortingModelPreference chosen,
                                                     const QString& apiKey,
                                                     const std::shared_ptr<AISortingCancellation>& cancellation) {
  const PromptLanguage language = promptLanguage();
  std::optional<AISortingError> lastError;
  for (AISortingModelPreference candidate : modelFallbackOrder(chosen)) {
    // Checked before each model, outside the try, so that a cancelled run does not go on to the
    // next fallback.
    throwIfCancelled(cancellation);
    const QString model = rawValue(candidate);
    try {
      const QString text = sendGroqRequest(model, apps, language, apiKey, cancellation);
      log(QStringLiteral("AI SORT: Groq (%1) raw text prefix: %2").arg(model, prefix(withoutKey(text, apiKey), answerExcerptLength)),
          apiKey);
      const AISortingResult result = parseResult(text);
      log_.log(QStringLiteral("AI SORT: Parsed result \u2013 folders=%1, unassigned=%2 using model %3")
                   .arg(result.folders.size())
                   .arg(result.unassignedAppNames.size())
                   .arg(model));
      return result;
    } catch (const AISortingError& error) {
      lastError = error;
      log_.log(QStringLiteral("AI SORT: Model %1 failed, trying next fallback (error=%2)").arg(model, error.errorDescription()));
    }
  }
  log_.log(QStringLiteral("AI SORT: All Groq models failed; last error=%1")
               .arg(lastError ? lastError->errorDescription() : QString()));
  throw AISortingError::requestFailed(AISortingProvider::groq);
}

QString AISortingManager::sendGeminiRequest(const QString& path, const QString& model, const QString& prompt,
                                            const QString& apiKey, qsizetype appCount, PromptLanguage language,
                                            const std::shared_ptr<AISortingCancellation>& cancellation) {
  // The path is appended to the base, so a path in the setting survives: a base path of /proxy
  // gives /proxy/v1beta/models/ and so on. The slash is added only when missing.
  QString base = http_.settings().geminiBaseURL.toString();
  if (!base.endsWith(QLatin1Char('/'))) base += QLatin1Char('/');
  // StrictMode makes a malformed address invalid instead of letting QUrl repair it, and the check
  // below then refuses it.
  const QUrl url(base + path, QUrl::StrictMode);
  if (!isUsableServiceURL(url)) {
    log_.log(QStringLiteral("AI SORT: Invalid Gemini API URL for path ") + path);
    throw AISortingError::requestFailed(AISortingProvider::google);
  }
  const QByteArray body = GeminiRequestBody::withPrompt(prompt).encoded();
  log_.log(QStringLiteral("AI SORT: Sending Gemini AI sorting request (model=%1, apps=%2, language=%3)")
               .arg(model)
               .arg(appCount)
               .arg(languageName(language)));
  const AIHttpResponse response = http_.post(geminiRequest(url, apiKey), body, cancellation);
  if (response.transferError) {
    log(QStringLiteral("AI SORT: Network error when calling Gemini (%1): %2").arg(model, *response.transferError), apiKey);
    throw AISortingError::requestFailed(AISortingProvider::google);
  }

  // handleGeminiResponse
  if (response.httpStatus && (*response.httpStatus < 200 || *response.httpStatus > 299)) {
    // Model and body are filled in by one arg call, which replaces both markers in a single pass.
    // With separate calls, a "%3" inside an earlier text would be taken for a marker. A body that
    // is not valid UTF-8 is logged as empty.
    log(QStringLiteral("AI SORT: Gemini HTTP error status=%1 for model %2, body=%3")
            .arg(*response.httpStatus)
            .arg(model, prefix(withoutKey(utf8OrEmpty(response.body), apiKey), errorBodyExcerptLength)),
        apiKey);
    throw AISortingError::requestFailed(AISortingProvider::google);
  }
  QString decodeError;
  const auto decoded = GeminiResponse::decode(response.body, &decodeError);
  if (!decoded) {
    log_.log(QStringLiteral("AI SORT: Failed to decode Gemini response JSON for model %1: %2").arg(model, decodeError));
    throw AISortingError::failedToParse();
  }
  const std::optional<QString> text = decoded->answerText();
  // Valid JSON without answer text counts as a parse failure, so the next model gets a turn.
  if (!text) {
    log_.log(QStringLiteral("AI SORT: Gemini response missing expected text content for model ") + model);
    throw AISortingError::failedToParse();
  }
  return *text;
}

QString AISortingManager::sendGroqRequest(const QString& model, const QList<AppInfo>& apps, PromptLanguage language,
                                          const QString& apiKey,
                                          const std::shared_ptr<AISortingCancellation>& cancellation) {
  // The leading slash makes resolved replace the whole path of the base, so a base path of /proxy
  // is dropped, unlike in sendGeminiRequest.
  const QUrl url = http_.settings().groqBaseURL.resolved(QUrl(QStringLiteral("/openai/v1/chat/completions")));
  if (!isUsableServiceURL(url)) throw AISortingError::requestFailed(AISortingProvider::groq);
  // Built per request, unlike the Gemini prompt, because one model gets the extra line asking for
  // minified JSON.
  const QString prompt = buildPrompt(apps, language, model == QLatin1String("qwen/qwen3.8-27b"));
  const QByteArray body = GroqRequestBody::forModel(model, prompt).encoded();
  log_.log(QStringLiteral("AI SORT: Sending Groq AI sorting request (model=%1, apps=%2, language=%3)")
               .arg(model)
               .arg(apps.size())
               .arg(languageName(language)));
  const AIHttpResponse response = http_.post(groqRequest(url, apiKey), body, cancellation);
  if (response.transferError) {
    log(QStringLiteral("AI SORT: Network error when calling Groq (%1): %2").arg(model, *response.transferError), apiKey);
    throw AISortingError::requestFailed(AISortingProvider::groq);
  }

  // handleGroqResponse
  if (response.httpStatus && (*response.httpStatus < 200 || *response.httpStatus > 299)) {
    log(QStringLiteral("AI SORT: Groq HTTP error status=%1 for model %2, body=%3")
            .arg(*response.httpStatus)
            .arg(model, prefix(withoutKey(utf8OrEmpty(response.body), apiKey), errorBodyExcerptLength)),
        apiKey);
    throw AISortingError::requestFailed(AISortingProvider::groq);
  }
  QString decodeError;
  const auto decoded = GroqResponse::decode(response.body, &decodeError);
  if (!decoded) {
    log_.log(QStringLiteral("AI SORT: Failed to decode Groq response JSON for model %1: %2").arg(model, decodeError));
    throw AISortingError::failedToParse();
  }
  // The choice is a pointer obtained from decoded, so it is used only while decoded is alive; the
  // content is returned by value.
  const GroqChoice* choice = decoded->firstChoice();
  if (!choice || !choice->message.content || choice->message.content->isEmpty()) {
    log_.log(QStringLiteral("AI SORT: Groq response missing expected text content for model ") + model);
    throw AISortingError::failedToParse();
  }
  // A cut answer is logged but still returned, and parseResult decides. If the text stops at
  // {"folders":[{"name":"Games" there is no closing brace, so parsing throws and the next model is
  // tried.
  if (choice->finish_reason == QLatin1String("length")) {
    log_.log(QStringLiteral("AI SORT: Groq response for model %1 was cut at the token limit").arg(model));
  }
  return *choice->message.content;
}
