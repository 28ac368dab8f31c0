/*
 * Runs the folder zoom trace on a test backend and compares the file it leaves with text built
 * from the same clock. One group of tests covers the switch, the header, appending and failed
 * writes, where each trace object stands for one run of the program. The others call the static
 * helpers directly: those that turn a layer tree into lines, and the one that words the system's
 * name for a header. Expected headers and stamps are computed from the current virtual time, so
 * they must be taken while the clock stands where it does at the write.
 */
#include "diagnostics/folder_zoom_diagnostics.h"

#include "diagnostics/trace_log.h"
#include "kit/dispatch_queue.h"
#include "kit/layer.h"
#include "kit/test_backend.h"
#include "kit/user_defaults.h"
#include "kit/view.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

class FolderZoomDiagnosticsTest : public ::testing::Test {
 protected:
  kit::TestBackend backend;
  // The tests read the file straight after a call without waiting on this queue, so they depend on
  // its work being finished when the call returns.
  kit::DispatchQueue queue{QStringLiteral("FolderZoomDiagnostics")};
  // Nothing here creates this folder beforehand. The trace makes it with its first written entry,
  // which is why its absence proves that nothing was written.
  QString folder = backend.paths().logs + QStringLiteral("/trace");
  QString path = folder + QStringLiteral("/FolderZoom.log");

  // The sources hold plain pointers to the fixture's backend and queue, so a trace must not
  // outlive the test. Calling this twice with one path imitates two runs that share a log.
  std::unique_ptr<FolderZoomDiagnostics> trace(const QString& at) {
    FolderZoomDiagnostics::Sources s;
    s.defaults = &backend.standardUserDefaults();
    s.clock = &backend.clock();
    s.filePath = at;
    s.programAndSystem = QStringLiteral(" Tilefold 1.0 (1), Test System 12");
    s.queue = &queue;
    return std::make_unique<FolderZoomDiagnostics>(s);
  }
  void switchOn(bool on) { backend.standardUserDefaults().set(FolderZoomDiagnostics::kSwitchKey, on); }
  QString read(const QString& at) {
    QFile f(at);
    // The marker keeps a missing or unreadable file apart from one that is empty.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<none>");
  }
  // The leading newline leaves a blank line between runs. The time is in UTC to the second, unlike
  // the entries, which carry the media time with three decimals.
  QString header() {
    return QStringLiteral("\n=== ") + backend.clock().now().toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
           QStringLiteral(" +0000 Tilefold 1.0 (1), Test System 12\n");
  }
};

TEST_F(FolderZoomDiagnosticsTest, OffWritesNothingAndTheSwitchIsReadAtEveryCall) {
  auto t = trace(path);
  t->log(QStringLiteral("open: tile"));
  t->logCloseSwap({QStringLiteral("a")});
  EXPECT_FALSE(QFileInfo::exists(folder));

  // The trace built while the switch was off starts to write now, without being built again.
  switchOn(true);
  backend.virtualClock().advance(1.5);
  const QString stamp = QString::number(backend.clock().mediaTime(), 'f', 3);
  t->log(QStringLiteral("open: tile"));
  switchOn(false);
  t->log(QStringLiteral("not written"));
  // Comparing the whole file also proves that the entries made while the switch was off were not
  // held back and written later.
  EXPECT_EQ(read(path), header() + stamp + QStringLiteral(" open: tile\n"));
}

