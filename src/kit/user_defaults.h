#pragma once
// User defaults with the platform's semantics: one domain per property-list file, typed values
// kept apart (Boolean, integer, double, string, data, date, array, dictionary), registered
// defaults below the stored values, and readers that convert as the platform's readers do.
//
// Changes are held in memory at once and written to the file after the next turn of the main queue
// (several changes in one turn make one write), on `synchronize`, and when the object goes away.
// The file is written on a thread of its own, so that no turn of the main queue waits for the
// disk; `synchronize` waits for every write handed over before it. Given the program's pending
// writes, the end of the process hands the held changes over and waits for them too.
// A file that cannot be parsed is moved aside, kept, and reported once in the session log; the
// domain then starts empty. A file that can be neither opened nor moved aside is left in place and
// nothing is written over it in this run.

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace kit {

class MainQueue;
class PendingWrites;

class UserDefaults {
 public:
  // `filePath` empty: kept in memory only. `mainQueue` null: the backend's main queue. `writes`:
  // where the writes count as pending until they are done (none: nowhere).
  UserDefaults(QString domain, QString filePath, MainQueue* mainQueue = nullptr, PendingWrites* writes = nullptr);
  ~UserDefaults();
  UserDefaults(const UserDefaults&) = delete;
  UserDefaults& operator=(const UserDefaults&) = delete;

  const QString& domain() const { return domain_; }
  const QString& filePath() const { return filePath_; }

  // The stored value, else the registered default; invalid when neither exists.
  QVariant object(const QString& key) const;
  bool contains(const QString& key) const { return object(key).isValid(); }
  // Only the stored values, without registered defaults.
  QVariantMap dictionaryRepresentation() const;

  // The platform's own readers.
  bool boolValue(const QString& key) const;       // numbers: non-zero; strings: "YES"/"true" or a non-zero number
  qint64 integer(const QString& key) const;       // numbers (doubles truncated) and numeric strings; else 0
  double doubleValue(const QString& key) const;   // numbers and numeric strings; else 0
  std::optional<QString> string(const QString& key) const;  // strings, and numbers in their textual form
  std::optional<QByteArray> data(const QString& key) const;
  std::optional<QVariantList> array(const QString& key) const;
  std::optional<QStringList> stringArray(const QString& key) const;  // an array of strings only
  std::optional<QVariantMap> dictionary(const QString& key) const;

  // Typed reads: the value counts only when it converts exactly (7.5 is no integer, "yes" no Boolean).
  std::optional<bool> typedBool(const QString& key) const { return asBool(object(key)); }
  std::optional<qint64> typedInteger(const QString& key) const { return asInteger(object(key)); }
  std::optional<double> typedDouble(const QString& key) const { return asDouble(object(key)); }
  std::optional<QString> typedString(const QString& key) const { return asString(object(key)); }

  static std::optional<bool> asBool(const QVariant& value);
  static std::optional<qint64> asInteger(const QVariant& value);
  static std::optional<double> asDouble(const QVariant& value);
  static std::optional<QString> asString(const QVariant& value);

  // Stores a value; an invalid QVariant removes the key. Values are normalised to the eight
  // property-list types (int -> integer, float -> double, QStringList -> array, ...).
  void set(const QString& key, const QVariant& value);
  void remove(const QString& key);
  void registerDefaults(const QVariantMap& defaults);

  // Writes pending changes now and waits for earlier writes; false when the file could not be
  // written, and always while writing is disabled (a file that could be neither opened nor moved
  // aside is left as it is).
  bool synchronize();
  // Reads the file again, dropping unsaved changes.
  void reload();

  // How many times the key's stored value was set or removed, or the file read again, in this
  // run: a reader that took values earlier tells by it whether they are still current.
  quint64 changeCount(const QString& key) const;

  // Observes every change of a key (key and new value); runs on the thread that made the change.
  using ChangeHandler = std::function<void(const QString& key, const QVariant& value)>;
  void setChangeHandler(ChangeHandler handler);

  // Where an unreadable file was moved, when that happened while loading.
  const QString& quarantinedFile() const { return quarantinedFile_; }

 private:
  class Writer;
  void load();
  void scheduleWrite();
  // Hands the values to the writer when they changed since the last write, or that write failed.
  void writeIfNeeded();
  MainQueue& queue() const;

  QString domain_;
  QString filePath_;
  MainQueue* mainQueue_;
  mutable std::recursive_mutex mutex_;
  QVariantMap values_;
  QVariantMap registered_;
  bool dirty_ = false;
  bool writeScheduled_ = false;
  bool writesDisabled_ = false;
  std::shared_ptr<bool> alive_;
  PendingWrites* writes_;
  std::unique_ptr<Writer> writer_;  // made at the first write
  std::shared_ptr<const void> handOver_;  // the registration with `writes_`
  ChangeHandler changeHandler_;
  QHash<QString, quint64> changeCounts_;
  quint64 reloads_ = 0;  // counts for every key
  QString quarantinedFile_;
};

}  // namespace kit
