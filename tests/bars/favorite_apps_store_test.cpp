// The favourites row's model: the automatic row, eviction, the index arithmetic of adds and
// moves, refreshes, the file (bad files, an unwritable folder, the unreadable file kept aside,
// a change just before the program ends), undo and the window's rhythm.

#include "bars/favorite_apps_store.h"
#include "grid/grid_notifications.h"
#include "kit/application.h"
#include "kit/executor.h"
#include "kit/notification_center.h"
#include "kit/pending_writes.h"
#include "kit/test_backend.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Slot = FavoriteAppsStore::Slot;
using Ranked = AppLaunchStats::RankedApp;

// Gives a fresh random id on each call, so two calls with one name differ in id but agree in path.
// Without a bundle identifier the expected slot keys below are paths; with one, as for Mail, the
// key is the bundle identifier.
AppInfo app(const QString& name, std::optional<QString> bundle = std::nullopt) {
  AppInfo a;
  a.id = QUuid::createUuid();
  a.name = name;
  a.path = QStringLiteral("/Applications/") + name + QStringLiteral(".app");
  a.bundleIdentifier = std::move(bundle);
  return a;
}

// Must build the same string as app() does, because the tests use the result both as slot key and
// as slot path. The helpers that cut a letter out of a key also count on the 14 characters before
// the name.
QString pathOf(const QString& name) { return QStringLiteral("/Applications/") + name + QStringLiteral(".app"); }

QStringList keys(const QList<Slot>& rowSlots) {
  QStringList out;
  for (const Slot& s : rowSlots) out << s.key;
  return out;
}

QStringList names(const QList<AppInfo>& apps) {
  QStringList out;
  for (const AppInfo& a : apps) out << a.name;
  return out;
}

// The stores live inside the test bodies, so they are gone before the fixture members their
// callbacks reach through the captured pointer.
class FavoriteAppsStoreTest : public ::testing::Test {
 protected:
  // Nine apps, two more than the row shows. Tests pick them by position: 0 is A, 1 is B, 7 is H, 8
  // is I.
  FavoriteAppsStoreTest() {
    for (const char* n : {"A", "B", "C", "D", "E", "F", "G", "H", "I"}) installed.append(app(QString::fromLatin1(n)));
  }

  QString filePath() const { return backend.root() + QStringLiteral("/support/FavoriteApps.json"); }

  // A null path, the default, selects the usual file under the backend's root. The callbacks read
  // the fixture's members when called, so a test may change the installed apps or the ranking
  // after the store exists.
  std::unique_ptr<FavoriteAppsStore> makeStore(QString path = {}) {
    FavoriteAppsStore::Environment env;
    env.allAvailableApps = [this] { return installed; };
    env.ranking = [this] { return ranking; };
    // Holds one observer: a second store that registers takes the place of the first, and
    // publishRanking then reaches the newer one alone.
    env.observeRanking = [this](std::function<void()> changed) { rankingObserver = std::move(changed); };
    env.removeRankingEntry = [this](const QString& key) { removedEntries << key; };
    env.beginUndoChange = [this] { ++undoSteps; };
    env.log = [this](const QString& line) { logLines << line; };
    return std::make_unique<FavoriteAppsStore>(path.isNull() ? filePath() : path, std::move(env));
  }

  // The new list is put in place before the observer runs, since the store fetches it through
  // env.ranking. Running the virtual clock until idle lets work queued by the notice finish before
  // the test looks at the row.
  void publishRanking(QList<Ranked> next) {
    ranking = std::move(next);
    if (rankingObserver) rankingObserver();
    backend.virtualClock().runUntilIdle();
  }

  // Creates the folder first, as a store may not have saved there yet. A failed ASSERT leaves this
  // helper but not the calling test.
  void writeFile(const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(filePath()).path());
    QFile f(filePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }

