/*
 * Pins the JSON that AI sorting exchanges with the Gemini and Groq services, and the opening words
 * of its error messages. Request bodies are built by a factory, encoded and compared with the
 * expected JSON. Responses go the other way, from literal bytes through a static decode that
 * yields an empty optional when the input does not fit. No state passes from one test to another.
 */
#include "ai/ai_sorting_manager.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

using M = AISortingManager;

// Malformed JSON gives an empty object here, so a broken encoder shows up as failed value checks
// and not as a crash.
QJsonObject parsed(const QByteArray& json) { return QJsonDocument::fromJson(json).object(); }

TEST(AIWireFormats, GeminiBodyHoldsOnlyThePrompt) {
  // Compared byte for byte, so the compact layout counts and a further key would fail. The input
  // holds a real newline, while the raw string expects a backslash and an n.
  EXPECT_EQ(M::GeminiRequestBody::withPrompt("line 1\nline \"2\"").encoded(),
            QByteArray(R"({"contents":[{"parts":[{"text":"line 1\nline \"2\""}]}]})"));
}

TEST(AIWireFormats, GroqBodyCarriesTheModelsExtraFieldsOrNone) {
  struct Case {
    const char* model;
    // Undefined stands for a key that must be missing, because QJsonObject::value() returns it for
    // an absent key.
    QJsonValue maxTokens;
    QJsonValue effort;
  };
  const Case cases[] = {
      {"openai/gpt-oss-120b", 6000, "low"},
      {"qwen/qwen3.8-27b", 1000, "none"},
      {"some/other-model", QJsonValue::Undefined, QJsonValue::Undefined},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    const QJsonObject body = parsed(M::GroqRequestBody::forModel(c.model, "the prompt").encoded());
    EXPECT_EQ(body.value("model").toString(), c.model);
    EXPECT_EQ(body.value("temperature").toDouble(), 0.2);
    EXPECT_EQ(body.value("messages").toArray(),
              QJsonArray({QJsonObject{{"role", "user"}, {"content", "the prompt"}}}));
    EXPECT_EQ(body.value("max_completion_tokens"), c.maxTokens);
    EXPECT_EQ(body.value("reasoning_effort"), c.effort);
    // model, temperature and messages make three keys; the token limit and the effort bring it to
    // five. The count also catches a stray key that the checks above do not read.
    EXPECT_EQ(body.size(), c.maxTokens.isUndefined() ? 3 : 5);  // absent, never null
  }
}

