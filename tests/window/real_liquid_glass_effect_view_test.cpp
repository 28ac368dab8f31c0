// The glass stand-in: its identity, the density sheet from the transparency, the tint overlay's
// colour, the radius on every part, and what it draws; its re-apply timer following the window on
// and off the screen, and the traces it writes.

#include "window/real_liquid_glass_effect_view.h"

#include "diagnostics/folder_zoom_diagnostics.h"
#include "diagnostics/launcher_glass_diagnostics.h"
#include "kit/compositor.h"
#include "kit/system_view_class.h"
#include "kit/test_backend.h"
#include "kit/visual_effect_view.h"
#include "kit/window.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// The radius is always written with one decimal, so a whole 34 reads "34.0" and 12.5 stays as it
// is.
TEST(RealLiquidGlassEffectViewTest, IdentityIsMaterialAndRadius) {
  EXPECT_EQ(liquidGlassIdentity(LiquidGlassMaterial::frosted, 34), QStringLiteral("Frosted-34.0"));
  EXPECT_EQ(liquidGlassIdentity(LiquidGlassMaterial::hud, 20), QStringLiteral("Hud-20.0"));
  EXPECT_EQ(liquidGlassIdentity(LiquidGlassMaterial::fullscreenUI, 12.5), QStringLiteral("FullscreenUI-12.5"));
}