  // Gives empty bytes when the file cannot be opened, so a missing file and an empty one look the
  // same here.
  QByteArray readFile() const {
    QFile f(filePath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  // Uses the path as the key too, which is how an app without a bundle identifier is ranked; a
  // test that needs another key builds the entry itself.
  static Ranked ranked(const QString& name, double score) { return Ranked{pathOf(name), pathOf(name), score}; }

  // Declared first, so it is set up before the other members and torn down after them.
  kit::TestBackend backend;
  QList<AppInfo> installed;
  QList<Ranked> ranking;
  // Empty until a store registers, which is why publishRanking checks it before the call.
  std::function<void()> rankingObserver;
  QStringList removedEntries;
  QStringList logLines;
  int undoSteps = 0;
};

TEST_F(FavoriteAppsStoreTest, TheAutomaticRowTakesTheRankingThenTheInstalledDefaults) {
  installed.append(app("Mail", "com.apple.mail"));
  installed.append(app("Notes", "com.apple.Notes"));
  installed.append(app("Safari", "com.apple.Safari"));
  // No statistics: the installed defaults in the list's order.
  {
    auto store = makeStore();
    store->start();
    EXPECT_FALSE(store->hasStoredRow());
    // The three were installed as Mail, Notes, Safari, so the order expected here comes from the
    // list of defaults and not from the installed apps.
    EXPECT_EQ(names(store->rowApps(installed)), (QStringList{"Safari", "Mail", "Notes"}));
  }
  // The ranking first (one key once, a default already ranked not twice), then the defaults;
  // the row shows the first seven that resolve.
  ranking = {ranked("B", 5), ranked("A", 4), Ranked{"com.apple.mail", pathOf("Mail"), 3}, ranked("Gone", 2),
             ranked("C", 1), ranked("D", 1), ranked("E", 1)};
  auto store = makeStore();
  store->start();
  // The candidate list is not filtered: Gone keeps its place although no such app is installed.
  // Safari comes right after the seven ranked entries as the first default.
  EXPECT_EQ(keys(store->rowSlots()).mid(0, 8),
            (QStringList{pathOf("B"), pathOf("A"), "com.apple.mail", pathOf("Gone"), pathOf("C"), pathOf("D"),
                         pathOf("E"), "com.apple.Safari"}));
  EXPECT_EQ(store->rowSlots().size(), 7 + 6);  // the seven defaults less the one ranked
  // Gone does not resolve, which leaves six ranked apps. Safari takes the seventh place, and
  // Notes, the next default that is installed, falls past the limit.
  EXPECT_EQ(names(store->rowApps(installed)), (QStringList{"B", "A", "Mail", "C", "D", "E", "Safari"}));
  // Nothing is written for an automatic row.
  EXPECT_FALSE(QFileInfo::exists(filePath()));
}

// The criteria apply in turn: an unpinned slot before a pinned one, then the earlier date, then
// the lower score, then the position further right. With dates at minutes 5, 1 and 3, b goes at
// index 1 although its score of 9 is the highest.
TEST_F(FavoriteAppsStoreTest, EvictionPrefersUnpinnedEarliestLowestScoreRightmost) {
  const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
  // Each entry is key, pinned flag and minutes after t0. The path stays empty, as the choice is
  // made from keys, pins, dates and scores.
  const auto row = [&](std::initializer_list<std::tuple<const char*, bool, int>> spec) {
    QList<Slot> rowSlots;
    for (const auto& [key, pinned, minutes] : spec) rowSlots.append(Slot{key, {}, pinned, t0.addSecs(60 * minutes)});
    return rowSlots;
  };
  struct Case {
    const char* what;
    QList<Slot> rowSlots;
    QHash<QString, double> scores;
    int evicted;
  };
  const Case cases[] = {
      {"equal dates: lowest score", row({{"a", 0, 0}, {"b", 0, 0}, {"c", 0, 0}}), {{"a", 3}, {"b", 1}, {"c", 2}}, 1},
      {"equal dates and scores: rightmost", row({{"a", 0, 0}, {"b", 0, 0}, {"c", 0, 0}}), {}, 2},
      {"a key without a score counts 0", row({{"a", 0, 0}, {"b", 0, 0}, {"c", 0, 0}}), {{"a", 1}, {"c", 1}}, 1},
      {"earliest date first", row({{"a", 0, 5}, {"b", 0, 1}, {"c", 0, 3}}), {{"b", 9}}, 1},
      {"pinned rowSlots are spared", row({{"a", 1, 0}, {"b", 0, 4}, {"c", 1, 1}}), {}, 1},
      {"all pinned: the earliest", row({{"a", 1, 3}, {"b", 1, 1}, {"c", 1, 2}}), {}, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(FavoriteAppsStore::evictionIndex(c.rowSlots, c.scores), c.evicted) << c.what;
}

// The index names a gap in the row as it was before the change, so a slot taken out to the left of
// it lowers it by one. Moving C from position 2 to gap 5 gives 4 and ABDEC; moving D from 3 to gap
// 1 needs no correction and gives ADBCE.
TEST_F(FavoriteAppsStoreTest, AddingMovesOrInsertsAtTheIndexAndEvictsPastSeven) {
  const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
  // Later than every slot made by row(), so a date shows whether a slot is old or newly added.
  const QDateTime now = t0.addSecs(100);
  // Gives all slots the same date, which leaves the choice of the evicted one to scores and
  // position unless a test alters a date.
  const auto row = [&](const QString& letters, bool pinned = false) {
    QList<Slot> rowSlots;
    for (const QChar c : letters) rowSlots.append(Slot{pathOf(c), pathOf(c), pinned, t0});
    return rowSlots;
  };
  // Takes the one character after the 14 of "/Applications/", so it suits names of a single
  // letter.
  const auto letters = [](const QList<Slot>& rowSlots) {
    QString out;
    for (const Slot& s : rowSlots) out += s.key.mid(14, 1);
    return out;
  };
  struct Case {
    const char* what;
    QList<Slot> rowSlots;
    QStringList added;
    // May lie beyond the end, up to the largest value of the type; the result must then be an
    // append without overflow.
    qsizetype index;
    QHash<QString, double> scores;
    QString expected;
  };
  const Case cases[] = {
      {"the third tile to insertion index 5 lands at 4", row("ABCDE"), {"C"}, 5, {}, "ABDEC"},
      {"an existing tile moved left", row("ABCDE"), {"D"}, 1, {}, "ADBCE"},
      {"a new app at the front", row("ABC"), {"H"}, 0, {}, "HABC"},
      {"past the end appends", row("ABC"), {"H"}, std::numeric_limits<qsizetype>::max(), {}, "ABCH"},
      {"several apps keep their order", row("AB"), {"H", "I"}, 1, {}, "AHIB"},
      {"an eighth evicts the lowest score", row("ABCDEFG"), {"H"}, 7, {{pathOf("A"), 2}, {pathOf("B"), 2},
                                                                      {pathOf("C"), 1}, {pathOf("D"), 2},
                                                                      {pathOf("E"), 2}, {pathOf("F"), 2},
                                                                      {pathOf("G"), 2}}, "ABDEFGH"},
      {"of equal scores the rightmost goes, the index follows", row("ABCDEFG"), {"H"}, 7, {}, "ABCDEFH"},
      {"eviction before the index lowers it", row("ABCDEFG"), {"H"}, 3, {{pathOf("A"), 0}, {pathOf("B"), 5},
                                                                      {pathOf("C"), 5}, {pathOf("D"), 5},
                                                                      {pathOf("E"), 5}, {pathOf("F"), 5},
                                                                      {pathOf("G"), 5}}, "BCHDEFG"},
  };
  // In the last case A scores 0 and is evicted from position 0, so gap 3 becomes 2 and H lands
  // between C and D: BCHDEFG. With equal scores G goes from position 6, gap 7 becomes 6, and H is
  // last.
  for (const Case& c : cases) {
    QList<AppInfo> apps;
    for (const QString& n : c.added) apps.append(app(n));
    EXPECT_EQ(letters(FavoriteAppsStore::addedSlots(c.rowSlots, apps, c.index, c.scores, now)), c.expected) << c.what;
  }
  // Pinned state: a moved slot keeps its own, a new one is pinned; seven pinned: the earliest goes.
  QList<Slot> pinned = row("ABCDEFG", true);
  // Makes D the earliest of seven pinned slots. With equal dates and no scores the rightmost, G,
  // would go instead.
  pinned[3].addedAt = t0.addSecs(-5);
  const QList<Slot> added = FavoriteAppsStore::addedSlots(pinned, {app("H")}, 7, {}, now);
  EXPECT_EQ(letters(added), "ABCEFGH");
  EXPECT_TRUE(added.last().isPinned);
  EXPECT_EQ(added.last().addedAt, now);
  // C already has a slot, so it moves with its old pin state and date; a slot made anew would be
  // pinned and dated now.
  const QList<Slot> moved = FavoriteAppsStore::addedSlots(row("ABC"), {app("C")}, 0, {}, now);
  EXPECT_FALSE(moved.first().isPinned);
  EXPECT_EQ(moved.first().addedAt, t0);
}

TEST_F(FavoriteAppsStoreTest, EditsMaterialiseTheRowOpenAnUndoStepAndSave) {
  ranking = {ranked("A", 3), ranked("Gone", 2), ranked("B", 1)};
  auto store = makeStore();
  store->start();
  // Folder and empty tiles change nothing, but the row becomes the user's and is written.
  AppInfo folder = app("Folder");
  // A path that starts with "folder_" stands for a folder tile, which cannot become a favourite.
  folder.path = QStringLiteral("folder_") + QUuid::createUuid().toString(QUuid::WithoutBraces);
  AppInfo empty = app("");
  empty.isEmptyIcon = true;
  // Neither tile can join, yet the call turns the automatic candidates into a stored row. Gone and
  // the defaults that are not installed are dropped on the way, leaving A and B.
  store->add({folder, empty}, 0);
  // Saving may still be under way when add returns, so the file is read after this wait.
  store->waitForSaves();
  EXPECT_EQ(undoSteps, 1);
  EXPECT_TRUE(store->hasStoredRow());
  EXPECT_EQ(keys(store->rowSlots()), (QStringList{pathOf("A"), pathOf("B")}));  // unresolved ones dropped
  // Checked with ASSERT because the next line dereferences the result.
  ASSERT_TRUE(FavoriteAppsStore::decode(readFile()));
  EXPECT_EQ(keys(*FavoriteAppsStore::decode(readFile())), keys(store->rowSlots()));
  EXPECT_TRUE(readFile().startsWith("[{\"key\":"));  // members in the row's own order

  // Pin, unpin, move, remove: each an undo step; nothing happens without a slot.
  store->setPinned(installed[0], true);
  EXPECT_TRUE(store->isPinned(installed[0]));
  store->setPinned(installed[7], true);  // H has no slot
  // The second argument is the position after the move, not a gap as in add: A goes from 0 to 1
  // and B comes first. Read as a gap, 1 would leave A where it was.
  store->move(0, 1);
  EXPECT_EQ(keys(store->rowSlots()), (QStringList{pathOf("B"), pathOf("A")}));
  store->remove(installed[0]);
  EXPECT_EQ(keys(store->rowSlots()), (QStringList{pathOf("B")}));
  // Removal does two things: the store remembers the key so that a refresh does not bring the app
  // back, and it asks the statistics to drop the entry.
  EXPECT_TRUE(store->removedKeys().contains(pathOf("A")));
  EXPECT_EQ(removedEntries, (QStringList{pathOf("A")}));
  // Equals the number of edit calls so far: one add, two pins, one move and one remove, the pin
  // for H among them.
  EXPECT_EQ(undoSteps, 5);
}

// A refresh first drops slots whose app is gone, then walks the ranking. It fills free places, and
// once the row is full it lets a stronger entry take the place of the weakest unpinned slot.
TEST_F(FavoriteAppsStoreTest, RefreshKeepsResolvedSlotsFillsAndReplacesOnlyWeakerUnpinnedOnes) {
  const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
  const auto lookup = FavoriteAppsStore::appLookup(installed);
  const auto slotOf = [&](const QString& n, bool pinned) { return Slot{pathOf(n), pathOf(n), pinned, t0}; };
  struct Case {
    const char* what;
    QList<Slot> rowSlots;
    QList<Ranked> ranking;
    QSet<QString> removed;
    QStringList expected;
  };
  // A full row in which only A and C, at positions 0 and 2, may be replaced.
  const QList<Slot> seven{slotOf("A", false), slotOf("B", true), slotOf("C", false), slotOf("D", true),
                          slotOf("E", true),  slotOf("F", true), slotOf("G", true)};
  const Case cases[] = {
      {"gone rowSlots dropped, free places filled in ranking order",
       {slotOf("A", true), slotOf("Gone", true)}, {ranked("C", 3), ranked("B", 2)}, {}, {"A", "C", "B"}},
      {"a removed key does not come back", {slotOf("A", true)}, {ranked("B", 3), ranked("C", 2)}, {pathOf("B")},
       {"A", "C"}},
      {"a stronger entry replaces the weakest unpinned slot in place", seven,
       {ranked("A", 1), ranked("C", 4), ranked("H", 5)}, {}, {"H", "B", "C", "D", "E", "F", "G"}},
      {"a weaker entry stops the whole pass", seven, {ranked("C", 4), ranked("H", 0), ranked("I", 9)}, {},
       {"A", "B", "C", "D", "E", "F", "G"}},
  };
  for (const Case& c : cases) {
    QStringList got;
    for (const Slot& s : FavoriteAppsStore::refreshedSlots(c.rowSlots, lookup, c.ranking, c.removed, t0)) {
      // Drops the 14 characters of the folder and the 4 of ".app", so a longer name such as Gone
      // would show up whole.
      got << s.key.mid(14, s.key.size() - 18);
    }
    EXPECT_EQ(got, c.expected) << c.what;
  }
}

// A file is taken or refused as a whole: one slot without its date discards its valid neighbour
// too, and the store falls back to the automatic row.
TEST_F(FavoriteAppsStoreTest, LoadingTakesSevenOfAValidFileAndIgnoresBadOnes) {
  // Adds a member called "other" that the store does not know, so each accepted file also shows
  // that unknown members are ignored.
  const auto slot = [](const QString& key, bool withDate = true) {
    QString s = QStringLiteral("{\"path\":\"/p/%1\",\"key\":\"%1\",\"isPinned\":true,\"other\":1").arg(key);
    if (withDate) s += QStringLiteral(",\"addedAt\":1700000000.25");
    return s + QLatin1Char('}');
  };
  QStringList nine;
  for (int i = 0; i < 9; ++i) nine << slot(QString::number(i));
  struct Case {
    const char* what;
    QString file;
    std::optional<int> loaded;  // none: the automatic row
  };
  // The second case puts back the brace that mid(1) cut off, which gives a valid slot object at
  // the top level where an array is needed.
  const Case cases[] = {
      {"nine rowSlots: the first seven", QLatin1Char('[') + nine.join(',') + QLatin1Char(']'), 7},
      {"not an array", QLatin1Char('{') + slot("a").mid(1), std::nullopt},
      {"one slot lacks addedAt", QLatin1Char('[') + slot("a") + QLatin1Char(',') + slot("b", false) + QLatin1Char(']'),
       std::nullopt},
      {"not JSON at all", QStringLiteral("[{"), std::nullopt},
  };
  for (const Case& c : cases) {
    writeFile(c.file.toUtf8());
    // A new store for each case, because the file is read at start; writeFile has replaced the
    // previous case's content.
    auto store = makeStore();
    store->start();
    EXPECT_EQ(store->hasStoredRow(), c.loaded.has_value()) << c.what;
    if (c.loaded) {
      EXPECT_EQ(keys(store->rowSlots()), (QStringList{"0", "1", "2", "3", "4", "5", "6"})) << c.what;
      // Dates are stored as seconds with a fraction, so 1700000000.25 must come back as 250
      // milliseconds past the second.
      EXPECT_EQ(store->rowSlots()[0].addedAt.toMSecsSinceEpoch(), 1'700'000'000'250LL);
    }
  }
}

TEST_F(FavoriteAppsStoreTest, AnUnreadableFileIsReportedAndKeptBesideBeforeTheFirstSave) {
  // Valid JSON, but the slot lacks its other members, so decoding fails.
  writeFile("[{\"key\":\"a\"}]");
  auto store = makeStore();
  store->start();
  ASSERT_EQ(logLines.size(), 1);
  EXPECT_TRUE(logLines[0].startsWith("FavoriteAppsStore: could not read ")) << logLines[0].toStdString();
  EXPECT_EQ(readFile(), "[{\"key\":\"a\"}]");  // untouched until an edit

  // The first edit leads to the first save, which must put the old content aside before it writes
  // the new row.
  store->add({installed[0]}, 0);
  store->waitForSaves();
  const QStringList aside = QDir(QFileInfo(filePath()).path())
                                .entryList({QStringLiteral("FavoriteApps-unreadable-*.json")}, QDir::Files);
  ASSERT_EQ(aside.size(), 1);
  QFile kept(QFileInfo(filePath()).path() + QLatin1Char('/') + aside[0]);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), "[{\"key\":\"a\"}]");
  // There is no ranking and none of the defaults is installed, so the new row holds just the added
  // app.
  EXPECT_EQ(keys(*FavoriteAppsStore::decode(readFile())), (QStringList{pathOf("A")}));
  // Only once: later saves replace the file itself.
  store->add({installed[1]}, 9);
  store->waitForSaves();
  // A second copy here would mean that the store had taken its own good file for the unreadable
  // one.
  EXPECT_EQ(QDir(QFileInfo(filePath()).path()).entryList({QStringLiteral("FavoriteApps-unreadable-*")}).size(), 1);
}

// With a plain file in the folder's place the folder cannot be created, whatever rights the user
// running the test has.
TEST_F(FavoriteAppsStoreTest, AnUnwritableFolderLogsOneLineAndKeepsTheRowInMemory) {
  const QString blocker = backend.root() + QStringLiteral("/blocked");
  {
    QFile f(blocker);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));  // a file where the folder should be
  }
  auto store = makeStore(blocker + QStringLiteral("/FavoriteApps.json"));
  store->start();
  store->add({installed[2]}, 0);
  store->waitForSaves();
  // The single line comes from the save, so starting without a readable file at this path logged
  // nothing.
  ASSERT_EQ(logLines.size(), 1);
  EXPECT_TRUE(logLines[0].startsWith("FavoriteAppsStore: saving failed: ")) << logLines[0].toStdString();
  EXPECT_EQ(keys(store->rowSlots()), (QStringList{pathOf("C")}));
}

