/*
 * The lookup goes from the likeliest window to the whole list and puts each candidate through the
 * same test, so the delegate's answer can be rejected too. The test accepts null, which lets
 * callers pass a missing key window straight in.
 */
#include "settingsui/settings_window_lookup.h"

#include "kit/application.h"
#include "kit/localized.h"
#include "kit/window.h"

QString settingsWindowTitle() { return kit::localized("SettingsWindow", "Tilefold Settings", "Settings window title"); }

bool isSettingsWindow(const kit::Window* window, const QString& localizedTitle) {
  if (!window || !window->isVisible() || window->sheetParent()) return false;
  // The second test is case-sensitive and matches the word anywhere in a title; the first covers
  // languages whose title lacks it.
  return window->title() == localizedTitle || window->title().contains(QStringLiteral("Settings"));
}

kit::Window* findSettingsWindow(const std::function<kit::Window*()>& delegatesVisibleSettingsWindow) {
  const QString title = settingsWindowTitle();
  if (kit::Window* key = kit::application().keyWindow(); isSettingsWindow(key, title)) return key;
  if (delegatesVisibleSettingsWindow) {
    if (kit::Window* w = delegatesVisibleSettingsWindow(); isSettingsWindow(w, title)) return w;
  }
  for (kit::Window* w : kit::application().windows()) {
    if (isSettingsWindow(w, title)) return w;
  }
  return nullptr;
}
