/*
 * Turns menu tracking notifications into one observed id. The hovered row's id is copied when the
 * count of open menus leaves zero and cleared when the last one ends, and the signal fires only on
 * a real change.
 */
#include "listview/launcher_list_menu_target.h"

#include "kit/backend.h"
#include "kit/menu.h"

LauncherListMenuTarget& LauncherListMenuTarget::shared() {
  static LauncherListMenuTarget* instance = new LauncherListMenuTarget(kit::notificationCenter());
  return *instance;
}

LauncherListMenuTarget::LauncherListMenuTarget(kit::NotificationCenter& center) : center_(center) {
  begin_ = center_.addObserver(kit::MenuNotification::didBeginTracking,
                               [this](const kit::Notification&) { menuDidBeginTracking(); });
  end_ = center_.addObserver(kit::MenuNotification::didEndTracking,
                             [this](const kit::Notification&) { menuDidEndTracking(); });
}

LauncherListMenuTarget::~LauncherListMenuTarget() {
  center_.removeObserver(begin_);
  center_.removeObserver(end_);
}

void LauncherListMenuTarget::setAppId(const std::optional<QUuid>& id) {
  if (appId_ == id) return;
  appId_ = id;
  emit appIdChanged();
}

void LauncherListMenuTarget::menuDidBeginTracking() {
  const bool first = openMenus_ == 0;
  ++openMenus_;
  if (first && appId_ != hoveredAppId) setAppId(hoveredAppId);
}

void LauncherListMenuTarget::menuDidEndTracking() {
  // With two menus open, the first end lowers the count from 2 to 1 and keeps the id; an end at 1,
  // or a stray one at 0, sets 0 and clears it.
  if (openMenus_ >= 2) {
    --openMenus_;
    return;
  }
  openMenus_ = 0;
  if (appId_) setAppId(std::nullopt);
}