TEST_F(FavoriteAppsStoreTest, UninstalledSlotsStayStoredButAreNotShownAndHiddenOnesLeave) {
  writeFile(FavoriteAppsStore::encode({Slot{"x.gone", "/Applications/Gone.app", true, QDateTime::currentDateTimeUtc()},
                                       Slot{pathOf("B"), pathOf("B"), true, QDateTime::currentDateTimeUtc()},
                                       Slot{pathOf("C"), pathOf("C"), true, QDateTime::currentDateTimeUtc()}}));
  auto store = makeStore();
  store->start();
  // Loading does not check what is installed: the gone app keeps its slot and is left out when
  // rowApps resolves the row.
  EXPECT_EQ(store->rowSlots().size(), 3);
  EXPECT_EQ(names(store->rowApps(installed)), (QStringList{"B", "C"}));
  // B already has a slot and is filtered out; D has none and can join.
  EXPECT_EQ(names(store->addableApps({installed[1], installed[3]})), (QStringList{"D"}));
  // Hiding C (by path) drops its slot without an undo step; the gone one stays.
  store->removeSlots({pathOf("C")});
  EXPECT_EQ(keys(store->rowSlots()), (QStringList{"x.gone", pathOf("B")}));
  EXPECT_EQ(undoSteps, 0);
}

