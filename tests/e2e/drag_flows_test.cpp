// Dragging tiles as a person does, looked at while the button is still held: the lifted icon
// across edge page turns, the blink of a folder about to spring open, and a folder tile after a
// drag out of its folder came to nothing.

#include "e2e/harness/launcher_flow.h"
#include "e2e/harness/screen_check.h"
#include "e2e/harness/screen_places.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <chrono>
#include <thread>

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

// The mean grey (0 to 255) of a picture.
double meanGrey(const QImage& picture) {
  const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
  if (grey.isNull()) return 0;
  double sum = 0;
  for (int y = 0; y < grey.height(); ++y) {
    const uchar* line = grey.constScanLine(y);
    for (int x = 0; x < grey.width(); ++x) sum += line[x];
  }
  return sum / std::max(1, grey.width() * grey.height());
}

class DragFlows : public LauncherFlow {
 protected:
  // Picks a tile up at `from` and carries it to `to` at a hand's pace; the button stays down.
  void pickUpAndCarry(QPoint from, QPoint to) {
    VirtualDisplay& display = session->display();
    display.moveTo(from);
    std::this_thread::sleep_for(100ms);
    display.press();
    std::this_thread::sleep_for(300ms);
    constexpr int kSteps = 30;
    for (int i = 1; i <= kSteps; ++i) {
      display.moveTo(from + (to - from) * i / kSteps);
      std::this_thread::sleep_for(20ms);
    }
  }

  // The sample layout with the large folder's 80 applications laid out on the main grid instead
  // of in their folder: three pages of tiles.
  void startWithThreePages() {
    setUpSession();
    const QVariantMap defaults = session->settings();
    QJsonArray tiles = QJsonDocument::fromJson(defaults.value(QStringLiteral("savedApps")).toByteArray()).array();
    const QJsonArray folders = QJsonDocument::fromJson(defaults.value(QStringLiteral("savedFolders")).toByteArray()).array();
    QJsonArray kept;
    for (const QJsonValue& value : folders) {
      const QJsonObject folder = value.toObject();
      if (folder.value(QStringLiteral("name")).toString() != QStringLiteral("Large Folder")) {
        kept << folder;
        continue;
      }
      for (qsizetype i = tiles.size() - 1; i >= 0; --i) {
        if (tiles[i].toObject().value(QStringLiteral("name")).toString() == QStringLiteral("Large Folder")) tiles.removeAt(i);
      }
      for (const QJsonValue& app : folder.value(QStringLiteral("apps")).toArray()) tiles << app;
    }
    ASSERT_EQ(kept.size(), 1) << "the sample layout has changed";
    ASSERT_GT(tiles.size(), 70) << "the sample layout has changed";
    ASSERT_TRUE(session->presetSettings(
        {{QStringLiteral("savedApps"), QJsonDocument(tiles).toJson(QJsonDocument::Compact)},
         {QStringLiteral("savedFolders"), QJsonDocument(kept).toJson(QJsonDocument::Compact)}}))
        << session->lastError().toStdString();
    ASSERT_TRUE(session->start()) << session->lastError().toStdString() << '\n' << why();
    ASSERT_TRUE(session->waitForOutput(QStringLiteral("pages=3"))) << why();
  }
};

TEST_F(DragFlows, TheLiftedIconStaysUnderThePointerAcrossEdgePageTurns) {
  ASSERT_NO_FATAL_FAILURE(startWithThreePages());
  VirtualDisplay& display = session->display();
  const QImage firstPage = display.grab();
  // Mail, the third tile, held beside the last column: at the grid's right edge, over no tile.
  const QPoint edge(1840, places::mainGridTile(0, 1).y());
  const QRect underPointer(edge - QPoint(30, 30), QSize(60, 60));
  pickUpAndCarry(places::mainGridTile(2, 0), edge);
  std::this_thread::sleep_for(250ms);
  const QImage lifted = display.grab(underPointer);
  ASSERT_FALSE(samePicture(lifted, firstPage.copy(underPointer))) << "no icon was lifted\n" << why();

  // A page turns a second after the icon reached the edge and once more every second: the first
  // two turns and their slides. The icon is looked at all along, not only once a page has landed.
  int looks = 0;
  int missed = 0;
  QImage firstMiss;
  for (const auto end = Clock::now() + 2600ms; Clock::now() < end; std::this_thread::sleep_for(60ms)) {
    const QImage shown = display.grab(underPointer);
    ++looks;
    if (lookAlike(shown, lifted)) continue;
    if (!missed++) firstMiss = shown;
  }
  const QImage turned = display.grab();
  display.release();
  if (missed) {
    firstMiss.save(session->root() + QStringLiteral("/first-miss.png"));
    lifted.save(session->root() + QStringLiteral("/lifted.png"));
  }
  EXPECT_EQ(missed, 0) << "the lifted icon was missing from under the pointer in " << missed << " of " << looks
                       << " looks\n" << why();
  EXPECT_FALSE(samePicture(turned.copy(0, 0, 1600, 1080), firstPage.copy(0, 0, 1600, 1080))) << "no page turned\n"
                                                                                                << why();
  waitForStillScreen(display);
  EXPECT_TRUE(session->responsive()) << why();
}

