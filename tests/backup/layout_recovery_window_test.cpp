/*
 * Opens the recovery window on real backup files and follows what a user can do there: see the
 * list, import a row or a chosen file, delete a backup, close the window. backUp() writes the
 * files through the catalogue and the manager and sets their modification times, which decide the
 * order of the rows. show() then builds the window, and click() sends mouse clicks through the
 * test window server. An import reports its outcome in an alert half a second of virtual time
 * later, so the tests advance the clock to see it.
 */
#include "backup/layout_recovery_window.h"
#include "backup_fixture.h"
#include "kit/application.h"
#include "kit/compositor.h"
#include "kit/panel.h"
#include "kit/window.h"
#include "kit/window_server_testing.h"
#include "settings/settings_manager.h"

#include <QDateTime>

namespace {

class RecoveryWindowTest : public BackupFixture {
 protected:
  void SetUp() override {
    BackupFixture::SetUp();
    // Fixes the screen so that positions can be computed: with a width of 1440 a centred window
    // has its middle at x = 720.
    backend.simulatedScreens().setScreens(
        {kit::ScreenInfo{QRectF(0, 0, 1440, 900), QRectF(0, 25, 1440, 875), 1.0, 1, 60.0, QStringLiteral("main")}});
    installApp("Alpha", "com.example.alpha");
    installApp("Beta", "com.example.beta");
    installApp("Gamma", "com.example.gamma");
    loadCatalogue();
    settings = std::make_unique<SettingsManager>(backend.standardUserDefaults());
    controller = std::make_unique<RecoveryWindowController>(*manager, *settings);
  }

  // Arranges the grid in `order`, naming the first tile `customName`, and writes a backup of it
  // into the backups folder, modified `minutesAgo` before now.
  QString backUp(const QStringList& order, const QString& customName, const QString& name, int minutesAgo) {
    QList<AppInfo> grid;
    // Going through the wanted names on the outside gives the grid their order; the catalogue's
    // own order plays no part. Matching uses the application's own name, so a custom name set by
    // an earlier call does not get in the way.
    for (const QString& wanted : order) {
      for (const AppInfo& app : catalogue->apps()) {
        if (app.name == wanted) grid << app;
      }
    }
    grid[0].customName = customName;
    catalogue->setApps(grid);
    // The export refuses a catalogue that has tiles but no pages, so the pages are built from the
    // new grid first.
    catalogue->rebuildPages();
    catalogue->saveApps();
    const QString path = *manager->backupsDirectory() + QLatin1Char('/') + name;
    // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
    // function that returns a QString.
    EXPECT_FALSE(manager->exportBackup(path));
    // Set after the export, since writing the file would move its time back to now.
    setModified(path, minutesAgo);
    return path;
  }

  // A failed ASSERT leaves just this helper; the calling test carries on.
  static void setModified(const QString& path, int minutesAgo) {
    QFile file(path);
    // setFileTime() needs an open file, and ReadWrite opens it without emptying it, which
    // WriteOnly alone would do.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Uses the real clock, not the virtual one. The tests depend on the differences between files,
    // so the moment itself does not matter.
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-60 * minutesAgo), QFileDevice::FileModificationTime));
  }

  // Lays the window out before handing over its view. The reference belongs to the window and must
  // not be used once the window has been closed and released, or replaced by another show().
  RecoveryView& view() {
    kit::Window* w = controller->window();
    EXPECT_NE(w, nullptr);
    w->displayIfNeeded();
    return static_cast<RecoveryView&>(*w->contentView());
  }

  static QStringList fileNames(const RecoveryView& v) {
    QStringList out;
    for (const auto& row : v.rows()) out << row.name->text();
    return out;
  }

  // Clicks the middle of a button as the user would.
  void click(RecoveryButton& button) {
    kit::Window* w = button.window();
    ASSERT_NE(w, nullptr);
    w->displayIfNeeded();
    const QPointF inWindow = button.convertPointTo(button.bounds().center(), nullptr);
    backend.testWindowServer().click(w->convertPointToScreen(inWindow), w);
  }

  // Filters by title and visibility, so closed windows that the application still lists are not
  // counted.
  std::vector<kit::Window*> recoveryWindows() const {
    std::vector<kit::Window*> out;
    for (kit::Window* w : kit::application().windows()) {
      if (w->title() == QStringLiteral("Layout recovery") && w->isVisible()) out.push_back(w);
    }
    return out;
  }

  const QList<kit::TestWindowServer::ShownAlert>& alerts() { return backend.testWindowServer().shownAlerts(); }
  void advance(double seconds) { backend.virtualClock().advance(seconds); }

  // Declared before the controller, which is built on *settings, so that the controller is
  // destroyed first.
  std::unique_ptr<SettingsManager> settings;
  std::unique_ptr<RecoveryWindowController> controller;
};

