// The two small windows of the file actions: the information window with its facts, and the
// preview panel closed by Space or Escape.

#include "grid/app_file_actions.h"
#include "grid/app_info_window.h"
#include "grid/quick_look_panel.h"

#include "kit/dispatch_queue.h"
#include "kit/key_codes.h"
#include "kit/test_backend.h"
#include "kit/window.h"
#include "kit/window_server_testing.h"

#include <QDeadlineTimer>
#include <QScopeGuard>
#include <QSemaphore>
#include <QDir>
#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// Builds a small bundle on disk for each test, and the actions that open windows on it. Its own
// files add up to 5000 + plistBytes, the sum the size checks expect.
class FileActionWindowsTest : public ::testing::Test {
 protected:
  FileActionWindowsTest() {
    services.log = [this](const QString& line) { logged << line; };
    fillAppFileActionWindows(services);
    actions = std::make_shared<AppFileActions>(services);
    bundle = backend.root() + QStringLiteral("/Sample.app");
    QDir().mkpath(bundle + QStringLiteral("/Contents/MacOS"));
    QFile plist(bundle + QStringLiteral("/Contents/Info.plist"));
    if (plist.open(QIODevice::WriteOnly)) {
      plist.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>CFBundleName</key><string>Sample</string>
<key>CFBundleIdentifier</key><string>com.example.sample</string>
<key>CFBundleShortVersionString</key><string>2.1</string>
</dict></plist>)");
      // Taken from the file, so a change to the text above needs no new number in the size checks.
      plistBytes = plist.size();
    }
    QFile binary(bundle + QStringLiteral("/Contents/MacOS/Sample"));
    if (binary.open(QIODevice::WriteOnly)) binary.write(QByteArray(5000, 'x'));
    // A link out of the bundle adds nothing to its size.
    QFile outside(backend.root() + QStringLiteral("/outside.bin"));
    // Following the link would add 90000 bytes, far too many for the size checks to pass.
    if (outside.open(QIODevice::WriteOnly)) outside.write(QByteArray(90000, 'x'));
    QFile::link(outside.fileName(), bundle + QStringLiteral("/Contents/Resources"));
  }
  // The windows are reached through free functions and not held by the fixture. This body runs
  // before the members are destroyed, so they close while backend still exists.
  ~FileActionWindowsTest() override {
    closeAppInfoWindows();
    closeQuickLookPanel();
  }

  // Declared first and so destroyed last, after services and actions. In the same way logged
  // outlives services, whose log writes to it.
  kit::TestBackend backend;
  QStringList logged;
  AppFileActionServices services;
  std::shared_ptr<AppFileActions> actions;
  QString bundle;
  qint64 plistBytes = 0;
};

// Gives null when no window is open for the path, and also when its content is some other view.
AppInfoView* infoView(const QString& path) {
  kit::Window* window = appInfoWindow(path);
  return window ? dynamic_cast<AppInfoView*>(window->contentView()) : nullptr;
}

TEST_F(FileActionWindowsTest, GetInfoShowsNamePathIdentifierVersionAndSize) {
  actions->showFinderInfo({bundle});
  kit::Window* window = appInfoWindow(bundle);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->title(), QStringLiteral("Sample Info"));
  auto* view = dynamic_cast<AppInfoView*>(window->contentView());
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->info().name, QStringLiteral("Sample"));
  const auto rows = view->rows();
  ASSERT_EQ(rows.size(), 4);
  EXPECT_EQ(rows[0], std::make_pair(QStringLiteral("Path"), bundle));
  EXPECT_EQ(rows[1], std::make_pair(QStringLiteral("Bundle identifier"), QStringLiteral("com.example.sample")));
  EXPECT_EQ(rows[2], std::make_pair(QStringLiteral("Version"), QStringLiteral("2.1")));
  // The size is counted after the window opens and filled in when it arrives.
  EXPECT_EQ(rows[3], std::make_pair(QStringLiteral("Size on disk"), QStringLiteral("Calculating…")));
  EXPECT_TRUE(view->isCountingSize());
  // The placeholder row stands until the clock runs; this call lets the count finish and reach the
  // view.
  backend.virtualClock().runUntilIdle();
  EXPECT_FALSE(view->isCountingSize());
  ASSERT_GT(plistBytes, 0);
  EXPECT_EQ(view->info().sizeOnDisk, 5000 + plistBytes);
  EXPECT_EQ(view->rows()[3].second, formattedFileSize(5000 + plistBytes));

  // Asking again brings the same window forward.
  actions->showFinderInfo({bundle});
  EXPECT_EQ(appInfoWindow(bundle), window);
  window->performClose();
  backend.virtualClock().runUntilIdle();
  EXPECT_EQ(appInfoWindow(bundle), nullptr);
}

