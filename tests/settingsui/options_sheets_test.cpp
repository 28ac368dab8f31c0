// The Options tab's sheets: the advanced layout rows and their snapshot, the custom app-folders
// copy, and both sheets on the settings window with Escape and Return.

#include "catalogue/app_manager.h"
#include "controls_fixture.h"
#include "kit/key_codes.h"
#include "kit/notification_center.h"
#include "kit/user_defaults.h"
#include "settings/english_strings.h"
#include "settings/settings_manager.h"
#include "fake_option_section_shell.h"
#include "settingsui/options_sheets.h"
#include "settingsui/settings_buttons.h"
#include "settingsui/settings_scroll_view.h"

#include <QDir>
#include <QTemporaryDir>

namespace {

// Drives the two option sheets against real settings on in-memory test windows, first as bare
// views and then as sheets attached to the settings window. The fixture builds a settings manager
// over its own user defaults and counts the refresh requests it emits, so tests can tell writes
// that rebuild the grid from those that do not. Sheets report their end through callbacks or, once
// presented, through the catalogue and its notification. Folder choices are queued on the window
// server before the click that opens the panel. The defaults are declared ahead of the manager, so
// they outlive it.
class OptionsSheetsTest : public ControlsFixture {
 protected:
  OptionsSheetsTest() {
    installEnglishStrings();
    settings = std::make_unique<SettingsManager>(defaults);
    QObject::connect(settings.get(), &SettingsManager::appsRefreshRequested, settings.get(),
                     [this](bool, bool) { ++refreshes; });
    backend.virtualClock().runUntilIdle();
  }

