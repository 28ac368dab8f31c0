/*
 * Answers small questions for the settings code from passed-in values, the user defaults and the
 * platform backend. Older scale factors are matched exactly against known steps or anchors, and
 * otherwise rounded or interpolated. The screen lookups fetch the list of screens anew at each
 * call and return a copy, or nothing when the list is empty. Two functions have side effects:
 * isAppleSiliconMac stores what it detects, and detectGridScaleStep writes to the session log.
 */
#include "settings/settings_helpers.h"

#include <QDir>
#include <QFileInfo>

#include "diagnostics/log_manager.h"
#include "kit/backend.h"
#include "kit/localized.h"

#include <QLineF>
#include <algorithm>
#include <cmath>
#include <span>

namespace {

// A factor as a whole percentage in minimum...maximum; a factor equal to one of `steps` gives
// exactly 100 times the step, whatever the binary form of the product.
int legacyScalePercent(std::optional<double> factor, int defaultPercent, int minimum, int maximum,
                       std::span<const double> steps) {
  // The negated comparison also catches NaN, for which every comparison is false.
  if (!factor || !(*factor > 0)) return defaultPercent;
  double percent = *factor * 100.0;
  for (double step : steps) {
    // A factor equal to no step keeps its own product and is rounded at the end: 0.876 gives 87.6
    // and so 88.
    if (*factor == step) {
      percent = std::round(step * 100.0);
      break;
    }
  }
  // Clamping before rounding keeps an infinite factor from overflowing; with whole bounds the
  // result is the same as rounding first.
  percent = std::clamp(percent, static_cast<double>(minimum), static_cast<double>(maximum));
  return static_cast<int>(std::round(percent));
}

// Frames are half-open, as the platform's are: a point on the right or bottom edge belongs to
// the neighbouring screen.
bool frameContains(const QRectF& frame, QPointF point) {
  // QRectF::contains would count the right and bottom edges as inside, so a point on a shared edge
  // would match both neighbours. Here x = 1440 lies outside a frame that runs from 0 to 1440.
  return point.x() >= frame.left() && point.x() < frame.left() + frame.width() && point.y() >= frame.top() &&
         point.y() < frame.top() + frame.height();
}

}  // namespace

bool detectAppleSiliconHardware() {
  return kit::backend().systemInfo().isAppleSilicon();
}

bool isAppleSiliconMac() {
  kit::UserDefaults& defaults = kit::standardUserDefaults();
  const std::optional<QString> stored = defaults.typedString(hardwareArchitectureKey);
  if (stored == hardwareArchitectureIntel) return false;
  if (stored == hardwareArchitectureAppleSilicon) return true;
  const bool appleSilicon = detectAppleSiliconHardware();
  defaults.set(hardwareArchitectureKey,
               QString(appleSilicon ? hardwareArchitectureAppleSilicon : hardwareArchitectureIntel));
  return appleSilicon;
}

int detectGridScaleStep() {
  LogManager& log = LogManager::shared();
  const std::optional<kit::ScreenInfo> screen = kit::backend().screens().mainScreen();
  if (!screen) {
    log.log(QStringLiteral("No resolution detected, fallback to 100%"));
    return 4;
  }
  const int w = static_cast<int>(screen->visibleFrame.width());
  const int h = static_cast<int>(screen->visibleFrame.height());
  const QString size = QString::number(w) + QLatin1Char('x') + QString::number(h);
  log.log(QStringLiteral("Detected resolution: ") + size);

  // Both sides must be within 60 points, the bound included: 2500x1380 is still near 2560x1440,
  // 2499x1440 is not.
  const auto near = [w, h](int width, int height) { return std::abs(w - width) <= 60 && std::abs(h - height) <= 60; };
  struct Rule {
    bool holds;
    const char* prefix;
    const char* suffix;
    int step;
  };
  // The first rule that holds wins, so the order settles overlaps: 2560x1440 meets Rules 2 and 3
  // and is logged as Rule 2. The step is an index into gridScaleSteps, so 8 stands for 150 and 6
  // for 110; texts and steps must be changed together.
  const Rule rules[] = {
      {w < 1168 && h < 755, "Rule 1 matched: ", " < 1168x755 -> 50%", 0},
      {near(2560, 1440), "Rule 2 matched: ", " ≈ 2560x1440 -> 150%", 8},
      {near(2048, 1014), "Rule 2b matched: ", " ≈ 2048x1014 -> 130%", 7},
      {w >= 2560 && h >= 1200, "Rule 3 matched: ", " >= 2560x1200 -> 150%", 8},
      {near(1168, 755), "MacBook rule matched: ", " ≈ 1168x755 -> 50%", 0},
      {near(1312, 848), "MacBook rule matched: ", " ≈ 1312x848 -> 70%", 1},
      {near(1496, 967), "MacBook rule matched: ", " ≈ 1496x967 -> 100%", 4},
      {near(1728, 1117), "MacBook rule matched: ", " ≈ 1728x1117 -> 110%", 6},
      {near(2056, 1329), "MacBook rule matched: ", " ≈ 2056x1329 -> 130%", 7},
      {true, "No rules matched for ", ", fallback to 100%", 4},
  };
  for (const Rule& rule : rules) {
    if (!rule.holds) continue;
    log.log(QString::fromUtf8(rule.prefix) + size + QString::fromUtf8(rule.suffix));
    return rule.step;
  }
  return 4;  // not reached: the last rule always holds
}

