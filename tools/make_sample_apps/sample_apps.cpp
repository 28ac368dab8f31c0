/*
 * Writes sample application bundles and sample desktop entries from two fixed tables. For each
 * bundle, writeSampleApps() has writeBundle() clear the old folder and then write the Info.plist,
 * the icon, the launch script and the localised names. writeSampleEntries() makes the desktop
 * counterpart: a program, an icon and then the .desktop file that names both. The two share
 * launchScript(), so starting either kind leaves the same sort of line in the launch log. Both
 * stop at the first error and report how many items were complete by then.
 */
#include "make_sample_apps/sample_apps.h"

#include "kit/property_list.h"
#include "make_sample_apps/app_icon.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringEncoder>
#include <QVariantMap>
#include <iterator>

namespace sampleapps {
namespace {

// These strings are set during start-up and copied into the table on the first call of
// sampleApps(), so that call must not come from another file's static initialiser.
const QString kSystem = QStringLiteral("System/Applications");
const QString kUtilities = QStringLiteral("System/Applications/Utilities");
const QString kThirdParty = QStringLiteral("Applications");

constexpr auto kUtf8 = StringsEncoding::Utf8;
constexpr auto kUtf16Le = StringsEncoding::Utf16LittleEndianWithBom;
constexpr auto kUtf16Be = StringsEncoding::Utf16BigEndianWithBom;

SampleApp app(const QString& folder, const char* name, const char* identifier, const char* executable,
              const char* iconFile, const char* version, const char* glyph,
              QList<Localisation> localisations = {}) {
  // The names and glyphs in the table are narrow literals with characters outside ASCII, such as
  // "Réglages Système", hence fromUtf8 for the text fields.
  return SampleApp{folder,
                   QString::fromUtf8(name),
                   QString::fromUtf8(identifier),
                   QString::fromUtf8(executable),
                   QString::fromUtf8(iconFile),
                   QString::fromUtf8(version),
                   QString::fromUtf8(glyph),
                   std::move(localisations)};
}

Localisation loc(const char* language, const char* name, StringsEncoding encoding) {
  return Localisation{QString::fromUtf8(language), QString::fromUtf8(name), encoding};
}

// Single-quoted for POSIX sh.
QString shellQuoted(const QString& text) {
  // A single quote cannot be escaped inside single quotes, so each one closes the string, adds an
  // escaped quote and opens it again: It's becomes 'It'\''s'.
  QString quoted = text;
  quoted.replace(u'\'', QStringLiteral("'\\''"));
  return u'\'' + quoted + u'\'';
}

QString stringsQuoted(const QString& text) {
  QString quoted = text;
  // Backslashes go first. In the other order, the backslash put before a quote would itself be
  // doubled and the quote would end the string early. As written, a"b becomes "a\"b".
  quoted.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
  return u'"' + quoted + u'"';
}

bool writeFile(const QString& path, const QByteArray& bytes, QString* error) {
  QSaveFile file(path);
  // Comparing the written length catches a short write as well as the -1 of a failed one.
  // Returning before commit() discards the temporary file.
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
    return false;
  }
  return true;
}

// Removes what is at `path`: a symbolic link itself (never its target), a file, or a folder tree.
bool removeExisting(const QString& path, QString* error) {
  // QFileInfo follows links in isFile() and isDir(), so isSymLink() has to be asked too, and
  // before isDir(): a link to a folder would otherwise reach removeRecursively(). It also catches
  // a link whose target is gone.
  const QFileInfo info(path);
  // Stays true when there is nothing at the path, so a first run counts as success.
  bool removed = true;
  if (info.isSymLink() || info.isFile())
    removed = QFile::remove(path);
  else if (info.isDir())
    removed = QDir(path).removeRecursively();
  if (!removed) *error = QStringLiteral("cannot remove the old bundle %1").arg(path);
  return removed;
}

// One argument of a desktop entry's Exec: double-quoted with the four reserved characters
// escaped, then escaped again as a key file string, with '%' doubled so it is no field code.
QString execQuoted(const QString& text) {
  QString quoted;
  for (const QChar c : text) {
    // First layer, the quoting of the Exec argument: a$b becomes "a\$b" once the outer quotes are
    // added.
    if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') quoted += u'\\';
    quoted += c;
  }
  quoted = u'"' + quoted + u'"';
  // Second layer, which must come after the first because it also doubles the backslashes added
  // there: "a\$b" turns into "a\\$b", and a single backslash in the text ends up as four.
  quoted.replace(u'\\', QStringLiteral("\\\\"));
  quoted.replace(u'%', QStringLiteral("%%"));
  return quoted;
}

QByteArray launchScript(const SampleApp& app) {
  // Only app.name is read, so a caller may leave the other fields empty. With TILEFOLD_LAUNCH_LOG
  // unset or empty the script does nothing; otherwise it appends one line, the name followed by
  // the arguments, such as "Text Pad --sample". The name goes through printf's %s and is therefore
  // not taken as a format. arg() replaces %1 and leaves that %s alone, since it is not a numbered
  // marker.
  const QString script = QStringLiteral(
                             "#!/bin/sh\n"
                             "# Sample application written by make_sample_apps: records its launch, then exits.\n"
                             "if [ -n \"${TILEFOLD_LAUNCH_LOG:-}\" ]; then\n"
                             "  line=%1\n"
                             "  for arg in \"$@\"; do\n"
                             "    line=\"$line $arg\"\n"
                             "  done\n"
                             "  printf '%s\\n' \"$line\" >> \"$TILEFOLD_LAUNCH_LOG\"\n"
                             "fi\n"
                             "exit 0\n")
                             .arg(shellQuoted(app.name));
  return script.toUtf8();
}

QByteArray infoPlistStrings(const Localisation& localisation) {
  // The single arg() fills both places of %1, so the two keys carry the same quoted name.
  const QString text = QStringLiteral(
                           "/* Localized versions of Info.plist keys */\n"
                           "\n"
                           "\"CFBundleDisplayName\" = %1;\n"
                           "\"CFBundleName\" = %1;\n")
                           .arg(stringsQuoted(localisation.name));
  switch (localisation.encoding) {
    case StringsEncoding::Utf8:
      return text.toUtf8();
    case StringsEncoding::Utf16LittleEndianWithBom:
      // An encoder with a named byte order writes no byte order mark unless WriteBom asks for it,
      // and the enum value promises one.
      return QStringEncoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom).encode(text);
    case StringsEncoding::Utf16BigEndianWithBom:
      return QStringEncoder(QStringConverter::Utf16BE, QStringConverter::Flag::WriteBom).encode(text);
  }
  // Reached only by a value outside the enum; the cases above cover its three members.
  return {};
}

