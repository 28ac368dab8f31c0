/*
 * Pins the settings helpers to tables of inputs and expected results: scale steps and percents,
 * protected home folders, the choice of a screen, label gaps, system-dependent answers and hex
 * colours. Many of the helpers take no environment as a parameter; they read screens, user
 * defaults, system information and paths from the fixture's backend, so a test changes the backend
 * first and calls the helper after. Grid scale detection is also judged by the lines it leaves in
 * the shared session log.
 */
#include "settings/settings_helpers.h"

#include <QDir>
#include <QFile>

#include "diagnostics/log_manager.h"
#include "kit/test_backend.h"

#include <QDir>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

class SettingsHelpersTest : public ::testing::Test {
 protected:
  // A visible frame left out means the whole frame is visible, so a visible frame of zero size
  // cannot be asked for here.
  static kit::ScreenInfo screen(QRectF frame, QRectF visibleFrame = {}, int number = 1) {
    kit::ScreenInfo s;
    s.frame = frame;
    s.visibleFrame = visibleFrame.isNull() ? frame : visibleFrame;
    s.number = number;
    return s;
  }

  // The session log's last `count` lines, without their time stamps.
  static QStringList lastLogLines(int count) {
    QString all = LogManager::shared().getAllLogs();
    // Drops the final newline; otherwise split() would yield an empty last element and the count
    // would be off by one.
    all.chop(1);
    QStringList lines = all.split(QLatin1Char('\n'));
    lines = lines.mid(lines.size() - count);
    for (QString& line : lines) line = line.mid(line.indexOf(QStringLiteral("] ")) + 2);
    return lines;
  }

  // Built anew for each test, so screens, defaults and system information set in one do not reach
  // the next.
  kit::TestBackend backend;
};

