// The launcher style's chrome: the glass options read from the user defaults, the view menu and
// its choice, the App Store's opening, the folder chips' colours and the blur mask.

#include "kit/menu.h"
#include "kit/test_backend.h"
#include "kit/user_defaults.h"
#include "kit/window.h"
#include "kit/window_server_testing.h"
#include "listview/launcher_window_background.h"
#include "search/launcher_chrome.h"
#include "settings/macos_launcher_glass_options.h"
#include "settings/settings_manager.h"
#include "window/favorites_row_reveal.h"
#include "window/reveal_glass_reporter.h"

#include <QDateTime>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

// Checks small value functions directly, and everything that needs defaults, windows or time
// against a kit::TestBackend made inside the test. Most tests walk a table of cases and pass a
// name or input to the failing expectation. The App Store tests replace each service with a
// recorder, so the order of side effects is compared as a list of strings. The reveal test moves
// the virtual clock, and has to lay the window out again after each step before it reads a frame.
struct GlassCase {
  const char* name;
  QVariantMap stored;
  MacOSLauncherGlassOptions expected;
  const char* description;
};

TEST(MacOSLauncherGlassOptionsTest, ReadsTheSixKeysWithTheirDefaults) {
  // The expected values are, in order: blur, light variant, dark variant, subdued, pin appearance.
  // The background name ignores case but not blanks, while the material must match exactly.
  // Numbers stored as text are ignored, so "4" leaves Chromatic's light default of 19 in force; a
  // real number is cut to an integer, 7.9 to 7.
  const GlassCase cases[] = {
      {"nothing set", {}, {false, 6, 0, 1, false},
       "background glass, variant Light 6 / Dark 0, subdued 1, pin appearance false"},
      {"blur in capitals", {{"macOSLauncherBackground", "BLUR"}}, {true, 6, 0, 1, false},
       "background blur, variant Light 6 / Dark 0, subdued 1, pin appearance false"},
      {"blur with a leading blank", {{"macOSLauncherBackground", " blur"}}, {false, 6, 0, 1, false}, nullptr},
      {"material sets the light default", {{"macOSLauncherGlassMaterial", "Chromatic"}}, {false, 19, 0, 1, false},
       nullptr},
      {"light variant stored as digits counts as missing",
       {{"macOSLauncherGlassMaterial", "Chromatic"}, {"macOSLauncherGlassVariantLight", "4"}},
       {false, 19, 0, 1, false}, nullptr},
      {"unknown material", {{"macOSLauncherGlassMaterial", "chromatic"}}, {false, 6, 0, 1, false}, nullptr},
      {"numbers and a Boolean",
       {{"macOSLauncherGlassVariantLight", 3},
        {"macOSLauncherGlassVariantDark", 7.9},
        {"macOSLauncherGlassSubdued", 0},
        {"macOSLauncherGlassPinAppearance", true}},
       {false, 3, 7, 0, true}, "background glass, variant Light 3 / Dark 7, subdued 0, pin appearance true"},
      {"a date is unusable",
       {{"macOSLauncherGlassSubdued", QDateTime::currentDateTimeUtc()}, {"macOSLauncherGlassPinAppearance", "yes"}},
       {false, 6, 0, 1, false}, nullptr},
  };
  for (const GlassCase& c : cases) {
    // A backend for each case keeps the stored keys apart. With a shared one the last case would
    // still find the light variant 3 from the case before it, not the default 6.
    kit::TestBackend backend;
    kit::UserDefaults& defaults = backend.standardUserDefaults();
    for (auto it = c.stored.begin(); it != c.stored.end(); ++it) defaults.set(it.key(), it.value());
    const MacOSLauncherGlassOptions options = MacOSLauncherGlassOptions::current(defaults);
    EXPECT_EQ(options, c.expected) << c.name;
    // A null description skips the text check, so the wording is compared for four of the cases
    // only.
    if (c.description) {
      EXPECT_EQ(options.description(), QString::fromUtf8(c.description)) << c.name;
    }
  }
}

TEST(MacOSLauncherGlassOptionsTest, TheSettingsGlassRuleReadsTheSameOptions) {
  kit::TestBackend backend;
  SettingsManager settings(backend.standardUserDefaults());
  // Both switches are on and no background is stored, which the options read as glass, yet the
  // answer must still be false.
  settings.setCompactMode(true);
  settings.setMacOSLauncherStyle(true);
  // No system glass view here: always the blur form.
  EXPECT_FALSE(settings.usesRealLiquidGlass());
}

