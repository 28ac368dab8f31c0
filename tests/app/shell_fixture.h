#pragma once
// A shell over the test backend: one 1440 x 900 screen whose visible frame leaves a 25-point
// menu bar, fresh settings, fade state, gate, window control and delegate, the session log
// collected in memory, and a fake of what the shell asks of the later subsystems.

#include "app/app_delegate.h"
#include "app/launch_presentation_gate.h"
#include "fake_shell_services.h"
#include "app/window_control.h"
#include "grid/draggable_app_button.h"
#include "kit/application.h"
#include "kit/backend.h"
#include "kit/test_backend.h"
#include "kit/usage_analytics.h"
#include "kit/window.h"
#include "settings/settings_manager.h"
#include "settings/usage_analytics_bridge.h"
#include "settings/window_fade_state.h"
#include "window/compact_window_frame.h"
#include "window/favorites_row_reveal.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

class ShellTest : public ::testing::Test {
 protected:
  ShellTest() {
    backend.simulatedScreens().setScreens({kit::ScreenInfo{QRectF(0, 0, 1440, 900), QRectF(0, 25, 1440, 875), 1.0, 1, 60.0, QStringLiteral("main")}});
    backend.simulatedScreens().setPointerLocation(QPointF(700, 400));
    FavoritesRowReveal::shared().reset();
    compactAdjustmentState() = CompactAdjustmentState{};
    settings = std::make_unique<SettingsManager>(backend.standardUserDefaults());
    settings->setTilefoldVisibility(TilefoldVisibility::dockOnly);
    control = std::make_unique<WindowControl>(*settings, fade, shell, WindowControl::Dependencies{logger(), backend.root() + QStringLiteral("/autostart"), QStringLiteral("/opt/tilefold/bin/tilefold"), [this] { return menuBarItemVisible; }, [this](bool on) { menuBarItemVisible = on; }});
    reporter.log = logger();
    analytics = std::make_unique<UsageAnalyticsBridge>(*settings, reporter, logger());
    gate = std::make_unique<LaunchPresentationGate>(LaunchPresentationGate::Dependencies{[this] { return catalogueLoaded; }, logger()});
  }
  ~ShellTest() override {
    // A reveal still running belongs to this test's windows and clock.
    FavoritesRowReveal::shared().reset();
    compactAdjustmentState() = CompactAdjustmentState{};
    delegate.reset();
  }

  std::function<void(const QString&)> logger() {
    return [this](const QString& line) { lines << line; };
  }

  AppDelegate& makeDelegate() {
    delegate = std::make_unique<AppDelegate>(AppDelegate::Dependencies{*settings, *control, fade, *gate, *analytics, shell, shell, nullptr, logger(), nullptr});
    return *delegate;
  }

  // The lines of the session log that start with one of the prefixes, in order.
  QStringList linesStartingWith(const QStringList& prefixes) const {
    QStringList out;
    for (const QString& line : lines) {
      for (const QString& p : prefixes) {
        if (line.startsWith(p)) {
          out << line;
          break;
        }
      }
    }
    return out;
  }

  std::vector<kit::Window*> mainWindows() const {
    std::vector<kit::Window*> out;
    for (kit::Window* w : kit::application().windows()) {
      if (w->identifier() == QStringLiteral("TilefoldMainWindow")) out.push_back(w);
    }
    return out;
  }

  void advance(double seconds) { backend.virtualClock().advance(seconds); }

  kit::TestBackend backend;
  FakeShellServices shell;  // what the delegate and the window control ask of the later subsystems
  QStringList lines;
  bool catalogueLoaded = true;
  WindowFadeState fade;
  std::unique_ptr<SettingsManager> settings;
  std::unique_ptr<WindowControl> control;
  bool menuBarItemVisible = false;  // the tray item as the window control sets it
  kit::UsageAnalytics reporter;
  std::unique_ptr<UsageAnalyticsBridge> analytics;
  std::unique_ptr<LaunchPresentationGate> gate;
  std::unique_ptr<AppDelegate> delegate;
  // What the tiles reach, as the composition root makes it: the wirings a test installs fill it.
  std::shared_ptr<MainGridTileServices> tileServices = std::make_shared<MainGridTileServices>();
};
