// The usage-analytics switch: what the reporter is asked for each state of the setting, and which
// events reach it.

#include "settings/usage_analytics_bridge.h"

#include "kit/test_backend.h"
#include "kit/usage_analytics.h"
#include "settings/settings_manager.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

using Event = kit::UsageAnalytics::Event;

// Reporter and bridge write to the same list, so a test sees their messages in the order they
// came. The member order matters: settings is built from backend, and bridge from settings and
// reporter, so each must be declared before its user.
class UsageAnalyticsBridgeTest : public ::testing::Test {
 protected:
  UsageAnalyticsBridgeTest() { reporter.log = [this](const QString& line) { lines << line; }; }

  kit::TestBackend backend;
  SettingsManager settings{backend.standardUserDefaults()};
  QStringList lines;
  kit::UsageAnalytics reporter;
  UsageAnalyticsBridge bridge{settings, reporter, [this](const QString& line) { lines << line; }};
};

// With the setting off from the start, turning collection off is not even announced: there is no
// configuration to undo, so the log stays empty.
TEST_F(UsageAnalyticsBridgeTest, OffFromTheStartNeverTouchesTheReporter) {
  settings.setSendAnonymousUsageData(false);
  bridge.applyAnalyticsPreference();
  bridge.logAnalyticsEvent(QStringLiteral("ai_sorting_organize_apps"), {{"source", "settings_folders_tab"}});
  bridge.applyAnalyticsPreference();
  EXPECT_TRUE(lines.isEmpty()) << lines.join(u'\n').toStdString();
  EXPECT_FALSE(reporter.hasDefaultConfiguration());
  EXPECT_FALSE(bridge.isAnalyticsConfigured());
}

TEST_F(UsageAnalyticsBridgeTest, OnConfiguresOnceAndKeepsEventsUntilTurnedOffThenResetsOnce) {
  // The setting is not touched before this call, so the test also relies on it being on by
  // default.
  bridge.applyAnalyticsPreference();
  bridge.applyAnalyticsPreference();
  EXPECT_TRUE(bridge.isAnalyticsConfigured());
  EXPECT_TRUE(reporter.isCollectionEnabled());
  EXPECT_EQ(lines.count(QStringLiteral("Usage analytics stand-in: configured (events stay in memory)")), 1);

  bridge.logAnalyticsEvent(QStringLiteral("ai_sorting_organize_apps"), {{"source", "settings_folders_tab"}});
  bridge.logAnalyticsEvent(QStringLiteral("plain"));
  EXPECT_EQ(reporter.events(), (QList<Event>{{"ai_sorting_organize_apps", {{"source", "settings_folders_tab"}}}, {"plain", {}}}));

  settings.setSendAnonymousUsageData(false);
  // Cleared so that the list below holds just what turning off produces.
  lines.clear();
  bridge.applyAnalyticsPreference();
  bridge.applyAnalyticsPreference();
  bridge.logAnalyticsEvent(QStringLiteral("late"));
  // Three lines for two calls: the second apply finds nothing left to turn off, and the late event
  // adds no line. The two forgotten events are the ones logged above.
  EXPECT_EQ(lines, (QStringList{"Usage analytics stand-in: collection off",
                                "Usage analytics stand-in: data reset (2 events forgotten)",
                                "Analytics collection disabled by the user's preference"}));
  EXPECT_TRUE(reporter.events().isEmpty());
  EXPECT_FALSE(reporter.isCollectionEnabled());
  EXPECT_FALSE(bridge.isAnalyticsConfigured());

  // Back on: the reporter keeps its configuration and collects again.
  settings.setSendAnonymousUsageData(true);
  // No apply call is needed after the switch: logging an event follows the current setting by
  // itself.
  bridge.logAnalyticsEvent(QStringLiteral("again"));
  EXPECT_EQ(reporter.events(), (QList<Event>{{"again", {}}}));
  // The list was cleared before turning off, so a count of 0 means the reporter was not configured
  // a second time.
  EXPECT_EQ(lines.count(QStringLiteral("Usage analytics stand-in: configured (events stay in memory)")), 0);
}

TEST_F(UsageAnalyticsBridgeTest, AnEventBeforeAnyPreferenceWasAppliedConfiguresTheReporterFirst) {
  bridge.logAnalyticsEvent(QStringLiteral("first"), {{"n", 1}});
  EXPECT_TRUE(bridge.isAnalyticsConfigured());
  EXPECT_EQ(reporter.events(), (QList<Event>{{"first", {{"n", 1}}}}));
}

TEST(UsageAnalyticsStandInTest, KeepsEventsOnlyWhenConfiguredAndCollecting) {
  struct Case {
    bool configure;
    bool collect;
    qsizetype kept;
  };
  // Uses the reporter without the bridge. An event is kept only when both conditions hold; with
  // either one missing it is dropped.
  for (const Case c : {Case{false, false, 0}, Case{false, true, 0}, Case{true, false, 0}, Case{true, true, 1}}) {
    kit::UsageAnalytics reporter;
    if (c.configure) reporter.configure();
    reporter.setCollectionEnabled(c.collect);
    reporter.logEvent(QStringLiteral("e"));
    EXPECT_EQ(reporter.events().size(), c.kept) << c.configure << c.collect;
  }
}

}  // namespace