TEST(LauncherContentLayoutTest, RawValuesMatchExactly) {
  EXPECT_EQ(optionFromRaw<LauncherContentLayout>("ListAZ"), LauncherContentLayout::listAZ);
  EXPECT_EQ(optionFromRaw<LauncherContentLayout>("Grid"), LauncherContentLayout::grid);
  // Neither case nor blanks are forgiven, and an empty string gives no value instead of a fallback
  // layout.
  for (const char* other : {"listaz", "LISTAZ", "List ", " List", ""}) {
    EXPECT_FALSE(optionFromRaw<LauncherContentLayout>(QString::fromUtf8(other)).has_value()) << other;
  }
}

TEST(LauncherViewMenuTest, ListsTheLayoutsWithTheCurrentOneMarked) {
  kit::TestBackend backend;
  for (LauncherContentLayout current : allCases<LauncherContentLayout>()) {
    // Empty callbacks are enough here because no item is performed.
    const auto menu = makeLauncherViewMenu(current, {}, {});
    QStringList titles;
    int marked = 0;
    for (const auto& item : menu->items()) {
      titles << (item->isSeparatorItem() ? QStringLiteral("-") : item->title());
      if (item->state() == kit::MenuItem::State::on) {
        ++marked;
        // The marked item carries the layout's raw value, not its title; "List A–Z" stands for
        // "ListAZ". That value is what the choice later stores.
        EXPECT_EQ(item->representedObject().toString(), rawValue(current));
      }
    }
    EXPECT_EQ(titles, (QStringList{"View content", "Grid", "List", "List A–Z", "-", "Settings…"}));
    EXPECT_EQ(marked, 1);
  }
}

TEST(LauncherViewMenuTest, ChoosingStoresOnlyALayoutRawValue) {
  kit::TestBackend backend;
  SettingsManager settings(backend.standardUserDefaults());
  struct Case {
    QVariant represented;
    LauncherContentLayout expected;
  };
  // The order of the cases matters, since they share one settings object. The first stores List,
  // the next three are rejected and must leave it untouched, and the last shows that a valid value
  // still gets through.
  const Case cases[] = {{QStringLiteral("List"), LauncherContentLayout::list},
                        {QStringLiteral("listaz"), LauncherContentLayout::list},
                        {QStringLiteral("List "), LauncherContentLayout::list},
                        {3, LauncherContentLayout::list},
                        {QStringLiteral("ListAZ"), LauncherContentLayout::listAZ}};
  for (const Case& c : cases) {
    chooseLauncherContentLayout(settings, c.represented);
    EXPECT_EQ(settings.launcherContentLayout(), c.expected) << c.represented.toString().toStdString();
  }
  // The menu's items reach the choice.
  bool opened = false;
  // Starts from the ListAZ stored by the last case, so reading Grid afterwards proves that the
  // item handed its represented value to the callback.
  const auto menu = makeLauncherViewMenu(
      LauncherContentLayout::listAZ, [&](const QVariant& v) { chooseLauncherContentLayout(settings, v); },
      [&] { opened = true; });
  menu->itemWithTitle(QStringLiteral("Grid"))->performAction();
  EXPECT_EQ(settings.launcherContentLayout(), LauncherContentLayout::grid);
  menu->itemWithTitle(QStringLiteral("Settings…"))->performAction();
  EXPECT_TRUE(opened);
}

// Stands in for the services with lambdas that append to steps. They capture the fixture, so a
// test can change existing or handler after construction and the next call sees it.
class AppStoreSearchTest : public ::testing::Test {
 protected:
  AppStoreSearchTest() {
    AppStoreServices& s = store;
    s.closeAfterAppLaunch = [this] { steps << QStringLiteral("close"); };
    s.applyAppVisibility = [this] { steps << QStringLiteral("visibility"); };
    // The suffix shows whether the launch was asked to be recorded. The expected steps have no "
    // counted", so opening the App Store must pass false here.
    s.launchApp = [this](const QUrl& url, bool, bool record) {
      steps << QStringLiteral("launch ") + url.toLocalFile() + (record ? QStringLiteral(" counted") : QString());
    };
    s.fileExists = [this](const QString& path) { return existing.contains(path); };
    s.mapPath = [](const QString& path) { return path; };
    s.hasURLHandler = [this](const QString& scheme) { return scheme == QStringLiteral("macappstore") && handler; };
    // Decoding q before recording it lets the test compare what the user typed. Returning true
    // reports success, so no test here covers a failed open.
    s.openURL = [this](const QUrl& url) {
      steps << QStringLiteral("open ") + QUrlQuery(url).queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded);
      return true;
    };
  }
  AppStoreServices store;
  QStringList steps;
  QStringList existing{QStringLiteral("/Applications/App Store.app")};
  bool handler = true;
};

