// The completion drawn after the typed text: its spacing, and drawing only for a non-empty text.

#include "kit/test_backend.h"
#include "search/launcher_search_completion.h"

#include <QFont>
#include <QFontMetricsF>
#include <gtest/gtest.h>

namespace {

// Measures a text in the default font at a given point size, so the tests can rebuild the
// completion's layout and compare it with geometry(). The first test checks the chain of offsets:
// typed text at size 26, suffix, dash, hint. The second drives a model through setLiveText and
// watches what the overlay reports as shown, with a lookup that finds a completion for whatever
// text it gets.
double width(const QString& text, double size) {
  QFont font;
  font.setPointSizeF(size);
  return QFontMetricsF(font).horizontalAdvance(text);
}

TEST(LauncherSearchCompletionTest, SpacingAfterTheTypedText) {
  struct Case {
    const char* name;
    LauncherSearchCompletion completion;
    double dashLeading;
  };
  const Case cases[] = {
      {"a suffix", {QStringLiteral("ari"), QStringLiteral("Open")}, 12},
      {"a whole name", {QString(), QStringLiteral("Open")}, 9},
      {"nothing found", {QString(), QStringLiteral("Search in App Store")}, 9},
  };
  for (const Case& c : cases) {
    const auto g = LauncherSearchCompletionOverlay::geometry(QStringLiteral("saf"), c.completion);
    EXPECT_NEAR(g.x, width(QStringLiteral("saf"), 26) + 2, 1e-9) << c.name;
    EXPECT_EQ(g.dashLeading, c.dashLeading) << c.name;
    // Offsets count from g.x, not from the field's edge. With no suffix the dash sits at 9; with
    // "ari" it sits at the suffix's width plus 12.
    EXPECT_NEAR(g.dashX, (c.completion.suffix.isEmpty() ? 0 : width(c.completion.suffix, 26)) + c.dashLeading, 1e-9);
    EXPECT_NEAR(g.hintX, g.dashX + width(QStringLiteral("\u2014"), 14.5) + 12, 1e-9) << c.name;
    EXPECT_NEAR(g.width, g.hintX + width(c.completion.hint, 14.5) + 10, 1e-9) << c.name;
  }
}

TEST(LauncherSearchCompletionTest, DrawsOnlyForTypedTextAndOnlyOnChanges) {
  kit::TestBackend backend;
  LauncherSearchCompletionModel model;
  int notified = 0;
  QObject::connect(&model, &LauncherSearchCompletionModel::liveTextChanged, [&] { ++notified; });
  // The lookup returns a completion even for an empty text, so a missing shownCompletion() must
  // come from the overlay's own check of the live text.
  LauncherSearchCompletionOverlay overlay(model, [](const QString&) {
    return std::optional<LauncherSearchCompletion>(LauncherSearchCompletion{QString(), QStringLiteral("Open")});
  });
  EXPECT_FALSE(overlay.shownCompletion().has_value());
  model.setLiveText(QStringLiteral("saf"));
  // Setting the same text again must not emit liveTextChanged, so the count stays at 1.
  model.setLiveText(QStringLiteral("saf"));
  EXPECT_EQ(notified, 1);
  EXPECT_TRUE(overlay.shownCompletion().has_value());
  model.setLiveText(QString());
  EXPECT_FALSE(overlay.shownCompletion().has_value());
  EXPECT_EQ(overlay.hitTest(QPointF(1, 1)), nullptr);
}

}  // namespace
