/*
 * Keeps the items in a hash behind a mutex. Each operation takes the lock, then lets a forced
 * status answer before the items are touched, so a forced failure leaves them unchanged.
 */
#include "ai/secret_store.h"

SecretReadResult InMemorySecretStore::read(const QString& service, const QString& account) {
  std::lock_guard lock(mutex_);
  // The forced status is not used up by a call; it stays until `failNextOperationsWith` changes or
  // clears it.
  if (forcedFailure_) return {{*forcedFailure_}, {}};
  const auto it = items_.constFind(itemKey(service, account));
  if (it == items_.constEnd()) return {{SecretStoreStatus::Code::notFound}, {}};
  return {{}, *it};
}

SecretStoreStatus InMemorySecretStore::write(const QString& service, const QString& account, const QByteArray& data) {
  std::lock_guard lock(mutex_);
  if (forcedFailure_) return {*forcedFailure_};
  items_.insert(itemKey(service, account), data);
  return {};
}

SecretStoreStatus InMemorySecretStore::remove(const QString& service, const QString& account) {
  std::lock_guard lock(mutex_);
  if (forcedFailure_) return {*forcedFailure_};
  return items_.remove(itemKey(service, account)) ? SecretStoreStatus{} : SecretStoreStatus{SecretStoreStatus::Code::notFound};
}
