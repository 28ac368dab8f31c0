#pragma once
// A catalogue over a few application bundles in a test backend's folders, with the layout
// backup manager over it, and a way to read the session log lines written during one test.

#include "backup/layout_backup_manager.h"
#include "catalogue/app_manager.h"
#include "diagnostics/log_manager.h"
#include "kit/property_list.h"
#include "kit/test_backend.h"

#include <QDir>
#include <QFile>
#include <QUuid>
#include <gtest/gtest.h>
#include <memory>

class BackupFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    marker_ = QStringLiteral("TEST MARK ") + QUuid::createUuid().toString();
    LogManager::shared().log(marker_);
  }

  QString systemPath(const QString& path) const { return backend.paths().system(path); }

  // Writes /Applications/<name>.app (under the test's system root); returns its path.
  QString installApp(const QString& name, const QString& identifier = {}, const QString& folder = "/Applications") {
    const QString bundle = systemPath(folder) + QLatin1Char('/') + name + QStringLiteral(".app");
    QDir().mkpath(bundle + QStringLiteral("/Contents/MacOS"));
    QVariantMap info{{"CFBundleName", name}, {"CFBundleExecutable", name}};
    if (!identifier.isEmpty()) info.insert("CFBundleIdentifier", identifier);
    kit::writePropertyListFile(bundle + QStringLiteral("/Contents/Info.plist"), info, kit::PropertyListFormat::Xml);
    return bundle;
  }

  static void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }

  static QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  // Makes the catalogue and loads it from the installed bundles.
  void loadCatalogue(AppManager::Settings settings = {}) {
    catalogue = std::make_unique<AppManager>(backend.standardUserDefaults(), std::move(settings), false);
    manager = std::make_unique<LayoutBackupManager>(*catalogue, backend.standardUserDefaults());
    catalogue->loadApps(false);
    backend.virtualClock().runUntilIdle();
  }

  // The session log lines written since the test began.
  QStringList logLines() const {
    const QStringList all = LogManager::shared().getAllLogs().split(QLatin1Char('\n'));
    QStringList out;
    bool after = false;
    for (const QString& line : all) {
      if (after && !line.isEmpty()) out << line.section(QLatin1String("] "), 1);
      if (line.endsWith(marker_)) after = true;
    }
    return out;
  }

  static QStringList names(const QList<AppInfo>& apps) {
    QStringList out;
    for (const AppInfo& a : apps) out << (a.isEmptyIcon ? QStringLiteral("<empty>") : a.displayName());
    return out;
  }

  const AppInfo* tileNamed(const QString& name) const {
    for (const AppInfo& a : catalogue->apps()) {
      if (a.name == name) return &a;
    }
    return nullptr;
  }

  kit::TestBackend backend;
  std::unique_ptr<AppManager> catalogue;
  std::unique_ptr<LayoutBackupManager> manager;

 private:
  QString marker_;
};
