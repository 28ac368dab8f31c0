// The keychain secret store: its requests start on the main thread and answer on the main queue,
// once, within a time limit on the backend's clock; on the qt backend through the real library.

#include "kit/backend.h"
#include "kit/qt_backend.h"
#include "kit/secret_store.h"
#include "kit/session_log_sink.h"
#include "kit/test_backend.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QUuid>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace {

using kit::KeychainSecretStore;
using kit::SecretReadResult;
using kit::SecretStoreStatus;

// The keychain store over a library that answers when the test says so.
class KeychainStoreTest : public ::testing::Test {
 protected:
  KeychainStoreTest() { kit::setSessionLogSink([this](const QString& line) { logged << line; }); }
  ~KeychainStoreTest() override { kit::setSessionLogSink({}); }

  struct Started {
    KeychainSecretStore::Request request;
    std::function<void(KeychainSecretStore::Answer)> finished;
    bool onMainThread = false;
  };
  KeychainSecretStore::Library library() {
    return [this](const KeychainSecretStore::Request& request, std::function<void(KeychainSecretStore::Answer)> finished) {
      started.push_back({request, std::move(finished), backend.virtualClock().isMainThread()});
    };
  }

  kit::TestBackend backend;
  QStringList logged;
  std::vector<Started> started;
};

TEST_F(KeychainStoreTest, AnUnansweredRequestTimesOutOnceAndItsLateAnswerIsDropped) {
  KeychainSecretStore store(30, library());
  QList<SecretReadResult> answers;
  store.read("com.ostrel.gemini", "google_ai_studio_api_key", [&](SecretReadResult r) { answers << r; });
  backend.virtualClock().runUntilIdle();
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].request.kind, KeychainSecretStore::Request::Kind::read);

  backend.virtualClock().advance(29.9);
  EXPECT_TRUE(answers.isEmpty());
  backend.virtualClock().advance(0.1);
  ASSERT_EQ(answers.size(), 1);
  EXPECT_EQ(answers[0].status.code, SecretStoreStatus::Code::timedOut);
  EXPECT_EQ(logged.filter("KEYCHAIN: ").join('\n'),
            "KEYCHAIN: No answer to the read of the keychain item com.ostrel.gemini / google_ai_studio_api_key "
            "within 30 s; reported as failed");

  // The library answers long after: the request it kept is still whole, and nobody hears it.
  started[0].finished({SecretStoreStatus::Code::success, "AIzaLate"});
  backend.virtualClock().advance(60);
  EXPECT_EQ(answers.size(), 1);
  EXPECT_EQ(logged.filter("KEYCHAIN: Late answer to the read").size(), 1);
  EXPECT_FALSE(logged.join('\n').contains("AIzaLate"));
}

TEST_F(KeychainStoreTest, AnswersInTimeReachTheCallerOnceAndCancelTheTimeOut) {
  KeychainSecretStore store(30, library());
  QStringList answers;
  store.write("s", "a", "secret", [&](SecretStoreStatus s) { answers << QString("write %1").arg(s.number()); });
  store.read("s", "a", [&](SecretReadResult r) { answers << QString("read %1 ").arg(r.status.number()) + r.data; });
  store.remove("s", "a", [&](SecretStoreStatus s) { answers << QString("remove %1").arg(s.number()); });
  backend.virtualClock().runUntilIdle();
  ASSERT_EQ(started.size(), 3u);
  EXPECT_EQ(started[0].request.data, "secret");
  started[0].finished({});
  started[1].finished({SecretStoreStatus::Code::success, "secret"});
  started[2].finished({SecretStoreStatus::Code::notFound, {}});
  EXPECT_TRUE(answers.isEmpty());  // reported on the main queue, not inside the library's call
  backend.virtualClock().advance(120);
  EXPECT_EQ(answers, QStringList({"write 0", "read 0 secret", "remove 1"}));
  EXPECT_TRUE(logged.filter("KEYCHAIN: ").isEmpty());
}

TEST_F(KeychainStoreTest, RequestsFromAnotherThreadStartOnTheMainThreadAndAnswerThere) {
  KeychainSecretStore store(30, library());
  std::optional<bool> answeredOnMain;
  std::thread asker([&] {
    store.read("s", "a", [&](SecretReadResult) { answeredOnMain = backend.virtualClock().isMainThread(); });
  });
  asker.join();
  EXPECT_TRUE(started.empty());
  backend.virtualClock().runUntilIdle();
  ASSERT_EQ(started.size(), 1u);
  EXPECT_TRUE(started[0].onMainThread);
  std::thread answerer([&] { started[0].finished({SecretStoreStatus::Code::notFound, {}}); });
  answerer.join();
  EXPECT_FALSE(answeredOnMain);
  backend.virtualClock().runUntilIdle();
  EXPECT_EQ(answeredOnMain, true);
}

// The real library on the Qt backend: whatever keychain this machine has (often none), the
// answer comes through the event loop without the call waiting for it, and a job the store has
// given up on still finishes and is dropped.
class RealKeychainTest : public ::testing::Test {
 protected:
  RealKeychainTest() { previous = kit::installBackend(&qt); }
  ~RealKeychainTest() override {
    kit::installBackend(previous);
    kit::setSessionLogSink({});
  }
  template <typename Done>
  static bool waitFor(Done done) {
    QDeadlineTimer deadline(20000);
    while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return done();
  }

  kit::QtBackend qt;
  kit::Backend* previous = nullptr;
};

TEST_F(RealKeychainTest, AReadAnswersThroughTheEventLoop) {
  KeychainSecretStore store(30);
  std::optional<SecretReadResult> answer;
  bool onMain = false;
  const QString account = QUuid::createUuid().toString(QUuid::WithoutBraces);
  store.read("com.ostrel.tilefold-tests", account, [&](SecretReadResult r) {
    onMain = QThread::currentThread() == QCoreApplication::instance()->thread();
    answer = r;
  });
  EXPECT_FALSE(answer);
  ASSERT_TRUE(waitFor([&] { return answer.has_value(); }));
  EXPECT_TRUE(onMain);
  EXPECT_FALSE(answer->status.ok());  // no such item, or no keychain service at all
  EXPECT_NE(answer->status.code, SecretStoreStatus::Code::timedOut);
}

TEST_F(RealKeychainTest, AJobGivenUpOnLivesUntilItAnswers) {
  QStringList logged;
  std::mutex mutex;
  kit::setSessionLogSink([&](const QString& line) {
    std::lock_guard lock(mutex);
    logged << line;
  });
  // The real job starts only after the store has given up on it.
  KeychainSecretStore::Library late = [real = KeychainSecretStore::qtKeychain()](
                                          const KeychainSecretStore::Request& request,
                                          std::function<void(KeychainSecretStore::Answer)> finished) {
    kit::mainQueue().after(0.2, [real, request, finished] { real(request, finished); });
  };
  KeychainSecretStore store(0.05, late);
  QList<SecretStoreStatus::Code> answers;
  store.remove("com.ostrel.tilefold-tests", QUuid::createUuid().toString(QUuid::WithoutBraces),
               [&](SecretStoreStatus s) { answers << s.code; });
  const auto lateAnswerLogged = [&] {
    std::lock_guard lock(mutex);
    return !logged.filter("KEYCHAIN: Late answer to the removal").isEmpty();
  };
  ASSERT_TRUE(waitFor(lateAnswerLogged));
  EXPECT_EQ(answers, QList<SecretStoreStatus::Code>{SecretStoreStatus::Code::timedOut});
}

}  // namespace
