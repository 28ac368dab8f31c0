// The drag-copy trace on the test backend: writes run inline, follow-ups on the virtual clock.

#include "diagnostics/drag_copy_diagnostics.h"
#include "kit/layer.h"
#include "kit/test_backend.h"
#include "kit/user_defaults.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// A file that cannot be opened reads as an empty string, just like an empty log, so a check that
// some text is absent means little unless the same test also finds text that is present.
QString contents(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

class DragCopyDiagnosticsTest : public ::testing::Test {
 protected:
  // The switch has to be stored before the trace is built, because a trace reads it once and keeps
  // that answer. A second call in one test destroys the earlier trace, and the reference returned
  // for it dies too.
  DragCopyDiagnostics& trace(bool on) {
    kit::standardUserDefaults().set(DragCopyDiagnostics::kSwitchKey, on);
    return *(trace_ = std::make_unique<DragCopyDiagnostics>(DragCopyDiagnostics::Sources{
                 nullptr, nullptr, nullptr, folder, nullptr}));
  }
  QString log() const { return contents(folder + QStringLiteral("/DragCopyDiagnostics.log")); }

  // Declared first because `folder` is computed from it. Members are destroyed in reverse order,
  // so the trace goes before the backend it ran on.
  kit::TestBackend backend;
  QString folder = backend.root() + QStringLiteral("/Logs/Tilefold");
  std::unique_ptr<DragCopyDiagnostics> trace_;
};

TEST_F(DragCopyDiagnosticsTest, OffTouchesNothingAndCallsNoClosure) {
  DragCopyDiagnostics& t = trace(false);
  int called = 0;
  // The comma expression counts the call and then yields the text, so `called` rises if the trace
  // evaluates a closure at all.
  t.log([&] { return ++called, QStringLiteral("x"); });
  t.logState(QStringLiteral("handoff"), [&] { return ++called, QStringList(); }, true);
  t.logLines({QStringLiteral("a")});
  // Two seconds is past the last follow-up, due at 1000 ms, so a dump scheduled despite the switch
  // would have run by now.
  backend.virtualClock().advance(2);
  EXPECT_EQ(called, 0);
  EXPECT_FALSE(QDir(folder).exists());
  // The switch is read once a run: setting it now changes nothing.
  kit::standardUserDefaults().set(DragCopyDiagnostics::kSwitchKey, true);
  t.log([&] { return ++called, QStringLiteral("x"); });
  EXPECT_EQ(called, 0);
}

TEST_F(DragCopyDiagnosticsTest, NumbersDumpsAndRepeatsFollowUpsUnderTheSameNumber) {
  backend.mutableSystemInfo().machineModel = QStringLiteral("Model 7");
  backend.mutableSystemInfo().versionDescription = QStringLiteral("Debian 12 (kernel 6.1)");
  DragCopyDiagnostics& t = trace(true);
  t.log([] { return QStringLiteral("session start: home main, members 1"); });
  int dumps = 0;
  // The final `true` asks for follow-ups. The closure runs once at the call and again at 50, 300
  // and 1000 ms, which gives the four dumps counted below, each taken afresh rather than copied
  // from the first.
  t.logState(QStringLiteral("handoff"), [&] { return ++dumps, QStringList{QStringLiteral("  copy model: app nil")}; },
             true);
  // An empty closure is allowed: the record is then its title alone. It still takes number 2, and
  // `false` means that no follow-up comes after it.
  t.logState(QStringLiteral("drop"), {}, false);
  // At 49 ms the first follow-up is not yet due, so the count is still 1. The next step brings the
  // clock to 1049 ms, past all three.
  backend.virtualClock().advance(0.049);
  EXPECT_EQ(dumps, 1);
  backend.virtualClock().advance(1.0);
  EXPECT_EQ(dumps, 4);

  const QString text = log();
  // The header names the system as every trace does: its name once, then its kernel's version.
  EXPECT_TRUE(text.startsWith(QStringLiteral("\n===== Tilefold ")));
  EXPECT_TRUE(text.contains(QStringLiteral(" +0000 | Debian 12, kernel 6.1 | Model 7 =====\n"))) << text.toStdString();
  EXPECT_EQ(text.count(QStringLiteral("=====\n")), 1);
  // Cuts each line from its first '#', which removes the time stamp, and drops lines without one.
  // What is left shows the order of writing: "#2 drop" stands before the follow-ups of #1, since
  // those are written when they fall due and not grouped with their first record.
  const QStringList titles = [&] {
    QStringList out;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
      const qsizetype hash = line.indexOf(QLatin1Char('#'));
      if (hash >= 0) out << line.mid(hash);
    }
    return out;
  }();
  EXPECT_EQ(titles, (QStringList{"#1 handoff", "#2 drop", "#1 handoff +50 ms", "#1 handoff +300 ms",
                                 "#1 handoff +1000 ms"}));
  EXPECT_TRUE(text.contains(QStringLiteral(" #1 handoff\n  copy model: app nil\n")));
  EXPECT_TRUE(text.contains(QStringLiteral(" session start: home main, members 1\n")));
  // Follow-ups reuse the number of their record and do not use up new ones, so after five titled
  // records the next number is 3.
  t.logState(QStringLiteral("spring open compact"), {}, false);
  EXPECT_TRUE(log().contains(QStringLiteral(" #3 spring open compact\n")));
}

