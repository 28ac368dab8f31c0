// The two small windows of the file actions: the information window with its facts, and the
// preview panel closed by Space or Escape.

#include "grid/app_file_actions.h"
#include "grid/app_info_window.h"
#include "grid/quick_look_panel.h"

#include "kit/key_codes.h"
#include "kit/test_backend.h"
#include "kit/window.h"
#include "kit/window_server_testing.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

class FileActionWindowsTest : public ::testing::Test {
 protected:
  FileActionWindowsTest() {
    saved = appFileActionServices();
    installAppFileActionWindows();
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
    }
  }
  ~FileActionWindowsTest() override {
    closeAppInfoWindows();
    closeQuickLookPanel();
    appFileActionServices() = saved;
  }

  kit::TestBackend backend;
  AppFileActionServices saved;
  QString bundle;
};

TEST_F(FileActionWindowsTest, GetInfoShowsNamePathIdentifierVersionAndSize) {
  showFinderInfo({bundle});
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
  EXPECT_EQ(rows[3].first, QStringLiteral("Size on disk"));

  // Asking again brings the same window forward.
  showFinderInfo({bundle});
  EXPECT_EQ(appInfoWindow(bundle), window);
  window->performClose();
  backend.virtualClock().runUntilIdle();
  EXPECT_EQ(appInfoWindow(bundle), nullptr);
}

TEST_F(FileActionWindowsTest, QuickLookShowsTheIconAndNameAndClosesWithSpaceOrEscape) {
  for (quint16 key : {kit::KeyCode::space, kit::KeyCode::escape}) {
    AppQuickLookController::shared().preview({bundle});
    kit::Window* panel = quickLookPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->level(), AppQuickLookController::kPanelLevel);
    auto* view = dynamic_cast<QuickLookView*>(panel->contentView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->name(), QStringLiteral("Sample"));
    backend.testWindowServer().typeKey(key);
    EXPECT_EQ(quickLookPanel(), nullptr) << key;
  }
}

}  // namespace
