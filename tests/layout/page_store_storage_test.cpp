// The stored form of the page layouts ("AppGridPageLayouts"): alternating key/value arrays, strict
// reading, the clean-up on load and what an unreadable value leaves behind.

#include "catalogue/rejected_value.h"
#include "diagnostics/log_manager.h"
#include "layout/app_grid_page_store.h"
#include "layout_test_support.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace layout_test;
using Mode = AppGridPageStore::Mode;

namespace {

// Checks the layouts in two steps. The first tests call Storage and layoutsFromStored on plain
// values, with no store involved; the fixture tests then put raw bytes under the storage key,
// start a real store and look at its layouts and flags, the catalogue's pages and the bytes it
// saves. A value has to be in place before start, because a store reads it once. The last tests
// follow a value that decode refuses into a file in the application support folder, written before
// the first save takes its place.
const QUuid kFolder = QUuid::fromString(QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF"));

TEST(PageStoreStorage, RoundTripsAllMembers) {
  AppGridPageStore::Storage storage;
  storage.main.insert(Mode::fullScreen, {35, {{"a", "b"}, {"c"}}});
  storage.main.insert(Mode::compact, {21, {{"a", "b", "c"}}});
  storage.folders.insert(kFolder, {{Mode::fullScreen, {35, {{"x"}}}}});
  storage.migratedMain = true;
  storage.migratedFolders = QList<QUuid>{kFolder};

  const QByteArray json = storage.encoded();
  const QJsonObject object = QJsonDocument::fromJson(json).object();
  EXPECT_TRUE(object.value("main").isArray()) << "maps are alternating arrays, not objects";
  // Two modes make four elements, since a map entry adds its key and then its layout.
  EXPECT_EQ(object.value("main").toArray().size(), 4);
  // Element 0 is the key of the first pair. The text fixes upper case without braces, while
  // QUuid::toString gives lower case in braces by default, so the encoder has to convert it.
  EXPECT_EQ(object.value("folders").toArray().at(0).toString(), "6F9619FF-8B86-D011-B42D-00C04FC964FF");
  EXPECT_FALSE(json.contains('\n')) << "compact JSON";

  const auto decoded = AppGridPageStore::Storage::decode(json);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->main, storage.main);
  EXPECT_EQ(decoded->folders, storage.folders);
  EXPECT_EQ(decoded->migratedMain, true);
  EXPECT_EQ(decoded->migratedFolders, storage.migratedFolders);
}

TEST(PageStoreStorage, ReadsWhatItMayAndRejectsTheRestAsAWhole) {
  const char* layout = R"({"capacity":35,"pages":[["a"]]})";
  // Builds the JSON text around the two maps. The extra text lands directly before the closing
  // brace and so has to bring its own leading comma.
  const auto with = [&](const QString& main, const QString& folders, const QString& extra = {}) {
    return QStringLiteral(R"({"main":%1,"folders":%2%3})").arg(main, folders, extra).toUtf8();
  };
  const QString mainPair = QStringLiteral(R"(["fullScreen",%1])").arg(layout);
  const struct {
    const char* label;
    QByteArray json;
    bool readable;
  } cases[] = {
      {"well formed", with(mainPair, "[]"), true},
      {"lower-case UUID", with("[]", QStringLiteral(R"(["6f9619ff-8b86-d011-b42d-00c04fc964ff",[]])")), true},
      {"integral double capacity", with(R"(["compact",{"capacity":21.0,"pages":[]}])", "[]"), true},
      {"null migration flags count as missing", with("[]", "[]", R"(,"migratedMain":null,"migratedFolders":null)"),
       true},
      {"main keyed by mode as an object", with(QStringLiteral(R"({"fullScreen":%1})").arg(layout), "[]"), false},
      {"main missing", QByteArray(R"({"folders":[]})"), false},
      {"folders missing", with(mainPair, "[]").replace(R"(,"folders":[])", ""), false},
      {"odd alternating array", with(R"(["fullScreen"])", "[]"), false},
      {"unknown mode", with(QStringLiteral(R"(["tiny",%1])").arg(layout), "[]"), false},
      {"malformed UUID", with("[]", R"(["6F9619FF",[]])"), false},
      {"UUID in braces", with("[]", R"(["{6F9619FF-8B86-D011-B42D-00C04FC964FF}",[]])"), false},
      {"capacity missing", with(R"(["compact",{"pages":[]}])", "[]"), false},
      {"fractional capacity", with(R"(["compact",{"capacity":2.5,"pages":[]}])", "[]"), false},
      {"a key that is no string", with(R"(["compact",{"capacity":21,"pages":[[1]]}])", "[]"), false},
      {"migratedMain of the wrong type", with("[]", "[]", R"(,"migratedMain":"yes")"), false},
      {"migratedFolders with a bad UUID", with("[]", "[]", R"(,"migratedFolders":["x"])"), false},
      {"not JSON", QByteArray("{main"), false},
      {"a JSON array", QByteArray("[]"), false},
  };
  // Only the presence of a result is compared. "folders missing" still carries a well-formed main
  // pair and yet gives nothing, so a caller gets the whole value or none of it, not the parts that
  // could be read.
  for (const auto& c : cases) {
    EXPECT_EQ(AppGridPageStore::Storage::decode(c.json).has_value(), c.readable) << c.label;
  }
}

TEST(PageStoreStorage, LaterPairsWinAndStoredLayoutsAreCleanedOnRead) {
  // The mode "compact" is stored twice, and the second pair replaces the first, so the page with
  // "old" is gone before any clean-up.
  const auto storage = AppGridPageStore::Storage::decode(
      R"({"main":["compact",{"capacity":21,"pages":[["old"]]},"compact",{"capacity":0,"pages":[["a","b"],[],["c"]]}],"folders":[]})");
  ASSERT_TRUE(storage);
  // Decoding keeps the capacity as it was stored. Correcting it is the work of layoutsFromStored,
  // so code that uses storage->main directly still meets a 0 here.
  EXPECT_EQ(storage->main.value(Mode::compact).capacity, 0);
  const auto layouts = AppGridPageStore::layoutsFromStored(storage->main);
  // With capacity 1 the page of a and b is split in two, the empty page goes and c keeps its own
  // page, which gives a | b | c.
  EXPECT_EQ(layouts.value(Mode::compact), layoutFromText("a | b | c", 1)) << "capacity 0 reads as 1";

  // Three keys do not fit a page of two: a and b stay, and c moves on to share the next page with
  // d, ahead of it.
  const auto overFull = AppGridPageStore::layoutsFromStored({{Mode::fullScreen, {2, {{"a", "b", "c"}, {"d"}}}}});
  EXPECT_EQ(textOf(overFull.value(Mode::fullScreen)), "a b | c d");
}

TEST(PageStoreStorage, AKeyStoredTwiceIsReadAtItsFirstPlaceOnly) {
  // One list collects the repeated keys of all the modes passed in, here a and b from full screen
  // and x from compact.
  QStringList repeated;
  const auto layouts = AppGridPageStore::layoutsFromStored(
      {{Mode::fullScreen, {2, {{"a", "b"}, {"a", "c", "d"}, {"b"}}}}, {Mode::compact, {21, {{"x", "x"}}}}}, &repeated);
  // Repeats have to go before the capacity is applied. The second page then shrinks from a, c, d
  // to c, d and fits its two places. Splitting first would push d onto a further page and end as a
  // b | c | d.
  EXPECT_EQ(textOf(layouts.value(Mode::fullScreen)), "a b | c d") << "a page of repeats only goes";
  EXPECT_EQ(textOf(layouts.value(Mode::compact)), "x");
  // Sorted so that the check does not depend on the order in which the repeats were found.
  repeated.sort();
  EXPECT_EQ(repeated, (QStringList{"a", "b", "x"}));
}

class PageStoreLoadTest : public CatalogueFixture {
 protected:
  // Writes past the store's own encoder, so a test can hand over JSON that the store itself would
  // not write. Call it before start; a store that is already started does not read it.
  void storeValue(const QVariant& value) { backend.standardUserDefaults().set(AppGridPageStore::storageKey, value); }
};

TEST_F(PageStoreLoadTest, MigrationFlagsFollowTheStoredLayoutsWhenMissing) {
  // Two folders, of which only the first has a full-screen layout. The second has a compact one
  // and must not show up among the migrated folders.
  const QString folderLayouts = QStringLiteral(
      R"(["6F9619FF-8B86-D011-B42D-00C04FC964FF",["fullScreen",{"capacity":35,"pages":[["x"]]}],)"
      R"("11111111-2222-3333-4444-555555555555",["compact",{"capacity":21,"pages":[["y"]]}]])");
  const struct {
    const char* label;
    QString json;
    bool migratedMain;
    QSet<QUuid> migratedFolders;
  } cases[] = {
      {"only a compact main layout", R"({"main":["compact",{"capacity":21,"pages":[]}],"folders":[]})", false, {}},
      {"a full-screen layout", R"({"main":["fullScreen",{"capacity":35,"pages":[]}],"folders":[]})", true, {}},
      {"stored false wins", R"({"main":["fullScreen",{"capacity":35,"pages":[]}],"folders":[],"migratedMain":false})",
       false, {}},
      {"folders with a full-screen layout", QStringLiteral(R"({"main":[],"folders":%1})").arg(folderLayouts), false,
       {kFolder}},
  };
  // A missing flag is worked out from the presence of a full-screen layout, for the main grid and
  // for each folder separately: the last case marks kFolder and leaves migratedMain false. A
  // stored flag goes first, so the stored false holds although the layout is the same as in the
  // case before it.
  for (const auto& c : cases) {
    // Each case needs a store of its own, made after its value is in place, because start reads
    // only once for a store.
    store.reset();
    storeValue(c.json.toUtf8());
    makeStore().start();
    EXPECT_EQ(store->migratedMain(), c.migratedMain) << c.label;
    EXPECT_EQ(store->migratedFolders(), c.migratedFolders) << c.label;
  }
}

TEST_F(PageStoreLoadTest, StartLoadsOnce) {
  storeValue(QByteArray(R"({"main":["compact",{"capacity":21,"pages":[["a"]]}],"folders":[]})"));
  makeStore().start();
  EXPECT_EQ(store->mainLayouts().value(Mode::compact), layoutFromText("a", 21));
  // This value has no layouts at all, so reading it on the second start would remove the compact
  // layout that the next check looks for.
  storeValue(QByteArray(R"({"main":[],"folders":[]})"));
  store->start();
  EXPECT_TRUE(store->mainLayouts().contains(Mode::compact)) << "a second start neither loads nor subscribes";
}

TEST_F(PageStoreLoadTest, SaveWritesDataThatLoadsBack) {
  // The applications are set before the store starts, so that its first sync has tiles to lay out
  // and something to save.
  catalogue->setApps(tiles("a b c"));
  startedStore();
  EXPECT_EQ(didChangePosts, 1);
  const QByteArray saved = storedLayouts();
  ASSERT_FALSE(saved.isEmpty());

  // The saved bytes stay in the defaults when the store goes. The new store reads them from there,
  // so no storeValue is needed.
  store.reset();
  makeStore().start();
  EXPECT_EQ(store->mainLayouts().value(Mode::fullScreen), layoutFromText("a b c", 35));
  EXPECT_TRUE(store->migratedMain());
}

TEST_F(PageStoreLoadTest, AKeyStoredTwiceShowsItsTileOnceAndIsSavedOnce) {
  // The second a sits on the second page, so dropping it leaves c alone there.
  storeValue(QByteArray(R"({"main":["fullScreen",{"capacity":35,"pages":[["a","b"],["a","c"]]}],"folders":[]})"));
  catalogue->setApps(tiles("a b c"));
  startedStore();
  ASSERT_EQ(catalogue->pages().size(), 2);
  EXPECT_EQ(pathsOf(catalogue->pages()[0]), keysFromText("a b"));
  EXPECT_EQ(pathsOf(catalogue->pages()[1]), keysFromText("c"));
  EXPECT_TRUE(LogManager::shared().getAllLogs().contains("PAGE LAYOUTS: The stored layouts list a more than once"));
  const auto saved = AppGridPageStore::Storage::decode(storedLayouts());
  ASSERT_TRUE(saved);
  // The page break survives the clean-up: c is not pulled forward, although the first page has
  // room for 35 tiles. What is saved is the cleaned form, so the repeat is not met again on the
  // next load.
  EXPECT_EQ(saved->main.value(Mode::fullScreen).pages, (QList<QStringList>{{"a", "b"}, {"c"}}));

  // A layout handed in with a repeated key shows the tile at its first place only.
  store->commitMainLayout({{"c", "a"}, {"b", "a"}}, 35);
  ASSERT_EQ(catalogue->pages().size(), 2);
  EXPECT_EQ(pathsOf(catalogue->pages()[0]), keysFromText("c a"));
  EXPECT_EQ(pathsOf(catalogue->pages()[1]), keysFromText("b"));
}

TEST_F(PageStoreLoadTest, AStoredPageCrowdedWithUnknownKeysStartsWithTheInstalledTilesOnly) {
  // Capacity 1 and one page of thousands of keys, the installed applications' among unknown ones,
  // and some keys repeated: each of the start's steps has to stay linear in the keys.
  QJsonArray page;
  // The two installed keys sit at places 500 and 7000; the other 19,998 belong to no installed
  // application.
  for (int i = 0; i < 20000; ++i) {
    page.append(i == 500 ? QStringLiteral("a") : i == 7000 ? QStringLiteral("b") : QStringLiteral("/gone/%1").arg(i));
  }
  // Repeats /gone/0 to /gone/2999, except that /gone/500 is new here, since the first loop put "a"
  // in its place. That makes 2,999 repeated keys: the ten named in the log line and the 2989
  // others it counts.
  for (int i = 0; i < 3000; ++i) page.append(QStringLiteral("/gone/%1").arg(i));
  const QJsonObject layout{{"capacity", 1}, {"pages", QJsonArray{page}}};
  storeValue(QJsonDocument(QJsonObject{{"main", QJsonArray{"fullScreen", layout}}, {"folders", QJsonArray{}}})
                 .toJson(QJsonDocument::Compact));
  const QString crowdedLine = "PAGE LAYOUTS: 1 stored layouts hold more tiles on a page than it fits";
  // The line names the first few repeated keys only.
  const QString repeatedLine =
      "PAGE LAYOUTS: The stored layouts list /gone/0, /gone/1, /gone/2, /gone/3, /gone/4, /gone/5, /gone/6, "
      "/gone/7, /gone/8, /gone/9 and 2989 other keys more than once; each keeps its first place";
  const auto lines = [](const QString& line) { return LogManager::shared().getAllLogs().count(line); };
  // The log is shared by the whole process and may already hold these lines, so the checks below
  // compare against the counts taken here. An increase of exactly one also shows that the start
  // logs each line once.
  const qsizetype crowdedBefore = lines(crowdedLine), repeatedBefore = lines(repeatedLine);
  // c is installed but not in the stored page, so the sync has to add it, and it comes last.
  catalogue->setApps(tiles("a b c"));
  startedStore();

  EXPECT_EQ(lines(crowdedLine), crowdedBefore + 1);
  EXPECT_EQ(lines(repeatedLine), repeatedBefore + 1);
  QStringList shown;
  for (const QList<AppInfo>& tilesOnPage : catalogue->pages()) shown += pathsOf(tilesOnPage);
  EXPECT_EQ(shown, keysFromText("a b c")) << "the installed tiles, the new one last";
  const auto saved = AppGridPageStore::Storage::decode(storedLayouts());
  ASSERT_TRUE(saved);
  // With capacity 1 each remaining tile has a page to itself. The thousands of pages the unknown
  // keys would have filled leave no empty ones behind.
  EXPECT_EQ(saved->main.value(Mode::fullScreen).pages, (QList<QStringList>{{"a"}, {"b"}, {"c"}}))
      << "the unknown keys are gone, the user's pages of one are kept";
}

// --- an unreadable stored value --------------------------------------------------------------------

QByteArray readAll(const QString& path) {
  // Gives an empty array when the file cannot be opened, so a missing copy fails the comparison
  // with its expected content.
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST_F(PageStoreLoadTest, PreservingARejectedValueWritesItAsideAndLogsTheFile) {
  // The file name carries the time of the backend's clock to the second, so the expected name is
  // built from that same clock and not from the system time.
  const QString stamp = backend.clock().now().toString("yyyyMMdd-HHmmss");
  const QString first = preserveRejectedDefaultsValue("savedApps", QByteArray("[{broken"));
  const QString second = preserveRejectedDefaultsValue("savedApps", QStringLiteral("text"));
  // A list has no bytes or text of its own to copy, so it is written as a JSON array; the check
  // below parses it back. Bytes and strings go into the file unchanged, even when they are broken
  // JSON.
  const QString listed = preserveRejectedDefaultsValue("savedFolders", QVariantList{1, "two"});

  const QString folder = backend.paths().applicationSupport + QStringLiteral("/");
  EXPECT_EQ(first, folder + "savedApps-rejected-" + stamp + ".json");
  EXPECT_NE(first, second) << "a second copy in the same second keeps the first";
  EXPECT_EQ(readAll(first), "[{broken");
  EXPECT_EQ(readAll(second), "text");
  EXPECT_EQ(QJsonDocument::fromJson(readAll(listed)).array(), (QJsonArray{1, "two"}));
  EXPECT_TRUE(LogManager::shared().getAllLogs().contains(first)) << "one log line names the file";
  // An invalid QVariant means there is nothing to keep, and the empty path tells the caller that
  // no file was written.
  EXPECT_TRUE(preserveRejectedDefaultsValue("savedApps", QVariant()).isEmpty());
}

TEST_F(PageStoreLoadTest, AnUnreadableValueIsKeptAsideBeforeTheFirstSaveReplacesIt) {
  // This is well-formed JSON, but "main" is an object keyed by mode where decode wants an
  // alternating array, so the value is refused as a whole.
  const QByteArray rejected(R"({"main":{"fullScreen":{"capacity":35,"pages":[["a"]]}},"folders":[]})");
  storeValue(rejected);
  catalogue->setApps(tiles("a b"));
  startedStore();
  EXPECT_TRUE(store->mainLayouts().contains(Mode::fullScreen)) << "the first sync created a layout";

  const QStringList copies =
      QDir(backend.paths().applicationSupport).entryList({"AppGridPageLayouts-rejected-*.json"}, QDir::Files);
  ASSERT_EQ(copies.size(), 1);
  EXPECT_EQ(readAll(backend.paths().applicationSupport + "/" + copies.first()), rejected);
  // The copy holds the old bytes and the key now holds a layout that decodes, so the next start
  // reads it normally.
  EXPECT_NE(storedLayouts(), rejected);
  EXPECT_TRUE(AppGridPageStore::Storage::decode(storedLayouts()));

  store->resetAllLayouts();
  // The pattern leaves out the ".json" ending, so a further copy under any ending would be counted
  // too.
  EXPECT_EQ(QDir(backend.paths().applicationSupport).entryList({"AppGridPageLayouts-rejected-*"}).size(), 1)
      << "later saves copy nothing more";
}

TEST_F(PageStoreLoadTest, AReadableOrMissingValueLeavesNoCopy) {
  // Nothing is stored beforehand, so start finds no value; a missing value has to be told apart
  // from an unreadable one.
  catalogue->setApps(tiles("a"));
  startedStore();
  store->resetAllLayouts();
  // The pattern names no key, so a copy made for one of the catalogue's own values would fail this
  // check as well.
  EXPECT_TRUE(QDir(backend.paths().applicationSupport).entryList({"*-rejected-*"}).isEmpty());
}

}  // namespace