// The sheet's opacity is 0.18 * (1 - transparency / 100), white in the light appearance and black
// in the dark one: 40 gives 0.18 * 0.6 = 0.108. At 100 nothing is left and the layer is hidden
// rather than drawn clear.
TEST(RealLiquidGlassEffectViewTest, DensitySheetAndTintFollowTheSettings) {
  kit::TestBackend backend;
  struct Case {
    const char* name;
    int transparency;
    std::optional<QString> tintHex;
    bool dark;
    std::optional<QColor> sheet;  // none: hidden
    std::optional<QColor> tint;   // none: hidden
  };
  // QColor takes its alpha as a fraction through a separate setter, so the table's expected
  // colours are built here.
  const auto rgba = [](int r, int g, int b, double a) {
    QColor c(r, g, b);
    c.setAlphaF(a);
    return c;
  };
  const Case cases[] = {
      {"fully transparent", 100, std::nullopt, false, std::nullopt, std::nullopt},
      {"light, 40", 40, std::nullopt, false, rgba(255, 255, 255, 0.18 * 0.6), std::nullopt},
      {"dark, 40", 40, std::nullopt, true, rgba(0, 0, 0, 0.18 * 0.6), std::nullopt},
      {"below 0 counts as 0", -5, std::nullopt, false, rgba(255, 255, 255, 0.18), std::nullopt},
      {"above 100 counts as 100", 250, std::nullopt, false, std::nullopt, std::nullopt},
      {"opaque tint at 0.45", 100, "#FF0000", false, std::nullopt, rgba(255, 0, 0, 0.45)},
      {"translucent tint keeps its alpha", 100, "00FF0080", false, std::nullopt, rgba(0, 255, 0, 128 / 255.0)},
      {"faint tint raised to 0.28", 100, "0000FF10", false, std::nullopt, rgba(0, 0, 255, 0.28)},
      {"a tint that is no colour", 100, "blue", false, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    RealLiquidGlassEffectView view({LiquidGlassMaterial::frosted, 34, c.transparency, c.tintHex, true, std::nullopt});
    // The appearance is set after construction, so the dark case also checks that an already
    // configured view recolours its sheet.
    view.setDarkAppearance(c.dark);
    // The configuration reads back clamped: -5 comes out as 0 and 250 as 100, not only the opacity
    // derived from them.
    EXPECT_EQ(view.configuration().transparency, std::clamp(c.transparency, 0, 100)) << c.name;
    EXPECT_EQ(!view.densityLayer()->isHidden(), c.sheet.has_value()) << c.name;
    // A hidden layer's colour is left unchecked, since only its being hidden matters.
    if (c.sheet) {
      EXPECT_EQ(view.densityLayer()->backgroundColor().rgb(), c.sheet->rgb()) << c.name;
      // The tolerance of 0.005 absorbs the rounding of a stored alpha; the red, green and blue
      // parts must match exactly.
      EXPECT_NEAR(view.densityLayer()->backgroundColor().alphaF(), c.sheet->alphaF(), 0.005) << c.name;
    }
    EXPECT_EQ(!view.tintLayer()->isHidden(), c.tint.has_value()) << c.name;
    if (c.tint) {
      EXPECT_EQ(view.tintLayer()->backgroundColor().rgb(), c.tint->rgb()) << c.name;
      EXPECT_NEAR(view.tintLayer()->backgroundColor().alphaF(), c.tint->alphaF(), 0.005) << c.name;
    }
    // The radius is checked on hidden parts too, so a sheet or tint that shows later already has
    // the pane's corners.
    for (const kit::LayerPtr& part : {view.paneLayer(), view.densityLayer(), view.tintLayer()}) {
      EXPECT_EQ(part->cornerRadius(), 34) << c.name;
    }
  }
}

// Without the desktop's glass class the glass is the visual-effect fallback in the material's
// fallback material; the parts lie bottom to top: glass, density sheet, tint.
TEST(RealLiquidGlassEffectViewTest, FallsBackToTheVisualEffectView) {
  // The backend is declared before the view, so it is destroyed after it, as locals go in reverse
  // order.
  kit::TestBackend backend;
  RealLiquidGlassEffectView view({LiquidGlassMaterial::widgets, 12, 100, std::nullopt, false, std::nullopt});
  // No glass class has been offered in this test, which is what selects the fallback.
  ASSERT_FALSE(view.usesSystemGlass());
  auto* effect = dynamic_cast<kit::VisualEffectView*>(view.glassView());
  // The cast gives null for any other view class, and this assertion ends the test before the
  // checks below would use that null.
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(effect->material(), kit::VisualEffectMaterial::contentBackground);
  EXPECT_EQ(effect->blendingMode(), kit::VisualEffectBlendingMode::behindWindow);
  EXPECT_TRUE(effect->isEmphasized());
  EXPECT_EQ(effect->layer()->cornerRadius(), 12);
  // Sublayers run from bottom to top, so the front of the list is the pane that the sheet and the
  // tint lie over.
  EXPECT_EQ(view.layer()->sublayers().size(), 3u);
  EXPECT_EQ(view.layer()->sublayers().front(), view.paneLayer());

  // This pointer is kept for comparing addresses only; it is not followed after the glass has been
  // replaced.
  const kit::View* first = view.glassView();
  // Radius, transparency and tint all change here while the material stays widgets, so the
  // existing glass view has to be updated in place.
  view.configure({LiquidGlassMaterial::widgets, 20, 50, QStringLiteral("#112233"), false, std::nullopt});
  EXPECT_EQ(view.glassView(), first) << "radius and tint keep the glass";
  // Only the material and the tint differ from the last configuration, and since a tint change
  // keeps the glass, the new material accounts for the replacement.
  view.configure({LiquidGlassMaterial::menu, 20, 50, std::nullopt, false, std::nullopt});
  EXPECT_NE(view.glassView(), first) << "another material replaces it";
  EXPECT_EQ(dynamic_cast<kit::VisualEffectView*>(view.glassView())->material(), kit::VisualEffectMaterial::menu);
}

// With the desktop's glass class (a recording stand-in here) the variant, subdued state and tint
// go through the setters it answers to; an inactive window keeps the variant as it was.
TEST(RealLiquidGlassEffectViewTest, DrivesTheDesktopGlassThroughItsSetters) {
  kit::TestBackend backend;
  std::shared_ptr<kit::RecordingSystemView> made;
  // The factory stores the view it makes in a variable of the test, which is how the calls
  // recorded by the view inside the glass can be read later.
  kit::offerSystemViewClass(QStringLiteral("NSGlassEffectView"), [&made](const QRectF& frame) {
    // The list names the setters this view answers to; the checks below read back the values that
    // arrived through them.
    made = std::make_shared<kit::RecordingSystemView>(
        QStringList{"set_variant:", "set_subduedState:", "set_interactionState:", "setEffectIsInteractive:",
                    "setCornerRadius:", "setClipsToBounds:", "setTintColor:"});
    made->setFrame(frame);
    return made;
  });
  RealLiquidGlassEffectView view({LiquidGlassMaterial::frosted, 18, 0, std::nullopt, false, std::nullopt});
  // An empty factory withdraws the class once the view is built. This comes before the assertions
  // because a failed one returns from the test and would leave the offer standing for the tests
  // that follow.
  kit::offerSystemViewClass(QStringLiteral("NSGlassEffectView"), {});
  ASSERT_TRUE(view.usesSystemGlass());
  ASSERT_TRUE(made);
  // Each check reads the last recorded call, so repeated applications during construction do not
  // matter, only the value the glass ends up with.
  EXPECT_EQ(made->callsOf("set_variant:").last().toLongLong(), 11);
  EXPECT_EQ(made->callsOf("setCornerRadius:").last().toDouble(), 18);
  EXPECT_EQ(made->callsOf("set_subduedState:").last().toLongLong(), 1);
  EXPECT_NEAR(made->callsOf("setTintColor:").last().value<QColor>().alphaF(), 0.42, 0.005);
  // Emptying the record makes the next two checks count the calls of applyGlass(true) alone: one
  // for the subdued state and none for the variant.
  made->clearCalls();
  view.applyGlass(true);
  EXPECT_TRUE(made->callsOf("set_variant:").isEmpty());
  EXPECT_EQ(made->callsOf("set_subduedState:").size(), 1);

  // Launcher glass pins the appearance and takes the variant of the appearance.
  MacOSLauncherGlassOptions launcher{false, 3, 7, 2, true};
  // The material stays frosted, so the recording view stays in place and goes on collecting calls.
  // Another material would replace it, and the class is no longer on offer.
  view.configure({LiquidGlassMaterial::frosted, 18, 100, std::nullopt, false, launcher});
  // Of the launcher options 3, 7 and 2, the dark appearance picks 7 as the variant, and 2 arrives
  // as the subdued state.
  view.setDarkAppearance(true);
  EXPECT_EQ(made->appearance(), kit::AppearanceName::darkAqua);
  EXPECT_EQ(view.appliedLauncherVariant(), 7);
  EXPECT_EQ(made->callsOf("set_subduedState:").last().toLongLong(), 2);
}

// The re-apply timer runs while the window is visible and asks for no redraw when nothing changed.
TEST(RealLiquidGlassEffectViewTest, TimerKeepsTheGlassWithoutRedrawingIt) {
  kit::TestBackend backend;
  auto window = kit::Window::create(QRectF(0, 0, 300, 200), kit::WindowStyle::borderless);
  auto glass = std::make_shared<RealLiquidGlassEffectView>(
      RealLiquidGlassConfiguration{LiquidGlassMaterial::hud, 10, 60, std::nullopt, false, std::nullopt});
  glass->setFrame(QRectF(0, 0, 300, 200));
  window->setContentView(glass);
  window->orderFront();
  ASSERT_TRUE(glass->isAppearanceLockRunning());
  // The first applications after the window is shown may change layers, so they get 0.1 s to
  // finish before changes are counted.
  backend.virtualClock().advance(0.1);
  int changes = 0;
  // The handler is set before the render and the next 0.5 s of ticks, so a change reported by
  // either would raise the count.
  glass->layer()->setTreeChangedHandler([&changes] { ++changes; });
  kit::Compositor compositor;
  compositor.renderToImage(*glass->layer(), QSize(300, 200), backend.virtualClock().mediaTime());
  backend.virtualClock().advance(0.5);
  EXPECT_EQ(changes, 0);
  window->orderOut();
  // The clock moves on 0.2 s before the check, so this test accepts a timer that stops on a tick;
  // the next one demands an immediate stop.
  backend.virtualClock().advance(0.2);
  EXPECT_FALSE(glass->isAppearanceLockRunning());
}

// The window's coming on and going off the screen starts and stops the timer at once, without a
// tick or a key change; another window's changes leave it alone.
TEST(RealLiquidGlassEffectViewTest, TheWindowsOcclusionStartsAndStopsTheTimer) {
  kit::TestBackend backend;
  auto window = kit::Window::create(QRectF(0, 0, 300, 200), kit::WindowStyle::borderless);
  auto other = kit::Window::create(QRectF(400, 0, 300, 200), kit::WindowStyle::borderless);
  auto glass = std::make_shared<RealLiquidGlassEffectView>(
      RealLiquidGlassConfiguration{LiquidGlassMaterial::hud, 10, 60, std::nullopt, false, std::nullopt});
  window->setContentView(glass);
  EXPECT_FALSE(glass->isAppearanceLockRunning()) << "not on screen yet";
  // The steps build on each other: each starts from the state the one before left, so their order
  // is part of the test. The late exposure report, for instance, only means something after the
  // window was ordered out.
  const struct {
    const char* step;
    std::function<void()> act;
    bool running;
  } steps[] = {
      {"ordered in", [&] { window->orderFront(); }, true},
      {"minimised", [&] { window->platformExposureChanged(false); }, false},
      {"another window shown", [&] { other->orderFront(); }, false},
      {"restored", [&] { window->platformExposureChanged(true); }, true},
      {"ordered out", [&] { window->orderOut(); }, false},
      {"late word of the hidden window", [&] { window->platformExposureChanged(true); }, false},
      {"ordered in again", [&] { window->orderFront(); }, true},
  };
  for (const auto& step : steps) {
    // The clock stands still between the action and the check, so the timer's state has to change
    // within the call itself.
    step.act();
    EXPECT_EQ(glass->isAppearanceLockRunning(), step.running) << step.step;
  }
}

// Launcher glass dumps its state when its window comes on screen, at most once in 3 s.
TEST(RealLiquidGlassEffectViewTest, WindowShownIsTracedAtMostOnceInThreeSeconds) {
  kit::TestBackend backend;
  // The trace is switched on before the window is shown, because the first dump is expected from
  // that showing.
  backend.standardUserDefaults().set(LauncherGlassDiagnostics::kSwitchKey, true);
  auto window = kit::Window::create(QRectF(0, 0, 300, 200), kit::WindowStyle::borderless);
  auto glass = std::make_shared<RealLiquidGlassEffectView>(RealLiquidGlassConfiguration{
      LiquidGlassMaterial::hud, 10, 60, std::nullopt, false, MacOSLauncherGlassOptions{false, 3, 7, 2, true}});
  window->setContentView(glass);
  // The log is read afresh on each call, and a file that does not exist yet counts as no dumps.
  // The zero is a qsizetype because both returns of the lambda must have the type that count
  // gives.
  const auto shownDumps = [&] {
    QFile file(backend.paths().logs + QLatin1Char('/') + LauncherGlassDiagnostics::kFileName);
    if (!file.open(QIODevice::ReadOnly)) return qsizetype(0);
    return QString::fromUtf8(file.readAll()).count(QStringLiteral("--- window shown ---"));
  };
  window->orderFront();
  EXPECT_EQ(shownDumps(), 1);
  window->platformExposureChanged(false);  // off screen: no dump
  backend.virtualClock().advance(1);
  window->platformExposureChanged(true);
  EXPECT_EQ(shownDumps(), 1) << "within 3 s of the last";
  // The first dump came at 0 s, the suppressed showing at 1 s, and the next one comes at 3.5 s.
  // That is 3.5 s after the dump but only 2.5 s after the suppressed showing, so a suppressed one
  // must not restart the interval.
  backend.virtualClock().advance(2.5);
  // The window leaves the screen first so that the following report is a new appearance, not a
  // repetition of the current state.
  window->platformExposureChanged(false);
  window->platformExposureChanged(true);
  EXPECT_EQ(shownDumps(), 2);
  backend.standardUserDefaults().set(LauncherGlassDiagnostics::kSwitchKey, false);
  // Waiting 4 s puts the next showing outside the 3 s limit, which leaves the switch as the reason
  // for the missing dump.
  backend.virtualClock().advance(4);
  window->orderOut();
  window->orderFront();
  EXPECT_EQ(shownDumps(), 2) << "switched off";
}

// A folder box's glass writes its frame, the window's other glass views and its layers to the
// folder-zoom trace 0.3 s after it takes a new size wider than 1 point, while the trace is on.
TEST(RealLiquidGlassEffectViewTest, AFolderBoxsGlassIsTracedOncePerSize) {
  kit::TestBackend backend;
  kit::UserDefaults& defaults = backend.standardUserDefaults();
  defaults.set(FolderZoomDiagnostics::kSwitchKey, true);
  auto window = kit::Window::create(QRectF(0, 0, 800, 600), kit::WindowStyle::borderless);
  auto content = std::make_shared<kit::View>();
  window->setContentView(content);
  // The second glass gives the trace another view to list, and later stands for the main window's
  // glass when it is resized.
  auto backdrop = std::make_shared<RealLiquidGlassEffectView>(
      RealLiquidGlassConfiguration{LiquidGlassMaterial::hud, 0, 100, std::nullopt, false, std::nullopt});
  backdrop->setFrame(QRectF(0, 0, 800, 600));
  content->addSubview(backdrop);
  auto box = std::make_shared<RealLiquidGlassEffectView>(
      RealLiquidGlassConfiguration{LiquidGlassMaterial::frosted, 30, 100, std::nullopt, true, std::nullopt});
  content->addSubview(box);
  window->orderFront();
  // One dump takes several lines, so only its heading line, marked by " folder glass ", is
  // collected and the list's size equals the number of dumps. A missing file gives an empty list.
  const auto entries = [&] {
    QFile file(backend.paths().logs + QLatin1Char('/') + FolderZoomDiagnostics::kFileName);
    if (!file.open(QIODevice::ReadOnly)) return QStringList();
    QStringList out;
    for (const QString& entry : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
      if (entry.contains(QStringLiteral(" folder glass "))) out << entry;
    }
    return out;
  };
  // The layout is carried out at once instead of on a later frame, so the 0.3 s delay counts from
  // this call.
  const auto settle = [&](const QRectF& frame) {
    box->setFrame(frame);
    window->displayIfNeeded();
  };

  settle(QRectF(100, 50, 300, 200));
  // 0.25 s is just short of the delay, and the further 0.05 s below reaches exactly 0.3 s, which
  // must be enough.
  backend.virtualClock().advance(0.25);
  EXPECT_TRUE(entries().isEmpty()) << "written once the size has held for 0.3 s";
  backend.virtualClock().advance(0.05);
  ASSERT_EQ(entries().size(), 1);
  // Only the end of the line is compared, since other text comes before it.
  EXPECT_TRUE(entries().first().endsWith(QStringLiteral(" folder glass Frosted in window (100.0,50.0 300.0x200.0)")));
  QFile file(backend.paths().logs + QLatin1Char('/') + FolderZoomDiagnostics::kFileName);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(file.readAll());
  // The box appears in the list too, beside the backdrop, each with its frame in the window.
  EXPECT_TRUE(text.contains(QStringLiteral("other glass views: RealLiquidGlassEffectView(0.0,0.0 800.0x600.0) "
                                           "RealLiquidGlassEffectView(100.0,50.0 300.0x200.0)")))
      << text.toStdString();
  // The layer dump starts from the box's own origin, so it shows 0,0 where the heading line shows
  // 100,50.
  EXPECT_TRUE(text.contains(QStringLiteral("\n    RealLiquidGlassEffectView (0.0,0.0 300.0x200.0)"))) << "layers";

  const struct {
    const char* name;
    QRectF frame;
    bool switchOn;
    // This is the running total after the case, not the number of dumps the case adds.
    int entries;
  } cases[] = {
      {"moved, same size", QRectF(120, 60, 300, 200), true, 1},
      {"one point wide", QRectF(120, 60, 1, 200), true, 1},
      {"trace off", QRectF(120, 60, 320, 210), false, 1},
      {"a new size", QRectF(120, 60, 340, 220), true, 2},
  };
  for (const auto& c : cases) {
    // The switch is set before the frame, so it already has the case's value when the box takes
    // its new size.
    defaults.set(FolderZoomDiagnostics::kSwitchKey, c.switchOn);
    settle(c.frame);
    backend.virtualClock().advance(0.5);
    EXPECT_EQ(entries().size(), c.entries) << c.name;
  }

  // The main window's glass is no folder box; a box gone before the delay writes nothing.
  backdrop->setFrame(QRectF(0, 0, 640, 480));
  // The new size starts a delay, and the box is taken away before it ends. The superview and this
  // test both hold a reference, so both must let go for the view to be destroyed; settle uses the
  // box and cannot be called after that.
  settle(QRectF(0, 0, 360, 240));
  box->removeFromSuperview();
  box.reset();
  window->displayIfNeeded();
  backend.virtualClock().advance(0.5);
  EXPECT_EQ(entries().size(), 2);
}

}  // namespace
