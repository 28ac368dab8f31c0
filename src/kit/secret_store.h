#pragma once
// Generic-password items of the platform keychain, addressed by service and account. The
// program's only place for secrets: nothing read from here goes to a file or a log line.
// Every operation answers later, on the main queue: a keychain can take its time (an unlock
// prompt, a service that is slow to start) and the main thread never waits for it.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <functional>
#include <mutex>
#include <optional>

namespace kit {

struct SecretStoreStatus {
  enum class Code { success = 0, notFound, accessDenied, noBackend, otherError, timedOut };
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
  using ReadCompletion = std::function<void(SecretReadResult)>;
  using StatusCompletion = std::function<void(SecretStoreStatus)>;

  virtual ~SecretStore() = default;
  // Each operation returns at once and may be asked from any thread. Its completion (which may
  // be empty) runs exactly once, on the main queue, never inside the call. Operations take
  // effect in the order they were asked for.
  virtual void read(const QString& service, const QString& account, ReadCompletion completion) = 0;
  // Replaces the item's data, or adds the item when there is none.
  virtual void write(const QString& service, const QString& account, const QByteArray& data,
                     StatusCompletion completion) = 0;
  // `notFound` when there was no item.
  virtual void remove(const QString& service, const QString& account, StatusCompletion completion) = 0;
};

// Items in memory, for tests. An operation takes effect when it is asked for and answers on the
// main queue, as the keychain does; a status can be forced to play a failing keychain.
class InMemorySecretStore final : public SecretStore {
 public:
  void read(const QString& service, const QString& account, ReadCompletion completion) override;
  void write(const QString& service, const QString& account, const QByteArray& data,
             StatusCompletion completion) override;
  void remove(const QString& service, const QString& account, StatusCompletion completion) override;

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
  // One request as the keychain library receives it.
  struct Request {
    enum class Kind { read, write, remove };
    Kind kind = Kind::read;
    QString service;
    QString account;
    QByteArray data;  // for a write
  };
  struct Answer {
    SecretStoreStatus::Code code = SecretStoreStatus::Code::success;
    QByteArray data;  // for a read that succeeded
  };
  // Starts a request on the main thread. `finished` is to be called once when the library has
  // answered, perhaps never; what the request needs stays alive until then, whatever the store
  // has reported meanwhile.
  using Library = std::function<void(const Request& request, std::function<void(Answer)> finished)>;
  // QtKeychain's jobs.
  static Library qtKeychain();

  // An operation the library has not answered within `timeoutSeconds` is reported as
  // `timedOut`; the library's answer, when it comes after that, is dropped.
  explicit KeychainSecretStore(double timeoutSeconds = 30, Library library = qtKeychain());

  void read(const QString& service, const QString& account, ReadCompletion completion) override;
  void write(const QString& service, const QString& account, const QByteArray& data,
             StatusCompletion completion) override;
  void remove(const QString& service, const QString& account, StatusCompletion completion) override;

  static KeychainSecretStore& shared();

 private:
  void start(Request request, std::function<void(Answer)> completion) const;

  double timeoutSeconds_;
  Library library_;
};

}  // namespace kit
