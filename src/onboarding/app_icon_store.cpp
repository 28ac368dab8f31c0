#include "app/app_icon_store.h"

#include "kit/application.h"
#include "kit/bundle_resources.h"
#include "kit/main_bundle.h"
#include "kit/user_defaults.h"

#include <QDir>
#include <QFileInfo>

AppIconStore& AppIconStore::shared() {
  static AppIconStore* store = new AppIconStore;
  return *store;
}

void AppIconStore::set(const QImage& icon, const std::optional<QString>& selectionName) {
  currentIcon_ = icon;
  selectionName_ = selectionName;
  emit changed();
}

QString AppIconStore::pathForResource(const kit::MainBundle& bundle, const QString& name, const QString& type) {
  return kit::pathForResource(bundle, name, type);
}

QImage AppIconStore::originalAppIcon(const kit::MainBundle& bundle) {
  QString iconFile = bundle.infoString(QStringLiteral("CFBundleIconFile"));
  if (!iconFile.isEmpty()) {
    if (QFileInfo(iconFile).suffix().isEmpty()) iconFile += QStringLiteral(".icns");
    const QString path = pathForResource(bundle, iconFile, QString());
    if (!path.isEmpty()) {
      const QImage image(path);
      if (!image.isNull()) return image;
    }
  }
  for (const QString& type : {QStringLiteral("png"), QStringLiteral("icns")}) {
    const QString path = pathForResource(bundle, QStringLiteral("AppIcon"), type);
    if (path.isEmpty()) continue;
    const QImage image(path);
    if (!image.isNull()) return image;
  }
  return kit::application().applicationIconImage();
}

void AppIconStore::applyChosenIcon(kit::UserDefaults& defaults, const kit::MainBundle& bundle) {
  const QString chosen = defaults.string(selectedIconKey).value_or(QString());
  if (!chosen.isEmpty()) {
    const QString name = QFileInfo(chosen).completeBaseName();
    const QString path = pathForResource(bundle, name, QStringLiteral("icns"));
    const QImage image = path.isEmpty() ? QImage() : QImage(path);
    if (!image.isNull()) {
      kit::application().setApplicationIconImage(image);
      set(image, chosen);
      return;
    }
  }
  kit::application().setApplicationIconImage(QImage());
  set(originalAppIcon(bundle), std::nullopt);
}
