/*
 * Checks the file actions of an application menu by swapping the outside effects for callbacks
 * that add a line to one list, so a test can compare both what happened and in which order. The
 * fixture hands its services to a new actions object, and its switches are read through lambdas
 * when the code asks, not when the object is made. An action that must wait for the window leaves
 * a step in the fixture, and the test runs that step itself. The later tests use real files under
 * the backend's root to check what is read from a bundle and how its size is counted.
 */
#include "grid/app_file_actions.h"

#include "kit/menu.h"
#include "kit/test_backend.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

class AppFileActionTest : public ::testing::Test {
 protected:
  // The lambdas capture the fixture itself, so an actions object must not be used after its test
  // has ended.
  AppFileActionTest() {
    AppFileActionServices& s = services;
    s.showMoreOptionsInContextMenus = [this] { return moreOptions; };
    s.quitOnWindowClose = [this] { return quitOnClose; };
    s.usesRealLiquidGlass = [this] { return liquidGlass; };
    s.presentationOptionsActive = [this] { return presentationOptions; };
    s.closeAfterAppLaunch = [this] { calls << "closeAfterAppLaunch"; };
    s.applyAppVisibility = [this] { calls << "applyAppVisibility"; };
    s.handDockBack = [this](const QString& reason) { calls << "handDockBack: " + reason; };
    s.beginExternalAppLaunch = [this] { calls << "beginExternalAppLaunch"; };
    s.blankMenuBarForLaunch = [this] { calls << "blankMenuBarForLaunch"; };
    // Stores the step instead of running it, which lets a test look at the calls made before the
    // window hides and then run the step by hand.
    s.setPendingActionAfterClose = [this](std::function<void()> action) {
      calls << "pending";
      pending = std::move(action);
    };
    // By default a launch counts as under way, so a deferred step stays pending. The test with two
    // bundles replaces this to get the other branch.
    s.isLaunchingExternalApp = [] { return true; };
    s.activatePendingLaunchedApp = [this] { calls << "activatePending"; };
    // Adds one line per URL, so the number and order of the files show in the list. The true
    // reports success to the caller.
    s.revealInFileManager = [this](const QList<QUrl>& urls) {
      for (const QUrl& url : urls) calls << "reveal " + url.toLocalFile();
      return true;
    };
    s.showInfoWindows = [this](const QStringList& paths) { calls << "info " + paths.join(','); };
    s.showPreviewPanel = [this] { calls << "preview"; };
    s.log = [this](const QString& line) { calls << "log: " + line; };
  }
  // The actions over the services as they stand.
  std::shared_ptr<AppFileActions> actions() const { return std::make_shared<AppFileActions>(services); }

  kit::TestBackend backend;
  AppFileActionServices services;
  bool moreOptions = true, quitOnClose = false, liquidGlass = false, presentationOptions = false;
  QStringList calls;
  // The step kept for after the close. It is empty until an action defers, and a later deferral
  // overwrites it.
  std::function<void()> pending;
};

// The calls that come first, in this order, whenever an action closes the window. Tests append
// what should follow them.
const QStringList kClosing{"closeAfterAppLaunch", "applyAppVisibility", "handDockBack: an app launch"};

TEST_F(AppFileActionTest, MenuItemsAppearOnlyWithMoreOptions) {
  auto menu = kit::Menu::create();
  moreOptions = false;
  actions()->appendItems(*menu, QStringLiteral("/Applications/Mail.app"));
  EXPECT_EQ(menu->numberOfItems(), 0);

  moreOptions = true;
  // The items keep the actions that made them.
  actions()->appendItems(*menu, QStringLiteral("/Applications/Mail.app"));
  // Three actions and a separator. The check is fatal because the lines below index into the menu.
  ASSERT_EQ(menu->numberOfItems(), 4);
  const QStringList titles{"Show in Finder", "Get Info", "Quick Look"};
  const QStringList actions{"showInFinder:", "getInfo:", "quickLook:"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(menu->itemAt(i)->title(), titles[i]);
    EXPECT_EQ(menu->itemAt(i)->actionName(), actions[i]);
    EXPECT_EQ(menu->itemAt(i)->representedObject().toString(), QStringLiteral("/Applications/Mail.app"));
    EXPECT_TRUE(menu->itemAt(i)->keyEquivalent().isEmpty());
    EXPECT_TRUE(menu->itemAt(i)->image().isNull());
  }
  EXPECT_TRUE(menu->itemAt(3)->isSeparatorItem());

  // Both glass and presentation options are off here, so the reveal follows the closing calls
  // directly and nothing is left pending.
  menu->itemAt(0)->performAction();
  EXPECT_EQ(calls, kClosing + QStringList{"reveal /Applications/Mail.app"});
  // Emptied so that the next comparison shows Quick Look opening its panel without any of the
  // closing calls.
  calls.clear();
  menu->itemAt(2)->performAction();
  EXPECT_EQ(calls, QStringList{"preview"});
  EXPECT_EQ(AppQuickLookController::shared().urls(), QList<QUrl>{QUrl::fromLocalFile("/Applications/Mail.app")});
}

