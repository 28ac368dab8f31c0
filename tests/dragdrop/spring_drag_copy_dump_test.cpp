// The drag-copy trace's dump of the copy, its host, the mover and the program's windows.

#include "diagnostics/drag_copy_diagnostics.h"
#include "dragdrop/spring_drag_copy_model.h"
#include "dragdrop/spring_drag_copy_overlay.h"
#include "kit/application.h"
#include "kit/test_backend.h"
#include "kit/view.h"
#include "kit/window.h"
#include "kit/window_list.h"
#include "kit/window_mover.h"

#include <gtest/gtest.h>

namespace {

// Compares the text made by SpringDragCopyOverlay::dumpLines() with a state set up to give known
// numbers. dumpLines() returns a function that reads the state afresh when called, so the first
// test calls the same one before install, after it and once the overlay is destroyed. Lines are
// mostly looked up by how they begin, which leaves their order free apart from the opening lines
// and the window list. The two tests cover the two hosts: a layer in the launcher window, and a
// child window, where the numbers include the window's own position.
QString lineStarting(const QStringList& lines, const QString& start) {
  for (const QString& line : lines) {
    if (line.startsWith(start)) return line;
  }
  // An empty string means that no line begins so. Checks for a missing line use isEmpty(), and a
  // contains() on the result fails when the line is absent.
  return QString();
}

class SpringDragCopyDumpTest : public ::testing::Test {
 protected:
  SpringDragCopyDumpTest() {
    backend.simulatedScreens().setScreens({kit::ScreenInfo{QRectF(0, 0, 1920, 1080), QRectF(0, 30, 1920, 1050), 2.0,
                                                           1, 60.0, QStringLiteral("main")}});
    backend.simulatedScreens().setPointerLocation(QPointF(500, 400));
    kit::installWindowList(&list);
  }
  // The installed list is a member of this fixture, so it is uninstalled before it is destroyed.
  // The availability is reset too, because the second test switches it on.
  ~SpringDragCopyDumpTest() override {
    kit::installWindowList(nullptr);
    kit::WindowMover::simulateAvailability(std::nullopt);
  }

