/*
 * Turns the model's answer text into folder suggestions, and turns an error's kind and provider
 * into the message the user reads. Decoding is all or nothing: the first required piece that
 * cannot be read ends it, and the partly filled result is dropped. The message depends on the kind
 * first and, for two of the kinds, on the provider as well.
 */
#include "ai/ai_sorting_types.h"

#include "ai/ai_json.h"
#include "kit/localized.h"

namespace {

QString tr(const char* english, const char* comment) { return kit::localized("AISorting", english, comment); }

}  // namespace

std::optional<AISortingResult> AISortingResult::decode(const QByteArray& json) {
  AIJsonReader reader;
  const auto root = reader.document(json);
  if (!root) return std::nullopt;
  const auto folders = reader.requiredArray(*root, QStringLiteral("folders"));
  const auto unassigned = reader.requiredStringArray(*root, QStringLiteral("unassignedAppNames"));
  // This asks whether each read gave a value, not whether the list has entries.
  if (!folders || !unassigned) return std::nullopt;
  AISortingResult result;
  result.unassignedAppNames = *unassigned;
  // Names are not compared with each other here, so a folder name or an app that occurs twice
  // stays twice, in the order of the answer.
  for (const QJsonValue& element : *folders) {
    const auto object = reader.objectElement(element, QStringLiteral("folders"));
    if (!object) return std::nullopt;
    const auto name = reader.requiredString(*object, QStringLiteral("name"));
    const auto appNames = reader.requiredStringArray(*object, QStringLiteral("appNames"));
    if (!name || !appNames) return std::nullopt;
    result.folders.append({*name, *appNames});
  }
  return result;
}

QString AISortingError::errorDescription() const {
  switch (kind_) {
    case Kind::missingAPIKey:
      // An empty `provider_` compares unequal to `groq`, so it takes the Google text, as does any
      // provider other than `groq`.
      return provider_ == AISortingProvider::groq
                 ? tr("To use AI sorting with Groq models, please add your Groq API key in the AI sorting settings.",
                      "AI sorting missing Groq API key")
                 : tr("To use AI sorting, please add your Google AI Studio API key in the AI sorting settings.",
                      "AI sorting missing API key");
    case Kind::requestFailed:
      return provider_ == AISortingProvider::groq
                 ? tr("AI sorting request failed. Please check your internet connection or API key and try again. "
                      "Free Groq keys have per-minute limits, so please try again in a minute.",
                      "AI sorting Groq request failure")
                 : tr("AI sorting request failed. Please check your internet connection, model usage limits, or API "
                      "key and try again. Also, Google model can just be unavailable, please try again in a minute.",
                      "AI sorting request failure");
    case Kind::failedToParse:
      return tr("AI response could not be understood. Please try again.", "AI sorting parse failure");
    case Kind::cancelled:
      return tr("AI sorting was cancelled.", "AI sorting cancelled");
  }
  // Each of the four kinds returns inside the switch. Having no default label there lets compilers
  // warn when a new kind lacks its case.
  return {};
}
