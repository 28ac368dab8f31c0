/*
 * Sends real HTTP requests from the sorting manager to the loopback server and checks what is
 * sent, how the manager falls back from one model to the next, and what it logs. A test stores a
 * key, sets the server's handler and calls run(), which starts the sorting and drives the virtual
 * clock until the outcome has arrived. The server's requests and the log lines pile up over a
 * test, so tests with several runs clear the lines or count requests from a remembered number.
 * Keys must be saved before run(), as a missing one ends the run before anything is sent.
 */
#include "ai/ai_api_key_storage.h"
#include "ai/ai_http_client.h"
#include "ai/ai_sorting_cancellation.h"
#include "ai/ai_sorting_manager.h"
#include "diagnostics/log_manager.h"
#include "kit/secret_store.h"
#include "kit/test_backend.h"
#include "local_http_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkRequest>
#include <gtest/gtest.h>

namespace {

// The text a model would write, which the two helpers below wrap in each service's own reply
// format. Its app names are those of the fixture's two apps.
const QByteArray goodAnswerJson = R"({"folders":[{"name":"Browsers","appNames":["Safari"]}],"unassignedAppNames":["Notes"]})";

// The answer travels as a string inside the reply, so its quotes are escaped here and the manager
// has to decode JSON twice: first the reply, then the text in it.
QByteArray geminiAnswer(const QString& text) {
  return QJsonDocument(QJsonObject{{"candidates", QJsonArray{QJsonObject{
                                                     {"content", QJsonObject{{"parts", QJsonArray{QJsonObject{{"text", text}}}}}}}}}})
      .toJson(QJsonDocument::Compact);
}

// A finishReason of "length" marks an answer that was cut at the token limit.
QByteArray groqAnswer(const QString& content, const QString& finishReason = "stop") {
  return QJsonDocument(QJsonObject{{"choices", QJsonArray{QJsonObject{{"message", QJsonObject{{"content", content}}},
                                                                      {"finish_reason", finishReason}}}}})
      .toJson(QJsonDocument::Compact);
}

class AISortingRequestsTest : public ::testing::Test {
 protected:
  AISortingRequestsTest() {
    // One base URL ends in a slash and the other does not; the request paths checked below show
    // that both forms join correctly.
    http.setSettings({server.baseUrl(), QUrl(server.baseUrl().toString(QUrl::StripTrailingSlash))});
    AppInfo safari;
    safari.id = QUuid::createUuid();
    safari.name = "Safari";
    AppInfo notes = safari;
    notes.id = QUuid::createUuid();
    notes.name = "Notes";
    apps = {safari, notes};
  }

  QStringList aiLines() const {
    QStringList out;
    for (const QString& line : lines) {
      const qsizetype at = line.indexOf(QLatin1String("AI SORT: "));
      if (at >= 0) out << line.mid(at);
    }
    return out;
  }

  // The run's result, or the error it ended with ("cancelled" for the task's cancellation), as
  // the main queue receives it.
  std::variant<AISortingResult, AISortingError, QString> run(AISortingModelPreference model,
                                                            std::shared_ptr<AISortingCancellation> cancel = nullptr) {
    std::optional<AISortingOutcome> received;
    // The callback writes to a local variable, so the clock has to run until idle before this
    // method returns.
    manager.suggestFolders(apps, model, std::move(cancel), [&](AISortingOutcome o) { received = std::move(o); });
    backend.virtualClock().runUntilIdle();
    // Kept apart from a cancellation, so a callback that never came shows up under its own text.
    if (!received) return QString("no outcome");
    if (received->result) return *received->result;
    if (received->error) return *received->error;
    return QString(received->cancelled ? "cancelled" : "empty outcome");
  }

  // Stores the key and waits for the keychain's answer.
  void save(const AIAPIKeyStorage& storage, const QString& key) {
    storage.saveKey(key);
    backend.virtualClock().runUntilIdle();
  }

