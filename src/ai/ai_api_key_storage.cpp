#include "ai/ai_api_key_storage.h"

#include "ai/secret_store.h"
#include "diagnostics/log_manager.h"

#include <QStringDecoder>

AIAPIKeyStorage::AIAPIKeyStorage(QString service, QString account, QString label, SecretStore& store, LogManager& log)
    : service_(std::move(service)), account_(std::move(account)), label_(std::move(label)), store_(store), log_(log) {}

AIAPIKeyStorage& AIAPIKeyStorage::gemini() {
  static AIAPIKeyStorage storage(QStringLiteral("com.ostrel.gemini"), QStringLiteral("google_ai_studio_api_key"),
                                 QStringLiteral("Gemini"), KeychainSecretStore::shared(), LogManager::shared());
  return storage;
}

AIAPIKeyStorage& AIAPIKeyStorage::groq() {
  static AIAPIKeyStorage storage(QStringLiteral("com.ostrel.groq"), QStringLiteral("groq_api_key"),
                                 QStringLiteral("Groq"), KeychainSecretStore::shared(), LogManager::shared());
  return storage;
}

AIAPIKeyStorage& AIAPIKeyStorage::forProvider(AISortingProvider provider) {
  return provider == AISortingProvider::groq ? groq() : gemini();
}

std::optional<QString> AIAPIKeyStorage::loadKey() const {
  const SecretReadResult result = store_.read(service_, account_);
  if (!result.status.ok()) return std::nullopt;
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = decoder.decode(result.data);
  if (decoder.hasError()) return std::nullopt;
  return text;
}

bool AIAPIKeyStorage::saveKey(const QString& key) const {
  const QString trimmed = key.trimmed();
  if (trimmed.isEmpty()) return deleteKey();
  const SecretStoreStatus status = store_.write(service_, account_, trimmed.toUtf8());
  if (status.ok()) {
    log_.log(QStringLiteral("AI SORT: Saved %1 API key to Keychain").arg(label_));
    return true;
  }
  log_.log(QStringLiteral("AI SORT: Failed to save %1 API key to Keychain (status=%2)").arg(label_).arg(status.number()));
  return false;
}

bool AIAPIKeyStorage::deleteKey() const {
  const SecretStoreStatus status = store_.remove(service_, account_);
  if (status.ok() || status.code == SecretStoreStatus::Code::notFound) {
    log_.log(QStringLiteral("AI SORT: Deleted %1 API key from Keychain").arg(label_));
    return true;
  }
  log_.log(QStringLiteral("AI SORT: Failed to delete %1 API key from Keychain (status=%2)").arg(label_).arg(status.number()));
  return false;
}
