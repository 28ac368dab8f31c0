#pragma once
// The desktop's own installed applications: desktop entries in the XDG data folders, read with
// the key-file rules (desktop_entry_file.h) and the desktop's rules, launched from their own values, and the icon
// theme files their icons name.
//
// GIO's headers stay in the source file: one of its structures has a member named `signals`,
// which Qt's keyword macro breaks.

#include <QString>
#include <QByteArray>
#include <QList>
#include <QHash>
#include <QStringList>
#include <mutex>
#include <optional>

namespace kit {

struct ClientWindow;
struct Paths;
struct WorkspaceApplication;

// One application the desktop's menu would list.
struct DesktopEntry {
  QString path;            // the entry file
  QString id;              // desktop-file ID, with ".desktop" ("kde-foo.desktop" for kde/foo.desktop)
  QString name;            // Name in the user's language
  QString icon;            // Icon as written: an absolute file or a theme icon name; may be empty
  QString executable;      // the program Exec runs (its first word), empty for D-Bus activation only
  QString programFile;     // the file that program is, found through PATH with every link resolved
  QString commandLine;     // Exec as written, field codes included
  QString startupWMClass;  // StartupWMClass, empty when the entry names none
  bool isUserEntry = false;  // found in the user's own applications folder (XDG_DATA_HOME)
};

// What an entry file's [Desktop Entry] group says, as the key-file reader gives it (the Name in
// the user's language, lists split at ';').
struct DesktopEntryValues {
  QString type;
  QString tryExec;
  QString exec;
  QString name;
  QString icon;
  QString startupWMClass;
  bool dbusActivatable = false;
  bool hidden = false;
  bool noDisplay = false;
  QStringList onlyShowIn;
  QStringList notShowIn;
};

// The programs entries name in TryExec and Exec, each looked up in PATH once for the entries read
// together (one scan): a thousand entries are run by a handful of programs, and each lookup tries
// every PATH folder. Safe on any thread.
class ProgramLookups {
 public:
  // The file `program` stands for, as a launch would find it; empty when there is none.
  QString found(const QByteArray& program);
  // The same with every link resolved.
  QString resolved(const QByteArray& program);

 private:
  struct Lookup {
    QString found;
    QString resolved;
  };
  Lookup lookup(const QByteArray& program);

  std::mutex mutex_;
  QHash<QByteArray, Lookup> lookups_;
};

// The application an entry's values describe: nothing for another type of entry, or, with `why`
// set, for one that cannot run here (a TryExec or Exec program not installed, an Exec that does
// not split into words, no Exec and no D-Bus activation). `shown` tells whether the desktop's menu
// would list it: not Hidden, not NoDisplay, and shown in the current desktops.
std::optional<DesktopEntry> desktopEntryFromValues(const DesktopEntryValues& values, const QString& path,
                                                   const QString& id, const QStringList& currentDesktops,
                                                   bool* shown, QString* why, ProgramLookups* programs = nullptr);

// Where entries are read, in precedence order: $XDG_DATA_HOME/applications, then the
// applications folder of every XDG_DATA_DIRS folder.
QStringList desktopApplicationFolders(const Paths& paths);

// Every entry of the folders that should be shown: an ID found in an earlier folder shadows the
// later ones; NoDisplay, Hidden, OnlyShowIn/NotShowIn against `currentDesktops` (the
// XDG_CURRENT_DESKTOP list) and a missing TryExec program leave an entry out. Entries that cannot
// be used (do not parse, no Exec) and folders that cannot be read get one session-log line each.
// The first folder is the user's own. Safe on any thread.
QList<DesktopEntry> readDesktopEntries(const QStringList& folders, const QStringList& currentDesktops);

// The same in two steps, so that the files can be read in parallel: the entry files by their
// names alone (shadowing applied, unreadable folders logged), then each file on its own, its
// Name in the first of `languages` it has (desktopEntryLanguages(), taken once for all files).
// Subfolders are read through links too, each real folder once: the first path that reaches a
// folder (real subfolders before linked ones) gives its entries their IDs. `walked`, when given,
// receives every folder given and every subfolder read.
struct DesktopEntryFile {
  QString path;
  QString id;
  bool isUserEntry = false;
};
QList<DesktopEntryFile> findDesktopEntryFiles(const QStringList& folders, QStringList* walked = nullptr);
// `programs` (none: looked up afresh) is shared by the files read together.
std::optional<DesktopEntry> readShownDesktopEntry(const DesktopEntryFile& file, const QStringList& currentDesktops,
                                                  const QList<QByteArray>& languages,
                                                  ProgramLookups* programs = nullptr);

// XDG_CURRENT_DESKTOP of this process, split at ':'.
QStringList currentDesktops();

// The entry file alone, without the visibility rules (its ID taken from the file name); nothing
// when it cannot be parsed.
std::optional<DesktopEntry> readDesktopEntryFile(const QString& path);

// The image file for an entry's Icon at about `pixels` wide: an absolute path as it is, a name
// looked up in the current icon theme, then hicolor, then the pixmaps folders (the exact size
// first, then a scalable image, then the nearest larger, then the largest smaller); nothing
// when no file is found. The theme folders are indexed once; `forgetDesktopIconIndex` makes the
// next lookup index them again (a new application may have brought icons).
std::optional<QString> desktopIconFile(const QString& icon, int pixels, const Paths& paths);
void forgetDesktopIconIndex();
// Indexes the theme folders now, if they are not indexed yet (work a scan can do beside others).
void prepareDesktopIconIndex(const Paths& paths);
// Takes note of the platform's icon theme; the platform answers only on the GUI thread, while
// scans run on workers, so the Qt backend calls this once at its start.
void noteDesktopIconTheme();

// Whether a running process runs the entry's program: its executable is the entry's program
// file. An entry whose program is a wrapper or an interpreter (a shell, env, python3, ...) has no
// process of its own to be known by, since the same file runs many other programs: none matches.
bool runsDesktopEntry(const WorkspaceApplication& app, const DesktopEntry& entry);
// Whether a window is one of the entry's application: its class (either name of WM_CLASS) is the
// entry's StartupWMClass or, when the entry names none, its desktop-file ID without ".desktop"
// (compared without regard to case, as applications capitalise their class names).
bool showsDesktopEntry(const ClientWindow& window, const DesktopEntry& entry);

// Starts the entry as the desktop does, from the entry's own values: its Exec as an argument
// list with the field codes expanded (never a shell string), in its Path, in a terminal when it
// asks for one, or over the session bus when it is D-Bus activatable. Returns the process id, 0
// when the application was asked to start over the bus and no process of ours started; nothing
// on failure, with `error` set.
std::optional<qint64> launchDesktopEntry(const QString& path, QString* error);

}  // namespace kit
