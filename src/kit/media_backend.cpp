/*
 * Finds media plugin files by name in Qt's plugin folders, and tells from trial loads whether one
 * works. Choosing a backend only looks for its file; the problem check also loads the candidates
 * until one succeeds. Both share the folder list and the environment variable, so the choice has
 * to be made before the first check reads that variable.
 */
#include "kit/media_backend.h"

#include "kit/environment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QPluginLoader>
#include <map>

namespace kit {
namespace {

const char* const kBackendVariable = "QT_MEDIA_BACKEND";

QString pluginFileName(const QString& name) { return QStringLiteral("lib%1mediaplugin.so").arg(name); }

// The plugin files of the backend `name` (empty: of every backend), in folder order.
QStringList backendPlugins(const QString& name, const QStringList& folders) {
  QStringList found;
  for (const QString& folder : folders) {
    const QDir dir(folder + QStringLiteral("/multimedia"));
    if (!name.isEmpty()) {
      if (QFileInfo(dir.filePath(pluginFileName(name))).isFile()) found << dir.filePath(pluginFileName(name));
      continue;
    }
    // The same name pattern serves as a wildcard: "*" becomes "lib*mediaplugin.so", which matches
    // a plugin of whatever backend.
    for (const QString& file : dir.entryList({pluginFileName(QStringLiteral("*"))}, QDir::Files)) found << dir.filePath(file);
  }
  return found;
}

}  // namespace

QStringList mediaPluginFolders() {
  QStringList folders;
  for (const QString& folder : qEnvironmentVariable("QT_PLUGIN_PATH").split(u':', Qt::SkipEmptyParts)) folders << folder;
  folders << QLibraryInfo::path(QLibraryInfo::PluginsPath);
  if (QCoreApplication::instance()) folders << QCoreApplication::applicationDirPath();
  // The first occurrence of a folder stays, so folders from the environment keep their place ahead
  // of the others.
  folders.removeDuplicates();
  return folders;
}

void chooseMediaBackend() {
  // A value that is already set wins, even if no such plugin is installed.
  if (!qEnvironmentVariableIsEmpty(kBackendVariable)) return;
  const QString ffmpeg = QStringLiteral("ffmpeg");
  if (backendPlugins(ffmpeg, mediaPluginFolders()).isEmpty()) return;
  setEnvironmentVariable(kBackendVariable, ffmpeg.toLatin1());
}

QString mediaBackendProblem(const QString& name, const QStringList& folders) {
  const QStringList plugins = backendPlugins(name, folders);
  const QString where = folders.join(QStringLiteral(", "));
  if (plugins.isEmpty()) {
    if (name.isEmpty()) return QStringLiteral("no media backend is installed (no multimedia plugin in %1)").arg(where);
    return QStringLiteral("the media backend \"%1\" is not installed (no multimedia/%2 in %3)")
        .arg(name, pluginFileName(name), where);
  }
  QStringList errors;
  for (const QString& plugin : plugins) {
    // Loaded once, it stays for Qt's own loader, which takes the same library.
    QPluginLoader loader(plugin);
    // One loadable plugin is enough, and the errors of those tried before it are dropped.
    if (loader.load()) return {};
    errors << loader.errorString();
  }
  const QString why = errors.join(QStringLiteral("; "));
  if (name.isEmpty()) return QStringLiteral("no media backend can be loaded: %1").arg(why);
  return QStringLiteral("the media backend \"%1\" cannot be loaded: %2").arg(name, why);
}

QString mediaBackendProblem() {
  static std::map<QString, QString> answers;
  const QString name = qEnvironmentVariable(kBackendVariable);
  // Looked up with find because a stored empty string is a real answer, meaning that a backend
  // loads. The key is the name alone, so a later change of folders does not renew an answer.
  const auto known = answers.find(name);
  if (known != answers.end()) return known->second;
  return answers[name] = mediaBackendProblem(name, mediaPluginFolders());
}

}  // namespace kit
