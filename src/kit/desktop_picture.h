#pragma once
// The desktop picture of each screen as the desktop's own settings name it: GNOME's background
// settings (read in process through GSettings) or KDE Plasma's desktop containments, else a picture
// the user chose for the program (kept under "chosenDesktopPicturePath" of the program's user
// defaults). Only a readable local picture counts; a GNOME background document or a Plasma
// wallpaper package yields its picture nearest the screen's size. Answers are kept until what they
// came from changes, so asking again costs a few file checks and no process. Problems with the
// desktop's settings are reported once each to the session log ("WALLPAPER: ..."). Main thread.

#include "kit/screens.h"

#include <QHash>
#include <QSize>
#include <QString>
#include <functional>
#include <optional>

namespace kit {

// The user-default key of the picture chosen in the program when the desktop names none.
inline constexpr QLatin1String chosenDesktopPicturePathKey{"chosenDesktopPicturePath"};

// GNOME's background settings.
struct GnomeBackgroundSettings {
  QString pictureUri;
  QString pictureUriDark;
  QString colorScheme;  // org.gnome.desktop.interface "color-scheme"
};

// The picture a background URI or path names for a screen of `screenPixels`: a local file, the
// nearest <size> (or the plain <file>) of a GNOME background document, or the nearest image of a
// Plasma wallpaper package folder. None, with `problem` set, for a remote URL, a missing or
// unreadable file, or a document without a usable picture.
std::optional<QString> desktopPictureFromReference(const QString& reference, QSize screenPixels, bool dark,
                                                   QString* problem);
// The picture of a GNOME background document (XML) nearest the screen.
std::optional<QString> gnomeBackgroundDocumentPicture(const QString& documentPath, QSize screenPixels);
// The image of a Plasma wallpaper package (contents/images/WxH.*, contents/images_dark when dark)
// nearest the screen.
std::optional<QString> plasmaPackagePicture(const QString& packagePath, QSize screenPixels, bool dark);
// The "Image" of the desktop containment shown on the screen named `screenName` (a connector name
// such as "HDMI-1"), from the texts of plasma-org.kde.plasma.desktop-appletsrc and plasmashellrc;
// without connector names the containment of screen 0 serves the first screen (`isFirstScreen`).
std::optional<QString> plasmaDesktopImage(const QString& appletsrc, const QString& plasmashellrc,
                                          const QString& screenName, bool isFirstScreen);

class DesktopPicture {
 public:
  struct Sources {
    // GNOME's settings; none when the schema is not installed.
    std::function<std::optional<GnomeBackgroundSettings>()> gnome;
    QString configHome;  // where plasma-org.kde.plasma.desktop-appletsrc and plasmashellrc live
    std::function<bool()> prefersDark;
    std::function<QString()> chosenPicture;  // the program's own choice, empty: none
    std::function<void(const QString&)> report;
  };
  // The machine's: GSettings, $XDG_CONFIG_HOME, the desktop's appearance, the user defaults.
  static Sources systemSources();

  explicit DesktopPicture(Sources sources = systemSources());

  // The picture for `screen`; none when neither the desktop nor the user names a readable one.
  std::optional<QString> pathForScreen(const ScreenInfo& screen, bool isFirstScreen);
  // Whether the desktop's own settings name a picture for the screen (the user's choice left out).
  std::optional<QString> desktopSettingsPathForScreen(const ScreenInfo& screen, bool isFirstScreen);

 private:
  void reportOnce(const QString& problem);
  std::optional<QString> resolveDesktop(const ScreenInfo& screen, bool isFirstScreen, const QString& signature);

  Sources sources_;
  struct Cached {
    QString signature;
    std::optional<QString> path;
  };
  QHash<QString, Cached> cache_;
  QString lastProblem_;
};

// The process's reader (over systemSources), created on first use.
DesktopPicture& desktopPicture();

}  // namespace kit
