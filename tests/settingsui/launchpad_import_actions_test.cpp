/*
 * Checks how an import of a Launchpad layout is started, refused and reported. The tests queue an
 * answer for the open panel where one is needed, start an import through LaunchpadImportActions
 * and move the virtual clock, then compare three records: the calls the importer received, the
 * changes of the two import flags and the alerts shown. A fake importer with a fixed answer serves
 * most tests; the last one uses the real importer on files it cannot apply.
 */
#include "settingsui/launchpad_import_actions.h"

#include "backup/backup_fixture.h"
#include "backup/launchpad_fixture.h"
#include "backup/launchpad_importer.h"
#include "kit/window_server_testing.h"
#include "settingsui/options_sections.h"

#include <QDir>
#include <QUrl>
#include <gtest/gtest.h>

using namespace launchpad_test;

namespace {

const QString importFailed = QStringLiteral("Import Failed");
const QString folderImportFailed =
    QStringLiteral("Could not import app arrangement from the selected folder. Make sure it contains valid Launchpad data.");
const QString databaseNotFound = QStringLiteral("Could not find the database file in the selected folder.");

class LaunchpadImportActionsTest : public BackupFixture {
 protected:
  void SetUp() override {
    BackupFixture::SetUp();
    state = std::make_shared<OptionsTabState>();
    // Each change adds two digits, the automatic flag and then the manual one, so a manual import
    // that starts and ends reads "01", "00".
    state->onChange = [this] { flags << QStringLiteral("%1%2").arg(state->isImporting()).arg(state->isManualImporting()); };
  }

  // An importer that records what it was asked and answers `result`, noting the flags it ran under.
  LaunchpadImportActions::Importer fake(bool result) {
    // The first function answers the automatic import, the second an import from a given database
    // path. Both read the flag at the moment they are called, which proves that it was raised
    // before the importer ran.
    return {[this, result] {
              imported << QStringLiteral("automatic while %1").arg(state->isImporting());
              return result;
            },
            [this, result](const QString& database) {
              // The root is cut off so that the expected text stays the same wherever the backend
              // keeps its files.
              imported << QString(database).remove(backend.root()) +
                              QStringLiteral(" while %1").arg(state->isManualImporting());
              return result;
            }};
  }

  QString folderWith(const QStringList& files, const QStringList& folders = {}) {
    // The counter gives each call a folder of its own, so files from an earlier call in the same
    // test cannot be found by a later one.
    const QString folder = backend.root() + QStringLiteral("/chosen%1").arg(++made);
    for (const QString& f : folders) QDir().mkpath(folder + u'/' + f);
    for (const QString& f : files) writeFile(folder + u'/' + f, "x");
    // With both lists empty nothing above has made the folder, and it must still exist to be
    // chosen.
    QDir().mkpath(folder);
    return folder;
  }

  kit::TestWindowServer& server() { return backend.testWindowServer(); }
  QStringList alertTexts() const {
    QStringList out;
    // The cast is needed because server() is not const; the alerts are just read.
    for (const auto& a : const_cast<LaunchpadImportActionsTest*>(this)->server().shownAlerts()) {
      out << a.messageText + QStringLiteral(": ") + a.informativeText;
    }
    return out;
  }

