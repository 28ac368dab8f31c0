/*
 * Derives an ordered list of candidate folders from the bundle path; a lookup returns the first
 * one that holds the resource as a regular file.
 */
#include "kit/bundle_resources.h"

#include <QDir>
#include <QFileInfo>

namespace kit {

QStringList resourceFolders(const MainBundle& bundle) {
  if (bundle.bundlePath.isEmpty()) return {};
  QStringList folders;
  for (const char* folder :
       {"/Contents/Resources", "/Resources", "", "/../share/tilefold/Resources", "/../share/tilefold"}) {
    // cleanPath folds the "..": a bundle at /opt/bin gives /opt/share/tilefold/Resources.
    folders << QDir::cleanPath(bundle.bundlePath + QLatin1String(folder));
  }
  return folders;
}

QString pathForResource(const MainBundle& bundle, const QString& name, const QString& type) {
  if (name.isEmpty()) return {};
  const QString file = type.isEmpty() ? name : name + QLatin1Char('.') + type;
  for (const QString& folder : resourceFolders(bundle)) {
    const QString path = folder + QLatin1Char('/') + file;
    if (QFileInfo(path).isFile()) return path;
  }
  return {};
}

}  // namespace kit
