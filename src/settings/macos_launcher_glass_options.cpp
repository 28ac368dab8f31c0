/*
 * Turns loosely typed user defaults into one complete set of glass options. Each call reads the
 * keys afresh, judges a value by the type it was stored with, and puts a default in place of one
 * that is missing or of the wrong type. The light variant is the only option whose default depends
 * on another key, the material. Numbers pass through without a range check, so callers get
 * whatever integer was stored. The overloads without a parameter run the same code on the standard
 * user defaults.
 */
#include "settings/macos_launcher_glass_options.h"

#include "kit/user_defaults.h"
#include "kit/backend.h"

#include <QMetaType>
#include <QVariant>
#include <cmath>
#include <optional>

namespace {

const QString kBackgroundKey = QStringLiteral("macOSLauncherBackground");
const QString kMaterialKey = QStringLiteral("macOSLauncherGlassMaterial");
const QString kLightKey = QStringLiteral("macOSLauncherGlassVariantLight");
const QString kDarkKey = QStringLiteral("macOSLauncherGlassVariantDark");
const QString kSubduedKey = QStringLiteral("macOSLauncherGlassSubdued");
const QString kPinKey = QStringLiteral("macOSLauncherGlassPinAppearance");

// A stored number (a Boolean counts as one), truncated as an integer value would be; any other
// stored value, a string of digits included, counts as missing.
std::optional<qint64> storedNumber(const kit::UserDefaults& defaults, const QString& key) {
  // The type is looked at before any conversion, because QVariant's own toLongLong would also
  // accept text such as "12".
  const QVariant value = defaults.object(key);
  switch (value.metaType().id()) {
    case QMetaType::Bool: return value.toBool() ? 1 : 0;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort: return value.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float: {
      const double d = value.toDouble();
      // Casting a NaN, an infinity or a double outside the qint64 range is undefined, and 9.2e18
      // lies just below 2^63. Within the bound 2.9 becomes 2 and -2.9 becomes -2.
      if (!std::isfinite(d) || std::fabs(d) >= 9.2e18) return std::nullopt;
      return static_cast<qint64>(std::trunc(d));
    }
    default: return std::nullopt;
  }
}

}  // namespace

qint64 MacOSLauncherGlassOptions::defaultLightVariant(LiquidGlassMaterial material) {
  switch (material) {
    case LiquidGlassMaterial::hud: return 2;
    case LiquidGlassMaterial::sidebar: return 16;
    case LiquidGlassMaterial::chromatic: return 19;
    case LiquidGlassMaterial::frosted: return 11;
    case LiquidGlassMaterial::widgets: return 4;
    case LiquidGlassMaterial::menu: return 9;
    case LiquidGlassMaterial::fullscreenUI: return 6;
  }
  // Reached when no case matches; the result is the same variant as fullscreenUI.
  return 6;
}

LiquidGlassMaterial MacOSLauncherGlassOptions::currentMaterial(const kit::UserDefaults& defaults) {
  const QVariant value = defaults.object(kMaterialKey);
  if (value.metaType().id() != QMetaType::QString) return LiquidGlassMaterial::fullscreenUI;
  return optionFromRaw<LiquidGlassMaterial>(value.toString()).value_or(LiquidGlassMaterial::fullscreenUI);
}

MacOSLauncherGlassOptions MacOSLauncherGlassOptions::current(const kit::UserDefaults& defaults) {
  MacOSLauncherGlassOptions o;
  const QVariant background = defaults.object(kBackgroundKey);
  // Compared as stored: neither trimmed nor cleaned.
  o.usesBlur = background.metaType().id() == QMetaType::QString &&
               background.toString().toLower() == QStringLiteral("blur");
  // A stored 0 counts as set and is kept. With no light variant stored, the material decides:
  // sidebar gives 16, a missing material gives 6.
  o.lightVariant = storedNumber(defaults, kLightKey).value_or(defaultLightVariant(currentMaterial(defaults)));
  o.darkVariant = storedNumber(defaults, kDarkKey).value_or(0);
  o.subduedState = storedNumber(defaults, kSubduedKey).value_or(1);
  // 1, 2 and -1 all pin the appearance; 0.5 is truncated to 0 first and does not.
  o.pinsAppearance = storedNumber(defaults, kPinKey).value_or(0) != 0;
  return o;
}

MacOSLauncherGlassOptions MacOSLauncherGlassOptions::current() {
  return current(kit::standardUserDefaults());
}

LiquidGlassMaterial MacOSLauncherGlassOptions::currentMaterial() {
  return currentMaterial(kit::standardUserDefaults());
}

QString MacOSLauncherGlassOptions::description() const {
  return QStringLiteral("background ") + (usesBlur ? QStringLiteral("blur") : QStringLiteral("glass")) +
         QStringLiteral(", variant Light ") + QString::number(lightVariant) + QStringLiteral(" / Dark ") +
         QString::number(darkVariant) + QStringLiteral(", ") + QStringLiteral("subdued ") +
         QString::number(subduedState) + QStringLiteral(", pin appearance ") +
         (pinsAppearance ? QStringLiteral("true") : QStringLiteral("false"));
}
