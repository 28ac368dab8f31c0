// Finding and reading the former Launchpad's database.

#include "backup/launchpad_importer.h"

#include "backup/bookmark_data.h"
#include "backup/standard_output.h"
#include "kit/backend.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <algorithm>
#include <sqlite3.h>

namespace {

const QString kSearchRoot = QStringLiteral("/private/var/folders");
const QString kLaunchpadFolder = QStringLiteral("com.apple.dock.launchpad");
const QString kCopyName = QStringLiteral("launchpad_temp.db");
// A Launchpad database holds a few hundred rows; a blob or text larger than this is not one.
constexpr int kMaxValueLength = 4 * 1024 * 1024;

// Pages are the type 3 items directly under rowid 1. Their rowids are later bound as the parent in
// kFoldersSql and kAppsSql, and their ordering decides which block of global positions a page
// covers.
const char* const kPagesSql =
    "SELECT rowid, ordering\n"
    "FROM items\n"
    "WHERE parent_id = 1 AND type = 3\n"
    "ORDER BY ordering";
// The LEFT JOIN keeps a folder that has no row in groups. Its title comes out as NULL, turns into
// an empty string, and readFolders then reports and skips it instead of the row vanishing without
// a line.
const char* const kFoldersSql =
    "SELECT i.rowid, i.ordering, g.title\n"
    "FROM items i\n"
    "LEFT JOIN groups g ON i.rowid = g.item_id\n"
    "WHERE i.parent_id = ? AND i.type = 2\n"
    "ORDER BY i.ordering";
const char* const kFolderPagesSql =
    "SELECT rowid, ordering\n"
    "FROM items\n"
    "WHERE parent_id = ? AND type = 3\n"
    "ORDER BY ordering";
// Serves the main pages and the pages inside a folder alike, since both are parents of type 4
// items. readAppRow takes these four columns by position, so the SELECT list and that method must
// change together. The inner join drops an item that has no row in apps.
const char* const kAppsSql =
    "SELECT i.ordering, a.title, a.bundleid, a.bookmark\n"
    "FROM items i\n"
    "JOIN apps a ON i.rowid = a.item_id\n"
    "WHERE i.parent_id = ? AND i.type = 4\n"
    "ORDER BY i.ordering";

// Makes one statement the statement at work for as long as it prepares or steps.
class ActiveWork {
 public:
  // The entry in force is copied to previous_ before the body overwrites it, and the destructor
  // puts it back. Between two steps the handler therefore finds a null counter and counts nothing.
  ActiveWork(LaunchpadImporter::StatementWork& atWork, int* steps, int limit)
      : atWork_(atWork), previous_(atWork) {
    atWork_ = {steps, limit};
  }
  ~ActiveWork() { atWork_ = previous_; }
  ActiveWork(const ActiveWork&) = delete;
  ActiveWork& operator=(const ActiveWork&) = delete;