TEST_F(DragFlows, AFolderAboutToSpringOpenBlinks) {
  startLauncher();
  VirtualDisplay& display = session->display();
  // A patch of Small Folder's tile that the lifted icon, held a little below and right of the
  // tile's centre, leaves free.
  const QPoint folder = places::mainGridTile(1, 0);
  const QRect patch(folder - QPoint(50, 50), QSize(30, 30));
  const double rest = meanGrey(display.grab(patch));
  const qsizetype mark = session->outputMark();

  // Safari rests on the folder: it grows under the icon, blinks twice (0.45 opacity) from 0.75 s
  // and opens at about 1.2 s.
  pickUpAndCarry(places::mainGridTile(2, 0), folder + QPoint(30, 30));
  QList<double> greys;
  for (const auto end = Clock::now() + 2500ms; Clock::now() < end; std::this_thread::sleep_for(10ms)) {
    greys << meanGrey(display.grab(patch));
  }
  display.release();

  // A blink is a dim below the folder's look at rest that brightens back to its enlarged look;
  // the folder opening darkens the place for good.
  const double enlarged = *std::max_element(greys.cbegin(), greys.cend());
  bool dimmed = false;
  bool blinked = false;
  for (const double grey : greys) {
    if (grey < std::min(rest, enlarged) - 10) dimmed = true;
    else if (dimmed && grey > enlarged - 10) blinked = true;
  }
  QStringList seen;
  for (const double grey : greys) seen << QString::number(qRound(grey));
  EXPECT_GT(enlarged, rest + 10) << "the folder did not grow under the icon: " << seen.join(u' ').toStdString();
  EXPECT_TRUE(blinked) << "rest " << qRound(rest) << ", then " << seen.join(u' ').toStdString() << '\n' << why();
  EXPECT_TRUE(session->waitForOutput(QStringLiteral("Folder opened"), mark)) << "the folder did not open\n" << why();
  waitForStillScreen(display);
  EXPECT_TRUE(session->responsive()) << why();
}

TEST_F(DragFlows, AFolderTileShowsItsApplicationAgainWhenADragOutOfItComesToNothing) {
  startLauncher();
  VirtualDisplay& display = session->display();
  const QPoint tile = places::mainGridTile(1, 0);
  const QRect miniatures(tile - QPoint(40, 40), QSize(80, 80));
  const QRect title(places::smallFolderTitle() - QPoint(200, 30), QSize(400, 60));
  const QImage grid = waitForStillScreen(display);
  const QImage four = grid.copy(miniatures);
  display.click(tile);
  ASSERT_TRUE(session->waitForOutput(QStringLiteral("Folder: Small Folder"))) << why();
  ASSERT_FALSE(waitForStillScreen(display).isNull()) << why();

  // The folder's first application carried below the box, over the empty part of the grid: the
  // folder closes under it, and its tile shows the three applications left in it.
  const QPoint below(700, 900);
  pickUpAndCarry(places::smallFolderFirstTile(), below);
  ASSERT_TRUE(waitUntil([&] { return samePicture(display.grab(title), grid.copy(title)); }, 10s))
      << "the folder did not close under the carried icon\n" << why();
  waitForStillScreen(display, miniatures, 5s);
  ASSERT_FALSE(samePicture(display.grab(miniatures), four)) << "the tile still shows the carried application\n"
                                                            << why();

  // Brought back and let go on its own folder's tile before that folder springs open: the
  // application stays where it was.
  const QPoint back = tile + QPoint(20, 20);
  for (int i = 1; i <= 20; ++i) {
    display.moveTo(below + (back - below) * i / 20);
    std::this_thread::sleep_for(20ms);
  }
  std::this_thread::sleep_for(400ms);
  display.release();
  EXPECT_TRUE(waitUntil([&] { return samePicture(display.grab(miniatures), four); }, 3s))
      << "the folder tile still leaves the application out\n" << why();
  const QJsonArray folders = session->jsonSetting(QStringLiteral("savedFolders"));
  EXPECT_EQ(folders.size(), 2);
  EXPECT_TRUE(session->responsive()) << why();
}

}  // namespace
}  // namespace e2e