TEST_F(RecoveryWindowTest, ShowsTheBackupsNewestFirstInACentredWindow) {
  // The ages of 50, 5 and 20 minutes give the expected order 5, 20, 50. The files are neither
  // created nor named in that order, so sorting by name or by creation would show. The upper-case
  // extension must be accepted and notes.txt left out.
  backUp({"Alpha", "Beta", "Gamma"}, "", "TilefoldLayout_2026-01-01_10-00.tilefoldbackup", 50);
  backUp({"Gamma", "Beta", "Alpha"}, "", "TilefoldLayout_2026-01-02_10-00.tilefoldbackup", 5);
  backUp({"Beta", "Alpha", "Gamma"}, "", "Copied.TILEFOLDBACKUP", 20);
  writeFile(*manager->backupsDirectory() + "/notes.txt", "not a backup");

  controller->show();
  kit::Window* w = controller->window();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->title(), QStringLiteral("Layout recovery"));
  EXPECT_EQ(w->frame().size(), QSizeF(540, 380));
  EXPECT_EQ(w->frame().center().x(), 720);
  EXPECT_EQ(w->styleMask(), kit::WindowStyle::titled | kit::WindowStyle::closable);
  EXPECT_EQ(w->level(), kit::WindowLevel::normal);
  EXPECT_TRUE(w->isVisible());
  EXPECT_TRUE(w->isKeyWindow());
  EXPECT_TRUE(kit::application().isActive());

  RecoveryView& v = view();
  EXPECT_EQ(v.header().text(), QStringLiteral("Automatic backups"));
  EXPECT_EQ(fileNames(v), (QStringList{"TilefoldLayout_2026-01-02_10-00.tilefoldbackup", "Copied.TILEFOLDBACKUP",
                                       "TilefoldLayout_2026-01-01_10-00.tilefoldbackup"}));
  EXPECT_FALSE(v.isShowingEmptyState());
  EXPECT_EQ(v.importFromFileButton().title(), QStringLiteral("Import from file…"));
  for (const auto& row : v.rows()) {
    ASSERT_NE(row.date, nullptr);
    // Compares with the view's own formatter, so the check does not depend on the locale or time
    // zone of the machine.
    EXPECT_EQ(row.date->text(), *RecoveryView::formattedModificationDate(row.path));
    EXPECT_EQ(row.importButton->title(), QStringLiteral("Import"));
    EXPECT_TRUE(row.importButton->isEnabled());
    EXPECT_EQ(row.deleteButton->toolTip(), QStringLiteral("Delete"));
  }
  // Rows lie inside the list, one under the other.
  const auto rows = v.rows();
  EXPECT_LT(rows[0].importButton->convertPointTo({}, nullptr).y(), rows[1].importButton->convertPointTo({}, nullptr).y());

  // Showing again from the same controller replaces its window.
  controller->show();
  EXPECT_EQ(recoveryWindows().size(), 1u);
}

