// The settings window host: its size limits and remembered height, Escape unless a sheet is
// attached, replacing the previous window, the compact-mode level, the scene's key-window rule
// with its observer registered once, and the folder sheets' generation and retries.

#include "app/settings_window_host.h"
#include "kit/application.h"
#include "kit/backend.h"
#include "kit/key_codes.h"
#include "kit/notification_center.h"
#include "kit/test_backend.h"
#include "kit/user_defaults.h"
#include "kit/view.h"
#include "kit/window.h"
#include "kit/window_server_testing.h"
#include "settings/settings_manager.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Runs the settings window host and the folder sheets against a simulated backend, so windows,
// keys, defaults and time are all under the test's control. A test first calls makeSettings,
// because makeHost dereferences the manager it leaves in the fixture, and then opens a window
// through the host. Deferred work runs only when the test advances the virtual clock, which is how
// next-turn closing and retry timing are checked. The folder sheet tests add a recording builder
// that notes which requests really got as far as building their content.
class SettingsWindowTest : public ::testing::Test {
 protected:
  SettingsWindowTest() {
    backend.simulatedScreens().setScreens(
        {kit::ScreenInfo{QRectF(0, 0, 1440, 900), QRectF(0, 25, 1440, 875), 1.0, 1, 60.0, QStringLiteral("main")}});
  }

  // The stored height is written before the manager is constructed, so the manager finds it there
  // from the start. A second call replaces the manager, and the reference returned by the first
  // one then dangles.
  SettingsManager& makeSettings(std::optional<double> storedHeight = std::nullopt) {
    if (storedHeight) backend.standardUserDefaults().set(QStringLiteral("settingsWindowHeight"), *storedHeight);
    settings = std::make_unique<SettingsManager>(backend.standardUserDefaults());
    return *settings;
  }
  // Needs makeSettings to have run, as it dereferences settings. The log callback captures the
  // fixture, so a host must not outlive the test.
  std::unique_ptr<SettingsWindowHost> makeHost(SettingsWindowHost::Owner owner) {
    return std::make_unique<SettingsWindowHost>(owner, *settings, [this](const QString& line) { lines << line; },
                                                std::make_shared<SettingsWindowContent>());
  }
  void advance(double seconds) { backend.virtualClock().advance(seconds); }

  // Declared first and so destroyed last: the settings manager below works on the defaults this
  // backend owns.
  kit::TestBackend backend;
  std::unique_ptr<SettingsManager> settings;
  QStringList lines;
};

TEST_F(SettingsWindowTest, HeightComesFromTheSettingWithinItsLimits) {
  struct Case {
    double stored;
    double height;
  };
  // 200 is raised to 300 and 1200 lowered to 747, while both limits and a height between them pass
  // unchanged. Each round has its own manager and host, and the host is gone before the next
  // makeSettings replaces the manager.
  for (const Case& c : {Case{200, 300}, Case{300, 300}, Case{520, 520}, Case{747, 747}, Case{1200, 747}}) {
    makeSettings(c.stored);
    auto host = makeHost(SettingsWindowHost::Owner::delegate);
    host->openSettingsWindow();
    EXPECT_EQ(host->settingsWindow(), nullptr);  // built on the next turn
    // Advancing by zero runs what is due on the next turn without moving time on.
    advance(0);
    kit::Window* w = host->settingsWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->frame().size(), QSizeF(400, c.height)) << c.stored;
    EXPECT_EQ(w->title(), QStringLiteral("Tilefold Settings"));
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->minSize(), QSizeF(400, 300));
    w->close();
  }
}

TEST_F(SettingsWindowTest, ResizesStayWithinTheLimitsAndTheHeightIsRemembered) {
  makeSettings(500);
  auto host = makeHost(SettingsWindowHost::Owner::delegate);
  host->createSettingsWindow();
  kit::Window* w = host->settingsWindow();
  // Plays a resize reported by the platform. 640 x 900 ends as 400 x 747: the width stays fixed
  // and the height is held at its upper limit.
  w->platformFrameChanged(QRectF(w->frame().topLeft(), QSizeF(640, 900)));
  EXPECT_EQ(w->frame().size(), QSizeF(400, 747));
  w->platformFrameChanged(QRectF(w->frame().topLeft(), QSizeF(400, 610)));
  EXPECT_EQ(settings->settingsWindowHeight(), 610);
  // The same key that makeSettings fills, so a height left by a resize is what a later manager
  // would start from.
  EXPECT_EQ(backend.standardUserDefaults().doubleValue(QStringLiteral("settingsWindowHeight")), 610);
}