std::optional<int> legacyGridScaleStep(double factor) {
  for (size_t i = 0; i < legacyGridScaleAnchors.size(); ++i) {
    // Exact comparison works because all nine anchors are sums of powers of two and have exact
    // binary forms. A factor of 1.0 gives index 4.
    if (legacyGridScaleAnchors[i] == factor) return static_cast<int>(i);
  }
  return std::nullopt;
}

int interpolatedGridScalePercent(double factor) {
  // Factors at or beyond the outer anchors stop at the end steps, so 0 or a negative factor gives
  // 50 and 10 gives 150.
  if (factor <= legacyGridScaleAnchors.front()) return gridScaleSteps.front();
  if (factor >= legacyGridScaleAnchors.back()) return gridScaleSteps.back();
  for (size_t i = 0; i + 1 < legacyGridScaleAnchors.size(); ++i) {
    const double a = legacyGridScaleAnchors[i];
    const double b = legacyGridScaleAnchors[i + 1];
    if (a <= factor && factor <= b) {
      const double p = gridScaleSteps[i];
      const double q = gridScaleSteps[i + 1];
      // A factor of 2.5 lies between the anchors 2.0 and 3.25, whose steps are 110 and 130: 110 +
      // 20 * 0.5 / 1.25 = 118.
      return static_cast<int>(std::round(p + (q - p) * (factor - a) / (b - a)));
    }
  }
  return 100;  // not a number
}

int legacyIconScalePercent(std::optional<double> storedFactor, int defaultPercent, int minimum, int maximum) {
  return legacyScalePercent(storedFactor, defaultPercent, minimum, maximum, legacyIconScaleSteps);
}

int legacyNameScalePercent(std::optional<double> storedFactor, int defaultPercent, int minimum, int maximum) {
  return legacyScalePercent(storedFactor, defaultPercent, minimum, maximum, legacyNameScaleSteps);
}

int legacyAppNameScalePercent() {
  const QVariant stored = kit::standardUserDefaults().object(QStringLiteral("appNameScale"));
  return legacyNameScalePercent(kit::UserDefaults::asDouble(stored), 100, 50, 150);
}

bool isPreferredLanguageEnglish() {
  const QStringList languages = kit::backend().systemInfo().preferredLanguages;
  // An empty language list counts as English. The prefix test accepts "en-GB" as well as "en".
  const QString first = languages.isEmpty() ? QStringLiteral("en") : languages.first();
  return first.startsWith(QLatin1String("en"));
}

std::optional<kit::ScreenInfo> mainDisplayScreen() {
  const QList<kit::ScreenInfo> screens = kit::backend().screens().screens();
  if (screens.isEmpty()) return std::nullopt;
  for (const kit::ScreenInfo& screen : screens) {
    if (frameContains(screen.frame, QPointF(0, 0))) return screen;
  }
  return screens.first();
}

std::optional<kit::ScreenInfo> activeScreenUnderMouse() {
  const kit::Screens& source = kit::backend().screens();
  const QList<kit::ScreenInfo> screens = source.screens();
  if (screens.isEmpty()) return std::nullopt;
  const QPointF pointer = source.pointerLocation();
  for (const kit::ScreenInfo& screen : screens) {
    if (frameContains(screen.frame, pointer)) return screen;
  }
  // Reached when the pointer is in no frame, for example in a gap between screens or exactly on
  // the outermost right or bottom edge. The strict comparison below keeps the earlier screen on a
  // tie. The pointer refers into the local list, hence the copy on return.
  const kit::ScreenInfo* nearest = &screens.first();
  double nearestDistance = QLineF(pointer, nearest->frame.center()).length();
  for (const kit::ScreenInfo& screen : screens) {
    const double distance = QLineF(pointer, screen.frame.center()).length();
    if (distance < nearestDistance) {
      nearest = &screen;
      nearestDistance = distance;
    }
  }
  return *nearest;
}