TEST_F(RecoveryWindowTest, TheWindowDrawsItsListAndButtons) {
  backUp({"Alpha", "Beta", "Gamma"}, "", "TilefoldLayout_2026-01-01_10-00.tilefoldbackup", 5);
  controller->show();
  RecoveryView& v = view();
  kit::Compositor compositor;
  // Renders at the window's size, so window coordinates can be used directly as pixel positions
  // below.
  const QImage image = compositor.renderToImage(*v.layer(), QSize(540, 380), backend.virtualClock().mediaTime());
  // Setting this variable to a file path keeps the picture for a look by eye; the checks run
  // either way.
  if (const QString out = qEnvironmentVariable("RECOVERY_WINDOW_SNAPSHOT"); !out.isEmpty()) image.save(out);
  // Dark text on the light list where the file name is, a button face where "Import" is.
  const QRect name = v.rows()[0].name->convertRectTo(v.rows()[0].name->bounds(), nullptr).toRect();
  int dark = 0;
  // Walks 120 pixels along the middle of the file name and counts those darker than mid-grey. More
  // than five means that text was drawn, without tying the test to a font.
  for (int x = name.left(); x < name.left() + 120; ++x) {
    if (qGray(image.pixel(x, name.center().y())) < 128) ++dark;
  }
  EXPECT_GT(dark, 5);
  // A point 3 pixels from the button's left edge, chosen to hit the face and not the title.
  const QPointF import = v.rows()[0].importButton->convertPointTo(QPointF(3, 11), nullptr);
  EXPECT_GT(qAlpha(image.pixel(import.toPoint())), 0);
}

TEST_F(RecoveryWindowTest, WithoutBackupsTheEmptyStateSaysWhy) {
  controller->show();
  RecoveryView& v = view();
  EXPECT_TRUE(v.rows().empty());
  EXPECT_TRUE(v.isShowingEmptyState());
  EXPECT_EQ(v.emptyTitle().text(), QStringLiteral("No automatic backups found"));
  EXPECT_EQ(v.emptyHelp().text(),
            QStringLiteral("Automatic backups are created every 5 Tilefold launches, several times per hour. Be sure to "
                           "enable automatic layout backups in settings"));
  // The limit makes the long help text wrap instead of running across the window.
  EXPECT_LE(v.emptyHelp().frame().width(), 360);
  // A file that is gone has no date; the formatter returns nothing instead of an invented one.
  EXPECT_EQ(RecoveryView::formattedModificationDate(backend.root() + "/gone.tilefoldbackup"), std::nullopt);
}

TEST_F(RecoveryWindowTest, ImportingAChosenBackupRestoresItThenClosesAndTells) {
  // The second call makes Beta, Gamma, Alpha the current layout, so importing the older backup has
  // something to change.
  backUp({"Gamma", "Alpha", "Beta"}, "Mine", "older.tilefoldbackup", 30);
  backUp({"Beta", "Gamma", "Alpha"}, "", "newer.tilefoldbackup", 1);
  // Looked up by the application's own name, and taken now to show later that the restored tile is
  // the same one and not a new tile of that name.
  const QString gammaId = tileNamed("Gamma")->id.toString();
  controller->show();
  RecoveryView& v = view();
  ASSERT_EQ(fileNames(v), (QStringList{"newer.tilefoldbackup", "older.tilefoldbackup"}));

  // Row 1 is the older backup, 30 minutes old against 1.
  click(*v.rows()[1].importButton);
  // Every "Import" is disabled until the result is told; the other buttons stay usable.
  EXPECT_TRUE(v.isImporting());
  for (const auto& row : v.rows()) {
    EXPECT_FALSE(row.importButton->isEnabled());
    EXPECT_TRUE(row.deleteButton->isEnabled());
  }
  EXPECT_TRUE(v.importFromFileButton().isEnabled());

  // Pins the delay at half a second: no alert after 0.49, one after 0.5.
  advance(0.49);
  EXPECT_TRUE(alerts().isEmpty());
  // Taken while the window is still open. From here on v may refer to a destroyed view, so the
  // checks below go through the weak pointer and no longer touch v.
  std::weak_ptr<kit::View> weakView = v.shared_from_this();
  advance(0.01);
  ASSERT_EQ(alerts().size(), 1);
  EXPECT_EQ(alerts()[0].messageText, QStringLiteral("Layout Import Successful"));
  EXPECT_EQ(alerts()[0].informativeText, QStringLiteral("Your app layout has been imported."));
  EXPECT_EQ(alerts()[0].buttons, QStringList{"Great!"});
  EXPECT_EQ(alerts()[0].level, kit::WindowLevel::normal);
  EXPECT_TRUE(recoveryWindows().empty());

  // The window is already hidden when the alert appears, but its view may be held until pending
  // work has run, so the clock is drained before the release is checked.
  backend.virtualClock().runUntilIdle();
  EXPECT_TRUE(weakView.expired());  // the closed window was let go
  EXPECT_EQ(names(catalogue->apps()), (QStringList{"Mine", "Alpha", "Beta"}));
  EXPECT_EQ(catalogue->apps()[0].id.toString(), gammaId);
  EXPECT_TRUE(logLines().contains(QStringLiteral("LayoutBackupManager: Import applied successfully (pages=1, folders=0)")));
}

