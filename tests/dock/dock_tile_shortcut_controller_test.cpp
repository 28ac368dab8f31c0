// The companion Dock tile over the kit's Dock stand-in: finding the companion, the entry that pins
// it, which entries count as it, pinning and unpinning with the settling period, the poll, and
// the drag of its picture.

#include "dock/dock_tile_drag_image_view.h"
#include "dock/dock_tile_shortcut_controller.h"
#include "kit/dock_stand_in.h"
#include "kit/event.h"
#include "kit/property_list.h"
#include "kit/test_backend.h"
#include "kit/user_defaults.h"
#include "kit/window_server_testing.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString kPersistent = QStringLiteral("persistent-apps");

// Makes a smaller entry than makeDockEntry does, without file-label and file-type, so tests can
// vary the identifier and the URL independently.
QVariantMap appEntry(const QString& identifier, const QString& url) {
  const QVariantMap fileData{{QStringLiteral("_CFURLString"), url}, {QStringLiteral("_CFURLStringType"), qint64(15)}};
  return {{QStringLiteral("tile-type"), QStringLiteral("file-tile")},
          {QStringLiteral("tile-data"),
           QVariantMap{{QStringLiteral("bundle-identifier"), identifier}, {QStringLiteral("file-data"), fileData}}}};
}

class DockTileTest : public ::testing::Test {
 protected:
  DockTileTest()
      : domain(kit::DockStandIn::domainName, root.filePath(QStringLiteral("prefs/com.apple.dock.plist"))),
        dock(domain) {
    dock.log = [this](const QString& line) { dockCalls << line; };
    makeHelper(QStringLiteral("Contents/Helpers/Tilefold Dock.app"));
  }

  // Creates directories only. The companion is recognised by its path, so no program has to be
  // inside it.
  void makeHelper(const QString& relative) { QDir(bundle()).mkpath(relative); }
  QString bundle() const { return root.filePath(QStringLiteral("Tilefold.app")); }
  QString helper() const { return bundle() + QStringLiteral("/Contents/Helpers/Tilefold Dock.app"); }

  std::unique_ptr<DockTileShortcutController> makeController(kit::UserDefaults* over = nullptr) {
    if (over) ownDock = std::make_unique<kit::DockStandIn>(*over);
    DockTileShortcutController::Environment env;
    env.bundlePath = [this] { return bundle(); };
    env.revealInFileManager = [this](const QList<QUrl>& urls) { revealed << urls; };
    env.log = [this](const QString& line) { logs << line; };
    auto made = std::make_unique<DockTileShortcutController>(ownDock ? *ownDock : dock, nullptr, std::move(env));
    // By default the icon counts as already applied, so tests about pinning cause no icon work. A
    // test about icons replaces these functions through iconServices() after construction.
    made->iconServices().appliedIconMatchesSelection = [](const QString&) { return true; };
    made->iconServices().selectedIconPath = [] { return std::nullopt; };
    made->iconServices().applyCustomIcon = [](const QString&, const QString&) {};
    made->iconServices().syncBundleIcon = [](const QString&) {};
    return made;
  }

  // Reads the preferences rather than asking the controller, so it shows a write at once, even
  // while the controller still reports the earlier value. A missing list reads as empty.
  QVariantList pinned() { return domain.array(kPersistent).value_or(QVariantList()); }

  kit::TestBackend backend;
  // The order of these members matters: the path of domain is derived from root, and dock is built
  // on domain.
  QTemporaryDir root;
  kit::UserDefaults domain;
  kit::DockStandIn dock;
  std::unique_ptr<kit::DockStandIn> ownDock;
  QStringList dockCalls;
  QStringList logs;
  QList<QUrl> revealed;
};