TEST_F(AppFileActionTest, ItemsWithoutAPathDoNothing) {
  auto item = kit::MenuItem::create(QStringLiteral("Get Info"));
  // A number rather than a path. A QVariant would readily turn it into the text "42", so the
  // actions have to check what the item carries and not just convert it.
  item->setRepresentedObject(42);
  const std::shared_ptr<AppFileActions> files = actions();
  files->getInfo(*item);
  files->showInFinder(*item);
  files->quickLook(*item);
  // An empty list counts as no path too: the panel must not open with nothing to show.
  files->quickLookAt({});
  EXPECT_TRUE(calls.isEmpty());
}

TEST_F(AppFileActionTest, ActionsRunAtOnceOrAfterTheWindowHides) {
  struct Case {
    const char* name;
    bool liquidGlass, presentationOptions, quitOnClose;
    QStringList expected;  // after the closing calls
    bool deferred;
  };
  // Quitting on close outranks the other two switches: the last row has both on and still reveals
  // at once. Presentation options add the blanking of the menu bar between the start of the launch
  // and the deferral; glass alone does not.
  const Case cases[] = {
      {"compact, no glass", false, false, false, {"reveal /A.app"}, false},
      {"presentation options", false, true, false, {"beginExternalAppLaunch", "blankMenuBarForLaunch", "pending"}, true},
      {"liquid glass", true, false, false, {"beginExternalAppLaunch", "pending"}, true},
      {"quits on close", true, true, true, {"reveal /A.app"}, false},
  };
  for (const Case& c : cases) {
    calls.clear();
    // Cleared so that a step left by an earlier row cannot satisfy the check for a deferred one.
    pending = nullptr;
    liquidGlass = c.liquidGlass;
    presentationOptions = c.presentationOptions;
    quitOnClose = c.quitOnClose;
    // Nothing else keeps these actions: a deferred step keeps them until it has run.
    actions()->showInFinderAfterClose({QStringLiteral("/A.app")});
    // For a deferred row the expected list ends with "pending", so this also proves that nothing
    // was revealed before the window hid.
    EXPECT_EQ(calls, kClosing + c.expected) << c.name;
    if (c.deferred) {
      ASSERT_TRUE(pending) << c.name;
      pending();  // the window has hidden
      EXPECT_EQ(calls.last(), QStringLiteral("reveal /A.app")) << c.name;
    }
  }
}

TEST_F(AppFileActionTest, DeferredActionRunsNowWhenNoLaunchIsUnderWay) {
  liquidGlass = true;
  // Replaced before actions() is called, because the services are handed over there.
  services.isLaunchingExternalApp = [] { return false; };
  const std::shared_ptr<AppFileActions> files = actions();
  files->getInfoAfterClose({QStringLiteral("/A.app"), QStringLiteral("/B.app")});
  // The step is stored first and the pending launch activated straight after. No "info" line
  // appears, as the fake activation only records its call and does not run the step.
  EXPECT_EQ(calls, (kClosing + QStringList{"beginExternalAppLaunch", "pending", "activatePending"}));
  files->getInfoAfterClose({});
  // Three closing calls and three more make the six from before; the empty list added none, so it
  // did not even close the window.
  EXPECT_EQ(calls.size(), 6);
}

TEST_F(AppFileActionTest, InformationWithoutAWindowIsLogged) {
  // An empty std::function throws when it is called, so the missing service has to be noticed
  // beforehand and reported as a failure in the log.
  services.showInfoWindows = nullptr;
  actions()->showFinderInfo({QStringLiteral("/A.app")});
  EXPECT_EQ(calls, QStringList{"log: Get Info: the Finder/Show Info service failed"});
}

TEST_F(AppFileActionTest, QuickLookServesEveryItemFirstOneFirst) {
  // A controller of its own, so the URLs that the menu test leaves in the shared one play no part.
  AppQuickLookController controller;
  EXPECT_FALSE(controller.preview({}));
  EXPECT_TRUE(controller.preview({QStringLiteral("/A.app"), QStringLiteral("/B.app")}));
  EXPECT_EQ(controller.numberOfPreviewItems(), 2);
  EXPECT_EQ(controller.previewItem(0), QUrl::fromLocalFile("/A.app"));
  EXPECT_EQ(controller.previewItem(1), QUrl::fromLocalFile("/B.app"));
  // With two items the valid indices are 0 and 1. One past the end and a negative index both give
  // nothing.
  EXPECT_FALSE(controller.previewItem(2));
  EXPECT_FALSE(controller.previewItem(-1));
}