  kit::TestBackend backend;
  kit::SimulatedWindowList list;
  SpringDragCopyModel model;
};

TEST_F(SpringDragCopyDumpTest, DumpsTheCopyItsHostTheMoverAndOnlyThisProgramsWindows) {
  AppInfo mail;
  mail.id = QUuid::createUuid();
  mail.name = QStringLiteral("Mail");
  model.configure(mail, FolderLayoutInfo{30, 20, 24, 120, 80, 13, 110, 6}, 0.5);
  auto window = kit::Window::create(QRectF(100, 50, 1000, 700), kit::WindowStyle::titled);
  window->orderFront();
  // Held by pointer so that the overlay can be destroyed in the middle of the test while the dump
  // function made from it stays in use.
  auto overlay = std::make_unique<SpringDragCopyOverlay>(model);
  const DragCopyDiagnostics::DumpLines dump = SpringDragCopyOverlay::dumpLines(overlay.get(), model);

  QStringList lines = dump();
  EXPECT_EQ(lines.value(0), QStringLiteral("  copy model: app Mail, opacity 1.0, iconScale 0.5, layoutScale 1.0, "
                                           "departureScale nil, iconSize 80.0"));
  // The same point is given twice: mouseLocation counts upwards from the bottom of the 1080-point
  // screen, so 400 from the top becomes 680.
  EXPECT_EQ(lines.value(1), QStringLiteral("  pointer (global, top left): (500.0, 400.0), mouseLocation (500.0, 680.0), "
                                           "buttons 0"));
  EXPECT_TRUE(lineStarting(lines, QStringLiteral("  copy center:")).isEmpty()) << "nothing written yet";
  EXPECT_TRUE(lineStarting(lines, QStringLiteral("  mover:")).contains(QStringLiteral("lastTopLeft nil")));

  // The entries with 4242 belong to this program and those with 77 to another. The missing values
  // check that a gap in the window server's answer is printed as a question mark and does not drop
  // the entry.
  list.setOnScreenWindows(std::vector<kit::WindowListEntry>{
      {77, 0, 901, 1.0, QRectF(0, 0, 1920, 30)},
      {4242, std::nullopt, window->windowNumber(), 1.0, QRectF(100, 50, 1000, 700)},
      {77, 0, 902, 1.0, std::nullopt},
      {4242, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
  });
  overlay->install(*window, QPointF(400, 300));
  // Two frames at 60 Hz, enough for the position to be written and then applied to the layer that
  // the dump reads.
  backend.virtualClock().advance(1 / 30.0);
  lines = dump();
  EXPECT_EQ(lineStarting(lines, QStringLiteral("  overlay host mode:")),
            QStringLiteral("  overlay host mode: subview, rootOffset (0.0, 0.0)"));
  // The shift is the copy's top-left in the content view, (400 - 210, 300 - 210). The layer's own
  // bounds stay those of the 1000 by 700 content view, since the transform moves its sublayers.
  EXPECT_TRUE(lineStarting(lines, QStringLiteral("  overlay layer:"))
                  .contains(QStringLiteral("zPosition 10000.0, hidden false, opacity 1.0, bounds (0.0, 0.0, 1000.0, 700.0), "
                                           "sublayerTransform tx 190.0 ty 90.0")));
  EXPECT_TRUE(lineStarting(lines, QStringLiteral("  mover:"))
                  .startsWith(QStringLiteral("  mover: linked true, mode hold, ")));
  // The global centre adds the window's corner: 100 + 400 = 500 and 50 + 300 = 350.
  EXPECT_EQ(lineStarting(lines, QStringLiteral("  copy center:")),
            QStringLiteral("  copy center: overlay space (400.0, 300.0), global (500.0, 350.0), visible in overlay bounds true"));
  EXPECT_TRUE(lineStarting(lines, QStringLiteral("  copy host view:")).startsWith(
      QStringLiteral("  copy host view: frame (0.0, 0.0, 420.0, 420.0), hidden false")));
  EXPECT_TRUE(lines.contains(QStringLiteral("  copy host layer tree:")));
  EXPECT_FALSE(lineStarting(lines, QStringLiteral("  render cacheDisplay: ")).isEmpty());
  EXPECT_FALSE(lineStarting(lines, QStringLiteral("  render layer: ")).isEmpty());
  EXPECT_TRUE(lineStarting(lines, QStringLiteral("  main window: #")).contains(QStringLiteral(" parent none screen (0.0, 0.0, 1920.0, 1080.0) backing 2.0")));
  EXPECT_TRUE(lineStarting(lines, QStringLiteral("  main content view: ")).endsWith(QStringLiteral("PassThroughView")));
  EXPECT_EQ(lineStarting(lines, QStringLiteral("  main child windows:")), QStringLiteral("  main child windows: "));
  const qsizetype heading = lines.indexOf(QStringLiteral("  window server (on screen, front to back, Tilefold only):"));
  ASSERT_GE(heading, 0);
  // The number in brackets is the entry's place in the whole list. Leaving out the other program's
  // entries 0 and 2 therefore gives [1] and [3] and not [0] and [1].
  EXPECT_EQ(lines.mid(heading + 1),
            (QStringList{QStringLiteral("    [1] #%1 layer ? alpha 1 bounds 100,50 1000x700").arg(window->windowNumber()),
                         QStringLiteral("    [3] #? layer ? alpha ? bounds ?")}));

  // The function outlives the overlay and has to notice that it is gone: the model and pointer
  // lines remain, followed by a nil in place of the rest.
  overlay.reset();
  lines = dump();
  ASSERT_EQ(lines.size(), 3);
  EXPECT_EQ(lines.value(2), QStringLiteral("  overlay: nil"));
}

TEST_F(SpringDragCopyDumpTest, AChildWindowHostIsNamedAndListedAsTheLauncherWindowsChild) {
  kit::WindowMover::simulateAvailability(true);
  auto window = kit::Window::create(QRectF(100, 50, 1000, 700), kit::WindowStyle::titled);
  window->orderFront();
  SpringDragCopyOverlay overlay(model);
  overlay.install(*window, QPointF(400, 300));
  backend.virtualClock().runUntilIdle();  // the window server reports the move
  const QStringList lines = SpringDragCopyOverlay::dumpLines(&overlay, model)();
  EXPECT_EQ(lineStarting(lines, QStringLiteral("  overlay host mode:")),
            QStringLiteral("  overlay host mode: child window, rootOffset (100.0, 50.0)"));
  // Here the shift includes the window's corner: 100 + 400 - 210 = 290 and 50 + 300 - 210 = 140,
  // the same corner as the child window's frame below.
  EXPECT_TRUE(lineStarting(lines, QStringLiteral("  overlay layer:")).contains(QStringLiteral("sublayerTransform tx 290.0 ty 140.0")));
  const QString child = lineStarting(lines, QStringLiteral("  main child windows: #"));
  EXPECT_TRUE(child.contains(QStringLiteral(" frame (290.0, 140.0, 420.0, 420.0) ")));
  // The space after the number keeps a window number from matching a longer one that begins with
  // the same digits.
  EXPECT_TRUE(child.contains(QStringLiteral(" parent #%1 ").arg(window->windowNumber())));
  EXPECT_TRUE(lineStarting(lines, QStringLiteral("  overlay view:")).contains(QStringLiteral(" parent #%1 ").arg(window->windowNumber())));
}

}  // namespace
