/*
 * Turns requests for a provider's key into reads, writes and removals in a secret store, addressed
 * by service and account. The provider picks one of two process-wide instances over the same store
 * and log. Text is stored as UTF-8 and checked when read back, saving hands over to deleting when
 * trimming leaves nothing, and the store's status reaches the caller as a plain bool or optional.
 */
#include "ai/ai_api_key_storage.h"

#include "diagnostics/log_manager.h"
#include "kit/secret_store.h"

#include <QStringDecoder>

// The store and the log are held by reference, and pending callbacks keep the log's address, so
// both must outlive the operations asked for here.
AIAPIKeyStorage::AIAPIKeyStorage(QString service, QString account, QString label, kit::SecretStore& store, LogManager& log)
    : service_(std::move(service)), account_(std::move(account)), label_(std::move(label)), store_(store), log_(log) {}

AIAPIKeyStorage& AIAPIKeyStorage::gemini() {
  // Service and account together find the stored item: changing either would leave keys saved
  // earlier out of reach.
  static AIAPIKeyStorage storage(QStringLiteral("com.ostrel.gemini"), QStringLiteral("google_ai_studio_api_key"),
                                 QStringLiteral("Gemini"), kit::KeychainSecretStore::shared(), LogManager::shared());
  return storage;
}

AIAPIKeyStorage& AIAPIKeyStorage::groq() {
  static AIAPIKeyStorage storage(QStringLiteral("com.ostrel.groq"), QStringLiteral("groq_api_key"),
                                 QStringLiteral("Groq"), kit::KeychainSecretStore::shared(), LogManager::shared());
  return storage;
}

AIAPIKeyStorage& AIAPIKeyStorage::forProvider(AISortingProvider provider) {
  // Any provider other than groq gets Gemini's item, so a new enum value needs its own case here.
  return provider == AISortingProvider::groq ? groq() : gemini();
}

void AIAPIKeyStorage::loadKey(std::function<void(std::optional<QString>)> completion) const {
  store_.read(service_, account_, [completion = std::move(completion)](const kit::SecretReadResult& result) {
    if (!completion) return;
    if (!result.status.ok()) {
      completion(std::nullopt);
      return;
    }
    // Stateless makes a sequence cut off at the end of the data an error, rather than something
    // kept for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoding happens in the conversion to QString. With `auto` here, hasError() would be
    // asked before anything was decoded.
    QString text = decoder.decode(result.data);
    if (decoder.hasError()) {
      completion(std::nullopt);
      return;
    }
    completion(std::move(text));
  });
}

// The completions carry the label and the log, not the storage object itself.
void AIAPIKeyStorage::saveKey(const QString& key, std::function<void(bool)> completion) const {
  const QString trimmed = key.trimmed();
  if (trimmed.isEmpty()) {
    // The removal logs its own outcome and answers the completion, which is moved away here, so
    // nothing may follow but the return.
    deleteKey(std::move(completion));
    return;
  }
  store_.write(service_, account_, trimmed.toUtf8(),
               [label = label_, log = &log_, completion = std::move(completion)](kit::SecretStoreStatus status) {
                 if (status.ok()) {
                   log->log(QStringLiteral("AI SORT: Saved %1 API key to Keychain").arg(label));
                 } else {
                   log->log(QStringLiteral("AI SORT: Failed to save %1 API key to Keychain (status=%2)")
                                .arg(label)
                                .arg(status.number()));
                 }
                 if (completion) completion(status.ok());
               });
}

void AIAPIKeyStorage::deleteKey(std::function<void(bool)> completion) const {
  store_.remove(service_, account_,
                [label = label_, log = &log_, completion = std::move(completion)](kit::SecretStoreStatus status) {
                  // A missing item already is the state asked for, so it is also logged as
                  // deleted.
                  const bool deleted = status.ok() || status.code == kit::SecretStoreStatus::Code::notFound;
                  if (deleted) {
                    log->log(QStringLiteral("AI SORT: Deleted %1 API key from Keychain").arg(label));
                  } else {
                    log->log(QStringLiteral("AI SORT: Failed to delete %1 API key from Keychain (status=%2)")
                                 .arg(label)
                                 .arg(status.number()));
                  }
                  if (completion) completion(deleted);
                });
}
