#pragma once
// Generic-password items of the platform keychain, addressed by service and account. The
// program's only place for secrets: nothing read from here goes to a file or a log line.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <mutex>
#include <optional>

struct SecretStoreStatus {
  enum class Code { success = 0, notFound, accessDenied, noBackend, otherError };
  Code code = Code::success;

  bool ok() const { return code == Code::success; }
  // The code as a signed number, the only detail of a failure that the log carries.
  int number() const { return static_cast<int>(code); }
};

struct SecretReadResult {
  SecretStoreStatus status;
  QByteArray data;  // the item's bytes when the status is success
};

class SecretStore {
 public:
  virtual ~SecretStore() = default;
  // Synchronous; callable from any thread.
  virtual SecretReadResult read(const QString& service, const QString& account) = 0;
  // Replaces the item's data, or adds the item when there is none.
  virtual SecretStoreStatus write(const QString& service, const QString& account, const QByteArray& data) = 0;
  // `notFound` when there was no item.
  virtual SecretStoreStatus remove(const QString& service, const QString& account) = 0;
};

// Items in memory, for tests; a status can be forced to play a failing keychain.
class InMemorySecretStore final : public SecretStore {
 public:
  SecretReadResult read(const QString& service, const QString& account) override;
  SecretStoreStatus write(const QString& service, const QString& account, const QByteArray& data) override;
  SecretStoreStatus remove(const QString& service, const QString& account) override;

  void failNextOperationsWith(std::optional<SecretStoreStatus::Code> code) {
    std::lock_guard lock(mutex_);
    forcedFailure_ = code;
  }
  int itemCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(items_.size());
  }

 private:
  static QString itemKey(const QString& service, const QString& account) { return service + QChar(0) + account; }
  mutable std::mutex mutex_;
  QHash<QString, QByteArray> items_;
  std::optional<SecretStoreStatus::Code> forcedFailure_;
};

// The platform keychain through QtKeychain: the Secret Service on Linux. Where no keychain
// service runs, every operation reports its error honestly, and nothing falls back to a file.
class KeychainSecretStore final : public SecretStore {
 public:
  // The longest wait for the keychain service (seconds) before an operation gives up.
  explicit KeychainSecretStore(int timeoutSeconds = 30) : timeoutSeconds_(timeoutSeconds) {}
  SecretReadResult read(const QString& service, const QString& account) override;
  SecretStoreStatus write(const QString& service, const QString& account, const QByteArray& data) override;
  SecretStoreStatus remove(const QString& service, const QString& account) override;

  static KeychainSecretStore& shared();

 private:
  int timeoutSeconds_;
};
