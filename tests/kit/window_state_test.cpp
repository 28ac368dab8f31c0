// Windows: the application's list, ordering, key and main status, delegate callbacks, frames,
// closing and sheets, and their coming on and going off the screen.

#include "kit/application.h"
#include "kit/notification_center.h"
#include "kit/test_backend.h"
#include "kit/view.h"
#include "kit/window.h"
#include "kit/window_server_testing.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

using kit::Window;

// Turns each callback into one string in a shared log, in order of arrival, so a test that
// compares the whole list also catches a callback that came twice or at the wrong moment. The
// tests declare it before the window it serves: locals are destroyed in reverse, so the window
// goes first and never holds a dangling delegate.
class RecordingDelegate : public kit::WindowDelegate {
 public:
  QStringList log;
  // The answer to the window's question; the question itself is logged whichever way this is set.
  bool allowClose = true;
  bool windowShouldClose(Window&) override {
    log << "should close";
    return allowClose;
  }
  void windowWillClose(Window&) override { log << "will close"; }
  void windowDidBecomeKey(Window&) override { log << "became key"; }
  void windowDidResignKey(Window&) override { log << "resigned key"; }
  void windowDidMove(Window&) override { log << "moved"; }
  void windowDidResize(Window&) override { log << "resized"; }
  void windowDidChangeScreen(Window&) override { log << "changed screen"; }
};

// Googletest builds a new fixture for each test, so windows and simulated screens don't carry
// over. The backend must stay the first member, since the two references below are taken from it
// as they are initialised.
class WindowStateTest : public ::testing::Test {
 protected:
  kit::TestBackend backend;
  kit::TestWindowServer& server = backend.testWindowServer();
  kit::Application& app = backend.application();
};

TEST_F(WindowStateTest, ListsWindowsInCreationOrderAndOrdersVisibleOnesByLevel) {
  auto a = Window::create(QRectF(0, 0, 100, 100));
  auto b = Window::create(QRectF(0, 0, 100, 100));
  auto c = Window::create(QRectF(0, 0, 100, 100));
  EXPECT_EQ(app.windows(), (std::vector<Window*>{a.get(), b.get(), c.get()}));
  // A window has no number of its own until it is first ordered in; from then on the number is
  // positive and finds the window again.
  EXPECT_EQ(a->windowNumber(), 0);

  b->setLevel(kit::WindowLevel::floating);
  b->orderFront();
  a->orderFront();
  c->orderFront();
  // Level counts before recency: b was ordered in first but floats above the rest. Within one
  // level the last window brought to the front leads, so c comes before a.
  EXPECT_EQ(app.orderedWindows(), (std::vector<Window*>{b.get(), c.get(), a.get()}));
  EXPECT_GT(a->windowNumber(), 0);
  EXPECT_NE(a->windowNumber(), b->windowNumber());
  EXPECT_EQ(app.windowWithNumber(c->windowNumber()), c.get());
  EXPECT_EQ(server.peerRecord(*b).orderFronts, 1);
}

TEST_F(WindowStateTest, KeyStatusMovesWithDelegateCallbacksAndPassesOnWhenOrderedOut) {
  RecordingDelegate da, db;
  auto a = Window::create(QRectF(0, 0, 100, 100));
  auto b = Window::create(QRectF(0, 0, 100, 100));
  a->setDelegate(&da);
  b->setDelegate(&db);
  int keyNotifications = 0;
  backend.notificationCenter().addObserver(kit::WindowNotification::didBecomeKey,
                                           [&](const kit::Notification& n) {
                                             EXPECT_NE(n.object.value<Window*>(), nullptr);
                                             ++keyNotifications;
                                           });

  a->makeKeyAndOrderFront();
  b->makeKeyAndOrderFront();
  EXPECT_TRUE(b->isKeyWindow());
  EXPECT_TRUE(b->isMainWindow());
  EXPECT_FALSE(a->isKeyWindow());

  // Ordering the key window out hands key status to a, which is still visible, without any call on
  // a.
  b->orderOut();
  EXPECT_FALSE(b->isVisible());
  EXPECT_TRUE(a->isKeyWindow());
  EXPECT_EQ(da.log, (QStringList{"became key", "resigned key", "became key"}));
  EXPECT_EQ(db.log, (QStringList{"became key", "resigned key"}));
  // The observer isn't filtered by window, so it counts a, then b, then a again.
  EXPECT_EQ(keyNotifications, 3);
}

TEST_F(WindowStateTest, BorderlessWindowsBecomeKeyOnlyWithAPolicy) {
  auto panel = Window::create(QRectF(0, 0, 100, 100), kit::WindowStyle::borderless | kit::WindowStyle::fullSizeContentView);
  panel->makeKeyAndOrderFront();
  EXPECT_TRUE(panel->isVisible());
  // The refusal is silent: the same call that fails to make the window key still orders it in.
  EXPECT_FALSE(panel->isKeyWindow());

  bool allow = true;
  // The policy is asked when key status is sought. Setting it doesn't make the window key by
  // itself, so the test asks again afterwards.
  panel->setKeyStatusPolicy([&](const Window&) { return allow; });
  panel->makeKeyWindow();
  EXPECT_TRUE(panel->isKeyWindow());
  EXPECT_TRUE(panel->isMainWindow());
}