TEST_F(SettingsWindowTest, EscapeClosesTheWindowUnlessASheetIsAttached) {
  makeSettings();
  auto host = makeHost(SettingsWindowHost::Owner::delegate);
  host->createSettingsWindow();
  // A strong reference keeps the window alive after the host lets go of it, so that its visibility
  // can still be asked at the end.
  std::shared_ptr<kit::Window> w = host->settingsWindow()->shared_from_this();
  auto& server = backend.testWindowServer();

  auto sheet = kit::Window::create(QRectF(0, 0, 420, 300));
  w->beginSheet(sheet);
  server.typeKey(kit::KeyCode::escape);
  // Closing on Escape is deferred, so time has to pass before a window that is still visible
  // proves the key was ignored.
  advance(0.1);
  EXPECT_TRUE(w->isVisible());

  w->endSheet(sheet.get());
  server.typeKey(kit::KeyCode::returnKey);  // other keys pass
  advance(0.1);
  EXPECT_TRUE(w->isVisible());
  server.typeKey(kit::KeyCode::escape);
  EXPECT_TRUE(w->isVisible());  // closed on the next turn
  advance(0);
  EXPECT_FALSE(w->isVisible());
  EXPECT_EQ(host->settingsWindow(), nullptr);
}

TEST_F(SettingsWindowTest, OpeningAgainReplacesTheWindowAndCancelsAiSorting) {
  makeSettings();
  auto host = makeHost(SettingsWindowHost::Owner::delegate);
  int cancels = 0;
  kit::notificationCenter().addObserver(QStringLiteral("aiSortingCancelRequested"), [&](const kit::Notification&) { ++cancels; });
  host->createSettingsWindow();
  // Holding the first window keeps its address from being reused, without which the pointer
  // comparison below could mislead.
  std::shared_ptr<kit::Window> first = host->settingsWindow()->shared_from_this();
  host->createSettingsWindow();
  EXPECT_FALSE(first->isVisible());
  // Two creations give one cancel request in total.
  EXPECT_EQ(cancels, 1);
  ASSERT_NE(host->settingsWindow(), nullptr);
  EXPECT_NE(host->settingsWindow(), first.get());
  EXPECT_TRUE(host->settingsWindow()->isVisible());
  // The replaced window is not kept by the application.
  const auto windows = kit::application().windows();
  EXPECT_EQ(std::count(windows.begin(), windows.end(), first.get()), 0);
  EXPECT_EQ(windows.size(), 1u);
}

TEST_F(SettingsWindowTest, CompactModeLevelsFollowTheKeyWindow) {
  makeSettings().setCompactMode(true);
  auto host = makeHost(SettingsWindowHost::Owner::delegate);
  host->createSettingsWindow();
  kit::Window* w = host->settingsWindow();
  EXPECT_EQ(w->level(), 4);
  // The level follows key status: 4 while the settings window is key, 3 once this panel takes
  // over, and 4 again when it is key once more. A delegate-owned window stays open throughout.
  auto panel = kit::Window::create(QRectF(10, 10, 300, 200));
  panel->makeKeyAndOrderFront();
  EXPECT_EQ(w->level(), 3);
  w->makeKeyAndOrderFront();
  EXPECT_EQ(w->level(), 4);
}

TEST_F(SettingsWindowTest, SceneWindowKeyObserverIsRegisteredOnceAndClosesForOrdinaryWindows) {
  makeSettings();
  auto scene = makeHost(SettingsWindowHost::Owner::scene);
  // Three rounds of opening and closing: an observer added on each opening would make the count
  // below 3 instead of 1.
  for (int i = 0; i < 3; ++i) {
    scene->setShowSettings(true);
    ASSERT_NE(scene->settingsWindow(), nullptr);
    scene->settingsWindow()->close();
    EXPECT_FALSE(scene->showSettings());
  }
  EXPECT_EQ(scene->keyWindowObserverCount(), 1);

  scene->setShowSettings(true);
  std::shared_ptr<kit::Window> w = scene->settingsWindow()->shared_from_this();
  // Drops the lines logged by the earlier rounds, so the final comparison sees only this closing.
  lines.clear();
  auto other = kit::Window::create(QRectF(10, 10, 300, 200));
  other->makeKeyAndOrderFront();
  EXPECT_FALSE(w->isVisible());
  EXPECT_FALSE(scene->showSettings());
  EXPECT_EQ(scene->settingsWindow(), nullptr);
  EXPECT_EQ(lines, QStringList({"Settings window: closed"}));
}

