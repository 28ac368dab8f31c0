#pragma once
// Keeping a stored user-defaults value that could not be read. Such a value is ignored as a whole,
// and it is the user's only copy of what it held: it is copied aside before anything replaces it,
// and when no copy can be made the key is left alone for the rest of the run.

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <QVariant>

// Writes `value` to "<key>-rejected-<yyyyMMdd-HHmmss>.json" under the program's Application
// Support folder (a "-2", "-3", ... suffix keeps earlier copies), logs one line naming the file,
// and returns its path. Data values are written byte for byte, strings as UTF-8 text, arrays and
// dictionaries as JSON. Returns an empty string, after logging the error that stopped it, when
// nothing could be written or `value` is invalid. Main thread.
QString preserveRejectedDefaultsValue(const QString& key, const QVariant& value);

// Why a stored value is not data holding JSON text of the `expected` kind (an array or an
// object), for a log line: what else it is, or where its JSON breaks. `shapeProblem` is said when
// the JSON itself is sound but its content is not what the reader takes.
QString unreadableStoredValueReason(const QVariant& value, QJsonValue::Type expected, const QString& shapeProblem);

// One user-defaults key that holds JSON data written by the program. The reader reports a stored
// value it could not decode (of any type); that value is copied aside at once, and a writer asks
// `mayWrite` before it replaces the key. Main thread.
class RejectedDefaultsValue {
 public:
  explicit RejectedDefaultsValue(QString key) : key_(std::move(key)) {}

  const QString& key() const { return key_; }

  // Logs why `value` was not read and copies it aside. A value already handled this run (read
  // again by a later load before anything replaced it) is neither logged nor copied again. When
  // the copy fails, the key is held: `mayWrite` is false for the rest of the run.
  void reject(const QVariant& value, const QString& reason);

  // False once a rejected value could not be copied aside: writing the key would lose it.
  bool mayWrite() const { return !held_; }

 private:
  QString key_;
  QVariant handled_;
  bool held_ = false;
};
