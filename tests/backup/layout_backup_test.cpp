/*
 * Arranges a small application grid, exports it to a JSON backup, imports backups back and
 * compares the catalogue, the stored defaults and the log with what is expected. The tests share
 * one catalogue, which the backup manager reads on export and changes on import, so its pages have
 * to be built before an export can succeed. arrange() supplies a layout worth keeping: a folder, a
 * custom name and an order of its own. After an import the virtual clock is run until idle before
 * the catalogue is read, so that work put off to the event loop is included.
 */
#include "backup_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

class LayoutBackupTest : public BackupFixture {
 protected:
  // The applications are installed before loadCatalogue() so that the tests begin with four tiles;
  // the refusal message further down counts on that number.
  void SetUp() override {
    BackupFixture::SetUp();
    installApp("Safari", "com.apple.Safari");
    installApp("Notes", "com.apple.Notes");
    installApp("Mail", "com.apple.mail");
    installApp("Books", "com.apple.iBooks");
    loadCatalogue();
  }

  // Puts Mail and Books in a folder and gives Safari a name of the user's own.
  Folder arrange() {
    Folder folder;
    folder.id = QUuid::createUuid();
    folder.name = QStringLiteral("Reading");
    // The half second shows whether the creation date keeps its fraction: the round trip compares
    // createdAt for equality, so a format that rounded to whole seconds would fail.
    folder.createdAt = dateFromReferenceSeconds(700000000.5);
    QList<AppInfo> grid;
    // Works on copies, so the custom name reaches the catalogue only through setApps() below. Mail
    // and Books move into the folder, which leaves Notes and Safari in the grid, in that order.
    for (AppInfo app : catalogue->apps()) {
      if (app.name == QLatin1String("Mail") || app.name == QLatin1String("Books")) {
        folder.apps << app;
        continue;
      }
      if (app.name == QLatin1String("Safari")) app.customName = QStringLiteral("Web");
      grid << app;
    }
    // Index 1 puts the folder between the two remaining tiles: Notes, Reading, Web. The import
    // tests expect this order, which differs from both plain appending and prepending.
    grid.insert(1, AppManager::makeFolderTile(folder));
    // Folders and tiles are stored under separate keys, so each needs its own save. The pages are
    // rebuilt from the new grid before it is saved and before a test exports it.
    catalogue->setFolders({folder});
    catalogue->saveFolders();
    catalogue->setApps(grid);
    catalogue->rebuildPages();
    catalogue->saveApps();
    return folder;
  }

  QString backupPath() const { return backend.root() + QStringLiteral("/a.tilefoldbackup"); }
};

TEST_F(LayoutBackupTest, ExportWritesSortedKeysAndLogsItsSize) {
  arrange();
  ASSERT_FALSE(manager->exportBackup(backupPath()));
  const QByteArray data = readFile(backupPath());

  // Keys at every level in ascending order, pretty-printed.
  const QString text = QString::fromUtf8(data);
  QStringList topKeys;
  // Exactly four spaces before the quote pick out the top level, because the JSON is indented by
  // four per level and deeper keys have more. The multiline option lets ^ match at the start of
  // each line instead of just at the start of the text.
  const QRegularExpression topKey(QStringLiteral("^    \"(\\w+)\":"), QRegularExpression::MultilineOption);
  for (auto it = topKey.globalMatch(text); it.hasNext();) topKeys << it.next().captured(1);
  EXPECT_EQ(topKeys, (QStringList{"exportDate", "folders", "hiddenApps", "pages", "version"}));
  // indexOf gives the first occurrence of each key, so these comparisons cover the start of the
  // file, not each object in it.
  const qsizetype id = text.indexOf("\"id\"");
  EXPECT_TRUE(text.indexOf("\"category\"") < id && id < text.indexOf("\"isAlias\"") &&
              text.indexOf("\"isAlias\"") < text.indexOf("\"isEmptyIcon\"") &&
              text.indexOf("\"isEmptyIcon\"") < text.indexOf("\"name\""));

  const QJsonObject root = QJsonDocument::fromJson(data).object();
  EXPECT_EQ(root.value("version").toInt(), 1);
  EXPECT_DOUBLE_EQ(root.value("exportDate").toDouble(), referenceSeconds(backend.virtualClock().now()));
  QStringList hidden;
  for (const QJsonValue& v : root.value("hiddenApps").toArray()) hidden << v.toString();
  // Compared as sets, since loadHiddenApps() returns one and the order in the file carries no
  // meaning.
  EXPECT_EQ(QSet<QString>(hidden.cbegin(), hidden.cend()), catalogue->loadHiddenApps());
  EXPECT_EQ(root.value("folders").toArray().size(), 1);
  EXPECT_TRUE(logLines().contains(QStringLiteral("LayoutBackupManager: Exported layout backup to %1 (%2 bytes)")
                                      .arg(backupPath())
                                      .arg(data.size())));
}