bool writeBundle(const QString& root, const SampleApp& app, kit::PropertyListFormat plistFormat,
                 QString* error) {
  const QString bundle = bundlePath(root, app);
  // Clearing the whole bundle first keeps leftovers out of the new one, for example an lproj
  // folder for a language that the table no longer lists. If a later step fails, the old bundle is
  // already gone and a partial new one remains.
  if (!removeExisting(bundle, error)) return false;

  const QString contents = bundle + QStringLiteral("/Contents");
  const QString macos = contents + QStringLiteral("/MacOS");
  const QString resources = contents + QStringLiteral("/Resources");
  // Contents needs no call of its own, because mkpath() creates missing parents. The writes below
  // depend on these folders, since QSaveFile does not create any.
  if (!QDir().mkpath(macos) || !QDir().mkpath(resources)) {
    *error = QStringLiteral("cannot create %1").arg(contents);
    return false;
  }

  const QVariantMap info{
      {QStringLiteral("CFBundleIdentifier"), app.identifier},
      {QStringLiteral("CFBundleName"), app.name},
      {QStringLiteral("CFBundleDisplayName"), app.name},
      {QStringLiteral("CFBundleExecutable"), app.executable},
      {QStringLiteral("CFBundleIconFile"), app.iconFile},
      {QStringLiteral("CFBundlePackageType"), QStringLiteral("APPL")},
      {QStringLiteral("CFBundleShortVersionString"), app.version},
  };
  // Kept apart from the caller's error so that the message can name the bundle as well as the
  // cause.
  QString plistError;
  if (!kit::writePropertyListFile(contents + QStringLiteral("/Info.plist"), info, plistFormat, &plistError)) {
    *error = QStringLiteral("cannot write the Info.plist of %1: %2").arg(bundle, plistError);
    return false;
  }

  // Drawn once at the largest size; smooth downscaling looks as good and halves the drawing time.
  const QImage largest = renderAppIcon(app.name, app.glyph, kIcnsSizes[std::size(kIcnsSizes) - 1]);
  QList<QImage> icons;
  // The last value of kIcnsSizes must stay the largest: 512 is used as drawn, while 256 and 128
  // are scaled down from it. Another order would scale some images up.
  for (const int size : kIcnsSizes)
    icons.append(size == largest.width() ? largest
                                         : largest.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
  const QByteArray icns = encodeIcns(icons);
  // encodeIcns() reports failure only through an empty result, so the message is made here.
  if (icns.isEmpty()) {
    *error = QStringLiteral("cannot encode the icon of %1").arg(bundle);
    return false;
  }
  // The Info.plist holds iconFile without the extension, and the file on disk adds it: "AppIcon"
  // refers to AppIcon.icns.
  if (!writeFile(resources + u'/' + app.iconFile + QStringLiteral(".icns"), icns, error)) return false;

  const QString executable = macos + u'/' + app.executable;
  if (!writeFile(executable, launchScript(app), error)) return false;
  const auto mode0755 = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser |
                        QFile::WriteUser | QFile::ExeUser | QFile::ReadGroup | QFile::ExeGroup |
                        QFile::ReadOther | QFile::ExeOther;
  // A newly written file has no execute permission. This has to follow writeFile(), because
  // commit() is what puts the file at this path.
  if (!QFile::setPermissions(executable, mode0755)) {
    *error = QStringLiteral("cannot make %1 executable").arg(executable);
    return false;
  }

  // An application without localisations gets no lproj folder; "de" gives
  // Resources/de.lproj/InfoPlist.strings.
  for (const Localisation& localisation : app.localisations) {
    const QString lproj = resources + u'/' + localisation.language + QStringLiteral(".lproj");
    if (!QDir().mkpath(lproj)) {
      *error = QStringLiteral("cannot create %1").arg(lproj);
      return false;
    }
    if (!writeFile(lproj + QStringLiteral("/InfoPlist.strings"), infoPlistStrings(localisation), error))
      return false;
  }
  return true;
}

}  // namespace

