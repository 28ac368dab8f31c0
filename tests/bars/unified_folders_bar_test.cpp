// The unified folders bar shown while a folder is open: its band and fades during the glide-in,
// the spacers that let every tab reach the middle, the centring of the open tab, the tabs that
// only fade out, when the tabs reorder, and the tabs' looks.

#include "bars/folder_bar_drop_targets.h"
#include "bars/unified_folders_bar_view.h"
#include "catalogue/app_manager.h"
#include "kit/scroll_view.h"
#include "kit/test_backend.h"
#include "kit/window.h"
#include "settings/settings_manager.h"

#include <gtest/gtest.h>

namespace {

class UnifiedFoldersBarTest : public ::testing::Test {
 protected:
  UnifiedFoldersBarTest() {
    settings = std::make_unique<SettingsManager>(backend.standardUserDefaults());
    catalogue = std::make_unique<AppManager>(backend.standardUserDefaults(), AppManager::Settings{}, false);
    for (const char* name : {"Work", "Games", "Tools"}) folders.append(Folder{QUuid::createUuid(), name, {}});
    catalogue->setFolders(folders);
    window = kit::Window::create(QRectF(0, 0, 400, 200));
    content = std::make_shared<kit::View>(QRectF(0, 0, 400, 200));
    window->setContentView(content);
  }
  // The bars' markers go before the controller they are registered with; the backend keeps the window.
  ~UnifiedFoldersBarTest() override { window->setContentView(nullptr); }

  FolderBarChip::Environment env() {
    FolderBarChip::Environment e;
    e.catalogue = catalogue.get();
    e.settings = settings.get();
    e.targets = &targets;
    e.reorder = &reorder;
    return e;
  }

  std::shared_ptr<UnifiedFoldersBarView> show(std::optional<FolderBarGlide::Start> start, int selected, bool onlyCurrent,
                                              qsizetype count = -1) {
    auto bar = std::make_shared<UnifiedFoldersBarView>(env(), start);
    UnifiedFoldersBarView::Inputs in;
    in.folders = count < 0 ? folders : folders.mid(0, count);
    in.selectedFolderId = folders[selected].id;
    in.showsOnlyCurrent = onlyCurrent;
    in.startViewportInset = 12;
    in.catalogueFolderCount = folders.size();
    in.onFolderSelected = [this](const Folder& f) { chosen.append(f.name); };
    bar->setInputs(in);
    bar->setFrame(QRectF(0, 0, 400, 44));
    content->addSubview(bar);
    return bar;
  }

