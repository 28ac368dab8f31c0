// Property lists: the reader itself, the settings file as the user defaults read it, and a
// bundle's Info.plist as the catalogue reads it.

#include "catalogue/app_bundle.h"
#include "catalogue/app_info.h"
#include "catalogue/app_manager.h"
#include "fuzz_targets.h"
#include "kit/property_list.h"
#include "kit/test_backend.h"
#include "kit/user_defaults.h"
#include "targets/target_list.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

namespace fuzzing {

namespace {

// Runs property list bytes through three readers: the parser alone, the user defaults on a
// settings file, and the catalogue's reading of a bundle. The parser target writes back what it
// read in both formats; the settings target changes a value and then inspects the folder to see
// what became of the file; the bundle target only calls the readers and checks no result. This
// tree, with a value of each common type and non-ASCII text, is the base of the seeds for all
// three.
QVariantMap sampleTree() {
  return {
      {QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.example.Sample")},
      {QStringLiteral("CFBundleName"), QStringLiteral("Sample")},
      {QStringLiteral("CFBundleIconFile"), QStringLiteral("AppIcon")},
      {QStringLiteral("count"), qint64(-42)},
      {QStringLiteral("big"), qint64(1) << 40},
      {QStringLiteral("ratio"), 0.75},
      {QStringLiteral("on"), true},
      {QStringLiteral("blob"), QByteArray("\x00\x01\xfe\xff", 4)},
      {QStringLiteral("when"), QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC)},
      {QStringLiteral("list"), QVariantList{QStringLiteral("a"), qint64(1), QVariantMap{{QStringLiteral("k"), 2.5}}}},
      {QStringLiteral("name ü"), QStringLiteral("Grüße ✓")},
  };
}

// The same tree in XML and in binary, so mutation starts from either syntax.
QList<QByteArray> bothForms(const QVariant& root) {
  return {kit::serializePropertyList(root, kit::PropertyListFormat::Xml),
          kit::serializePropertyList(root, kit::PropertyListFormat::Binary)};
}

}  // namespace

// A list read from one format is written in both, so values that only one syntax can express still
// have to survive the other. Success is all that is required; the trees are not compared.
void run_plist(const QByteArray& input) {
  const auto root = kit::parsePropertyList(input);
  if (!root) return;
  // What the program reads it must be able to write back and read again: settings are read,
  // changed and written in turn.
  for (const auto format : {kit::PropertyListFormat::Xml, kit::PropertyListFormat::Binary}) {
    mustHold(kit::parsePropertyList(kit::serializePropertyList(*root, format)).has_value(),
             "a property list read is written in a form that reads again");
  }
}

// The second tree has an array at its root, which the parser target takes as it takes a
// dictionary.
QList<QByteArray> seeds_plist() {
  QList<QByteArray> seeds = bothForms(sampleTree());
  seeds += bothForms(QVariantList{QStringLiteral("one"), qint64(2)});
  return seeds;
}

void run_settings(const QByteArray& input) {
  // The search for a kept copy below goes through this whole folder, so a file left by an earlier
  // input could satisfy it wrongly.
  clearScratch(QStringLiteral("settings"));
  const QString path = writeScratchFile(QStringLiteral("settings/defaults.plist"), input);
  QStringList keysRead;
  {
    // Lives only in this block: the checks below look at the folder after the defaults object has
    // been destroyed.
    kit::UserDefaults defaults(QStringLiteral("com.example.fuzz"), path, &kit::mainQueue());
    const QVariantMap values = defaults.dictionaryRepresentation();
    keysRead = values.keys();
    // Every key is asked for as every type, whatever it holds, so the conversions also meet values
    // that do not fit, such as a date read as an integer.
    for (const QString& key : keysRead) {
      (void)defaults.boolValue(key);
      (void)defaults.integer(key);
      (void)defaults.doubleValue(key);
      (void)defaults.string(key);
      (void)defaults.stringArray(key);
      (void)defaults.typedInteger(key);
    }
    // The saved arrangement lives in the settings as JSON data.
    if (const auto apps = defaults.data(AppManager::appsKey)) (void)decodeAppInfos(*apps);
    if (const auto folders = defaults.data(AppManager::foldersKey)) (void)decodeFolders(*folders);
    // The change gives the defaults something to write, and both outcomes checked below depend on
    // that. The keys were collected before it, so the probe itself is not among those looked for.
    defaults.set(QStringLiteral("fuzzProbe"), qint64(1));
  }
  const auto parsed = kit::parsePropertyList(input);
  // A root that parses but is no dictionary, such as an array, counts as unreadable too, since
  // settings need keys.
  if (!parsed || parsed->metaType().id() != QMetaType::QVariantMap) {
    // A settings file that could not be read is kept aside, never written over.
    const QDir folder(QFileInfo(path).absolutePath());
    bool kept = false;
    // The copy is recognised by its content, byte for byte, and not by a particular name. The
    // settings file itself is passed over, because finding the input there would not show that a
    // copy was set aside.
    for (const QString& name : folder.entryList(QDir::Files)) {
      QFile file(folder.filePath(name));
      if (name != QFileInfo(path).fileName() && file.open(QIODevice::ReadOnly) && file.readAll() == input) kept = true;
    }
    mustHold(kept, "an unreadable settings file is kept");
    return;
  }
  // A readable one loses none of its keys when a value is added.
  const auto written = kit::readPropertyListFile(path);
  mustHold(written.has_value(), "the settings file reads back after a change");
  const QVariantMap map = written->toMap();
  // Only the presence of each key is checked, not its value.
  for (const QString& key : keysRead) mustHold(map.contains(key), "a change keeps every other stored key");
}

// Adds two plain settings and the saved arrangement, stored under the keys that the settings
// target decodes. The one app stands both among the tiles and inside the folder.
QList<QByteArray> seeds_settings() {
  QVariantMap settings = sampleTree();
  settings.insert(QStringLiteral("compactMode"), true);
  settings.insert(QStringLiteral("columns"), qint64(7));
  AppInfo app;
  app.id = QUuid::fromString(QStringLiteral("{6F1C4B0E-2D5A-4C3B-9E7F-1A2B3C4D5E6F}"));
  app.name = QStringLiteral("Mail");
  app.path = QStringLiteral("/Applications/Mail.app");
  app.bundleIdentifier = QStringLiteral("com.example.mail");
  settings.insert(AppManager::appsKey, encodeAppInfos({app}));
  Folder folder;
  folder.id = QUuid::fromString(QStringLiteral("{0A1B2C3D-4E5F-4071-8293-A4B5C6D7E8F9}"));
  folder.name = QStringLiteral("Work");
  folder.apps = {app};
  folder.createdAt = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
  settings.insert(AppManager::foldersKey, encodeFolders({folder}));
  return bothForms(settings);
}

void run_info_plist(const QByteArray& input) {
  clearScratch(QStringLiteral("bundles"));
  // The file's folder is ".../Sample.app/Contents". sizeof counts the closing null, so 10 - 1 = 9
  // characters are chopped, leaving ".../Sample.app".
  const QString bundle = QFileInfo(writeScratchFile(QStringLiteral("bundles/Sample.app/Contents/Info.plist"), input))
                             .absoluteDir()
                             .absolutePath()
                             .chopped(int(sizeof("/Contents") - 1));
  (void)readBundleInfo(bundle);
  (void)bundleIdentifierAt(bundle);
  (void)AppManager::localizedAppName(bundle, QStringLiteral("Sample"));
}

// The tree's CFBundle keys let it pass for an Info.plist; its other keys are extra entries there.
QList<QByteArray> seeds_info_plist() { return bothForms(sampleTree()); }

}  // namespace fuzzing
