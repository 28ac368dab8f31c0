// The hover preparation of folder tiles and the first click into a just-opened box, on the
// virtual clock: the dwell, what withdraws it, who may prepare, the re-check after a close, and
// which double clicks reach the grid as single ones.

#include "folders/folder_hover_prepare.h"
#include "folders/folder_first_click.h"

#include "grid/grid_notifications.h"
#include "kit/application.h"
#include "kit/key_codes.h"
#include "kit/test_backend.h"
#include "kit/window.h"
#include "kit/window_server_testing.h"

#include <gtest/gtest.h>

namespace {

// Runs hover preparation against a window with two made-up tile areas, feeding it pointer moves
// through the test window server and time through the virtual clock. The environment lambdas read
// the fixture's flags at the moment they are called, so a test changes a flag and then moves the
// pointer. What the hover posts comes back through the notification center and is kept as short
// text lines in posted, which the tests compare. The first-click tests borrow the window but hand
// their events straight to the rewriter.
class FolderHoverPrepareTest : public ::testing::Test {
 public:
  FolderHoverPrepareTest() {
    window = kit::Window::create(QRectF(0, 0, 800, 600), kit::WindowStyle::titled);
    window->setIdentifier(QStringLiteral("TilefoldMainWindow"));
    window->makeKeyAndOrderFront();
    FolderHoverPrepare::Environment env;
    env.compactMode = [this] { return compact; };
    env.launchpadStyleFolderAnimation = [this] { return launchpadStyle; };
    env.isDragDropModeActive = [this] { return dropMode; };
    env.isFolderOpen = [this] { return folderOpen; };
    env.hasSelection = [this] { return selection; };
    // Two areas of 80 by 80 points: (120, 120) lies in a, (320, 120) in b, while (250, 120) and
    // (250, 250) hit neither and serve as the way out.
    env.folderAt = [this](QPointF p) -> std::optional<QUuid> {
      if (QRectF(100, 100, 80, 80).contains(p)) return a;
      if (QRectF(300, 100, 80, 80).contains(p)) return b;
      return std::nullopt;
    };
    env.findLauncherMainWindow = [this] { return window.get(); };
    // The callback is kept rather than connected to anything, so a test must change folderOpen
    // first and then call openFolderChanged() itself.
    env.observeOpenFolder = [this](std::function<void()> changed) {
      openFolderChanged = std::move(changed);
      return QMetaObject::Connection();
    };
    hover = std::make_unique<FolderHoverPrepare>(env);
    hover->start();
    // A line reads "prepareFolder A hover"; the letter is left out when the notification carries
    // no folder id, as in the expected cancel lines.
    for (const QString& name : {GridNotification::prepareFolder, GridNotification::cancelPreparedFolder}) {
      tokens << backend.notificationCenter().addObserver(name, [this](const kit::Notification& n) {
        QString line = n.name;
        const QVariant id = n.userInfo.value(GridUserInfoKey::folderId);
        if (id.isValid()) line += id.toUuid() == a ? QStringLiteral(" A") : QStringLiteral(" B");
        if (n.userInfo.value(GridUserInfoKey::hover).toBool()) line += QStringLiteral(" hover");
        posted << line;
      });
    }
  }
  // The observers capture this, so they go first. The hover is reset by hand because members die
  // in reverse order, which would destroy openFolderChanged, tokens and posted before it.
  ~FolderHoverPrepareTest() override {
    for (const auto token : tokens) backend.notificationCenter().removeObserver(token);
    hover.reset();
  }

  // The pointer moves to `p` in the window's content.
  void moveTo(QPointF p) {
    backend.testWindowServer().mouse(kit::EventType::mouseMoved, window->convertPointToScreen(p), window.get());
  }
  void advance(double seconds) { backend.virtualClock().advance(seconds); }