TEST_F(FavoriteAppsStoreTest, UndoRestoresTheAutomaticCandidatesAsTheStoredRowAndIgnoresPathOrDateChanges) {
  ranking = {ranked("A", 2), ranked("B", 1)};
  auto store = makeStore();
  store->start();
  // Nine candidates: the two ranked apps and the seven defaults, none of which is ranked here.
  const QList<Slot> automatic = store->rowSlots();  // what the first edit's snapshot holds
  // The later checks on size mean something only if the restored list is longer than the limit of
  // seven.
  ASSERT_GT(automatic.size(), 7);
  store->add({installed[7]}, 0);
  // Restoring puts the list back as it was, with neither the cut to seven nor the dropping of
  // unresolved slots that an edit brings.
  store->restoreUndoState(automatic, {});
  store->waitForSaves();
  EXPECT_EQ(keys(store->rowSlots()), keys(automatic));
  EXPECT_EQ(FavoriteAppsStore::decode(readFile())->size(), automatic.size());  // more than seven
  // The row shows A and B alone, as none of the defaults is installed.
  EXPECT_EQ(store->rowApps(installed).size(), 2);
  // Same keys and pins, other paths and dates: nothing changes.
  QList<Slot> moved = store->rowSlots();
  moved[0].path = QStringLiteral("/elsewhere");
  moved[0].addedAt = moved[0].addedAt.addDays(1);
  // Keys and pins match the current row, so the whole call is ignored, including the removed key
  // passed with it.
  store->restoreUndoState(moved, {QStringLiteral("k")});
  EXPECT_EQ(store->rowSlots()[0].path, automatic[0].path);
  EXPECT_TRUE(store->removedKeys().isEmpty());
  // The next load cuts it to seven.
  auto reloaded = makeStore();
  reloaded->start();
  EXPECT_EQ(reloaded->rowSlots().size(), 7);
}

