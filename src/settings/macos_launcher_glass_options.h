#pragma once
// The launcher-style window's glass look, read from six user-default keys that nothing in the
// program writes: set from outside, they take effect at the next redraw. Never cached. Main
// thread.

#include "settings/settings_options.h"

#include <QString>
#include <QtGlobal>

namespace kit {
class UserDefaults;
}

struct MacOSLauncherGlassOptions {
  bool usesBlur = false;
  qint64 lightVariant = 0;
  qint64 darkVariant = 0;
  qint64 subduedState = 0;
  bool pinsAppearance = false;

  friend bool operator==(const MacOSLauncherGlassOptions&, const MacOSLauncherGlassOptions&) = default;

  // The options as the defaults hold them now (the standard defaults when none are given).
  static MacOSLauncherGlassOptions current(const kit::UserDefaults& defaults);
  static MacOSLauncherGlassOptions current();
  // The material the "macOSLauncherGlassMaterial" key names; fullscreenUI when missing or unknown.
  static LiquidGlassMaterial currentMaterial(const kit::UserDefaults& defaults);
  static LiquidGlassMaterial currentMaterial();
  // The light variant a material gives when no variant is set.
  static qint64 defaultLightVariant(LiquidGlassMaterial material);

  // One line for the glass trace.
  QString description() const;
};
