/*
 * Takes the layout export and Launchpad import commands from request to result alert. File work
 * runs away from the main thread where these methods queue it themselves, and its outcome is
 * posted back to the main queue, since modal alerts belong there. A chosen folder passes a loose
 * check in the panel and a strict search at import. Queued blocks that report back hold a plain
 * `this`, so the object must outlive them.
 */
#include "backup/layout_menu_flows.h"

#include "backup/launchpad_importer.h"
#include "backup/layout_backup_manager.h"
#include "kit/alert.h"
#include "kit/backend.h"
#include "kit/dispatch_queue.h"
#include "kit/localized.h"
#include "kit/panel.h"
#include "kit/pending_writes.h"

#include <QFileInfo>

namespace {

QString tr(const char* english, const char* comment) { return kit::localized("LayoutMenuFlows", english, comment); }

kit::DispatchQueue& userInitiated() { return kit::DispatchQueue::global(kit::QualityOfService::UserInitiated); }

// Adds a single button, so these alerts are plain acknowledgements and their callers ignore what
// runModal() returns.
void fill(kit::Alert& alert, kit::Alert::Style style, const QString& title, const QString& message, const QString& button) {
  alert.style = style;
  alert.messageText = title;
  alert.informativeText = message;
  alert.addButton(button);
}

}  // namespace

LayoutMenuFlows::LayoutMenuFlows(LayoutBackupManager& backups, LaunchpadImportTarget& importTarget,
                                 kit::PendingWrites* writes)
    : backups_(backups), importTarget_(importTarget), writes_(writes) {}

void LayoutMenuFlows::exportLayout(const QString& path) {
  // The path is copied into the block because the caller's string may be gone when it runs.
  // Tracking makes the export count as pending from here, before the queue has started it.
  userInitiated().async(kit::PendingWrites::track(writes_, [this, path] {
    // exportBackup() returns an error or nothing, hence the negation. It visits the main queue for
    // its snapshot; the file write stays on this background queue.
    const bool success = !backups_.exportBackup(path);
    kit::mainQueue().async([this, success] { showLayoutExportedAlert(success); });
  }));
}

void LayoutMenuFlows::showLayoutExportedAlert(bool success) {
  kit::Alert alert;
  if (success) {
    fill(alert, kit::Alert::Style::informational, tr("Layout Export Successful", "Layout export success title"),
         tr("Your layout backup has been saved.", "Layout export success message"),
         tr("Nice!", "Layout export success button"));
  } else {
    fill(alert, kit::Alert::Style::warning, tr("Layout Export Failed", "Layout export error title"),
         tr("Could not save the layout backup.", "Layout export error message"),
         tr("Understood", "Generic acknowledge button"));
  }
  // kit alerts have no window level of their own yet; in compact mode this alert belongs at the
  // floating level, above the compact launcher window.
  alert.runModal();
}

// Imports on the calling thread, unlike exportLayout(), so the caller has to choose a background
// queue; the alert is posted to the main queue either way.
void LayoutMenuFlows::runAutomaticLaunchpadImport() {
  const bool success = LaunchpadImporter::importFromAppleLaunchpad(importTarget_);
  kit::mainQueue().async([this, success] { showLaunchpadImportResult(success); });
}

void LayoutMenuFlows::showLaunchpadImportResult(bool success) { showImportResult(success, ImportSource::automatic); }

std::optional<QString> LayoutMenuFlows::databaseInFolder(const QString& folder) {
  const QString direct = folder + QStringLiteral("/db");
  // isFile() passes over a folder named "db", which is what leads to the second test: when "db" is
  // a folder with a file "db" in it, the result is "db/db". A direct file wins over the nested
  // one.
  if (QFileInfo(direct).isFile()) return direct;
  const QString nested = folder + QStringLiteral("/db/db");
  if (QFileInfo(nested).isFile()) return nested;
  return std::nullopt;
}

void LayoutMenuFlows::importLaunchpadFromFolderInBackground(const QString& folder) {
  // Moves the search and the import off the calling thread; the method it calls does both in
  // place.
  userInitiated().async([this, folder] { importLaunchpadFromFolder(folder); });
}

