/*
 * Scans the application's windows afresh on each call and returns the first whose identity, level
 * and visibility all match, so nothing is cached between calls.
 */
#include "window/main_window_lookup.h"

#include "kit/application.h"
#include "kit/window.h"
#include "window/main_window_configuration.h"

namespace {

// The full-screen and compact configurations each set one of these two levels; a window moved to
// another level drops out of the lookups here, even with its identifier intact.
bool hasMainWindowLevel(const kit::Window& window) {
  return window.level() == kit::WindowLevel::normal || window.level() == kit::WindowLevel::floating;
}

kit::Window* findMainWindow(bool visible) {
  for (kit::Window* window : kit::application().windows()) {
    if (isMainWindow(*window) && window->isVisible() == visible) return window;
  }
  return nullptr;
}

}  // namespace

bool isMainWindow(const kit::Window& window) {
  const bool identified = window.identifier() == kMainWindowIdentifier || window.title() == kMainWindowTitle;
  return identified && hasMainWindowLevel(window);
}

bool isLauncherTitledWindow(const kit::Window& window) {
  return window.title() == kMainWindowTitle && hasMainWindowLevel(window);
}

kit::Window* findVisibleMainWindow() { return findMainWindow(true); }
kit::Window* findHiddenMainWindow() { return findMainWindow(false); }
