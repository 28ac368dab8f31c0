/*
 * Finds the name to show for an application bundle in the user's language, and sorts known names
 * into categories. The main lookup tries a Cyrillic file name, then four sources in turn, and
 * finally the bundle's own unlocalized names. A source reports "nothing found" by returning the
 * fallback it was given, so a new source must do the same or it would end the search. Languages
 * are reduced to the part before the first hyphen before they are matched with folders or tables.
 */
#include "catalogue/app_manager.h"

#include "catalogue/app_bundle.h"
#include "catalogue/strings_file.h"
#include "kit/backend.h"
#include "kit/property_list.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

namespace {

// "en-GB" gives "en"; a language without a hyphen is returned whole.
QString languageCode(const QString& language) { return language.section(QLatin1Char('-'), 0, 0); }

QStringList preferredLanguages() { return kit::backend().systemInfo().preferredLanguages; }

QString firstLanguageCode() {
  const QStringList languages = preferredLanguages();
  return languages.isEmpty() ? QStringLiteral("en") : languageCode(languages.first());
}

// Values of another type give an empty string, which the caller treats as missing; without the
// check a number would be converted to text.
QString stringValue(const QVariantMap& map, const char* key) {
  const QVariant v = map.value(QLatin1String(key));
  return v.metaType().id() == QMetaType::QString ? v.toString() : QString();
}

QString fileDisplayName(const QString& path) {
  QString name = QFileInfo(path).fileName();
  if (name.endsWith(QLatin1String(".app"))) name.chop(4);
  return name;
}

}  // namespace

QString AppManager::localizedAppName(const QString& bundlePath, const QString& fallback) {
  static const QRegularExpression cyrillic(QStringLiteral("[а-яё]"));
  const QString display = fileDisplayName(bundlePath);
  // A bundle file already named in Cyrillic is taken as localized: "Заметки.app" with the fallback
  // "Notes" gives "Заметки" without reading the bundle. One lower-case Cyrillic letter is enough.
  if (display != fallback && cyrillic.match(display).hasMatch()) return display;

  for (auto source : {&AppManager::localizedNameFromResources, &AppManager::localizedNameFromStringsFile,
                      &AppManager::localizedNameFromBundle, &AppManager::storedLocalizedName}) {
    const QString name = source(bundlePath, fallback);
    // The first answer that differs from the fallback ends the search, so the order of the list is
    // the order of preference.
    if (name != fallback) return name;
  }

  // Tried last because these names are not tied to a language. The display name comes before the
  // shorter bundle name.
  if (const auto info = readBundleInfo(bundlePath)) {
    for (const char* key : {"CFBundleDisplayName", "CFBundleName"}) {
      const QString name = stringValue(*info, key);
      if (!name.isEmpty()) return name;
    }
  }
  return fallback;
}

// Looks only at the first preferred language: in the bundle's combined table, then in this
// program's own translations, then in the language's strings file.
QString AppManager::localizedNameFromResources(const QString& bundlePath, const QString& fallback) {
  const QString resources = bundlePath + QStringLiteral("/Contents/Resources");
  const QString code = firstLanguageCode();

  const QString loctable = resources + QStringLiteral("/InfoPlist.loctable");
  if (QFileInfo::exists(loctable)) {
    const auto root = kit::readPropertyListFile(loctable);
    if (root && root->metaType().id() == QMetaType::QVariantMap) {
      // The table holds one dictionary per language, keyed by its code.
      const QVariant entry = root->toMap().value(code);
      if (entry.metaType().id() == QMetaType::QVariantMap) {
        const QVariantMap table = entry.toMap();
        for (const char* key : {"CFBundleDisplayName", "CFBundleName"}) {
          const QVariant v = table.value(QLatin1String(key));
          // Returns even when the name equals the fallback; the two later steps are then skipped
          // and the caller moves on to its next source.
          if (v.metaType().id() == QMetaType::QString) return v.toString();
        }
      }
    }
  }

  if (!preferredLanguages().isEmpty()) {
    const QByteArray key = fallback.toUtf8();
    const QString translated = QCoreApplication::translate("AppName", key.constData(), "App name");
    // Qt returns the source text when it has no translation, so an equal result means none was
    // found.
    if (translated != fallback) return translated;
  }

  const QString stringsPath = resources + QLatin1Char('/') + code + QStringLiteral(".lproj/InfoPlist.strings");
  if (QFileInfo::exists(stringsPath)) {
    QFile f(stringsPath);
    if (!f.open(QIODevice::ReadOnly)) return fallback;
    const QString text = QString::fromUtf8(f.readAll());
    // Reads the text form line by line and takes the first usable line with either key, whichever
    // comes first in the file.
    for (const QString& line : text.split(QLatin1Char('\n'))) {
      if (!line.contains(QLatin1String("CFBundleDisplayName")) && !line.contains(QLatin1String("CFBundleName"))) continue;
      const QStringList parts = line.split(QLatin1Char('='));
      if (parts.size() < 2) continue;
      const QString value = parts[1].trimmed();
      // Accepts only a quoted value closed by a semicolon. For "Notes"; with its 8 characters, 5
      // are taken from position 1. The length check keeps out a lone quote and semicolon, where
      // one quote would serve as both ends.
      if (value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1String("\";")) && value.size() >= 3) {
        const QString name = value.mid(1, value.size() - 3);
        if (!name.isEmpty() && name != fallback) return name;
      }
    }
  }
  return fallback;
}

