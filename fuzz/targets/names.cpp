// Strings files and the lookup of an application's name in the user's language.

#include "catalogue/app_manager.h"
#include "catalogue/strings_file.h"
#include "fuzz_targets.h"
#include "kit/property_list.h"
#include "targets/target_list.h"

#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

namespace fuzzing {

namespace {

// Exercises the strings file parser on raw bytes, and the name lookup on a small application
// bundle laid out in the scratch folder. For the lookup the input is split into parts, each
// non-empty part becomes one file of the bundle, and the bundle's path is then handed to the
// application manager. This sample text is shared by the seeds of both targets, as UTF-8 and as
// UTF-16.
const QString kStrings = QStringLiteral("/* Names */\n\"CFBundleDisplayName\" = \"Über ✓\";\n\"CFBundleName\" = \"Sample\";\n");

// Little-endian whatever the host, so the bytes begin with FF FE.
QByteArray utf16WithBom(const QString& text) {
  QStringEncoder encoder(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
  return encoder(text);
}

}  // namespace

void run_strings(const QByteArray& input) {
  (void)decodeTextWithBom(input);
  (void)parseStringsFile(input);
}

// Covers the same text in two encodings, a binary property list in place of text, and a line with
// escaped quotes next to one without any quotes.
QList<QByteArray> seeds_strings() {
  const QVariantMap table{{QStringLiteral("CFBundleName"), QStringLiteral("Beispiel")}};
  return {kStrings.toUtf8(), utf16WithBom(kStrings), kit::serializePropertyList(table, kit::PropertyListFormat::Binary),
          QByteArrayLiteral("\"key\" = \"a \\\"quoted\\\" \\n value\";\nplain = word;")};
}

// The input holds up to four files of one bundle: Info.plist, en.lproj/InfoPlist.strings,
// InfoPlist.loctable and en.lproj/Localizable.strings; an empty part is no file.
void run_localized_name(const QByteArray& input) {
  // The order ties each part to its file, and the seeds join their parts in the same order;
  // changing it here alters what existing inputs mean.
  static const QStringList files{QStringLiteral("Info.plist"), QStringLiteral("Resources/en.lproj/InfoPlist.strings"),
                                 QStringLiteral("Resources/InfoPlist.loctable"),
                                 QStringLiteral("Resources/en.lproj/Localizable.strings")};
  // An empty part writes nothing, so without this a file left by an earlier input would be taken
  // for part of this bundle.
  clearScratch(QStringLiteral("names"));
  const QList<QByteArray> parts = splitParts(input, int(files.size()));
  QString bundle;
  for (qsizetype i = 0; i < files.size(); ++i) {
    if (parts[i].isEmpty()) continue;
    const QString path = writeScratchFile(QStringLiteral("names/Sample.app/Contents/") + files[i], parts[i]);
    // Cuts ".../names/Sample.app/Contents/Info.plist" down to ".../names/Sample.app". Every file
    // gives the same result, so it does not matter which parts were present.
    bundle = path.left(path.indexOf(QStringLiteral("/Contents/")));
  }
  if (bundle.isEmpty()) return;
  const QString name = AppManager::localizedAppName(bundle, QStringLiteral("Sample"));
  // Tests for null, not for empty: an empty but non-null name passes.
  mustHold(!name.isNull(), "a name is always found, the fallback at least");
}

// Each seed places a name besides Info.plist in a different file: InfoPlist.strings, the loctable,
// then Localizable.strings.
QList<QByteArray> seeds_localized_name() {
  const QVariantMap info{{QStringLiteral("CFBundleName"), QStringLiteral("Sample")},
                         {QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.example.sample")}};
  const QVariantMap loctable{
      {QStringLiteral("en"), QVariantMap{{QStringLiteral("CFBundleDisplayName"), QStringLiteral("Sample Pro")}}}};
  return {joinParts({kit::serializePropertyList(info), kStrings.toUtf8(), QByteArray(), QByteArray()}),
          joinParts({kit::serializePropertyList(info), QByteArray(),
                     kit::serializePropertyList(loctable, kit::PropertyListFormat::Binary), QByteArray()}),
          joinParts({kit::serializePropertyList(info), QByteArray(), QByteArray(), utf16WithBom(kStrings)})};
}

}  // namespace fuzzing
