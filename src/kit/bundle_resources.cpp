#include "kit/bundle_resources.h"

#include <QDir>
#include <QFileInfo>

namespace kit {

QString pathForResource(const MainBundle& bundle, const QString& name, const QString& type) {
  if (bundle.bundlePath.isEmpty() || name.isEmpty()) return {};
  const QString file = type.isEmpty() ? name : name + QLatin1Char('.') + type;
  for (const QString& folder : {QStringLiteral("/Contents/Resources/"), QStringLiteral("/resources/")}) {
    const QString path = QDir::cleanPath(bundle.bundlePath + folder + file);
    if (QFileInfo(path).isFile()) return path;
  }
  return {};
}

}  // namespace kit
