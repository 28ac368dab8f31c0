// The launch presentation gate: its three release reasons with the time each held the window,
// and the windows it never holds.

#include "shell_fixture.h"

#include <QRegularExpression>

namespace {

class GateTest : public ShellTest {
 protected:
  // The reason and held milliseconds of the gate's one log line, or an empty reason.
  std::pair<QString, int> released() const {
    static const QRegularExpression re(QStringLiteral("^LaunchPresentationGate: first appearance starts \\((.+), held (\\d+) ms\\)$"));
    const QStringList found = linesStartingWith({QStringLiteral("LaunchPresentationGate")});
    if (found.size() != 1) return {QString::number(found.size()) + QStringLiteral(" lines"), -1};
    const auto m = re.match(found.front());
    return {m.captured(1), m.captured(2).toInt()};
  }
  std::shared_ptr<kit::Window> window = kit::Window::create(QRectF(100, 100, 400, 300));
  int runs = 0;
};

TEST_F(GateTest, ReleasesForEachReasonAfterItsHeldTime) {
  struct Case {
    const char* name;
    bool loaded;
    bool withScreen;
    double loadAfter;  // seconds after the hold at which the catalogue finishes (< 0: never)
    const char* reason;
    int minHeld, maxHeld;
  };
  const Case cases[] = {
      // Four ticks of a steady 60 Hz display: the first, then three on time.
      {"loaded catalogue", true, true, -1, "ready", 50, 67},
      {"load completes after 0.4 s", false, true, 0.4, "ready", 400, 417},
      {"load never completes", false, true, -1, "deadline", 1000, 1017},
      {"no screen delivers no ticks", true, false, -1, "deadline timer", 1099, 1100},
  };
  for (const Case& c : cases) {
    lines.clear();
    runs = 0;
    catalogueLoaded = c.loaded;
    if (!c.withScreen) backend.simulatedScreens().setScreens({});
    auto w = kit::Window::create(QRectF(100, 100, 400, 300));
    LaunchPresentationGate gateUnderTest({[this] { return catalogueLoaded; }, logger()});
    gateUnderTest.holdFirstAppearance(w.get(), [this] { ++runs; });
    EXPECT_EQ(runs, 0) << c.name;
    if (c.loadAfter >= 0) {
      advance(c.loadAfter);
      catalogueLoaded = true;
    }
    advance(1.5);
    EXPECT_EQ(runs, 1) << c.name;
    const auto [reason, held] = released();
    EXPECT_EQ(reason, QString::fromLatin1(c.reason)) << c.name;
    EXPECT_GE(held, c.minHeld) << c.name;
    EXPECT_LE(held, c.maxHeld) << c.name;
    // A released window is never held again.
    gateUnderTest.holdFirstAppearance(w.get(), [this] { ++runs; });
    EXPECT_EQ(runs, 2) << c.name;
    EXPECT_TRUE(gateUnderTest.hasOpened(w.get())) << c.name;
  }
}

TEST_F(GateTest, WithoutAWindowRunsAtOnceSilently) {
  gate->holdFirstAppearance(nullptr, [this] { ++runs; });
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(lines.isEmpty());
}

TEST_F(GateTest, SecondWindowWaitsForTheFirstAndIsNotMarkedOpened) {
  auto second = kit::Window::create(QRectF(0, 0, 200, 200));
  QStringList order;
  gate->holdFirstAppearance(window.get(), [&] { order << "first"; });
  gate->holdFirstAppearance(second.get(), [&] { order << "second"; });
  advance(0.2);
  EXPECT_EQ(order, (QStringList{"first", "second"}));
  EXPECT_TRUE(gate->hasOpened(window.get()));
  EXPECT_FALSE(gate->hasOpened(second.get()));
}

}  // namespace

namespace {

// What waits for the first appearance waits for a hold that has not begun yet, runs after the
// held actions, once, and at once after that.
TEST_F(GateTest, AfterTheFirstAppearanceRunsAfterTheFirstHeldActionsOnly) {
  QStringList order;
  gate->afterFirstAppearance([&] { order << "before any wait"; });
  advance(0.2);
  EXPECT_TRUE(order.isEmpty());
  gate->holdFirstAppearance(window.get(), [&] { order << "appearance"; });
  gate->afterFirstAppearance([&] { order << "during the wait"; });
  EXPECT_TRUE(order.isEmpty());
  advance(0.2);
  EXPECT_EQ(order, (QStringList{"appearance", "before any wait", "during the wait"}));
  auto second = kit::Window::create(QRectF(0, 0, 200, 200));
  gate->holdFirstAppearance(second.get(), [&] { order << "second appearance"; });
  gate->afterFirstAppearance([&] { order << "after"; });
  EXPECT_EQ(order.last(), QStringLiteral("after"));
  advance(0.2);
  EXPECT_EQ(order, (QStringList{"appearance", "before any wait", "during the wait", "after", "second appearance"}));
}

}  // namespace
