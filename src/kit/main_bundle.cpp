/*
 * Builds the bundle record from values fixed at compile time plus the running application's paths,
 * and reads strings back from it.
 */
#include "kit/main_bundle.h"

#include <QCoreApplication>

#ifndef TILEFOLD_VERSION
#define TILEFOLD_VERSION "1.0"
#endif

namespace kit {

QString MainBundle::infoString(const QString& key) const {
  const QVariant v = infoDictionary.value(key);
  // The type is checked because QVariant's toString would turn a number into text: an int 1 gives
  // an empty string here.
  return v.metaType().id() == QMetaType::QString ? v.toString() : QString();
}

MainBundle MainBundle::current() {
  MainBundle b;
  b.infoDictionary = {
      {QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.marvek.ostrel.app")},
      {QStringLiteral("CFBundleName"), QStringLiteral("Tilefold")},
      {QStringLiteral("CFBundleDisplayName"), QStringLiteral("Tilefold")},
      {QStringLiteral("CFBundleShortVersionString"), QStringLiteral(TILEFOLD_VERSION)},
      {QStringLiteral("CFBundleVersion"), QStringLiteral("1")},
  };
  // Without an application object both paths stay empty.
  if (QCoreApplication::instance()) {
    b.bundlePath = QCoreApplication::applicationDirPath();
    b.executablePath = QCoreApplication::applicationFilePath();
  }
  return b;
}

}  // namespace kit