// In this test resetAppButtonState stands for hiding the window and windowShown for showing it.
// The steps build on one another, so their order matters.
TEST_F(FavoriteAppsStoreTest, TheWindowsRhythmDecidesWhenTheRankingReachesTheRow) {
  auto store = makeStore();
  store->start();
  kit::NotificationCenter& center = kit::notificationCenter();
  // Hidden without statistics: the automatic row stays automatic.
  center.post(GridNotification::resetAppButtonState);
  EXPECT_FALSE(store->hasStoredRow());
  // The automatic row follows a new ranking even while shown.
  center.post(GridNotification::windowShown);
  publishRanking({ranked("A", 1)});
  EXPECT_EQ(store->rowSlots().first().key, pathOf("A"));
  // The first hide with statistics stores it.
  center.post(GridNotification::resetAppButtonState);
  store->waitForSaves();
  EXPECT_TRUE(store->hasStoredRow());
  EXPECT_TRUE(QFileInfo::exists(filePath()));
  EXPECT_EQ(names(store->rowApps(installed)), (QStringList{"A"}));
  // A stored row does not change while shown; the next hide applies the ranking.
  center.post(GridNotification::windowShown);
  publishRanking({ranked("A", 1), ranked("B", 3)});
  // The change that arrived while the window was shown is remembered by this flag until the next
  // hide.
  EXPECT_TRUE(store->needsRefresh());
  EXPECT_EQ(names(store->rowApps(installed)), (QStringList{"A"}));
  center.post(GridNotification::resetAppButtonState);
  // B scores higher but comes second: a refresh leaves existing slots in place and puts the
  // newcomer in the free place after them.
  EXPECT_EQ(names(store->rowApps(installed)), (QStringList{"A", "B"}));
  // A removed app returns only after the statistics dropped its entry and it was launched again.
  store->remove(installed[1]);
  // The window has stayed hidden since the last reset, so from here on a new ranking reaches the
  // row without another notification. B is held back only by its removed key.
  publishRanking({ranked("A", 1), ranked("B", 3)});
  EXPECT_EQ(names(store->rowApps(installed)), (QStringList{"A"}));
  // A ranking without B clears the remembered removal, so the next one that lists B can bring it
  // back.
  publishRanking({ranked("A", 1)});
  EXPECT_FALSE(store->removedKeys().contains(pathOf("B")));
  publishRanking({ranked("A", 1), ranked("B", 1)});
  EXPECT_EQ(names(store->rowApps(installed)), (QStringList{"A", "B"}));
}

