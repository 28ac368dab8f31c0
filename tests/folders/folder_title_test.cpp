// The open folder's title and its rename: where the title sits, which names are saved, and which
// clicks, window and application changes end the edit.

#include "folders/folder_name_field.h"
#include "folders/folder_title.h"
#include "folders/folder_view_fixture.h"

#include "kit/application.h"
#include "kit/key_codes.h"
#include "kit/notification_center.h"
#include "kit/window.h"
#include "kit/window_server_testing.h"

#include <QFontMetricsF>

namespace {

using namespace folder_view_test;

// The curve is pinned by samples on both sides of 100: 105 and 95 move the title by the same
// 15.5953 in opposite directions, but the sinking side already stops at 16 by 90 percent. Compact
// mode gives 0 whatever the percentage.
TEST(FolderTitleOffsetTest, RisesQuicklyAboveAHundredAndSinksAtMostSixteenBelow) {
  struct Case {
    int percent;
    bool compact;
    double offset;
  };
  const Case cases[] = {
      {100, false, 0},      {105, false, -15.5953}, {115, false, -60}, {95, false, 15.5953},
      {90, false, 16},      {85, false, 16},        {50, false, 16},   {130, true, 0},
  };
  for (const Case& c : cases) {
    // The tolerance of 1e-3 is there because 15.5953 is written with four decimals only.
    EXPECT_NEAR(folderTitleOffset(c.percent, c.compact), c.offset, 1e-3) << c.percent << (c.compact ? " compact" : "");
  }
}

class FolderTitleTest : public FolderViewTest {
 protected:
  // Looks the folder up by id, since tests add several folders with the same name. The marker
  // keeps a missing folder apart from one whose name is empty.
  QString storedName(const QUuid& id) const {
    for (const Folder& f : catalogue->folders()) {
      if (f.id == id) return f.name;
    }
    return QStringLiteral("<gone>");
  }
  // The name of the folder as the stored "savedFolders" value holds it.
  QString savedName(const QUuid& id) {
    // Reads the bytes in the defaults instead of the catalogue's memory, so a rename that was
    // never written out is noticed. Bytes that cannot be decoded count as an empty list and end in
    // "<gone>".
    const std::optional<QByteArray> stored = backend.standardUserDefaults().data(QStringLiteral("savedFolders"));
    if (!stored) return QStringLiteral("<not saved>");
    for (const Folder& f : decodeFolders(*stored).value_or(QList<Folder>())) {
      if (f.id == id) return f.name;
    }
    return QStringLiteral("<gone>");
  }
  int refocusPosts = 0;
  // Declared after the counter it increments, so it is destroyed first and the callback's target
  // outlives the token.
  kit::ObserverToken refocus = kit::notificationCenter().addObserver(
      QStringLiteral("RefocusSearchField"), [this](const kit::Notification&) { ++refocusPosts; });
};

TEST_F(FolderTitleTest, CommitSavesATrimmedChangedNameAndKeepsTheOldOneForBlanks) {
  struct Case {
    const char* name;
    QString typed;
    QString saved;
    bool saves;
  };
  const Case cases[] = {
      {"blanks around", QStringLiteral("  Play \n"), QStringLiteral("Play"), true},
      {"empty", QString(), QStringLiteral("Games"), false},
      {"only blanks", QStringLiteral("   "), QStringLiteral("Games"), false},
      {"unchanged", QStringLiteral("Games"), QStringLiteral("Games"), false},
  };
  // Each round adds another folder and replaces the view, so earlier folders named "Games" or
  // "Play" are still in the catalogue.
  for (const Case& c : cases) {
    const Folder f = addFolder(apps(3), QStringLiteral("Games"));
    FolderDetailView& v = open(f);
    // A selection and keyboard navigation are set first, so that the checks below show the rename
    // clearing them.
    v.selectedAppIndex = 2;
    v.isKeyboardNavigationActive = true;
    v.beginFolderRename();
    EXPECT_TRUE(v.isEditingFolderName) << c.name;
    EXPECT_EQ(v.editedFolderName, QStringLiteral("Games")) << c.name;
    EXPECT_FALSE(v.selectedAppIndex) << c.name;
    EXPECT_FALSE(v.isKeyboardNavigationActive) << c.name;
    ASSERT_TRUE(v.folderNameClickMonitor) << c.name;

    int changes = 0;
    // Receiver of the connection for this round only. It is destroyed before the counter, which
    // ends the connection while the captured reference is still valid.
    QObject context;
    QObject::connect(catalogue.get(), &AppManager::foldersChanged, &context, [&] { ++changes; });
    v.editedFolderName = c.typed;
    refocusPosts = 0;
    v.commitFolderRename();
    v.commitFolderRename();  // a second end signal finds no edit
    EXPECT_EQ(storedName(f.id), c.saved) << c.name;
    // Only whether a change was signalled matters here, not how often.
    EXPECT_EQ(changes > 0, c.saves) << c.name;
    EXPECT_FALSE(v.isEditingFolderName) << c.name;
    EXPECT_FALSE(v.folderNameClickMonitor) << c.name;
    // The refocus is delayed on the virtual clock, so nothing is posted until the clock moves.
    // Exactly one post afterwards also shows that the second commit scheduled none.
    EXPECT_EQ(refocusPosts, 0) << c.name;
    backend.virtualClock().advance(0.05);
    EXPECT_EQ(refocusPosts, 1) << c.name << ": once, 0.05 s later";
  }
}

TEST_F(FolderTitleTest, ARenameOfAFolderGoneFromTheCatalogueChangesNothing) {
  const Folder f = addFolder(apps(2), QStringLiteral("Games"));
  FolderDetailView& v = open(f);
  v.beginFolderRename();
  // The folder disappears while the edit is open, so the commit finds no entry with its id and
  // must not add one back.
  catalogue->setFolders({});
  v.editedFolderName = QStringLiteral("Elsewhere");
  v.commitFolderRename();
  EXPECT_TRUE(catalogue->folders().isEmpty());
  EXPECT_EQ(v.liveFolder().name, QStringLiteral("Games")) << "the view's own copy";
  EXPECT_FALSE(v.isEditingFolderName);
}

TEST_F(FolderTitleTest, TheTitleShowsOnlyOutsideCompactModeWithNamesOn) {
  FolderDetailView& v = open(addFolder(apps(1)));
  struct Case {
    bool compact;
    bool names;
    bool shows;
  };
  // Compact mode outranks the names setting: with both on, no title is shown.
  for (const Case& c : {Case{false, true, true}, Case{false, false, false}, Case{true, true, false}}) {
    settings->setCompactMode(c.compact);
    settings->setShowFolderNamesInNormalMode(c.names);
    EXPECT_EQ(v.showsFolderTitle(), c.shows) << c.compact << c.names;
  }
}

// The row in a window: a click on the title opens the field over it; typing renames.
class FolderTitleRowTest : public FolderTitleTest {
 protected:
  // The row needs its view first, and the window must be key before keys are typed. The update and
  // display at the end build the row once, so a test can click it at once.
  void SetUp() override {
    folderRecord = addFolder(apps(3), QStringLiteral("Games"));
    FolderDetailView& v = open(folderRecord);
    row = std::make_shared<FolderTitleRow>(v);
    row->setFrame(QRectF(100, 100, 600, FolderTitleRow::rowHeight()));
    window->contentView()->addSubview(row);
    window->makeKeyAndOrderFront();
    row->update();
    window->displayIfNeeded();
  }
  // Runs what the body does after the view's state changes.
  void rerender() {
    // The clock runs until idle after the display, so that work scheduled by the update is
    // finished before a test looks at the field or its focus.
    row->update();
    window->displayIfNeeded();
    backend.virtualClock().runUntilIdle();
  }
  // The x of 300 is half of the row's width of 600, which puts the click on the title's middle.
  QPointF titleCentre() const { return row->convertPointTo(QPointF(300, row->bounds().height() / 2), nullptr); }
  void type(const QList<quint16>& keys) {
    for (quint16 k : keys) server.typeKey(k);
  }

