// Desktop entries, the desktop's own records of installed applications.

#include <glib.h>

#include "catalogue/desktop_entry_apps.h"
#include "fuzz_targets.h"
#include "kit/backend.h"
#include "kit/desktop_entries.h"
#include "kit/desktop_entry_command.h"
#include "kit/desktop_entry_file.h"
#include "kit/window_list.h"
#include "make_sample_apps/sample_apps.h"
#include "targets/target_list.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace fuzzing {

namespace {

std::optional<QString> takenText(gchar* text) {
  if (!text) return std::nullopt;
  const QString out = QString::fromUtf8(text);
  g_free(text);
  return out;
}

// The entry read by the program's reader and by GLib's key-file parser, which the desktop reads
// it with: both read it or neither does, and every value the program looks at is the same.
void readAsGLibDoes(const QByteArray& input) {
  struct Owned {
    GKeyFile* file = g_key_file_new();
    ~Owned() { g_key_file_free(file); }
  } glib;
  const char* group = "Desktop Entry";
  const bool glibRead =
      g_key_file_load_from_data(glib.file, input.constData(), gsize(input.size()), G_KEY_FILE_NONE, nullptr) &&
      g_key_file_has_group(glib.file, group);
  QString why;
  const std::optional<kit::DesktopEntryGroup> ours = kit::DesktopEntryGroup::parse(input, &why);
  mustHold(ours.has_value() == glibRead, "the reader takes or refuses an entry as GLib does");
  if (!ours) return;
  const QList<QByteArray> languages = kit::desktopEntryLanguages();
  for (const char* key : {"Type", "Name", "Exec", "TryExec", "Icon", "StartupWMClass", "OnlyShowIn", "NotShowIn",
                          "Hidden", "NoDisplay", "Terminal", "DBusActivatable", "Path"}) {
    mustHold(ours->string(key) == takenText(g_key_file_get_string(glib.file, group, key, nullptr)),
             "a string value reads as GLib reads it");
    mustHold(ours->localeString(key, languages) ==
                 takenText(g_key_file_get_locale_string(glib.file, group, key, nullptr, nullptr)),
             "a localised value reads as GLib reads it");
    mustHold(ours->boolean(key) == bool(g_key_file_get_boolean(glib.file, group, key, nullptr)),
             "a boolean reads as GLib reads it");
    gchar** items = g_key_file_get_string_list(glib.file, group, key, nullptr, nullptr);
    std::optional<QStringList> list;
    if (items) {
      list.emplace();
      for (gchar** p = items; *p; ++p) *list << QString::fromUtf8(*p);
      g_strfreev(items);
    }
    mustHold(ours->list(key) == list, "a list reads as GLib reads it");
  }
}

}  // namespace

void run_desktop_entry(const QByteArray& input) {
  readAsGLibDoes(input);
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
  for (const AppInfo& app : desktopEntryApps(kit::paths(), directRecordImageSources())) {
    mustHold(app.path == path, "a scan finds only the entry that is there");
  }
}

QList<QByteArray> seeds_desktop_entry() {
  QList<QByteArray> seeds{QByteArrayLiteral(
      "[Desktop Entry]\nType=Application\nName=Editor\nName[de]=Bearbeiter\nGenericName=Text\n"
      "Exec=editor %F --flag \"quoted arg\"\nIcon=accessories-text-editor\nTerminal=false\n"
      "OnlyShowIn=GNOME;KDE;\nCategories=Utility;\n\n[Desktop Action new]\nName=New\nExec=editor --new\n")};
  // The key-file rules at work: CRLF lines, blanks around '=', escapes, lists, a group again.
  seeds << QByteArrayLiteral(
      "# comment\r\n[Desktop Entry]\r\nEncoding=UTF-8\r\nType = Application\r\nName[de_DE@euro]=Bearbeiter\r\n"
      "Name=Edit\\sor\\t\\\\\r\nExec=editor\r\nNotShowIn=a\\;b;c;;\r\nHidden=true \r\n[Other]\r\nX=1\r\n"
      "[Desktop Entry]\r\nName=Again\r\nIcon=\\x");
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

namespace fuzzing {

// The program's own layer over what the key-file parser gives: the rules that make an entry an
// application and list it, the icon lookup, the entry's ID and the window match. Each line of the
// input is one value, so the engine reaches these rules without going through the parser.
void run_desktop_entry_values(const QByteArray& input) {
  const QList<QByteArray> lines = input.split('\n');
  const auto line = [&](qsizetype i) { return QString::fromUtf8(lines.value(i)); };
  const auto list = [&](qsizetype i) { return line(i).split(QLatin1Char(';'), Qt::SkipEmptyParts); };
  kit::DesktopEntryValues values;
  values.type = line(0);
  values.tryExec = line(1);
  values.exec = line(2);
  values.name = line(3);
  values.icon = line(4);
  values.startupWMClass = line(5);
  const QByteArray flags = lines.value(6);
  values.dbusActivatable = flags.contains('d');
  values.hidden = flags.contains('h');
  values.noDisplay = flags.contains('n');
  values.onlyShowIn = list(7);
  values.notShowIn = list(8);
  const QStringList desktops = list(9);
  const QString folder = kit::paths().dataHome + QStringLiteral("/applications");
  const QString path = folder + u'/' + line(10);

  bool shown = true;
  QString why;
  const std::optional<kit::DesktopEntry> entry =
      kit::desktopEntryFromValues(values, path, line(10), desktops, &shown, &why);
  mustHold(entry || !shown, "an entry that is no application was listed");
  mustHold(!shown || (!values.hidden && !values.noDisplay), "a hidden entry was listed");
  if (entry) {
    mustHold(!entry->name.isEmpty() || QFileInfo(path).completeBaseName().isEmpty(), "an entry has no name");
    kit::ClientWindow window;
    window.instanceName = line(11);
    window.className = line(12);
    (void)kit::showsDesktopEntry(window, *entry);
  }
  (void)kit::desktopIconFile(values.icon, 48, kit::paths());
  const QString id = desktopEntryIdentifier(path, kit::paths());
  mustHold(!id.contains(u'/'), "an entry's ID holds a folder separator");
}

QList<QByteArray> seeds_desktop_entry_values() {
  return {QByteArrayLiteral("Application\n\nsh -c \"echo %f\"\nEditor\naccessories-text-editor\nEditor\n\n"
                            "GNOME;KDE\n\nGNOME\nvendor/org.example.Editor.desktop\neditor\nEditor\n"),
          QByteArrayLiteral("Application\nno-such-program\nno-such-program\n\n/usr/share/pixmaps/x.png\n\nhn\n\n"
                            "GNOME\nKDE\nx.desktop\n\n\n"),
          QByteArrayLiteral("Link\n\n\n\n\n\nd\n\n\n\nlink.desktop\n\n\n")};
}

}  // namespace fuzzing
