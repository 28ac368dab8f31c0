/*
 * Tests derive from this fixture, write bundles or plain files below the backend's folders, build
 * a catalogue over the backend's user defaults and load it. Loading runs on the backend's virtual
 * clock, so load() drains that clock before the test looks at the result.
 */
#pragma once
// A catalogue over a small tree of application bundles in a test backend's folders.

#include "catalogue/app_manager.h"
#include "diagnostics/log_manager.h"
#include "kit/property_list.h"
#include "kit/test_backend.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QFile>
#include <gtest/gtest.h>

class CatalogueFixture : public ::testing::Test {
 protected:
  QString systemPath(const QString& path) const { return backend.paths().system(path); }

  // Writes <folder>/<name>.app with an Info.plist holding the identifier; returns its path.
  QString writeBundle(const QString& folder, const QString& name, const QString& identifier = {},
                      kit::PropertyListFormat format = kit::PropertyListFormat::Xml) {
    const QString bundle = folder + QLatin1Char('/') + name + QStringLiteral(".app");
    QDir().mkpath(bundle + QStringLiteral("/Contents/MacOS"));
    QVariantMap info{{"CFBundleName", name}, {"CFBundleExecutable", name}};
    // Without an identifier the key is left out altogether, so a test can have a bundle that names
    // none.
    if (!identifier.isEmpty()) info.insert("CFBundleIdentifier", identifier);
    kit::writePropertyListFile(bundle + QStringLiteral("/Contents/Info.plist"), info, format);
    return bundle;
  }

  void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    // ASSERT_TRUE returns from this helper only; the caller goes on, though its test is marked as
    // failed.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }

  std::unique_ptr<AppManager> makeCatalogue(AppManager::Settings settings = {}, AppLaunchHost* launchHost = nullptr) {
    return std::make_unique<AppManager>(backend.standardUserDefaults(), std::move(settings), false, launchHost);
  }

  // Runs a load to its end on the virtual clock.
  void load(AppManager& catalogue, bool refreshFolders = false) {
    catalogue.loadApps(refreshFolders);
    backend.virtualClock().runUntilIdle();
  }

  static QStringList names(const QList<AppInfo>& apps) {
    QStringList out;
    for (const AppInfo& a : apps) out << (a.isEmptyIcon ? QStringLiteral("<empty>") : a.name);
    return out;
  }

  // Held by the base class, so it is destroyed after a derived fixture's members, such as a
  // catalogue built on its user defaults.
  kit::TestBackend backend;
};