  std::shared_ptr<OptionsTabState> state;
  QStringList flags;
  QStringList imported;
  int made = 0;
};

struct FolderCase {
  const char* name;
  QStringList files;
  QStringList folders;
  QStringList imported;     // the database asked for, relative to the chosen folder
  QString lastAlert;        // message: informative text; empty for none
  // The expected changes of the flags; an empty list means the folder was refused before an import
  // began.
  QStringList flags;
};

class FolderCheckTest : public LaunchpadImportActionsTest, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(FolderCheckTest, FindsTheDatabaseOrSaysWhy) {
  const FolderCase& c = GetParam();
  const QString folder = folderWith(c.files, c.folders);
  // The importer answers false, so a case that reaches it ends with the general failure text,
  // which tells it apart from the two messages about a missing database.
  LaunchpadImportActions actions(state, fake(false));
  // The answer has to be queued before the call below, which asks for the panel.
  server().queueOpenPanelResult(QList<QUrl>{QUrl::fromLocalFile(folder)});
  actions.importFromChosenFolder();
  backend.virtualClock().advance(1);
  QStringList expected;
  for (const QString& db : c.imported) expected << QString(folder).remove(backend.root()) + db + QStringLiteral(" while 1");
  EXPECT_EQ(imported, expected);
  EXPECT_EQ(flags, c.flags);
  // value() gives an empty string when no alert was shown, so the comparison fails in the normal
  // way instead of reading past the list.
  EXPECT_EQ(alertTexts().value(alertTexts().size() - 1), c.lastAlert);
  EXPECT_TRUE(actions.buttonsEnabled());
}

// A file named db is taken directly, with or without its companions; if db is a folder, the file
// db inside it is taken. An empty db folder passes the first check, so the flag goes up and down
// although the importer is never asked. Companion files without db are refused at once, with no
// flag change.
INSTANTIATE_TEST_SUITE_P(
    Folders, FolderCheckTest,
    ::testing::Values(
        FolderCase{"dbFile", {"db", "db-shm", "db-wal"}, {}, {"/db"}, importFailed + ": " + folderImportFailed, {"01", "00"}},
        FolderCase{"dbFileAlone", {"db"}, {}, {"/db"}, importFailed + ": " + folderImportFailed, {"01", "00"}},
        FolderCase{"dbInsideDbFolder", {"db/db", "db/db-wal"}, {}, {"/db/db"}, importFailed + ": " + folderImportFailed,
                   {"01", "00"}},
        FolderCase{"emptyDbFolder", {}, {"db"}, {}, importFailed + ": " + databaseNotFound, {"01", "00"}},
        FolderCase{"noDb", {"db-shm", "db-wal", "other"}, {}, {},
                   "Invalid Folder: The selected folder does not contain a valid Launchpad database. Please select a "
                   "folder containing the database files (db, db-shm, db-wal).",
                   {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LaunchpadImportActionsTest, CancellingThePanelDoesNothing) {
  LaunchpadImportActions actions(state, fake(true));
  server().queueOpenPanelResult(std::nullopt);
  actions.importFromChosenFolder();
  // A second is longer than the 0.8 s a success alert waits, so an import started by mistake would
  // show here.
  backend.virtualClock().advance(1);
  EXPECT_TRUE(imported.isEmpty());
  EXPECT_TRUE(flags.isEmpty());
  EXPECT_TRUE(server().shownAlerts().isEmpty());
}

// Success: the flag clears first, the alert follows 0.8 s later; failure: the alert at once.
TEST_F(LaunchpadImportActionsTest, AlertsFollowTheResult) {
  struct Case {
    bool succeeded;
    double before;  // time without an alert after the flag cleared
    QString alert;
  };
  for (const Case& c :
       {Case{true, 0.79, QStringLiteral("Import Successful: App arrangement has been imported from Apple Launchpad.")},
        Case{false, 0, importFailed + QStringLiteral(": Could not import app arrangement from Apple Launchpad. Make "
                                                      "sure you have Apple Launchpad data available.")}}) {
    // The server keeps the alerts of the earlier pass, so counts are taken relative to this one.
    const auto shown = server().shownAlerts().size();
    flags.clear();
    LaunchpadImportActions actions(state, fake(c.succeeded));
    actions.startLaunchpadImport();
    // This runs the import itself but does not use up the delay of the success alert.
    backend.virtualClock().runUntilIdle();
    EXPECT_EQ(flags, (QStringList{"10", "00"}));
    // For success 0.79 s pass without an alert and the next 0.01 s reaches the 0.8 s mark. For
    // failure the alert is already there and no further one may follow.
    backend.virtualClock().advance(c.before);
    EXPECT_EQ(server().shownAlerts().size(), shown + (c.succeeded ? 0 : 1));
    backend.virtualClock().advance(0.01);
    ASSERT_EQ(server().shownAlerts().size(), shown + 1);
    EXPECT_EQ(alertTexts().last(), c.alert);
  }
  EXPECT_EQ(imported, (QStringList{"automatic while 1", "automatic while 1"}));
}

// All three ways to start are tried while the manual flag is up. The panel count shows that the
// folder import is refused before the user is asked for a folder, not after.
TEST_F(LaunchpadImportActionsTest, ARunningImportDisablesBothButtons) {
  LaunchpadImportActions actions(state, fake(true));
  state->setManualImporting(true);
  actions.startLaunchpadImport();
  actions.startFolderImport(folderWith({"db"}));
  server().queueOpenPanelResult(QList<QUrl>{QUrl::fromLocalFile(folderWith({"db"}))});
  actions.importFromChosenFolder();
  backend.virtualClock().advance(1);
  EXPECT_TRUE(imported.isEmpty());
  EXPECT_EQ(server().panelsShown(), 0);
  EXPECT_FALSE(actions.buttonsEnabled());
}

// The settings window closed (the tab's state gone) while the import ran: the alert still comes.
TEST_F(LaunchpadImportActionsTest, TheAlertOutlivesTheTab) {
  LaunchpadImportActions::Importer importer = fake(true);
  {
    // The actions object dies at the end of this block and the test's hold on the state is dropped
    // after it, so the pending alert can rely on neither.
    LaunchpadImportActions actions(state, importer);
    actions.startFolderImport(folderWith({"db"}));
  }
  state.reset();
  backend.virtualClock().advance(0.8);
  ASSERT_EQ(server().shownAlerts().size(), 1);
  EXPECT_EQ(server().shownAlerts().front().messageText, QStringLiteral("Import Successful"));
}

// The importer's own answer decides: a file that is no database, or one whose entries match no
// installed application, leaves the layout as it was and says "Import Failed".
TEST_F(LaunchpadImportActionsTest, TheRealImporterReportsAFailedApply) {
  installApp("Alpha", "com.example.alpha");
  installApp("beta", "com.example.beta");
  loadCatalogue();
  LaunchpadImportTarget target{*catalogue, nullptr};
  // The order of the names is kept to prove that a failed import has not rearranged anything.
  const QStringList before = names(catalogue->apps());

  // The folders start empty because folderWith() would write its own filler into db. The three
  // files fail in different ways: text that is no database, a file of no length, and a proper
  // database whose one app, Gamma, is not installed.
  const QString notSqlite = folderWith({});
  writeFile(notSqlite + "/db", "this is no database");
  const QString empty = folderWith({});
  writeFile(empty + "/db", "");
  const QString unmatched = folderWith({});
  {
    LaunchpadDatabase db(unmatched + "/db");
    db.addApp(db.addPage(1), 0, "Gamma", "", bookmark("/Applications/Gamma.app").bytes);
  }
  for (const QString& folder : {notSqlite, empty, unmatched}) {
    const auto shown = server().shownAlerts().size();
    LaunchpadImportActions actions(state, LaunchpadImportActions::Importer::launchpadImporter(target));
    actions.startFolderImport(folder);
    // Long enough for a success alert too, so a wrong success is caught by its text and not missed
    // for being late.
    backend.virtualClock().advance(1);
    ASSERT_EQ(server().shownAlerts().size(), shown + 1) << folder.toStdString();
    EXPECT_EQ(alertTexts().last(), importFailed + ": " + folderImportFailed);
    EXPECT_EQ(names(catalogue->apps()), before);
  }
}

}  // namespace