TEST_F(DockTileTest, FindsTheCompanionByItsTwoNamesInEitherHelpersFolder) {
  struct Case {
    const char* name;
    QStringList folders;
    const char* expected;  // relative to the bundle, empty: none
  };
  // The name takes part in the choice, not just the folder: Tilefold.app is preferred over
  // Tilefold Dock.app when both exist, and Other.app in the right folder is not accepted.
  const Case cases[] = {
      {"second name only", {"Contents/Helpers/Tilefold Dock.app"}, "Contents/Helpers/Tilefold Dock.app"},
      {"both names: the first wins", {"Contents/Helpers/Tilefold Dock.app", "Contents/Helpers/Tilefold.app"},
       "Contents/Helpers/Tilefold.app"},
      {"installed program's Helpers", {"Helpers/Tilefold Dock.app"}, "Helpers/Tilefold Dock.app"},
      {"another name", {"Contents/Helpers/Other.app"}, ""},
      {"no helpers", {}, ""},
  };
  for (const Case& c : cases) {
    // Each case gets its own directory, so folders made for one cannot satisfy the next.
    QTemporaryDir dir;
    for (const QString& folder : c.folders) QDir(dir.path()).mkpath(folder);
    // An empty expectation has to stay an empty string, because filePath would turn it into a path
    // inside the directory.
    const QString expected = QString::fromUtf8(c.expected).isEmpty() ? QString() : dir.filePath(c.expected);
    EXPECT_EQ(DockTileShortcutController::helperAppPath(dir.path()), expected) << c.name;
  }
  EXPECT_TRUE(DockTileShortcutController::helperAppPath(QString()).isEmpty());
}

TEST_F(DockTileTest, TheEntryNamesTheCompanionByIdentifierAndEscapedDirectoryURL) {
  const QVariantMap entry =
      DockTileShortcutController::makeDockEntry(QStringLiteral("/Applications/Tilefold.app/Contents/Helpers/Tilefold Dock.app"));
  const QVariantMap tileData = entry.value(QStringLiteral("tile-data")).toMap();
  const QVariantMap fileData = tileData.value(QStringLiteral("file-data")).toMap();
  // QMap returns its keys sorted, so the expected lists here and below are in alphabetical order,
  // not in the order of insertion.
  EXPECT_EQ(entry.keys(), (QStringList{"tile-data", "tile-type"}));
  EXPECT_EQ(entry.value(QStringLiteral("tile-type")), QStringLiteral("file-tile"));
  EXPECT_EQ(tileData.keys(), (QStringList{"bundle-identifier", "file-data", "file-label", "file-type"}));
  EXPECT_EQ(tileData.value(QStringLiteral("bundle-identifier")), QStringLiteral("com.marvek.ostrel.app.docktile"));
  EXPECT_EQ(tileData.value(QStringLiteral("file-label")), QStringLiteral("Tilefold"));
  EXPECT_EQ(tileData.value(QStringLiteral("file-type")), qint64(41));
  // The space is escaped as %20 and the URL ends in a slash, which marks the bundle as a
  // directory.
  EXPECT_EQ(fileData.value(QStringLiteral("_CFURLString")),
            QStringLiteral("file:///Applications/Tilefold.app/Contents/Helpers/Tilefold%20Dock.app/"));
  EXPECT_EQ(fileData.value(QStringLiteral("_CFURLStringType")), qint64(15));
  // It survives the property-list round trip with its integer types.
  const auto back = kit::parsePropertyList(kit::serializePropertyList(entry));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->toMap(), entry);
}

TEST_F(DockTileTest, EntriesCountAsTheCompanionByIdentifierLocationOrSecondName) {
  const QString companion = QStringLiteral("/opt/Tilefold.app/Contents/Helpers/Tilefold.app");
  struct Case {
    const char* name;
    QVariantMap entry;
    bool expected;
  };
  // Each accepted case satisfies a single rule. The location case has a foreign identifier and a
  // bundle named Tilefold.app, so only its match with the companion's path counts. The second-name
  // cases lie elsewhere, and the name is accepted both as %20 in a URL and as plain text without a
  // scheme. Incomplete or wrongly typed entries are simply not the companion.
  const Case cases[] = {
      {"identifier", appEntry("com.marvek.ostrel.app.docktile", "file:///elsewhere/"), true},
      {"location", appEntry("com.example.other", "file:///opt/Tilefold.app/Contents/Helpers/Tilefold.app/"), true},
      {"escaped second name", appEntry("com.example.other", "file:///x/Tilefold%20Dock.app/"), true},
      {"plain second name", appEntry("com.example.other", "Tilefold Dock.app"), true},
      {"another program", appEntry("com.example.mail", "file:///Applications/Mail.app/"), false},
      {"no tile data", QVariantMap{{"tile-type", "file-tile"}}, false},
      {"identifier not a string", QVariantMap{{"tile-data", QVariantMap{{"bundle-identifier", qint64(1)}}}}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DockTileShortcutController::isHelperEntry(c.entry, companion), c.expected) << c.name;
  }
}