TEST_F(WindowStateTest, FrameChangesTellTheDelegateWhatChanged) {
  RecordingDelegate d;
  auto w = Window::create(QRectF(0, 0, 200, 100));
  w->setDelegate(&d);
  w->setFrame(QRectF(10, 0, 200, 100));
  w->setFrame(QRectF(10, 0, 300, 100));
  w->setFrame(QRectF(0, 0, 100, 50));
  w->setFrame(QRectF(0, 0, 100, 50));
  // Four calls give four entries: the first changes only the origin, the second only the size, the
  // third both, with the move told before the resize, and the fourth repeats the frame and tells
  // nothing.
  EXPECT_EQ(d.log, (QStringList{"moved", "resized", "moved", "resized"}));
  EXPECT_EQ(w->contentView()->frame(), QRectF(0, 0, 100, 50));
}

TEST_F(WindowStateTest, MovingOntoAnotherScreenReportsTheChange) {
  kit::ScreenInfo second = *backend.screens().mainScreen();
  // Starts at x = 1512, where the main screen ends, so a window 200 wide put at x = 1600 lies
  // wholly on this screen.
  second.frame = QRectF(1512, 0, 1920, 1080);
  second.visibleFrame = second.frame;
  second.number = 2;
  backend.simulatedScreens().setScreens({*backend.screens().mainScreen(), second});
  RecordingDelegate d;
  auto w = Window::create(QRectF(0, 0, 200, 100));
  w->setDelegate(&d);
  w->orderFront();
  w->setFrameOrigin(QPointF(1600, 10));
  EXPECT_EQ(d.log, (QStringList{"moved", "changed screen"}));
  EXPECT_EQ(w->screen()->number, 2);
}

TEST_F(WindowStateTest, CenterPlacesTheWindowOnItsScreensVisibleFrame) {
  auto w = Window::create(QRectF(0, 0, 512, 345));
  w->center();
  EXPECT_EQ(w->frame().x(), 500);  // (1512 - 512) / 2
  EXPECT_GT(w->frame().y(), 37);
  // The vertical check is a range, not a point: the window's centre may sit above the middle of
  // the visible frame, 37 + 472.5 = 509.5, but no more than a point below it.
  EXPECT_LT(w->frame().center().y(), 37 + 945 / 2.0 + 1);

  // As large as the whole screen and so taller than the visible frame (982 against 945). Centring
  // must leave it at the origin.
  auto full = Window::create(QRectF(0, 0, 1512, 982));
  full->center();
  EXPECT_EQ(full->frame(), QRectF(0, 0, 1512, 982));
}

TEST_F(WindowStateTest, PerformCloseAsksTheDelegateAndCloseKeepsOrReleasesTheWindow) {
  RecordingDelegate d;
  d.allowClose = false;
  auto kept = Window::create(QRectF(0, 0, 100, 100));
  kept->setReleasedWhenClosed(false);
  kept->setDelegate(&d);
  kept->makeKeyAndOrderFront();

  kept->performClose();
  EXPECT_TRUE(kept->isVisible());
  d.allowClose = true;
  kept->performClose();
  EXPECT_FALSE(kept->isVisible());
  // The refused attempt leaves only its question in the log. In the accepted one "will close"
  // comes before "resigned key", so a delegate hears of the closing while its window is still key.
  EXPECT_EQ(d.log, (QStringList{"became key", "should close", "should close", "will close", "resigned key"}));
  // A window that isn't released when closed stays in the application's list, ready to be ordered
  // in again.
  EXPECT_EQ(app.windows(), std::vector<Window*>{kept.get()});

  std::weak_ptr<Window> released;
  {
    auto w = Window::create(QRectF(0, 0, 100, 100));
    // A weak pointer watches the window's lifetime without prolonging it. Once the block has
    // dropped its own reference, only a reference kept elsewhere could keep the window alive.
    released = w;
    w->orderFront();
    w->close();
  }
  // Lets work queued by the close finish before the window is expected to be gone.
  backend.virtualClock().runUntilIdle();
  EXPECT_TRUE(released.expired());
  EXPECT_EQ(app.windows(), std::vector<Window*>{kept.get()});
}

