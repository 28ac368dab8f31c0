/*
 * Applies folder suggestions to a real AppManager through AppManagerSuggestionTarget and checks
 * the folders, the grid, the pages and the log afterwards. The full layout rebuilds folders and
 * grid from the offered apps, while the partial one changes an existing grid around the apps it
 * was given. Tests that need a starting state set the folders and then the tiles, apply the
 * suggestions, and read the result back from the catalogue as short strings.
 */
#include "ai/ai_sorting_layout.h"
#include "ai/folder_suggestion_target.h"
#include "catalogue/app_manager.h"
#include "diagnostics/log_manager.h"
#include "kit/property_list.h"
#include "kit/test_backend.h"

#include <QDir>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

class AISortingLayoutTest : public ::testing::Test {
 protected:
  AISortingLayoutTest() {
    AppManager::Settings settings;
    settings.foldersListSortOption = [] { return QStringLiteral("Custom"); };
    settings.normalModeRows = [] { return 1; };  // 7 tiles a page
    catalogue = std::make_unique<AppManager>(backend.standardUserDefaults(), settings, false);
    target = std::make_unique<AppManagerSuggestionTarget>(*catalogue, nullptr);
    layout = std::make_unique<AISortingLayout>(*target, log);
  }

  // An application record; with an identifier, a bundle on disk carries it.
  AppInfo app(const QString& name, const QString& bundleIdentifier = {}, const QString& folder = "Applications") {
    AppInfo a;
    a.id = QUuid::createUuid();
    a.name = name;
    a.path = backend.root() + "/" + folder + "/" + name + ".app";
    if (!bundleIdentifier.isEmpty()) {
      // The record itself gets no identifier; it stands only in the Info.plist under the record's
      // path, so a test of placement by identifier needs this bundle on disk.
      QDir().mkpath(a.path + "/Contents");
      kit::writePropertyListFile(a.path + "/Contents/Info.plist", QVariantMap{{"CFBundleIdentifier", bundleIdentifier}});
    }
    return a;
  }

  static AppInfo emptyTile() {
    AppInfo a;
    a.id = QUuid::createUuid();
    a.isEmptyIcon = true;
    return a;
  }

  static QStringList names(const QList<AppInfo>& apps) {
    QStringList out;
    for (const AppInfo& a : apps) out << (a.isEmptyIcon ? QStringLiteral("<empty>") : a.name);
    return out;
  }
  // Gives "Name:App,App"; a folder without apps reads "Empty:".
  static QStringList names(const QList<Folder>& folders) {
    QStringList out;
    for (const Folder& f : folders) out << f.name + ":" + names(f.apps).join(",");
    return out;
  }

  QStringList aiLines() const {
    QStringList out;
    for (const QString& line : lines) {
      // Cutting at the marker drops whatever the logger puts before it, so whole lines can be
      // compared.
      const qsizetype at = line.indexOf(QLatin1String("AI SORT: "));
      if (at >= 0) out << line.mid(at);
    }
    return out;
  }

  kit::TestBackend backend;
  QStringList lines;
  // Declared after lines, because the sink appends to that list and members are built in the order
  // of declaration. The same holds for catalogue, target and layout below: each is built on the
  // one before and destroyed ahead of it.
  LogManager log{backend.notificationCenter(), backend.mainBundle(), 1, [this](const QString& l) { lines << l; }};
  std::unique_ptr<AppManager> catalogue;
  std::unique_ptr<AppManagerSuggestionTarget> target;
  std::unique_ptr<AISortingLayout> layout;
};

TEST_F(AISortingLayoutTest, FullLayoutPutsFolderTilesFirstAlphabetically) {
  const AppInfo safari = app("Safari"), chess = app("Chess"), tetris = app("Tetris"), notes = app("Notes"),
                zebra = app("zebra"), calculator = app("Calculator"), appStore = app("App Store", "com.apple.AppStore"),
                launchpad = app("Launchpad"), self = app("Tilefold"), chessCopy = app("Chess", {}, "Games");
  AppInfo renamed = app("Pages");
  // The record can be matched by either name, while names() prints the real one, so the expected
  // folder reads "Writing:Pages".
  renamed.customName = "Writer";
  Folder old{QUuid::createUuid(), "Old", {notes}, {}, {}};
  catalogue->setFolders({old});
  // The tile of "Old" must vanish with its folder, and Notes, which was inside it, must come back
  // as a loose tile.
  catalogue->setApps({emptyTile(), AppManager::makeFolderTile(old), safari});

  const QList<AppInfo> offered = {safari, chess, tetris, notes, zebra, calculator, appStore, launchpad, self, chessCopy,
                                  renamed, emptyTile()};
  // App Store leaves "Shopping" for "utilities" because of its identifier, and the emptied
  // Shopping is dropped. "Nowhere" goes too, as Ghost was not offered, which leaves 4 of the 6
  // suggested folders. "Safari " with its trailing space matches no app, so Safari stays loose.
  layout->applyAISortingLayout({{"utilities", {"Calculator"}},
                                {"Games", {"Tetris", "Chess", "Tetris", "Launchpad"}},
                                {"Board", {"Chess", "Safari "}},
                                {"Shopping", {"App Store"}},
                                {"Nowhere", {"Ghost"}},
                                {"Writing", {"Writer", "Pages"}}},
                               offered);

  // Chess is in both "Board" and "Games": "board" comes first. Both records named Chess go there.
  EXPECT_EQ(names(catalogue->folders()),
            QStringList({"Board:Chess,Chess", "Games:Tetris", "utilities:App Store,Calculator", "Writing:Pages"}));
  const QList<AppInfo>& tiles = catalogue->apps();
  ASSERT_EQ(tiles.size(), 7);
  // Four folder tiles come first, then the loose apps sorted without regard to case. Launchpad,
  // Tilefold and the empty tile were offered but get no place.
  EXPECT_EQ(names(tiles), QStringList({"Board", "Games", "utilities", "Writing", "Notes", "Safari", "zebra"}));
  const QRegularExpression upperUuidPath("^folder_[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$");
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(upperUuidPath.match(tiles[i].path).hasMatch()) << tiles[i].path.toStdString();
    EXPECT_EQ(tiles[i].path, "folder_" + uuidString(catalogue->folders()[i].id));
    // A tile has an id of its own and is tied to its folder only through the id in its path.
    EXPECT_NE(tiles[i].id, catalogue->folders()[i].id);
    EXPECT_EQ(tiles[i].category, "Folder");
  }
  // Seven tiles fill one page exactly.
  EXPECT_EQ(catalogue->pages().size(), 1);
  EXPECT_TRUE(backend.standardUserDefaults().data(AppManager::foldersKey).has_value());
  EXPECT_EQ(aiLines(), QStringList({"AI SORT: Applying AI sorting layout (folders=6)",
                                    QString::fromUtf8("AI SORT: Applied layout \u2013 folders=4, appsInGrid=7")}));
}