TEST_F(FolderZoomDiagnosticsTest, HeaderOncePerRunAndRunsAppend) {
  switchOn(true);
  const QString stamp = QString::number(backend.clock().mediaTime(), 'f', 3);
  auto first = trace(path);
  first->log(QStringLiteral("one"));
  // Each line of the list is indented by four more spaces on top of its own, so "  L2" ends up
  // with six.
  first->logCloseSwap({QStringLiteral("L1 (0.0,0.0 1.0x1.0)"), QStringLiteral("  L2")});
  const QString firstRun = header() + stamp + QStringLiteral(" one\n") + stamp +
                           QStringLiteral(" close swap, tile layers:\n    L1 (0.0,0.0 1.0x1.0)\n      L2\n");
  EXPECT_EQ(read(path), firstRun);

  auto second = trace(path);  // the next run of the program
  // The second run appends its own header after the first run's text. The width 300.25 lies
  // exactly between two one-decimal values and is expected as 300.2. Other glass views share one
  // line, while layers get a line each.
  second->logFolderGlass(FolderZoomDiagnostics::glassMaterialName(2), QRectF(10, 20, 300.25, 200),
                         {QStringLiteral("A"), QStringLiteral("B")}, {QStringLiteral("x")});
  EXPECT_EQ(read(path), firstRun + header() + stamp +
                            QStringLiteral(" folder glass Chromatic in window (10.0,20.0 300.2x200.0)\n"
                                           "  other glass views: A B\n  layers:\n    x\n"));
}

TEST_F(FolderZoomDiagnosticsTest, AnEntryThatCannotBeAppendedIsDroppedAndNothingIsReplaced) {
  switchOn(true);
  // The trace's path is taken by a folder: it cannot be opened, and stays what it is.
  QDir().mkpath(path);
  auto blocked = trace(path);
  blocked->log(QStringLiteral("dropped"));
  EXPECT_TRUE(QFileInfo(path).isDir());

  // A log folder that cannot be made (a file stands where it would go).
  QDir().mkpath(folder + QStringLiteral("/x"));
  QFile plain(folder + QStringLiteral("/x/file"));
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.write("keep");
  plain.close();
  auto unwritable = trace(folder + QStringLiteral("/x/file/FolderZoom.log"));
  unwritable->log(QStringLiteral("dropped"));
  EXPECT_EQ(read(folder + QStringLiteral("/x/file")), QStringLiteral("keep"));

  // An existing trace is appended to, never rewritten.
  const QString other = folder + QStringLiteral("/Other.log");
  QFile existing(other);
  ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
  existing.write("before\n");
  existing.close();
  EXPECT_TRUE(TraceLog::append(other, "after\n"));
  EXPECT_EQ(read(other), QStringLiteral("before\nafter\n"));
  // `path` is still the folder made at the start of this test, so the append fails and reports it
  // by its result.
  EXPECT_FALSE(TraceLog::append(path, "x"));
}

// A view type of our own, named in the lines.
class ZoomProbeView : public kit::View {};