TEST_F(SettingsHelpersTest, GridScaleDetectionFollowsTheVisibleFrame) {
  struct Case {
    QSizeF visible;
    int step;
    const char* line;
  };
  // The rows also fix the order of the rules. 2560x1415 would satisfy rule 3's 2560x1200 too, but
  // must be reported by rule 2. 1167x754 is below rule 1's width; at 1168 the smaller height alone
  // is not enough and the MacBook rule answers. 2048.9 by 1014.9 is cut to 2048x1014, not rounded.
  const Case cases[] = {
      {{1440, 875}, 4, "No rules matched for 1440x875, fallback to 100%"},
      {{2560, 1415}, 8, "Rule 2 matched: 2560x1415 ≈ 2560x1440 -> 150%"},
      {{2048.9, 1014.9}, 7, "Rule 2b matched: 2048x1014 ≈ 2048x1014 -> 130%"},
      {{3008, 1667}, 8, "Rule 3 matched: 3008x1667 >= 2560x1200 -> 150%"},
      {{1512, 949}, 4, "MacBook rule matched: 1512x949 ≈ 1496x967 -> 100%"},
      {{1167, 754}, 0, "Rule 1 matched: 1167x754 < 1168x755 -> 50%"},
      {{1168, 754}, 0, "MacBook rule matched: 1168x754 ≈ 1168x755 -> 50%"},
      {{1312, 848}, 1, "MacBook rule matched: 1312x848 ≈ 1312x848 -> 70%"},
      {{1728, 1080}, 6, "MacBook rule matched: 1728x1080 ≈ 1728x1117 -> 110%"},
      {{2056, 1329}, 7, "MacBook rule matched: 2056x1329 ≈ 2056x1329 -> 130%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // The full frame is much larger than any visible size in the table, so a detection that read
    // the frame instead would miss the expected rules.
    backend.simulatedScreens().setScreens({screen(QRectF(0, 0, 4000, 3000), QRectF(QPointF(0, 25), c.visible))});
    EXPECT_EQ(detectGridScaleStep(), c.step);
    const QString size = QStringLiteral("%1x%2").arg(int(c.visible.width())).arg(int(c.visible.height()));
    EXPECT_EQ(lastLogLines(2), QStringList({"Detected resolution: " + size, QString::fromUtf8(c.line)}));
  }
}

TEST_F(SettingsHelpersTest, GridScaleDetectionWithoutScreenFallsBackTo100) {
  backend.simulatedScreens().setScreens({});
  EXPECT_EQ(gridScaleSteps[detectGridScaleStep()], 100);
  EXPECT_EQ(lastLogLines(1), QStringList({"No resolution detected, fallback to 100%"}));
}

TEST_F(SettingsHelpersTest, LegacyGridScaleFactors) {
  EXPECT_EQ(legacyGridScaleStep(1.5), 5);
  EXPECT_EQ(legacyGridScaleStep(0.125), 0);
  // The step lookup does not settle for a near factor: 1.4 has no step although 1.5 has one. The
  // interpolation below answers for factors in between.
  EXPECT_EQ(legacyGridScaleStep(1.4), std::nullopt);

  // 0.1 gives the same 50 as 0.125, so the low end is held rather than extended. NaN compares
  // false with every number and needs an answer of its own, 100.
  const std::pair<double, int> cases[] = {
      {0.4, 79}, {2.5, 118}, {5, 150}, {0.1, 50}, {0.125, 50}, {1.0, 100}, {3.25, 130},
      {std::numeric_limits<double>::quiet_NaN(), 100},
  };
  for (const auto& [factor, percent] : cases) EXPECT_EQ(interpolatedGridScalePercent(factor), percent) << factor;
}

TEST_F(SettingsHelpersTest, LegacyScalePercents) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    bool icon;
    std::optional<double> factor;
    int defaultPercent, minimum, maximum, expected;
  };
  // A factor becomes a rounded percent and is then clamped: 1.234 gives 123, 3.0 gives 300 and is
  // held at 200. Zero, negative and NaN factors give 100, not the minimum 50, while infinity goes
  // to the maximum. 1.15 × 100 falls just short of 115 in binary floating point, so cutting off
  // the fraction would give 114.
  const Case cases[] = {
      {true, 1.234, 100, 50, 200, 123},
      {true, 0.0, 100, 50, 200, 100},
      {true, 3.0, 100, 50, 200, 200},
      {true, std::nullopt, 300, 50, 200, 300},  // the default is not clamped
      {true, -1.0, 100, 50, 200, 100},
      {true, nan, 100, 50, 200, 100},
      {true, inf, 100, 50, 200, 200},
      {true, 1.15, 100, 50, 200, 115},
      {true, 0.3, 100, 50, 200, 50},
      {true, 1.125, 100, 50, 200, 113},  // rounds half away from zero
      {false, 0.95, 100, 50, 150, 95},
      {false, 1.05, 100, 50, 150, 105},
      {false, 0.1, 100, 50, 150, 50},
  };
  for (const Case& c : cases) {
    const int got = c.icon ? legacyIconScalePercent(c.factor, c.defaultPercent, c.minimum, c.maximum)
                           : legacyNameScalePercent(c.factor, c.defaultPercent, c.minimum, c.maximum);
    EXPECT_EQ(got, c.expected) << (c.icon ? "icon " : "name ") << c.factor.value_or(-99);
  }
}

TEST_F(SettingsHelpersTest, LegacyAppNameScaleReadsItsKey) {
  // Integers count as numbers, since a stored 2 is held at 150 just like 2.0, but a number stored
  // as text does not: "1.2" gives 100, not 120.
  const std::pair<QVariant, int> cases[] = {
      {QVariant(), 100}, {1.3, 130}, {2.0, 150}, {0.2, 50}, {0.0, 100}, {QStringLiteral("1.2"), 100}, {1, 100}, {2, 150},
  };
  for (const auto& [stored, percent] : cases) {
    backend.standardUserDefaults().set(QStringLiteral("appNameScale"), stored);
    EXPECT_EQ(legacyAppNameScalePercent(), percent) << stored.toString().toStdString();
  }
}

TEST_F(SettingsHelpersTest, HardwareArchitectureIsDetectedOnceAndRemembered) {
  kit::UserDefaults& defaults = backend.standardUserDefaults();
  // The steps of this test build on each other: the word stored here is the one the changed
  // machine below must not override.
  backend.mutableSystemInfo().architecture = QStringLiteral("arm64");
  EXPECT_TRUE(detectAppleSiliconHardware());
  EXPECT_TRUE(isAppleSiliconMac());
  EXPECT_EQ(defaults.string("hardwareArchitecture"), "AppleSilicon");

  // A known stored word wins over the machine.
  backend.mutableSystemInfo().architecture = QStringLiteral("x86_64");
  EXPECT_TRUE(isAppleSiliconMac());
  EXPECT_EQ(defaults.string("hardwareArchitecture"), "AppleSilicon");

  // An unknown word (the comparison is case-sensitive) is detected again and rewritten.
  defaults.set("hardwareArchitecture", QStringLiteral("intel"));
  EXPECT_FALSE(isAppleSiliconMac());
  // "intel" taken as it stood would also have answered false; the corrected spelling is what shows
  // that detection ran again.
  EXPECT_EQ(defaults.string("hardwareArchitecture"), "Intel");
}

