// The automatic layout backup as the program starts it: the delegate's start-up asks for it
// through the program's shell services while the catalogue's first scan is still under way.

#include "shell_fixture.h"

#include "app/program_shell_services.h"
#include "backup/layout_backup.h"
#include "backup/layout_backup_manager.h"
#include "catalogue/app_manager.h"
#include "kit/property_list.h"
#include "settings/settings_system.h"

#include <QDir>
#include <QFile>

namespace {

class AutomaticBackupWiringTest : public ShellTest {
 protected:
  void installApp(const QString& name) {
    const QString bundle = backend.paths().system(QStringLiteral("/Applications/") + name + QStringLiteral(".app"));
    QDir().mkpath(bundle + QStringLiteral("/Contents/MacOS"));
    kit::writePropertyListFile(bundle + QStringLiteral("/Contents/Info.plist"),
                               QVariantMap{{"CFBundleName", name}, {"CFBundleExecutable", name}},
                               kit::PropertyListFormat::Xml);
  }

  static QStringList names(const QList<AppInfo>& apps) {
    QStringList out;
    for (const AppInfo& app : apps) out << app.displayName();
    return out;
  }
};

TEST_F(AutomaticBackupWiringTest, TheStartUpBackupHoldsThePagesOfTheFirstLoad) {
  for (const char* name : {"Maps", "Books", "Chess"}) installApp(QString::fromLatin1(name));
  // As in the composition root: the catalogue starts its first load when it is made, and that
  // load publishes only on a later turn of the main queue, after the delegate's start-up.
  AppManager catalogue(backend.standardUserDefaults());
  LayoutBackupManager backups(catalogue, backend.standardUserDefaults());
  AbsentSettingsSystem system;
  ProgramShellServices program(system, backups, {}, false);
  shell.on.performAutomaticBackupIfNeeded = [&program] { program.performAutomaticBackupIfNeeded(); };
  makeDelegate().applicationDidFinishLaunching();
  ASSERT_FALSE(catalogue.hasCompletedInitialAppLoad());
  EXPECT_TRUE(backups.automaticBackups().isEmpty());

  advance(1.0);
  ASSERT_TRUE(catalogue.hasCompletedInitialAppLoad());
  const QStringList files = backups.automaticBackups();
  ASSERT_EQ(files.size(), 1);
  QFile file(files.first());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const auto backup = LayoutBackup::decode(file.readAll());
  ASSERT_TRUE(backup);
  ASSERT_EQ(backup->pages.size(), catalogue.pages().size());
  EXPECT_EQ(names(backup->pages.value(0)), names(catalogue.pages().value(0)));
  EXPECT_EQ(names(backup->pages.value(0)).size(), 3);
}

}  // namespace