bool isInProtectedHomeFolder(const QString& path) {
  if (path.isEmpty()) return false;
  const QString home = kit::paths().home;
  QStringList homes{QDir::cleanPath(home)};
  const QString resolvedHome = QFileInfo(home).canonicalFilePath();
  // The resolved home is added only when it exists and differs, so an ordinary home folder is
  // compared once.
  if (!resolvedHome.isEmpty() && !homes.contains(resolvedHome)) homes << resolvedHome;
  QStringList candidates{QDir::cleanPath(path)};
  const QString resolved = QFileInfo(path).canonicalFilePath();  // empty when nothing exists there
  if (!resolved.isEmpty() && !candidates.contains(resolved)) candidates << resolved;
  for (const QString& base : homes) {
    for (const char* name : {"Desktop", "Documents", "Downloads"}) {
      const QString folder = base + QLatin1Char('/') + QLatin1String(name);
      for (const QString& candidate : candidates) {
        // The added slash keeps a sibling such as "Documents2" out; the equality test covers the
        // folder itself.
        if (candidate == folder || candidate.startsWith(folder + QLatin1Char('/'))) return true;
      }
    }
  }
  return false;
}

double iconLabelSpacing(double iconScale, double nameScale, bool compactMode) {
  if (compactMode) return 3.0;
  // The name scale's share grows from 0 at 1.1 to 1 at 1.5 and takes up to 3 points off the base.
  const double n = std::clamp((nameScale - 1.1) / 0.4, 0.0, 1.0);
  const double d = iconScale * 100.0;
  double base = 1.0;
  if (d <= 100.0) {
    base = 7.5;
  } else if (d <= 105.0) {
    base = 7.5 - 3.0 * (d - 100.0) / 5.0;
  } else if (d <= 110.0) {
    base = 4.5 - 3.5 * (d - 105.0) / 5.0;
  }
  // The pieces of the base meet at 7.5, 4.5 and 1.0, so the gap does not jump between icon sizes.
  // Icons at 105 % with names at 150 % give 4.5 - 3.0 = 1.5. Up to 100 % the base is so large that
  // the result is 3.0 for any name scale.
  return std::clamp(base - 3.0 * n, 0.5, 3.0);
}

QString accessibilityAlertMessage() {
  if (kit::backend().systemInfo().compatibilityVersion.major >= 27) {
    // The key is an identifier; the English text comes from here when no table supplies one.
    const char* key = "Accessibility alert message macOS 27";
    const QString text = kit::localized("SettingsManager", key, "Accessibility alert message on macOS 27 and newer");
    // Text equal to the key means that no translation was found; without this test the bare
    // identifier would be shown to the user.
    if (text != QLatin1String(key)) return text;
    return QStringLiteral(
        "Tilefold needs accessibility access to enable this functionality. Please open System Settings > "
        "Privacy & Security > Accessibility, add Tilefold with the + button and turn it on.");
  }
  return kit::localized("SettingsManager",
                        "Tilefold needs accessibility access to enable this functionality. Please manually add "
                        "Tilefold in System Settings > Privacy & Security > Accessibility.",
                        "Accessibility alert message");
}

std::optional<QColor> colorFromHex(const QString& text) {
  QString hex = text.trimmed().toUpper();
  if (hex.startsWith(QLatin1Char('#'))) hex.remove(0, 1);
  if (hex.size() != 6 && hex.size() != 8) return std::nullopt;
  // Every character must be a digit: a prefix such as "0X" or a sign is not a colour.
  for (QChar c : hex) {
    if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('F')))) {
      return std::nullopt;
    }
  }
  bool ok = false;
  // Eight hex digits fill 32 bits exactly, so the largest text, "FFFFFFFF", still fits.
  const quint32 value = hex.toUInt(&ok, 16);
  if (!ok) return std::nullopt;
  QColor color;
  if (hex.size() == 6) {
    color = QColor::fromRgb((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF, 255);
  } else {
    // Alpha is the last byte here, whereas QColor's own eight-digit names put it first. "3366CC80"
    // gives red 51, green 102, blue 204 and alpha 128.
    color = QColor::fromRgb((value >> 24) & 0xFF, (value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
  }
  return color;  // QColor's RGB model is sRGB
}
