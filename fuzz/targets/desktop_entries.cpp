// Desktop entries, the desktop's own records of installed applications.

#include "catalogue/desktop_entry_apps.h"
#include "fuzz_targets.h"
#include "kit/backend.h"
#include "kit/desktop_entries.h"
#include "kit/desktop_entry_command.h"
#include "make_sample_apps/sample_apps.h"
#include "targets/target_list.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace fuzzing {

void run_desktop_entry(const QByteArray& input) {
  const QString folder = kit::paths().dataHome + QStringLiteral("/applications");
  QDir().mkpath(folder);
  const QString path = folder + QStringLiteral("/org.example.Fuzz.desktop");
  {
    QFile file(path);
    mustHold(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(input) == input.size(),
             "the applications folder takes the entry");
  }
  (void)kit::readDesktopEntryFile(path);
  // The catalogue's scan of that folder: the entry's record, when it is shown.
  for (const AppInfo& app : desktopEntryApps(kit::paths())) {
    mustHold(app.path == path, "a scan finds only the entry that is there");
  }
}

QList<QByteArray> seeds_desktop_entry() {
  QList<QByteArray> seeds{QByteArrayLiteral(
      "[Desktop Entry]\nType=Application\nName=Editor\nName[de]=Bearbeiter\nGenericName=Text\n"
      "Exec=editor %F --flag \"quoted arg\"\nIcon=accessories-text-editor\nTerminal=false\n"
      "OnlyShowIn=GNOME;KDE;\nCategories=Utility;\n\n[Desktop Action new]\nName=New\nExec=editor --new\n")};
  QTemporaryDir root;
  if (sampleapps::writeSampleEntries(root.path(), sampleapps::sampleEntries().mid(0, 2)).bundles > 0) {
    for (const auto& entry : sampleapps::sampleEntries().mid(0, 2)) {
      QFile file(sampleapps::entryPath(root.path(), entry));
      if (file.open(QIODevice::ReadOnly)) seeds << file.readAll();
    }
  }
  return seeds;
}

// An entry's Exec value, as the launch splits it and expands its field codes.
void run_desktop_exec(const QByteArray& input) {
  const kit::DesktopEntryFields fields{QStringLiteral("Name %f"), QStringLiteral("icon"), QStringLiteral("/x/y.desktop")};
  QString why;
  const std::optional<QStringList> command = kit::desktopEntryCommand(QString::fromUtf8(input), fields, &why);
  mustHold(command ? !command->isEmpty() && !command->first().isEmpty() : !why.isEmpty(),
           "a command names its program, a refusal its reason");
}

QList<QByteArray> seeds_desktop_exec() {
  return {QByteArrayLiteral("editor %F --flag \"quoted arg\""),
          QByteArrayLiteral("\"/opt/My App/app\" %i --name=%c --entry=%k 100%% \"a\\\\b \\\"q\\\"\""),
          QByteArrayLiteral("sh -c 'exec app %u'"), QByteArrayLiteral("%U")};
}

}  // namespace fuzzing
