// Drags over a window on the qt backend (offscreen): the whole window is one widget, so a drag
// that enters where no drop target lies (a drag that starts over a list row) must still reach
// the targets it later moves over.

#include "kit/dragging_info.h"
#include "kit/pasteboard_drag.h"
#include "kit/view.h"
#include "kit/window.h"
#include "support/qt_backend_fixture.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

class FileDropTarget final : public kit::View {
 public:
  explicit FileDropTarget(const QRectF& frame) : kit::View(frame) { registerForDraggedTypes({kit::PasteboardType::fileURL}); }
  int draggingEntered(const kit::DraggingInfo&) override { return kit::DragOperation::copy; }
  int draggingUpdated(const kit::DraggingInfo&) override { return kit::DragOperation::copy; }
};

TEST(QtWindowDropsTest, ADragEnteringOutsideEveryTargetStillReachesThem) {
  QtBackendScope qt;
  auto window = kit::Window::create(QRectF(40, 40, 400, 200));
  window->setTitle(QStringLiteral("Drops"));
  window->setContentView(std::make_shared<kit::View>(QRectF(0, 0, 400, 200)));
  window->contentView()->addSubview(std::make_shared<FileDropTarget>(QRectF(200, 0, 200, 200)));
  window->makeKeyAndOrderFront();
  QWidget* widget = nullptr;  // the window as the desktop knows it
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->windowTitle() == window->title()) widget = w;
  }
  ASSERT_NE(widget, nullptr);
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QStringLiteral("/Applications/Notes.app"))});

  // Entering over no target: taken, so that Qt goes on reporting moves, but with no operation.
  QDragEnterEvent enter(QPoint(50, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &enter);
  EXPECT_TRUE(enter.isAccepted());
  EXPECT_EQ(enter.dropAction(), Qt::IgnoreAction);
  // Over the target the move is taken with the target's operation; back outside it is refused.
  QDragMoveEvent over(QPoint(300, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &over);
  EXPECT_TRUE(over.isAccepted());
  EXPECT_EQ(over.dropAction(), Qt::CopyAction);
  QDragMoveEvent outside(QPoint(50, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &outside);
  EXPECT_FALSE(outside.isAccepted());
  // Entering over the target takes the drag with its operation.
  QDragEnterEvent onTarget(QPoint(300, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &onTarget);
  EXPECT_TRUE(onTarget.isAccepted());
  EXPECT_EQ(onTarget.dropAction(), Qt::CopyAction);
  window->close();
}

}  // namespace