  kit::TestWindowServer& server = backend.testWindowServer();
  std::shared_ptr<kit::Window> window = kit::Window::create(QRectF(0, 0, 800, 400));
  Folder folderRecord;
  std::shared_ptr<FolderTitleRow> row;
};

TEST_F(FolderTitleRowTest, AClickOnTheTitleStartsEditingAndAClickBesideTheTextSavesIt) {
  server.click(titleCentre(), window.get());
  ASSERT_TRUE(view->isEditingFolderName);
  rerender();
  ASSERT_TRUE(row->field());
  EXPECT_TRUE(row->field()->isFirstResponder());

  type({kit::KeyCode::s});
  // The letter is added to "Games" and does not replace it, so opening the field leaves the
  // insertion point after the name.
  EXPECT_EQ(view->editedFolderName, QStringLiteral("Gamess"));
  EXPECT_EQ(row->shownText(), QStringLiteral("Gamess")) << "the title follows every keystroke";

  // Inside the text: still editing. Beside it, within the field's frame: the edit ends, saved.
  server.click(titleCentre(), window.get());
  EXPECT_TRUE(view->isEditingFolderName);
  // The title is centred, so half the text's width from the centre is its edge. Another 20 points
  // land beside the text but still inside the row. The width has to be measured with the field's
  // own font.
  const double textHalf = QFontMetricsF(FolderNameTextField::nameFont()).horizontalAdvance(QStringLiteral("Gamess")) / 2;
  server.click(titleCentre() + QPointF(textHalf + 20, 0), window.get());
  EXPECT_FALSE(view->isEditingFolderName);
  EXPECT_EQ(storedName(folderRecord.id), QStringLiteral("Gamess"));
  // The view's state changes at once, but the row drops its field only at the next update.
  rerender();
  EXPECT_FALSE(row->field());
}

TEST_F(FolderTitleRowTest, ReturnLeavingTheWindowAndLeavingTheApplicationEachSaveTheName) {
  struct Case {
    const char* name;
    std::function<void()> end;
  };
  const Case cases[] = {
      {"Return", [this] { type({kit::KeyCode::returnKey}); }},
      {"window resigns key",
       [] { kit::notificationCenter().post(kit::WindowNotification::didResignKey); }},
      {"application resigns active",
       [] { kit::notificationCenter().post(kit::AppNotification::didResignActive); }},
  };
  int round = 0;
  for (const Case& c : cases) {
    view->beginFolderRename();
    rerender();
    ASSERT_TRUE(row->field()) << c.name;
    type({kit::KeyCode::x});
    c.end();
    EXPECT_FALSE(view->isEditingFolderName) << c.name;
    // The rounds share one folder and each adds an x to the name saved before: "Gamesx", then
    // "Gamesxx", then "Gamesxxx". A round that failed to save would therefore also show up in the
    // next one.
    const QString renamed = QStringLiteral("Games") + QString(++round, QLatin1Char('x'));
    EXPECT_EQ(storedName(folderRecord.id), renamed) << c.name;
    EXPECT_EQ(savedName(folderRecord.id), renamed) << c.name;
    rerender();
    EXPECT_FALSE(row->field()) << c.name;
  }
}

}  // namespace
