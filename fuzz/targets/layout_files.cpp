// The program's own JSON files, which the user may have edited or damaged: layout backups, the
// launch statistics and the saved arrangement's records.

#include "backup/layout_backup.h"
#include "bars/favorite_apps_store.h"
#include "catalogue/app_info.h"
#include "catalogue/launch_stats.h"
#include "fuzz_targets.h"
#include "targets/target_list.h"

#include <QDateTime>
#include <QUuid>

namespace fuzzing {

namespace {

// Checks that whatever the decoders of the program's JSON files accept can be encoded and decoded
// once more. Each run function decodes the input, returns or moves on if it is refused, and then
// requires the second decode to succeed. The seeds come from the same encoders, filled with sample
// apps and a sample folder whose identifiers and dates are fixed, so that every run starts from
// the same values.
AppInfo sampleApp(const char* name, const char* uuid) {
  AppInfo app;
  app.id = QUuid::fromString(QLatin1String(uuid));
  app.name = QLatin1String(name);
  app.path = QStringLiteral("/Applications/%1.app").arg(app.name);
  app.bundleIdentifier = QStringLiteral("com.example.") + app.name.toLower();
  app.category = QStringLiteral("Productivity");
  return app;
}

// The name holds a character outside Latin-1, so the seeds built from this folder carry multi-byte
// text.
Folder sampleFolder() {
  Folder folder;
  folder.id = QUuid::fromString(QStringLiteral("{0A1B2C3D-4E5F-4071-8293-A4B5C6D7E8F9}"));
  folder.name = QStringLiteral("Werkzeuge ✓");
  folder.apps = {sampleApp("Notes", "{11111111-2222-4333-8444-555555555555}")};
  folder.createdAt = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
  return folder;
}

}  // namespace

// Only the success of the second decode is required; the two backups are not compared, so a value
// lost on the way would pass here.
void run_layout_backup(const QByteArray& input) {
  const auto backup = LayoutBackup::decode(input);
  if (!backup) return;
  // A backup read is a backup the program can write again (the recovery window re-exports).
  mustHold(LayoutBackup::decode(backup->encoded()).has_value(), "a backup read encodes and reads again");
}

// The first backup has a renamed app, an empty second page, a folder and a hidden app; the second
// sets nothing but the date, which covers the defaults.
QList<QByteArray> seeds_layout_backup() {
  LayoutBackup backup;
  backup.exportDate = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
  AppInfo renamed = sampleApp("Mail", "{6F1C4B0E-2D5A-4C3B-9E7F-1A2B3C4D5E6F}");
  renamed.customName = QStringLiteral("Post");
  backup.pages = {{renamed, sampleApp("Safari", "{7A1C4B0E-2D5A-4C3B-9E7F-1A2B3C4D5E6F}")}, {}};
  backup.folders = {sampleFolder()};
  backup.hiddenApps = QStringList{QStringLiteral("/Applications/Chess.app")};
  LayoutBackup bare;
  bare.exportDate = backup.exportDate;
  return {backup.encoded(), bare.encoded()};
}

// The ranking is given a fixed present instead of the clock, so an input behaves the same at every
// run. It lies 100,000,000 seconds, about 1157 days, after the newer seed entry; a mutated entry
// may also be dated later than it.
void run_launch_stats(const QByteArray& input) {
  const auto entries = AppLaunchStats::decode(input);
  if (!entries) return;
  (void)AppLaunchStats::rankingOrder(*entries, QDateTime::fromSecsSinceEpoch(1800000000, Qt::UTC));
  mustHold(AppLaunchStats::decode(AppLaunchStats::encode(*entries)).has_value(),
           "launch statistics read encode and read again");
}

// One entry is keyed by a bundle identifier and the other by its own path; an empty table is the
// second seed.
QList<QByteArray> seeds_launch_stats() {
  QHash<QString, AppLaunchStats::Entry> entries;
  entries.insert(QStringLiteral("com.example.mail"),
                 {3.5, QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC), QStringLiteral("/Applications/Mail.app")});
  entries.insert(QStringLiteral("/Applications/Tool.app"),
                 {1.0, QDateTime::fromSecsSinceEpoch(1690000000, Qt::UTC), QStringLiteral("/Applications/Tool.app")});
  return {AppLaunchStats::encode(entries), AppLaunchStats::encode({})};
}

// Both decoders get the same bytes, and a refusal by the first does not keep the second from
// running, so one target serves both formats.
void run_saved_records(const QByteArray& input) {
  if (const auto apps = decodeAppInfos(input)) {
    mustHold(decodeAppInfos(encodeAppInfos(*apps)).has_value(),
             "saved tiles read encode and read again");
  }
  if (const auto folders = decodeFolders(input)) {
    mustHold(decodeFolders(encodeFolders(*folders)).has_value(), "saved folders read encode and read again");
  }
}

// The second tile is an empty place: it has no name, and its path is built from its own
// identifier.
QList<QByteArray> seeds_saved_records() {
  AppInfo empty;
  empty.id = QUuid::fromString(QStringLiteral("{22222222-2222-4333-8444-555555555555}"));
  empty.isEmptyIcon = true;
  empty.path = QStringLiteral("empty_") + uuidString(empty.id);
  return {encodeAppInfos({sampleApp("Mail", "{6F1C4B0E-2D5A-4C3B-9E7F-1A2B3C4D5E6F}"), empty}),
          encodeFolders({sampleFolder()})};
}

void run_favorites(const QByteArray& input) {
  const auto rowSlots = FavoriteAppsStore::decode(input);
  if (!rowSlots) return;
  // The file may hold more slots than the row shows (an undone first edit stores every
  // automatic candidate); the load cuts them, the reader keeps them all.
  const auto again = FavoriteAppsStore::decode(FavoriteAppsStore::encode(*rowSlots));
  // Has to stand before the size check, which dereferences the optional.
  mustHold(again.has_value(), "a favourites row read encodes and reads again");
  mustHold(again->size() == rowSlots->size(), "a favourites row keeps its slots through a write");
}

// The two slots differ in their flag and in the kind of key, an identifier against a path, and are
// dated three days apart.
QList<QByteArray> seeds_favorites() {
  const QDateTime added = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
  return {FavoriteAppsStore::encode({{QStringLiteral("com.example.mail"), QStringLiteral("/Applications/Mail.app"), true, added},
                                     {QStringLiteral("/Applications/Tool.app"), QStringLiteral("/Applications/Tool.app"),
                                      false, added.addDays(3)}})};
}

}  // namespace fuzzing
