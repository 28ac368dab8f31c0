/*
 * Builds the JSON text sent to Gemini and Groq, and reads their replies back into records. On the
 * way out, `encoded` copies a filled record into compact JSON. On the way in, one reader per call
 * walks the reply and keeps note of a failure, and the local `finish` turns that state into either
 * the whole record or nothing. `answerText` and `firstChoice` then pick from a decoded record and
 * cope with a list that is absent or empty.
 */
#include "ai/ai_wire_formats.h"

#include "ai/ai_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using W = AISortingWireFormats;

// Builds from the inside out, parts before the content that holds them: the prompt "Hi" becomes
// {"contents":[{"parts":[{"text":"Hi"}]}]}.
QByteArray W::GeminiRequestBody::encoded() const {
  QJsonArray contentsJson;
  for (const GeminiContent& content : contents) {
    QJsonArray partsJson;
    for (const GeminiPart& part : content.parts) partsJson.append(QJsonObject{{QStringLiteral("text"), part.text}});
    contentsJson.append(QJsonObject{{QStringLiteral("parts"), partsJson}});
  }
  return QJsonDocument(QJsonObject{{QStringLiteral("contents"), contentsJson}}).toJson(QJsonDocument::Compact);
}

W::GroqRequestBody W::GroqRequestBody::forModel(const QString& model, const QString& prompt) {
  GroqRequestBody body;
  body.model = model;
  body.messages = {GroqMessage{QStringLiteral("user"), prompt}};
  body.temperature = 0.2;
  // The name must match to the letter, case included. Without a match both optionals stay empty.
  if (model == QLatin1String("openai/gpt-oss-120b")) {
    body.maxCompletionTokens = 6000;
    body.reasoningEffort = QStringLiteral("low");
  } else if (model == QLatin1String("qwen/qwen3.8-27b")) {
    body.maxCompletionTokens = 1000;
    body.reasoningEffort = QStringLiteral("none");
  }
  return body;
}

QByteArray W::GroqRequestBody::encoded() const {
  QJsonArray messagesJson;
  for (const GroqMessage& message : messages) {
    messagesJson.append(QJsonObject{{QStringLiteral("role"), message.role}, {QStringLiteral("content"), message.content}});
  }
  QJsonObject object{{QStringLiteral("model"), model},
                     {QStringLiteral("messages"), messagesJson},
                     {QStringLiteral("temperature"), temperature}};
  // An unset optional leaves its key out of the body instead of sending null. The effort "none" is
  // a set value, so it is sent as text.
  if (maxCompletionTokens) object.insert(QStringLiteral("max_completion_tokens"), *maxCompletionTokens);
  if (reasoningEffort) object.insert(QStringLiteral("reasoning_effort"), *reasoningEffort);
  return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<W::GeminiResponse> W::GeminiResponse::decode(const QByteArray& data, QString* error) {
  AIJsonReader reader;
  GeminiResponse response;
  // Captures by reference, so it sees the reader and the record as they are when called. An early
  // exit relies on the reader having recorded the failure; otherwise the partly filled record
  // would be returned. `error` is written only on failure and may be null.
  const auto finish = [&]() -> std::optional<GeminiResponse> {
    if (!reader.failed()) return response;
    if (error) *error = reader.error();
    return std::nullopt;
  };
  const auto root = reader.document(data);
  if (!root) return finish();
  const auto candidates = reader.optionalArray(*root, QStringLiteral("candidates"));
  if (candidates) {
    // Makes a present but empty list, so a reply with an empty "candidates" array stays distinct
    // from one without the key.
    response.candidates.emplace();
    for (const QJsonValue& element : *candidates) {
      const auto candidate = reader.objectElement(element, QStringLiteral("candidates"));
      if (!candidate) return finish();
      const auto content = reader.requiredObject(*candidate, QStringLiteral("content"));
      if (!content) return finish();
      const auto parts = reader.requiredArray(*content, QStringLiteral("parts"));
      if (!parts) return finish();
      GeminiResponseCandidate decoded;
      for (const QJsonValue& partValue : *parts) {
        const auto part = reader.objectElement(partValue, QStringLiteral("parts"));
        if (!part) return finish();
        // A part without text is still appended, which keeps the positions of the parts. A failure
        // recorded here does not stop the loop at once, but a later `finish` still turns it into
        // nothing.
        decoded.content.parts.append({reader.optionalString(*part, QStringLiteral("text"))});
      }
      response.candidates->append(decoded);
    }
  }
  return finish();
}

std::optional<QString> W::GeminiResponse::answerText() const {
  if (!candidates || candidates->isEmpty()) return std::nullopt;
  const auto& parts = candidates->first().content.parts;
  if (parts.isEmpty()) return std::nullopt;
  // May itself be empty: if the first part has no text and the second says "Hi", the answer is
  // nothing.
  return parts.first().text;
}

std::optional<W::GroqResponse> W::GroqResponse::decode(const QByteArray& data, QString* error) {
  AIJsonReader reader;
  GroqResponse response;
  const auto finish = [&]() -> std::optional<GroqResponse> {
    if (!reader.failed()) return response;
    if (error) *error = reader.error();
    return std::nullopt;
  };
  const auto root = reader.document(data);
  if (!root) return finish();
  const auto choices = reader.optionalArray(*root, QStringLiteral("choices"));
  if (choices) {
    response.choices.emplace();
    for (const QJsonValue& element : *choices) {
      const auto choice = reader.objectElement(element, QStringLiteral("choices"));
      if (!choice) return finish();
      const auto message = reader.requiredObject(*choice, QStringLiteral("message"));
      if (!message) return finish();
      GroqChoice decoded;
      decoded.message.content = reader.optionalString(*message, QStringLiteral("content"));
      decoded.finish_reason = reader.optionalString(*choice, QStringLiteral("finish_reason"));
      // Both strings may rightly be absent, so an empty optional proves no failure; only the
      // reader's state does.
      if (reader.failed()) return finish();
      response.choices->append(decoded);
    }
  }
  return finish();
}

// The pointer leads into this record's own list, so it holds only while the record lives and
// `choices` is unchanged. It is null when the list is absent or empty.
const W::GroqChoice* W::GroqResponse::firstChoice() const {
  if (!choices || choices->isEmpty()) return nullptr;
  return &choices->first();
}
