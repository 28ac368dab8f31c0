#pragma once
// Which list row's context menu is open: the row under the pointer when the first menu of the
// program begins tracking is marked until the last open menu ends. Any menu counts; nested or
// overlapping menus are counted so that the mark goes only with the last. Main thread only.

#include "kit/notification_center.h"

#include <QObject>
#include <QUuid>
#include <optional>

class LauncherListMenuTarget : public QObject {
  Q_OBJECT
 public:
  // Created on first use over the kit's notification centre; lives for the whole run.
  static LauncherListMenuTarget& shared();
  explicit LauncherListMenuTarget(kit::NotificationCenter& center);
  ~LauncherListMenuTarget() override;

  // The record whose row's context menu is open; observed.
  const std::optional<QUuid>& appId() const { return appId_; }
  void setAppId(const std::optional<QUuid>& id);
  // The record whose row the pointer is over (written by the rows; not observed).
  std::optional<QUuid> hoveredAppId;
  int openMenus() const { return openMenus_; }

  void menuDidBeginTracking();
  void menuDidEndTracking();

 signals:
  void appIdChanged();

 private:
  kit::NotificationCenter& center_;
  kit::ObserverToken begin_ = 0;
  kit::ObserverToken end_ = 0;
  std::optional<QUuid> appId_;
  int openMenus_ = 0;
};
