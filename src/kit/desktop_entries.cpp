// GIO first: its headers use `signals` as a member name, which Qt's keyword macro would break.
#include <gio/gio.h>

#include "kit/desktop_entries.h"

#include "kit/desktop_entry_command.h"
#include "kit/desktop_entry_file.h"
#include "kit/environment.h"
#include "kit/paths.h"
#include "kit/session_log_sink.h"
#include "kit/visited_folders.h"
#include "kit/window_list.h"
#include "kit/workspace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QIcon>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSet>
#include <QThread>
#include <algorithm>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

namespace kit {
namespace {

// The owner of a GLib error, so that every return path frees it.
struct ErrorFree {
  void operator()(GError* e) const { g_error_free(e); }
};

QString fromUtf8(const char* text) { return text ? QString::fromUtf8(text) : QString(); }

QString takeString(gchar* text) {
  const QString out = fromUtf8(text);
  g_free(text);
  return out;
}

QString errorText(GError* error) {
  std::unique_ptr<GError, ErrorFree> owned(error);
  return error ? QString::fromUtf8(error->message) : QStringLiteral("unknown error");
}

void skip(const QString& path, const QString& why) {
  reportToSessionLog(QStringLiteral("DESKTOP ENTRIES: Skipping %1: %2").arg(path, why));
}

// The entry's values come from the entry file itself, not from a GDesktopAppInfo: making one has
// GIO index every applications folder first, and its index follows folder links without end, so
// one link loop there held every scan for good. The rules below are the ones GIO applies.
QString desktopString(const DesktopEntryGroup& group, const char* key) { return group.string(key).value_or(QString()); }


// OnlyShowIn/NotShowIn against the current desktops: the first current desktop that either list
// names decides; with none named, an OnlyShowIn list hides the entry.
bool shownIn(const DesktopEntryValues& values, const QStringList& desktops) {
  for (const QString& desktop : desktops) {
    if (values.onlyShowIn.contains(desktop)) return true;
    if (values.notShowIn.contains(desktop)) return false;
  }
  return values.onlyShowIn.isEmpty();
}

// The values of the entry file's [Desktop Entry] group that the program reads, the Name in the
// first of `languages` it has; nothing when the file does not parse or has no such group (`why`
// says which).
std::optional<DesktopEntryValues> readEntryValues(const QString& path, const QList<QByteArray>& languages,
                                                  QString* why) {
  const std::optional<DesktopEntryGroup> group = DesktopEntryGroup::read(path, why);
  if (!group) return std::nullopt;
  DesktopEntryValues values;
  values.type = desktopString(*group, G_KEY_FILE_DESKTOP_KEY_TYPE);
  values.tryExec = desktopString(*group, G_KEY_FILE_DESKTOP_KEY_TRY_EXEC);
  values.exec = desktopString(*group, G_KEY_FILE_DESKTOP_KEY_EXEC);
  values.name = group->localeString(G_KEY_FILE_DESKTOP_KEY_NAME, languages).value_or(QString());
  values.icon = desktopString(*group, G_KEY_FILE_DESKTOP_KEY_ICON);
  values.startupWMClass = desktopString(*group, G_KEY_FILE_DESKTOP_KEY_STARTUP_WM_CLASS);
  values.dbusActivatable = group->boolean(G_KEY_FILE_DESKTOP_KEY_DBUS_ACTIVATABLE);
  values.hidden = group->boolean(G_KEY_FILE_DESKTOP_KEY_HIDDEN);
  values.noDisplay = group->boolean(G_KEY_FILE_DESKTOP_KEY_NO_DISPLAY);
  values.onlyShowIn = group->list(G_KEY_FILE_DESKTOP_KEY_ONLY_SHOW_IN).value_or(QStringList());
  values.notShowIn = group->list(G_KEY_FILE_DESKTOP_KEY_NOT_SHOW_IN).value_or(QStringList());
  return values;
}

}  // namespace

ProgramLookups::Lookup ProgramLookups::lookup(const QByteArray& program) {
  {
    std::lock_guard lock(mutex_);
    if (const auto it = lookups_.constFind(program); it != lookups_.cend()) return *it;
  }
  // Looked up outside the lock: two threads that meet the same new program both look, alike.
  Lookup lookup;
  lookup.found = takeString(g_find_program_in_path(program.constData()));
  if (!lookup.found.isEmpty()) lookup.resolved = QFileInfo(lookup.found).canonicalFilePath();
  std::lock_guard lock(mutex_);
  lookups_.insert(program, lookup);
  return lookup;
}

QString ProgramLookups::found(const QByteArray& program) { return lookup(program).found; }
QString ProgramLookups::resolved(const QByteArray& program) { return lookup(program).resolved; }

std::optional<DesktopEntry> desktopEntryFromValues(const DesktopEntryValues& values, const QString& path,
                                                   const QString& id, const QStringList& desktops, bool* shown,
                                                   QString* why, ProgramLookups* programs) {
  *shown = false;
  ProgramLookups ownLookups;
  if (!programs) programs = &ownLookups;
  // Links and menu folders are entries too, but no applications: not a fault.
  if (values.type != QLatin1String(G_KEY_FILE_DESKTOP_TYPE_APPLICATION)) return std::nullopt;
  // An entry whose TryExec or Exec program is not installed is left out.
  const QByteArray tryExec = values.tryExec.toUtf8();
  if (!tryExec.isEmpty() && programs->found(tryExec).isEmpty()) {
    *why = QStringLiteral("its program is not installed");
    return std::nullopt;
  }
  const QString& exec = values.exec;
  QString program;
  QString resolved;
  if (!exec.isEmpty()) {
    gint argc = 0;
    gchar** argv = nullptr;
    const QByteArray encodedExec = exec.toUtf8();
    if (!g_shell_parse_argv(encodedExec.constData(), &argc, &argv, nullptr)) {
      *why = QStringLiteral("its Exec cannot be split into words");
      return std::nullopt;
    }
    const QByteArray first = argv[0];
    g_strfreev(argv);
    resolved = programs->resolved(first);
    if (resolved.isEmpty()) {
      *why = QStringLiteral("its program is not installed");
      return std::nullopt;
    }
    // The first word as written, quotes and all, as GIO gives it.
    program = exec.trimmed().section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
  }

  DesktopEntry entry;
  entry.path = path;
  entry.id = id;
  entry.name = values.name.isEmpty() ? QFileInfo(path).completeBaseName() : values.name;
  entry.icon = values.icon.trimmed();
  entry.executable = program;
  entry.programFile = resolved;
  entry.commandLine = exec;
  entry.startupWMClass = values.startupWMClass;
  if (entry.commandLine.trimmed().isEmpty() && !values.dbusActivatable) {
    *why = QStringLiteral("has no Exec");
    return std::nullopt;
  }
  *shown = !values.hidden && !values.noDisplay && shownIn(values, desktops);
  return entry;
}

namespace {

struct Parsed {
  std::optional<DesktopEntry> entry;
  bool shown = false;
};

// Reads one entry file. `why` receives the reason when it cannot be used at all (as opposed to
// being deliberately not shown).
Parsed parseEntry(const QString& path, const QString& id, const QStringList& desktops,
                  const QList<QByteArray>& languages, QString* why, ProgramLookups* programs = nullptr) {
  // GLib reads PATH as it looks for the entry's programs, and the scans read entries on worker
  // threads.
  const EnvironmentReading reading;
  Parsed parsed;
  if (const std::optional<DesktopEntryValues> values = readEntryValues(path, languages, why)) {
    parsed.entry = desktopEntryFromValues(*values, path, id, desktops, &parsed.shown, why, programs);
  }
  return parsed;
}

// Deep enough for any menu layout; folder links cannot loop (each folder is entered once), so
// this only bounds a tree that is deep in itself.
constexpr int kMaxFolderDepth = 8;

// One applications folder's walk. A subfolder's path below the applications folder becomes part of
// its entries' IDs, so a folder is entered by the first path that reaches it: the real subfolders
// first, then the linked ones in the order they were found. A link back up the tree, or a second
// link to a folder already read, adds nothing.
struct FolderWalk {
  struct LinkedFolder {
    QString path;
    QString prefix;
    int depth = 0;
  };
  bool isUser = false;
  QSet<QString>& seen;
  QList<DesktopEntryFile>& out;
  VisitedFolders visited;
  QList<LinkedFolder> links;
  QStringList* walked = nullptr;
};

void collectFolder(FolderWalk& walk, const QString& folder, const QString& prefix, int depth) {
  const QFileInfo info(folder);
  if (!info.exists()) return;
  const QDir dir(folder);
  if (!info.isDir() || !info.isReadable() || !dir.isReadable()) {
    reportToSessionLog(QStringLiteral("DESKTOP ENTRIES: Cannot read folder %1; the other folders are read").arg(folder));
    return;
  }
  if (walk.walked && depth > 0) walk.walked->append(folder);
  const QFileInfoList items = dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
  for (const QFileInfo& item : items) {
    const QString name = item.fileName();
    if (item.isDir()) {
      // A subfolder's name becomes part of the ID: kde/foo.desktop is "kde-foo.desktop".
      if (depth >= kMaxFolderDepth) continue;
      const QString subPrefix = prefix + name + QLatin1Char('-');
      if (item.isSymLink()) {
        walk.links.append({item.filePath(), subPrefix, depth + 1});
      } else if (walk.visited.enter(item.filePath())) {
        collectFolder(walk, item.filePath(), subPrefix, depth + 1);
      }
      continue;
    }
    if (!name.endsWith(QLatin1String(".desktop"))) continue;
    const QString id = prefix + name;
    // An earlier folder's entry of the same ID wins, even one that hides the application.
    if (walk.seen.contains(id)) continue;
    walk.seen.insert(id);
    walk.out.append({item.filePath(), id, walk.isUser});
  }
}

void collectApplicationsFolder(const QString& folder, bool isUser, QSet<QString>& seen, QList<DesktopEntryFile>& out,
                               QStringList* walked) {
  FolderWalk walk{isUser, seen, out, {}, {}, walked};
  walk.visited.enter(folder);
  collectFolder(walk, folder, QString(), 0);
  // The list grows while it is read: links found inside linked folders wait their turn.
  for (qsizetype i = 0; i < walk.links.size(); ++i) {
    const FolderWalk::LinkedFolder link = walk.links[i];
    if (walk.visited.enter(link.path)) collectFolder(walk, link.path, link.prefix, link.depth);
  }
}

// ---- icon theme index ----

struct IconFile {
  QString path;
  int size = 0;  // 0 for scalable images
};

struct IconIndex {
  QList<QHash<QString, QList<IconFile>>> themes;  // current theme, then hicolor
  QHash<QString, QString> pixmaps;                // name -> file of the pixmaps folders
};

const QStringList kIconSuffixes = {QStringLiteral("png"), QStringLiteral("svg"), QStringLiteral("svgz"),
                                   QStringLiteral("xpm")};

// The pixel size a theme folder's path says ("48x48/apps", "apps/48", "scalable/apps"); -1 when
// it says none.
int folderSize(const QString& relative) {
  static const QRegularExpression sized(QStringLiteral("^(\\d+)(x\\d+)?(@\\d+x?)?$"));
  for (const QString& part : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    if (part == QLatin1String("scalable")) return 0;
    const auto match = sized.match(part);
    if (match.hasMatch()) return match.captured(1).toInt();
  }
  return -1;
}

struct FolderItem {
  QString name;
  bool isDir = false;
};

// A folder's items by name, from the listing alone: a theme holds thousands of files, and asking
// for each one's details cost more than the rest of the index. Only links, and file systems that
// do not say an item's type, are asked.
std::vector<FolderItem> folderItems(const QString& folder) {
  std::vector<FolderItem> items;
  const QByteArray encoded = QFile::encodeName(folder);
  DIR* dir = opendir(encoded.constData());
  if (!dir) return items;
  while (const dirent* item = readdir(dir)) {
    const char* name = item->d_name;
    if (name[0] == '.') continue;  // hidden, as are "." and ".."
    bool isDir = item->d_type == DT_DIR;
    if (item->d_type == DT_UNKNOWN || item->d_type == DT_LNK) {
      // A link is what it leads to; a broken one is nothing.
      struct stat info;
      if (fstatat(dirfd(dir), name, &info, 0) != 0) continue;
      isDir = S_ISDIR(info.st_mode);
    }
    items.push_back({QFile::decodeName(name), isDir});
  }
  closedir(dir);
  std::sort(items.begin(), items.end(), [](const FolderItem& a, const FolderItem& b) { return a.name < b.name; });
  return items;
}

// The name before the last dot, and what follows it: "foo.bar.png" is "foo.bar" and "png".
std::pair<QString, QString> splitSuffix(const QString& file) {
  const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
  if (dot < 0) return {file, QString()};
  return {file.left(dot), file.mid(dot + 1).toLower()};
}

void indexThemeFolder(const QString& root, const QString& folder, int depth, QHash<QString, QList<IconFile>>& into) {
  // The folder's size is the same for all its files: worked out once, and only when it has files.
  std::optional<int> size;
  for (const FolderItem& item : folderItems(folder)) {
    const QString path = folder + QLatin1Char('/') + item.name;
    if (item.isDir) {
      if (depth < 2) indexThemeFolder(root, path, depth + 1, into);
      continue;
    }
    if (depth == 0) continue;
    const auto [base, suffix] = splitSuffix(item.name);
    if (!kIconSuffixes.contains(suffix)) continue;
    if (!size) size = folderSize(folder.mid(root.size()));
    if (*size < 0) continue;
    into[base] << IconFile{path, *size};
  }
}

QString currentIconTheme() {
  // The platform theme answers only on the thread that owns the application object.
  if (qGuiApp && QThread::currentThread() == qGuiApp->thread()) return QIcon::themeName();
  return {};
}

std::shared_ptr<const IconIndex> buildIconIndex(const Paths& paths, const QString& theme) {
  auto index = std::make_shared<IconIndex>();
  QStringList bases{paths.dataHome + QStringLiteral("/icons"), paths.home + QStringLiteral("/.icons")};
  for (const QString& dir : paths.dataDirs) bases << dir + QStringLiteral("/icons");
  QStringList themes;
  if (!theme.isEmpty() && theme != QLatin1String("hicolor")) themes << theme;
  themes << QStringLiteral("hicolor");
  for (const QString& name : themes) {
    QHash<QString, QList<IconFile>> files;
    for (const QString& base : bases) {
      const QString root = base + QLatin1Char('/') + name;
      if (QFileInfo(root).isDir()) indexThemeFolder(root, root, 0, files);
    }
    index->themes << files;
  }
  for (const QString& dir : paths.dataDirs) {
    const QString folder = dir + QStringLiteral("/pixmaps");
    for (const FolderItem& item : folderItems(folder)) {
      const auto [base, suffix] = splitSuffix(item.name);
      if (!item.isDir && kIconSuffixes.contains(suffix) && !index->pixmaps.contains(base)) {
        index->pixmaps.insert(base, folder + QLatin1Char('/') + item.name);
      }
    }
  }
  return index;
}

std::mutex gIndexMutex;
std::shared_ptr<const IconIndex> gIndex;
QString gIndexTheme;
QString gIndexFolders;
QString gTheme;

std::shared_ptr<const IconIndex> iconIndex(const Paths& paths) {
  // Every icon of a scan is looked up here from several threads: the key is made before the
  // lock is taken, which then guards only the comparison (and the one build).
  const QString theme = currentIconTheme();
  const QString folders = paths.dataHome + QLatin1Char('|') + paths.dataDirs.join(QLatin1Char(':'));
  std::lock_guard lock(gIndexMutex);
  if (!theme.isEmpty()) gTheme = theme;
  if (!gIndex || gIndexTheme != gTheme || gIndexFolders != folders) {
    gIndex = buildIconIndex(paths, gTheme);
    gIndexTheme = gTheme;
    gIndexFolders = folders;
  }
  return gIndex;
}

std::optional<QString> bestFile(const QList<IconFile>& files, int pixels) {
  const IconFile* exact = nullptr;
  const IconFile* scalable = nullptr;
  const IconFile* larger = nullptr;
  const IconFile* smaller = nullptr;
  for (const IconFile& f : files) {
    if (f.size == pixels && !exact) exact = &f;
    else if (f.size == 0 && !scalable) scalable = &f;
    else if (f.size > pixels && (!larger || f.size < larger->size)) larger = &f;
    else if (f.size > 0 && f.size < pixels && (!smaller || f.size > smaller->size)) smaller = &f;
  }
  for (const IconFile* f : {exact, scalable, larger, smaller}) {
    if (f) return f->path;
  }
  return std::nullopt;
}

}  // namespace

QStringList desktopApplicationFolders(const Paths& paths) {
  QStringList folders{paths.dataHome + QStringLiteral("/applications")};
  for (const QString& dir : paths.dataDirs) folders << dir + QStringLiteral("/applications");
  folders.removeDuplicates();
  return folders;
}

QStringList currentDesktops() {
  return QProcessEnvironment::systemEnvironment()
      .value(QStringLiteral("XDG_CURRENT_DESKTOP"))
      .split(QLatin1Char(':'), Qt::SkipEmptyParts);
}

QList<DesktopEntryFile> findDesktopEntryFiles(const QStringList& folders, QStringList* walked) {
  QList<DesktopEntryFile> out;
  // Every applications folder, read or missing: one made later is where new entries go.
  if (walked) walked->append(folders);
  QSet<QString> seen;
  // An applications folder listed twice (or a link to another one) is read once; its IDs would
  // all be shadowed anyway.
  VisitedFolders roots;
  for (qsizetype i = 0; i < folders.size(); ++i) {
    if (QFileInfo(folders[i]).isDir() && !roots.enter(folders[i])) continue;
    collectApplicationsFolder(folders[i], i == 0, seen, out, walked);
  }
  return out;
}

std::optional<DesktopEntry> readShownDesktopEntry(const DesktopEntryFile& file, const QStringList& desktops,
                                                  const QList<QByteArray>& languages, ProgramLookups* programs) {
  QString why;
  Parsed parsed = parseEntry(file.path, file.id, desktops, languages, &why, programs);
  if (!why.isEmpty()) {
    skip(file.path, why);
    return std::nullopt;
  }
  if (!parsed.entry || !parsed.shown) return std::nullopt;
  parsed.entry->isUserEntry = file.isUserEntry;
  return parsed.entry;
}

QList<DesktopEntry> readDesktopEntries(const QStringList& folders, const QStringList& desktops) {
  QList<DesktopEntry> out;
  const QList<QByteArray> languages = desktopEntryLanguages();
  ProgramLookups programs;
  for (const DesktopEntryFile& file : findDesktopEntryFiles(folders)) {
    if (auto entry = readShownDesktopEntry(file, desktops, languages, &programs)) out << std::move(*entry);
  }
  return out;
}

std::optional<DesktopEntry> readDesktopEntryFile(const QString& path) {
  QString why;
  Parsed parsed = parseEntry(path, QFileInfo(path).fileName(), {}, desktopEntryLanguages(), &why);
  return parsed.entry;
}

std::optional<QString> desktopIconFile(const QString& icon, int pixels, const Paths& paths) {
  if (icon.isEmpty()) return std::nullopt;
  if (icon.startsWith(QLatin1Char('/'))) {
    if (QFileInfo(icon).isFile()) return icon;
    return std::nullopt;
  }
  // Some entries name the file ("foo.png") where a theme name belongs; the theme lookup wants the name.
  QString name = icon;
  const QFileInfo asFile(icon);
  if (kIconSuffixes.contains(asFile.suffix().toLower())) name = asFile.completeBaseName();
  if (name.contains(QLatin1Char('/'))) return std::nullopt;
  const auto index = iconIndex(paths);
  for (const auto& theme : index->themes) {
    const auto it = theme.constFind(name);
    if (it != theme.constEnd()) {
      if (auto file = bestFile(*it, pixels)) return file;
    }
  }
  if (const auto it = index->pixmaps.constFind(name); it != index->pixmaps.constEnd()) return *it;
  return std::nullopt;
}

void noteDesktopIconTheme() {
  const QString theme = currentIconTheme();
  std::lock_guard lock(gIndexMutex);
  if (!theme.isEmpty()) gTheme = theme;
}

void forgetDesktopIconIndex() {
  std::lock_guard lock(gIndexMutex);
  gIndex.reset();
}

void prepareDesktopIconIndex(const Paths& paths) { iconIndex(paths); }

namespace {

// Terminals to run a Terminal=true entry's program in, with the option after which each takes
// the program and its arguments; the desktop's own choice first.
struct Terminal {
  const char* program;
  const char* option;  // nullptr: the program follows directly
};
constexpr Terminal kTerminals[] = {
    {"x-terminal-emulator", "-e"}, {"xdg-terminal-exec", nullptr}, {"gnome-terminal", "--"},
    {"konsole", "-e"},             {"xfce4-terminal", "-x"},       {"mate-terminal", "-x"},
    {"tilix", "-e"},               {"xterm", "-e"},
};

std::optional<QStringList> inTerminal(const QStringList& command) {
  for (const Terminal& terminal : kTerminals) {
    const QString found = takeString(g_find_program_in_path(terminal.program));
    if (found.isEmpty()) continue;
    QStringList out{found};
    if (terminal.option) out << QString::fromLatin1(terminal.option);
    return out + command;
  }
  return std::nullopt;
}

// Asks the session bus to activate the application (org.freedesktop.Application.Activate on the
// name its ID gives). The answer comes later; a failure is logged then.
bool activateOverBus(const QString& id, QString* error) {
  GError* failure = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &failure);
  if (!bus) {
    if (error) *error = QStringLiteral("no session bus to activate it on (%1)").arg(errorText(failure));
    return false;
  }
  QString name = id;
  if (name.endsWith(QLatin1String(".desktop"))) name.chop(8);
  QString objectPath = QLatin1Char('/') + name;
  objectPath.replace(QLatin1Char('.'), QLatin1Char('/')).replace(QLatin1Char('-'), QLatin1Char('_'));
  const QByteArray busName = name.toUtf8();
  const QByteArray path = objectPath.toUtf8();
  if (!g_dbus_is_name(busName.constData()) || !g_variant_is_object_path(path.constData())) {
    g_object_unref(bus);
    if (error) *error = QStringLiteral("its ID is no bus name");
    return false;
  }
  GVariantBuilder platformData;
  g_variant_builder_init(&platformData, G_VARIANT_TYPE_VARDICT);
  auto* logName = new QString(name);
  g_dbus_connection_call(
      bus, busName.constData(), path.constData(), "org.freedesktop.Application", "Activate",
      g_variant_new("(a{sv})", &platformData), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<QString> who(static_cast<QString*>(data));
        GError* failed = nullptr;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &failed);
        if (reply) {
          g_variant_unref(reply);
          return;
        }
        reportToSessionLog(QStringLiteral("DESKTOP ENTRIES: Activating %1 over the session bus failed: %2")
                               .arg(*who, errorText(failed)));
      },
      logName);
  g_object_unref(bus);
  return true;
}

}  // namespace

