/*
 * Recognises the launcher's main window by identifier or title; either name is enough, but another
 * level rules the window out.
 */
#include "layout/launcher_main_window.h"

#include "kit/window.h"

bool isLauncherMainWindow(const kit::Window& window) {
  const bool named = window.identifier() == QLatin1String("TilefoldMainWindow") ||
                     window.title() == QLatin1String("Tilefold");
  const bool level = window.level() == kit::WindowLevel::normal || window.level() == kit::WindowLevel::floating;
  return named && level;
}