// Imported, a backup without pages puts every application back in the default order: none is
// written while the catalogue holds tiles, or before its first load has published them.
TEST_F(LayoutBackupTest, ExportWithoutPagesIsRefusedWhileTheCatalogueHoldsApplications) {
  // Existing contents make a refusal visible on disk: an export that opened or emptied the file
  // before deciding to refuse would lose them.
  writeFile(backupPath(), "an earlier backup");
  struct Case {
    const char* name;
    std::function<void()> prepare;
    QString line;
  };
  const QList<Case> cases{
      {"before the first load",
       [&] {
         // The manager is built on a reference to the catalogue, so it is destroyed before the
         // catalogue is replaced and then built again on the new one. Nothing loads the new
         // catalogue, which gives the state before the first load.
         manager.reset();
         catalogue = std::make_unique<AppManager>(backend.standardUserDefaults(), AppManager::Settings{}, false);
         manager = std::make_unique<LayoutBackupManager>(*catalogue, backend.standardUserDefaults());
       },
       "LayoutBackupManager: Refused to export the layout before the catalogue's first load (" + backupPath() + ")"},
      {"tiles without pages", [&] { catalogue->setPages({}); },
       "LayoutBackupManager: Refused to export a layout without pages while the catalogue holds 4 tiles (" +
           backupPath() + ")"},
  };
  for (const Case& c : cases) {
    // Runs ahead of each prepare() because the first case leaves an unloaded catalogue behind,
    // while the second needs the four tiles back before it takes the pages away.
    loadCatalogue();
    c.prepare();
    EXPECT_EQ(manager->exportBackup(backupPath()), LayoutBackupError::writeFailed) << c.name;
    EXPECT_EQ(readFile(backupPath()), QByteArray("an earlier backup")) << c.name;
    EXPECT_EQ(logLines().last(), c.line) << c.name;
  }

  // With nothing installed, no pages is the layout.
  QDir(systemPath("/Applications")).removeRecursively();
  // Reloading after the removal brings the catalogue down to no tiles, so the missing pages now
  // describe the real state and the same call succeeds.
  loadCatalogue();
  ASSERT_FALSE(manager->exportBackup(backupPath()));
  const auto backup = LayoutBackup::decode(readFile(backupPath()));
  ASSERT_TRUE(backup);
  EXPECT_TRUE(backup->pages.isEmpty());
}

TEST_F(LayoutBackupTest, RoundTripKeepsTileIdentityAndFolders) {
  const Folder folder = arrange();
  const QList<AppInfo> before = catalogue->apps();
  ASSERT_FALSE(manager->exportBackup(backupPath()));

  // Change everything, then import.
  catalogue->setFolders({});
  // The empty folder list is saved as well, so the reload cannot bring the folder back from the
  // defaults and it has to come from the backup file.
  catalogue->saveFolders();
  loadCatalogue();
  ASSERT_TRUE(manager->importBackup(backupPath()));
  backend.virtualClock().runUntilIdle();

  // The list shows custom names, so Safari appears as Web.
  EXPECT_EQ(names(catalogue->apps()), (QStringList{"Notes", "Reading", "Web"}));
  for (const AppInfo& old : before) {
    if (old.isFolderTile()) {
      const AppInfo* tile = tileNamed(QStringLiteral("Reading"));
      ASSERT_TRUE(tile);
      EXPECT_NE(tile->id, old.id);  // folder tiles are made afresh
      // The path carries the folder's id, which the import keeps, so it stays the same although
      // the tile's own id is new.
      EXPECT_EQ(tile->path, old.path);
      continue;
    }
    const AppInfo* now = tileNamed(old.name);
    ASSERT_TRUE(now) << old.name.toStdString();
    EXPECT_EQ(now->id, old.id);
    EXPECT_EQ(now->customName, old.customName);
  }
  ASSERT_EQ(catalogue->folders().size(), 1);
  const Folder& restored = catalogue->folders()[0];
  EXPECT_EQ(restored.id, folder.id);
  EXPECT_EQ(restored.name, folder.name);
  EXPECT_EQ(restored.createdAt, folder.createdAt);
  // Books comes before Mail because arrange() filled the folder in catalogue order.
  EXPECT_EQ(names(restored.apps), (QStringList{"Books", "Mail"}));
  EXPECT_EQ(restored.apps[0].id, folder.apps[0].id);
  EXPECT_TRUE(logLines().contains(QStringLiteral("LayoutBackupManager: Import applied successfully (pages=1, folders=1)")));
}

