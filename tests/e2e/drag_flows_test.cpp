// Dragging tiles as a person does, looked at while the button is still held: the lifted icon
// across edge page turns.

#include "e2e/harness/launcher_flow.h"
#include "e2e/harness/screen_check.h"
#include "e2e/harness/screen_places.h"
#include "kit/main_bundle.h"
#include "kit/property_list.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <chrono>
#include <thread>

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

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
    const QString path = session->root() + QStringLiteral("/config/Tilefold/") +
                         kit::MainBundle::current().bundleIdentifier() + QStringLiteral(".plist");
    QVariantMap defaults = kit::readPropertyListFile(path).value_or(QVariant()).toMap();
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
    defaults.insert(QStringLiteral("savedApps"), QJsonDocument(tiles).toJson(QJsonDocument::Compact));
    defaults.insert(QStringLiteral("savedFolders"), QJsonDocument(kept).toJson(QJsonDocument::Compact));
    ASSERT_TRUE(kit::writePropertyListFile(path, defaults));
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

}  // namespace
}  // namespace e2e
