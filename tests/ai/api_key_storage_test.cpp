/*
 * Checks how AIAPIKeyStorage saves, loads and deletes a key, using an in-memory store and a
 * virtual clock. The helpers start one operation, check that no answer came inside the call, run
 * the clock until idle and return the answer. Log lines gathered along the way show what was
 * reported and that keys stay out of it.
 */
#include "ai/ai_api_key_storage.h"
#include "diagnostics/log_manager.h"
#include "kit/secret_store.h"
#include "kit/test_backend.h"

#include <gtest/gtest.h>

namespace {

class APIKeyStorageTest : public ::testing::Test {
 protected:
  QStringList aiLines() const {
    QStringList out;
    for (const QString& line : lines) {
      // Cuts off whatever the logger puts before the marker, so the expected lines hold the
      // message alone; lines without the marker are dropped.
      const qsizetype at = line.indexOf(QLatin1String("AI SORT: "));
      if (at >= 0) out << line.mid(at);
    }
    return out;
  }

  // Each operation waits for the keychain's answer, which never comes inside the call.
  std::optional<QString> load() {
    // The outer optional tells whether the callback ran, the inner one whether there is a key. The
    // return value merges the two, so the expectation before it is what catches a callback that
    // never came.
    std::optional<std::optional<QString>> answer;
    gemini.loadKey([&](std::optional<QString> key) { answer = std::move(key); });
    EXPECT_FALSE(answer.has_value());
    backend.virtualClock().runUntilIdle();
    EXPECT_TRUE(answer.has_value());
    return answer.value_or(std::nullopt);
  }
  bool save(const QString& key) { return finish([&](auto done) { gemini.saveKey(key, done); }); }
  bool remove() { return finish([&](auto done) { gemini.deleteKey(done); }); }
  bool finish(const std::function<void(std::function<void(bool)>)>& operation) {
    std::optional<bool> answer;
    operation([&](bool ok) { answer = ok; });
    EXPECT_FALSE(answer.has_value());
    backend.virtualClock().runUntilIdle();
    EXPECT_TRUE(answer.has_value());
    return answer.value_or(false);
  }
  // Writes to the store directly under the same names as `gemini`, bypassing the trimming done on
  // save.
  void putItem(const QByteArray& data) {
    store.write("com.ostrel.gemini", "google_ai_studio_api_key", data, {});
    backend.virtualClock().runUntilIdle();
  }

  kit::TestBackend backend;
  QStringList lines;
  // `lines` is declared before the log because the log's sink appends to it, and so it also
  // outlives the log.
  LogManager log{backend.notificationCenter(), backend.mainBundle(), 1, [this](const QString& l) { lines << l; }};
  kit::InMemorySecretStore store;
  AIAPIKeyStorage gemini{"com.ostrel.gemini", "google_ai_studio_api_key", "Gemini", store, log};
};

TEST_F(APIKeyStorageTest, SavesTrimmedKeyReplacesItAndNeverLogsIt) {
  EXPECT_TRUE(save(" AIzaFirstKey\n"));
  EXPECT_EQ(load(), QString("AIzaFirstKey"));
  EXPECT_TRUE(save("AIzaSecondKey"));
  EXPECT_EQ(load(), QString("AIzaSecondKey"));
  EXPECT_EQ(store.itemCount(), 1);
  EXPECT_EQ(aiLines(), QStringList({"AI SORT: Saved Gemini API key to Keychain", "AI SORT: Saved Gemini API key to Keychain"}));
  // Both keys begin with "AIza", so one search covers them.
  EXPECT_FALSE(log.getAllLogs().contains("AIza"));
}

TEST_F(APIKeyStorageTest, BlankKeyDeletesTheItem) {
  for (const char* blank : {"", "   ", " \n\t"}) {
    ASSERT_TRUE(save("key"));
    // Drops the line of the preparing save, leaving only what the blank save logs: a deletion.
    lines.clear();
    EXPECT_TRUE(save(blank));
    EXPECT_EQ(load(), std::nullopt);
    EXPECT_EQ(aiLines(), QStringList({"AI SORT: Deleted Gemini API key from Keychain"}));
  }
  lines.clear();
  EXPECT_TRUE(remove());  // nothing to delete: still reported as deleted
  EXPECT_EQ(aiLines(), QStringList({"AI SORT: Deleted Gemini API key from Keychain"}));
}

TEST_F(APIKeyStorageTest, FailedSaveKeepsThePreviousKeyAndSaysSo) {
  ASSERT_TRUE(save("old-key"));
  lines.clear();
  store.failNextOperationsWith(kit::SecretStoreStatus::Code::accessDenied);
  EXPECT_FALSE(save("new-key"));
  EXPECT_FALSE(remove());
  EXPECT_EQ(load(), std::nullopt);  // a refusing keychain reads as no key
  store.failNextOperationsWith(std::nullopt);
  EXPECT_EQ(load(), QString("old-key"));
  // Three operations were refused but only two lines appear: the failed load logs nothing under
  // this marker.
  EXPECT_EQ(aiLines(), QStringList({"AI SORT: Failed to save Gemini API key to Keychain (status=2)",
                                    "AI SORT: Failed to delete Gemini API key from Keychain (status=2)"}));
  EXPECT_FALSE(log.getAllLogs().contains("new-key"));
}

TEST_F(APIKeyStorageTest, ItemThatIsNotUtf8ReadsAsNoKey) {
  // The byte 0xff never occurs in valid UTF-8.
  putItem(QByteArray("\xff\xfe", 2));
  EXPECT_EQ(load(), std::nullopt);
  putItem(" untrimmed ");
  EXPECT_EQ(load(), QString(" untrimmed "));  // reading takes the item as it is
}

TEST_F(APIKeyStorageTest, OperationsAskedTogetherTakeEffectInOrder) {
  QStringList answers;
  // All four are asked before the clock runs; "load first" proves that the first load saw the save
  // but not yet the deletion asked after it.
  gemini.saveKey("first", [&](bool ok) { answers << QString("save first %1").arg(ok); });
  gemini.loadKey([&](std::optional<QString> key) { answers << "load " + key.value_or("none"); });
  gemini.deleteKey([&](bool ok) { answers << QString("delete %1").arg(ok); });
  gemini.loadKey([&](std::optional<QString> key) { answers << "load " + key.value_or("none"); });
  EXPECT_TRUE(answers.isEmpty());
  backend.virtualClock().runUntilIdle();
  EXPECT_EQ(answers, QStringList({"save first 1", "load first", "delete 1", "load none"}));
}

}  // namespace
