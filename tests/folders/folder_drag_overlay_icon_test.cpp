// The lifted icon of a drag inside the full-screen folder: drawn over the box's current page
// exactly where the tile lies, moved by the drag offset, outside the box when dragged there, with
// a group drag's count badge, and gone when the drag ends.

#include "folders/folder_box_view.h"
#include "folders/folder_drag_overlay_icon.h"
#include "folders/folder_view_fixture.h"

#include "dragdrop/app_multi_selection.h"
#include "dragdrop/drag_overlay_model.h"
#include "dragdrop/grid_drag_overlay_view.h"
#include "grid/folder_app_button.h"
#include "kit/window.h"
#include "kit/window_server_testing.h"

#include <functional>

namespace {

using namespace folder_view_test;

class FolderDragOverlayTest : public FolderViewTest {
 protected:
  FolderDragOverlayTest() { settings->setLaunchpadStyleFolderSize(false); }
  ~FolderDragOverlayTest() override {
    DragOverlayModel::folder().reset();
    AppMultiSelection::shared().setGroupDrag(std::nullopt);
    if (presentation) presentation->removeFromSuperview();
  }
  void present(FolderDetailView& v) {
    presentation = std::static_pointer_cast<FolderBoxPresentation>(v.makeBoxPresentation());
    presentation->setFrame(QRectF(0, 0, 1440, 900));
    window->contentView()->addSubview(presentation);
    window->makeKeyAndOrderFront();
    v.renderFolderGridContent = true;
    presentation->update();
    window->displayIfNeeded();
  }
  // The folder tile of `name` on the box's pages.
  FolderAppButton* tileNamed(const QString& name) {
    FolderAppButton* found = nullptr;
    std::function<void(kit::View&)> walk = [&](kit::View& v) {
      if (auto* tile = dynamic_cast<FolderAppButton*>(&v); tile && !tile->config().isOverlay && tile->app().name == name) {
        found = tile;
      }
      for (const kit::ViewPtr& child : v.subviews()) walk(*child);
    };
    walk(*presentation->box());
    return found;
  }
  QRectF inWindow(const kit::View& v) { return v.convertRectTo(v.bounds(), nullptr); }

  std::shared_ptr<kit::Window> window = kit::Window::create(QRectF(0, 0, 1440, 900));
  std::shared_ptr<FolderBoxPresentation> presentation;
};

TEST_F(FolderDragOverlayTest, TheLiftedIconStandsOverItsTileAndFollowsTheDragOffsetOutOfTheBox) {
  const QList<AppInfo> folderApps = apps(10);
  FolderDetailView& v = open(addFolder(folderApps));
  present(v);
  FolderAppButton* tile = tileNamed(QStringLiteral("App9"));  // second row, third column
  ASSERT_TRUE(tile);
  const std::shared_ptr<GridDragOverlayView>& overlay = presentation->dragOverlay();
  ASSERT_TRUE(overlay);
  EXPECT_FALSE(overlay->iconView());

  DragOverlayModel& model = DragOverlayModel::folder();
  model.beginDrag(tile->app(), 0, 9, QPointF());
  ASSERT_TRUE(overlay->iconView());
  const auto* copy = dynamic_cast<FolderAppButton*>(overlay->iconView().get());
  ASSERT_TRUE(copy);
  EXPECT_TRUE(copy->config().isOverlay);
  EXPECT_EQ(inWindow(*copy), inWindow(*tile));
  // The surface reported itself: the lifted centre is the tile's cell centre.
  const auto centre = model.liftedIconCenter(tile->config().layout.rowHeight);
  ASSERT_TRUE(centre);
  EXPECT_NEAR(centre->x(), inWindow(*tile).center().x(), 0.5);
  EXPECT_NEAR(centre->y(), inWindow(*tile).center().y(), 0.5);

  // Far below the box the icon is still drawn: the overlay lies above the box, not in its clip.
  model.setDragOffset(QPointF(-100, 500));
  EXPECT_EQ(inWindow(*copy), inWindow(*tile).translated(-100, 500));
  EXPECT_EQ(presentation->dragOverlay()->superview(), presentation.get());

  model.endDrag(tile->app().id);
  EXPECT_FALSE(overlay->iconView());
}

TEST_F(FolderDragOverlayTest, AGroupDragsAnchorCarriesTheCountBadge) {
  const QList<AppInfo> folderApps = apps(6);
  const Folder folder = addFolder(folderApps);
  FolderDetailView& v = open(folder);
  present(v);
  AppMultiSelection::GroupDrag group;
  group.anchorId = folderApps[1].id;
  group.memberIds = {folderApps[1].id, folderApps[2].id, folderApps[4].id};
  group.sourceFolderId = folder.id;
  AppMultiSelection::shared().setGroupDrag(group);
  DragOverlayModel::folder().beginDrag(folderApps[1], 0, 1, QPointF(30, 0));
  EXPECT_EQ(presentation->dragOverlay()->countBadgeText(), QStringLiteral("3"));
  // Another tile lifted alone has none.
  DragOverlayModel::folder().beginDrag(folderApps[3], 0, 3, QPointF());
  EXPECT_TRUE(presentation->dragOverlay()->countBadgeText().isEmpty());
}

// A press on a tile of the open box moved past the drag's threshold reaches the folder drag.
TEST_F(FolderDragOverlayTest, ATileOfTheOpenBoxDraggedPastTheThresholdStartsTheFolderDrag) {
  // The view's tiles reach the drag through the services record it was made with.
  auto began = std::make_shared<QStringList>();
  auto tiles = std::make_shared<MainGridTileServices>();
  tiles->folder.beginDrag = [began](FolderAppButton& t, QPointF, QPointF) {
    *began << t.app().name;
    t.setDragging(true);  // later changes continue the drag
  };
  services.tiles = tiles;
  FolderDetailView& v = open(addFolder(apps(4)));
  present(v);
  v.deferHeavyFolderIconWork = false;
  presentation->update();
  window->displayIfNeeded();
  FolderAppButton* tile = tileNamed(QStringLiteral("App1"));
  ASSERT_TRUE(tile);
  EXPECT_TRUE(tile->showsDragGesture());
  const QPointF at = window->convertPointToScreen(tile->convertPointTo(tile->bounds().center(), nullptr));
  kit::TestWindowServer& server = backend.testWindowServer();
  server.mouse(kit::EventType::leftMouseDown, at);
  for (const double dx : {8.0, 20.0, 40.0, 80.0}) {
    backend.virtualClock().advance(0.05);
    server.mouse(kit::EventType::leftMouseDragged, at + QPointF(dx, 0));
  }
  server.mouse(kit::EventType::leftMouseUp, at + QPointF(80, 0));
  EXPECT_EQ(*began, QStringList{QStringLiteral("App1")});
}

TEST_F(FolderDragOverlayTest, TheCompactWindowsFolderDrawsNoOverlayOfItsOwn) {
  settings->setCompactMode(true);
  FolderDetailView& v = open(addFolder(apps(4)));
  present(v);
  EXPECT_FALSE(presentation->dragOverlay());
}

}  // namespace
