// Searching and the keyboard as a person meets them: the highlight that arrows move over the
// grid before and after a search, the "Done" button of drag-and-drop mode in the compact
// launcher style, and the "No Results" text of a search that finds nothing.

#include "e2e/harness/launcher_flow.h"
#include "e2e/harness/screen_check.h"
#include "e2e/harness/screen_places.h"

#include <QColor>
#include <QVariantMap>
#include <algorithm>
#include <thread>

namespace e2e {
namespace {

// A cell of the full-screen grid: the icon, its title and the room around them where the
// keyboard's highlight is drawn.
QRect mainGridCell(int column, int row) {
  const QPoint c = places::mainGridTile(column, row);
  return QRect(c.x() - 100, c.y() - 70, 200, 140);
}

// How bright a pixel looks.
int lightness(QRgb p) { return QColor(p).lightness(); }

class SearchKeyboardFlows : public LauncherFlow {
 protected:
  void presetSettings(const QVariantMap& values) {
    ASSERT_TRUE(session->presetSettings(values)) << session->lastError().toStdString();
  }

  // The launcher in the compact window with the launcher style, open and settled.
  void startCompactLauncherStyle() {
    ASSERT_NO_FATAL_FAILURE(setUpSession());
    ASSERT_NO_FATAL_FAILURE(
        presetSettings({{QStringLiteral("compactMode"), true}, {QStringLiteral("macOSLauncherStyle"), true}}));
    ASSERT_TRUE(session->launch()) << session->lastError().toStdString();
    ASSERT_TRUE(waitUntil([&] { return session->mainWindow().has_value() || !session->running(); }) &&
                session->running())
        << "no launcher window\n" << why();
    ASSERT_TRUE(session->waitForOutput(QStringLiteral("first appearance starts"))) << why();
    ASSERT_FALSE(waitForStillScreen(session->display()).isNull()) << why();
  }

  QImage grab(QRect region) { return session->display().grab(region); }
};

TEST_F(SearchKeyboardFlows, AfterAClearedSearchNoTileKeepsTheHighlightAndTheNextArrowStartsAtTheFirstTile) {
  startLauncher();
  VirtualDisplay& d = session->display();
  const QImage first = grab(mainGridCell(0, 0)), third = grab(mainGridCell(2, 0));
  // The first arrow selects the page's first tile, two more move the highlight to the third.
  for (int i = 0; i < 3; ++i) d.key(QStringLiteral("Right"));
  ASSERT_TRUE(waitUntil([&] { return !samePicture(grab(mainGridCell(2, 0)), third); }))
      << "the arrows drew no highlight on the third tile\n" << why();
  waitForStillScreen(d);
  ASSERT_TRUE(samePicture(grab(mainGridCell(0, 0)), first)) << "the highlight left the first tile\n" << why();
  const QImage grid = d.grab();

  // A search and its text deleted again: the grid comes back.
  d.type(QStringLiteral("s"));
  ASSERT_TRUE(waitUntil([&] { return !samePicture(d.grab(), grid); })) << "the search showed nothing\n" << why();
  waitForStillScreen(d);
  d.key(QStringLiteral("BackSpace"));
  ASSERT_TRUE(waitUntil([&] { return lookAlike(grab(mainGridCell(0, 0)), first); }))
      << "the grid did not come back\n" << why();
  waitForStillScreen(d);
  session->saveScreenshot(QStringLiteral("cleared"));
  // The search took the selection away: no tile shows it any more.
  EXPECT_TRUE(samePicture(grab(mainGridCell(2, 0)), third))
      << "the third tile still shows the highlight the search took away\n" << why();

  // With nothing selected, the next arrow starts again at the first tile of the page.
  d.key(QStringLiteral("Right"));
  EXPECT_TRUE(waitUntil([&] { return !samePicture(grab(mainGridCell(0, 0)), first); }))
      << "the next arrow highlighted nothing on the first tile\n" << why();
  waitForStillScreen(d);
  session->saveScreenshot(QStringLiteral("next-arrow"));
  EXPECT_TRUE(samePicture(grab(mainGridCell(2, 0)), third)) << why();
  EXPECT_TRUE(session->responsive()) << why();
}

// The pixels of a picture in the button colour of "Done" (a saturated blue).
QList<QPoint> doneBluePixels(const QImage& image) {
  QList<QPoint> found;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      if (qBlue(p) > 200 && qRed(p) < 60 && qGreen(p) > 90 && qGreen(p) < 160) found << QPoint(x, y);
    }
  }
  return found;
}