  kit::TestBackend backend;
  QStringList lines;
  // The sink appends to lines, which is therefore declared first. The keys need store and log, and
  // the manager needs the keys, http and log, so this order of members has to stay.
  LogManager log{backend.notificationCenter(), backend.mainBundle(), 1, [this](const QString& l) { lines << l; }};
  kit::InMemorySecretStore store;
  AIAPIKeyStorage geminiKey{"com.ostrel.gemini", "google_ai_studio_api_key", "Gemini", store, log};
  AIAPIKeyStorage groqKey{"com.ostrel.groq", "groq_api_key", "Groq", store, log};
  LocalHttpServer server;
  AIHttpClient http;
  // The program's localisation is English and the user's list is empty, which fixes the prompt's
  // language. The Gemini test relies on that when it compares whole request bodies.
  AISortingManager manager{geminiKey, groqKey, http, log, {[] { return QStringList{"en"}; }, [] { return QStringList(); }}};
  QList<AppInfo> apps;
};

TEST_F(AISortingRequestsTest, GroqBodiesPerModelAndFallbackToTheSecond) {
  save(groqKey, "gsk_test");
  server.setHandler([](const RecordedRequest& r) {
    // The model's name is part of a Groq body, so the handler can tell the two requests apart by
    // it: the first model is refused with 429 and the second answers.
    return r.body.contains("gpt-oss") ? CannedResponse{429, R"({"error":"rate limited"})"} : CannedResponse{200, groqAnswer(goodAnswerJson)};
  });
  const auto outcome = run(AISortingModelPreference::groqGPTOSS120B);
  ASSERT_TRUE(std::holds_alternative<AISortingResult>(outcome));
  EXPECT_EQ(std::get<AISortingResult>(outcome).unassignedAppNames, QStringList({"Notes"}));

  ASSERT_EQ(server.requests().size(), 2);
  struct Expected {
    const char* model;
    int maxTokens;
    const char* effort;
    bool minified;
  };
  // In the order the requests must arrive. Only the second model is asked for minified JSON, and
  // it also has the smaller token limit.
  const Expected expected[] = {{"openai/gpt-oss-120b", 6000, "low", false}, {"qwen/qwen3.8-27b", 1000, "none", true}};
  for (int i = 0; i < 2; ++i) {
    const RecordedRequest& r = server.requests()[i];
    SCOPED_TRACE(expected[i].model);
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, "/openai/v1/chat/completions");
    EXPECT_EQ(r.headers.value("authorization"), "Bearer gsk_test");
    EXPECT_EQ(r.headers.value("content-type"), "application/json");
    const QJsonObject body = QJsonDocument::fromJson(r.body).object();
    EXPECT_EQ(body.value("model").toString(), expected[i].model);
    EXPECT_EQ(body.value("max_completion_tokens").toInt(), expected[i].maxTokens);
    EXPECT_EQ(body.value("reasoning_effort").toString(), expected[i].effort);
    // Exact comparison works because 0.2 is written to JSON and read back as the same double.
    EXPECT_EQ(body.value("temperature").toDouble(), 0.2);
    const QString prompt = body.value("messages").toArray().first().toObject().value("content").toString();
    EXPECT_EQ(prompt.contains("Output minified JSON on a single line"), expected[i].minified);
    EXPECT_TRUE(prompt.endsWith("Apps (names only):\n- Safari\n- Notes"));
  }
  EXPECT_TRUE(aiLines().contains("AI SORT: Groq HTTP error status=429 for model openai/gpt-oss-120b, body={\"error\":\"rate limited\"}"));
  // The answer names one folder, Browsers; normalisation adds Games and Utilities, which makes
  // three. Notes is the one unassigned app.
  EXPECT_EQ(aiLines().last(), QString::fromUtf8("AI SORT: Parsed result \u2013 folders=3, unassigned=1 using model qwen/qwen3.8-27b"));
}

