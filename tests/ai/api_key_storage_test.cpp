#include "ai/ai_api_key_storage.h"
#include "ai/secret_store.h"
#include "diagnostics/log_manager.h"
#include "kit/test_backend.h"

#include <gtest/gtest.h>

namespace {

class APIKeyStorageTest : public ::testing::Test {
 protected:
  QStringList aiLines() const {
    QStringList out;
    for (const QString& line : lines) {
      const qsizetype at = line.indexOf(QLatin1String("AI SORT: "));
      if (at >= 0) out << line.mid(at);
    }
    return out;
  }

  kit::TestBackend backend;
  QStringList lines;
  LogManager log{backend.notificationCenter(), backend.mainBundle(), 1, [this](const QString& l) { lines << l; }};
  InMemorySecretStore store;
  AIAPIKeyStorage gemini{"com.ostrel.gemini", "google_ai_studio_api_key", "Gemini", store, log};
};

TEST_F(APIKeyStorageTest, SavesTrimmedKeyReplacesItAndNeverLogsIt) {
  EXPECT_TRUE(gemini.saveKey(" AIzaFirstKey\n"));
  EXPECT_EQ(gemini.loadKey(), QString("AIzaFirstKey"));
  EXPECT_TRUE(gemini.saveKey("AIzaSecondKey"));
  EXPECT_EQ(gemini.loadKey(), QString("AIzaSecondKey"));
  EXPECT_EQ(store.itemCount(), 1);
  EXPECT_EQ(aiLines(), QStringList({"AI SORT: Saved Gemini API key to Keychain", "AI SORT: Saved Gemini API key to Keychain"}));
  EXPECT_FALSE(log.getAllLogs().contains("AIza"));
}

TEST_F(APIKeyStorageTest, BlankKeyDeletesTheItem) {
  for (const char* blank : {"", "   ", " \n\t"}) {
    ASSERT_TRUE(gemini.saveKey("key"));
    lines.clear();
    EXPECT_TRUE(gemini.saveKey(blank));
    EXPECT_EQ(gemini.loadKey(), std::nullopt);
    EXPECT_EQ(aiLines(), QStringList({"AI SORT: Deleted Gemini API key from Keychain"}));
  }
  lines.clear();
  EXPECT_TRUE(gemini.deleteKey());  // nothing to delete: still reported as deleted
  EXPECT_EQ(aiLines(), QStringList({"AI SORT: Deleted Gemini API key from Keychain"}));
}

TEST_F(APIKeyStorageTest, FailedSaveKeepsThePreviousKeyAndSaysSo) {
  ASSERT_TRUE(gemini.saveKey("old-key"));
  lines.clear();
  store.failNextOperationsWith(SecretStoreStatus::Code::accessDenied);
  EXPECT_FALSE(gemini.saveKey("new-key"));
  EXPECT_FALSE(gemini.deleteKey());
  EXPECT_EQ(gemini.loadKey(), std::nullopt);  // a refusing keychain reads as no key
  store.failNextOperationsWith(std::nullopt);
  EXPECT_EQ(gemini.loadKey(), QString("old-key"));
  EXPECT_EQ(aiLines(), QStringList({"AI SORT: Failed to save Gemini API key to Keychain (status=2)",
                                    "AI SORT: Failed to delete Gemini API key from Keychain (status=2)"}));
  EXPECT_FALSE(log.getAllLogs().contains("new-key"));
}

TEST_F(APIKeyStorageTest, ItemThatIsNotUtf8ReadsAsNoKey) {
  store.write("com.ostrel.gemini", "google_ai_studio_api_key", QByteArray("\xff\xfe", 2));
  EXPECT_EQ(gemini.loadKey(), std::nullopt);
  store.write("com.ostrel.gemini", "google_ai_studio_api_key", " untrimmed ");
  EXPECT_EQ(gemini.loadKey(), QString(" untrimmed "));  // reading takes the item as it is
}

}  // namespace