// Follows one pin from the write to the end of settling. The existing entry stays first and
// unchanged, the new one goes to the end, and the count rises from 7 to 8.
TEST_F(DockTileTest, PinningAppendsTheEntryBumpsTheCountAndSettlesForTenSeconds) {
  const QVariantMap mail = appEntry("com.example.mail", "file:///Applications/Mail.app/");
  domain.set(kPersistent, QVariantList{mail});
  domain.set(QStringLiteral("mod-count"), 7);
  auto controller = makeController();
  EXPECT_TRUE(controller->helperAvailable());
  EXPECT_FALSE(controller->isInDock());

  EXPECT_TRUE(controller->addToDock());
  ASSERT_EQ(pinned().size(), 2);
  EXPECT_EQ(pinned().first().toMap(), mail);
  EXPECT_EQ(pinned().last().toMap(), DockTileShortcutController::makeDockEntry(helper()));
  EXPECT_EQ(domain.typedInteger(QStringLiteral("mod-count")), 8);
  // The order is part of the check: the icon cache is removed before the restart.
  EXPECT_EQ(dockCalls, (QStringList{"Dock stand-in: icon cache removed", "Dock stand-in: restarted"}));
  EXPECT_EQ(logs, QStringList{"DockTileShortcutController - wrote persistent-apps count=2 synchronized=yes"});
  // The file on disk holds what was written.
  const auto file = kit::readPropertyListFile(domain.filePath());
  ASSERT_TRUE(file);
  EXPECT_EQ(file->toMap().value(kPersistent).toList().size(), 2);

  // While settling a refresh keeps the value from before the write.
  EXPECT_TRUE(controller->isSettling());
  // At 9.9 seconds the list already holds the entry, yet an explicit refresh still reports the old
  // value. The last 0.1 completes ten seconds, and the state then changes without another refresh
  // call, so the end of settling updates it by itself.
  backend.virtualClock().advance(9.9);
  controller->refresh();
  EXPECT_FALSE(controller->isInDock());
  backend.virtualClock().advance(0.1);
  EXPECT_FALSE(controller->isSettling());
  EXPECT_TRUE(controller->isInDock());

  // Pinned already: nothing is written and the Dock is left alone.
  dockCalls.clear();
  // Asking for a state that already holds counts as success, so the result is true although no
  // write takes place.
  EXPECT_TRUE(controller->addToDock());
  EXPECT_EQ(pinned().size(), 2);
  EXPECT_EQ(domain.typedInteger(QStringLiteral("mod-count")), 8);
  EXPECT_TRUE(dockCalls.isEmpty());
}

TEST_F(DockTileTest, WithoutAModCountNoneIsCreated) {
  auto controller = makeController();
  EXPECT_TRUE(controller->addToDock());
  EXPECT_EQ(pinned().size(), 1);
  // The count is raised only where one exists; pinning must not introduce the key.
  EXPECT_FALSE(domain.contains(QStringLiteral("mod-count")));
}

TEST_F(DockTileTest, UnpinningRemovesEveryCompanionEntryAndKeepsTheOthersInOrder) {
  const QVariantMap mail = appEntry("com.example.mail", "file:///Applications/Mail.app/");
  const QVariantMap notes = appEntry("com.example.notes", "file:///Applications/Notes.app/");
  // Companion entries stand first, third and last, two with the current location and one known
  // only by its second name. All three go in a single write, so the count moves by one, from 3 to
  // 4.
  domain.set(kPersistent, QVariantList{DockTileShortcutController::makeDockEntry(helper()), mail,
                                       appEntry("com.example.old", "file:///Old/Tilefold%20Dock.app/"), notes,
                                       DockTileShortcutController::makeDockEntry(helper())});
  domain.set(QStringLiteral("mod-count"), 3);
  auto controller = makeController();
  EXPECT_TRUE(controller->isInDock());
  EXPECT_TRUE(controller->removeFromDock());
  EXPECT_EQ(pinned(), (QVariantList{mail, notes}));
  EXPECT_EQ(domain.typedInteger(QStringLiteral("mod-count")), 4);
  EXPECT_TRUE(controller->isSettling());
  backend.virtualClock().advance(10);
  EXPECT_FALSE(controller->isInDock());

  // Not pinned: nothing is written.
  dockCalls.clear();
  // As with pinning, a request that finds nothing to do succeeds.
  EXPECT_TRUE(controller->removeFromDock());
  EXPECT_EQ(domain.typedInteger(QStringLiteral("mod-count")), 4);
  EXPECT_TRUE(dockCalls.isEmpty());
}