TEST_F(AISortingRequestsTest, GeminiTriesEveryModelInOrderThenReportsRequestFailed) {
  save(geminiKey, "AIzaTest");
  // Drops anything logged while the key was saved, because the complete list of lines is compared
  // at the end.
  lines.clear();
  server.setHandler([](const RecordedRequest&) { return CannedResponse{500, "overloaded"}; });
  const auto outcome = run(AISortingModelPreference::geminiProLatest);
  const AISortingError failed = AISortingError::requestFailed(AISortingProvider::google);
  ASSERT_TRUE(std::holds_alternative<AISortingError>(outcome));
  EXPECT_EQ(std::get<AISortingError>(outcome), failed);

  QStringList paths;
  for (const RecordedRequest& r : server.requests()) {
    paths << QString::fromUtf8(r.path);
    EXPECT_EQ(r.headers.value("x-goog-api-key"), "AIzaTest");
    // The body is the same for all three models, since Gemini takes the model from the path.
    EXPECT_EQ(r.body, AISortingManager::GeminiRequestBody::withPrompt(
                          AISortingManager::buildPrompt(apps, AISortingManager::PromptLanguage::english, false))
                          .encoded());
  }
  EXPECT_EQ(paths, QStringList({"/v1beta/models/gemini-pro-latest:generateContent",
                                "/v1beta/models/gemini-flash-lite-latest:generateContent",
                                "/v1beta/models/gemini-flash-latest:generateContent"}));
  // Three lines for each of three models and one closing line, ten in all. The "trying next
  // fallback" line is expected after the last model too.
  QStringList expected;
  for (const char* model : {"gemini-pro-latest", "gemini-flash-lite-latest", "gemini-flash-latest"}) {
    expected << QString("AI SORT: Sending Gemini AI sorting request (model=%1, apps=2, language=English)").arg(model)
             << QString("AI SORT: Gemini HTTP error status=500 for model %1, body=overloaded").arg(model)
             << QString("AI SORT: Model %1 failed, trying next fallback (error=%2)").arg(model, failed.errorDescription());
  }
  expected << "AI SORT: All Gemini models failed; last error=" + failed.errorDescription();
  EXPECT_EQ(aiLines(), expected);
}