  kit::UserDefaults defaults{QStringLiteral("com.marvek.ostrel.app"), QString(), &backend.virtualClock()};
  std::unique_ptr<SettingsManager> settings;
  FakeOptionSectionShell shell;
  int refreshes = 0;
};

// Rows are numbered from 1 here, so row 4 is element 3. There is no range check, and 0 would wrap
// to a huge index after the cast.
const AdvancedLayoutRow& row(int number) { return advancedLayoutRows()[static_cast<size_t>(number - 1)]; }

// The first view under `root` (itself included) of type T that `match` accepts.
template <typename T>
T* findView(kit::View& root, const std::function<bool(T&)>& match = [](T&) { return true; }) {
  // The root is tested before its children and each child's subtree before the next sibling, so
  // with several matches the topmost, earliest one wins. The pointer is borrowed from the view
  // tree.
  if (auto* view = dynamic_cast<T*>(&root); view && match(*view)) return view;
  for (const kit::ViewPtr& child : root.subviews()) {
    if (T* found = findView<T>(*child, match)) return found;
  }
  return nullptr;
}

// Gives failure messages a std::string, which the test streams can print, for example "80x24 at
// 10,200".
std::string text(const QRectF& r) {
  return QStringLiteral("%1x%2 at %3,%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y()).toStdString();
}

// Compares the whole title, so the English strings must be installed; null when no button carries
// it.
SettingsButton* buttonTitled(kit::View& root, const QString& title) {
  return findView<SettingsButton>(root, [&](SettingsButton& b) { return b.title() == title; });
}

TEST_F(OptionsSheetsTest, AdvancedRowsMoveByTheirStepAndByPercentWithAlt) {
  // Without Alt a position is rounded to a whole tick and then scaled by the row's step: row 3
  // moves by 25, so 2.6 becomes 3 and gives 100 + 3 * 25 = 175. With Alt the fraction counts to
  // the percent: 0.04 * 25 gives 101, and -0.6 on row 10, whose step is 5, gives 97.
  const struct {
    int row;
    double position;
    bool alt;
    int percent;
  } moves[] = {
      {1, 1, false, 110}, {1, 0.3, true, 103}, {2, -20, false, -100}, {3, 1, false, 125},  {3, 2.6, false, 175},
      {3, 0.04, true, 101}, {4, 7.5, false, 175}, {4, 8, false, 175}, {5, 20, false, 200}, {9, -20, false, 0},
      {6, 6, false, 130}, {10, -0.6, true, 97},
  };
  for (const auto& m : moves) {
    // Each move starts again from 100. The two moves of row 4 both end at 175, so without the
    // reset the second would pass even if commit wrote nothing.
    const AdvancedLayoutRow& r = row(m.row);
    (settings.get()->*r.set)(100);
    r.commit(*settings, m.position, m.alt);
    EXPECT_EQ((settings.get()->*r.get)(), m.percent) << "row " << m.row << " at " << m.position;
  }
  // The right end of row 4 stands for 175; 100 sits at position 0 everywhere.
  (settings.get()->*row(4).set)(175);
  EXPECT_DOUBLE_EQ(row(4).position(*settings), 8);
  for (const AdvancedLayoutRow& r : advancedLayoutRows()) {
    (settings.get()->*r.set)(100);
    EXPECT_DOUBLE_EQ(r.position(*settings), 0) << r.title;
    // Both end positions have a tick, hence the added one: a row from 0 to 8 would have nine.
    EXPECT_EQ(r.tickCount(), r.highestPosition - r.lowestPosition + 1);
  }
  // Fine ticks also count both ends, so 501 ticks make 500 intervals.
  EXPECT_EQ(row(3).fineTickCount(), 501);
  EXPECT_EQ(row(4).fineTickCount(), 181);
}

TEST_F(OptionsSheetsTest, CancelPutsBackAllTenValuesOfTheFirstAppearance) {
  // Empty means that no callback ran, false that Cancel did and true that Done did.
  std::optional<bool> ended;
  shell.settingsWindow = [this] { return window.get(); };
  auto sheet = std::make_shared<AdvancedLayoutSettingsSheetView>(
      *settings, 312, 9, [&] { ended = false; }, [&] { ended = true; });
  AdvancedLayoutSheetState& state = sheet->state();
  state.restoreSnapshot();  // no snapshot yet: nothing written
  EXPECT_FALSE(state.snapshot());
  // Placing the sheet in the window is what makes it appear and take its snapshot, so the call to
  // restoreSnapshot has to come before this.
  sheet->setFrame(QRectF(0, 0, 500, 630));
  window->setContentView(sheet);  // as the sheet window holds it: the keys reach it
  ASSERT_TRUE(state.snapshot());
  const AdvancedLayoutSnapshot before = *state.snapshot();

  // One value per row, in the order of the row table. The second may be negative because that row
  // reaches down to -100.
  const int moved[10] = {120, -50, 300, 150, 40, 80, 125, 90, 10, 115};
  for (size_t i = 0; i < 10; ++i) (settings.get()->*advancedLayoutRows()[i].set)(moved[i]);
  // A fresh snapshot here would hold the moved values, and Cancel would then restore those instead
  // of the ones the sheet opened with.
  state.appeared();  // a later appearance keeps the first snapshot
  EXPECT_EQ(*state.snapshot(), before);

  // The setters above have already raised the counter; from here it counts only what Cancel
  // writes.
  refreshes = 0;
  window->sendEvent(kit::Event::key(kit::EventType::keyDown, kit::KeyCode::escape));
  // An empty optional does not equal false, so this also fails when Escape reaches no callback.
  EXPECT_EQ(ended, false);
  EXPECT_EQ(AdvancedLayoutSnapshot::capture(*settings), before);
  EXPECT_EQ(refreshes, 4);  // the four distance settings refresh the grid

  // The callbacks only record the outcome, so the sheet is still the window's content and can take
  // a second key.
  ended.reset();
  window->sendEvent(kit::Event::key(kit::EventType::keyDown, kit::KeyCode::returnKey));
  EXPECT_EQ(ended, true);
}

TEST_F(OptionsSheetsTest, CustomFoldersCopyAddsOnceRemovesAndStoresNothingUntilDone) {
  QTemporaryDir dir;
  QDir(dir.path()).mkpath("Games");
  QDir(dir.path()).mkpath("Tools");
  const QString games = dir.filePath("Games");
  const QString tools = dir.filePath("Tools");
  AppManager apps(defaults, AppManager::Settings{}, false);
  // A copy taken before any editing, used both to fill the sheet and to check later that the
  // catalogue was left alone.
  const AppManager::CustomAppFolderSettings stored = apps.customAppFolderSettings();

  std::optional<AppManager::CustomAppFolderSettings> saved;
  int cancels = 0;
  CustomFoldersSheetView sheet(stored, [&] { ++cancels; },
                               [&](const AppManager::CustomAppFolderSettings& v) { saved = v; });
  EXPECT_TRUE(sheet.showsEmptyHint());

  // The second URL ends in a slash, yet the list must hold the plain path, or one folder could be
  // listed under two spellings. The flag is the state of the panel's check box.
  server().queueOpenPanelResult(QList<QUrl>{QUrl::fromLocalFile(games), QUrl::fromLocalFile(tools + "/")}, true);
  sheet.addFolders();
  EXPECT_EQ(server().shownOpenPanels().last().accessoryCheckBoxTitle, "Search apps recursively");
  EXPECT_TRUE(server().shownOpenPanels().last().canChooseDirectories);
  EXPECT_FALSE(server().shownOpenPanels().last().canChooseFiles);
  EXPECT_EQ(sheet.list().folders(), (QStringList{games, tools}));
  EXPECT_TRUE(sheet.list().isRecursive(tools));
  EXPECT_FALSE(sheet.showsEmptyHint());

  // The same folder again, unticked: no second row, the latest choice holds.
  server().queueOpenPanelResult(QList<QUrl>{QUrl::fromLocalFile(games)}, false);
  sheet.addFolders();
  EXPECT_EQ(sheet.list().folders(), (QStringList{games, tools}));
  EXPECT_FALSE(sheet.list().isRecursive(games));
  EXPECT_TRUE(sheet.list().values().bookmarks.contains(games));

  // A folder that went away is still listed, without a bookmark; a remote URL is ignored.
  server().queueOpenPanelResult(QList<QUrl>{QUrl::fromLocalFile(dir.filePath("Gone")),
                                            QUrl(QStringLiteral("smb://server/Apps"))});
  sheet.addFolders();
  EXPECT_EQ(sheet.list().folders().size(), 3);
  EXPECT_FALSE(sheet.list().values().bookmarks.contains(dir.filePath("Gone")));

  // Three rows are listed, so only 0 to 2 are valid; 7 and -1 must change nothing. Removing row 0
  // drops the folder's bookmark along with its path.
  sheet.removeFolder(7);
  sheet.removeFolder(-1);
  sheet.removeFolder(0);
  EXPECT_EQ(sheet.list().folders(), (QStringList{tools, dir.filePath("Gone")}));
  EXPECT_FALSE(sheet.list().values().bookmarks.contains(games));

  server().queueOpenPanelResult(std::nullopt);  // cancelled panel: no change
  sheet.addFolders();
  EXPECT_EQ(sheet.list().folders().size(), 2);

  sheet.cancel();
  EXPECT_EQ(cancels, 1);
  EXPECT_EQ(apps.customAppFolderSettings().paths, stored.paths);  // nothing stored meanwhile
  // Cancel only calls back and does not undo the edited copy, so Done on the same object still
  // hands over the edits.
  sheet.done();
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->paths, (QStringList{tools, dir.filePath("Gone")}));
}

TEST_F(OptionsSheetsTest, SheetsGoOnTheSettingsWindowAndDoneReloadsTheCatalogue) {
  presentAdvancedLayoutSheet(shell, *settings);  // no settings window: nothing happens
  EXPECT_FALSE(window->attachedSheet());

  shell.settingsWindow = [this] { return window.get(); };
  presentAdvancedLayoutSheet(shell, *settings);
  // The lines below dereference the sheet, so the test has to stop here if none is attached.
  ASSERT_TRUE(window->attachedSheet());
  EXPECT_EQ(window->attachedSheet()->frame().width(), 500);
  EXPECT_LE(window->attachedSheet()->frame().height(), 630);
  window->attachedSheet()->sendEvent(kit::Event::key(kit::EventType::keyDown, kit::KeyCode::returnKey));
  EXPECT_FALSE(window->attachedSheet());

  AppManager apps(defaults, AppManager::Settings{}, false);
  int reloads = 0;
  // The observer captures a local counter while the notification centre outlives the test, so it
  // has to be removed at the end.
  const auto token =
      kit::notificationCenter().addObserver(QStringLiteral("ReloadApps"), [&](const kit::Notification&) { ++reloads; });
  presentCustomFoldersSheet(shell, apps);
  ASSERT_TRUE(window->attachedSheet());
  EXPECT_EQ(window->attachedSheet()->frame().width(), 520);
  window->attachedSheet()->sendEvent(kit::Event::key(kit::EventType::keyDown, kit::KeyCode::escape));
  EXPECT_FALSE(window->attachedSheet());
  EXPECT_EQ(reloads, 0);
  presentCustomFoldersSheet(shell, apps);
  window->attachedSheet()->sendEvent(kit::Event::key(kit::EventType::keyDown, kit::KeyCode::returnKey));
  EXPECT_EQ(reloads, 1);
  kit::notificationCenter().removeObserver(token);
}

// The folders sheet is as high as its content: its buttons lie inside it whether the list is
// empty or long; the list grows with its rows from 140 to 220 points and the sheet with it. Its
// folder chooser belongs to the sheet's window.
TEST_F(OptionsSheetsTest, TheFoldersSheetHoldsItsButtonsAndGrowsWithItsList) {
  QTemporaryDir dir;
  AppManager apps(defaults, AppManager::Settings{}, false);
  shell.settingsWindow = [this] { return window.get(); };
  presentCustomFoldersSheet(shell, apps);
  kit::Window* sheet = window->attachedSheet();
  ASSERT_TRUE(sheet);
  kit::View& content = *sheet->contentView();
  const auto listHeight = [&] { return findView<SettingsScrollView>(content)->frame().height(); };
  // Layout runs first, because frames are stale after the list has changed. An ASSERT in here
  // leaves only the lambda, so a missing button ends this check but not the whole test.
  const auto expectButtonsInside = [&](const char* when) {
    content.layoutSubtreeIfNeeded();
    for (const char* title : {"Add folder", "Cancel", "Done"}) {
      SettingsButton* button = buttonTitled(content, QString::fromUtf8(title));
      ASSERT_TRUE(button) << title;
      EXPECT_FALSE(button->frame().isEmpty()) << title << " " << when;
      EXPECT_TRUE(content.bounds().contains(button->frame()))
          << title << " at " << text(button->frame()) << " outside the sheet " << text(content.bounds()) << " " << when;
    }
    EXPECT_EQ(content.bounds().size(), sheet->frame().size()) << when;
  };
  expectButtonsInside("with no folders");
  EXPECT_EQ(listHeight(), CustomFoldersSheetView::minimumListHeight);
  const double emptyHeight = sheet->frame().height();
  // Kept to show that the sheet grows downwards: its top left corner must not move when folders
  // are added.
  const QPointF top = sheet->frame().topLeft();

  QList<QUrl> many;
  for (int i = 0; i < 12; ++i) {
    QDir(dir.path()).mkpath(QString::number(i));
    many << QUrl::fromLocalFile(dir.filePath(QString::number(i)));
  }
  // Six folders push the list past its minimum height; the full dozen then reaches the maximum,
  // beyond which the list no longer grows.
  server().queueOpenPanelResult(many.mid(0, 6), false);
  buttonTitled(content, QStringLiteral("Add folder"))->performClick();
  EXPECT_EQ(server().shownOpenPanels().last().parent, sheet);
  expectButtonsInside("with six folders");
  EXPECT_GT(listHeight(), CustomFoldersSheetView::minimumListHeight);
  EXPECT_GT(sheet->frame().height(), emptyHeight);
  EXPECT_EQ(sheet->frame().topLeft(), top);

  server().queueOpenPanelResult(many, true);
  buttonTitled(content, QStringLiteral("Add folder"))->performClick();
  expectButtonsInside("with twelve folders");
  EXPECT_EQ(listHeight(), CustomFoldersSheetView::maximumListHeight);
  // The sheet grows by exactly what the list gains, 220 - 140 = 80 points, so nothing else in it
  // may stretch.
  EXPECT_DOUBLE_EQ(sheet->frame().height() - emptyHeight,
                   CustomFoldersSheetView::maximumListHeight - CustomFoldersSheetView::minimumListHeight);

  buttonTitled(content, QStringLiteral("Done"))->performClick();
  EXPECT_FALSE(window->attachedSheet());
  // The first six were chosen twice, once alone and once among the twelve, so 12 rather than 18
  // shows that they were merged.
  EXPECT_EQ(apps.customAppFolderSettings().paths.size(), 12);
}

}  // namespace
