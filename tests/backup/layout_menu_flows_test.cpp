/*
 * Runs the export and Launchpad import flows behind the menu and checks the alerts they show, as
 * recorded by the test window server. The flows work on the fixture's manager and on an import
 * target that wraps the same catalogue, so an import can be checked in the catalogue directly.
 * Alerts appear as the virtual clock runs, and the one for a successful import comes after a
 * delay, so the tests move the clock before counting them.
 */
#include "backup/launchpad_importer.h"
#include "backup/layout_menu_flows.h"
#include "backup_fixture.h"
#include "kit/window_server_testing.h"
#include "launchpad_fixture.h"

using namespace launchpad_test;

namespace {

class LayoutMenuFlowsTest : public BackupFixture {
 protected:
  void SetUp() override {
    BackupFixture::SetUp();
    installApp("Alpha", "com.example.alpha");
    installApp("beta", "com.example.beta");
    loadCatalogue();
    target = std::make_unique<LaunchpadImportTarget>(LaunchpadImportTarget{*catalogue, nullptr});
    flows = std::make_unique<LayoutMenuFlows>(*manager, *target);
  }

  const QList<kit::TestWindowServer::ShownAlert>& alerts() { return backend.testWindowServer().shownAlerts(); }

  // Declared before flows, which is built on *target: members are destroyed in reverse order, so
  // flows goes first.
  std::unique_ptr<LaunchpadImportTarget> target;
  std::unique_ptr<LayoutMenuFlows> flows;
};

TEST_F(LayoutMenuFlowsTest, ExportReportsItsOutcome) {
  flows->exportLayout(backend.root() + "/ok.tilefoldbackup");
  // The parent folders do not exist, so this write fails and gives the second alert.
  flows->exportLayout(backend.root() + "/no/such/folder/x.tilefoldbackup");
  backend.virtualClock().runUntilIdle();
  ASSERT_EQ(alerts().size(), 2);
  EXPECT_EQ(alerts()[0].messageText, QStringLiteral("Layout Export Successful"));
  EXPECT_EQ(alerts()[0].buttons, QStringList{"Nice!"});
  EXPECT_EQ(alerts()[1].messageText, QStringLiteral("Layout Export Failed"));
  EXPECT_EQ(alerts()[1].informativeText, QStringLiteral("Could not save the layout backup."));
}

TEST_F(LayoutMenuFlowsTest, FolderImportFindsTheDatabaseOrSaysSo) {
  const QString parent = backend.root() + "/com.apple.dock.launchpad";
  QDir().mkpath(parent + "/db");
  {
    LaunchpadDatabase db(parent + "/db/db");
    db.addApp(db.addPage(1), 0, "beta", "", bookmark("/Applications/beta.app").bytes);
  }
  // The user may pick either the Launchpad folder or the db folder inside it; both lead to the
  // same file.
  EXPECT_EQ(LayoutMenuFlows::databaseInFolder(parent), parent + "/db/db");
  EXPECT_EQ(LayoutMenuFlows::databaseInFolder(parent + "/db"), parent + "/db/db");

  // The database does lie below this folder, but one level deeper than the lookup goes, so it is
  // reported as not found.
  flows->importLaunchpadFromFolderInBackground(backend.root());
  backend.virtualClock().runUntilIdle();
  ASSERT_EQ(alerts().size(), 1);
  EXPECT_EQ(alerts()[0].messageText, QStringLiteral("Import Failed"));
  EXPECT_EQ(alerts()[0].informativeText, QStringLiteral("Could not find the database file in the selected folder."));

  flows->importLaunchpadFromFolderInBackground(parent);
  backend.virtualClock().runUntilIdle();
  // The database lists beta alone, so beta leads and Alpha, which it does not mention, follows.
  EXPECT_EQ(names(catalogue->apps()), (QStringList{"beta", "Alpha"}));  // applied before the alert
  // Pins the delay at 0.8 seconds: after 0.79 there is still just the alert of the failed attempt,
  // and the last 0.01 brings the second.
  backend.virtualClock().advance(0.79);
  EXPECT_EQ(alerts().size(), 1);
  backend.virtualClock().advance(0.01);
  ASSERT_EQ(alerts().size(), 2);
  EXPECT_EQ(alerts()[1].messageText, QStringLiteral("Import Successful"));
  EXPECT_EQ(alerts()[1].buttons, QStringList{"This is awesome!"});
}

TEST_F(LayoutMenuFlowsTest, AutomaticImportWithoutDataFails) {
  // The fixture has no Launchpad data at this point, so the search comes up empty and ends in the
  // failure alert.
  flows->runAutomaticLaunchpadImport();
  backend.virtualClock().runUntilIdle();
  ASSERT_EQ(alerts().size(), 1);
  EXPECT_EQ(alerts()[0].informativeText,
            QStringLiteral("Could not import app arrangement from Apple Launchpad. Make sure you have Apple Launchpad "
                           "data available."));
}

}  // namespace