std::optional<qint64> launchDesktopEntry(const QString& path, QString* error) {
  // The launch hands the environment to the new process and looks up its program in PATH.
  const EnvironmentReading reading;
  // Started from the entry's own values: a GDesktopAppInfo would have GIO index every
  // applications folder first, which never ends on a folder link loop.
  const auto fail = [&](const QString& why) -> std::optional<qint64> {
    if (error) *error = QStringLiteral("The entry \u201c%1\u201d cannot be started: %2.").arg(path, why);
    return std::nullopt;
  };
  QString unreadable;
  const std::optional<DesktopEntryGroup> group = DesktopEntryGroup::read(path, &unreadable);
  if (!group) return fail(QStringLiteral("it cannot be read (%1)").arg(unreadable));
  if (desktopString(*group, G_KEY_FILE_DESKTOP_KEY_TYPE) != QLatin1String(G_KEY_FILE_DESKTOP_TYPE_APPLICATION)) {
    return fail(QStringLiteral("it is no application"));
  }
  const QByteArray tryExec = desktopString(*group, G_KEY_FILE_DESKTOP_KEY_TRY_EXEC).toUtf8();
  if (!tryExec.isEmpty() && ProgramLookups().found(tryExec).isEmpty()) return fail(QStringLiteral("its program is not installed"));
  // An application the bus starts is asked there, as the desktop does; its Exec is for desktops
  // without that.
  if (group->boolean(G_KEY_FILE_DESKTOP_KEY_DBUS_ACTIVATABLE)) {
    QString why;
    if (activateOverBus(QFileInfo(path).fileName(), &why)) return qint64(0);
    return fail(why);
  }
  DesktopEntryFields fields;
  fields.name = group->localeString(G_KEY_FILE_DESKTOP_KEY_NAME, desktopEntryLanguages()).value_or(QString());
  fields.icon = desktopString(*group, G_KEY_FILE_DESKTOP_KEY_ICON).trimmed();
  fields.location = path;
  QString why;
  std::optional<QStringList> command =
      desktopEntryCommand(desktopString(*group, G_KEY_FILE_DESKTOP_KEY_EXEC), fields, &why);
  if (!command) return fail(why);
  if (group->boolean(G_KEY_FILE_DESKTOP_KEY_TERMINAL)) {
    command = inTerminal(*command);
    if (!command) return fail(QStringLiteral("it runs in a terminal, and none is installed"));
  }
  QProcess process;
  process.setProgram(command->takeFirst());
  process.setArguments(*command);
  const QString folder = desktopString(*group, G_KEY_FILE_DESKTOP_KEY_PATH);
  if (!folder.isEmpty()) process.setWorkingDirectory(folder);
  process.setStandardInputFile(QProcess::nullDevice());
  qint64 pid = 0;
  if (!process.startDetached(&pid)) {
    return fail(QStringLiteral("%1 could not be run (%2)").arg(process.program(), process.errorString()));
  }
  return pid;
}

