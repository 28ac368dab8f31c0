#pragma once
// The fixed set of sample application bundles and the writer that lays them out under a root
// folder the way the platform does (System/Applications, its Utilities, and Applications).

#include <QList>
#include <QString>

namespace sampleapps {

// How a localised InfoPlist.strings file is encoded on disk. The platform ships both.
enum class StringsEncoding { Utf8, Utf16LittleEndianWithBom, Utf16BigEndianWithBom };

struct Localisation {
  QString language;  // the lproj folder's name without the extension, e.g. "de"
  QString name;      // used for both CFBundleName and CFBundleDisplayName
  StringsEncoding encoding;
};

struct SampleApp {
  QString folder;      // relative to the root, e.g. "System/Applications/Utilities"
  QString name;        // bundle folder name without ".app", CFBundleName and CFBundleDisplayName
  QString identifier;  // CFBundleIdentifier
  QString executable;  // CFBundleExecutable, a file in Contents/MacOS
  QString iconFile;    // CFBundleIconFile without extension; the file is Contents/Resources/<iconFile>.icns
  QString version;     // CFBundleShortVersionString
  QString glyph;       // drawn on the icon
  QList<Localisation> localisations;
};

const QList<SampleApp>& sampleApps();

// "<root>/<folder>/<name>.app"
QString bundlePath(const QString& root, const SampleApp& app);

struct WriteResult {
  int bundles = 0;  // bundles written before success or the first failure
  QString error;    // empty on success
};

// Writes the bundles of `apps` under `root`, replacing a bundle of the same name that is already
// there. Nothing else under `root` is touched. Needs a QGuiApplication for the icons' fonts.
WriteResult writeSampleApps(const QString& root, const QList<SampleApp>& apps = sampleApps());

// A sample desktop entry: the desktop's own form of an installed application.
struct SampleEntry {
  QString id;          // file name without ".desktop"
  QString name;        // Name
  QString germanName;  // Name[de], empty for none
  QString icon;        // theme icon name
  bool scalableIcon;   // the icon is an SVG in hicolor/scalable, else a PNG in hicolor/256x256
  QString glyph;       // drawn on the PNG icon
};

const QList<SampleEntry>& sampleEntries();

// "<root>/usr/share/applications/<id>.desktop"
QString entryPath(const QString& root, const SampleEntry& entry);

// Writes the entries under <root>/usr/share/applications, their icons in the hicolor theme of
// <root>/usr/share/icons, and their programs (launch-recording scripts like the bundles') in
// <root>/usr/share/tilefold-samples/bin. `result.bundles` counts the entries written.
WriteResult writeSampleEntries(const QString& root, const QList<SampleEntry>& entries = sampleEntries());

}  // namespace sampleapps
