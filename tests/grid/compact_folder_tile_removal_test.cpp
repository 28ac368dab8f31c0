// A tile of the folder open in the compact window removes its application once its animation has
// played. By then the grid may have gone (the window closed meanwhile): the removal then does
// nothing, and the catalogue keeps the folder as it was.

#include "paged_grid_fixture.h"

#include "grid/compact_folder_pager_view.h"
#include "grid/folder_app_button.h"

using namespace paged_grid_test;

namespace {

class CompactFolderTileRemovalTest : public PagedGridViewTest {
 protected:
  CompactFolderTileRemovalTest() : folderParts([] { return true; }), folderPager(folderParts.pager) {
    settings->setCompactMode(true);
  }

  // A compact grid with one open folder of three applications.
  void openFolder() {
    show({21}, QSizeF(763, 632));
    grid->services().compactFolderPager = folderPager;
    folder = Folder{};
    folder.id = QUuid::createUuid();
    folder.name = QStringLiteral("Work");
    for (int i = 0; i < 3; ++i) folder.apps << tile(QStringLiteral("In %1").arg(i));
    catalogue->setFolders({folder});
    grid->presentFolderView(folder);
    window->contentView()->layoutSubtreeIfNeeded();
    backend.virtualClock().advance(0);
  }

  std::shared_ptr<FolderAppButton> firstTile() {
    kit::View* slot = grid->compactFolderIncomingSlot();
    if (!slot || slot->subviews().empty()) return nullptr;
    auto* pager = dynamic_cast<CompactFolderPagerView*>(slot->subviews().front().get());
    CompactFolderPageView* page = pager ? pager->pageContent(0) : nullptr;
    if (!page || page->tiles().empty()) return nullptr;
    return page->tiles().begin()->second;
  }

  qsizetype appsInFolder() const {
    const std::optional<Folder> stored = AppManager::findFolder(folder.id, catalogue->folders());
    return stored ? stored->apps.size() : -1;
  }

  GridPagingParts folderParts;
  std::shared_ptr<LaunchpadPager> folderPager;
  Folder folder;
};

TEST_F(CompactFolderTileRemovalTest, ARemovalAfterItsAnimationReachesTheGridOnlyWhileItExists) {
  struct Case {
    const char* name;
    bool gridGoes;
    qsizetype appsLeft;
  };
  const Case cases[] = {
      {"the grid stays", false, 2},
      {"the grid has gone", true, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    openFolder();
    std::shared_ptr<FolderAppButton> tile = firstTile();
    ASSERT_TRUE(tile);
    tile->removeFromFolder();
    tile.reset();
    if (c.gridGoes) {
      grid->removeFromSuperview();
      window->close();
      window.reset();
      grid.reset();
    }
    backend.virtualClock().advance(0.3);
    EXPECT_EQ(appsInFolder(), c.appsLeft);
  }
}

}  // namespace