  // Declared first and so destroyed last: the window and the hover both live on top of the
  // backend.
  kit::TestBackend backend;
  std::shared_ptr<kit::Window> window;
  std::unique_ptr<FolderHoverPrepare> hover;
  QUuid a = QUuid::createUuid(), b = QUuid::createUuid();
  // With these defaults the hover may prepare; launchpadStyle is the one flag that must be true
  // for that.
  bool compact = false, launchpadStyle = true, dropMode = false, folderOpen = false, selection = false;
  std::function<void()> openFolderChanged;
  QList<kit::ObserverToken> tokens;
  QStringList posted;
};

TEST_F(FolderHoverPrepareTest, RestingATenthOfASecondPreparesAndLeavingWithdraws) {
  moveTo(QPointF(120, 120));
  advance(0.09);
  EXPECT_TRUE(posted.isEmpty());
  moveTo(QPointF(130, 125));  // the same tile: the dwell keeps running
  // 0.09 + 0.02 = 0.11 seconds in total. Had the move within the tile restarted the dwell, just
  // 0.02 would have passed and nothing would be posted.
  advance(0.02);
  EXPECT_EQ(posted, QStringList{QStringLiteral("prepareFolder A hover")});
  moveTo(QPointF(250, 120));
  EXPECT_EQ(posted.last(), QStringLiteral("cancelPreparedFolder hover"));

  // From one tile to the next without resting: only the second is prepared.
  posted.clear();
  moveTo(QPointF(120, 120));
  advance(0.05);
  moveTo(QPointF(320, 120));
  // Were A's dwell still running, its tenth of a second would be up halfway through this step and
  // a line for A would show.
  advance(0.1);
  EXPECT_EQ(posted, QStringList{QStringLiteral("prepareFolder B hover")});
}

TEST_F(FolderHoverPrepareTest, ScrollingTypingOrDraggingWithdrawsAtOnce) {
  struct Case {
    const char* what;
    std::function<void(FolderHoverPrepareTest&)> act;
  };
  for (const Case& c : std::vector<Case>{
           {"scroll", [](FolderHoverPrepareTest& t) {
              t.backend.testWindowServer().scroll(t.window->convertPointToScreen(QPointF(120, 120)), 0, 3, true);
            }},
           {"key", [](FolderHoverPrepareTest& t) { t.backend.testWindowServer().typeKey(kit::KeyCode::rightArrow); }},
           {"drag", [](FolderHoverPrepareTest& t) {
              // The drag is handed to the hover directly, while the scroll and the key travel
              // through the window server.
              t.hover->handleEvent(kit::Event::mouse(kit::EventType::leftMouseDragged, QPointF(120, 120)));
            }},
           {"window resigns key", [](FolderHoverPrepareTest& t) {
              t.backend.notificationCenter().post(kit::WindowNotification::didResignKey);
            }}}) {
    window->makeKeyAndOrderFront();
    posted.clear();
    // Passing over empty content makes the next move enter A anew, so each round starts its own
    // dwell.
    moveTo(QPointF(250, 250));
    moveTo(QPointF(120, 120));
    advance(0.1);
    ASSERT_EQ(posted, QStringList{QStringLiteral("prepareFolder A hover")}) << c.what;
    c.act(*this);
    EXPECT_EQ(posted.last(), QStringLiteral("cancelPreparedFolder hover")) << c.what;
  }
}

TEST_F(FolderHoverPrepareTest, NothingIsPreparedWhileTheHoverMayNotPrepare) {
  struct Case {
    const char* what;
    // A pointer to the fixture's flag lets one loop switch a single condition per round. Each
    // value is the opposite of the flag's default, so writing !c.value afterwards restores it.
    bool FolderHoverPrepareTest::*flag;
    bool value;
  };
  for (const Case& c : {Case{"compact mode", &FolderHoverPrepareTest::compact, true},
                        Case{"classic folders", &FolderHoverPrepareTest::launchpadStyle, false},
                        Case{"drag-and-drop mode", &FolderHoverPrepareTest::dropMode, true},
                        Case{"a folder open", &FolderHoverPrepareTest::folderOpen, true},
                        Case{"a selected tile", &FolderHoverPrepareTest::selection, true}}) {
    this->*c.flag = c.value;
    moveTo(QPointF(250, 250));
    moveTo(QPointF(120, 120));
    advance(0.2);
    EXPECT_TRUE(posted.isEmpty()) << c.what;
    this->*c.flag = !c.value;
  }
  // "showFolder" forgets the hover without withdrawing it.
  moveTo(QPointF(120, 120));
  advance(0.1);
  ASSERT_EQ(posted.size(), 1);
  backend.notificationCenter().post(GridNotification::showFolder);
  EXPECT_FALSE(hover->preparedFolderId());
  // Leaving the tile would normally post a cancel; the count staying at 1 shows that the folder
  // being shown is not withdrawn.
  moveTo(QPointF(250, 250));
  EXPECT_EQ(posted.size(), 1);
}

TEST_F(FolderHoverPrepareTest, AfterAFolderClosesTheTileUnderTheRestingPointerIsPrepared) {
  moveTo(QPointF(120, 120));
  backend.notificationCenter().post(GridNotification::showFolder);
  folderOpen = true;
  openFolderChanged();
  advance(0.2);
  EXPECT_TRUE(posted.isEmpty());
  folderOpen = false;
  // The pointer sends no further move, so the close itself has to lead to the preparation. It
  // comes between 0.44 and 0.46 seconds later, well beyond the plain dwell of a tenth.
  openFolderChanged();
  advance(0.44);
  EXPECT_TRUE(posted.isEmpty());
  advance(0.02);
  EXPECT_EQ(posted, QStringList{QStringLiteral("prepareFolder A hover")});
}

class FolderFirstClickTest : public FolderHoverPrepareTest {
 protected:
  kit::Event click(kit::EventType type, QPointF at, int count) {
    kit::Event e = kit::Event::mouse(type, at, 0, count);
    e.window = window.get();
    return e;
  }
  FolderFirstClick first;
};

TEST_F(FolderFirstClickTest, ASecondClickOutsideTheBoxCountsAsASingleOne) {
  // The box spans x 200 to 600 and y 100 to 400, so (300, 200) is inside and (50, 50) outside.
  first.boxFrame = QRectF(200, 100, 400, 300);
  struct Case {
    const char* what;
    QPointF at;
    bool compactMode;
    bool armed;
    int expectedCount;
  };
  for (const Case& c : {Case{"outside the box", QPointF(50, 50), false, true, 1},
                        Case{"inside the box", QPointF(300, 200), false, true, 2},
                        Case{"compact mode", QPointF(50, 50), true, true, 2},
                        Case{"not armed", QPointF(50, 50), false, false, 2}}) {
    first.isArmed = c.armed;
    const kit::Event down = first.rewriteEvent(click(kit::EventType::leftMouseDown, c.at, 2), c.compactMode);
    EXPECT_EQ(down.clickCount, c.expectedCount) << c.what;
    EXPECT_FALSE(first.isArmed) << c.what;
    // The mouse-down has already disarmed the rewriter, yet the release must get the same count as
    // its press, so the decision has to outlast isArmed.
    const kit::Event up = first.rewriteEvent(click(kit::EventType::leftMouseUp, c.at, 2), c.compactMode);
    EXPECT_EQ(up.clickCount, c.expectedCount) << c.what << ": its mouse-up";
  }
  // A first click of one stays armed for nothing: only a mouse-down disarms.
  first.isArmed = true;
  first.rewriteEvent(click(kit::EventType::leftMouseUp, QPointF(50, 50), 1), false);
  EXPECT_TRUE(first.isArmed);
}

}  // namespace