TEST_F(RecoveryWindowTest, AFailedImportTellsSoAndLeavesTheLayoutAndTheWindowAlone) {
  const QString good = backUp({"Gamma", "Alpha", "Beta"}, "", "good.tilefoldbackup", 30);
  QByteArray versionTwo = readFile(good);
  // Relies on the pretty-printed form with one space after the colon. The assertion after it
  // matters, as replace() changes nothing and reports nothing when the text is not found.
  versionTwo.replace("\"version\": 1", "\"version\": 2");
  ASSERT_TRUE(versionTwo.contains("\"version\": 2"));
  writeFile(*manager->backupsDirectory() + "/v2.tilefoldbackup", versionTwo);
  setModified(*manager->backupsDirectory() + "/v2.tilefoldbackup", 2);
  // The first 40 bytes break off inside the JSON object, so this file fails in decoding, whereas
  // v2 fails in the version check.
  writeFile(*manager->backupsDirectory() + "/cut.tilefoldbackup", readFile(good).left(40));
  setModified(*manager->backupsDirectory() + "/cut.tilefoldbackup", 1);
  // Made last, so this is the current layout the failed imports must leave alone, though its age
  // of 60 minutes puts it at the bottom of the list.
  backUp({"Beta", "Alpha", "Gamma"}, "Current", "current.tilefoldbackup", 60);
  const QList<AppInfo> before = catalogue->apps();
  const QVariant savedOrder = backend.standardUserDefaults().object(AppManager::appsKey);

  controller->show();
  RecoveryView& v = view();
  ASSERT_EQ(fileNames(v), (QStringList{"cut.tilefoldbackup", "v2.tilefoldbackup", "good.tilefoldbackup", "current.tilefoldbackup"}));

  // Row 1 is v2 and row 0 is cut. Advancing half a second after each click lets the first import
  // finish, since the Import buttons are disabled until then and a second click would have no
  // effect.
  for (int i : {1, 0}) {
    click(*v.rows()[i].importButton);
    advance(0.5);
  }
  ASSERT_EQ(alerts().size(), 2);
  for (const auto& alert : alerts()) {
    EXPECT_EQ(alert.messageText, QStringLiteral("Layout Import Failed"));
    EXPECT_EQ(alert.informativeText, QStringLiteral("Could not import the layout backup."));
    EXPECT_EQ(alert.buttons, QStringList{"Understood"});
  }
  const QStringList log = logLines();
  EXPECT_TRUE(log.contains(QStringLiteral("LayoutBackupManager: Import failed due to version mismatch (got 2, expected 1)")));
  EXPECT_TRUE(log.contains(QStringLiteral("LayoutBackupManager: Import failed to decode backup")));

  backend.virtualClock().runUntilIdle();
  EXPECT_EQ(recoveryWindows().size(), 1u);
  // After a failure the window stays open with its four rows, and importing is possible again.
  EXPECT_FALSE(v.isImporting());
  EXPECT_EQ(v.rows().size(), 4u);
  EXPECT_TRUE(v.rows()[0].importButton->isEnabled());
  EXPECT_EQ(catalogue->apps(), before);
  EXPECT_EQ(backend.standardUserDefaults().object(AppManager::appsKey), savedOrder);
}

TEST_F(RecoveryWindowTest, DeletingRemovesTheFileAndItsRowWithoutAsking) {
  const QString first = backUp({"Alpha", "Beta", "Gamma"}, "", "first.tilefoldbackup", 10);
  const QString second = backUp({"Alpha", "Beta", "Gamma"}, "", "second.tilefoldbackup", 5);
  controller->show();
  RecoveryView& v = view();
  // Row 0 is second.tilefoldbackup, the newer of the two at 5 minutes against 10.
  click(*v.rows()[0].deleteButton);
  EXPECT_FALSE(QFile::exists(second));
  EXPECT_EQ(fileNames(v), QStringList{"first.tilefoldbackup"});
  EXPECT_TRUE(alerts().isEmpty());

  // A deletion that fails changes nothing.
  QFile::remove(first);
  // The file was removed behind the view's back, so the deletion fails and the row stays, even
  // though nothing is on disk any more.
  v.deleteBackup(first);
  EXPECT_EQ(fileNames(v), QStringList{"first.tilefoldbackup"});

  // Reading the folder again is what brings the list in line with the disk; with no files left it
  // switches to the empty state.
  v.reloadBackups();
  EXPECT_TRUE(v.isShowingEmptyState());
}

