/*
 * Runs the launcher glass trace on a test backend, with a small view hierarchy to describe. The
 * trace turns a view into a block of text about appearance, views and layers, and writes such
 * blocks at once and again after delays that the virtual clock drives. The tests compare both the
 * returned text and the file, and cover the size limit that decides whether an old file is
 * continued. The fixture's `dark` flag feeds the appearance through a closure, so changing it
 * affects a trace that already exists.
 */
#include "diagnostics/launcher_glass_diagnostics.h"

#include "kit/dispatch_queue.h"
#include "kit/layer.h"
#include "kit/test_backend.h"
#include "kit/user_defaults.h"
#include "kit/view.h"
#include "window/real_liquid_glass_effect_view.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// A glass background whose glass is the program's stand-in pane.
class GlassHostStandIn : public kit::View, public LauncherGlassTraceable {
 public:
  GlassHostStandIn() : glass_(std::make_shared<RealLiquidGlassEffectView>()) {
    setFrame(QRectF(0, 0, 200, 100));
    glass_->setFrame(QRectF(0, 0, 200, 100));
    addSubview(glass_);
  }
  // The pointer does not pass ownership and is valid as long as the host is.
  kit::View* glassView() const override { return glass_.get(); }

 private:
  std::shared_ptr<RealLiquidGlassEffectView> glass_;
};

class LauncherGlassDiagnosticsTest : public ::testing::Test {
 protected:
  kit::TestBackend backend;
  kit::DispatchQueue queue{QStringLiteral("LauncherGlassDiagnostics")};
  QString path = backend.paths().logs + QStringLiteral("/LauncherGlass.log");
  bool dark = true;

  // The trace keeps pointers into the fixture and a closure that captures it, so it must be
  // destroyed before the fixture is.
  std::unique_ptr<LauncherGlassDiagnostics> trace() {
    LauncherGlassDiagnostics::Sources s;
    s.defaults = &backend.standardUserDefaults();
    s.clock = &backend.clock();
    s.mainQueue = &backend.mainQueue();
    s.filePath = path;
    s.programAndSystem = QStringLiteral(" Tilefold 1.0 (1), Test System 12");
    s.queue = &queue;
    s.prefersDark = [this] { return dark; };
    return std::make_unique<LauncherGlassDiagnostics>(s);
  }
  void switchOn(bool on) { backend.standardUserDefaults().set(LauncherGlassDiagnostics::kSwitchKey, on); }
  QString read() {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<none>");
  }
  // Has to be called while the clock stands at the second of the first write, since the header
  // carries that time.
  QString header() {
    return QStringLiteral("\n=== ") + backend.clock().now().toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
           QStringLiteral(" +0000 Tilefold 1.0 (1), Test System 12\n");
  }
  QString stamp() { return QString::number(backend.clock().mediaTime(), 'f', 3); }
};

TEST_F(LauncherGlassDiagnosticsTest, FirstWriteOfAProcessStartsAfreshOnlyAboveTheLimit) {
  struct Case {
    const char* name;
    qint64 size;
    bool kept;
  };
  // The limit itself is still allowed: 4,000,000 bytes are kept and appended to, and one byte more
  // makes the first write start an empty file.
  const Case cases[] = {{"at the limit", 4'000'000, true}, {"one byte over", 4'000'001, false}};
  for (const Case& c : cases) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
    old.write(QByteArray(c.size, 'x'));
    old.close();
    // A new trace stands for a new process here, so the size is judged again for each case.
    auto t = trace();
    switchOn(false);
    t->log(QStringLiteral("off"));
    // While the switch is off even an oversized file keeps its length: starting afresh belongs to
    // the first real write, not to building the trace.
    EXPECT_EQ(QFileInfo(path).size(), c.size) << c.name;
    switchOn(true);
    t->log(QStringLiteral("one"));
    t->log(QStringLiteral("two"));
    const QString added = header() + stamp() + QStringLiteral(" one\n") + stamp() + QStringLiteral(" two\n");
    // Two entries follow a single header in either case. This also shows that the second entry
    // does not start the file over: the result is the old size, or 0, plus the bytes of all three
    // parts.
    EXPECT_EQ(QFileInfo(path).size(), (c.kept ? c.size : 0) + added.toUtf8().size()) << c.name;
    EXPECT_TRUE(read().endsWith(added)) << c.name;
  }
}

