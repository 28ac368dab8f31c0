// Importing a former Launchpad's database over 200 installed bundles: an ordinary arrangement
// of 200 entries on six pages, and the same entries spread over orderings up to two thousand
// million, which must cost no more than the ordinary one.

#include "bench_support.h"
#include "backup/launchpad_importer.h"
#include "catalogue/app_manager.h"
#include "kit/property_list.h"
#include "kit/test_backend.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <sqlite3.h>
#include <unistd.h>

namespace {

// The same count sizes the installed bundles and the database rows, so each imported entry has a
// bundle on disk. At 35 places a page, 200 entries make five full pages and a sixth of 25.
constexpr int kApps = 200;

// Points at the backend on main's stack. It is set before the first benchmark runs and stays valid
// until they have ended.
kit::TestBackend* gBackend = nullptr;

// The number is padded to three digits, so 7 gives "Application 007". The bundle folder, the title
// and the stored path all use this one form and must go on matching.
QString appName(int i) { return QStringLiteral("Application %1").arg(i, 3, 10, QLatin1Char('0')); }

void installBundles() {
  for (int i = 0; i < kApps; ++i) {
    const QString bundle = gBackend->paths().system(QStringLiteral("/Applications/") + appName(i) + QStringLiteral(".app"));
    QDir().mkpath(bundle + QStringLiteral("/Contents/MacOS"));
    kit::writePropertyListFile(bundle + QStringLiteral("/Contents/Info.plist"),
                               QVariantMap{{"CFBundleName", appName(i)}, {"CFBundleExecutable", "run"}},
                               kit::PropertyListFormat::Xml);
  }
}

// The UTF-8 copy is a temporary that lives to the end of the whole call, so its pointer stays
// valid while SQLite reads it.
void exec(sqlite3* db, const QString& sql) { sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr); }

// Pages of 35 places; with `spread` the orderings within a page and of the pages are huge.
QString writeDatabase(const QString& name, bool spread) {
  const QString path = gBackend->root() + QLatin1Char('/') + name;
  // The benchmark library may call a benchmark function several times while it settles the
  // iteration count, and CREATE TABLE would fail in a database left by the call before.
  QFile::remove(path);
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  // One transaction spans all the inserts, so SQLite does not commit to disk for each of them. Row
  // 1 is the root that the pages name as parent.
  exec(db, QStringLiteral(
               "BEGIN; CREATE TABLE items (rowid INTEGER PRIMARY KEY ASC, type INTEGER, parent_id INTEGER NOT NULL, "
               "ordering INTEGER); CREATE TABLE apps (item_id INTEGER PRIMARY KEY, title VARCHAR, bundleid VARCHAR, "
               "bookmark BLOB); CREATE TABLE groups (item_id INTEGER PRIMARY KEY, title VARCHAR);"
               "INSERT INTO items VALUES (1, 1, 0, 0);"));
  // Pages and applications draw their ids from this one counter, after the root's 1: the first
  // page is 2, its applications 3 to 37, the next page 38.
  int row = 1;
  int page = 0;
  for (int i = 0; i < kApps; ++i) {
    const int place = i % 35;
    if (place == 0) {
      // With `spread` the six pages get 1999999995 to 2000000000, otherwise 1 to 6. Both rise with
      // the page, so the page order is the same.
      const qint64 pageOrdering = spread ? 2000000000 - (kApps / 35 - i / 35) : i / 35 + 1;
      page = ++row;
      exec(db, QStringLiteral("INSERT INTO items VALUES (%1, 3, 1, %2);").arg(page).arg(pageOrdering));
    }
    // The last place, 34, becomes 1938000000 with `spread`: a huge gap between neighbours, but the
    // same order.
    const qint64 ordering = spread ? qint64(place) * 57000000 : place;
    // Both statements use %1, which ties the application's row to its item. The bundle id stays
    // NULL, so the path in the blob and the title are what identify the application.
    exec(db, QStringLiteral("INSERT INTO items VALUES (%1, 4, %2, %3); INSERT INTO apps VALUES (%1, '%4', NULL, "
                            "CAST('/Applications/%4.app' AS BLOB));")
                 .arg(++row)
                 .arg(page)
                 .arg(ordering)
                 .arg(appName(i)));
  }
  exec(db, QStringLiteral("COMMIT;"));
  sqlite3_close(db);
  return path;
}

void runImports(benchmark::State& state, const QString& database) {
  // The catalogue is loaded and settled before the timed loop. Every round imports into this same
  // catalogue, so later rounds meet the arrangement that an earlier one left.
  AppManager catalogue(gBackend->standardUserDefaults(), {}, false);
  catalogue.loadApps(false);
  gBackend->virtualClock().runUntilIdle();
  LaunchpadImportTarget target{catalogue, nullptr};
  // The import's progress lines would drown the report.
  std::fflush(stdout);
  // The copy of the descriptor is what lets the real output come back. Flushing before the switch
  // keeps earlier text out of the sink, and flushing before the return keeps the import's text out
  // of the report.
  const int savedOut = dup(STDOUT_FILENO);
  FILE* sink = std::fopen("/dev/null", "w");
  dup2(fileno(sink), STDOUT_FILENO);
  bool imported = true;
  for (auto _ : state) {
    imported &= LaunchpadImporter::importFromDatabase(database, target);
    // Work that the import leaves on the clock is part of its cost, so it is run inside the
    // timing.
    gBackend->virtualClock().runUntilIdle();
  }
  std::fflush(stdout);
  dup2(savedOut, STDOUT_FILENO);
  close(savedOut);
  std::fclose(sink);
  if (!imported) state.SkipWithError("an import failed");
}

void BM_ImportSixPages(benchmark::State& state) { runImports(state, writeDatabase("pages.db", false)); }
BENCHMARK(BM_ImportSixPages)->Unit(benchmark::kMillisecond);

void BM_ImportHugeOrderings(benchmark::State& state) { runImports(state, writeDatabase("huge.db", true)); }
BENCHMARK(BM_ImportHugeOrderings)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  kit::TestBackend backend;
  gBackend = &backend;
  installBundles();
  return bench::runBenchmarks(argc, argv);
}