 private:
  // Refers to the importer's own member, the same object the progress handler was given, so a
  // change made here reaches the handler at once.
  LaunchpadImporter::StatementWork& atWork_;
  LaunchpadImporter::StatementWork previous_;
};

// One prepared statement, finalised when the reading loop ends, whichever way it ends. A step
// that ends in neither a row nor the end of the rows (the work limit, a damaged file) stops the
// loop as the end of the rows would, and is kept as the statement's error.
class Statement {
 public:
  // The counter is set before the SQL is prepared, so preparing and all later steps of a statement
  // draw on one budget. steps_ is already zero here because members are initialised before the
  // body runs.
  Statement(sqlite3* db, const char* sql, LaunchpadImporter::StatementWork& atWork, int limit)
      : db_(db), atWork_(atWork), limit_(limit) {
    const ActiveWork work(atWork_, &steps_, limit_);
    ok_ = sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) == SQLITE_OK;
  }
  // sqlite3_finalize accepts a null pointer, so a failed preparation needs no case of its own.
  ~Statement() { sqlite3_finalize(statement_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  // SQLite can report success and still leave a null statement, for SQL that holds no command,
  // hence both conditions.
  bool ok() const { return ok_ && statement_; }
  sqlite3_stmt* get() const { return statement_; }

  // False means either the end of the rows or a failure, and callers tell them apart through
  // error(). A kept error stops later calls from stepping again. The end of the rows is not
  // remembered that way: SQLite would start the statement over, so a loop must stop at the first
  // false.
  bool next() {
    if (error_ || !statement_) return false;
    const ActiveWork work(atWork_, &steps_, limit_);
    const int result = sqlite3_step(statement_);
    if (result == SQLITE_ROW) return true;
    if (result == SQLITE_DONE) return false;
    // sqlite3_step ends with this code when the progress handler returns nonzero. The limit goes
    // into the message because SQLite's own text would only speak of an interruption.
    if (result == SQLITE_INTERRUPT) {
      error_ = QStringLiteral("stopped at its work limit of %1 progress steps").arg(limit_);
    } else {
      error_ = QString::fromUtf8(sqlite3_errmsg(db_)) + QStringLiteral(" (code %1)").arg(result);
    }
    return false;
  }
  const std::optional<QString>& error() const { return error_; }

 private:
  sqlite3* db_;
  LaunchpadImporter::StatementWork& atWork_;
  int limit_;
  sqlite3_stmt* statement_ = nullptr;
  bool ok_ = false;
  int steps_ = 0;
  std::optional<QString> error_;
};

// The text must be fetched before its size: sqlite3_column_text may convert the value to UTF-8,
// and sqlite3_column_bytes then gives the length of that form. The QString is a copy, so it
// outlives the next step. NULL gives an empty string.
QString columnText(sqlite3_stmt* statement, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  if (!text) return {};
  return QString::fromUtf8(text, sqlite3_column_bytes(statement, column));
}

// A nonzero result makes SQLite abandon the running statement. With a limit of 20000, calls 1 to
// 20000 return 0 and call 20001 returns 1, after roughly 20 million instructions. A null counter
// means no statement is at work, and nothing is stopped.
int progressHandler(void* context) {
  auto& atWork = *static_cast<LaunchpadImporter::StatementWork*>(context);
  return atWork.steps && ++*atWork.steps > atWork.limit ? 1 : 0;
}

// The Launchpad stored the Mac's own paths; here they live under the system root.
QString localPath(const QString& path) {
  const kit::Paths& paths = kit::paths();
  // The slash belongs to the comparison: with a root of /mnt/mac, the path /mnt/macros/A.app must
  // not pass for one already below it. A path that is below the root stays as it is, so the prefix
  // is not added twice.
  if (paths.systemRoot.isEmpty() || path.startsWith(paths.systemRoot + QLatin1Char('/'))) return path;
  return paths.system(path);
}

// Lets a search go on when a candidate is missing or is a directory, because only a file turns
// into a result.
std::optional<QString> existingFile(const QString& path) {
  if (QFileInfo(path).isFile()) return path;
  return std::nullopt;
}

}  // namespace

LaunchpadImporter::LaunchpadImporter(int workLimit) : workLimit_(workLimit) {}

// db_ is a raw pointer, so no member destructor would close it. Doing both here also keeps the
// connection from outliving the files of the copy.
LaunchpadImporter::~LaunchpadImporter() { removeTemporaryCopy(); }

// --- locating ---------------------------------------------------------------------------------

std::optional<QString> LaunchpadImporter::findLaunchpadDatabase() {
  // Three searches follow, each tried only when the one before found nothing: a walk of the whole
  // tree, a listing at the known depth, and the find command. The first hit ends the search, so
  // with several databases the order of the listing decides.
  const QString root = kit::paths().system(kSearchRoot);
  printImportLine(QStringLiteral("Searching for Apple Launchpad database..."));
  printImportLine(QStringLiteral("Searching in /private/var/folders directory..."));

  QDirIterator walk(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
  const QDir rootDir(root);
  while (walk.hasNext()) {
    // Matching on the path relative to the root keeps the root's own name from counting. A path
    // such as ab/xyz/0/com.apple.dock.launchpad/db/db passes both tests below.
    const QString relative = rootDir.relativeFilePath(walk.next());
    if (!relative.contains(kLaunchpadFolder) || !relative.endsWith(QStringLiteral("db/db"))) continue;
    if (const auto found = existingFile(root + QLatin1Char('/') + relative)) {
      printImportLine(QStringLiteral("Found Launchpad database at: ") + *found);
      return found;
    }
  }

  printImportLine(QStringLiteral("Alternative search in /private/var/folders structure..."));
  const QDir::Filters listing = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
  if (rootDir.exists()) {
    for (const QString& a : rootDir.entryList(listing)) {
      const QDir levelA(root + QLatin1Char('/') + a);
      for (const QString& b : levelA.entryList(listing)) {
        const QDir levelB(levelA.path() + QLatin1Char('/') + b);
        for (const QString& c : levelB.entryList(listing)) {
          // The candidate is fixed once a and b are known. This innermost loop only confirms that
          // an entry named 0 is listed, so each b folder gives at most one candidate.
          if (c != QLatin1String("0")) continue;
          const QString candidate = levelB.path() + QStringLiteral("/0/") + kLaunchpadFolder + QStringLiteral("/db/db");
          if (const auto found = existingFile(candidate)) {
            printImportLine(QStringLiteral("Found Launchpad database at: ") + *found);
            return found;
          }
        }
      }
    }
  }

  printImportLine(QStringLiteral("Trying shell command search..."));
  if (const auto found = findDatabaseWithFind()) {
    printImportLine(QStringLiteral("Found Launchpad database using shell: ") + *found);
    return found;
  }
  printImportLine(QStringLiteral("Could not find Apple Launchpad database in any expected location"));
  printImportLine(QStringLiteral("📍 Searched locations:"));
  printImportLine(QStringLiteral("   - /private/var/folders/*/*/0/com.apple.dock.launchpad/db/db"));
  return std::nullopt;
}

std::optional<QString> LaunchpadImporter::findDatabaseWithFind() {
  // Depth 6 just reaches the file: below the root come two folder levels, then 0,
  // com.apple.dock.launchpad, db and the file db itself.
  const QStringList arguments{kit::paths().system(kSearchRoot),
                              QStringLiteral("-name"),
                              QStringLiteral("db"),
                              QStringLiteral("-path"),
                              QStringLiteral("*/com.apple.dock.launchpad/db/db"),
                              QStringLiteral("-type"),
                              QStringLiteral("f"),
                              QStringLiteral("-maxdepth"),
                              QStringLiteral("6")};
  const kit::CommandResult result = kit::backend().commandRunner().run(QStringLiteral("/usr/bin/find"), arguments);
  // Only a command that did not start counts as failed. The exit code is not consulted, so a path
  // that find printed is still used when it also met folders it could not read.
  if (!result.started) {
    printImportLine(QStringLiteral("Shell search failed: ") + result.errorString);
    return std::nullopt;
  }
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // Naming the type QString makes the decoding happen here. The decoder hands back a lazy object,
  // and hasError() below can only report on bytes that have been decoded.
  const QString output = decoder(result.standardOutput);
  if (decoder.hasError()) return std::nullopt;
  // Several hits come one per line and the first is taken: /x/db followed by /y/db gives /x/db.
  // Empty output gives an empty string, which the next line treats as not found.
  const QString first = output.trimmed().split(QLatin1Char('\n')).value(0).trimmed();
  if (first.isEmpty()) return std::nullopt;
  return existingFile(first);
}

// --- opening ----------------------------------------------------------------------------------

QString LaunchpadImporter::errorMessage() const {
  // sqlite3_open_v2 leaves a null handle only when it could not allocate one, hence the fixed
  // text. Since closeDatabase clears db_, the message has to be fetched before closing.
  return db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QStringLiteral("out of memory");
}

// Clearing db_ makes isOpen() false and lets a repeated call do nothing. removeTemporaryCopy
// relies on that, as it closes whether or not a database is open.
void LaunchpadImporter::closeDatabase() {
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

// The file belongs to another program and may be damaged or hostile: read-only, no trusted
// schema, no triggers or views, bounded value sizes and work, and a quick integrity check first.
bool LaunchpadImporter::openReadOnly(const QString& path) {
  const QByteArray file = QFile::encodeName(path);
  // A failed open usually still leaves a handle that carries the error text. The false returns of
  // this method therefore leave db_ open: the caller reads errorMessage() first and closes
  // afterwards.
  if (sqlite3_open_v2(file.constData(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return false;
  sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
  sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
  sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  // A longer value makes the step fail instead of being loaded, and Statement then keeps that
  // failure as its error.
  sqlite3_limit(db_, SQLITE_LIMIT_LENGTH, kMaxValueLength);
  sqlite3_limit(db_, SQLITE_LIMIT_ATTACHED, 0);
  // SQLite keeps the address of atWork_ for as long as the connection lives, which works because
  // the importer can be neither copied nor assigned. The handler is installed before the first
  // statement so that the integrity check is bounded as well.
  sqlite3_progress_handler(db_, instructionsPerProgressStep, progressHandler, &atWork_);

  // With the default limit this allows 20000 * 4 = 80000 progress steps, about 80 million
  // instructions.
  Statement check(db_, "PRAGMA quick_check", atWork_, workLimit_ * integrityCheckWorkFactor);
  if (!check.ok()) return false;
  if (!check.next()) {
    if (check.error()) printImportLine(QStringLiteral("Integrity check of ") + path + QStringLiteral(" failed: ") + *check.error());
    return false;
  }
  // An intact file answers with a single row reading ok. Otherwise the rows describe problems, and
  // the first one, cut to 200 characters, is enough to refuse the file.
  if (const QString verdict = columnText(check.get(), 0); verdict != QLatin1String("ok")) {
    printImportLine(QStringLiteral("Integrity check of ") + path + QStringLiteral(" failed: ") + verdict.left(200));
    return false;
  }
  return true;
}

bool LaunchpadImporter::openDatabase(const QString& path) {
  // The original is tried in place first. A refusal of any kind, from the open or from the
  // integrity check, leads to a second attempt on a private copy, which must pass the same check.
  if (openReadOnly(path)) return true;
  printImportLine(QStringLiteral("Direct access failed: ") + errorMessage());
  closeDatabase();
  return openDatabaseCopy(path);
}

bool LaunchpadImporter::openDatabaseCopy(const QString& source) {
  // Closes an earlier connection and deletes its copy first, so one importer holds at most one
  // copy at a time.
  removeTemporaryCopy();
  const QString temporary = kit::paths().temporary;
  if (temporary.isEmpty() || !QDir().mkpath(temporary)) return false;
  // A private folder per import: concurrent imports never share or delete each other's copy.
  copyFolder_ = std::make_unique<QTemporaryDir>(temporary + QStringLiteral("/tilefold-launchpad-XXXXXX"));
  if (!copyFolder_->isValid()) {
    printImportLine(QStringLiteral("Failed to copy database: ") + copyFolder_->errorString());
    copyFolder_.reset();
    return false;
  }
  const QString copy = copyFolder_->filePath(kCopyName);
  // QFile::copy does not overwrite an existing file. The folder is new, so the name is free.
  if (!QFile::copy(source, copy)) {
    printImportLine(QStringLiteral("Failed to copy database: cannot copy ") + source);
    copyFolder_.reset();
    return false;
  }
  printImportLine(QStringLiteral("Copied database to temporary location: ") + copy);

  const QFileInfo info(source);
  const QString suffix = info.suffix();
  const QString base = suffix.isEmpty() ? source : source.left(source.size() - suffix.size() - 1);
  for (const QString& companion : {QStringLiteral("-shm"), QStringLiteral("-wal")}) {
    const QString from = base + companion;
    // A missing companion is normal and is passed over, but one that exists and cannot be copied
    // ends the attempt. The -wal file can hold committed changes that are not yet in the main
    // file, and a copy without it would show an older arrangement.
    if (!QFileInfo::exists(from)) continue;
    if (!QFile::copy(from, copy + companion)) {
      printImportLine(QStringLiteral("Failed to copy database: cannot copy ") + from);
      copyFolder_.reset();
      return false;
    }
    printImportLine(QStringLiteral("Copied WAL file: ") + from + QStringLiteral(" -> ") + copy + companion);
  }

  if (!openReadOnly(copy)) {
    printImportLine(QStringLiteral("Failed to open copied database: ") + errorMessage());
    removeTemporaryCopy();
    return false;
  }
  return true;
}

void LaunchpadImporter::removeTemporaryCopy() {
  // Closing comes before the deletion because SQLite may still have the files open. It also comes
  // before the test for a copy, so a database opened in place is closed here too.
  closeDatabase();
  if (!copyFolder_) return;
  const QString copy = copyFolder_->filePath(kCopyName);
  for (const QString& path : {copy, copy + QStringLiteral("-shm"), copy + QStringLiteral("-wal")}) {
    if (!QFileInfo::exists(path)) continue;
    if (QFile::remove(path)) {
      printImportLine(QStringLiteral("Cleaned up temporary file: ") + path);
    } else {
      printImportLine(QStringLiteral("Failed to clean up temporary file ") + path + QStringLiteral(": cannot remove"));
    }
  }
  copyFolder_.reset();  // removes the folder with anything SQLite left in it
}

QString LaunchpadImporter::temporaryCopyFolder() const { return copyFolder_ ? copyFolder_->path() : QString(); }

// --- reading ----------------------------------------------------------------------------------

LaunchpadApp LaunchpadImporter::readAppRow(sqlite3_stmt* statement) const {
  LaunchpadApp app;
  // This is still the position within one page. readFolderApps and readMainGridApps replace it
  // with the global one.
  app.ordering = sqlite3_column_int(statement, 0);
  app.title = columnText(statement, 1);
  app.bundleId = columnText(statement, 2);
  const void* blob = sqlite3_column_blob(statement, 3);
  const int length = sqlite3_column_bytes(statement, 3);
  // The path stays empty when there is no bookmark or no path can be read from it. Both callers
  // report such an app and leave it out.
  if (blob && length > 0) {
    const QByteArray bytes(static_cast<const char*>(blob), length);
    if (const auto path = applicationPathFromBookmark(bytes)) app.path = localPath(*path);
  }
  return app;
}

bool LaunchpadImporter::stoppedReading(const std::optional<QString>& error, const QString& what) {
  // Without a new error the answer is still true when an earlier one has been kept, so a failure
  // in a nested read stops the outer one too.
  if (!error) return readError_.has_value();
  // Only the first error is kept, as the one that ended the read; a later one is just printed.
  if (!readError_) readError_ = what + QStringLiteral(": ") + *error;
  printImportLine(QStringLiteral("READ FAILED: ") + what + QStringLiteral(": ") + *error);
  return true;
}

std::pair<QList<LaunchpadFolder>, QList<LaunchpadApp>> LaunchpadImporter::readFolders() {
  if (!db_) {
    printImportLine(QStringLiteral("Database not opened"));
    return {};
  }
  // An error left from an earlier read would make stoppedReading end this one at its first check.
  readError_.reset();
  printImportLine(QStringLiteral("PAGE DISCOVERY: Finding all Launchpad pages"));
  QList<Page> pages;
  {
    // The surrounding braces finalise this statement before the folder search begins. If it cannot
    // be prepared, pages stays empty and the loops below have nothing to run over.
    Statement statement(db_, kPagesSql, atWork_, workLimit_);
    if (!statement.ok()) {
      printImportLine(QStringLiteral("PAGE DISCOVERY FAILED: ") + errorMessage());
    } else {
      while (statement.next()) {
        const Page page{sqlite3_column_int(statement.get(), 0), sqlite3_column_int(statement.get(), 1)};
        printImportLine(QStringLiteral("PAGE DISCOVERY: Found page ID %1 at ordering %2").arg(page.rowId).arg(page.ordering));
        pages << page;
      }
      // next() returns false for a failure as well as for the end of the rows. Without this check
      // a page list cut short would pass for the complete one.
      if (stoppedReading(statement.error(), QStringLiteral("the pages"))) return {};
    }
  }

  printImportLine(QStringLiteral("FOLDER DISCOVERY: Starting multi-page folder search"));
  QList<LaunchpadFolder> folders;
  for (const Page& page : pages) {
    printImportLine(QStringLiteral("FOLDER DISCOVERY: Searching page %1 (ordering %2)").arg(page.rowId).arg(page.ordering));
    // A statement per page gives each page a full work budget of its own. A failed preparation
    // skips just this page, while a failure during stepping abandons the whole read.
    Statement statement(db_, kFoldersSql, atWork_, workLimit_);
    if (!statement.ok()) {
      printImportLine(QStringLiteral("FOLDER DISCOVERY: Failed to prepare statement for page %1: %2")
                          .arg(page.rowId)
                          .arg(errorMessage()));
      continue;
    }
    // SQLite numbers parameters from 1 but result columns from 0.
    sqlite3_bind_int(statement.get(), 1, page.rowId);
    while (statement.next()) {
      const int rowId = sqlite3_column_int(statement.get(), 0);
      const int ordering = sqlite3_column_int(statement.get(), 1);
      const QString title = columnText(statement.get(), 2);
      // Main pages count from 1: position 3 on the page with ordering 2 gives (2 - 1) * 35 + 3 =
      // 38. The numbers come from the file, so the ordering is widened to 64 bits before the
      // arithmetic, which could overflow an int.
      const qint64 global = (qint64(page.ordering) - 1) * placesPerPage + ordering;
      printImportLine(QStringLiteral("FOLDER DISCOVERY: Found potential folder - ID: %1, page: %2, orderingInPage: %3, "
                                     "globalOrdering: %4, title: '%5'")
                          .arg(rowId)
                          .arg(page.rowId)
                          .arg(ordering)
                          .arg(global)
                          .arg(title));
      if (title.isEmpty()) {
        printImportLine(QStringLiteral("FOLDER SKIPPED: Empty title for folder ID %1").arg(rowId));
        continue;
      }
      // This runs further statements while the folder statement rests between two rows. Each has
      // its own counter, so the nested reading uses up none of the outer statement's limit.
      const LaunchpadFolder folder{rowId, title, global, readFolderApps(rowId)};
      // On failure readFolderApps returns an empty list, which looks just like a folder without
      // apps. Only readError_ tells them apart; a folder that really is empty is kept.
      if (readError_) return {};
      folders << folder;
      // All values go into one arg() call, which fills the placeholders in a single pass. In a
      // chain of calls, a title containing %2 would itself be filled in by the next value.
      printImportLine(QStringLiteral("FOLDER CREATED: '%1' with %2 apps at global position %3 (page %4, position %5)")
                          .arg(title, QString::number(folder.apps.size()), QString::number(global),
                               QString::number(page.ordering), QString::number(ordering)));
      for (qsizetype n = 0; n < folder.apps.size(); ++n) {
        printImportLine(QStringLiteral("   App %1: %2 (%3)").arg(n + 1).arg(folder.apps[n].title, folder.apps[n].path));
      }
    }
    if (stoppedReading(statement.error(), QStringLiteral("the folders of page %1").arg(page.rowId))) return {};
  }
  printImportLine(QStringLiteral("FOLDER DISCOVERY COMPLETE: Found %1 total folders across %2 pages")
                      .arg(folders.size())
                      .arg(pages.size()));
  QList<LaunchpadApp> apps = readMainGridApps(pages);
  // The folders were read completely by now, but they are dropped too, so that the caller never
  // gets folders without the apps around them.
  if (readError_) return {};
  return {folders, apps};
}

QList<LaunchpadApp> LaunchpadImporter::readFolderApps(int folderId) {
  if (!db_) {
    printImportLine(QStringLiteral("FOLDER APPS: Database not available for folder %1").arg(folderId));
    return {};
  }
  printImportLine(QStringLiteral("FOLDER APPS: Reading apps for folder ID %1").arg(folderId));
  // A folder does not hold its apps directly. Its own pages are collected here first, and each
  // then serves as the parent in kAppsSql.
  QList<Page> groups;
  {
    Statement statement(db_, kFolderPagesSql, atWork_, workLimit_);
    if (!statement.ok()) {
      printImportLine(QStringLiteral("FOLDER APPS: Failed to prepare groups statement: ") + errorMessage());
    } else {
      sqlite3_bind_int(statement.get(), 1, folderId);
      while (statement.next()) {
        const Page group{sqlite3_column_int(statement.get(), 0), sqlite3_column_int(statement.get(), 1)};
        printImportLine(QStringLiteral("FOLDER APPS: Found group ID %1 with ordering %2 in folder %3")
                            .arg(group.rowId)
                            .arg(group.ordering)
                            .arg(folderId));
        groups << group;
      }
      if (stoppedReading(statement.error(), QStringLiteral("the pages of folder %1").arg(folderId))) return {};
    }
  }

  QList<LaunchpadApp> apps;
  for (const Page& group : groups) {
    printImportLine(QStringLiteral("FOLDER APPS: Reading apps from group %1 (page %2 of folder)")
                        .arg(group.rowId)
                        .arg(qint64(group.ordering) + 1));
    Statement statement(db_, kAppsSql, atWork_, workLimit_);
    if (!statement.ok()) {
      printImportLine(QStringLiteral("FOLDER APPS: Failed to prepare apps statement for group %1: %2")
                          .arg(group.rowId)
                          .arg(errorMessage()));
      continue;
    }
    sqlite3_bind_int(statement.get(), 1, group.rowId);
    int added = 0;
    while (statement.next()) {
      auto app = readAppRow(statement.get());
      const qint64 ordering = app.ordering;
      // Pages inside a folder count from 0, so nothing is subtracted here, unlike on the main
      // grid: position 4 in the group with ordering 1 gives 1 * 35 + 4 = 39.
      app.ordering = qint64(group.ordering) * placesPerPage + ordering;
      printImportLine(QStringLiteral("FOLDER APPS: Found app in group %1 - groupOrdering: %2, appOrderingInGroup: %3, "
                                     "globalOrderingInFolder: %4, title: '%5', bundleId: '%6', path: '%7'")
                          .arg(group.rowId)
                          .arg(group.ordering)
                          .arg(ordering)
                          .arg(app.ordering)
                          .arg(app.title, app.bundleId, app.path));
      // A skipped app leaves its position unused; the others keep their numbers and are not moved
      // up.
      if (app.path.isEmpty()) {
        printImportLine(QStringLiteral("FOLDER APPS: Skipped app '%1' - empty path").arg(app.title));
        continue;
      }
      printImportLine(QStringLiteral("FOLDER APPS: Added app '%1' to folder from group %2 at global position %3")
                          .arg(app.title, QString::number(group.rowId), QString::number(app.ordering)));
      apps << app;
      ++added;
    }
    if (stoppedReading(statement.error(), QStringLiteral("the apps of folder page %1").arg(group.rowId))) return {};
    printImportLine(QStringLiteral("FOLDER APPS: Found %1 apps in group %2").arg(added).arg(group.rowId));
  }
  // The sort is stable, so apps that share a position stay in the order in which they were read.
  std::stable_sort(apps.begin(), apps.end(), [](const LaunchpadApp& a, const LaunchpadApp& b) { return a.ordering < b.ordering; });
  printImportLine(QStringLiteral("FOLDER APPS: Total apps found in folder %1: %2").arg(folderId).arg(apps.size()));
  return apps;
}

QList<LaunchpadApp> LaunchpadImporter::readMainGridApps(const QList<Page>& pages) {
  if (!db_) {
    printImportLine(QStringLiteral("MAIN GRID: Database not opened"));
    return {};
  }
  printImportLine(QStringLiteral("MAIN GRID: Reading apps from %1 pages").arg(pages.size()));
  QList<LaunchpadApp> apps;
  for (const Page& page : pages) {
    printImportLine(QStringLiteral("MAIN GRID: Processing page %1 (ordering %2)").arg(page.rowId).arg(page.ordering));
    Statement statement(db_, kAppsSql, atWork_, workLimit_);
    if (!statement.ok()) {
      printImportLine(QStringLiteral("MAIN GRID: Failed to prepare statement for page %1: %2").arg(page.rowId).arg(errorMessage()));
      continue;
    }
    // Only type 4 children come back, so a folder on the page does not appear here and its
    // position remains a gap among the apps.
    sqlite3_bind_int(statement.get(), 1, page.rowId);
    int added = 0;
    while (statement.next()) {
      auto app = readAppRow(statement.get());
      const qint64 ordering = app.ordering;
      // Must stay the same formula as for folders in readFolders, because both lists share one
      // numbering: position 5 is 5 on the first page and 40 on the second.
      app.ordering = (qint64(page.ordering) - 1) * placesPerPage + ordering;
      printImportLine(QStringLiteral("MAIN GRID: Found app - page: %1, orderingInPage: %2, globalOrdering: %3, title: "
                                     "'%4', bundleId: '%5', path: '%6'")
                          .arg(page.rowId)
                          .arg(ordering)
                          .arg(app.ordering)
                          .arg(app.title, app.bundleId, app.path));
      if (app.path.isEmpty()) {
        printImportLine(QStringLiteral("MAIN GRID: Skipped app '%1' - empty path").arg(app.title));
        continue;
      }
      printImportLine(QStringLiteral("MAIN GRID: Added app '%1' at global position %2 (page %3, position %4)")
                          .arg(app.title, QString::number(app.ordering), QString::number(page.ordering),
                               QString::number(ordering)));
      apps << app;
      ++added;
    }
    // Apps from the pages already read are dropped as well. readFolders recognises this by
    // readError_, not by the empty list.
    if (stoppedReading(statement.error(), QStringLiteral("the apps of page %1").arg(page.rowId))) return {};
    printImportLine(QStringLiteral("MAIN GRID: Found %1 apps in page %2").arg(added).arg(page.rowId));
  }
  std::stable_sort(apps.begin(), apps.end(), [](const LaunchpadApp& a, const LaunchpadApp& b) { return a.ordering < b.ordering; });
  printImportLine(QStringLiteral("MAIN GRID: Found %1 total apps across all pages").arg(apps.size()));
  return apps;
}
