#pragma once
// A window for the layered folder zoom: a background and the grid start marker, a grid with a page
// layer and a folder tile of nine miniatures, and a zoom container hosting a folder box with its
// icons and labels. The zoom is the fixture's own; the clock is virtual.

#include "folders/folder_zoom_container_view.h"
#include "folders/folder_zoom_transition.h"
#include "grid/folder_zoom_markers.h"
#include "grid/grid_notifications.h"
#include "grid/paged_grid_state.h"
#include "kit/notification_center.h"
#include "kit/test_backend.h"
#include "kit/window.h"

#include <QImage>
#include <gtest/gtest.h>

namespace folder_zoom_test {

inline QImage pixel() {
  QImage image(4, 4, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  return image;
}

// The point's place in the window at media `time`, through each layer's presented geometry.
inline QPointF presentedInWindow(const kit::Layer& layer, QPointF point, double time) {
  for (const kit::Layer* l = &layer; l; l = l->superlayer()) {
    point = l->presentation(time).toSuperlayer().map(point);
  }
  return point;
}

class FolderZoomFixture : public ::testing::Test {
 protected:
  static constexpr double kIcon = 80;

  FolderZoomFixture() {
    FolderZoomHold::shared() = FolderZoomHold{};
    window = kit::Window::create(QRectF(0, 0, 1440, 900));
    content = window->contentView();
    content->setFrame(QRectF(0, 0, 1440, 900));
    background = std::make_shared<kit::View>(QRectF(0, 0, 1440, 900));
    content->addSubview(background);
    marker = std::make_shared<FolderZoomGridStartMarkerView>();
    marker->setFrame(folderZoomMarkerFrame(QPointF(720, 450)));
    content->addSubview(marker);
    grid = std::make_shared<kit::View>(QRectF(0, 0, 1440, 900));
    content->addSubview(grid);
    page = std::make_shared<kit::View>(QRectF(0, 0, 1440, 900));
    grid->addSubview(page);
    tile = std::make_shared<kit::View>(tileFrame);
    page->addSubview(tile);
    // The tile's 3 × 3 miniatures, m0 = 18.16875 points apart by 25.81875.
    const double m0 = 120 * 0.796875 * 0.19;
    const double d = 120 * 0.796875 * 0.27;
    for (int i = 0; i < 9; ++i) {
      kit::LayerPtr mini = kit::Layer::create(QStringLiteral("mini%1").arg(i));
      mini->setContents(pixel());
      const QPointF c(60 + (i % 3 - 1) * d, 60 + (i / 3 - 1) * d);
      mini->setFrame(QRectF(c.x() - m0 / 2, c.y() - m0 / 2, m0, m0));
      tile->layer()->addSublayer(mini);
      minis.push_back(mini);
    }
    folder = std::make_shared<kit::View>(QRectF(0, 0, 1440, 900));
    box = std::make_shared<kit::View>(boxFrame);
    folder->addSubview(box);
    container = std::make_shared<FolderZoomContainerView>(folder, &zoom);
    container->setFrame(QRectF(0, 0, 1440, 900));
    grid->addSubview(container);
    content->layoutSubtreeIfNeeded();
    finishedToken = kit::notificationCenter().addObserver(GridNotification::folderOpenAnimationFinished,
                                                          [this](const kit::Notification&) { ++finished; });
  }
  ~FolderZoomFixture() override {
    // The views go while the zoom they registered with is still there.
    content->removeAllSubviews();
    window->close();
    kit::notificationCenter().removeObserver(finishedToken);
    FolderZoomHold::shared() = FolderZoomHold{};
  }

  // Icon i of the box at its cell (7 columns, 100 points apart), with a label below it.
  kit::View& addIcon(int i) {
    auto cell = std::make_shared<kit::View>(QRectF(40 + (i % 7) * 100, 30 + (i / 7) * 130, 90, 120));
    auto icon = std::make_shared<kit::View>(QRectF(5, 0, kIcon, kIcon));
    icon->layer()->setContents(pixel());
    auto label = std::make_shared<kit::View>(QRectF(0, 86, 90, 16));
    cell->addSubview(icon);
    cell->addSubview(label);
    box->addSubview(cell);
    icons.push_back(icon);
    labels.push_back(label);
    content->layoutSubtreeIfNeeded();
    return *icon;
  }

  FolderZoomGeometry geometry(int cells = 9) const {
    FolderZoomGeometry g;
    g.tileFrame = tileFrame;
    g.boxFrame = boxFrame;
    g.gridAnchor = QPointF(720, 450);
    g.gridScale = 0.955;
    for (int i = 0; i < cells; ++i) g.previewCells << QRectF();
    g.folderIconSize = kIcon;
    g.boxCornerRadius = 34;
    g.collapsedBoxScale = 0.11;
    g.startsFromTile = true;
    return g;
  }

  void advance(double seconds) { clock.advance(seconds); }
  double now() const { return clock.mediaTime(); }
  double containerOpacity() const { return container->layer()->opacity(); }

  kit::TestBackend backend;
  kit::VirtualClock& clock = backend.virtualClock();
  LayeredFolderZoom zoom;
  std::shared_ptr<kit::Window> window;
  kit::View* content = nullptr;
  kit::ViewPtr background, marker, grid, page, tile, folder, box;
  std::shared_ptr<FolderZoomContainerView> container;
  std::vector<kit::LayerPtr> minis;
  std::vector<kit::ViewPtr> icons, labels;
  const QRectF tileFrame{600, 300, 120, 120};
  const QRectF boxFrame{320, 200, 800, 400};
  int finished = 0;
  kit::ObserverToken finishedToken = 0;
};

}  // namespace folder_zoom_test
