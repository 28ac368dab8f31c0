// The open shortcut: each kind's event sequences on the virtual clock (double Shift's 0.5 s,
// the modifier latches, left and right apart, fn), F4 and a recorded combination as hot keys or
// key-down monitors, the recorder's silence, and the toggle of the launcher window.

#include "triggers/global_event_manager.h"

#include "kit/application.h"
#include "kit/test_backend.h"
#include "kit/window.h"
#include "kit/window_server_testing.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

namespace KC = kit::KeyCode;
namespace MF = kit::ModifierFlag;
using kit::EventMasks::flagsChanged;
using kit::EventMasks::keyDown;

class OpenShortcutTest : public ::testing::Test {
 protected:
  OpenShortcutTest() {
    server().setGlobalEventsAvailable(kit::EventMasks::any);
    GlobalEventHooks h;
    h.openShortcut = [this] { return kind; };
    h.customOpenShortcut = [this] { return custom; };
    h.closeMainWindow = [this](bool) { steps << "close"; };
    h.extendLaunchAnimationHold = [this](double seconds) { steps << QStringLiteral("hold %1").arg(seconds); };
    h.applyAppVisibility = [this] { steps << "visibility"; };
    h.showMainWindow = [this] {
      steps << "show";
      return true;
    };
    h.applyF4HardwareRemap = [this] { steps << "apply remap"; };
    h.clearF4HardwareRemap = [this] { steps << "clear remap"; };
    manager = std::make_unique<GlobalEventManager>(std::move(h));
  }
  ~OpenShortcutTest() override { manager.reset(); }

  kit::TestWindowServer& server() { return backend.testWindowServer(); }
  void start(OpenShortcutType k, std::optional<QString> spec = std::nullopt) {
    kind = k;
    custom = std::move(spec);
    manager->initializeMonitors();
    backend.virtualClock().runUntilIdle();
    steps.clear();
  }
  int toggles() const { return static_cast<int>(steps.count("show") + steps.count("close")); }
  // A modifier key of another program pressed or released, `flags` being the flags after it.
  void flags(kit::ModifierFlags after, quint16 keyCode) {
    server().injectGlobalEvent(kit::Event::flagsChangedEvent(after, keyCode));
    backend.virtualClock().runUntilIdle();
  }
  void shiftTap(double holdSeconds = 0.1) {
    flags(MF::shift, KC::shift);
    backend.virtualClock().advance(holdSeconds);
    flags(0, KC::shift);
  }

  kit::TestBackend backend;
  std::unique_ptr<GlobalEventManager> manager;
  OpenShortcutType kind = OpenShortcutType::none;
  std::optional<QString> custom;
  QStringList steps;
};

