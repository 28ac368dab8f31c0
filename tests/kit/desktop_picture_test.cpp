// The desktop picture readers on fixture files: GNOME's settings and background documents,
// Plasma's containments and wallpaper packages, and what does not count.

#include "kit/desktop_picture.h"
#include "kit/test_backend.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

namespace {

// Each test writes its settings files and pictures below the test backend's root, builds a reader
// whose sources point there, and asks which file a given screen shows. The members dark, chosen
// and reports stand in for the rest of the system: the reader's callbacks read the first two and
// append to the third.
class DesktopPictureTest : public ::testing::Test {
 protected:
  QString path(const QString& name) const { return backend.root() + "/" + name; }
  void write(const QString& name, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path(name)).absolutePath());
    QFile f(path(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }
  // The format is named outright because the tests also use names ending in .svg, from which Qt
  // would otherwise pick the format. Those files hold PNG data as well.
  void picture(const QString& name) {
    QDir().mkpath(QFileInfo(path(name)).absolutePath());
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(path(name), "PNG"));
  }
  // The callbacks run after this method has returned, so the settings are captured by value. The
  // others capture the fixture and look at its members when called, which lets a test change dark
  // or chosen under an existing reader. Passing nullopt means there are no GNOME settings at all,
  // unlike settings with an empty address.
  kit::DesktopPicture reader(std::optional<kit::GnomeBackgroundSettings> gnome) {
    kit::DesktopPicture::Sources sources;
    sources.gnome = [gnome] { return gnome; };
    sources.configHome = path("config");
    sources.prefersDark = [this] { return dark; };
    sources.chosenPicture = [this] { return chosen; };
    sources.report = [this](const QString& line) { reports << line; };
    return kit::DesktopPicture(sources);
  }
  // The name is what Plasma's connector list is matched against; the size decides between pictures
  // offered in several sizes.
  static kit::ScreenInfo screen(const QString& name, QSizeF size) {
    kit::ScreenInfo s;
    s.name = name;
    s.frame = QRectF(QPointF(), size);
    return s;
  }

  kit::TestBackend backend;
  bool dark = false;
  QString chosen;
  QStringList reports;
};

TEST_F(DesktopPictureTest, GnomeBackgroundDocumentGivesTheSizeNearestTheScreen) {
  for (const char* size : {"1280x1024", "1920x1080", "3840x2160"}) picture(QStringLiteral("bg/%1.svg").arg(size));
  write("bg/background.xml", QStringLiteral(
      "<background><static><duration>1</duration><file>"
      "<size width=\"1280\" height=\"1024\">%1/bg/1280x1024.svg</size>"
      "<size width=\"1920\" height=\"1080\">%1/bg/1920x1080.svg</size>"
      "<size width=\"3840\" height=\"2160\">%1/bg/3840x2160.svg</size>"
      "</file></static></background>").arg(backend.root()).toUtf8());
  EXPECT_EQ(kit::gnomeBackgroundDocumentPicture(path("bg/background.xml"), QSize(1920, 1200)), path("bg/1920x1080.svg"));
  EXPECT_EQ(kit::gnomeBackgroundDocumentPicture(path("bg/background.xml"), QSize(3024, 1964)), path("bg/3840x2160.svg"));
  // The same document reached through the settings: an address that leads to an XML file yields
  // one of the pictures it lists, not the file itself.
  auto r = reader(kit::GnomeBackgroundSettings{"file://" + path("bg/background.xml"), {}, "default"});
  EXPECT_EQ(r.pathForScreen(screen("HDMI-1", QSizeF(1280, 1024)), true), path("bg/1280x1024.svg"));
}

TEST_F(DesktopPictureTest, GnomeDarkSchemeTakesTheDarkPicture) {
  picture("light.png");
  picture("dark.png");
  // The fixture's dark stays false, so it is the scheme in GNOME's own settings that selects the
  // second picture.
  auto r = reader(kit::GnomeBackgroundSettings{"file://" + path("light.png"), "file://" + path("dark.png"), "prefer-dark"});
  EXPECT_EQ(r.pathForScreen(screen("A", QSizeF(800, 600)), true), path("dark.png"));
}