TEST_F(AISortingRequestsTest, MissingOrEmptyKeySendsNothing) {
  struct Case {
    AISortingModelPreference model;
    std::optional<QByteArray> stored;
    AISortingProvider provider;
    const char* line;
  };
  // An empty stored key counts as missing, just like no key at all. No Groq key is ever saved in
  // this test.
  const Case cases[] = {
      {AISortingModelPreference::geminiFlashLatest, std::nullopt, AISortingProvider::google, "AI SORT: Missing Google API key"},
      {AISortingModelPreference::geminiFlashLatest, QByteArray(""), AISortingProvider::google, "AI SORT: Missing Google API key"},
      {AISortingModelPreference::groqQwen3_27B, std::nullopt, AISortingProvider::groq, "AI SORT: Missing Groq API key"},
  };
  for (const Case& c : cases) {
    lines.clear();
    // Clears what an earlier case stored, so the result does not depend on the order of the cases.
    store.remove("com.ostrel.gemini", "google_ai_studio_api_key", {});
    // Written straight to the store instead of through saveKey(), so the manager meets an empty
    // value that is really there.
    if (c.stored) store.write("com.ostrel.gemini", "google_ai_studio_api_key", *c.stored, {});
    const auto outcome = run(c.model);
    ASSERT_TRUE(std::holds_alternative<AISortingError>(outcome));
    EXPECT_EQ(std::get<AISortingError>(outcome), AISortingError::missingAPIKey(c.provider));
    // Comparing the whole list also shows that no "Sending" line was logged before the key was
    // found missing.
    EXPECT_EQ(aiLines(), QStringList({c.line}));
  }
  EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(AISortingRequestsTest, KeyEchoedByTheServiceNeverReachesTheLog) {
  const QString key = "AIzaSecret-0123456789";
  save(geminiKey, key);
  // The key comes back in two ways: in an error body, which gets logged, and in the text of a good
  // answer ahead of the JSON. The second must still parse, as the prose before the first brace is
  // skipped.
  server.setHandler([&](const RecordedRequest& r) {
    if (r.path.contains("gemini-flash-lite-latest")) return CannedResponse{401, "API key " + key.toUtf8() + " is not valid"};
    return CannedResponse{200, geminiAnswer("your key " + key + " and " + goodAnswerJson)};
  });
  const auto outcome = run(AISortingModelPreference::geminiFlashLiteLatest);
  EXPECT_TRUE(std::holds_alternative<AISortingResult>(outcome));
  EXPECT_EQ(server.requests().size(), 2);
  // Both the log's own record and the lines given to the sink are searched, since the key could
  // reach either.
  EXPECT_FALSE(log.getAllLogs().contains(key));
  EXPECT_FALSE(lines.join('\n').contains(key));
  // Only the key is replaced; the rest of the body stays readable.
  EXPECT_TRUE(aiLines().contains("AI SORT: Gemini HTTP error status=401 for model gemini-flash-lite-latest, body=API key [redacted] is not valid"));
}

TEST_F(AISortingRequestsTest, UnusableAnswersMoveOnToTheNextModel) {
  save(geminiKey, "k");
  int calls = 0;
  server.setHandler([&](const RecordedRequest&) {
    // The handler answers by call number: the first model gets a valid reply whose text holds no
    // JSON, the next one a fenced answer that parses.
    ++calls;
    if (calls == 1) return CannedResponse{200, geminiAnswer("Sorry, no JSON today.")};
    return CannedResponse{200, geminiAnswer("```json\n" + goodAnswerJson + "\n```")};
  });
  const auto outcome = run(AISortingModelPreference::geminiFlashLatest);
  ASSERT_TRUE(std::holds_alternative<AISortingResult>(outcome));
  EXPECT_TRUE(aiLines().contains("AI SORT: Gemini (gemini-flash-latest) raw text prefix: Sorry, no JSON today."));
  EXPECT_TRUE(aiLines().contains("AI SORT: Model gemini-flash-latest failed, trying next fallback (error=" +
                                 AISortingError::failedToParse().errorDescription() + ")"));

  // Groq: an empty content is missing text; an answer cut at the limit is still used.
  save(groqKey, "g");
  lines.clear();
  server.setHandler([](const RecordedRequest& r) {
    if (r.body.contains("gpt-oss")) return CannedResponse{200, groqAnswer("")};
    // The finish reason says the answer was cut, but its JSON is whole, so it is used and the cut
    // is only logged.
    return CannedResponse{200, groqAnswer(goodAnswerJson, "length")};
  });
  EXPECT_TRUE(std::holds_alternative<AISortingResult>(run(AISortingModelPreference::groqGPTOSS120B)));
  EXPECT_TRUE(aiLines().contains("AI SORT: Groq response missing expected text content for model openai/gpt-oss-120b"));
  EXPECT_TRUE(aiLines().contains("AI SORT: Groq response for model qwen/qwen3.8-27b was cut at the token limit"));

  // Every model failing, the last by parsing, still ends as a request failure.
  lines.clear();
  server.setHandler([](const RecordedRequest&) { return CannedResponse{200, groqAnswer("no braces")}; });
  const auto failed = run(AISortingModelPreference::groqQwen3_27B);
  ASSERT_TRUE(std::holds_alternative<AISortingError>(failed));
  // The parse failure of the last model is not what the caller sees; the run reports the
  // provider's request as failed.
  EXPECT_EQ(std::get<AISortingError>(failed), AISortingError::requestFailed(AISortingProvider::groq));
}

TEST_F(AISortingRequestsTest, AReplyPastTheSizeCapIsAbandonedAndTheNextModelAsked) {
  save(geminiKey, "AIzaCapTest");
  // A usable answer padded inside its text to exactly the cap; one byte more is one too many,
  // whether the service announced its length or not.
  const QByteArray plain = geminiAnswer(goodAnswerJson);
  // A space needs no escaping in JSON and takes one byte, so adding the cap minus the plain size
  // lands exactly on the cap. A plain reply of 200 bytes, for example, gets the cap minus 200
  // spaces.
  const QByteArray atCap = geminiAnswer(goodAnswerJson + QString(AIHttpClient::kMaxReplyBytes - plain.size(), u' '));
  ASSERT_EQ(atCap.size(), AIHttpClient::kMaxReplyBytes);
  // The extra byte is a space after the JSON, which is still valid there, so nothing but the
  // length can make this reply unusable.
  const QByteArray overCap = atCap + ' ';
  // Without an announced length the client can learn the size only by counting what arrives, so
  // that path has its own case. The last case shows that the cap holds for error statuses as well.
  const struct {
    const char* name;
    CannedResponse first;
    bool abandoned;
  } cases[] = {
      {"exactly the cap", {200, atCap}, false},
      {"past the cap, length announced", {200, overCap}, true},
      {"past the cap, no length announced", {200, overCap, false}, true},
      {"an error page past the cap", {500, overCap, false}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Requests add up over the cases, so each case counts from here.
    const qsizetype before = server.requests().size();
    server.setHandler([&](const RecordedRequest&) {
      // The server records a request before it calls the handler, so the first request of this
      // case sees before + 1 and gets the long reply. Later ones get the plain answer.
      return server.requests().size() == before + 1 ? c.first : CannedResponse{200, plain};
    });
    lines.clear();
    const auto outcome = run(AISortingModelPreference::geminiFlashLiteLatest);
    ASSERT_TRUE(std::holds_alternative<AISortingResult>(outcome));
    EXPECT_EQ(std::get<AISortingResult>(outcome).unassignedAppNames, QStringList({"Notes"}));
    // An abandoned reply costs a second request, to the next model; a reply at the cap is used at
    // once.
    EXPECT_EQ(server.requests().size() - before, c.abandoned ? 2 : 1);
    // Compared with the flag rather than just expected, so the case at the cap also proves that
    // the line is absent.
    EXPECT_EQ(aiLines().contains(QString("AI SORT: Network error when calling Gemini (gemini-flash-lite-latest): "
                                         "the reply is longer than %1 bytes and was abandoned")
                                     .arg(AIHttpClient::kMaxReplyBytes)),
              c.abandoned)
        << aiLines().join('\n').left(2000).toStdString();
  }
}

TEST_F(AISortingRequestsTest, CancelledRunSendsNoFurtherRequest) {
  save(geminiKey, "k");
  save(groqKey, "g");
  for (AISortingModelPreference model : {AISortingModelPreference::geminiFlashLiteLatest, AISortingModelPreference::groqGPTOSS120B}) {
    const qsizetype before = server.requests().size();
    auto cancel = AISortingCancellation::make();
    server.setHandler([&](const RecordedRequest&) {
      // Cancels while the first request is still waiting for its answer. The 500 that follows
      // would otherwise send the manager on to the next model.
      cancel->cancel();
      return CannedResponse{500, "late"};
    });
    lines.clear();
    // run() gets its own copy of the shared pointer, so the handler can still use this one.
    const auto outcome = run(model, cancel);
    ASSERT_TRUE(std::holds_alternative<QString>(outcome));
    EXPECT_EQ(server.requests().size(), before + 1);
    // A cancelled run must not be logged as one in which the models failed.
    EXPECT_FALSE(aiLines().join('\n').contains("models failed"));
  }
}

TEST_F(AISortingRequestsTest, RunDeliversItsOutcomeOnTheMainQueue) {
  save(groqKey, "g");
  server.setHandler([](const RecordedRequest&) { return CannedResponse{200, groqAnswer(goodAnswerJson)}; });
  std::optional<AISortingOutcome> received;
  // Called directly instead of through run(), which would drive the clock at once and hide the
  // state between start and outcome.
  manager.suggestFolders(apps, AISortingModelPreference::groqQwen3_27B, nullptr, [&](AISortingOutcome o) { received = o; });
  // The callback must not run inside suggestFolders() itself.
  EXPECT_FALSE(received);
  EXPECT_TRUE(server.requests().isEmpty());  // the key comes from the keychain first, later
  backend.virtualClock().runUntilIdle();
  ASSERT_TRUE(received && received->result);
  EXPECT_FALSE(received->error || received->cancelled);
}

TEST_F(AISortingRequestsTest, RequestsCarryTheirTimeOutsAndRefuseKeysInTheClear) {
  // Transfer time-outs are in milliseconds, so Gemini gets one minute and Groq two. The requests
  // are only built here, not sent.
  EXPECT_EQ(AISortingManager::geminiRequest(QUrl("https://x/"), "k").transferTimeout(), 60000);
  EXPECT_EQ(AISortingManager::groqRequest(QUrl("https://x/"), "k").transferTimeout(), 120000);

  save(geminiKey, "k");
  // Plain HTTP to another host is refused, although the loopback server of the other tests is
  // reached by plain HTTP as well.
  http.setSettings({QUrl("http://example.invalid/"), QUrl("http://example.invalid")});
  lines.clear();
  const auto outcome = run(AISortingModelPreference::geminiFlashLiteLatest);
  ASSERT_TRUE(std::holds_alternative<AISortingError>(outcome));
  // The refusal is the first line logged after the clear, so no "Sending" line comes before it.
  EXPECT_EQ(aiLines().first(), "AI SORT: Invalid Gemini API URL for path v1beta/models/gemini-flash-lite-latest:generateContent");
  // The host name differs from the server's, so this only confirms that nothing fell back to the
  // earlier address; the logged line above is what shows the refusal.
  EXPECT_TRUE(server.requests().isEmpty());
}

}  // namespace
