// The Standard transition layers of the open folder: where a page slot puts its grid, which pages
// the wrap-fade and jump-slide layers show and where, and the jump's spring finishing the jump.

#include "folders/folder_box_view.h"
#include "folders/folder_page_layers.h"
#include "folders/folder_view_fixture.h"
#include "kit/window.h"

namespace {

using namespace folder_view_test;

TEST(FolderPageSlotTest, TheGridIsCentredInsetAndNeverLiftedAboveTheTop) {
  FolderLayoutInfo layout;
  layout.rowHeight = 100;
  layout.spacing = 20;
  // The height left over is split evenly: (420 - 220) / 2 = 100, or 95 with the launcher's lift of
  // 5. A slot filled exactly would give -5 and one 200 high -10; both become 0. The width loses 45
  // or 25 on each side.
  struct Case {
    const char* name;
    double height;
    bool launcherSize;
    QRectF grid;  // in a slot 1000 wide; 2 rows are 220 high
  };
  const Case cases[] = {
      {"centred", 420, false, QRectF(45, 100, 910, 220)},
      {"launcher size: lifted by 5", 420, true, QRectF(25, 95, 950, 220)},
      {"launcher size, filled exactly", 220, true, QRectF(25, 0, 950, 220)},
      {"taller than the slot", 200, false, QRectF(45, 0, 910, 220)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(folderPageSlotGridFrame(QSizeF(1000, c.height), layout, 2, c.launcherSize), c.grid) << c.name;
  }
}

// Puts a real box presentation into a window, because the layers are created and dropped by
// rendering and not by setting the view's fields alone.
class FolderPageLayersTest : public FolderViewTest {
 protected:
  FolderPageLayersTest() { settings->setPageSwitchingStyle(PageSwitchingStyle::standard); }
  // The presentation goes before the folder and the pager its page dots observe; the backend keeps
  // the window.
  ~FolderPageLayersTest() override { window->setContentView(nullptr); }

  FolderDetailView& present(int pages) {
    // Full pages of 35 and one app more: three pages come from 71 apps.
    FolderDetailView& v = open(addFolder(apps(35 * (pages - 1) + 1)));
    presentation = std::static_pointer_cast<FolderBoxPresentation>(v.makeBoxPresentation());
    presentation->setFrame(QRectF(0, 0, 1440, 900));
    window->contentView()->addSubview(presentation);
    window->makeKeyAndOrderFront();
    // The grid content has to be switched on before the rerender, so that the page area and its
    // slots are there for the tests to read.
    v.renderFolderGridContent = true;
    rerender();
    return v;
  }
  // update asks for a new pass and displayIfNeeded carries it out at once, so a test can read the
  // layers straight after it.
  void rerender() {
    presentation->update();
    window->displayIfNeeded();
  }
  FolderPageArea& area() { return *presentation->box()->pageArea(); }
  static QList<int> pagesOf(const std::vector<std::shared_ptr<FolderPageSlot>>& shown) {
    QList<int> pages;
    for (const auto& slot : shown) pages << slot->pageIndex();
    return pages;
  }

  std::shared_ptr<kit::Window> window = kit::Window::create(QRectF(0, 0, 1440, 900));
  std::shared_ptr<FolderBoxPresentation> presentation;
};

// The fade needs two valid pages. With page 5 of three, or with no target, the layer shows only
// the current page, 1, rather than an incomplete pair.
TEST_F(FolderPageLayersTest, TheWrapFadeStacksTheTwoPagesOrShowsTheCurrentOne) {
  FolderDetailView& v = present(3);
  EXPECT_FALSE(area().wrapFadeLayer());
  struct Case {
    const char* name;
    std::optional<int> from, to;
    QList<int> pages;
  };
  const Case cases[] = {
      {"a pair", 2, 0, {2, 0}},
      {"from outside the pages", 5, 0, {1}},
      {"no target", 2, std::nullopt, {1}},
  };
  v.currentPage = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    v.folderStandardWrapFadeActive = true;
    v.folderStandardWrapFadeFromPage = c.from;
    v.folderStandardWrapFadeToPage = c.to;
    v.folderStandardWrapFadeOldOpacity = 0.25;
    v.folderStandardWrapFadeNewOpacity = 0.75;
    rerender();
    ASSERT_TRUE(area().wrapFadeLayer());
    // The normal strip is hidden while the layer is up, otherwise its page would show through the
    // half-transparent ones.
    EXPECT_TRUE(area().strip()->isHidden());
    const auto& shown = area().wrapFadeLayer()->pageSlots();
    EXPECT_EQ(pagesOf(shown), c.pages);
    // The page being left comes first and takes the old opacity; the new page is stacked after it.
    // With a single page there is no pair of opacities to compare.
    if (shown.size() == 2) {
      EXPECT_DOUBLE_EQ(shown[0]->layer()->opacity(), 0.25);
      EXPECT_DOUBLE_EQ(shown[1]->layer()->opacity(), 0.75);
    }
  }
  v.folderStandardWrapFadeActive = false;
  rerender();
  EXPECT_FALSE(area().wrapFadeLayer());
  EXPECT_FALSE(area().strip()->isHidden());
}

// The pages slide as neighbours however far apart they are. From 3 to 0 the target starts one
// width to the left and the old page leaves one width to the right; from 0 to 3 it is the other
// way round.
TEST_F(FolderPageLayersTest, TheJumpSlidesItsTwoPagesOneWidthAndFinishesWhenTheSpringIsGone) {
  struct Case {
    int from;
    int to;
    double fromAfter;  // offsets after the slide, in widths
    double toBefore;
  };
  for (const Case c : {Case{3, 0, 1, -1}, Case{0, 3, -1, 1}}) {
    SCOPED_TRACE(testing::Message() << c.from << " to " << c.to);
    FolderDetailView& v = present(4);
    const double w = v.folderViewportSize.width();
    v.setPageWithoutAnimation(c.from);
    const int token = ++v.folderStandardJumpToken;
    v.folderStandardJumpActive = true;
    v.folderStandardJumpFromPage = c.from;
    v.folderStandardJumpToPage = c.to;
    rerender();
    ASSERT_TRUE(area().jumpSlideLayer());
    const FolderJumpSlideLayer& layer = *area().jumpSlideLayer();
    EXPECT_EQ(pagesOf(layer.pageSlots()), (QList<int>{c.from, c.to}));
    // The frame keeps the place before the slide, while slotOffset below tells where the page
    // stands after it.
    EXPECT_DOUBLE_EQ(layer.pageSlots()[1]->frame().x(), c.toBefore * w);
    // On screen the layer slid at once: the model stands at the end of the spring.
    EXPECT_TRUE(v.folderStandardJumpSlid);
    EXPECT_DOUBLE_EQ(layer.slotOffset(0), c.fromAfter * w);
    EXPECT_DOUBLE_EQ(layer.slotOffset(1), 0);
    EXPECT_FALSE(v.startJumpSlide(c.to)) << "a second slide does nothing";
    // The page changes only when the spring has ended, so until then the view still reports the
    // page being left.
    EXPECT_EQ(v.currentPage, c.from);
    // Well past the end of the spring, whose completion sets the page and clears the jump.
    backend.virtualClock().advance(3);
    EXPECT_EQ(v.currentPage, c.to);
    EXPECT_FALSE(v.folderStandardJumpActive);
    EXPECT_GE(v.folderStandardJumpToken, token);
    rerender();
    EXPECT_FALSE(area().jumpSlideLayer());
    // The next case presents a new folder in the same window, so this presentation has to leave it
    // first.
    presentation->removeFromSuperview();
  }
}

// The jump fields are set just as for a real jump, so only the page switching style can keep the
// layer away and the strip visible.
TEST_F(FolderPageLayersTest, OtherStylesNeverShowTheLayers) {
  FolderDetailView& v = present(3);
  settings->setPageSwitchingStyle(PageSwitchingStyle::fast);
  v.folderStandardJumpActive = true;
  v.folderStandardJumpFromPage = 0;
  v.folderStandardJumpToPage = 2;
  rerender();
  EXPECT_FALSE(area().jumpSlideLayer());
  EXPECT_FALSE(area().strip()->isHidden());
}

}  // namespace