TEST_F(SettingsWindowTest, OneRequestForSettingsOpensOneWindow) {
  makeSettings();
  auto delegate = makeHost(SettingsWindowHost::Owner::delegate);
  // The scene host and the delegate host both answer the same notification, yet only one visible
  // settings window may result.
  auto scene = makeHost(SettingsWindowHost::Owner::scene);
  scene->observeSceneRequests();
  kit::notificationCenter().addObserver(QStringLiteral("OpenAppSettings"),
                                        [&](const kit::Notification&) { delegate->openSettingsWindow(); });
  kit::notificationCenter().post(QStringLiteral("OpenAppSettings"));
  advance(0);
  int settingsWindows = 0;
  for (kit::Window* w : kit::application().windows()) settingsWindows += w->isVisible() && w->title() == SettingsWindowHost::title();
  EXPECT_EQ(settingsWindows, 1);
}

// --- Folder sheets ---------------------------------------------------------------------------------------

class FolderSheetsTest : public SettingsWindowTest {
 protected:
  // The name is recorded when the returned closure runs, not when the request is made, so built
  // lists the sheets whose content was made, in order. The dismiss callback is kept for the test
  // to call as the content would.
  FolderSheets::Builder builder(const QString& name) {
    return [this, name](std::function<void()> dismiss) {
      built << name;
      dismissals[name] = std::move(dismiss);
      return std::make_shared<kit::View>();
    };
  }
  QStringList built;
  std::map<QString, std::function<void()>> dismissals;
};

TEST_F(FolderSheetsTest, RetriesUntilTheSettingsWindowCanBeFound) {
  makeSettings(600);
  auto host = makeHost(SettingsWindowHost::Owner::delegate);
  int lookups = 0;
  FolderSheets::presentEditFolderSheet(0, builder(QStringLiteral("edit")), [&lookups] {
    ++lookups;
    return FolderSheets::defaultFindSettingsWindow();
  });
  // The first lookup comes at 0.05 s and the next ones 0.1 s apart, here at 0.05, 0.15 and 0.25.
  advance(0.05);
  EXPECT_EQ(lookups, 1);
  advance(0.1);
  EXPECT_EQ(lookups, 2);
  host->createSettingsWindow();  // the window appears while the request waits
  advance(0.1);
  EXPECT_EQ(lookups, 3);
  kit::Window* w = host->settingsWindow();
  ASSERT_NE(w->attachedSheet(), nullptr);
  EXPECT_EQ(built, QStringList({"edit"}));
  EXPECT_EQ(w->attachedSheet()->frame().size(), QSizeF(420, 615));
  EXPECT_EQ(w->attachedSheet()->contentView()->subviews().front()->frame().top(), 23);
  dismissals[QStringLiteral("edit")]();
  EXPECT_EQ(w->attachedSheet(), nullptr);
}

TEST_F(FolderSheetsTest, GivesUpAfterSixTries) {
  makeSettings();
  int lookups = 0;
  FolderSheets::presentCreateFolderSheet(0, builder(QStringLiteral("create")), [&lookups]() -> kit::Window* {
    ++lookups;
    return nullptr;
  });
  // One try at 0.05 s and five more at 0.1 s steps end at 0.55 s; the extra millisecond absorbs
  // floating-point rounding.
  advance(0.05 + 5 * 0.1 + 0.001);
  EXPECT_EQ(lookups, 6);
  advance(5);
  EXPECT_EQ(lookups, 6);
  EXPECT_TRUE(built.isEmpty());
}

TEST_F(FolderSheetsTest, ANewerRequestReplacesTheEarlierOne) {
  makeSettings();
  auto host = makeHost(SettingsWindowHost::Owner::delegate);
  host->createSettingsWindow();
  FolderSheets::presentEditFolderSheet(0, builder(QStringLiteral("first")));
  // Shorter than the 0.05 s before the first lookup, so the first request is still waiting when
  // the second replaces it and its builder never runs.
  advance(0.02);
  FolderSheets::presentCreateFolderSheet(0, builder(QStringLiteral("second")));
  advance(0.2);
  EXPECT_EQ(built, QStringList({"second"}));
  // A request while a sheet is open ends it and begins the new one.
  std::weak_ptr<kit::Window> open = host->settingsWindow()->attachedSheet()->weak_from_this();
  FolderSheets::presentEditFolderSheet(0, builder(QStringLiteral("third")));
  advance(0.2);
  EXPECT_EQ(built, QStringList({"second", "third"}));
  ASSERT_NE(host->settingsWindow()->attachedSheet(), nullptr);
  // The ended sheet is closed and forgotten.
  EXPECT_TRUE(open.expired());
  EXPECT_EQ(kit::application().windows().size(), 2u);  // the settings window and its one sheet
}

}  // namespace