namespace {

// Programs that run other programs: their processes belong to whatever they were told to run,
// so the file alone says nothing about which application a process is. Versioned names
// ("python3.11", "ruby3.1") count as their family.
bool isWrapperProgram(const QString& file) {
  static const QSet<QString> wrappers{
      QStringLiteral("sh"),       QStringLiteral("bash"),    QStringLiteral("dash"),   QStringLiteral("zsh"),
      QStringLiteral("ksh"),      QStringLiteral("mksh"),    QStringLiteral("csh"),    QStringLiteral("tcsh"),
      QStringLiteral("fish"),     QStringLiteral("busybox"), QStringLiteral("env"),    QStringLiteral("nice"),
      QStringLiteral("nohup"),    QStringLiteral("setsid"),  QStringLiteral("stdbuf"), QStringLiteral("timeout"),
      QStringLiteral("ionice"),   QStringLiteral("sudo"),    QStringLiteral("pkexec"), QStringLiteral("flatpak"),
      QStringLiteral("snap"),     QStringLiteral("gjs"),     QStringLiteral("java"),   QStringLiteral("mono"),
      QStringLiteral("wine"),     QStringLiteral("xdg-open"), QStringLiteral("gio"),   QStringLiteral("exo-open"),
      QStringLiteral("kioclient5"), QStringLiteral("kde-open5")};
  static const QRegularExpression interpreter(
      QStringLiteral("^(python|pypy|perl|ruby|node|nodejs|lua|luajit|php|tclsh|wish|guile|Rscript|qml)"
                     "\\d*(\\.\\d+)*$"));
  const QString name = QFileInfo(file).fileName();
  return wrappers.contains(name) || interpreter.match(name).hasMatch();
}

QString unquoted(QString word) {
  if (word.size() >= 2 && word.startsWith(QLatin1Char('"')) && word.endsWith(QLatin1Char('"'))) {
    word = word.mid(1, word.size() - 2);
  }
  return word;
}

}  // namespace

bool runsDesktopEntry(const WorkspaceApplication& app, const DesktopEntry& entry) {
  if (app.executable.isEmpty() || entry.programFile.isEmpty()) return false;
  // Both the name written in Exec and the file it leads to: "sh" may be dash, and "python3"
  // python3.11.
  if (isWrapperProgram(unquoted(entry.executable)) || isWrapperProgram(entry.programFile)) return false;
  return app.executable == entry.programFile;
}

bool showsDesktopEntry(const ClientWindow& window, const DesktopEntry& entry) {
  if (!entry.startupWMClass.isEmpty()) {
    return window.className == entry.startupWMClass || window.instanceName == entry.startupWMClass;
  }
  QString id = entry.id;
  if (id.endsWith(QLatin1String(".desktop"))) id.chop(8);
  if (id.isEmpty()) return false;
  return window.className.compare(id, Qt::CaseInsensitive) == 0 ||
         window.instanceName.compare(id, Qt::CaseInsensitive) == 0;
}

}  // namespace kit
