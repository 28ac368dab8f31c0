#pragma once
// Bringing the application the launcher started to the front, identified by what its launch
// reported: its process and the processes running from its bundle, never its name (another
// program may carry the same name). Main thread.

#include "app/window_hiding_services.h"
#include "kit/window_activation.h"
#include "kit/window_list.h"
#include "kit/workspace.h"

#include <QList>
#include <functional>
#include <vector>

struct LaunchedAppActivation {
  // The desktop's request for a window of these processes.
  std::function<kit::WindowActivationResult(const QList<qint64>&)> requestActivation;
  std::function<std::vector<kit::WorkspaceApplication>()> runningApplications;
  std::function<void(const QString&)> log;
  // The window manager's application windows; unset: none.
  std::function<std::vector<kit::ClientWindow>()> clientWindows;

  // The processes that belong to the launch: its own, then those running from its bundle (for a
  // desktop entry, those running the entry's program, then the owners of windows of its class).
  QList<qint64> processesOf(const LaunchedApplication& app) const;
  // True when the desktop was asked to bring a window of the launch forward.
  bool activate(const LaunchedApplication& app) const;
};

// Brings `app` forward through the desktop's request and the workspace's processes.
bool activateLaunchedApplication(const LaunchedApplication& app);