TEST_F(AppFileActionTest, InformationOfABundle) {
  const QString bundle = backend.root() + QStringLiteral("/Sample.app");
  ASSERT_TRUE(QDir().mkpath(bundle + QStringLiteral("/Contents/MacOS")));
  QFile plist(bundle + QStringLiteral("/Contents/Info.plist"));
  ASSERT_TRUE(plist.open(QIODevice::WriteOnly));
  plist.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>CFBundleName</key><string>Sample</string>
<key>CFBundleIdentifier</key><string>com.example.sample</string>
<key>CFBundleShortVersionString</key><string>2.1</string>
</dict></plist>)");
  // Closing writes out what QFile still buffers, so the property list is complete before it is
  // read back.
  plist.close();
  QFile binary(bundle + QStringLiteral("/Contents/MacOS/sample"));
  ASSERT_TRUE(binary.open(QIODevice::WriteOnly));
  // Gives the bundle a size worth counting, so the missing size below shows that reading skipped
  // the count, not that there was nothing to count.
  binary.write(QByteArray(1000, 'x'));
  binary.close();

  const AppFileInfo info = AppFileInfo::read(bundle);
  EXPECT_EQ(info.name, QStringLiteral("Sample"));
  EXPECT_EQ(info.path, bundle);
  EXPECT_EQ(info.bundleIdentifier, QStringLiteral("com.example.sample"));
  EXPECT_EQ(info.version, QStringLiteral("2.1"));
  EXPECT_FALSE(info.sizeOnDisk);  // counted apart, off the main thread
}

TEST_F(AppFileActionTest, SizeCountsTheBundlesOwnFilesAndNoLinks) {
  const QString root = backend.root();
  // ASSERT_TRUE needs a function that returns nothing, and a failure leaves just this lambda. The
  // file closes at the end of the call, so its full length is on disk for the count.
  const auto write = [](const QString& path, qsizetype bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(bytes, 'x'));
  };
  const QString bundle = root + "/Sized.app";
  write(bundle + "/Contents/Info.plist", 300);
  write(bundle + "/Contents/MacOS/sized", 4000);
  write(bundle + "/Contents/Resources/en.lproj/Strings.strings", 50);
  write(bundle + "/Contents/Resources/.hidden", 7);
  write(bundle + "/Contents/Resources/empty", 0);
  QDir().mkpath(bundle + "/Contents/Frameworks");  // an empty folder
  // Outside the bundle: a large file and a folder of large files, reached only through links.
  write(root + "/outside/huge.bin", 1'000'000);
  write(root + "/outside/folder/more.bin", 2'000'000);
  // Following this link would add 1,000,000 bytes, and the folder link after it 2,000,000, so
  // either mistake shows plainly in the sum.
  ASSERT_TRUE(QFile::link(root + "/outside/huge.bin", bundle + "/Contents/Resources/huge.bin"));
  ASSERT_TRUE(QFile::link(root + "/outside/folder", bundle + "/Contents/Resources/folder"));
  ASSERT_TRUE(QFile::link(root + "/outside", bundle + "/Contents/Up"));
  // Links inside the bundle are not counted twice; a dangling one counts nothing.
  ASSERT_TRUE(QFile::link(bundle + "/Contents/MacOS/sized", bundle + "/Contents/MacOS/alias"));
  ASSERT_TRUE(QFile::link(root + "/nowhere", bundle + "/Contents/dangling"));

  // Comes to 4357: the hidden file's 7 bytes count, while the empty file, the folders and the
  // links add nothing. These are file lengths, not the disk blocks they fill.
  EXPECT_EQ(bundleSizeOnDisk(bundle), 300 + 4000 + 50 + 7);
  EXPECT_EQ(bundleSizeOnDisk(bundle + "/Contents/MacOS/sized"), 4000);  // a single file
  // A missing path gives no size at all, which keeps it apart from an empty bundle of 0 bytes.
  EXPECT_EQ(bundleSizeOnDisk(root + "/Missing.app"), std::nullopt);

  // The count arrives on the main queue, never inside the call.
  std::optional<std::optional<qint64>> counted;
  // The outer optional tells whether the callback has run, the inner one whether it brought a
  // size. The callback writes to a local variable, so it has to arrive before the test ends.
  countSizeOnDisk(bundle, [&](std::optional<qint64> bytes) { counted = bytes; });
  EXPECT_FALSE(counted);
  backend.virtualClock().runUntilIdle();
  ASSERT_TRUE(counted.has_value());
  // A callback that brought no size would turn into -1 here and fail the comparison.
  EXPECT_EQ(counted->value_or(-1), 4357);
}

}  // namespace