TEST_F(LayoutBackupTest, FailedImportsLeaveTheLayoutUntouched) {
  arrange();
  ASSERT_FALSE(manager->exportBackup(backupPath()));
  const QByteArray good = readFile(backupPath());
  // Both variants start from a good backup and differ from it in one key, so a failure can be put
  // down to that key.
  QJsonObject v2 = QJsonDocument::fromJson(good).object();
  v2.insert("version", 2);
  QJsonObject noPages = QJsonDocument::fromJson(good).object();
  noPages.remove("pages");

  struct Case {
    const char* name;
    std::optional<QByteArray> contents;  // none: no file at all
    QString logLine;
  };
  // The cases follow the stages of an import: reading, decoding, then the version check. A backup
  // without pages already fails to decode, while version 2 decodes and is turned down afterwards.
  const QList<Case> cases{
      {"missing file", std::nullopt, "LayoutBackupManager: Import failed to read data"},
      {"not JSON", QByteArray("{ not json"), "LayoutBackupManager: Import failed to decode backup"},
      {"truncated", good.left(good.size() / 2), "LayoutBackupManager: Import failed to decode backup"},
      {"no pages", QJsonDocument(noPages).toJson(), "LayoutBackupManager: Import failed to decode backup"},
      {"version 2", QJsonDocument(v2).toJson(),
       "LayoutBackupManager: Import failed due to version mismatch (got 2, expected 1)"},
  };
  const QList<AppInfo> apps = catalogue->apps();
  // The stored values are kept next to the live list, because an import could leave the catalogue
  // alone and still overwrite the defaults.
  const auto savedApps = backend.standardUserDefaults().object(AppManager::appsKey);
  const auto savedFolders = backend.standardUserDefaults().object(AppManager::foldersKey);
  for (const Case& c : cases) {
    const QString path = backend.root() + QStringLiteral("/bad.tilefoldbackup");
    // The cases share one path, so an earlier case's file is removed; the missing file case then
    // holds wherever it stands in the list.
    QFile::remove(path);
    if (c.contents) writeFile(path, *c.contents);
    EXPECT_FALSE(manager->importBackup(path)) << c.name;
    EXPECT_EQ(logLines().last(), c.logLine) << c.name;
    // Gives a change that was put off to the event loop the chance to show before the comparisons.
    backend.virtualClock().runUntilIdle();
    EXPECT_EQ(catalogue->apps(), apps) << c.name;
    EXPECT_EQ(backend.standardUserDefaults().object(AppManager::appsKey), savedApps) << c.name;
    EXPECT_EQ(backend.standardUserDefaults().object(AppManager::foldersKey), savedFolders) << c.name;
  }
}

TEST_F(LayoutBackupTest, ImportDropsWhatIsGoneAndAppendsWhatIsNew) {
  const Folder folder = arrange();
  ASSERT_FALSE(manager->exportBackup(backupPath()));
  QJsonObject root = QJsonDocument::fromJson(readFile(backupPath())).object();
  // Checks that decoding accepts a backup without hidden applications and one with a key it does
  // not know.
  root.remove("hiddenApps");
  root.insert("comment", "ignored");
  QJsonArray page = root.value("pages").toArray()[0].toArray();
  // Copying a real entry keeps the remaining fields valid, so the ghost stands out just by its id,
  // path and name, none of which belongs to an installed application.
  QJsonObject ghost = page[0].toObject();
  ghost.insert("id", QUuid::createUuid().toString(QUuid::WithoutBraces));
  ghost.insert("path", systemPath("/Applications/Gone.app"));
  ghost.insert("name", "Gone");
  page.prepend(ghost);
  QJsonObject unknownFolder = page[1].toObject();
  // Two entries point to folders the backup does not contain: one with a well-formed but fresh id,
  // one whose id cannot be parsed. Neither may leave a tile behind.
  unknownFolder.insert("path", "folder_" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
  page.append(unknownFolder);
  unknownFolder.insert("path", "folder_not-a-uuid");
  page.append(unknownFolder);
  root.insert("pages", QJsonArray{page});
  writeFile(backupPath(), QJsonDocument(root).toJson());

  // Notes is hidden before the import. As the backup has no hidden list, the import is expected to
  // end with an empty one and not keep this entry.
  backend.standardUserDefaults().set(AppManager::hiddenAppsKey, QStringList{systemPath("/Applications/Notes.app")});
  installApp("Calculator", "com.apple.calculator");  // installed after the backup
  ASSERT_TRUE(manager->importBackup(backupPath()));
  backend.virtualClock().runUntilIdle();

  // Gone and both unknown folders are dropped without leaving gaps. Calculator would sort first by
  // name but comes last, since applications the backup does not mention are appended.
  EXPECT_EQ(names(catalogue->apps()), (QStringList{"Notes", "Reading", "Web", "Calculator"}));
  EXPECT_TRUE(catalogue->loadHiddenApps().isEmpty());
  ASSERT_EQ(catalogue->folders().size(), 1);
  EXPECT_EQ(catalogue->folders()[0].id, folder.id);
}

}  // namespace
