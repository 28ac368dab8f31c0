// The spring drag's copy over the program's own launcher window: found as the visible main
// window, shown above the grid the program installed, and moved to the pointer.

#include "shell_fixture.h"

#include "app/subsystem_wiring.h"
#include "catalogue/app_manager.h"
#include "dragdrop/spring_drag_copy_model.h"
#include "dragdrop/spring_drag_copy_overlay.h"
#include "dragdrop/spring_drag_copy_view.h"
#include "grid/paged_grid_view.h"
#include "kit/layer.h"
#include "support/grid_paging_parts.h"

namespace {

// Places the drag copy over a launcher window built by the program's own grid wiring and checks
// its stacking and movement. The fixture prepares the catalogue and paging parts; the test then
// fills a page, installs the grid factory, shows the main window and only then installs the
// overlay in it. Pointer moves reach the copy through the virtual clock.
class SpringDragCopyWiringTest : public ShellTest {
 protected:
  SpringDragCopyWiringTest() {
    AppManager::Settings catalogueSettings;
    // Read through the fixture at each call, so the catalogue sees later changes of the setting.
    catalogueSettings.compactMode = [this] { return settings->compactMode(); };
    catalogue = std::make_unique<AppManager>(backend.standardUserDefaults(), catalogueSettings, false);
    const GridPagingParts paging([this] { return settings->compactMode(); });
    // The paging parts are a local, so the shared pacer and pager are kept here for the grid made
    // later.
    pacer = paging.pacer;
    pager = paging.pager;
  }
  ~SpringDragCopyWiringTest() override {
    // Windows close first and the clock runs on while the catalogue still exists. The delegate is
    // reset here because the base destructor would do so only after this class's members are gone.
    for (kit::Window* w : mainWindows()) w->close();
    advance(1);
    delegate.reset();
    catalogue.reset();
  }

  std::unique_ptr<AppManager> catalogue;
  std::shared_ptr<PageTransitionFramePacer> pacer;
  std::shared_ptr<LaunchpadPager> pager;
};

TEST_F(SpringDragCopyWiringTest, TheCopyShowsAboveTheProgramsGridInItsVisibleMainWindowAndFollowsThePointer) {
  EXPECT_EQ(springVisibleMainWindow(kit::application()), nullptr);
  AppInfo mail;
  mail.id = QUuid::createUuid();
  mail.name = QStringLiteral("Mail");
  mail.path = QStringLiteral("/Applications/Mail.app");
  advance(0);
  catalogue->setPages({{mail}});
  // Set before the main window is shown, so that the window gets this grid.
  shell.on.makeMainGridView = installMainGridView(*settings, *catalogue, *control, tileServices, pager, pacer);
  makeDelegate().showMainWindow();
  advance(1.2);
  kit::Window* window = springVisibleMainWindow(kit::application());
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window, mainWindows().front());

  SpringDragCopyModel model;
  model.configure(mail, FolderLayoutInfo{30, 20, 24, 120, 80, 13, 110, 6}, 1);
  SpringDragCopyOverlay overlay(model);
  overlay.install(*window, QPointF(300, 200));
  EXPECT_EQ(overlay.host(), SpringDragCopyOverlay::Host::Subview);
  kit::View* content = window->contentView();
  ASSERT_FALSE(content->subviews().empty());
  // The last subview is drawn on top.
  EXPECT_EQ(content->subviews().back().get(), overlay.overlayView()) << "above the grid";
  EXPECT_EQ(overlay.canvas()->window(), window);
  ASSERT_NE(static_cast<SpringDragCopyView*>(overlay.canvas().get())->tile(), nullptr);

  const QPointF contentTopLeft = window->convertPointToScreen(QPointF(0, 0));
  overlay.mover().follow(QPointF(-210, -210));
  backend.simulatedScreens().setPointerLocation(contentTopLeft + QPointF(640, 360));
  advance(2 / 60.0);
  // The pointer at (640, 360) within the content plus the offset of (-210, -210) gives (430, 150).
  EXPECT_EQ(overlay.overlayView()->layer()->sublayerTransform(), QTransform::fromTranslate(430, 150));
  overlay.remove();
  // Removal hides the overlay view but the overlay still holds it.
  EXPECT_TRUE(overlay.overlayView()->isHidden());
}

}  // namespace