// A slow disk: background work waits until released, then each piece runs on a thread of its own.
class HeldExecutor final : public kit::Executor {
 public:
  // Joins every thread before the members go, since destroying a std::thread that is still
  // joinable ends the program.
  ~HeldExecutor() override {
    release();
    // Work may hand on more work while it ends.
    while (true) {
      std::vector<std::thread> threads;
      {
        // The lock covers the swap and not the joins: a task being joined may call run(), which
        // needs the same mutex, and would otherwise wait forever.
        std::lock_guard lock(mutex_);
        threads.swap(threads_);
      }
      // Threads that could have handed on work were joined in the round before, so an empty list
      // means that nothing is left.
      if (threads.empty()) break;
      for (std::thread& t : threads) t.join();
    }
  }
  // Ignores the priority. Before the release a task is stored, afterwards it starts at once on its
  // own thread.
  void run(std::function<void()> task, kit::WorkPriority) override {
    std::lock_guard lock(mutex_);
    if (released_) {
      threads_.emplace_back(std::move(task));
    } else {
      held_.push_back(std::move(task));
    }
  }
  // May be called more than once: a second call finds nothing held and changes nothing. A started
  // task that calls run() waits until the lock is free.
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    for (auto& task : held_) threads_.emplace_back(std::move(task));
    held_.clear();
  }

 private:
  // Guards the three members below, which the test's thread and the tasks' threads both touch.
  std::mutex mutex_;
  bool released_ = false;
  std::vector<std::function<void()>> held_;
  std::vector<std::thread> threads_;
};

