#pragma once
// The content of a layout backup file: the pages as shown, the folders and the hidden
// applications at one moment, with the file's JSON form (pretty-printed, keys sorted, dates in
// seconds since 2001).

#include "catalogue/app_info.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QStringList>
#include <optional>

enum class LayoutBackupError { invalidVersion, readFailed, writeFailed, decodeFailed };

struct LayoutBackup {
  static constexpr qint64 currentVersion = 1;

  qint64 version = currentVersion;
  QDateTime exportDate;
  QList<QList<AppInfo>> pages;
  QList<Folder> folders;
  std::optional<QStringList> hiddenApps;

  QByteArray encoded() const;
  // Nothing when a required key is missing or any value has the wrong type. The version is
  // not checked here.
  static std::optional<LayoutBackup> decode(const QByteArray& json);
};