TEST_F(SearchKeyboardFlows, TheLauncherStylesHeaderShowsDoneInDragAndDropModeAndDoneEndsIt) {
  ASSERT_NO_FATAL_FAILURE(startCompactLauncherStyle());
  VirtualDisplay& d = session->display();
  const std::optional<QRect> window = session->mainWindow();
  ASSERT_TRUE(window) << why();
  // The header's trailing end (the view menu's place) and a tile of the grid: "Mail", the second
  // tile of the grid below the favourites row.
  const QRect trailing(window->right() - 170, window->top() + 2, 165, 52);
  const QPoint mail = window->topLeft() + QPoint(186, 302);
  const QRect mailTile(mail.x() - 45, mail.y() - 45, 90, 90);
  const QImage menuOnly = grab(trailing);
  ASSERT_TRUE(doneBluePixels(menuOnly).isEmpty()) << "Done shows before drag-and-drop mode\n" << why();

  // A click held on a tile enters drag-and-drop mode: the tiles wiggle.
  d.moveTo(mail);
  d.press();
  std::this_thread::sleep_for(std::chrono::milliseconds(1300));
  d.release();
  const QImage still = grab(mailTile);
  ASSERT_TRUE(waitUntil([&] { return !samePicture(grab(mailTile), still); }))
      << "the tiles do not wiggle: no drag-and-drop mode\n" << why();

  EXPECT_TRUE(waitUntil([&] { return doneBluePixels(grab(trailing)).size() > 300; }))
      << "no Done in the header while drag-and-drop mode is on\n" << why();
  session->saveScreenshot(QStringLiteral("done-shown"));
  const QList<QPoint> blue = doneBluePixels(grab(trailing));
  ASSERT_FALSE(blue.isEmpty()) << why();
  QPoint sum;
  for (const QPoint& p : blue) sum += p;
  const QPoint done = trailing.topLeft() + sum / int(blue.size());

  // Done ends the mode: the tiles stand still, and the view menu is back in its place.
  d.click(done);
  EXPECT_TRUE(waitUntil([&] { return samePicture(grab(trailing), menuOnly); }))
      << "the header did not go back to its view menu\n" << why();
  waitForStillScreen(d);
  const QImage settled = grab(mailTile);
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_TRUE(samePicture(grab(mailTile), settled)) << "the tiles still wiggle after Done\n" << why();
  EXPECT_TRUE(session->launches().isEmpty()) << session->launches().join(u',').toStdString();
  EXPECT_TRUE(session->responsive()) << why();
}

TEST_F(SearchKeyboardFlows, ASearchThatFindsNothingShowsNoResultsLighterThanTheBackground) {
  startLauncher();
  VirtualDisplay& d = session->display();
  // Where the large text stands: centred, its baseline at 40 % of the results' height.
  const QRect label(700, 400, 520, 110);
  const QImage before = grab(label);
  d.type(QStringLiteral("zzqq"));
  ASSERT_TRUE(waitUntil([&] { return !samePicture(grab(label), before); })) << "the grid stayed\n" << why();
  const QImage shown = waitForStillScreen(d, label);
  ASSERT_FALSE(shown.isNull()) << why();
  session->saveScreenshot(QStringLiteral("no-results"));

  // The letters lighten the backdrop: a good number of pixels stand clearly above the
  // backdrop's own lightness (the median of the region, which the letters leave mostly bare).
  QList<int> values;
  for (int y = 0; y < shown.height(); ++y) {
    for (int x = 0; x < shown.width(); ++x) values << lightness(shown.pixel(x, y));
  }
  std::sort(values.begin(), values.end());
  const int backdrop = values[values.size() / 2];
  const auto lighter = std::count_if(values.begin(), values.end(), [&](int v) { return v > backdrop + 40; });
  const auto darker = std::count_if(values.begin(), values.end(), [&](int v) { return v < backdrop - 25; });
  EXPECT_GT(lighter, 800) << "\"No Results\" does not stand out lighter than the background (backdrop lightness "
                          << backdrop << ")\n" << why();
  EXPECT_LT(darker, 50) << "\"No Results\" is drawn darker than the background\n" << why();
  EXPECT_TRUE(session->responsive()) << why();
}

}  // namespace
}  // namespace e2e