TEST_F(WindowStateTest, SheetsAttachAndEndWithTheirResponse) {
  auto w = Window::create(QRectF(100, 100, 600, 400));
  auto sheet = Window::create(QRectF(0, 0, 300, 200));
  w->makeKeyAndOrderFront();
  int response = -1;
  w->beginSheet(sheet, [&](int r) { response = r; });
  EXPECT_TRUE(w->hasAttachedSheet());
  EXPECT_EQ(w->attachedSheet(), sheet.get());
  EXPECT_EQ(sheet->sheetParent(), w.get());
  EXPECT_TRUE(sheet->isKeyWindow());
  // The sheet is centred across its parent and hangs from its top edge: x = 100 + (600 - 300) / 2
  // = 250, y = 100. Its own origin is ignored.
  EXPECT_EQ(sheet->frame().topLeft(), QPointF(250, 100));

  // The handler runs inside this call, so the response can be checked without running the queue.
  w->endSheet(sheet.get(), 1);
  EXPECT_EQ(response, 1);
  EXPECT_FALSE(w->hasAttachedSheet());
  EXPECT_FALSE(sheet->isVisible());
  EXPECT_TRUE(w->isKeyWindow());
}

TEST_F(WindowStateTest, ClickOnAnotherWindowMakesItKey) {
  auto a = Window::create(QRectF(0, 0, 200, 200));
  auto b = Window::create(QRectF(300, 0, 200, 200));
  a->orderFront();
  b->makeKeyAndOrderFront();
  // The point lies only in a, as b begins at x = 300.
  server.click(QPointF(50, 50));
  EXPECT_TRUE(a->isKeyWindow());
}

TEST_F(WindowStateTest, ViewsUnderAnInvisibleLayerAskTheWindowForNoFrame) {
  auto window = Window::create(QRectF(0, 0, 100, 100));
  window->orderFront();
  auto host = std::make_shared<kit::View>();
  auto tile = std::make_shared<kit::View>();
  window->contentView()->addSubview(host);
  host->addSubview(tile);
  const auto requests = [&] { return server.peerRecord(*window).displayRequests; };

  host->layer()->setOpacity(0);
  // Read after the opacity change, so that a request made by the change itself isn't counted
  // against the views below. The later baselines are taken the same way.
  int before = requests();
  tile->setFrame(QRectF(0, 0, 10, 10));
  tile->setNeedsLayout();
  tile->setNeedsDisplay();
  tile->addSubview(std::make_shared<kit::View>());
  EXPECT_EQ(requests(), before) << "nothing under the transparent host shows";

  host->layer()->setOpacity(1);
  before = requests();
  // A new size, since setting the same 10 by 10 frame again might ask for nothing and prove
  // nothing.
  tile->setFrame(QRectF(0, 0, 20, 20));
  EXPECT_GT(requests(), before);

  host->setHidden(true);  // its own change shows
  before = requests();
  tile->removeFromSuperview();
  EXPECT_EQ(requests(), before);
}

// Ordering in and out and the platform's word that the window left or came back to the screen
// change occlusionVisible; each change is posted once, and the platform's word on a window that
// is ordered out changes nothing.
TEST_F(WindowStateTest, OcclusionChangesArePostedOnce) {
  auto window = Window::create(QRectF(0, 0, 100, 100));
  auto other = Window::create(QRectF(200, 0, 100, 100));
  QList<bool> posted;
  const kit::ObserverToken token = app.notificationCenter().addObserver(
      kit::WindowNotification::didChangeOcclusionState, [&](const kit::Notification& n) {
        // Keeps the value seen during the post, not just a count, so the test also shows that the
        // state is already updated when observers hear of it.
        if (n.object.value<Window*>() == window.get()) posted << window->occlusionVisible();
      });
  // Each row acts on the state left by the rows before it, so their order matters. The exposure
  // report that arrives while the window is out must not count as shown, or ordering it in next
  // would post nothing.
  const struct {
    const char* step;
    std::function<void()> act;
    QList<bool> posted;  // all posts so far
  } steps[] = {
      {"ordered in", [&] { window->orderFront(); }, {true}},
      {"ordered in again", [&] { window->orderFront(); }, {true}},
      {"another window", [&] { other->orderFront(); }, {true}},
      {"taken off the screen", [&] { window->platformExposureChanged(false); }, {true, false}},
      {"said again", [&] { window->platformExposureChanged(false); }, {true, false}},
      {"ordered out while off", [&] { window->orderOut(); }, {true, false}},
      {"late word while out", [&] { window->platformExposureChanged(true); }, {true, false}},
      {"ordered in, shown", [&] { window->orderFront(); }, {true, false, true}},
      {"ordered out", [&] { window->orderOut(); }, {true, false, true, false}},
  };
  for (const auto& step : steps) {
    step.act();
    EXPECT_EQ(posted, step.posted) << step.step;
    // The last value posted must also be the current state. The first row already posts, so last()
    // never meets an empty list.
    EXPECT_EQ(window->occlusionVisible(), step.posted.last()) << step.step;
  }
  // The observer refers to locals of this test, so it goes before they do.
  app.notificationCenter().removeObserver(token);
}

}  // namespace
