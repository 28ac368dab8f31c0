#pragma once
// The backend of the real machine: Qt's event loop and timers, real processes, QScreen.
// Create it after the QApplication and on the main thread.

#include "kit/backend.h"

#include <QHash>
#include <QObject>
#include <memory>

namespace kit {

class QtBackend final : public Backend {
 public:
  QtBackend();
  ~QtBackend() override;

  Clock& clock() override;
  MainQueue& mainQueue() override;
  Executor& executor() override;
  CommandRunner& commandRunner() override;
  Screens& screens() override;
  const Paths& paths() const override;
  SystemInfo systemInfo() const override;
  const MainBundle& mainBundle() const override;
  NotificationCenter& notificationCenter() override;
  UserDefaults& standardUserDefaults() override;
  UserDefaults& userDefaults(const QString& domain) override;
  // Created on first use; they need the QApplication.
  WindowServer& windowServer() override;
  Application& application() override;
  DistributedNotificationCenter& distributedNotificationCenter() override;
  StandardOutput& standardOutput() override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kit