const QList<SampleApp>& sampleApps() {
  // Order matters here: writeSampleApps() picks the Info.plist format by position, so a row
  // inserted in the middle switches the format of the rows after it. The localised rows use all
  // three encodings, and Calculator alone has one of each. The list is built once, on the first
  // call, and the returned reference stays valid until the program ends.
  static const QList<SampleApp> apps{
      app(kSystem, "Safari", "com.apple.Safari", "Safari", "AppIcon", "17.4", "✦"),
      app(kSystem, "Mail", "com.apple.mail", "Mail", "ApplicationIcon", "16.0", "✉"),
      app(kSystem, "Notes", "com.apple.Notes", "Notes", "AppIcon", "4.11", "✎", {loc("de", "Notizen", kUtf8)}),
      app(kSystem, "Calendar", "com.apple.iCal", "Calendar", "App", "14.0", "17",
          {loc("de", "Kalender", kUtf16Le)}),
      app(kSystem, "Reminders", "com.apple.reminders", "Reminders", "AppIcon", "7.0", "✓"),
      app(kSystem, "Messages", "com.apple.MobileSMS", "Messages", "AppIcon", "14.0", "❝"),
      app(kSystem, "FaceTime", "com.apple.FaceTime", "FaceTime", "AppIcon", "5.0", "▶"),
      app(kSystem, "Maps", "com.apple.Maps", "Maps", "AppIcon", "3.0", "➤"),
      app(kSystem, "Photos", "com.apple.Photos", "Photos", "AppIcon", "9.0", "✿"),
      app(kSystem, "Music", "com.apple.Music", "Music", "AppIcon", "1.4", "♫"),
      app(kSystem, "Podcasts", "com.apple.podcasts", "Podcasts", "AppIcon", "1.1", "◎"),
      app(kSystem, "TV", "com.apple.TV", "TV", "AppIcon", "1.4", "tv"),
      app(kSystem, "News", "com.apple.news", "News", "AppIcon", "9.4", "N"),
      app(kSystem, "Stocks", "com.apple.stocks", "Stocks", "AppIcon", "7.0", "↗"),
      app(kSystem, "Weather", "com.apple.weather", "Weather", "AppIcon", "4.4", "☀"),
      app(kSystem, "Clock", "com.apple.clock", "Clock", "AppIcon", "1.4", "◷"),
      app(kSystem, "Calculator", "com.apple.calculator", "Calculator", "AppIcon", "10.16", "±",
          {loc("en", "Calculator", kUtf16Be), loc("de", "Rechner", kUtf16Le), loc("fr", "Calculette", kUtf8)}),
      app(kSystem, "Contacts", "com.apple.AddressBook", "Contacts", "AppIcon", "14.0", "☺"),
      app(kSystem, "Preview", "com.apple.Preview", "Preview", "AppIcon", "11.0", "◐"),
      app(kSystem, "TextEdit", "com.apple.TextEdit", "TextEdit", "Edit", "1.19", "Aa"),
      app(kSystem, "App Store", "com.apple.AppStore", "App Store", "AppIcon", "3.0", "A"),
      app(kSystem, "System Settings", "com.apple.systempreferences", "System Settings", "AppIcon", "15.0", "⚙",
          {loc("de", "Systemeinstellungen", kUtf16Be), loc("fr", "Réglages Système", kUtf8)}),
      app(kSystem, "Books", "com.apple.iBooksX", "Books", "AppIcon", "6.4", "B"),
      app(kSystem, "Freeform", "com.apple.freeform", "Freeform", "AppIcon", "3.0", "∿"),
      app(kSystem, "Home", "com.apple.Home", "Home", "AppIcon", "8.0", "⌂"),
      app(kSystem, "Shortcuts", "com.apple.shortcuts", "Shortcuts", "AppIcon", "7.0", "◆"),
      app(kSystem, "Chess", "com.apple.Chess", "Chess", "Chess", "3.18", "♞"),
      app(kSystem, "Dictionary", "com.apple.Dictionary", "Dictionary", "Dictionary", "2.3", "D"),
      app(kSystem, "Font Book", "com.apple.FontBook", "Font Book", "appicon", "11.0", "Ff"),
      app(kSystem, "Image Capture", "com.apple.Image_Capture", "Image Capture", "AppIcon", "8.0", "▣"),
      app(kSystem, "Photo Booth", "com.apple.PhotoBooth", "Photo Booth", "AppIcon", "13.1", "☻",
          {loc("en", "Photo Booth", kUtf8)}),
      app(kSystem, "Stickies", "com.apple.Stickies", "Stickies", "Stickies", "10.2", "▤"),

      app(kUtilities, "Terminal", "com.apple.Terminal", "Terminal", "Terminal", "2.14", ">_"),
      app(kUtilities, "Activity Monitor", "com.apple.ActivityMonitor", "Activity Monitor", "ActivityMonitor",
          "10.14", "▂▄▆"),
      app(kUtilities, "Disk Utility", "com.apple.DiskUtility", "Disk Utility", "AppIcon", "22.0", "⊚"),
      app(kUtilities, "Console", "com.apple.Console", "Console", "AppIcon", "1.1", "⚠"),
      app(kUtilities, "Screenshot", "com.apple.screenshot.launcher", "Screenshot", "AppIcon", "1.0", "✂"),
      app(kUtilities, "Keychain Access", "com.apple.keychainaccess", "Keychain Access", "AppIcon", "11.0", "⚷"),

      app(kThirdParty, "Sketchbook", "org.sketchbook.Sketchbook", "sketchbook", "Sketchbook", "3.2.1", "✏"),
      app(kThirdParty, "Firefly Browser", "net.fireflybrowser.desktop", "firefly", "firefly", "126.0.1", "✺"),
      app(kThirdParty, "Code Studio", "dev.codestudio.CodeStudio", "Code Studio", "CodeStudio", "1.89.0", "{ }"),
      app(kThirdParty, "Pixel Paint", "io.pixelpaint.PixelPaint", "PixelPaint", "PixelPaint", "2.0", "▦"),
  };
  return apps;
}

