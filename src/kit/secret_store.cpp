/*
 * Keeps the items in a hash behind a mutex: each operation takes effect during the call, and its
 * answer is posted to the main queue once the lock is released. While a forced failure is set,
 * operations report it and leave the items untouched.
 */
#include "kit/secret_store.h"

#include "kit/backend.h"
#include "kit/main_queue.h"

namespace kit {
namespace {

// Moves the completion and its result into the queued task, so neither depends on the caller's
// stack; an empty completion queues nothing.
template <typename Completion, typename Result>
void answerLater(Completion completion, Result result) {
  if (!completion) return;
  mainQueue().async([completion = std::move(completion), result = std::move(result)] { completion(result); });
}

}  // namespace

void InMemorySecretStore::read(const QString& service, const QString& account, ReadCompletion completion) {
  SecretReadResult result;
  {
    std::lock_guard lock(mutex_);
    if (forcedFailure_) {
      result.status = {*forcedFailure_};
    } else if (const auto it = items_.constFind(itemKey(service, account)); it == items_.constEnd()) {
      result.status = {SecretStoreStatus::Code::notFound};
    } else {
      result.data = *it;
    }
  }
  answerLater(std::move(completion), std::move(result));
}

void InMemorySecretStore::write(const QString& service, const QString& account, const QByteArray& data,
                                StatusCompletion completion) {
  // Starts out as success, so only the failure branch sets it.
  SecretStoreStatus status;
  {
    std::lock_guard lock(mutex_);
    if (forcedFailure_) {
      status = {*forcedFailure_};
    } else {
      items_.insert(itemKey(service, account), data);
    }
  }
  answerLater(std::move(completion), status);
}

void InMemorySecretStore::remove(const QString& service, const QString& account, StatusCompletion completion) {
  SecretStoreStatus status;
  {
    std::lock_guard lock(mutex_);
    if (forcedFailure_) {
      // The removal itself tells whether the key was there.
      status = {*forcedFailure_};
    } else if (!items_.remove(itemKey(service, account))) {
      status = {SecretStoreStatus::Code::notFound};
    }
  }
  answerLater(std::move(completion), status);
}

}  // namespace kit
