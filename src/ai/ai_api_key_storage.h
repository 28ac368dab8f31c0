#pragma once
// One AI service's API key in the platform keychain: one generic-password item per provider.
// The key lives there and nowhere else; log lines name only the provider's label and a status.

#include "settings/settings_options.h"

#include <QString>
#include <functional>
#include <optional>

class LogManager;
namespace kit {
class SecretStore;
}

class AIAPIKeyStorage {
 public:
  AIAPIKeyStorage(QString service, QString account, QString label, kit::SecretStore& store, LogManager& log);

  // The two items over the platform keychain and the session log.
  static AIAPIKeyStorage& gemini();
  static AIAPIKeyStorage& groq();
  static AIAPIKeyStorage& forProvider(AISortingProvider provider);

  const QString& service() const { return service_; }
  const QString& account() const { return account_; }
  const QString& label() const { return label_; }

  // Each operation returns at once and may be asked from any thread; its completion (which may
  // be empty) runs later on the main queue. Operations take effect in the order asked for.

  // The stored key, unchanged; nothing when there is none, the keychain refuses, fails or does
  // not answer in time, or the item is not UTF-8 text.
  void loadKey(std::function<void(std::optional<QString>)> completion) const;
  // Stores the key trimmed of surrounding white space; an empty key deletes the item instead.
  // The item is replaced in place, so a failed save keeps the key stored before. True when the
  // keychain holds what was asked for.
  void saveKey(const QString& key, std::function<void(bool)> completion = {}) const;
  // Removes the item; true also when there was none.
  void deleteKey(std::function<void(bool)> completion = {}) const;

 private:
  QString service_;
  QString account_;
  QString label_;
  kit::SecretStore& store_;
  LogManager& log_;
};