// Unlike localizedNameFromResources, goes through the preferred languages in order until one has a
// folder in the bundle.
QString AppManager::localizedNameFromStringsFile(const QString& bundlePath, const QString& fallback) {
  const QDir resources(bundlePath + QStringLiteral("/Contents/Resources"));
  if (!resources.exists()) return fallback;
  const QStringList entries = resources.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
  QString chosen;
  for (const QString& language : preferredLanguages()) {
    const QString folder = languageCode(language) + QStringLiteral(".lproj");
    if (entries.contains(folder)) {
      chosen = folder;
      break;
    }
  }
  // No preferred language has a folder, or none is set; English is the last resort. Once a folder
  // is chosen, no other is tried, even if its file lacks both keys.
  if (chosen.isEmpty()) {
    const QString first = firstLanguageCode() + QStringLiteral(".lproj");
    if (entries.contains(first)) {
      chosen = first;
    } else if (entries.contains(QStringLiteral("en.lproj"))) {
      chosen = QStringLiteral("en.lproj");
    } else {
      return fallback;
    }
  }
  // Read in-process, whatever the file's form, so a lookup never waits on another program.
  const auto strings = readStringsFile(resources.filePath(chosen + QStringLiteral("/InfoPlist.strings")));
  if (!strings) return fallback;
  for (const char* key : {"CFBundleDisplayName", "CFBundleName"}) {
    const QString name = strings->value(QLatin1String(key));
    if (!name.isEmpty()) return name;
  }
  return fallback;
}

QString AppManager::localizedNameFromBundle(const QString& bundlePath, const QString& fallback) {
  // Without a readable bundle information file or a preferred language, this source has no answer.
  if (!readBundleInfo(bundlePath) || preferredLanguages().isEmpty()) return fallback;
  const QDir resources(bundlePath + QStringLiteral("/Contents/Resources"));
  std::optional<QMap<QString, QString>> table;
  for (const QString& language : preferredLanguages() + QStringList{QStringLiteral("en")}) {
    table = readStringsFile(resources.filePath(languageCode(language) + QStringLiteral(".lproj/Localizable.strings")));
    // The first file that can be read decides, with English tried last; a table without the name
    // keys does not lead to the next language.
    if (table) break;
  }
  if (!table) return fallback;
  for (const char* key : {"CFBundleDisplayName", "CFBundleName"}) {
    const QString value = table->value(QLatin1String(key));
    // A value equal to its own key is a placeholder, not a name.
    if (!value.isEmpty() && value != QLatin1String(key)) return value;
  }
  return fallback;
}

QString AppManager::storedLocalizedName(const QString& bundlePath, const QString& fallback) {
  kit::UserDefaults& defaults = kit::standardUserDefaults();
  const QString key = QStringLiteral("AppLocalization_") + bundlePath;
  // A stored name is returned without looking at the bundle again, so it stays in force until the
  // setting is changed or removed.
  if (const auto stored = defaults.typedString(key)) return *stored;
  const QString name = localizedNameFromResources(bundlePath, fallback);
  // The fallback is not stored, so a name that becomes available later can still be found.
  if (name == fallback) return fallback;
  defaults.set(key, name);
  return name;
}

QString AppManager::categoryForAppName(const QString& name) {
  // Matched exactly, including case, so each application is listed under both its English and
  // Russian names where both are known here.
  static const QHash<QString, QString> table = {
      {QStringLiteral("Safari"), QStringLiteral("Internet")},
      {QStringLiteral("Mail"), QStringLiteral("Internet")},
      {QStringLiteral("FaceTime"), QStringLiteral("Internet")},
      {QStringLiteral("Terminal"), QStringLiteral("Utilities")},
      {QStringLiteral("System Settings"), QStringLiteral("System")},
      {QStringLiteral("Preview"), QStringLiteral("Utilities")},
      {QStringLiteral("Photos"), QStringLiteral("Creative")},
      {QStringLiteral("GarageBand"), QStringLiteral("Creative")},
      {QStringLiteral("Final Cut Pro"), QStringLiteral("Creative")},
      {QStringLiteral("Сафари"), QStringLiteral("Internet")},
      {QStringLiteral("Почта"), QStringLiteral("Internet")},
      {QStringLiteral("Терминал"), QStringLiteral("Utilities")},
      {QStringLiteral("Системные настройки"), QStringLiteral("System")},
      {QStringLiteral("Просмотр"), QStringLiteral("Utilities")},
      {QStringLiteral("Фото"), QStringLiteral("Creative")},
      {QStringLiteral("Calculator"), QStringLiteral("Utilities")},
      {QStringLiteral("Калькулятор"), QStringLiteral("Utilities")},
      {QStringLiteral("Messages"), QStringLiteral("Internet")},
      {QStringLiteral("Сообщения"), QStringLiteral("Internet")},
      {QStringLiteral("Maps"), QStringLiteral("Utilities")},
      {QStringLiteral("Карты"), QStringLiteral("Utilities")},
      {QStringLiteral("Music"), QStringLiteral("Creative")},
      {QStringLiteral("Музыка"), QStringLiteral("Creative")},
      {QStringLiteral("TV"), QStringLiteral("Creative")},
      {QStringLiteral("ТВ"), QStringLiteral("Creative")},
      {QStringLiteral("App Store"), QStringLiteral("Utilities")},
      {QStringLiteral("Finder"), QStringLiteral("Utilities")},
  };
  // An unknown name falls under Utilities, so the caller cannot tell it from a listed one.
  return table.value(name, QStringLiteral("Utilities"));
}