// The write of a favourite added right before Quit is still on its way when the program ends: the
// end of the process waits for it.
TEST(FavoriteAppsStoreQuitTest, AFavouriteAddedJustBeforeQuitIsOnDiskWhenTheProcessEnds) {
  const auto disk = std::make_shared<HeldExecutor>();
  kit::TestBackend backend({.inlineDispatch = false, .executor = disk});
  const AppInfo added = app(QStringLiteral("Added"));
  // The callbacks not set here stay empty, so the store has to work without an observer, undo or
  // log.
  FavoriteAppsStore::Environment env;
  env.allAvailableApps = [&] { return QList<AppInfo>{added}; };
  env.ranking = [] { return QList<Ranked>{}; };
  // The fixture's stores go without this. Here it ties the store's outstanding write to the end of
  // the process.
  env.pendingWrites = &backend.pendingWrites();
  const QString path = backend.root() + QStringLiteral("/support/FavoriteApps.json");
  FavoriteAppsStore store(path, std::move(env));
  // Whatever happens below, the store's last wait does not wait for the disk forever.
  const struct ReleasedAtEnd {
    HeldExecutor& disk;
    ~ReleasedAtEnd() { disk.release(); }
  } releasedAtEnd{*disk};
  store.start();
  store.add({added}, 0);
  // The write is still held by the executor, so finding the file later shows that the exit waited
  // for it.
  ASSERT_FALSE(QFileInfo::exists(path));
  // The disk takes the write only once the program is on its way out.
  const auto slowDisk = backend.pendingWrites().addHandOver([&] { disk->release(); });

  // No waitForSaves comes before this, as it would hide a missing wait in the exit itself. The
  // file must be complete once exitProcess returns.
  kit::application().terminate();
  kit::application().exitProcess(0);

  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const auto stored = FavoriteAppsStore::decode(file.readAll());
  ASSERT_TRUE(stored);
  EXPECT_EQ(keys(*stored), (QStringList{pathOf(QStringLiteral("Added"))}));
}

}  // namespace