TEST_F(AppStoreSearchTest, ClosesTheLauncherThenSearchesOrLaunches) {
  struct Case {
    const char* name;
    std::optional<QString> query;
    bool handler;
    QStringList expected;
  };
  // The query is trimmed first, so blanks alone behave like no query and launch the application.
  // An unescaped & would end q early: "a&b=c d" would be recorded as "open a".
  const Case cases[] = {
      {"a word in blanks", QStringLiteral("  safari \n"), true, {"close", "visibility", "open safari"}},
      {"blanks only", QStringLiteral("   "), true, {"close", "visibility", "launch /Applications/App Store.app"}},
      {"no query", std::nullopt, true, {"close", "visibility", "launch /Applications/App Store.app"}},
      {"delimiters stay in the value", QStringLiteral("a&b=c d"), true, {"close", "visibility", "open a&b=c d"}},
      {"no handler for the scheme", QStringLiteral("zzz"), false,
       {"close", "visibility", "launch /Applications/App Store.app"}},
  };
  for (const Case& c : cases) {
    // The recorder adds to one list, so each case has to start with it empty.
    steps.clear();
    handler = c.handler;
    openAppStoreSearch(store, c.query);
    EXPECT_EQ(steps, c.expected) << c.name;
  }
}

TEST_F(AppStoreSearchTest, WithoutTheAppStoreNothingHappensAndTheSystemCopyWins) {
  existing.clear();
  openAppStoreSearch(store, QStringLiteral("x"));
  // Not even the close is recorded: the application is looked up before the launcher is touched.
  EXPECT_TRUE(steps.isEmpty());
  EXPECT_FALSE(appStoreApplicationPath(store).has_value());
  existing = {QStringLiteral("/System/Applications/App Store.app"), QStringLiteral("/Applications/App Store.app")};
  EXPECT_EQ(appStoreApplicationPath(store), QStringLiteral("/System/Applications/App Store.app"));
}

TEST(AppStoreSearchURLTest, SchemePathAndOneQueryItem) {
  const auto url = appStoreSearchURL(QStringLiteral(" two words "));
  ASSERT_TRUE(url);
  EXPECT_EQ(url->scheme(), QStringLiteral("macappstore"));
  EXPECT_EQ(url->host(), kAppStoreSearchHost);
  EXPECT_EQ(url->path(), QStringLiteral("/WebObjects/MZSearch.woa/wa/search"));
  // Exactly one item means the words were not split into further parameters; the outer blanks go
  // and the inner one stays.
  EXPECT_EQ(QUrlQuery(*url).queryItems(QUrl::FullyDecoded).size(), 1);
  EXPECT_EQ(QUrlQuery(*url).queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded), QStringLiteral("two words"));
  EXPECT_FALSE(appStoreSearchURL(QStringLiteral(" \t ")).has_value());
}

TEST(LauncherFolderChipTest, ColoursForEachState) {
  const QColor accent(10, 20, 200);
  struct Case {
    bool current, dropTarget, keyboard, dark;
    QColor fill;
    bool ring;
    bool dashed;
  };
  // Works on a copy, so accent itself keeps its full opacity for the calls below.
  auto alpha = [](QColor c, double a) {
    c.setAlphaF(a);
    return c;
  };
  // A drop target outranks the current folder: the first two cases set both and get the drop blue,
  // stronger in dark mode. The accent is deliberately a different blue, so the two fills cannot be
  // confused. Keyboard focus adds a ring, dashed when the folder is also current.
  const Case cases[] = {
      {true, true, false, true, alpha(QColor(0, 122, 255), 0.4), false, false},
      {true, true, false, false, alpha(QColor(0, 122, 255), 0.2), false, false},
      {true, false, true, false, alpha(accent, 0.9), true, true},
      {false, false, true, true, alpha(QColor(255, 255, 255), 0.1), true, false},
      {false, false, false, false, alpha(QColor(255, 255, 255), 0.62), false, false},
  };
  for (const Case& c : cases) {
    const LauncherFolderChipStyle s = launcherFolderChipStyle(c.current, c.dropTarget, c.keyboard, c.dark, accent);
    EXPECT_EQ(s.fill.rgba(), c.fill.rgba());
    EXPECT_EQ(s.showsRing, c.ring);
    // The ring's dash and colour are compared only when it is shown. It is white on the accent
    // fill of the current folder and takes the accent colour elsewhere.
    if (c.ring) {
      EXPECT_EQ(s.ringDashed, c.dashed);
      EXPECT_EQ(s.ringColor.rgb(), c.current ? QColor(Qt::white).rgb() : accent.rgb());
    }
  }
}