TEST(AIWireFormats, GeminiResponseDecodingAndAnswerText) {
  struct Case {
    const char* name;
    QByteArray json;
    bool decodes;
    // Empty means that no answer was found, which differs from an answer of empty text.
    std::optional<QString> text;
  };
  // The candidate list may be empty, absent or null, but its contents are strict: one candidate
  // without content fails the whole decode, even when the first has a usable answer. Text comes
  // from the first part alone, so a "B" in the second is no fallback.
  const Case cases[] = {
      {"first part", R"({"candidates":[{"content":{"role":"model","parts":[{"text":"A"},{"text":"B"}]}}]})", true, "A"},
      {"empty candidates", R"({"candidates":[]})", true, std::nullopt},
      {"absent candidates", R"({"usageMetadata":{}})", true, std::nullopt},
      {"null candidates", R"({"candidates":null})", true, std::nullopt},
      {"first part without text", R"({"candidates":[{"content":{"parts":[{},{"text":"B"}]}}]})", true, std::nullopt},
      {"empty text", R"({"candidates":[{"content":{"parts":[{"text":""}]}}]})", true, QString("")},
      {"candidate without content",
       R"({"candidates":[{"content":{"parts":[{"text":"A"}]}},{"finishReason":"STOP"}]})", false, std::nullopt},
      {"content without parts", R"({"candidates":[{"content":{}}]})", false, std::nullopt},
      {"text of wrong type", R"({"candidates":[{"content":{"parts":[{"text":5}]}}]})", false, std::nullopt},
      {"not JSON", "<html>", false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QString error;
    const auto response = M::GeminiResponse::decode(c.json, &error);
    ASSERT_EQ(response.has_value(), c.decodes);
    if (response) {
      EXPECT_EQ(response->answerText(), c.text);
    } else {
      EXPECT_FALSE(error.isEmpty());
    }
  }
}

TEST(AIWireFormats, GroqResponseDecoding) {
  struct Case {
    const char* name;
    QByteArray json;
    bool decodes;
    std::optional<QString> content;
    std::optional<QString> finishReason;
  };
  // Absent choices still decode, while a choice without a message does not. The second choice of
  // the first case shows that finish_reason may be missing.
  const Case cases[] = {
      {"first choice", R"({"choices":[{"message":{"role":"assistant","content":"X"},"finish_reason":"length"},)"
                       R"({"message":{"content":"Y"}}],"usage":{"total_tokens":9}})",
       true, "X", "length"},
      {"null content", R"({"choices":[{"message":{"content":null}}]})", true, std::nullopt, std::nullopt},
      {"no choices", R"({})", true, std::nullopt, std::nullopt},
      {"choice without message", R"({"choices":[{"finish_reason":"stop"}]})", false, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto response = M::GroqResponse::decode(c.json);
    ASSERT_EQ(response.has_value(), c.decodes);
    if (!response) continue;
    const M::GroqChoice* choice = response->firstChoice();
    // A null pointer, meaning no choices, is folded into an empty optional, the same value that
    // null content gives.
    EXPECT_EQ(choice ? choice->message.content : std::nullopt, c.content);
    EXPECT_EQ(choice ? choice->finish_reason : std::nullopt, c.finishReason);
  }
}

TEST(AIWireFormats, AnswerObjectNeedsEveryRequiredKey) {
  struct Case {
    QByteArray json;
    bool decodes;
  };
  // Unknown keys such as "extra" are ignored, but a null list is refused like a missing one,
  // unlike the candidates of a Gemini response.
  const Case cases[] = {
      {R"({"folders":[],"unassignedAppNames":[]})", true},
      {R"({"folders":[{"name":" Games","appNames":["Chess"],"extra":1}],"unassignedAppNames":["X"]})", true},
      {R"({"folders":[]})", false},
      {R"({"folders":null,"unassignedAppNames":[]})", false},
      {R"({"folders":[{"name":"Games"}],"unassignedAppNames":[]})", false},
      {R"({"folders":[{"name":null,"appNames":[]}],"unassignedAppNames":[]})", false},
      {R"({"folders":[{"name":"A","appNames":[3]}],"unassignedAppNames":[]})", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json.toStdString());
    EXPECT_EQ(AISortingResult::decode(c.json).has_value(), c.decodes);
  }
  const auto kept = AISortingResult::decode(R"({"folders":[{"name":" Games","appNames":["Chess "]}],"unassignedAppNames":[]})");
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->folders, QList<AISortingFolderSuggestion>({{" Games", {"Chess "}}}));  // strings untouched
}

TEST(AIWireFormats, ErrorMessages) {
  struct Case {
    AISortingError error;
    // Just the beginning is compared, so the rest of a message can be reworded without touching
    // this table.
    const char* start;
  };
  const Case cases[] = {
      {AISortingError::missingAPIKey(AISortingProvider::google), "To use AI sorting, please add your Google AI Studio"},
      {AISortingError::missingAPIKey(AISortingProvider::groq), "To use AI sorting with Groq models, please add your Groq"},
      {AISortingError::requestFailed(AISortingProvider::google),
       "AI sorting request failed. Please check your internet connection, model usage limits"},
      {AISortingError::requestFailed(AISortingProvider::groq),
       "AI sorting request failed. Please check your internet connection or API key and try again. Free Groq"},
      {AISortingError::failedToParse(), "AI response could not be understood. Please try again."},
      {AISortingError::cancelled(), "AI sorting was cancelled."},
  };
  for (const Case& c : cases) EXPECT_TRUE(c.error.errorDescription().startsWith(c.start)) << c.start;
}

}  // namespace