TEST_F(RecoveryWindowTest, InCompactModeEverythingStaysAboveTheLauncher) {
  // Set before show(), so the window is created at the floating level; without compact mode it is
  // normal.
  settings->setCompactMode(true);
  // Valid JSON with an extension the panel allows, so it can be chosen and fails only on import. A
  // failure is useful here because a successful import would close the window that the last check
  // counts.
  const QString notBackup = backend.root() + "/settings.json";
  writeFile(notBackup, "{\"theme\": \"dark\"}");
  controller->show();
  ASSERT_EQ(controller->window()->level(), kit::WindowLevel::floating);
  RecoveryView& v = view();

  // Queued before the click, because the panel takes its answer from the server as soon as the
  // clock runs.
  backend.testWindowServer().queueOpenPanelResult(QList<QUrl>{QUrl::fromLocalFile(notBackup)});
  // Counted from here, so activations requested by show() are left out.
  const int activationsBefore = backend.testWindowServer().activationRequests();
  click(v.importFromFileButton());
  // The panel is still open at this point, as its answer waits for the clock. Its properties are
  // read before the advance, after which openPanel() returns null.
  kit::OpenPanel* panel = v.openPanel();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->title, QStringLiteral("Import Layout"));
  EXPECT_EQ(panel->message, QStringLiteral("Select a layout backup file to import."));
  EXPECT_EQ(panel->allowedFileExtensions, (QStringList{"json", "tilefoldbackup"}));
  EXPECT_TRUE(panel->canChooseFiles);
  EXPECT_FALSE(panel->canChooseDirectories);
  EXPECT_FALSE(panel->allowsMultipleSelection);
  EXPECT_EQ(panel->level, kit::WindowLevel::floating);

  advance(0.45);  // the panel answered at once; the ten fronting passes ran meanwhile
  EXPECT_EQ(backend.testWindowServer().panelsShown(), 1);
  EXPECT_GE(backend.testWindowServer().activationRequests() - activationsBefore, 1);
  EXPECT_EQ(v.openPanel(), nullptr);
  // Covers the half second between the start of the import and its alert.
  advance(0.5);
  ASSERT_EQ(alerts().size(), 1);
  EXPECT_EQ(alerts()[0].messageText, QStringLiteral("Layout Import Failed"));
  EXPECT_EQ(alerts()[0].level, kit::WindowLevel::floating);
  EXPECT_EQ(recoveryWindows().size(), 1u);
}

TEST_F(RecoveryWindowTest, ACancelledPanelDoesNothing) {
  controller->show();
  RecoveryView& v = view();
  // No result was queued, so the panel ends as cancelled.
  v.importFromFile();
  backend.virtualClock().runUntilIdle();
  // Goes well past the half second of an import, so an alert from one started by mistake would be
  // seen.
  advance(1);
  EXPECT_EQ(backend.testWindowServer().panelsShown(), 1);
  EXPECT_FALSE(v.isImporting());
  EXPECT_TRUE(alerts().isEmpty());
}

TEST_F(RecoveryWindowTest, TheOutcomeIsToldEvenWhenTheWindowWasClosedMeanwhile) {
  const QString path = backUp({"Gamma", "Alpha", "Beta"}, "", "b.tilefoldbackup", 3);
  controller->show();
  // Starts the import directly and closes the window before the clock moves. The outcome therefore
  // cannot depend on the window still being there: the alert is due after the same half second.
  view().startImport(path);
  controller->window()->performClose();
  backend.virtualClock().runUntilIdle();
  advance(0.5);
  ASSERT_EQ(alerts().size(), 1);
  EXPECT_EQ(alerts()[0].messageText, QStringLiteral("Layout Import Successful"));
}

}  // namespace
