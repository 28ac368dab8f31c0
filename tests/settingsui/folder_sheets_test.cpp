/*
 * Checks the sheet that creates a folder or edits an existing one. A test opens it for no app, for
 * one app or for a folder, changes its name, search or checks, and confirms or cancels. Results
 * are read from the catalogue's folders and tiles and from the undo history. The sheet does not
 * close itself here: its dismissal callback merely counts, so it stays in the window until it is
 * removed.
 */
#include "settingsui/folder_sheets.h"
#include "settings_tab_fixture.h"
#include "kit/key_codes.h"
#include "kit/view_text_field.h"
#include "settingsui/settings_buttons.h"

namespace {

class FolderSheetTest : public SettingsTabFixture {
 protected:
  void SetUp() override { loadCatalogue({"Alpha", "beta", "Gamma", "Delta"}); }
  std::shared_ptr<FolderSheetView> createSheet(std::optional<AppInfo> app = std::nullopt) {
    return place(std::make_shared<FolderSheetView>(context(), app, [this] { ++dismissals; }), QRectF(0, 0, 420, 480));
  }
  std::shared_ptr<FolderSheetView> editSheet(const Folder& folder) {
    return place(std::make_shared<FolderSheetView>(context(), folder, [this] { ++dismissals; }), QRectF(0, 0, 420, 480));
  }
  static QStringList names(const QList<AppInfo>& apps) {
    QStringList out;
    for (const AppInfo& a : apps) out << a.displayName();
    return out;
  }
  // Position of a tile by shown name, for apps and folders alike, or -1 when there is none.
  int tileIndex(const QString& name) const {
    for (int i = 0; i < catalogue->apps().size(); ++i) {
      if (catalogue->apps()[i].displayName() == name) return i;
    }
    return -1;
  }
  int dismissals = 0;
};

// Candidates by shown name; the search hides rows and keeps checks; blanks find everything.
TEST_F(FolderSheetTest, CandidatesSearchAndCounts) {
  auto sheet = createSheet();
  EXPECT_EQ(sheet->folderName(), QStringLiteral("New folder"));
  // Upper and lower case sort together, which puts "beta" between Alpha and Delta; a plain
  // comparison would put it last.
  EXPECT_EQ(names(sheet->visibleCandidates()), (QStringList{"Alpha", "beta", "Delta", "Gamma"}));
  EXPECT_FALSE(sheet->canConfirm());
  sheet->setSelected(app("Gamma"), true);
  EXPECT_EQ(sheet->selectedCountText(), QStringLiteral("1 app selected"));
  EXPECT_TRUE(sheet->canConfirm());
  struct Case {
    QString query;
    QStringList shown;
  };
  // Blanks alone act as no query, " BET " is trimmed and ignores case, "a" occurs in all four
  // names, and "zz" in none.
  for (const Case& c : {Case{"  ", {"Alpha", "beta", "Delta", "Gamma"}}, Case{" BET ", {"beta"}}, Case{"a", {"Alpha", "beta", "Delta", "Gamma"}},
                        Case{"zz", {}}}) {
    sheet->setSearchText(c.query);
    EXPECT_EQ(names(sheet->visibleCandidates()), c.shown) << c.query.toStdString();
  }
  EXPECT_TRUE(sheet->isSelected(app("Gamma")));
  sheet->setFolderName(QString());
  EXPECT_FALSE(sheet->canConfirm());
  sheet->setFolderName(QStringLiteral("  "));
  EXPECT_TRUE(sheet->canConfirm()) << "a name of blanks is a name";
}

// Opened for an app of the pending multi-selection, all of it is checked; for another app only
// that one, and the pending list is dropped either way.
TEST_F(FolderSheetTest, PreselectionWithAPendingMultiSelection) {
  struct Case {
    QString openedFor;
    QStringList checked;
  };
  for (const Case& c : {Case{"beta", {"Alpha", "beta"}}, Case{"Delta", {"Delta"}}}) {
    // Filled again for each case, since opening a sheet empties it. "beta" is in the list, so
    // Alpha gets checked with it; "Delta" is not, so the list has no say.
    catalogue->pendingNewFolderApps = {app("Alpha"), app("beta")};
    auto sheet = createSheet(app(c.openedFor));
    QStringList checked;
    for (const AppInfo& a : sheet->visibleCandidates()) {
      if (sheet->isSelected(a)) checked << a.displayName();
    }
    EXPECT_EQ(checked, c.checked) << c.openedFor.toStdString();
    EXPECT_TRUE(catalogue->pendingNewFolderApps.isEmpty());
    EXPECT_EQ(sheet->scrollToAppPath(), app(c.openedFor).path);
    // The dismissal callback leaves the sheet in place, so it is taken out by hand before the next
    // one opens.
    sheet->removeFromSuperview();
  }
}

// "Add folder" makes one undoable step with the tile where the preselected app was.
TEST_F(FolderSheetTest, AddingPutsTheTileInPlaceAndCanBeUndone) {
  // Noted before the folder is made, because Gamma's own tile is gone afterwards.
  const int gammaAt = tileIndex("Gamma");
  auto sheet = createSheet(app("Gamma"));
  sheet->setSelected(app("Delta"), true);
  sheet->setFolderName(QStringLiteral("Work"));
  click(sheet->confirmButton(), {5, 5});
  EXPECT_EQ(dismissals, 1);
  ASSERT_EQ(catalogue->folders().size(), 1);
  EXPECT_EQ(catalogue->folders()[0].name, QStringLiteral("Work"));
  // Gamma and Delta move into the folder and one tile takes their place, so the list can get
  // shorter than Gamma's old position; the expected index is therefore capped at the last tile.
  EXPECT_EQ(tileIndex("Work"), std::min<int>(gammaAt, catalogue->apps().size() - 1));
  advance(1);
  EXPECT_EQ(undo->undoStack().size(), 1) << "one undoable step";
}

// A preselected app that a folder holds is no candidate: alone it cannot make a folder.
TEST_F(FolderSheetTest, APreselectionThatIsNoCandidateMakesNoEmptyFolder) {
  catalogue->createFolder(QStringLiteral("Held"), {app("Alpha")}, true);
  auto sheet = createSheet(app("Alpha"));
  // The check stays on the app although it is not among the candidates, so being selected is not
  // enough to allow confirming.
  EXPECT_TRUE(sheet->isSelected(app("Alpha")));
  EXPECT_FALSE(sheet->canConfirm());
  // Called directly, past the disabled button: confirm() has to refuse by itself, and "Held"
  // remains the one folder.
  sheet->confirm();
  EXPECT_EQ(catalogue->folders().size(), 1);
}

// Editing: nothing changed disables "Update folder"; a name change keeps the apps' order; a
// changed check rebuilds the apps; both empty the undo history. A folder deleted meanwhile is
// left alone.
TEST_F(FolderSheetTest, EditingNameOnlyAndChecks) {
  // Gamma comes before Alpha on purpose. Sorted apps would hide whether a change of name alone
  // keeps the folder's own order.
  const Folder made = catalogue->createFolder(QStringLiteral("Work"), {app("Gamma"), app("Alpha")}, true);
  auto sheet = editSheet(made);
  EXPECT_EQ(sheet->folderName(), QStringLiteral("Work"));
  EXPECT_FALSE(sheet->canConfirm());
  // Taking a check away and putting it back gives the original set, so the sheet compares the sets
  // and does not remember that something was touched.
  sheet->setSelected(app("Alpha"), false);
  sheet->setSelected(app("Alpha"), true);
  EXPECT_FALSE(sheet->canConfirm()) << "the same set again";
  sheet->setFolderName(QStringLiteral("Play"));
  EXPECT_TRUE(sheet->canConfirm());
  // A change is already open when the sheet confirms, and the history must still end up empty.
  undo->beginChange();
  sheet->confirm();
  advance(0);
  ASSERT_EQ(catalogue->folders().size(), 1);
  EXPECT_EQ(catalogue->folders()[0].name, QStringLiteral("Play"));
  EXPECT_EQ(names(catalogue->folders()[0].apps), (QStringList{"Gamma", "Alpha"}));
  EXPECT_TRUE(undo->undoStack().isEmpty());

  auto second = editSheet(catalogue->folders()[0]);
  second->setSelected(app("Delta"), true);
  second->confirm();
  EXPECT_EQ(catalogue->folders()[0].apps.size(), 3);

  // The sheet keeps the folder it was opened with, which is deleted before confirming; the new
  // name must not bring it back.
  auto stale = editSheet(catalogue->folders()[0]);
  catalogue->deleteFolder(catalogue->folders()[0]);
  stale->setFolderName(QStringLiteral("Gone"));
  stale->confirm();
  EXPECT_TRUE(catalogue->folders().isEmpty());
}

TEST_F(FolderSheetTest, CancelAndEscapeChangeNothing) {
  auto sheet = createSheet();
  sheet->setSelected(app("Alpha"), true);
  click(sheet->cancelButton(), {5, 5});
  // The search field has the focus, so Escape must work from inside a text field as well.
  window->makeFirstResponder(&sheet->searchField());
  server().typeKey(kit::KeyCode::escape);
  // One dismissal from the Cancel button and one from Escape, both on the same sheet.
  EXPECT_EQ(dismissals, 2);
  EXPECT_TRUE(catalogue->folders().isEmpty());
}

}  // namespace
