#include "kit/notification_center.h"
#include "settings/settings_helpers.h"
#include "settingsui/apps_tab_view.h"
#include "settingsui/folders_tab_view.h"
#include "settingsui/settings_buttons.h"
#include "settingsui/settings_root_view.h"
#include "settingsui/settings_window_lookup.h"
#include "settings_tab_fixture.h"

namespace {

class RootViewTest : public SettingsTabFixture {
 protected:
  void SetUp() override { loadCatalogue({"Alpha", "Beta"}); }
  std::shared_ptr<SettingsRootView> root(std::optional<Folder> folder = std::nullopt, std::optional<AppInfo> app = std::nullopt) {
    return place(std::make_shared<SettingsRootView>(context(), folder, app), QRectF(0, 0, 400, 600));
  }
  static const char* kind(const kit::View* tab) {
    if (dynamic_cast<const AppsTabView*>(tab)) return "apps";
    if (dynamic_cast<const FoldersTabView*>(tab)) return "folders";
    return "options";
  }
};

// Without a request the window opens on the stored tab (Options when none is stored, and for any
// index but 0 and 1).
TEST_F(RootViewTest, OpensOnTheStoredTab) {
  struct Case {
    std::optional<int> stored;
    const char* shown;
  };
  for (const Case& c : {Case{std::nullopt, "options"}, Case{0, "apps"}, Case{1, "folders"}, Case{2, "options"}, Case{3, "options"}}) {
    if (c.stored) settings->setSettingsSelectedTab(*c.stored);
    auto view = root();
    EXPECT_STREQ(kind(view->tabView()), c.shown) << c.stored.value_or(-1);
    EXPECT_TRUE(sheetRequests.isEmpty());
    view->removeFromSuperview();
  }
}

// A window for a folder or an app opens on Folders, stores it and asks for the sheets in order.
TEST_F(RootViewTest, ARequestOpensFoldersAndAsksForItsSheet) {
  settings->setSettingsSelectedTab(0);
  Folder folder;
  folder.id = QUuid::createUuid();
  folder.name = QStringLiteral("Work");
  auto view = root(folder, app("Alpha"));
  EXPECT_STREQ(kind(view->tabView()), "folders");
  EXPECT_EQ(settings->settingsSelectedTab(), 1);
  EXPECT_EQ(sheetRequests, (QStringList{"edit", "create"}));
}

// Leaving Folders posts the cancel once, before the new index is stored; nothing else posts it.
TEST_F(RootViewTest, LeavingFoldersAsksTheSortingToStopBeforeStoringTheTab) {
  struct Case {
    int from, to;
    int posts;
  };
  std::vector<int> storedAtPost;
  const quint64 token = kit::notificationCenter().addObserver(aiSortingCancelRequestedNotification, [&](const kit::Notification&) {
    storedAtPost.push_back(settings->settingsSelectedTab());
  });
  for (const Case& c : {Case{1, 0, 1}, Case{1, 2, 1}, Case{0, 2, 0}, Case{2, 0, 0}, Case{0, 1, 0}, Case{1, 1, 0}}) {
    settings->setSettingsSelectedTab(c.from);
    auto view = root();
    storedAtPost.clear();
    click(view->picker(), view->picker().segmentRect(c.to).center());
    EXPECT_EQ(static_cast<int>(storedAtPost.size()), c.posts) << c.from << " -> " << c.to;
    if (c.posts) {
      EXPECT_EQ(storedAtPost.front(), c.from) << "posted before the index is stored";
    }
    EXPECT_EQ(settings->settingsSelectedTab(), c.to);
    EXPECT_EQ(view->selectedTab(), c.to);
    view->removeFromSuperview();
  }
  kit::notificationCenter().removeObserver(token);
}

// The requests of an open window switch to Folders; user info of a wrong type changes nothing.
TEST_F(RootViewTest, FolderRequestsWhileOpenSwitchToFolders) {
  settings->setSettingsSelectedTab(0);
  auto view = root();
  auto& center = kit::notificationCenter();
  center.post(QStringLiteral("triggerFolderEdit"), {}, {{QStringLiteral("folder"), QStringLiteral("Work")}});
  center.post(QStringLiteral("triggerNewFolderCreation"), {}, {{QStringLiteral("folder"), QVariant::fromValue(app("Alpha"))}});
  EXPECT_EQ(view->selectedTab(), 0);
  center.post(QStringLiteral("triggerNewFolderCreation"), {}, {{QStringLiteral("app"), QVariant::fromValue(app("Alpha"))}});
  EXPECT_EQ(view->selectedTab(), 1);
  EXPECT_EQ(settings->settingsSelectedTab(), 1);
  EXPECT_TRUE(sheetRequests.isEmpty()) << "the shell shows the sheet itself";
  view->removeFromSuperview();
  center.post(QStringLiteral("triggerFolderEdit"), {}, {{QStringLiteral("folder"), QVariant::fromValue(Folder{})}});
}

// Visible, not a sheet, and the exact title or "Settings" (case-sensitive) in it.
TEST_F(RootViewTest, SettingsWindowTest) {
  struct Case {
    QString title;
    bool visible, sheet;
    bool passes;
  };
  const Case cases[] = {
      {"Tilefold Settings", true, false, true}, {"Tilefold Settings", false, false, false}, {"Settings", true, true, false},
      {"My Settings Page", true, false, true},  {"my settings", true, false, false},       {"Other", true, false, false},
  };
  for (const Case& c : cases) {
    auto w = kit::Window::create(QRectF(0, 0, 300, 200));
    w->setTitle(c.title);
    std::shared_ptr<kit::Window> parent;
    if (c.sheet) {
      parent = kit::Window::create(QRectF(0, 0, 400, 400));
      parent->orderFront();
      parent->beginSheet(w);
    } else if (c.visible) {
      w->orderFront();
    }
    EXPECT_EQ(isSettingsWindow(w.get(), settingsWindowTitle()), c.passes) << c.title.toStdString();
    if (parent) parent->endSheet(w.get());
  }
}

// The key window first; a sheet that is key is skipped for the delegate's window, then the list.
TEST_F(RootViewTest, FindsTheSettingsWindow) {
  auto settingsWindow = kit::Window::create(QRectF(0, 0, 400, 400));
  settingsWindow->setTitle(settingsWindowTitle());
  settingsWindow->makeKeyAndOrderFront();
  EXPECT_EQ(findSettingsWindow({}), settingsWindow.get());
  auto sheet = kit::Window::create(QRectF(0, 0, 300, 300));
  sheet->setTitle(QStringLiteral("Settings sheet"));
  settingsWindow->beginSheet(sheet);
  sheet->makeKeyWindow();
  EXPECT_EQ(findSettingsWindow([&] { return settingsWindow.get(); }), settingsWindow.get());
  EXPECT_EQ(findSettingsWindow({}), settingsWindow.get()) << "found in the window list";
  settingsWindow->endSheet(sheet.get());
  settingsWindow->orderOut();
  EXPECT_EQ(findSettingsWindow({}), nullptr);
}

}  // namespace
