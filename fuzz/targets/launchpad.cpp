// The former Launchpad's database and the bookmark blobs inside it.

#include "backup/bookmark_data.h"
#include "backup/launchpad_importer.h"
#include "fuzz_targets.h"
#include "support/launchpad_data.h"
#include "targets/target_list.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

namespace fuzzing {

// Hands raw bytes to the bookmark reader and to the Launchpad importer, and checks what each gives
// back. A database input goes through a scratch file: it is opened, its folders and apps are read,
// and the result is planned against one made-up installed application. An input that does not open
// ends the run without a complaint. The seeds are built with the test support helpers, so that
// mutation starts from well-formed bookmarks and a filled database.
void run_bookmark(const QByteArray& input) {
  const auto path = applicationPathFromBookmark(input);
  mustHold(!path || !path->isEmpty(), "a path read from a bookmark is never empty");
}

// The last seed is a bare file URL in plain text, not built by the bookmark helper as the other
// two are.
QList<QByteArray> seeds_bookmark() {
  return {launchpad_test::bookmark(QStringLiteral("/Applications/Mail.app")).bytes,
          launchpad_test::bookmark(QStringLiteral("/System/Applications/Utilities/Terminal.app")).bytes,
          QByteArrayLiteral("file:///Applications/Safari.app/")};
}

void run_launchpad_db(const QByteArray& input) {
  clearScratch(QStringLiteral("launchpad"));
  const QString path = writeScratchFile(QStringLiteral("launchpad/db"), input);
  // A work limit well below the program's keeps each input quick; the limit's own effect (every
  // statement stops) is the same at any size.
  LaunchpadImporter importer(200);
  if (!importer.openDatabase(path)) return;
  const auto [folders, apps] = importer.readFolders();
  // Asked only after readFolders, since the error concerns that read. Both lists have to be empty
  // then, so that half an arrangement never reaches planImport.
  mustHold(!importer.readError() || (folders.isEmpty() && apps.isEmpty()),
           "a database read only in part gives no arrangement");
  // The path and bundle identifier equal those of the seed's first app, while the seed's Terminal
  // and Notes have no installed counterpart here.
  AppInfo mail;
  mail.id = QUuid::fromString(QStringLiteral("{6F1C4B0E-2D5A-4C3B-9E7F-1A2B3C4D5E6F}"));
  mail.name = QStringLiteral("Mail");
  mail.path = QStringLiteral("/Applications/Mail.app");
  mail.bundleIdentifier = QStringLiteral("com.apple.mail");
  (void)LaunchpadImporter::planImport(folders, apps, {mail});
}

QList<QByteArray> seeds_launchpad_db() {
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("db"));
  {
    // The inner block destroys the database object before the file is read below, so the bytes are
    // taken after its destructor has run.
    launchpad_test::LaunchpadDatabase db(path);
    const int page = db.addPage(0);
    db.addApp(page, 0, QStringLiteral("Mail"), QStringLiteral("com.apple.mail"),
              launchpad_test::bookmark(QStringLiteral("/Applications/Mail.app")).bytes);
    int folderId = 0;
    const int folderPage = db.addFolder(page, 1, QStringLiteral("Utilities"), &folderId);
    db.addApp(folderPage, 0, QStringLiteral("Terminal"), QString(),
              launchpad_test::bookmark(QStringLiteral("/System/Applications/Utilities/Terminal.app")).bytes);
    const int second = db.addPage(1);
    // An app with an empty bookmark, placed at 3 with nothing before it on its page; Terminal
    // above has the reverse gap, a bookmark but no identifier.
    db.addApp(second, 3, QStringLiteral("Notes"), QStringLiteral("com.apple.Notes"), QByteArray());
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return {file.readAll()};
}

}  // namespace fuzzing