  kit::TestBackend backend;
  std::unique_ptr<SettingsManager> settings;
  std::unique_ptr<AppManager> catalogue;
  FolderBarDropTargets targets;
  FolderBarReorder reorder;
  QList<Folder> folders;
  std::shared_ptr<kit::Window> window;
  std::shared_ptr<kit::View> content;
  QStringList chosen;
};

TEST_F(UnifiedFoldersBarTest, TheBandWidensFromItsStartToAnEighthOfTheBarOnEachSide) {
  UnifiedFoldersBarView::Inputs in;
  in.startViewportInset = 12;
  in.startLeadingFade = 40;
  in.startTrailingFade = 0;
  struct Case {
    bool glide;
    double p, inset, leading, trailing;
  };
  for (const Case& c : {Case{false, 0, 100, 40, 40}, Case{true, 0, 12, 40, 0}, Case{true, 0.5, 56, 40, 20},
                        Case{true, 1, 100, 40, 40}}) {
    const auto b = UnifiedFoldersBarView::band(800, in, c.glide, c.p);
    EXPECT_DOUBLE_EQ(b.inset, c.inset);
    EXPECT_DOUBLE_EQ(b.leadingFade, c.leading);
    EXPECT_DOUBLE_EQ(b.trailingFade, c.trailing);
  }
}

TEST_F(UnifiedFoldersBarTest, TheOpenTabStandsInTheMiddleAndEveryTabCanGetThere) {
  auto bar = show(std::nullopt, 1, false);
  backend.virtualClock().runUntilIdle();
  // 400 wide: the leading spacer is 400 - 60, each tab 120 wide and 8 apart.
  ASSERT_TRUE(bar->tabFrame(folders[1].id));
  EXPECT_EQ(*bar->tabFrame(folders[0].id), QRectF(348, 0, 120, 44));
  EXPECT_EQ(*bar->tabFrame(folders[1].id), QRectF(476, 0, 120, 44));
  EXPECT_DOUBLE_EQ(bar->scrollView()->offsetX(), 536 - 400);
  // The tab's middle is the bar's middle.
  const QRectF tab = bar->tab(folders[1].id)->convertRectTo(bar->tab(folders[1].id)->bounds(), bar.get());
  EXPECT_DOUBLE_EQ(tab.center().x(), 200);
  // The reorder band starts half the bar plus its inset from the scroll view's edge.
  EXPECT_DOUBLE_EQ(bar->reorderVisibleInset(), 200 + 50);

  // Another open folder scrolls there on the next turn, in 0.45 s; the first tab fits too.
  UnifiedFoldersBarView::Inputs in = bar->inputs();
  in.selectedFolderId = folders[0].id;
  bar->setInputs(in);
  backend.virtualClock().advance(0.5);
  EXPECT_DOUBLE_EQ(bar->scrollView()->offsetX(), 408 - 400);

  // A click on the tab in the middle is handed over.
  window->sendEvent(kit::Event::mouse(kit::EventType::leftMouseDown, QPointF(200, 22)));
  window->sendEvent(kit::Event::mouse(kit::EventType::leftMouseUp, QPointF(200, 22)));
  EXPECT_EQ(chosen, QStringList{"Work"});
}

TEST_F(UnifiedFoldersBarTest, WithOnlyTheCurrentTabTheOthersShowOnlyWhileGlidingIn) {
  {
    auto bar = show(std::nullopt, 1, true);
    backend.virtualClock().runUntilIdle();
    EXPECT_EQ(bar->tab(folders[0].id)->layer()->opacity(), 0);
    EXPECT_EQ(bar->tab(folders[1].id)->layer()->opacity(), 1);
    EXPECT_EQ(bar->tab(folders[0].id)->hitTest(QPointF(10, 10)), nullptr);
    EXPECT_FALSE(bar->tab(folders[1].id)->isCurrentFolder());  // no highlight with one tab shown
    EXPECT_FALSE(bar->tab(folders[1].id)->reorderBar());
    bar->removeFromSuperview();
  }
  // Glided in from the main row: every tab shows, then the others fade out over 0.18 s while
  // the band widens over 0.45 s and the row slides from the button's place.
  auto bar = show(FolderBarGlide::Start{folders[1].id, 120}, 1, true);
  EXPECT_EQ(bar->tab(folders[0].id)->layer()->opacity(), 1);
  const kit::Animation* slide = bar->scrollView()->documentView()->layer()->animation(QStringLiteral("glide"));
  ASSERT_NE(slide, nullptr);
  EXPECT_DOUBLE_EQ(std::get<double>(*static_cast<const kit::BasicAnimation*>(slide)->from), 120 - 200);
  EXPECT_DOUBLE_EQ(bar->currentBand().inset, 12);
  backend.virtualClock().runUntilIdle();
  EXPECT_TRUE(bar->othersFaded());
  EXPECT_EQ(bar->tab(folders[0].id)->layer()->opacity(), 0);
  EXPECT_EQ(bar->tab(folders[0].id)->hitTest(QPointF(10, 10)), nullptr);
  backend.virtualClock().advance(0.5);
  EXPECT_DOUBLE_EQ(bar->glideProgress(), 1);
  EXPECT_DOUBLE_EQ(bar->currentBand().inset, 50);  // 400 / 8, the final inset
}

TEST_F(UnifiedFoldersBarTest, TabsReorderOnlyWhenTheBarShowsEveryFolder) {
  struct Case {
    bool onlyCurrent;
    qsizetype count;
    bool reorderable;
  };
  for (const Case& c : {Case{false, -1, true}, Case{true, -1, false}, Case{false, 2, false}}) {
    auto bar = show(std::nullopt, 0, c.onlyCurrent, c.count);
    EXPECT_EQ(bar->tab(folders[0].id)->reorderBar().has_value(), c.reorderable) << c.onlyCurrent << c.count;
    bar->removeFromSuperview();
  }
  // An empty list: only the two spacers, and nothing to scroll to.
  auto bar = std::make_shared<UnifiedFoldersBarView>(env(), std::nullopt);
  bar->setFrame(QRectF(0, 0, 400, 44));
  content->addSubview(bar);
  backend.virtualClock().runUntilIdle();
  EXPECT_DOUBLE_EQ(bar->scrollView()->documentWidth(), 2 * (400 - 60) + 8);
}

TEST_F(UnifiedFoldersBarTest, TheTabsLookFollowsItsStates) {
  using Ring = UnifiedFolderTabButton::Ring;
  struct Case {
    const char* what;
    bool keyboard, current, targeted;
    Ring ring;
    QColor fill;
    double borderWidth;
  };
  QColor current = QColor(0, 122, 255);
  current.setAlphaF(0.68);
  const Case cases[] = {
      {"plain", false, false, false, Ring::none, QColor::fromRgbF(0, 0, 0, 0.05), 0.5},
      {"keyboard", true, false, false, Ring::solid, QColor::fromRgbF(0, 0, 0, 0.19), 0.5},
      {"current", false, true, false, Ring::none, current, 0},
      {"current and keyboard", true, true, false, Ring::dashed, current, 0},
      {"targeted", true, true, true, Ring::dashed, QColor::fromRgbF(0, 0.478, 1, 0.2), 0},
  };
  for (const Case& c : cases) {
    UnifiedFolderTabButton tab(folders[0], c.keyboard, c.current, [] {}, env());
    targets.setTargetedFolder(c.targeted ? std::optional(folders[0].id) : std::nullopt);
    EXPECT_EQ(tab.ring(), c.ring) << c.what;
    EXPECT_EQ(tab.fillColor(), c.fill) << c.what;
    EXPECT_EQ(tab.border().second, c.borderWidth) << c.what;
  }
  targets.setTargetedFolder(std::nullopt);
}

}  // namespace
