/*
 * Decides between light and dark from the application palette's window colour, and notices changes
 * through an event filter on the application object. At a palette change the filter asks
 * desktopPrefersDark() again and hands the answer to the callback, even when it is the same as
 * before. Without a QGuiApplication the queries give fixed answers: not dark, and a blue accent.
 */
#include "kit/appearance.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

namespace kit {
namespace {

class PaletteWatcher final : public QObject {
 public:
  explicit PaletteWatcher(std::function<void(bool)> onChange) : onChange_(std::move(onChange)) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    // A filter on the application object also sees events bound for other objects, so the receiver
    // is compared as well as the type.
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange) {
      onChange_(desktopPrefersDark());
    }
    return false;
  }

 private:
  std::function<void(bool)> onChange_;
};

}  // namespace

QString appearanceRawName(AppearanceName name) {
  switch (name) {
    case AppearanceName::aqua: return QStringLiteral("NSAppearanceNameAqua");
    case AppearanceName::darkAqua: return QStringLiteral("NSAppearanceNameDarkAqua");
    case AppearanceName::vibrantLight: return QStringLiteral("NSAppearanceNameVibrantLight");
    case AppearanceName::vibrantDark: return QStringLiteral("NSAppearanceNameVibrantDark");
  }
  return {};
}

bool isDarkAppearance(AppearanceName name) {
  return name == AppearanceName::darkAqua || name == AppearanceName::vibrantDark;
}

bool desktopPrefersDark() {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
  // Lightness runs from 0 to 255: 127 still counts as dark, 128 as light.
  return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

QColor controlAccentColor() {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return QColor(0, 122, 255);
  return QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight);
}

std::shared_ptr<void> observeDesktopAppearance(std::function<void(bool dark)> onChange) {
  auto* watcher = new PaletteWatcher(std::move(onChange));
  if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(watcher);
  // The deleter casts back to the real type; destroying the QObject also takes its filter off the
  // application.
  return std::shared_ptr<void>(watcher, [](void* p) { delete static_cast<PaletteWatcher*>(p); });
}

}  // namespace kit