void LayoutMenuFlows::importLaunchpadFromFolder(const QString& folder) {
  // Searched for here although the panel has checked the folder: that check accepts a "db" folder
  // with nothing in it, and the disk may have changed since. A missing database gets its own alert
  // instead of the general import failure.
  const auto database = databaseInFolder(folder);
  if (!database) {
    kit::mainQueue().async([this] { showDatabaseNotFoundAlert(); });
    return;
  }
  const bool success = LaunchpadImporter::importFromDatabase(*database, importTarget_);
  kit::mainQueue().async([this, success] { showFolderImportResult(success); });
}

void LayoutMenuFlows::showFolderImportResult(bool success) { showImportResult(success, ImportSource::folder); }

// Looser than databaseInFolder(), as it asks just for existence: an empty folder named "db" passes
// here and is reported as not found at import.
bool LayoutMenuFlows::folderHoldsDatabase(const QString& folder) {
  return QFileInfo::exists(folder + QStringLiteral("/db"));
}

std::optional<QString> LayoutMenuFlows::chooseDatabaseFolder() {
  kit::OpenPanel panel;
  panel.allowsMultipleSelection = false;
  panel.canChooseDirectories = true;
  panel.canChooseFiles = false;
  panel.title = tr("Choose Launchpad Database Folder", "Choose folder panel title");
  panel.message = tr("Please select a folder containing Launchpad database files (db, db-shm, db-wal)",
                     "Choose folder panel message");
  // Cancelling ends quietly; an alert is kept for a folder that was chosen and fails the check.
  if (panel.runModal() != kit::ModalResponse::ok || panel.url().isEmpty()) return std::nullopt;
  const QString folder = panel.url().toLocalFile();
  // toLocalFile() gives an empty string for a URL that is not a local file, so a remote location
  // is treated as an invalid folder.
  if (folder.isEmpty() || !folderHoldsDatabase(folder)) {
    showInvalidFolderAlert();
    return std::nullopt;
  }
  return folder;
}

void LayoutMenuFlows::showInvalidFolderAlert() {
  kit::Alert alert;
  fill(alert, kit::Alert::Style::warning, tr("Invalid Folder", "Invalid folder title"),
       tr("The selected folder does not contain a valid Launchpad database. Please select a folder containing the "
          "database files (db, db-shm, db-wal).",
          "Invalid folder message"),
       tr("OK", "OK button"));
  alert.runModal();
}

void LayoutMenuFlows::showDatabaseNotFoundAlert() {
  kit::Alert alert;
  fill(alert, kit::Alert::Style::warning, tr("Import Failed", "Import error title"),
       tr("Could not find the database file in the selected folder.", "Database not found error message"),
       tr("OK", "OK button"));
  alert.runModal();
}

// The source decides the message alone, because the remedy differs: the automatic import needs
// data on this computer, the folder import a better folder.
void LayoutMenuFlows::showImportFailedAlert(ImportSource source) {
  kit::Alert alert;
  const QString message =
      source == ImportSource::automatic
          ? tr("Could not import app arrangement from Apple Launchpad. Make sure you have Apple Launchpad data "
               "available.",
               "Import error message")
          : tr("Could not import app arrangement from the selected folder. Make sure it contains valid Launchpad "
               "data.",
               "Manual import error message");
  fill(alert, kit::Alert::Style::warning, tr("Import Failed", "Import error title"), message, tr("OK", "OK button"));
  alert.runModal();
}

void LayoutMenuFlows::showImportSucceededAlert() {
  kit::Alert alert;
  fill(alert, kit::Alert::Style::informational, tr("Import Successful", "Import success title"),
       tr("App arrangement has been imported from Apple Launchpad.", "Import success message"),
       tr("This is awesome!", "Import success button"));
  alert.runModal();
}

// Failures are reported at once, as there is no new arrangement to look at. Success reads the same
// for both sources, so `source` matters on the failure path alone.
void LayoutMenuFlows::showImportResult(bool success, ImportSource source) {
  if (!success) {
    showImportFailedAlert(source);
    return;
  }
  // The new arrangement is already in place; the pause lets the user see it behind the alert.
  kit::mainQueue().after(importSuccessAlertDelay, [] { showImportSucceededAlert(); });
}