// The flag means dark: black at 0.53 on light, white at the same opacity on dark.
TEST(LauncherChromeTest, ChromeColourFollowsTheAppearance) {
  EXPECT_EQ(launcherChromeColor(false), QColor::fromRgbF(0, 0, 0, 0.53));
  EXPECT_EQ(launcherChromeColor(true), QColor::fromRgbF(1, 1, 1, 0.53));
}

TEST(LauncherChromeTest, BlurMaskIsSmallAndStretchesItsCentre) {
  const LauncherGlassMask mask = launcherGlassMaskImage(30);
  // Two caps of 48 around a single centre pixel make 97. Only that centre has to stretch, so one
  // small image serves any window size that has room for the caps.
  EXPECT_EQ(mask.image.size(), QSize(97, 97));
  EXPECT_EQ(mask.capInset, 48);
  const QImage big = mask.stretched(QSize(400, 300));
  EXPECT_EQ(qAlpha(big.pixel(200, 150)), 255);  // the middle is covered
  EXPECT_EQ(qAlpha(big.pixel(0, 0)), 0);        // the corners stay round
  EXPECT_EQ(qAlpha(big.pixel(399, 299)), 0);
}

TEST(LauncherChromeTest, BackgroundAlwaysShowsTheBlurFormHere) {
  kit::TestBackend backend;
  // Glass is requested explicitly, so the blur view below cannot be explained by the stored
  // choice.
  backend.standardUserDefaults().set(QStringLiteral("macOSLauncherBackground"), QStringLiteral("glass"));
  MacOSLauncherWindowBackground background;
  EXPECT_FALSE(background.usesRealGlass());
  EXPECT_NE(background.blurView(), nullptr);
}

TEST(LauncherChromeTest, BackgroundEndsAboveTheRevealedRowAndReportsTheVisibleGlass) {
  // A favourites row shown with its reveal: the window grows at once and the background's glass
  // starts the row's height short of the bottom, following the inset down to 0; its reporter
  // gives the reveal's shadow the part of the window below the glass.
  kit::TestBackend backend;
  // Declared before the window and the background, so it is destroyed after them; the background
  // is given a plain pointer to it.
  FavoritesRowReveal reveal;
  reveal.gridHeight = 400;
  auto window = kit::Window::create(QRectF(100, 100, 600, 500));
  window->orderFront();
  auto background = std::make_shared<MacOSLauncherWindowBackground>(&reveal);
  window->contentView()->addSubview(background);
  // Sizes the background to the content view by hand and then lets the window lay out. Run it
  // after every resize or clock step, before reading frames.
  const auto fill = [&] {
    background->setFrame(window->contentView()->bounds());
    window->displayIfNeeded();
  };
  fill();
  EXPECT_EQ(background->blurView()->frame().height(), 500);
  // The window grows from 500 to 580 at once while the inset starts at 80, so the glass stays at
  // 500 and does not jump.
  reveal.resize(*window, true, true, {}, 80, {});
  fill();
  EXPECT_EQ(window->frame().height(), 580);
  EXPECT_EQ(background->revealBottomPadding(), 80);
  EXPECT_EQ(background->blurView()->frame().height(), 500);
  EXPECT_EQ(background->revealReporter()->frame(), background->blurView()->frame());
  // Stops partway through the animation, where the height must lie strictly between both ends.
  backend.virtualClock().advance(0.2);
  fill();
  const double mid = background->blurView()->frame().height();
  EXPECT_GT(mid, 500);
  EXPECT_LT(mid, 580);
  // Glass and shadow inset must add up to the window's height: glass at 540 would mean an inset of
  // 40. A mismatch would leave a gap or an overlap at the glass's lower edge.
  EXPECT_DOUBLE_EQ(reveal.revealShadow().currentInset(), 580 - mid);
  backend.virtualClock().advance(1.0);
  fill();
  EXPECT_EQ(background->blurView()->frame().height(), 580);
}

TEST(LauncherChromeTest, GlyphFillsItsBox) {
  const QPainterPath path = appStoreGlyphPath(QRectF(0, 0, 24, 21));
  EXPECT_FALSE(path.isEmpty());
  // The outline may pass the 24 by 21 box by up to 2 points on each side, hence 28 by 25 starting
  // at -2.
  EXPECT_TRUE(QRectF(-2, -2, 28, 25).contains(path.boundingRect()));
  EXPECT_TRUE(path.contains(QPointF(12, 15.3)));  // on the crossbar
}

}  // namespace