TEST_F(DragCopyDiagnosticsTest, LayerTreeStopsAtDepthFiveAndAtFourHundredLines) {
  kit::LayerPtr root = kit::Layer::create();
  kit::Layer* tip = root.get();
  // Builds a chain of nine layers, at depths 0 to 8. Depth 5 is the last one described, so six
  // lines come out.
  for (int i = 0; i < 8; ++i) {
    kit::LayerPtr child = kit::Layer::create();
    // The fractions show how frames are widened to whole units: the left edge 0.5 goes down to 0,
    // the right edge 0.5 + 10.2 = 10.7 goes up to 11, and the width is therefore printed as 11.0.
    child->setFrame(QRectF(0.5, 1, 10.2, 10));
    tip->addSublayer(child);
    tip = child.get();
  }
  QStringList lines;
  DragCopyDiagnostics::describeLayerTree(*root, 0, lines);
  ASSERT_EQ(lines.size(), 6);
  EXPECT_TRUE(lines[0].startsWith(QStringLiteral("    ")));
  // The indent is four spaces plus two for each level, so depth 5 gives 4 + 2 * 5 = 14.
  EXPECT_TRUE(lines[5].startsWith(QString(14, QLatin1Char(' '))));
  EXPECT_TRUE(lines[1].contains(QStringLiteral(" frame (0.0, 1.0, 11.0, 10.0) hidden false opacity 1.0 mask false")))
      << lines[1].toStdString();

  kit::LayerPtr wide = kit::Layer::create();
  for (int i = 0; i < 10; ++i) wide->addSublayer(kit::Layer::create());
  QStringList full;
  // The limit applies to the whole list, including lines that were there before the call. With 396
  // taken, just four of the eleven layers fit: the parent and three of its children.
  for (int i = 0; i < 396; ++i) full << QString();
  DragCopyDiagnostics::describeLayerTree(*wide, 0, full);
  EXPECT_EQ(full.size(), 400);
}

TEST_F(DragCopyDiagnosticsTest, KeepsTwelveSnapshotsARun) {
  DragCopyDiagnostics& t = trace(true);
  QImage image(4, 4, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::red);
  // Fourteen saves under one name give twelve files. Numbering starts at 01 and is part of the
  // file name, so equal names do not overwrite each other, and saves after the twelfth are
  // dropped.
  for (int i = 0; i < 14; ++i) t.saveSnapshot(image, QStringLiteral("layer"));
  EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/DragCopy-01-layer.png")));
  EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/DragCopy-12-layer.png")));
  EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/DragCopy-13-layer.png")));
  EXPECT_EQ(QDir(folder).entryList({QStringLiteral("*.png")}).size(), 12);
}

TEST_F(DragCopyDiagnosticsTest, CountsDrawnPixelsOnEverySecondRowAndColumn) {
  QImage image(4, 4, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  image.setPixelColor(0, 0, QColor(0, 0, 0, 9));   // visited, drawn
  image.setPixelColor(2, 2, QColor(0, 0, 0, 8));   // visited, too faint
  image.setPixelColor(1, 1, QColor(0, 0, 0, 255)); // not visited
  // Rows 0 and 2 and columns 0 and 2 are visited, four pixels in all. Only the one with alpha 9
  // counts, as alpha 8 is still too faint, and that single hit is multiplied by four to stand for
  // the whole image: 1 * 4 = 4.
  EXPECT_EQ(DragCopyDiagnostics::countDrawnPixels(image), 4);
  // An image that cannot be counted gives -1, which keeps it apart from 0, the result for an image
  // with nothing drawn.
  EXPECT_EQ(DragCopyDiagnostics::countDrawnPixels(QImage(4, 4, QImage::Format_RGB888)), -1);
  EXPECT_EQ(DragCopyDiagnostics::countDrawnPixels(QImage()), -1);
}

TEST_F(DragCopyDiagnosticsTest, AnUnwritableFileDropsRecordsAndRetriesWithoutRepeatingTheHeader) {
  // A file where the folder should be: nothing can be created under it.
  QDir().mkpath(backend.root() + QStringLiteral("/Logs"));
  {
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  }
  DragCopyDiagnostics& t = trace(true);
  t.log([] { return QStringLiteral("lost"); });
  // The lost record must already have been tried at this point, which holds because writes run
  // inline. With the blocking file gone, the next record can create the folder and the log.
  ASSERT_TRUE(QFile::remove(folder));
  t.log([] { return QStringLiteral("kept"); });
  t.log([] { return QStringLiteral("also kept"); });
  const QString text = log();
  // The header went with the first, failed write and is not tried again, so the file starts
  // directly with the record that was kept.
  EXPECT_FALSE(text.contains(QStringLiteral("=====")));
  EXPECT_FALSE(text.contains(QStringLiteral("lost")));
  EXPECT_TRUE(text.contains(QStringLiteral(" kept\n"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral(" also kept\n")));
}

TEST_F(DragCopyDiagnosticsTest, WritesValuesInTheirShortestForms) {
  // Whole numbers keep one decimal, other values get no padding, and very small ones switch to an
  // exponent.
  EXPECT_EQ(DragCopyDiagnostics::formatDouble(1), QStringLiteral("1.0"));
  EXPECT_EQ(DragCopyDiagnostics::formatDouble(0.35), QStringLiteral("0.35"));
  EXPECT_EQ(DragCopyDiagnostics::formatDouble(2e-05), QStringLiteral("2e-05"));
  EXPECT_EQ(DragCopyDiagnostics::formatRect(QRectF(0, 25, 420, 420)), QStringLiteral("(0.0, 25.0, 420.0, 420.0)"));
  EXPECT_EQ(DragCopyDiagnostics::formatOptionalPoint(std::nullopt), QStringLiteral("nil"));
}

}  // namespace