TEST(FolderZoomDiagnosticsLinesTest, LayerTreeLines) {
  kit::TestBackend backend;
  auto view = std::make_shared<ZoomProbeView>();
  view->setFrame(QRectF(10, 20, 100, 50));
  const kit::LayerPtr root = kit::Layer::create();
  root->setFrame(QRectF(0, 0, 400, 300));
  // The view's own layer is added, not the view, yet the lines call it ZoomProbeView: a layer that
  // belongs to a view is named after the view's type.
  root->addSublayer(view->layer());
  const kit::LayerPtr inner = kit::Layer::create();
  inner->setFrame(QRectF(5, 5, 40, 40));
  inner->setOpacity(0.5);
  inner->setHidden(true);
  inner->setMasksToBounds(true);
  QImage image(4, 4, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::red);
  inner->setContents(image);
  kit::BasicAnimation fade(QStringLiteral("opacity"));
  // The clock is not moved in this test, so the ten-second fade is still attached when the lines
  // are made.
  fade.duration = 10;
  inner->addAnimation(fade, QStringLiteral("folderZoomOpacity"));
  view->layer()->addSublayer(inner);

  QStringList lines;
  FolderZoomDiagnostics::describeLayerTree(*root, *root, 0, 6, lines, 220);
  ASSERT_EQ(lines.size(), 3);
  // The text ends with a space even when no flag follows, and the comparison includes it.
  EXPECT_EQ(lines[0], QStringLiteral("Layer (0.0,0.0 400.0x300.0) op 1.00 "));
  EXPECT_EQ(lines[1], QStringLiteral("  ZoomProbeView (10.0,20.0 100.0x50.0) op 1.00 "));
  // Frames are given in the coordinates of the reference layer, not of the parent: the inner layer
  // at (5, 5) in a view at (10, 20) shows as (15, 25).
  EXPECT_EQ(lines[2],
            QStringLiteral("    Layer (15.0,25.0 40.0x40.0) op 0.50 hidden contents clips anim[folderZoomOpacity]"));

  QStringList limited;
  // With a limit of two lines the walk stops before the inner layer.
  FolderZoomDiagnostics::describeLayerTree(*root, *root, 0, 6, limited, 2);
  EXPECT_EQ(limited.size(), 2);
  QStringList shallow;
  // The depth limit is inclusive: a limit of 1 still describes depth 0 and depth 1.
  FolderZoomDiagnostics::describeLayerTree(*root, *root, 0, 1, shallow, 220);
  EXPECT_EQ(shallow.size(), 2);

  QStringList icons;
  // Of the three layers only the one that carries an image is listed. Its depth follows the frame
  // as "d2", and being hidden adds a mark but does not leave it out.
  FolderZoomDiagnostics::traceIconLayers(*root, 0, icons, *root, 40);
  EXPECT_EQ(icons, QStringList{QStringLiteral("Layer(15.0,25.0 40.0x40.0)d2hidden")});

  // Inside the tile's region (host coordinates, host at (10, 20)): the probe's layer and its sublayer.
  QStringList grid;
  // Frames are taken relative to the host's origin here: the probe goes from (10, 20) to (0, 0)
  // and the inner layer from (15, 25) to (5, 5). The root gets no line, and the closure decides
  // which lines say "grid true".
  FolderZoomDiagnostics::traceGridLayers(*root, 0, *root, QRectF(0, 0, 100, 50), QPointF(10, 20),
                                         [&](const kit::Layer& l) { return &l == inner.get(); }, grid);
  ASSERT_EQ(grid.size(), 2);
  EXPECT_EQ(grid[0], QStringLiteral("  ZoomProbeView (0.0,0.0 100.0x50.0) op 1.00 shown 1.00 grid false anim[]"));
  // Checked by its beginning and its end, which leaves out the figure after "shown" for this layer
  // with a running opacity animation.
  EXPECT_TRUE(grid[1].startsWith(QStringLiteral("    Layer (5.0,5.0 40.0x40.0) op 0.50 shown ")));
  EXPECT_TRUE(grid[1].endsWith(QStringLiteral(" grid true anim[folderZoomOpacity]")));
}

}  // namespace

namespace {

// The system in a trace's header: its own name and version once, then the kernel's version.
TEST(TraceHeaderSystemTest, NamesTheSystemOnce) {
  struct Case {
    const char* description;
    const char* platformName;
    const char* platformVersion;
    const char* expected;
  };
  // A closing bracket with the kernel turns into ", kernel" and the version, while an earlier one
  // such as "(bookworm)" stays. The version comes from the bracket and not from the platform
  // field, as the second row shows with 6.1.0 against 12. If the name before the bracket already
  // is the platform with that version, the bracket is dropped. An empty description falls back to
  // platform name and version.
  const Case cases[] = {
      {"Debian GNU/Linux 12 (bookworm) (linux 6.18.44-fc)", "Linux", "6.18.44",
       "Debian GNU/Linux 12 (bookworm), kernel 6.18.44-fc"},
      {"Test System 12 (linux 6.1.0)", "Linux", "12", "Test System 12, kernel 6.1.0"},
      {"Linux 6.1.0 (linux 6.1.0)", "Linux", "6.1.0", "Linux 6.1.0"},
      {"Plain System", "Linux", "1", "Plain System"},
      {"", "Linux", "6.1.0", "Linux 6.1.0"},
  };
  for (const Case& c : cases) {
    kit::SystemInfo info;
    info.versionDescription = QString::fromUtf8(c.description);
    info.platformName = QString::fromUtf8(c.platformName);
    info.platformVersion = QString::fromUtf8(c.platformVersion);
    EXPECT_EQ(TraceLog::systemText(info), QString::fromUtf8(c.expected)) << c.description;
  }
}

}  // namespace