// Times from the start: pinned at 0, settling ended by hand at 6, unpinned at 6, settling begun
// again at 12. The unpinning alone would have settled at 16, but at 21 the period is still running
// and it ends at 22, ten seconds after the last start.
TEST_F(DockTileTest, ASecondWriteRestartsTheFullSettlingPeriod) {
  auto controller = makeController();
  ASSERT_TRUE(controller->addToDock());
  backend.virtualClock().advance(6);
  // Ending the period early takes up the real state at once, so the controller reports the pin
  // before the removal begins.
  controller->endSettling();
  ASSERT_TRUE(controller->isInDock());
  ASSERT_TRUE(controller->removeFromDock());
  backend.virtualClock().advance(6);
  controller->beginSettling();
  backend.virtualClock().advance(9);
  EXPECT_TRUE(controller->isSettling());
  // Still true although the entry is gone from the list: the value from before the removal is held
  // until settling ends.
  EXPECT_TRUE(controller->isInDock());
  backend.virtualClock().advance(1);
  EXPECT_FALSE(controller->isSettling());
  EXPECT_FALSE(controller->isInDock());
}

TEST_F(DockTileTest, FailuresSayWhatToDoAndChangeNothingElse) {
  // No companion in the bundle.
  QDir(helper()).removeRecursively();
  auto missing = makeController();
  // Availability is looked up in the bundle, so removing the directory is enough to make the add
  // fail before anything is written.
  EXPECT_FALSE(missing->helperAvailable());
  EXPECT_FALSE(missing->addToDock());
  EXPECT_EQ(missing->lastErrorMessage(), DockTileShortcutController::missingHelperText());
  EXPECT_TRUE(pinned().isEmpty());
  // Puts the companion back, so the next failure can only come from the preferences.
  makeHelper(QStringLiteral("Contents/Helpers/Tilefold Dock.app"));

  // A Dock whose preferences cannot be written: the add fails with its hint, nothing settles and
  // the Dock is not restarted.
  kit::UserDefaults unwritable(kit::DockStandIn::domainName, QStringLiteral("/proc/tilefold-none/com.apple.dock.plist"));
  auto controller = makeController(&unwritable);
  EXPECT_FALSE(controller->addToDock());
  EXPECT_EQ(controller->lastErrorMessage(), DockTileShortcutController::addFailedText());
  EXPECT_FALSE(controller->isSettling());
  EXPECT_TRUE(dockCalls.isEmpty());
  // A single line for the whole test so far: the attempt without a companion logged no write. The
  // count is 1 because the new entry was already in the list when saving it failed.
  EXPECT_EQ(logs, QStringList{"DockTileShortcutController - wrote persistent-apps count=1 synchronized=no"});
  // The value stays set in memory, so the list reads as pinned and a remove fails with its hint.
  EXPECT_FALSE(controller->removeFromDock());
  // Failure shows that a write was tried, since removing an entry that is not pinned returns true.
  EXPECT_EQ(controller->lastErrorMessage(), DockTileShortcutController::removeHintText());
}

TEST_F(DockTileTest, TheDocksFileIsReadBeforeThePreferencesAndThePollFollowsIt) {
  auto controller = makeController();
  controller->startMonitoring();
  EXPECT_TRUE(controller->isMonitoring());
  EXPECT_FALSE(controller->isInDock());
  // Another program pins the companion in the file.
  ASSERT_TRUE(kit::writePropertyListFile(domain.filePath(),
                                         QVariantMap{{kPersistent, QVariantList{appEntry("com.marvek.ostrel.app.docktile", "")}}}));
  // The poll comes every two seconds: at 1.9 the change in the file is not yet seen, and the next
  // 0.1 brings it in.
  backend.virtualClock().advance(1.9);
  EXPECT_FALSE(controller->isInDock());
  backend.virtualClock().advance(0.1);
  EXPECT_TRUE(controller->isInDock());
  // The preferences in memory are still empty, so the pinned state just seen can only have come
  // from the file.
  EXPECT_EQ(controller->readPersistentAppsFromPreferences(), QVariantList());

  // A file that is no property list falls back to the preferences.
  QFile bad(domain.filePath());
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly | QIODevice::Truncate));
  bad.write("not a property list");
  bad.close();
  // An unreadable file gives no value, which differs from a file with an empty list and is what
  // lets the reader turn to the preferences. Those hold no entry, so the next poll reports
  // unpinned.
  EXPECT_FALSE(controller->readPersistentAppsFromFile());
  backend.virtualClock().advance(2);
  EXPECT_FALSE(controller->isInDock());

  controller->stopMonitoring();
  EXPECT_FALSE(controller->isMonitoring());
  domain.set(kPersistent, QVariantList{DockTileShortcutController::makeDockEntry(helper())});
  // Four seconds would cover two polls. The state stays false although the preferences now hold
  // the entry, because nothing refreshes it any more.
  backend.virtualClock().advance(4);
  EXPECT_FALSE(controller->isInDock());
}