TEST_F(SettingsHelpersTest, FirstPreferredLanguage) {
  // Only the first language counts, an empty list passes as English, and the comparison is
  // case-sensitive.
  const std::pair<QStringList, bool> cases[] = {
      {{"en-GB"}, true}, {{"en"}, true}, {{}, true}, {{"EN"}, false}, {{"de-DE", "en-US"}, false},
  };
  for (const auto& [languages, english] : cases) {
    backend.mutableSystemInfo().preferredLanguages = languages;
    EXPECT_EQ(isPreferredLanguageEnglish(), english) << languages.join(',').toStdString();
  }
}

TEST_F(SettingsHelpersTest, ProtectedHomeFolders) {
  const QString home = backend.paths().home;
  // The folder name must match as a whole and in its exact case, so "Desktop2" and "desktop" are
  // outside, and it must lie directly in the home folder.
  const std::pair<QString, bool> cases[] = {
      {home + "/Documents", true},         {home + "/Downloads/a/b.png", true}, {home + "/Desktop/", true},
      {home + "/Desktop2", false},         {home + "/desktop/x.png", false},    {home, false},
      {home + "/Pictures/x.png", false},   {"/tmp/Desktop/x.png", false},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(isInProtectedHomeFolder(path), expected) << path.toStdString();
}

// Neither a detour through ".." nor a link leads into a protected folder unnoticed, and a home
// folder reached through a link is the same home folder.
TEST_F(SettingsHelpersTest, ProtectedHomeFoldersSeeThroughDetoursAndLinks) {
  const QString home = backend.paths().home;
  ASSERT_TRUE(QDir().mkpath(home + "/Downloads") && QDir().mkpath(home + "/Pictures"));
  QFile picture(home + "/Downloads/p.jpg");
  ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
  picture.close();
  ASSERT_TRUE(QFile::link(home + "/Downloads/p.jpg", home + "/Pictures/link.jpg"));
  ASSERT_TRUE(QFile::link(home + "/Downloads", home + "/Pictures/folder"));
  QFile own(home + "/Pictures/own.jpg");
  ASSERT_TRUE(own.open(QIODevice::WriteOnly));
  own.close();
  const QString linkedHome = backend.root() + "/home-link";
  ASSERT_TRUE(QFile::link(home, linkedHome));
  // A path is judged by where it ends, not by the folders it names: the detour through Downloads
  // back to Pictures is not protected. The missing file on the Desktop shows that the answer does
  // not depend on the file existing.
  const std::pair<QString, bool> cases[] = {
      {home + "/Pictures/../Downloads/p.jpg", true},
      {home + "/Pictures/./../Desktop/missing.jpg", true},
      {home + "/Pictures/link.jpg", true},
      {home + "/Pictures/folder/p.jpg", true},
      {linkedHome + "/Downloads/p.jpg", true},
      {home + "/Pictures/own.jpg", false},
      {home + "/Downloads/../Pictures/own.jpg", false},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(isInProtectedHomeFolder(path), expected) << path.toStdString();
}

TEST_F(SettingsHelpersTest, MainDisplayScreenHoldsTheOrigin) {
  // The left screen ends where the primary begins: the origin belongs to the primary only.
  const kit::ScreenInfo left = screen(QRectF(-1920, 0, 1920, 1080), {}, 2);
  const kit::ScreenInfo primary = screen(QRectF(0, 0, 1512, 982), {}, 1);
  backend.simulatedScreens().setScreens({left, primary});
  EXPECT_EQ(mainDisplayScreen()->number, 1);

  // Neither screen holds (0, 0), yet one is still returned: number 7, which is listed first and
  // also lies nearer.
  backend.simulatedScreens().setScreens({screen(QRectF(100, 100, 800, 600), {}, 7), screen(QRectF(900, 0, 800, 600), {}, 8)});
  EXPECT_EQ(mainDisplayScreen()->number, 7);

  backend.simulatedScreens().setScreens({});
  EXPECT_FALSE(mainDisplayScreen());
}

TEST_F(SettingsHelpersTest, ActiveScreenIsUnderThePointerElseNearest) {
  const kit::ScreenInfo a = screen(QRectF(0, 0, 1000, 1000), {}, 1);
  const kit::ScreenInfo b = screen(QRectF(1000, 0, 1000, 1000), {}, 2);
  backend.simulatedScreens().setScreens({a, b});
  // The centres are (500, 500) and (1500, 500). From (1900, 1500) the second is 400 across and
  // 1000 down, the first 1400 across; from (1000, -700) both are 500 across and 1200 down, so list
  // order decides.
  const std::pair<QPointF, int> cases[] = {
      {{1000, 10}, 2},     // on the shared edge: the right-hand screen
      {{500, 500}, 1},
      {{1900, 1500}, 2},   // below both: nearest centre
      {{1000, -700}, 1},   // equally far from both centres: the earlier screen
  };
  for (const auto& [pointer, number] : cases) {
    backend.simulatedScreens().setPointerLocation(pointer);
    EXPECT_EQ(activeScreenUnderMouse()->number, number) << pointer.x() << "," << pointer.y();
  }
  backend.simulatedScreens().setScreens({});
  EXPECT_FALSE(activeScreenUnderMouse());
}

TEST_F(SettingsHelpersTest, IconLabelSpacing) {
  struct Case {
    double iconScale, nameScale;
    bool compact;
    double gap;
  };
  // Large names alone do not shrink the gap: at icon scale 0.8 it stays 3. Past 1.03 larger icons
  // do, to 2.4 at 1.08 and 1.0 at 1.2, and large names then bring it down to 0.5. The compact
  // layout keeps 3 even at the scales 1.2 and 1.5.
  const Case cases[] = {
      {1.0, 1.0, false, 3.0}, {0.8, 1.5, false, 3.0}, {1.03, 1.0, false, 3.0}, {1.08, 1.0, false, 2.4},
      {1.08, 1.5, false, 0.5}, {1.2, 1.0, false, 1.0}, {1.1, 1.3, false, 0.5}, {1.2, 1.5, true, 3.0},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(iconLabelSpacing(c.iconScale, c.nameScale, c.compact), c.gap, 1e-9)
        << c.iconScale << " " << c.nameScale << " " << c.compact;
  }
}

TEST_F(SettingsHelpersTest, AccessibilityMessageDependsOnTheSystem) {
  backend.mutableSystemInfo().compatibilityVersion = {26, 0, 0};
  const QString earlier = accessibilityAlertMessage();
  EXPECT_TRUE(earlier.startsWith("Tilefold needs accessibility access")) << earlier.toStdString();
  // Changed between two calls in one run, so the message has to be chosen at each call and not
  // kept from the first.
  backend.mutableSystemInfo().compatibilityVersion = {27, 0, 0};
  const QString later = accessibilityAlertMessage();
  EXPECT_NE(later, earlier);
  EXPECT_NE(later, "Accessibility alert message macOS 27");  // never the bare key
}

TEST_F(SettingsHelpersTest, HexColours) {
  struct Case {
    const char* text;
    std::optional<std::array<int, 4>> rgba;
  };
  // Surrounding white space and one "#" are dropped, then six or eight digits must remain. Alpha
  // comes last, so 00FF0080 is green with alpha 0x80 = 128, unlike Qt's own #AARRGGBB. "0X1234"
  // and "+12345" have the right length and a general number parser could accept them, so the
  // characters themselves must be checked.
  const Case cases[] = {
      {"#ff8000", std::array{255, 128, 0, 255}},
      {" 00FF0080\n", std::array{0, 255, 0, 128}},
      {"12345678", std::array{0x12, 0x34, 0x56, 0x78}},
      {"FFF", std::nullopt},
      {"#GG0000", std::nullopt},
      {"##FF8000", std::nullopt},
      {"0X1234", std::nullopt},
      {"+12345", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<QColor> color = colorFromHex(QString::fromUtf8(c.text));
    ASSERT_EQ(color.has_value(), c.rgba.has_value());
    // Both sides are known to be empty here, so there are no channels to compare.
    if (!color) continue;
    EXPECT_EQ(color->spec(), QColor::Rgb);
    EXPECT_EQ((std::array{color->red(), color->green(), color->blue(), color->alpha()}), *c.rgba);
  }
}

}  // namespace