TEST_F(LauncherGlassDiagnosticsTest, DumpOfAGlassHostWithItsStandInPane) {
  auto t = trace();
  auto host = std::make_shared<GlassHostStandIn>();
  host->layer()->setName(QStringLiteral("host"));
  host->layer()->setCornerRadius(12);
  // The description is returned as text and does not depend on the switch, which is never turned
  // on in this test.
  const QStringList lines = t->describeGlassState(*host, QStringLiteral("glass moved to window")).split('\n');
  // Stops the test here if the text is too short, as the lines below are read by index.
  ASSERT_GE(lines.size(), 11);
  EXPECT_EQ(lines[0], QStringLiteral("--- glass moved to window ---"));
  EXPECT_EQ(lines[1], QStringLiteral("system: AppleInterfaceStyle=Dark NSApp.appearance=nil NSApp.effective="
                                     "DarkAqua(dark) active=false reduceTransparency=false increaseContrast=false"));
  EXPECT_EQ(lines[2], QStringLiteral("options: nil; NSGlassEffectView available: false"));
  EXPECT_EQ(lines[3], QStringLiteral("window: none"));
  // Appearance is nil because the view sets none of its own. The effective value then follows the
  // dark setting from the fixture.
  EXPECT_EQ(lines[4], QStringLiteral("background GlassHostStandIn appearance=nil effective=DarkAqua(dark) "
                                     "frame=(0, 0, 200, 100)"));
  EXPECT_EQ(lines[5], QStringLiteral("glass RealLiquidGlassEffectView appearance=nil effective=DarkAqua(dark)"));
  EXPECT_EQ(lines[6], QStringLiteral("glass stored state:"));
  // This pane has no stored state to show, but the indent alone still takes a line, which puts
  // "views:" at index 8.
  EXPECT_EQ(lines[7], QStringLiteral("    "));
  EXPECT_EQ(lines[8], QStringLiteral("views:"));
  EXPECT_EQ(lines[9], QStringLiteral("    GlassHostStandIn 200x100 appearance=nil effective=DarkAqua(dark)"));
  EXPECT_EQ(lines[10], QStringLiteral("      RealLiquidGlassEffectView 200x100 appearance=nil effective=DarkAqua(dark)"));
  // The position is searched for rather than fixed, and the check on it keeps a failed search,
  // which gives -1, from being used as an index.
  const qsizetype layers = lines.indexOf(QStringLiteral("layers:"));
  ASSERT_GT(layers, 0);
  EXPECT_EQ(lines[layers + 1], QStringLiteral("    kit::Layer \"host\" 200x100 r=12.0"));

  // The same trace is asked again, which shows that the setting is looked up for each description
  // and not remembered.
  dark = false;
  const QString light = t->describeGlassState(*host, QStringLiteral("x"));
  EXPECT_TRUE(light.contains(QStringLiteral("AppleInterfaceStyle=(Light) ")));
  EXPECT_TRUE(light.contains(QStringLiteral("effective=Aqua(light)")));
  // A plain view shows no glass lines.
  EXPECT_FALSE(t->describeGlassState(kit::View(), QStringLiteral("x")).contains(QStringLiteral("glass stored state")));
  EXPECT_EQ(LauncherGlassDiagnostics::describeColor(QColor::fromRgbF(0, 0, 0, 0.25)),
            QStringLiteral("(0.000,0.000,0.000,0.250 sRGB)"));
}

TEST_F(LauncherGlassDiagnosticsTest, DelayedDumpsAndThemeChanges) {
  switchOn(true);
  auto t = trace();
  auto host = std::make_shared<GlassHostStandIn>();
  // Gives one dump at once and one for each delay, counted from this call. The later titles get
  // the delay as a suffix, such as "+0.3 s".
  t->logGlassState(host, QStringLiteral("after the flip"), {0.3, 1.5});
  EXPECT_EQ(read().count(QStringLiteral("--- after the flip ---")), 1);
  backend.virtualClock().advance(0.3);
  EXPECT_EQ(read().count(QStringLiteral("--- after the flip +0.3 s ---")), 1);
  host.reset();  // gone before the second delay: nothing more
  // The clock is now at 1.8 s, past the second delay. The test held the sole lasting reference to
  // the host, so a trace that kept its own would still write this dump.
  backend.virtualClock().advance(1.5);
  EXPECT_FALSE(read().contains(QStringLiteral("+1.5 s")));

  auto tracked = std::make_shared<GlassHostStandIn>();
  // A theme change dumps the views registered here, without being handed one.
  t->track(tracked);
  t->themeChanged();
  EXPECT_TRUE(read().contains(stamp() + QStringLiteral(" system theme changed: AppleInterfaceStyle=Dark "
                                                       "NSApp.effectiveAppearance=DarkAqua(dark)\n")));
  EXPECT_EQ(read().count(QStringLiteral("--- system theme changed ---")), 1);
  switchOn(false);  // read anew: the delayed dumps find it off
  backend.virtualClock().advance(2);
  EXPECT_FALSE(read().contains(QStringLiteral("system theme changed +")));
  // All dumps and the theme line came from one trace, so the file holds one header, whatever the
  // number of entries.
  EXPECT_EQ(read().count(QStringLiteral("\n=== ")), 1);
}

}  // namespace