TEST_F(AISortingLayoutTest, FixedPlacementPrefersEarlierCandidateAndCreatesUtilities) {
  const AppInfo appStore = app("App Store", "com.apple.AppStore"), stocks = app("Stocks", "com.apple.stocks"),
                grapher = app("Grapher", "com.apple.grapher"), money = app("Money");
  // The system folder is recognised despite its spaces and capitals, yet keeps its name as given.
  layout->applyAISortingLayout({{"Finance", {"Money", "Stocks"}}, {"  SYSTEM ", {"Grapher"}}}, {appStore, stocks, grapher, money});
  // App Store and Grapher go to the system folder; Stocks has no Utilities folder, so Finance.
  EXPECT_EQ(names(catalogue->folders()), QStringList({"  SYSTEM :App Store,Grapher", "Finance:Money,Stocks"}));

  // Without any suggestion App Store still needs its folder, so Utilities is created. The folders
  // of the first call are gone, since a full layout replaces them.
  layout->applyAISortingLayout({}, {appStore, money});
  EXPECT_EQ(names(catalogue->folders()), QStringList({"Utilities:App Store"}));
  EXPECT_EQ(names(catalogue->apps()), QStringList({"Utilities", "Money"}));
}

TEST_F(AISortingLayoutTest, PartialLayoutKeepsTheGridAndRemovesOnlyFoldersThatLostTheApp) {
  const AppInfo kept1 = app("Kept One"), kept2 = app("Kept Two"), tetris = app("Tetris"), zed = app("Zed"),
                alpha = app("alpha"), appStore = app("App Store", "com.apple.AppStore"), calc = app("Calculator"),
                launchpad = app("Launchpad.app", {}, "System");
  Folder utilities{QUuid::createUuid(), "Utilities", {calc}, {}, QDateTime::currentDateTime()};
  Folder onlyStore{QUuid::createUuid(), "Store", {appStore}, {}, QDateTime::currentDateTime()};
  Folder empty{QUuid::createUuid(), "Empty", {}, {}, QDateTime::currentDateTime()};
  catalogue->setFolders({utilities, onlyStore, empty});
  const AppInfo blank = emptyTile();
  // App Store has no tile here because it sits inside "Store"; the partial layout has to take it
  // out of that folder.
  catalogue->setApps({zed, AppManager::makeFolderTile(utilities), kept1, AppManager::makeFolderTile(onlyStore), blank,
                      AppManager::makeFolderTile(empty), tetris, kept2, launchpad, alpha});

  layout->applyPartialAISortingLayout({{"Games", {"Tetris"}}, {"Shop", {"App Store"}}}, {zed, tetris, alpha, appStore, launchpad});

  // App Store goes to the existing Utilities, so the suggested "Shop" is never made. "Store" lost
  // its one app and is removed, while "Empty", which had none to lose, stays.
  EXPECT_EQ(names(catalogue->folders()),
            QStringList({"Utilities:App Store,Calculator", "Empty:", "Games:Tetris"}));
  // Tiles that were not offered keep their order, the blank one included. The new folder's tile
  // follows them, and then the offered apps without a folder, sorted: Zed moves from first to
  // last. Launchpad is dropped from the grid.
  EXPECT_EQ(names(catalogue->apps()),
            QStringList({"Utilities", "Kept One", "<empty>", "Empty", "Kept Two", "Games", "alpha", "Zed"}));
  // Eight tiles at seven a page need a second page.
  EXPECT_EQ(catalogue->pages().size(), 2);
  EXPECT_EQ(aiLines().last(),
            QString::fromUtf8("AI SORT: Applied partial layout \u2013 addedFolders=1, totalFolders=3, appsInGrid=8"));
}

}  // namespace
