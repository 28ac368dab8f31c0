#pragma once
// The program's own bundle: its information dictionary and identifier, and where it runs from.

#include <QString>
#include <QVariantMap>

namespace kit {

struct MainBundle {
  QVariantMap infoDictionary;
  QString bundlePath;
  // The path of the program's executable file.
  QString executablePath;

  QString bundleIdentifier() const { return infoDictionary.value(QStringLiteral("CFBundleIdentifier")).toString(); }
  // A string value of the information dictionary; empty when absent or not a string.
  QString infoString(const QString& key) const;

  // The running program's values.
  static MainBundle current();
};

}  // namespace kit
