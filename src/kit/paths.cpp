/*
 * Works out the program's folders as plain strings, from the environment or under one root; no
 * folder is created or checked for here. A variable that is unset or empty falls back to a
 * default, and the per-user defaults hang off `home`, so that is settled first. System locations
 * go through `system`, which reads `systemRoot`; both builders set that field before they fill
 * `dataDirs`.
 */
#include "kit/paths.h"

#include <QDir>
#include <QProcessEnvironment>
#include <unistd.h>

namespace kit {
namespace {

// An empty variable counts as unset: `XDG_DATA_HOME=""` gives the fallback and not a path that
// starts at the root.
QString envOr(const QProcessEnvironment& env, const char* name, const QString& fallback) {
  const QString value = env.value(QString::fromLatin1(name));
  return value.isEmpty() ? fallback : value;
}

}  // namespace

QString Paths::system(const QString& absolutePath) const {
  if (systemRoot.isEmpty()) return absolutePath;
  QString path = absolutePath;
  // The slash keeps the root and the path apart: under "/demo", both "Applications" and
  // "/Applications" give "/demo/Applications".
  if (!path.startsWith(QLatin1Char('/'))) path.prepend(QLatin1Char('/'));
  return QDir::cleanPath(systemRoot + path);
}

Paths Paths::fromEnvironment() {
  const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  Paths p;
  p.home = envOr(env, "HOME", QDir::homePath());
  const QString dataHome = envOr(env, "XDG_DATA_HOME", p.home + QStringLiteral("/.local/share"));
  const QString configHome = envOr(env, "XDG_CONFIG_HOME", p.home + QStringLiteral("/.config"));
  const QString cacheHome = envOr(env, "XDG_CACHE_HOME", p.home + QStringLiteral("/.cache"));
  const QString stateHome = envOr(env, "XDG_STATE_HOME", p.home + QStringLiteral("/.local/state"));
  p.applicationSupport = dataHome + QStringLiteral("/Tilefold");
  p.preferences = configHome + QStringLiteral("/Tilefold");
  p.caches = cacheHome + QStringLiteral("/Tilefold");
  p.logs = stateHome + QStringLiteral("/Tilefold/Logs");
  p.runtime = envOr(env, "XDG_RUNTIME_DIR", QStringLiteral("/tmp/tilefold-runtime-%1").arg(getuid())) +
              QStringLiteral("/tilefold");
  p.temporary = envOr(env, "TMPDIR", QStringLiteral("/tmp"));
  const QString root = env.value(QStringLiteral("TILEFOLD_ROOT"));
  // A relative root is resolved against the current directory once, here, so a later change of
  // directory does not move the tree.
  if (!root.isEmpty()) p.systemRoot = QDir(root).absolutePath();
  p.dataHome = dataHome;
  const QString dataDirs = envOr(env, "XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"));
  // The order of the list is kept and empty entries are dropped: "/a::/b" under the root "/demo"
  // gives "/demo/a", then "/demo/b".
  for (const QString& dir : dataDirs.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
    // Relative entries are invalid by the XDG rules and ignored.
    if (dir.startsWith(QLatin1Char('/'))) p.dataDirs << p.system(dir);
  }
  return p;
}

Paths Paths::underRoot(const QString& root) {
  Paths p;
  p.home = root + QStringLiteral("/home");
  p.applicationSupport = root + QStringLiteral("/home/.local/share/Tilefold");
  p.preferences = root + QStringLiteral("/home/.config/Tilefold");
  p.caches = root + QStringLiteral("/home/.cache/Tilefold");
  p.logs = root + QStringLiteral("/home/.local/state/Tilefold/Logs");
  p.runtime = root + QStringLiteral("/run/tilefold");
  p.temporary = root + QStringLiteral("/tmp");
  p.systemRoot = root + QStringLiteral("/system");
  p.dataHome = root + QStringLiteral("/home/.local/share");
  p.dataDirs = {p.system(QStringLiteral("/usr/local/share")), p.system(QStringLiteral("/usr/share"))};
  return p;
}

}  // namespace kit
