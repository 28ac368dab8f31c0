/*
 * Writes a small choice of sample app bundles under a temporary root, then reads them back with
 * the property list reader, Qt's image reader and a real process. The first checks need only the
 * table; the later ones depend on the one write in the middle, with files planted before it to
 * show what it replaces and what it spares. Bundle contents are checked app by app, then the
 * translated names, then the launch log that the written executable appends to.
 */
#include "make_sample_apps/sample_apps.h"

#include "kit/property_list.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QSet>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// A file that cannot be opened reads as empty, so a missing file shows up as a failed comparison
// in the caller.
QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The byte order mark decides the encoding, and bytes without one are taken as UTF-8. The flag
// keeps the mark as a character at the start of the text, so callers search the text and do not
// compare it whole.
QString decodeStrings(const QByteArray& bytes) {
  const auto encoding = QStringConverter::encodingForData(bytes).value_or(QStringConverter::Utf8);
  return QStringDecoder(encoding, QStringDecoder::Flag::ConvertInitialBom)(bytes);
}

TEST(SampleApps, WritesReadableBundlesAndReplacesOnlyItsOwn) {
  // Every bundle in the table has its own place and identity.
  QSet<QString> paths, identifiers;
  // A set drops duplicates, so two apps sharing a path or an identifier would leave it smaller
  // than the table.
  for (const sampleapps::SampleApp& app : sampleapps::sampleApps()) {
    paths.insert(sampleapps::bundlePath(QString(), app));
    identifiers.insert(app.identifier);
  }
  EXPECT_EQ(paths.size(), sampleapps::sampleApps().size());
  EXPECT_EQ(identifiers.size(), sampleapps::sampleApps().size());

  // Writing every icon takes seconds; these cover spaces in names, all three strings encodings,
  // both plist formats and both top-level folders.
  QList<sampleapps::SampleApp> apps;
  for (const sampleapps::SampleApp& app : sampleapps::sampleApps()) {
    // The match is on the exact name, so renaming one of these apps in the table stops the test at
    // the count of four below.
    if (QStringList{"Calculator", "System Settings", "App Store", "Sketchbook"}.contains(app.name))
      apps.append(app);
  }
  ASSERT_EQ(apps.size(), 4);

  // An earlier run's Sketchbook with a file this run does not write, next to things that are not ours.
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  const QString applications = root.path() + QStringLiteral("/Applications");
  ASSERT_TRUE(QDir().mkpath(applications + QStringLiteral("/Other.app/Contents")));
  ASSERT_TRUE(QDir().mkpath(applications + QStringLiteral("/Sketchbook.app/Contents")));
  // Only the existence of these files matters, so they stay empty. One lies in a foreign bundle,
  // one lies loose in the folder, and one lies inside a bundle that this run writes again.
  for (const char* name : {"/Other.app/Contents/keep", "/notes.txt", "/Sketchbook.app/Contents/stale"}) {
    QFile file(applications + QString::fromUtf8(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }

  const sampleapps::WriteResult result = sampleapps::writeSampleApps(root.path(), apps);
  ASSERT_TRUE(result.error.isEmpty()) << result.error.toStdString();
  ASSERT_EQ(result.bundles, apps.size());
  EXPECT_TRUE(QFile::exists(applications + QStringLiteral("/Other.app/Contents/keep")));
  EXPECT_TRUE(QFile::exists(applications + QStringLiteral("/notes.txt")));
  // The bundle is replaced as a whole: merging new files into the old folder would leave this one
  // behind.
  EXPECT_FALSE(QFile::exists(applications + QStringLiteral("/Sketchbook.app/Contents/stale")));

  QSet<QByteArray> plistHeads;
  for (const sampleapps::SampleApp& app : apps) {
    SCOPED_TRACE(app.name.toStdString());
    const QString contents = sampleapps::bundlePath(root.path(), app) + QStringLiteral("/Contents");
    const QString plist = contents + QStringLiteral("/Info.plist");
    // Six bytes tell the formats apart: an XML list starts with "<?xml " and a binary one with
    // "bplist".
    plistHeads.insert(readAll(plist).left(6));
    // An unreadable list becomes an empty map, so the expectations below fail one by one with the
    // app's name in the trace.
    const QVariantMap info = kit::readPropertyListFile(plist).value_or(QVariant()).toMap();
    EXPECT_EQ(info.value(QStringLiteral("CFBundleIdentifier")).toString(), app.identifier);
    EXPECT_EQ(info.value(QStringLiteral("CFBundleName")).toString(), app.name);
    EXPECT_EQ(info.value(QStringLiteral("CFBundleDisplayName")).toString(), app.name);
    EXPECT_EQ(info.value(QStringLiteral("CFBundlePackageType")).toString(), QStringLiteral("APPL"));
    EXPECT_EQ(info.value(QStringLiteral("CFBundleShortVersionString")).toString(), app.version);

    const QString executable =
        contents + QStringLiteral("/MacOS/") + info.value(QStringLiteral("CFBundleExecutable")).toString();
    const auto executableBits = QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
    // The mask includes write permission for others, so the comparison demands that bit clear as
    // well as all three execute bits set: mode 0755 passes, 0777 and 0744 do not.
    EXPECT_EQ(QFile::permissions(executable) & (executableBits | QFile::WriteOther), executableBits);

    QImageReader icon(contents + QStringLiteral("/Resources/") +
                      info.value(QStringLiteral("CFBundleIconFile")).toString() + QStringLiteral(".icns"));
    EXPECT_EQ(icon.format(), "icns");
    QList<int> sizes;
    // The images come in the order the file stores them, hence the sort before comparing.
    for (int i = 0; i < icon.imageCount() && icon.jumpToImage(i); ++i) sizes.append(icon.read().width());
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, (QList<int>{128, 256, 512}));
  }
  // Compared as a set over all four apps: if they all used one format, only one head would be left
  // and the check would fail.
  EXPECT_EQ(plistHeads, (QSet<QByteArray>{"<?xml ", "bplist"}));

  struct StringsCase {
    const char* bundle;
    const char* language;
    const char* name;
  };
  const StringsCase stringsCases[] = {
      {"System/Applications/Calculator.app", "de", "Rechner"},
      {"System/Applications/Calculator.app", "fr", "Calculette"},
      {"System/Applications/Calculator.app", "en", "Calculator"},
      {"System/Applications/System Settings.app", "de", "Systemeinstellungen"},
      {"System/Applications/System Settings.app", "fr", "Réglages Système"},
  };
  // The accented letters in "Réglages Système" are what a wrong encoding would garble; the plain
  // names could pass in several encodings.
  for (const StringsCase& c : stringsCases) {
    SCOPED_TRACE(std::string(c.bundle) + " " + c.language);
    const QString text = decodeStrings(readAll(root.path() + u'/' + QString::fromUtf8(c.bundle) +
                                               QStringLiteral("/Contents/Resources/") + QString::fromUtf8(c.language) +
                                               QStringLiteral(".lproj/InfoPlist.strings")));
    const QString name = QString::fromUtf8(c.name);
    EXPECT_TRUE(text.contains(QStringLiteral("\"CFBundleDisplayName\" = \"%1\";").arg(name))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\"CFBundleName\" = \"%1\";").arg(name))) << text.toStdString();
  }

  // The executable appends its name and arguments to the launch log, one line a launch, and only
  // when a log is asked for; arguments are data, never shell code.
  const QString log = root.path() + QStringLiteral("/launch.log");
  const QString appStore =
      root.path() + QStringLiteral("/System/Applications/App Store.app/Contents/MacOS/App Store");
  // Two logged launches show that the second line is appended and does not overwrite the first.
  // The third runs without the variable and must leave the log at two lines.
  for (const bool logged : {true, true, false}) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Removed first because the test run's own environment may hold the variable, which would make
    // the third launch write a log too.
    environment.remove(QStringLiteral("TILEFOLD_LAUNCH_LOG"));
    if (logged) environment.insert(QStringLiteral("TILEFOLD_LAUNCH_LOG"), log);
    process.setProcessEnvironment(environment);
    // QProcess hands the arguments over without a shell, so "$HOME 'x'" arrives verbatim, and any
    // expansion would have to come from the executable itself.
    process.start(appStore, {QStringLiteral("--args"), QStringLiteral("$HOME 'x'")});
    ASSERT_TRUE(process.waitForFinished());
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
  }
  EXPECT_EQ(readAll(log), QByteArray("App Store --args $HOME 'x'\nApp Store --args $HOME 'x'\n"));
}

}  // namespace
