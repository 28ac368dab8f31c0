// The folders bar's buttons (drops, the folder menu's moves, the click's delay, the targeted
// look, the registry's frames) and the bar's row arithmetic and keyboard centring.

#include "bars/bookmark_button.h"
#include "bars/bookmarks_section_view.h"
#include "bars/folder_bar_drop_targets.h"
#include "bars/unified_folder_tab_button.h"
#include "catalogue/app_manager.h"
#include "dock/dock_drag_controller.h"
#include "dock/favorites_row_drop_target.h"
#include "kit/test_backend.h"
#include "kit/pasteboard_drag.h"
#include "kit/window.h"
#include "layout/layout_test_support.h"
#include "listview/launcher_list_transfers.h"
#include "settings/settings_manager.h"
#include "support/hand_spring_look.h"

#include <gtest/gtest.h>

namespace {

class BookmarkButtonTest : public ::testing::Test {
 protected:
  BookmarkButtonTest() {
    settings = std::make_unique<SettingsManager>(backend.standardUserDefaults());
    catalogue = std::make_unique<AppManager>(backend.standardUserDefaults(), AppManager::Settings{}, false);
  }

  BookmarkButton::Environment env() {
    BookmarkButton::Environment e;
    e.catalogue = catalogue.get();
    e.settings = settings.get();
    e.targets = &targets;
    e.isDragDropModeActive = [this] { return dropMode; };
    e.printLine = [this](const QString& line) { printed << line; };
    return e;
  }