TEST_F(OpenShortcutTest, WhatEachKindInstalls) {
  struct Case {
    OpenShortcutType kind;
    std::optional<QString> custom;
    bool hotKeyGrabbed;
    bool globalKeyDown;
  };
  const Case cases[] = {
      {OpenShortcutType::f4, std::nullopt, true, true},
      {OpenShortcutType::doubleShift, std::nullopt, false, false},
      {OpenShortcutType::leftCmdLeftOpt, std::nullopt, false, false},
      {OpenShortcutType::custom, "keyCode:49;mods:command", true, false},
      {OpenShortcutType::custom, "keyCode:49;mods:command|function", false, true},  // fn: never a hot key
      {OpenShortcutType::custom, "keyCode:70000;mods:command", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    manager->cleanUpMonitors();
    start(c.kind, c.custom);
    EXPECT_EQ(!kit::hotKeys().simulated().grabbed().isEmpty(), c.hotKeyGrabbed);
    EXPECT_EQ(manager->globalKeyDownMonitor.has_value(), c.globalKeyDown);
    EXPECT_TRUE(manager->globalFlagsMonitor && manager->localFlagsMonitor && manager->localKeyDownMonitor);
  }
  // None: only the launcher window's three monitors, no hot key.
  manager->cleanUpMonitors();
  EXPECT_TRUE(kit::hotKeys().simulated().grabbed().isEmpty());
  start(OpenShortcutType::none);
  EXPECT_EQ(kit::application().monitors().localCount(), 3);
  EXPECT_EQ(kit::application().monitors().globalCount(), 0);
  EXPECT_TRUE(kit::hotKeys().simulated().grabbed().isEmpty());
  // A second start installs nothing twice.
  manager->initializeMonitors();
  EXPECT_EQ(kit::application().monitors().localCount(), 3);
}

TEST_F(OpenShortcutTest, DoubleShiftCountsPressesWithinHalfASecond) {
  struct Case {
    double gap;  // from one press to the next
    int presses;
    int toggles;
  };
  const Case cases[] = {{0.5, 2, 1}, {0.51, 2, 0}, {0.2, 3, 1}, {0.2, 4, 2}, {0.6, 4, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(QStringLiteral("gap %1, %2 presses").arg(c.gap).arg(c.presses).toStdString());
    manager->cleanUpMonitors();
    start(OpenShortcutType::doubleShift);
    for (int i = 0; i < c.presses; ++i) {
      if (i > 0) backend.virtualClock().advance(c.gap - 0.1);
      shiftTap(0.1);
    }
    EXPECT_EQ(toggles(), c.toggles);
  }
  // Left and right Shift count alike; other modifiers' events do not count.
  manager->cleanUpMonitors();
  start(OpenShortcutType::doubleShift);
  shiftTap();
  flags(MF::command, KC::command);
  flags(0, KC::command);
  flags(MF::shift, KC::rightShift);
  EXPECT_EQ(toggles(), 1);
}

TEST_F(OpenShortcutTest, ModifierCombinationsFireOncePerPressAndKeepTheirSides) {
  start(OpenShortcutType::leftCmdLeftOpt);
  flags(MF::command, KC::command);
  flags(MF::command | MF::option, KC::option);  // fires
  flags(MF::command | MF::option | MF::shift, KC::shift);  // still held: latched
  EXPECT_EQ(toggles(), 1);
  flags(MF::command, KC::option);  // Option released, Command held
  flags(MF::command | MF::option, KC::option);  // pressed again: fires again
  EXPECT_EQ(toggles(), 2);
  flags(MF::option, KC::command);
  flags(0, KC::option);

  // Left Command with right Option fires under neither side's kind.
  for (const OpenShortcutType side : {OpenShortcutType::leftCmdLeftOpt, OpenShortcutType::rightCmdRightOpt}) {
    manager->cleanUpMonitors();
    start(side);
    flags(MF::command, KC::command);
    flags(MF::command | MF::option, KC::rightOption);
    flags(MF::option, KC::command);
    flags(0, KC::rightOption);
    EXPECT_EQ(toggles(), 0);
  }
  start(OpenShortcutType::rightCmdRightOpt);
  flags(MF::option, KC::rightOption);
  flags(MF::option | MF::command, KC::rightCommand);
  EXPECT_EQ(toggles(), 1);

  // A release that never reached the program (the window lost the keyboard) does not swallow
  // the next press.
  manager->cleanUpMonitors();
  start(OpenShortcutType::leftCmdLeftOpt);
  flags(MF::command, KC::command);
  flags(MF::command | MF::option, KC::option);
  flags(MF::command | MF::option, KC::option);  // pressed again; its release went missing
  EXPECT_EQ(toggles(), 2);
}

TEST_F(OpenShortcutTest, FunctionKeyLatchesUntilReleased) {
  start(OpenShortcutType::functionKey);
  flags(MF::function, KC::function);
  flags(MF::function | MF::shift, KC::shift);
  flags(MF::function, KC::shift);
  EXPECT_EQ(toggles(), 1);
  flags(0, KC::function);
  flags(MF::function, KC::function);
  EXPECT_EQ(toggles(), 2);
}

TEST_F(OpenShortcutTest, F4FiresFromAnywhereAndTheLauncherSwallowsIt) {
  start(OpenShortcutType::f4);
  EXPECT_EQ(kit::hotKeys().simulated().grabbed(), (QList<std::pair<quint16, kit::ModifierFlags>>{{KC::f19, 0}}));
  // Another program's F4, the hot key's F19, and the launcher's own F4 (swallowed).
  server().injectGlobalEvent(kit::Event::key(kit::EventType::keyDown, KC::f4));
  kit::hotKeys().deliverPress(KC::f19, 0);
  const auto passed = kit::application().monitors().runLocal(kit::Event::key(kit::EventType::keyDown, KC::f4));
  backend.virtualClock().runUntilIdle();
  EXPECT_FALSE(passed.has_value());
  EXPECT_EQ(toggles(), 3);
  EXPECT_TRUE(kit::application().monitors().runLocal(kit::Event::key(kit::EventType::keyDown, KC::f5)).has_value());

  // Changing the kind clears the remap before anything else and ungrabs F19.
  steps.clear();
  kind = OpenShortcutType::doubleShift;
  manager->installOpenShortcut();
  EXPECT_EQ(steps, QStringList{"clear remap"});
  EXPECT_TRUE(kit::hotKeys().simulated().grabbed().isEmpty());
  // The F4 kind queued its remap after a clear.
  manager->cleanUpMonitors();
  steps.clear();
  kind = OpenShortcutType::f4;
  manager->initializeMonitors();
  EXPECT_EQ(steps, (QStringList{"clear remap", "apply remap"}));
}

TEST_F(OpenShortcutTest, ACustomCombinationIsAHotKeyOrMatchedByTheMonitors) {
  start(OpenShortcutType::custom, QStringLiteral("keyCode:49;mods:command|shift"));
  EXPECT_EQ(kit::hotKeys().simulated().grabbed(), (QList<std::pair<quint16, kit::ModifierFlags>>{{49, MF::command | MF::shift}}));
  kit::hotKeys().deliverPress(49, MF::command | MF::shift);
  backend.virtualClock().runUntilIdle();
  EXPECT_EQ(toggles(), 1);

  // Another program holds it: the global key-down monitor matches instead.
  manager->cleanUpMonitors();
  kit::hotKeys().simulated().refuse(49, MF::command);
  start(OpenShortcutType::custom, QStringLiteral("keyCode:49;mods:command"));
  EXPECT_TRUE(kit::hotKeys().simulated().grabbed().isEmpty());
  server().injectGlobalEvent(kit::Event::key(kit::EventType::keyDown, 49, MF::command | MF::shift));
  server().injectGlobalEvent(kit::Event::key(kit::EventType::keyDown, 49));
  backend.virtualClock().runUntilIdle();
  EXPECT_EQ(toggles(), 1);
}

TEST_F(OpenShortcutTest, OnlyACombinationAnotherProgramHoldsIsReportedAsHeld) {
  struct Case {
    const char* spec;
    bool refused;  // another program holds command-Space
    bool held;
  };
  const Case cases[] = {
      {"keyCode:49;mods:command", true, true},
      {"keyCode:49;mods:command", false, false},
      {"keyCode:49;mods:command|function", true, false},  // never grabbed: nobody else is asked
      {"nonsense", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spec);
    manager->cleanUpMonitors();
    EXPECT_FALSE(manager->isOpenShortcutHeldElsewhere);
    kit::hotKeys().simulated().reset();
    if (c.refused) kit::hotKeys().simulated().refuse(49, MF::command);
    start(OpenShortcutType::custom, QString::fromUtf8(c.spec));
    EXPECT_EQ(manager->isOpenShortcutHeldElsewhere, c.held);
  }
  // Another kind installed afterwards holds nothing of the kind.
  kind = OpenShortcutType::f4;
  manager->installOpenShortcut();
  EXPECT_FALSE(manager->isOpenShortcutHeldElsewhere);
}

TEST_F(OpenShortcutTest, MatchesTheCustomCombination) {
  struct Case {
    const char* spec;
    quint16 keyCode;
    kit::ModifierFlags flags;
    bool matches;
  };
  const Case cases[] = {
      {"keyCode:49;mods:command", 49, MF::command, true},
      {"keyCode:49;mods:command", 49, MF::command | MF::shift, true},  // more modifiers held
      {"keyCode:49;mods:command", 49, 0, false},
      {"keyCode:49;mods:command", 48, MF::command, false},
      {"keyCode:49;mods:command", 49, MF::command | MF::capsLock, true},
      {"keyCode:123;mods:", 123, MF::function | MF::numericPad, true},  // arrows carry fn
      {"keyCode:123;mods:", 123, MF::option, false},
      {"keyCode:0;mods:", 0, 0, true},
      {"keyCode:0;mods:", 0, MF::function, false},
      {"keyCode:0;mods:", 0, MF::capsLock, true},
      {"keyCode:96;mods:", 96, 0, false},  // function keys carry fn, which a bare key forbids
      {"keyCode:70000;mods:command", 70000 & 0xFFFF, MF::command, false},
      {"nonsense", 0, 0, false},
  };
  kind = OpenShortcutType::custom;
  for (const Case& c : cases) {
    custom = QString::fromUtf8(c.spec);
    EXPECT_EQ(manager->matchesCustomShortcut(kit::Event::key(kit::EventType::keyDown, c.keyCode, c.flags)), c.matches)
        << c.spec << " " << c.keyCode;
  }
  // Another kind, or recording, matches nothing.
  custom = QStringLiteral("keyCode:49;mods:command");
  manager->isRecordingShortcut = true;
  EXPECT_FALSE(manager->matchesCustomShortcut(kit::Event::key(kit::EventType::keyDown, 49, MF::command)));
  manager->isRecordingShortcut = false;
  kind = OpenShortcutType::f4;
  EXPECT_FALSE(manager->matchesCustomShortcut(kit::Event::key(kit::EventType::keyDown, 49, MF::command)));
}

TEST_F(OpenShortcutTest, TheRecorderSilencesTheShortcutForAMoment) {
  start(OpenShortcutType::f4);
  manager->isRecordingShortcut = true;
  manager->triggerOpenShortcut();
  manager->isRecordingShortcut = false;
  manager->suppressHotkeyUntil = backend.virtualClock().mediaTime() + 0.6;
  backend.virtualClock().advance(0.59);
  manager->triggerOpenShortcut();
  backend.virtualClock().runUntilIdle();
  EXPECT_EQ(toggles(), 0);
  backend.virtualClock().advance(0.01);
  manager->triggerOpenShortcut();
  // Never inside the caller's turn.
  EXPECT_EQ(toggles(), 0);
  backend.virtualClock().runUntilIdle();
  EXPECT_EQ(toggles(), 1);
}

TEST_F(OpenShortcutTest, TheToggleClosesAVisibleLauncherAndShowsAHiddenOne) {
  start(OpenShortcutType::f4);
  auto window = kit::Window::create(QRectF(0, 0, 400, 300));
  window->setIdentifier(QStringLiteral("TilefoldMainWindow"));
  manager->triggerOpenShortcut();
  backend.virtualClock().runUntilIdle();
  EXPECT_EQ(steps, (QStringList{"hold 1.2", "visibility", "show"}));
  EXPECT_EQ(server().activationRequests(), 1);
  steps.clear();
  window->orderFront();
  manager->triggerOpenShortcut();
  backend.virtualClock().runUntilIdle();
  EXPECT_EQ(steps, QStringList{"close"});
  // A visible window at another level is not the launcher.
  steps.clear();
  window->setLevel(8);
  manager->triggerOpenShortcut();
  backend.virtualClock().runUntilIdle();
  EXPECT_EQ(steps.last(), "show");
}

}  // namespace