TEST_F(FileActionWindowsTest, SizeCountedOnAWorkerThreadReachesTheWindow) {
  // A second backend, whose queues work on real threads. One run of the clock may come before the
  // count is done, so the loop below keeps delivering what has arrived, and gives up after 20
  // seconds.
  kit::TestBackend threaded(kit::TestBackend::Options{false});
  actions->showFinderInfo({bundle});
  AppInfoView* view = infoView(bundle);
  ASSERT_NE(view, nullptr);
  QDeadlineTimer deadline(20000);
  while (view->isCountingSize() && !deadline.hasExpired()) {
    threaded.virtualClock().runUntilIdle();
    QThread::yieldCurrentThread();
  }
  EXPECT_EQ(view->info().sizeOnDisk, 5000 + plistBytes);
  closeAppInfoWindows();  // the windows belong to this backend
}

TEST_F(FileActionWindowsTest, ASizeArrivingAfterTheWindowClosedIsDropped) {
  kit::TestBackend threaded(kit::TestBackend::Options{false});
  const QString gone = backend.root() + QStringLiteral("/Gone.app");

  // Hold the counts back until both windows have closed and their views are gone.
  kit::DispatchQueue& queue = kit::DispatchQueue::global(kit::QualityOfService::UserInitiated);
  QSemaphore gate;
  std::atomic<bool> counted{false};
  // The semaphore starts at 0, so this barrier stops the queue and the counts submitted after it
  // cannot begin before gate.release. That holds only while the counts use this same queue.
  queue.asyncBarrier([&] { gate.acquire(); });
  // If an ASSERT returns early, the barrier block would wait for ever; this lets it go. After a
  // full run counted is true and nothing more is released.
  const auto openGate = qScopeGuard([&] {
    if (gate.available() == 0 && !counted) gate.release();
  });
  actions->showFinderInfo({bundle, gone});
  queue.asyncBarrier([&] { counted = true; });  // runs once both counts are done
  ASSERT_TRUE(infoView(bundle) && infoView(gone));
  EXPECT_TRUE(infoView(bundle)->isCountingSize());
  // Weak, so that the test does not keep the views alive itself. Both must expire while the counts
  // are still held back, which shows that a waiting count does not own its view.
  std::weak_ptr<kit::View> view = infoView(bundle)->shared_from_this();
  std::weak_ptr<kit::View> goneView = infoView(gone)->shared_from_this();
  closeAppInfoWindows();
  threaded.virtualClock().runUntilIdle();
  EXPECT_TRUE(view.expired() && goneView.expired());

  gate.release();
  QDeadlineTimer deadline(20000);
  while (!counted && !deadline.hasExpired()) QThread::yieldCurrentThread();
  ASSERT_TRUE(counted);
  threaded.virtualClock().runUntilIdle();  // the counts arrive to no window
  EXPECT_EQ(appInfoWindow(bundle), nullptr);
  // A path that is not there is said so, whether or not its window is still open.
  EXPECT_EQ(logged, QStringList{"Get Info: could not count the size of " + gone + ": it does not exist"});

  // This time the window stays open: the failed count has to end the waiting state and leave a
  // dash in the size row.
  actions->showFinderInfo({gone});
  QDeadlineTimer again(20000);
  while (infoView(gone)->isCountingSize() && !again.hasExpired()) {
    threaded.virtualClock().runUntilIdle();
    QThread::yieldCurrentThread();
  }
  EXPECT_EQ(infoView(gone)->rows()[3].second, QStringLiteral("—"));
  closeAppInfoWindows();
}

TEST_F(FileActionWindowsTest, QuickLookShowsTheIconAndNameAndClosesWithSpaceOrEscape) {
  for (quint16 key : {kit::KeyCode::space, kit::KeyCode::escape}) {
    actions->quickLookAt({bundle});
    kit::Window* panel = quickLookPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->level(), AppQuickLookController::kPanelLevel);
    auto* view = dynamic_cast<QuickLookView*>(panel->contentView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->name(), QStringLiteral("Sample"));
    // The panel has to be gone as soon as the key is typed, without a run of the clock. The second
    // pass then opens a new one for the other key.
    backend.testWindowServer().typeKey(key);
    EXPECT_EQ(quickLookPanel(), nullptr) << key;
  }
}

}  // namespace