  kit::TestBackend backend;
  std::unique_ptr<SettingsManager> settings;
  std::unique_ptr<AppManager> catalogue;
  FolderBarDropTargets targets;
  bool dropMode = true;
  QStringList printed;
};

// A folder's button of either bar dims while its folder's spring-loaded blink runs, as soon as
// the blink changes and animated with its step; the bar's own fade of a button is kept apart from
// the dim, so that neither undoes the other. A button that goes lets go of the look.
TEST_F(BookmarkButtonTest, AButtonDimsWhileItsFolderBlinksOnTopOfTheBarsFade) {
  const Folder work{QUuid::createUuid(), QStringLiteral("Work"), {}};
  const Folder games{QUuid::createUuid(), QStringLiteral("Games"), {}};
  catalogue->setFolders({work, games});
  HandSpringLook look;
  BookmarkButton::Environment e = env();
  e.springLook = &look;
  std::vector<std::shared_ptr<FolderBarChip>> chips{
      std::make_shared<BookmarkButton>(work, [] {}, false, e),
      std::make_shared<UnifiedFolderTabButton>(work, false, false, [] {}, e),
      std::make_shared<BookmarkButton>(games, [] {}, false, e)};
  // In a view tree, where layer changes animate.
  auto bar = std::make_shared<kit::View>();
  for (const auto& chip : chips) bar->addSubview(chip);
  const auto opacities = [&] {
    std::vector<double> o;
    for (const auto& chip : chips) o.push_back(chip->layer()->opacity());
    return o;
  };
  EXPECT_EQ(opacities(), (std::vector<double>{1, 1, 1}));

  look.dimmed = work.id;
  look.publish();
  EXPECT_EQ(opacities(), (std::vector<double>{0.45, 0.45, 1}));
  EXPECT_TRUE(chips[0]->layer()->animationKeys().contains(QStringLiteral("opacity")));
  // The bar fades the button out and in again while it is dimmed: it comes back dimmed.
  chips[0]->setBarOpacity(0);
  EXPECT_EQ(chips[0]->layer()->opacity(), 0);
  chips[0]->setBarOpacity(1);
  EXPECT_EQ(chips[0]->layer()->opacity(), 0.45);
  look.dimmed.reset();
  look.publish();
  EXPECT_EQ(opacities(), (std::vector<double>{1, 1, 1}));
  // Faded out by the bar, a button stays out when its folder blinks.
  chips[1]->setBarOpacity(0);
  look.dimmed = work.id;
  look.publish();
  EXPECT_EQ(chips[1]->layer()->opacity(), 0);

  EXPECT_EQ(look.heldObservers(), 3);
  bar->removeAllSubviews();
  chips.clear();
  EXPECT_EQ(look.heldObservers(), 0);
}

TEST_F(BookmarkButtonTest, ADropIsTakenOnlyWhenTheMoveHappened) {
  const AppInfo mail = layout_test::tile(QStringLiteral("Mail"));
  catalogue->setApps({mail});
  const Folder known{QUuid::createUuid(), QStringLiteral("Work"), {}};
  catalogue->setFolders({known});
  const Folder removed{QUuid::createUuid(), QStringLiteral("Gone"), {}};
  struct Case {
    const char* what;
    bool compact, dropMode, dragging;
    Folder folder;
    bool taken;
    QStringList lines;
  };
  const Case cases[] = {
      {"full screen", false, true, true, known, false,
       {"📋 Drop ignored - not in compact mode or drag & drop mode not active"}},
      {"outside drag-and-drop mode", true, false, true, known, false,
       {"📋 Drop ignored - not in compact mode or drag & drop mode not active"}},
      {"no dragged app", true, true, false, known, false, {"📋 Drop ignored - no dragged app found"}},
      // A folder removed while its button shows refuses the move: no success line, not taken.
      {"a removed folder", true, true, true, removed, false, {"📋 Dropping app 'Mail' onto folder 'Gone'"}},
      {"a known folder", true, true, true, known, true,
       {"📋 Dropping app 'Mail' onto folder 'Work'", "📋 Successfully added app 'Mail' to folder 'Work'"}},
  };
  for (const Case& c : cases) {
    settings->setCompactMode(c.compact);
    dropMode = c.dropMode;
    catalogue->draggedAppId = c.dragging ? std::optional<QUuid>(mail.id) : std::nullopt;
    printed.clear();
    auto button = std::make_shared<BookmarkButton>(c.folder, [] {}, false, env());
    EXPECT_EQ(button->handleDrop(false), c.taken) << c.what;
    EXPECT_EQ(printed, c.lines) << c.what;
  }
  ASSERT_EQ(catalogue->folders().size(), 1);
  EXPECT_EQ(catalogue->folders()[0].apps.size(), 1);
}

TEST_F(BookmarkButtonTest, MovesFollowThePlaceAndARemovedFolderKeepsItsTitle) {
  const Folder a{QUuid::createUuid(), QStringLiteral("A"), {}}, b{QUuid::createUuid(), QStringLiteral("B"), {}},
      c{QUuid::createUuid(), QStringLiteral("C"), {}};
  catalogue->setFolders({a, b, c});
  struct Case {
    Folder folder;
    bool left, right;
  };
  for (const Case& k : {Case{a, false, true}, Case{b, true, true}, Case{c, true, false},
                        Case{Folder{QUuid::createUuid(), QStringLiteral("Gone"), {}}, false, false}}) {
    auto button = std::make_shared<BookmarkButton>(k.folder, [] {}, false, env());
    EXPECT_EQ(button->canMoveLeft(), k.left) << k.folder.name.toStdString();
    EXPECT_EQ(button->canMoveRight(), k.right) << k.folder.name.toStdString();
    EXPECT_EQ(button->displayName(), k.folder.name);
  }
  // A rename elsewhere shows at once.
  Folder renamed = b;
  renamed.name = QStringLiteral("Renamed");
  catalogue->setFolders({a, renamed, c});
  EXPECT_EQ(std::make_shared<BookmarkButton>(b, [] {}, false, env())->displayName(), "Renamed");
  // A bar of one folder offers neither move.
  catalogue->setFolders({a});
  auto only = std::make_shared<BookmarkButton>(a, [] {}, false, env());
  EXPECT_FALSE(only->canMoveLeft() || only->canMoveRight());
}

TEST_F(BookmarkButtonTest, AClickOpensAfterThePressAndATargetedButtonTurnsBlue) {
  int taps = 0;
  const Folder a{QUuid::createUuid(), QStringLiteral("A"), {}};
  auto button = std::make_shared<BookmarkButton>(a, [&] { ++taps; }, false, env());
  button->handleTap();
  button->handleTap();
  EXPECT_TRUE(button->isPressed());
  backend.virtualClock().advance(0.099);
  EXPECT_EQ(taps, 0);
  backend.virtualClock().advance(0.002);
  EXPECT_EQ(taps, 2);
  EXPECT_FALSE(button->isPressed());

  const QColor plain = button->fillColor();
  targets.setTargetedFolder(a.id);
  EXPECT_TRUE(button->isTargeted());
  EXPECT_EQ(button->fillColor(), QColor::fromRgbF(0, 0.478, 1, 0.2));
  targets.setTargetedFolder(std::nullopt);
  EXPECT_EQ(button->fillColor(), plain);

  // On screen it reports its frame to the registry, and withdraws it when it leaves.
  auto window = kit::Window::create(QRectF(0, 0, 400, 300));
  auto content = std::make_shared<kit::View>(QRectF(0, 0, 400, 300));
  window->setContentView(content);
  button->setFrame(QRectF(30, 10, 120, 36));
  content->addSubview(button);
  content->layoutSubtreeIfNeeded();
  ASSERT_EQ(targets.frames.size(), 1u);
  EXPECT_EQ(targets.frames[0].second, QRectF(30, 10, 120, 36));
  EXPECT_EQ(targets.folderId(40, 20).first, a.id);  // through its live marker
  button->removeFromSuperview();
  EXPECT_TRUE(targets.frames.empty());
}

TEST(BookmarksSectionViewTest, TheRowSpacesItsButtonsAndCentresTheSelection) {
  const QList<QRectF> frames = BookmarksSectionView::rowFrames({120, 150, 120}, 8, 44);
  EXPECT_EQ(frames, (QList<QRectF>{QRectF(8, 0, 120, 44), QRectF(136, 0, 150, 44), QRectF(294, 0, 120, 44)}));
  struct Case {
    QRectF frame;
    double width, offset;
  };
  for (const Case& c : {Case{frames[1], 300, 61}, Case{frames[0], 600, -232}, Case{frames[2], 100, 304}}) {
    EXPECT_DOUBLE_EQ(BookmarksSectionView::centringOffset(c.frame, c.width), c.offset);
  }
  EXPECT_EQ(BookmarksSectionView::mainViewportInset(true), 12);
  EXPECT_EQ(BookmarksSectionView::mainViewportInset(false), 50);
  EXPECT_EQ(BookmarkButton::preferredWidth(QStringLiteral("A")), 120);  // at least 120
}

TEST_F(BookmarkButtonTest, ChipsTakeTheListDragOfThisProgramOnly) {
  // The list drag of a row dropped on a folder chip of either bar puts the record into that
  // folder; a drag from another program, or onto the open folder's tab, is refused.
  const AppInfo mail = layout_test::tile(QStringLiteral("Mail"));
  const AppInfo notes = layout_test::tile(QStringLiteral("Notes"));
  catalogue->setApps({mail});
  const Folder work{QUuid::createUuid(), QStringLiteral("Work"), {}};
  const Folder open{QUuid::createUuid(), QStringLiteral("Open"), {notes}};
  catalogue->setFolders({work, open});
  catalogue->setCurrentlyOpenFolder(open);
  FavoritesRowDropTarget favoritesRow;
  DockDragController dockDrag{favoritesRow};
  auto transfers = std::make_shared<LauncherListTransfers>(LauncherListTransfers::Environment{
      *catalogue, [] {}, backend.mainQueue(), backend.notificationCenter(), dockDrag});
  struct Case {
    const char* what;
    bool tab;
    Folder folder;
    bool fromThisProgram;
    int operation;
    bool taken;
  };
  const Case cases[] = {
      {"main bar chip", false, work, true, kit::DragOperation::move, true},
      {"main bar chip, another program", false, work, false, kit::DragOperation::none, false},
      {"tab", true, work, true, kit::DragOperation::move, true},
      {"tab, another program", true, work, false, kit::DragOperation::none, false},
      {"the open folder's tab", true, open, true, kit::DragOperation::none, false},
  };
  BookmarkButton::Environment withTransfers = env();
  withTransfers.listTransfers = transfers;
  for (const Case& c : cases) {
    catalogue->setFolders({work, open});
    launcherListDragApp() = mail;
    kit::DraggingInfo info;
    info.isFromThisProcess = c.fromThisProgram;
    info.fileURLs = {QUrl::fromLocalFile(mail.path)};
    std::shared_ptr<kit::View> chip;
    if (c.tab) {
      chip = std::make_shared<UnifiedFolderTabButton>(c.folder, false, false, [] {}, withTransfers);
    } else {
      chip = std::make_shared<BookmarkButton>(c.folder, [] {}, false, withTransfers);
    }
    EXPECT_EQ(chip->draggingEntered(info), c.operation) << c.what;
    EXPECT_EQ(targets.targetedFolderId() == c.folder.id, c.tab && c.taken) << c.what;
    EXPECT_EQ(chip->performDragOperation(info), c.taken) << c.what;
    EXPECT_FALSE(targets.targetedFolderId().has_value()) << c.what;
    // A taken drag is cleared; a refused one is left to its source.
    EXPECT_EQ(launcherListDragApp().has_value(), !c.taken) << c.what;
    backend.virtualClock().runUntilIdle();
    const auto folder = AppManager::findFolder(c.folder.id, catalogue->folders());
    ASSERT_TRUE(folder.has_value()) << c.what;
    EXPECT_EQ(folder->apps.size() - c.folder.apps.size(), c.taken ? 1 : 0) << c.what;
  }
  launcherListDragApp().reset();
}

}  // namespace
