// The QtKeychain side of the secret store. QtKeychain's jobs are asynchronous; each operation
// here runs its job to the end in a local event loop of the calling thread, bounded by a
// timeout so that a keychain service that never answers cannot hang the caller.

#include "ai/secret_store.h"

#include <QEventLoop>
#include <QTimer>
#include <qt6keychain/keychain.h>

namespace {

SecretStoreStatus::Code codeOf(QKeychain::Error error) {
  switch (error) {
    case QKeychain::NoError: return SecretStoreStatus::Code::success;
    case QKeychain::EntryNotFound: return SecretStoreStatus::Code::notFound;
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser: return SecretStoreStatus::Code::accessDenied;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented: return SecretStoreStatus::Code::noBackend;
    default: return SecretStoreStatus::Code::otherError;
  }
}

// Runs the job; false when it did not finish within the timeout.
bool runToEnd(QKeychain::Job& job, int timeoutSeconds) {
  // A secret must never land in a plain settings file, whatever the backend can offer.
  job.setInsecureFallback(false);
  job.setAutoDelete(false);
  QEventLoop loop;
  bool finished = false;
  QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
    finished = true;
    loop.quit();
  });
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
  guard.start(timeoutSeconds * 1000);
  job.start();
  if (!finished) loop.exec();
  return finished;
}

}  // namespace

KeychainSecretStore& KeychainSecretStore::shared() {
  static KeychainSecretStore store;
  return store;
}

SecretReadResult KeychainSecretStore::read(const QString& service, const QString& account) {
  QKeychain::ReadPasswordJob job(service);
  job.setKey(account);
  if (!runToEnd(job, timeoutSeconds_)) return {{SecretStoreStatus::Code::otherError}, {}};
  const auto code = codeOf(job.error());
  if (code != SecretStoreStatus::Code::success) return {{code}, {}};
  return {{}, job.binaryData()};
}

SecretStoreStatus KeychainSecretStore::write(const QString& service, const QString& account, const QByteArray& data) {
  // Writing an item that exists replaces its data: the old key stays until the new one is in.
  QKeychain::WritePasswordJob job(service);
  job.setKey(account);
  job.setBinaryData(data);
  if (!runToEnd(job, timeoutSeconds_)) return {SecretStoreStatus::Code::otherError};
  return {codeOf(job.error())};
}

SecretStoreStatus KeychainSecretStore::remove(const QString& service, const QString& account) {
  QKeychain::DeletePasswordJob job(service);
  job.setKey(account);
  if (!runToEnd(job, timeoutSeconds_)) return {SecretStoreStatus::Code::otherError};
  return {codeOf(job.error())};
}