// An address that is set but leads to no picture is reported once; an empty one is no setting and
// stays silent. The user's own choice is empty during these rows, so there is nothing to fall back
// on.
TEST_F(DesktopPictureTest, SettingsThatNameNoReadableLocalPictureCountForNothing) {
  struct Case {
    QString uri;
    bool reported;
  };
  // This file exists but its XML breaks off, so it fails on its contents, where missing.jpg fails
  // for not being there.
  write("garbage.xml", "<background><file>");
  const Case cases[] = {
      {"https://example.invalid/wall.jpg", true},
      {"file://" + path("missing.jpg"), true},
      {"file://" + path("garbage.xml"), true},
      {"relative/wall.jpg", true},
      {"", false},
  };
  for (const Case& c : cases) {
    reports.clear();
    // A new reader for each row, so that what an earlier one has already reported cannot silence
    // this one.
    auto r = reader(kit::GnomeBackgroundSettings{c.uri, {}, {}});
    EXPECT_FALSE(r.pathForScreen(screen("A", QSizeF(800, 600)), true)) << c.uri.toStdString();
    EXPECT_EQ(reports.size(), c.reported ? 1 : 0) << c.uri.toStdString();
    if (c.reported) {
      EXPECT_TRUE(reports.first().startsWith("WALLPAPER: "));
    }
    // Asking again reports nothing new.
    r.pathForScreen(screen("A", QSizeF(800, 600)), true);
    EXPECT_EQ(reports.size(), c.reported ? 1 : 0);
  }
  // Without desktop settings the user's own choice counts.
  picture("chosen.png");
  chosen = path("chosen.png");
  auto r = reader(std::nullopt);
  EXPECT_EQ(r.pathForScreen(screen("A", QSizeF(800, 600)), true), path("chosen.png"));
  // The user's choice is used by pathForScreen only; this call answers from the desktop's settings
  // alone and so finds nothing.
  EXPECT_FALSE(r.desktopSettingsPathForScreen(screen("A", QSizeF(800, 600)), true));
}

// The path from screen to picture has three steps: plasmashellrc turns the connector name into a
// number, the containment with that lastScreen is found, and its Image is read. HDMI-1 is 1, which
// leads to containment 3 and the folder walls/Next/.
TEST_F(DesktopPictureTest, PlasmaDesktopContainmentOfTheScreenNamesThePicture) {
  picture("walls/left.png");
  for (const char* name : {"images/1920x1080.png", "images/3840x2160.png", "images_dark/1920x1080.png"}) {
    picture(QStringLiteral("walls/Next/contents/%1").arg(name));
  }
  write("config/plasmashellrc", "[ScreenConnectors]\n0=DP-1\n1=HDMI-1\n");
  write("config/plasma-org.kde.plasma.desktop-appletsrc",
        QStringLiteral("[Containments][1]\nformfactor=2\nlastScreen=0\nlocation=4\nplugin=org.kde.panel\n\n"
                       "[Containments][1][Wallpaper][org.kde.image][General]\nImage=file://%1/walls/left.png\n\n"
                       "[Containments][2]\nactivityId=a\nformfactor=0\nlastScreen=0\nplugin=org.kde.plasma.folder\n\n"
                       "[Containments][2][Wallpaper][org.kde.image][General]\nImage=file://%1/walls/left.png\n\n"
                       "[Containments][3]\nactivityId=a\nformfactor=0\nlastScreen=1\nplugin=org.kde.plasma.folder\n\n"
                       "[Containments][3][Wallpaper][org.kde.image][General]\nImage=%1/walls/Next/\n")
            .arg(backend.root())
            .toUtf8());
  auto r = reader(std::nullopt);
  EXPECT_EQ(r.pathForScreen(screen("DP-1", QSizeF(1920, 1080)), true), path("walls/left.png"));
  EXPECT_EQ(r.pathForScreen(screen("HDMI-1", QSizeF(3840, 2160)), false), path("walls/Next/contents/images/3840x2160.png"));
  // The reader made above stays in use, so the preference has to be asked for at each request.
  dark = true;
  // The dark folder has just the one size, and it is taken even though the light folder has an
  // exact match for 3840x2160.
  EXPECT_EQ(r.pathForScreen(screen("HDMI-1", QSizeF(3840, 2160)), false),
            path("walls/Next/contents/images_dark/1920x1080.png"));
  // VGA-1 is not among the connectors, so no containment belongs to it, and no picture was chosen
  // to take its place.
  EXPECT_FALSE(r.pathForScreen(screen("VGA-1", QSizeF(800, 600)), false));
}

}  // namespace
