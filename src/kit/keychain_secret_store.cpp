// The QtKeychain side of the secret store. QtKeychain's jobs are asynchronous and answer
// through the event loop of the thread that made them, so every job is made on the main thread
// and reports through a completion; nothing here waits or spins a nested event loop. A job
// lives until the library has answered, even when the store gave up on it before: deleting a
// job whose request is still pending would leave the library answering into freed memory.

#include "kit/secret_store.h"

#include "kit/backend.h"
#include "kit/main_queue.h"
#include "kit/session_log_sink.h"

#include <qt6keychain/keychain.h>

namespace kit {
namespace {

using Code = SecretStoreStatus::Code;
using Request = KeychainSecretStore::Request;
using Answer = KeychainSecretStore::Answer;

Code codeOf(QKeychain::Error error) {
  switch (error) {
    case QKeychain::NoError: return Code::success;
    case QKeychain::EntryNotFound: return Code::notFound;
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser: return Code::accessDenied;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented: return Code::noBackend;
    default: return Code::otherError;
  }
}

// Service and account name the item; neither is secret.
QString describe(const Request& request) {
  const char* verb = request.kind == Request::Kind::read    ? "read"
                     : request.kind == Request::Kind::write ? "write"
                                                            : "removal";
  return QStringLiteral("%1 of the keychain item %2 / %3").arg(QLatin1String(verb), request.service, request.account);
}

// One operation between its start and its one report.
struct Pending {
  std::function<void(Answer)> completion;  // emptied once reported
  TimerId timeout = 0;
};

}  // namespace

KeychainSecretStore::Library KeychainSecretStore::qtKeychain() {
  return [](const Request& request, std::function<void(Answer)> finished) {
    QKeychain::Job* job = nullptr;
    switch (request.kind) {
      case Request::Kind::read: job = new QKeychain::ReadPasswordJob(request.service); break;
      case Request::Kind::write: {
        auto* write = new QKeychain::WritePasswordJob(request.service);
        write->setBinaryData(request.data);
        job = write;
        break;
      }
      case Request::Kind::remove: job = new QKeychain::DeletePasswordJob(request.service); break;
    }
    job->setKey(request.account);
    // A secret must never land in a plain settings file, whatever the backend can offer.
    job->setInsecureFallback(false);
    // The library deletes the job itself once it has emitted `finished`, and only then.
    job->setAutoDelete(true);
    const bool isRead = request.kind == Request::Kind::read;
    QObject::connect(job, &QKeychain::Job::finished, job, [isRead, finished = std::move(finished)](QKeychain::Job* done) {
      Answer answer{codeOf(done->error()), {}};
      if (isRead && answer.code == Code::success) {
        answer.data = static_cast<QKeychain::ReadPasswordJob*>(done)->binaryData();
      }
      finished(std::move(answer));
    });
    job->start();
  };
}

KeychainSecretStore::KeychainSecretStore(double timeoutSeconds, Library library)
    : timeoutSeconds_(timeoutSeconds), library_(std::move(library)) {}

KeychainSecretStore& KeychainSecretStore::shared() {
  static KeychainSecretStore store;
  return store;
}

void KeychainSecretStore::start(Request request, std::function<void(Answer)> completion) const {
  // Jobs are made on the main thread whichever thread asks: its event loop is the one that
  // always runs.
  mainQueue().async([library = library_, timeout = timeoutSeconds_, request = std::move(request),
                     completion = std::move(completion)]() mutable {
    auto pending = std::make_shared<Pending>();
    pending->completion = std::move(completion);
    const QString what = describe(request);
    pending->timeout = mainQueue().after(timeout, [pending, what, timeout] {
      if (!pending->completion) return;
      reportToSessionLog(
          QStringLiteral("KEYCHAIN: No answer to the %1 within %2 s; reported as failed").arg(what).arg(timeout));
      std::exchange(pending->completion, nullptr)(Answer{Code::timedOut, {}});
    });
    library(request, [pending, what](Answer answer) {
      // Reported on the main queue, whichever thread the library answers on.
      mainQueue().async([pending, what, answer = std::move(answer)]() mutable {
        if (!pending->completion) {
          reportToSessionLog(QStringLiteral("KEYCHAIN: Late answer to the %1 ignored").arg(what));
          return;
        }
        mainQueue().cancel(pending->timeout);
        std::exchange(pending->completion, nullptr)(std::move(answer));
      });
    });
  });
}

void KeychainSecretStore::read(const QString& service, const QString& account, ReadCompletion completion) {
  start({Request::Kind::read, service, account, {}}, [completion = std::move(completion)](Answer answer) {
    if (!completion) return;
    if (answer.code != Code::success) {
      completion({{answer.code}, {}});
      return;
    }
    completion({{}, std::move(answer.data)});
  });
}

void KeychainSecretStore::write(const QString& service, const QString& account, const QByteArray& data,
                                StatusCompletion completion) {
  // Writing an item that exists replaces its data: the old key stays until the new one is in.
  start({Request::Kind::write, service, account, data}, [completion = std::move(completion)](Answer answer) {
    if (completion) completion({answer.code});
  });
}

void KeychainSecretStore::remove(const QString& service, const QString& account, StatusCompletion completion) {
  start({Request::Kind::remove, service, account, {}}, [completion = std::move(completion)](Answer answer) {
    if (completion) completion({answer.code});
  });
}

}  // namespace kit
