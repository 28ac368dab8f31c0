#pragma once
// Where the program keeps its files, and where the system's own folders lie.
//
// Per-user folders follow HOME and the XDG variables. The system's absolute locations
// ("/Applications", "/System/Applications", ...) are resolved through `system`, which puts them
// under TILEFOLD_ROOT when that variable is set, so a demo or a test can bring its own tree.

#include <QString>
#include <QStringList>

namespace kit {

struct Paths {
  QString home;                // the user's home folder
  QString applicationSupport;  // the program's own data folder
  QString caches;              // the program's cache folder
  QString logs;                // the program's log folder
  QString preferences;         // where user-defaults domains are kept
  QString runtime;             // per-user runtime folder (sockets), mode 0700
  QString temporary;           // per-user temporary folder
  QString systemRoot;          // empty: the real file system
  QString dataHome;            // XDG_DATA_HOME: the user's own data folder
  QStringList dataDirs;        // XDG_DATA_DIRS, in order, under `systemRoot` when set

  // An absolute location of the system, e.g. "/Applications", under `systemRoot` when set.
  QString system(const QString& absolutePath) const;
  // The user's own Applications folder.
  QString userApplications() const { return home + QStringLiteral("/Applications"); }

  static Paths fromEnvironment();
  // Every folder under one root, for tests and demos.
  static Paths underRoot(const QString& root);
};

}  // namespace kit
