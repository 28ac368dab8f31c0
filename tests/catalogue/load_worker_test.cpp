// The load's scan on its worker reads only the value it was handed: a catalogue destroyed while
// its scan runs is never touched, and what a scan leaves to store is stored on the main thread
// when the load publishes.

#include "catalogue/app_manager.h"
#include "diagnostics/log_manager.h"
#include "kit/property_list.h"
#include "kit/test_backend.h"
#include "support/held_executor.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

class LoadWorkerTest : public ::testing::Test {
 protected:
  LoadWorkerTest() {
    const QString bundle = backend.paths().system(QStringLiteral("/Applications/Mail.app"));
    QDir().mkpath(bundle + QStringLiteral("/Contents/MacOS"));
    kit::writePropertyListFile(bundle + QStringLiteral("/Contents/Info.plist"),
                               QVariantMap{{"CFBundleName", "Mail"}, {"CFBundleIdentifier", "com.apple.mail"}},
                               kit::PropertyListFormat::Xml);
    AppManager::didLocalizeNamesThisLaunch = false;
  }
  ~LoadWorkerTest() override { AppManager::didLocalizeNamesThisLaunch = false; }

  // Settings that have the scan localise the names, which it marks as done through the settings.
  AppManager::Settings localising() {
    AppManager::Settings settings;
    settings.translateAppNamesOnNextLaunch = [] { return true; };
    settings.markAppNamesLocalized = [this] { ++marks; };
    return settings;
  }

  static int completedLoads() {
    return LogManager::shared().getAllLogs().count(QStringLiteral("APP LOAD: Completed loadApps()"));
  }

  std::shared_ptr<HeldExecutor> worker = std::make_shared<HeldExecutor>();
  kit::TestBackend backend{{.inlineDispatch = false, .executor = worker}};
  int marks = 0;
};

TEST_F(LoadWorkerTest, AScanThatOutlivesItsCatalogueTouchesNothingOfIt) {
  auto catalogue = std::make_unique<AppManager>(backend.standardUserDefaults(), localising(), false);
  const int before = completedLoads();
  catalogue->loadApps(false);
  ASSERT_EQ(worker->held(), 1u);

  catalogue.reset();
  worker->runHeld();
  backend.virtualClock().runUntilIdle();

  EXPECT_EQ(marks, 0) << "the scan reached the settings of a catalogue that is gone";
  EXPECT_FALSE(AppManager::didLocalizeNamesThisLaunch.load());
  EXPECT_EQ(completedLoads(), before);
}

TEST_F(LoadWorkerTest, WhatAScanLeavesToStoreIsStoredWhenTheLoadPublishes) {
  AppManager catalogue(backend.standardUserDefaults(), localising(), false);
  catalogue.loadApps(false);
  worker->runHeld();
  EXPECT_EQ(marks, 0) << "the worker stored through the catalogue";
  EXPECT_TRUE(catalogue.apps().isEmpty());

  backend.virtualClock().runUntilIdle();
  EXPECT_EQ(marks, 1);
  EXPECT_TRUE(AppManager::didLocalizeNamesThisLaunch.load());
  ASSERT_EQ(catalogue.apps().size(), 1);
  EXPECT_EQ(catalogue.apps()[0].name, QStringLiteral("Mail"));
  EXPECT_TRUE(backend.standardUserDefaults().object(QStringLiteral("LocalizedAppNamesCache")).isValid());
}

}  // namespace