const QList<SampleEntry>& sampleEntries() {
  // The values follow the field order of SampleEntry. Text Pad has an SVG icon and so needs no
  // glyph; Sky Viewer leaves the German name empty to cover an entry without a translation.
  static const QList<SampleEntry> entries{
      {QStringLiteral("org.example.TextPad"), QStringLiteral("Text Pad"), QStringLiteral("Textblock"),
       QStringLiteral("org.example.TextPad"), true, QString()},
      {QStringLiteral("org.example.SkyViewer"), QStringLiteral("Sky Viewer"), QString(),
       QStringLiteral("org.example.SkyViewer"), false, QStringLiteral("☾")},
      {QStringLiteral("org.example.Tally"), QStringLiteral("Tally"), QStringLiteral("Strichliste"),
       QStringLiteral("org.example.Tally"), false, QStringLiteral("#")},
  };
  return entries;
}

QString entryPath(const QString& root, const SampleEntry& entry) {
  return root + QStringLiteral("/usr/share/applications/") + entry.id + QStringLiteral(".desktop");
}

WriteResult writeSampleEntries(const QString& root, const QList<SampleEntry>& entries) {
  WriteResult result;
  const QString share = root + QStringLiteral("/usr/share");
  const QString bin = share + QStringLiteral("/tilefold-samples/bin");
  const QString hicolor = share + QStringLiteral("/icons/hicolor");
  // All folders are made up front, whichever icon kinds the entries use, because neither QSaveFile
  // nor QImage::save() creates a missing one.
  for (const QString& dir : {share + QStringLiteral("/applications"), bin, hicolor + QStringLiteral("/scalable/apps"),
                             hicolor + QStringLiteral("/256x256/apps")}) {
    if (!QDir().mkpath(dir)) {
      result.error = QStringLiteral("cannot create %1").arg(dir);
      return result;
    }
  }
  for (const SampleEntry& entry : entries) {
    const QString program = bin + u'/' + entry.id;
    SampleApp asApp;
    asApp.name = entry.name;
    if (!writeFile(program, launchScript(asApp), &result.error)) return result;
    // Mode 0755 again, set once the script is in place so that the Exec line can start it.
    if (!QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                            QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther)) {
      result.error = QStringLiteral("cannot make %1 executable").arg(program);
      return result;
    }
    if (entry.scalableIcon) {
      const QByteArray svg =
          "<svg xmlns='http://www.w3.org/2000/svg' width='64' height='64' viewBox='0 0 64 64'>"
          "<rect x='4' y='4' width='56' height='56' rx='12' fill='#3d7bd9'/>"
          "<rect x='16' y='18' width='32' height='4' fill='#fff'/><rect x='16' y='28' width='32' height='4' fill='#fff'/>"
          "<rect x='16' y='38' width='20' height='4' fill='#fff'/></svg>\n";
      if (!writeFile(hicolor + QStringLiteral("/scalable/apps/") + entry.icon + QStringLiteral(".svg"), svg,
                     &result.error))
        return result;
    } else {
      // The drawn size below has to match the 256x256 in the folder name, which tells an icon
      // theme reader what to expect.
      const QString png = hicolor + QStringLiteral("/256x256/apps/") + entry.icon + QStringLiteral(".png");
      if (!renderAppIcon(entry.name, entry.glyph, 256).save(png, "PNG")) {
        result.error = QStringLiteral("cannot write %1").arg(png);
        return result;
      }
    }
    QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\n").arg(entry.name);
    // An empty German name leaves the key out altogether instead of writing a blank translation.
    if (!entry.germanName.isEmpty()) text += QStringLiteral("Name[de]=%1\n").arg(entry.germanName);
    // %F: the files handed over, none from a tile; the script records its arguments.
    text += QStringLiteral("Exec=%1 --sample %F\nIcon=%2\nCategories=Utility;\n").arg(execQuoted(program), entry.icon);
    // The entry comes last, after its program and icon, and is counted only once it is written. A
    // failure earlier in this round therefore leaves the item out of result.bundles.
    if (!writeFile(entryPath(root, entry), text.toUtf8(), &result.error)) return result;
    ++result.bundles;
  }
  return result;
}

// The layout writer in sample_folders.cpp builds its tile paths with this function too, so a
// change here moves the bundles and the tiles together.
QString bundlePath(const QString& root, const SampleApp& app) {
  return root + u'/' + app.folder + u'/' + app.name + QStringLiteral(".app");
}

WriteResult writeSampleApps(const QString& root, const QList<SampleApp>& apps) {
  WriteResult result;
  // With an empty root, bundlePath() would give a path from the top of the file system, such as
  // /Applications/Pixel Paint.app, and writeBundle() would delete what is there.
  if (root.isEmpty()) {
    result.error = QStringLiteral("no output folder given");
    return result;
  }
  for (qsizetype i = 0; i < apps.size(); ++i) {
    // Alternate the Info.plist format so that readers meet both forms.
    const auto format = i % 2 == 0 ? kit::PropertyListFormat::Xml : kit::PropertyListFormat::Binary;
    // Bundles finished before a failure stay on disk, and result.bundles tells how many there are.
    if (!writeBundle(root, apps[i], format, &result.error)) return result;
    ++result.bundles;
  }
  return result;
}

}  // namespace sampleapps
