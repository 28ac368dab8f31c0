#pragma once
// The unified log store of the current process. Linux has none: the stand-in reports that it
// cannot be opened, and callers take their failure path.

#include <QDateTime>
#include <QList>
#include <QString>

namespace kit {

struct UnifiedLogEntry {
  QDateTime date;
  QString subsystem;
  QString category;
  QString composedMessage;
  bool isLogMessage = true;  // false for activities, boundaries and signposts
};

class UnifiedLogStore {
 public:
  virtual ~UnifiedLogStore() = default;
  // Entries of the current process from `since` on whose subsystem contains `subsystem`, or
  // whose subsystem contains "com.apple.runningboard", or whose category contains "default".
  // False with `error` filled when the store cannot be opened or read.
  virtual bool readEntries(const QDateTime& since, const QString& subsystem, QList<UnifiedLogEntry>* entries,
                           QString* error) = 0;
};

class UnavailableUnifiedLogStore final : public UnifiedLogStore {
 public:
  bool readEntries(const QDateTime&, const QString&, QList<UnifiedLogEntry>*, QString* error) override {
    if (error) *error = QStringLiteral("The unified log store is not available on this system.");
    return false;
  }
};

}  // namespace kit
