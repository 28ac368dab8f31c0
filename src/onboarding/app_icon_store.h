#pragma once
// The program's icon as the user chose it: the chosen icon's name in the user defaults
// ("SelectedAppIconName"), looked up among the bundle's "icns" resources, and the image the
// application shows. One shared store; the settings' icon picker reads it. Main thread only.

#include <QImage>
#include <QObject>
#include <QString>
#include <optional>

namespace kit {
class UserDefaults;
struct MainBundle;
}  // namespace kit

class AppIconStore : public QObject {
  Q_OBJECT

 public:
  static inline const QString selectedIconKey = QStringLiteral("SelectedAppIconName");

  static AppIconStore& shared();

  const QImage& currentIcon() const { return currentIcon_; }
  const std::optional<QString>& selectionName() const { return selectionName_; }
  void set(const QImage& icon, const std::optional<QString>& selectionName);

  // The program's own icon: the bundle's icon file, else its "AppIcon" image, else the
  // application's icon image.
  static QImage originalAppIcon(const kit::MainBundle& bundle);
  // A resource of the bundle: `name`.`type` in its resources folder; empty when there is none.
  static QString pathForResource(const kit::MainBundle& bundle, const QString& name, const QString& type);

  // Applies the chosen icon to the application, or the original one when none is chosen or the
  // chosen one cannot be read.
  void applyChosenIcon(kit::UserDefaults& defaults, const kit::MainBundle& bundle);

 signals:
  void changed();

 private:
  QImage currentIcon_;
  std::optional<QString> selectionName_;
};
