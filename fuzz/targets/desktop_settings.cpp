// The desktop's own settings files the program reads: the desktop picture's configuration (a
// GNOME background document, KDE Plasma's desktop containments), the pictures they name (HEIF
// included), the URL-handler registry (mimeapps.list and the entries' MimeType lines) and the
// program's autostart entry.

#include "app/window_control.h"
#include "fuzz_targets.h"
#include "kit/desktop_picture.h"
#include "kit/url_handler_registry.h"
#include "settings/wallpaper_snapshot.h"
#include "targets/target_list.h"

#include <QBuffer>
#include <QColor>
#include <QFileInfo>
#include <QImage>

namespace fuzzing {

namespace {

QByteArray encoded(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes;
}

}  // namespace

void run_desktop_picture(const QByteArray& input) {
  const QList<QByteArray> parts = splitParts(input, 3);
  // A background document and the pictures it names (a name given as "picture" is there).
  (void)writeScratchFile(QStringLiteral("backgrounds/picture"), QByteArray("x"));
  const QString document = writeScratchFile(QStringLiteral("backgrounds/document.xml"), parts.value(0));
  const std::optional<QString> picture = kit::gnomeBackgroundDocumentPicture(document, QSize(1920, 1080));
  mustHold(!picture || QFileInfo(*picture).isFile(), "a background document gave a picture that is no file");
  // Plasma's containments and the screens they stand on.
  const QString applets = QString::fromUtf8(parts.value(1));
  const QString shell = QString::fromUtf8(parts.value(2));
  for (const bool first : {true, false}) {
    if (const auto image = kit::plasmaDesktopImage(applets, shell, QStringLiteral("HDMI-1"), first)) {
      QString problem;
      (void)kit::desktopPictureFromReference(*image, QSize(1920, 1080), first, &problem);
    }
  }
}

QList<QByteArray> seeds_desktop_picture() {
  const QByteArray document =
      "<background><static><duration>10</duration><file><size width=\"1920\" height=\"1080\">picture</size>"
      "<size width=\"3840\" height=\"2160\">/nowhere.png</size></file></static>"
      "<static><file>picture</file></static></background>";
  const QByteArray applets =
      "[Containments][1]\nformfactor=0\nlastScreen=0\nplugin=org.kde.plasma.folder\n\n"
      "[Containments][1][Wallpaper][org.kde.image][General]\nImage=file:///usr/share/wallpapers/Next/\n\n"
      "[Containments][2]\nformfactor=2\nlastScreen=0\nplugin=org.kde.panel\n";
  const QByteArray shell = "[ScreenConnectors]\n0=HDMI-1\n1=DP-2\n";
  return {joinParts({document, applets, shell}), joinParts({"<background/>", applets, ""})};
}

void run_wallpaper_picture(const QByteArray& input) {
  // The decoder is chosen by the file's name as well as its content: the HEIF family by name.
  static const QStringList names{QStringLiteral("picture.jpg"), QStringLiteral("picture.png"),
                                 QStringLiteral("picture.heic"), QStringLiteral("picture")};
  const QString name = input.isEmpty() ? names.last() : names.at(static_cast<unsigned char>(input[0]) % names.size());
  clearScratch(QStringLiteral("wallpaper"));
  const QString path = writeScratchFile(QStringLiteral("wallpaper/") + name, input.mid(1));
  for (const int bound : {256, 2048}) {
    const QImage image = downsampledImage(path, bound);
    mustHold(image.isNull() || (image.width() <= bound && image.height() <= bound),
             "a picture was decoded beyond its bound");
    if (!image.isNull()) (void)opaqueSnapshotImage(image);
  }
}

QList<QByteArray> seeds_wallpaper_picture() {
  QImage image(64, 40, QImage::Format_ARGB32);
  image.fill(QColor(20, 80, 160, 200));
  return {QByteArray(1, '\0') + encoded(image, "JPG"), QByteArray(1, '\1') + encoded(image, "PNG"),
          QByteArray(1, '\3') + encoded(image, "BMP")};
}

void run_url_handlers(const QByteArray& input) {
  const QList<QByteArray> parts = splitParts(input, 3);
  const QString type = QStringLiteral("x-scheme-handler/fuzz");
  for (const QByteArray& part : parts) {
    QBuffer list;
    list.setData(part);
    list.open(QIODevice::ReadOnly);
    const bool named = kit::mimeappsListNamesHandler(list, type);
    list.seek(0);
    const bool declared = kit::desktopEntryDeclaresType(list, type);
    mustHold(!named || part.contains("x-scheme-handler/fuzz="), "a list named a handler it does not hold");
    mustHold(!declared || part.contains("MimeType="), "an entry declared a type without a MimeType line");
  }
  // The registry as the desktop lays it out: a config folder's list, an applications folder's
  // list and an entry in a subfolder.
  clearScratch(QStringLiteral("registry"));
  const QString config = QFileInfo(writeScratchFile(QStringLiteral("registry/config/mimeapps.list"), parts.value(0))).path();
  const QString apps = QFileInfo(writeScratchFile(QStringLiteral("registry/apps/mimeapps.list"), parts.value(1))).path();
  (void)writeScratchFile(QStringLiteral("registry/apps/vendor/handler.desktop"), parts.value(2));
  (void)kit::desktopHasURLHandler(QStringLiteral("fuzz"), {config}, {apps});
}

QList<QByteArray> seeds_url_handlers() {
  return {joinParts({"[Default Applications]\nx-scheme-handler/fuzz=handler.desktop\n",
                     "[Added Associations]\nx-scheme-handler/other=a.desktop;\n",
                     "[Desktop Entry]\nType=Application\nName=Handler\nExec=handler %u\n"
                     "MimeType=text/plain;x-scheme-handler/fuzz;\n"})};
}

void run_autostart_entry(const QByteArray& input) {
  const bool enabled = autostartEntryEnabled(input);
  mustHold(enabled || input.toLower().contains("hidden=true") || input.toLower().contains("autostart-enabled=false"),
           "an entry was read as disabled without saying so");
  if (input.size() > 1024 * 1024) return;  // the file is read up to there
  const QString path = writeScratchFile(QStringLiteral("autostart/tilefold.desktop"), input);
  mustHold(readAutostartEntry(path) == std::optional<bool>(enabled), "the file read otherwise than its text");
}

QList<QByteArray> seeds_autostart_entry() {
  return {"[Desktop Entry]\nType=Application\nName=Tilefold\nExec=/usr/bin/tilefold\nX-GNOME-Autostart-enabled=true\n",
          "[Desktop Entry]\nHidden=true\n"};
}

}  // namespace fuzzing