// A matching icon ends the work, even with a chosen icon present. Otherwise a chosen path is
// applied as a custom icon, and no choice means the bundle's own icon is synchronised.
TEST_F(DockTileTest, TheIconFollowsTheChosenApplicationIcon) {
  struct Case {
    const char* name;
    bool matches;
    std::optional<QString> selected;
    QStringList expected;
  };
  const Case cases[] = {
      {"already applied", true, QStringLiteral("/icons/Dark.icns"), {}},
      {"the program's own icon", false, std::nullopt, {"bundle"}},
      {"a chosen icon", false, QStringLiteral("/icons/Dark.icns"), {"custom /icons/Dark.icns"}},
  };
  for (const Case& c : cases) {
    auto controller = makeController();
    QStringList calls;
    int changes = 0;
    QObject::connect(controller.get(), &DockTileShortcutController::changed, [&changes] { ++changes; });
    DockTileShortcutController::IconServices& icons = controller->iconServices();
    // Captures the case by reference, which holds because the controller lives only for this pass
    // of the loop.
    icons.appliedIconMatchesSelection = [&c, this](const QString& path) {
      EXPECT_EQ(path, helper());
      return c.matches;
    };
    icons.selectedIconPath = [&c] { return c.selected; };
    icons.syncBundleIcon = [&calls](const QString&) { calls << QStringLiteral("bundle"); };
    icons.applyCustomIcon = [&calls](const QString& icon, const QString&) { calls << QStringLiteral("custom ") + icon; };
    controller->syncHelperIcon();
    // Lets work queued on the virtual clock finish before the calls and signals are counted.
    backend.virtualClock().runUntilIdle();
    EXPECT_EQ(calls, c.expected) << c.name;
    // The signal is sent once when an icon was applied and not at all when it already matched.
    EXPECT_EQ(changes, c.expected.isEmpty() ? 0 : 1) << c.name;
  }
}

TEST_F(DockTileTest, RevealSelectsTheCompanion) {
  auto controller = makeController();
  controller->revealHelperInFinder();
  // The URL is that of the companion bundle itself, not of the folder around it.
  EXPECT_EQ(revealed, QList<QUrl>{QUrl::fromLocalFile(helper())});
}

TEST_F(DockTileTest, ThePictureDragsTheCompanionOutForCopyOnly) {
  kit::TestWindowServer& server = backend.testWindowServer();
  auto view = std::make_shared<DockTileDragImageView>();
  view->setFrame(QRectF(QPointF(), DockTileDragImageView::preferredSize(48)));
  const kit::Event down = kit::Event::mouse(kit::EventType::leftMouseDown, QPointF(10, 10));
  // Without a URL the press is still reported as handled, but no drag starts.
  EXPECT_TRUE(view->mouseDown(down));
  EXPECT_TRUE(server.draggedItems().isEmpty());

  view->setUrl(QUrl::fromLocalFile(helper()));
  EXPECT_TRUE(view->mouseDown(down));
  ASSERT_EQ(server.draggedItems().size(), 1);
  EXPECT_EQ(server.draggedItems().first().fileURLs, QList<QUrl>{QUrl::fromLocalFile(helper())});
  // Copy is the only operation offered, so a drop target cannot move the companion out of its
  // bundle.
  EXPECT_EQ(server.offeredDragOperations(), QList<int>{kit::DragOperation::copy});

  // With its desktop entry, docks that take dropped entries get that.
  const QString entry = helper() + QStringLiteral("/Contents/Resources/tilefold-dock.desktop");
  QDir().mkpath(QFileInfo(entry).path());
  QFile file(entry);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // An empty file is enough, as its presence decides what is dragged and not its content.
  file.close();
  // The URL is not set again, so the desktop entry is looked for at each press rather than when
  // the URL is assigned.
  view->mouseDown(down);
  EXPECT_EQ(server.draggedItems().last().fileURLs, QList<QUrl>{QUrl::fromLocalFile(entry)});
}

}  // namespace
