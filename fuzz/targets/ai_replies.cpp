// The AI services' replies, in both wire formats, the answer text inside them, and the prompt
// built from the user's application names.

#include "ai/ai_sorting_manager.h"
#include "ai/ai_sorting_types.h"
#include "ai/ai_wire_formats.h"
#include "fuzz_targets.h"
#include "targets/target_list.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace fuzzing {

namespace {

// Only AISortingError counts as a refusal; another exception type would escape and end the run.
// The name check is for null, so an empty but non-null name passes.
void parseAnswer(const QString& answer) {
  try {
    const AISortingResult result = AISortingManager::parseResult(answer);
    for (const auto& folder : result.folders) mustHold(!folder.name.isNull(), "every suggested folder has a name");
  } catch (const AISortingError&) {
    // The user reads that the answer could not be understood.
  }
}

// Prose before the JSON, a name padded with spaces, an app listed twice and an ".app" suffix take
// the seed beyond the plainest answer.
const QByteArray kAnswer = QByteArrayLiteral(
    "Here you go:\n{\"folders\":[{\"name\":\"Games\",\"appNames\":[\"Chess\",\"Solitaire\"]},"
    "{\"name\":\" Work \",\"appNames\":[\"Mail\",\"App Store\",\"Mail\"]}],\"unassignedAppNames\":[\"Notes.app\"]}");

}  // namespace

// The same bytes are tried in three ways, none excluding the others: as each wire format and then
// as bare answer text. The last lets the engine reach the answer parser without first having to
// build a valid envelope.
void run_ai_reply(const QByteArray& input) {
  using Formats = AISortingWireFormats;
  if (const auto gemini = Formats::GeminiResponse::decode(input)) {
    if (const auto text = gemini->answerText()) parseAnswer(*text);
  }
  if (const auto groq = Formats::GroqResponse::decode(input)) {
    // The choice pointer is tested before its content, so a reply without a first choice is passed
    // over.
    if (const auto* choice = groq->firstChoice(); choice && choice->message.content) parseAnswer(*choice->message.content);
  }
  // Bytes that are not valid UTF-8 become replacement characters here, so the parser still gets a
  // well-formed string.
  parseAnswer(QString::fromUtf8(input));
}

QList<QByteArray> seeds_ai_reply() {
  const QString answer = QString::fromUtf8(kAnswer);
  const QJsonObject gemini{
      {QStringLiteral("candidates"),
       QJsonArray{QJsonObject{
           {QStringLiteral("content"),
            QJsonObject{{QStringLiteral("parts"), QJsonArray{QJsonObject{{QStringLiteral("text"), answer}}}}}}}}}};
  const QJsonObject groq{
      {QStringLiteral("choices"),
       QJsonArray{QJsonObject{{QStringLiteral("message"), QJsonObject{{QStringLiteral("role"), QStringLiteral("assistant")},
                                                                      {QStringLiteral("content"), answer}}},
                              {QStringLiteral("finish_reason"), QStringLiteral("stop")}}}}};
  // One seed for each path through run_ai_reply: the answer wrapped in either envelope, and the
  // answer alone.
  return {QJsonDocument(gemini).toJson(QJsonDocument::Compact), QJsonDocument(groq).toJson(QJsonDocument::Compact),
          kAnswer};
}

// The input is the application names, one part each.
void run_ai_prompt(const QByteArray& input) {
  QList<AppInfo> apps;
  // At most 64 names are taken; with more, the 64th holds the rest, separators included. Shorter
  // inputs are padded with empty parts, which the loop skips.
  for (const QByteArray& part : splitParts(input, 64)) {
    if (part.isEmpty()) continue;
    AppInfo app;
    app.name = QString::fromUtf8(part);
    apps << app;
    (void)AISortingManager::normalizedNameKey(app.name);
  }
  // Each input builds four prompts, two languages by two layouts. An empty input leaves the list
  // of apps empty, and even then the prompt must have text.
  for (const auto language : {AISortingManager::PromptLanguage::english, AISortingManager::PromptLanguage::ukrainian}) {
    for (const bool minified : {false, true}) {
      const QString prompt = AISortingManager::buildPrompt(apps, language, minified);
      mustHold(!prompt.isEmpty(), "a prompt is always built");
    }
  }
}

QList<QByteArray> seeds_ai_prompt() {
  return {joinParts({"Mail", "Safari.app", "  App Store ", "Schach", "Калькулятор", "com.apple.AppStore"})};
}

}  // namespace fuzzing
