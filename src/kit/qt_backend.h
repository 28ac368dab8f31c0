#pragma once
// The backend of the real machine: Qt's event loop and timers, real processes, QScreen.
// Create it after the Qt application object (makeQtApplication) and on the main thread.

#include "kit/backend.h"

#include <QHash>
#include <QObject>
#include <memory>

class QGuiApplication;

namespace kit {

// The Qt application object the qt backend runs on, for the program's main function to make
// before anything else and keep to the end. Its menus, dialogs and text fields are widgets, so it
// is a widgets application; its users need no more than QGuiApplication of it.
std::unique_ptr<QGuiApplication> makeQtApplication(int& argc, char** argv);

class QtBackend final : public Backend {
 public:
  QtBackend();
  ~QtBackend() override;

  Clock& clock() override;
  MainQueue& mainQueue() override;
  Executor& executor() override;
  CommandRunner& commandRunner() override;
  Workspace& workspace() override;
  Screens& screens() override;
  const Paths& paths() const override;
  SystemInfo systemInfo() const override;
  const MainBundle& mainBundle() const override;
  NotificationCenter& notificationCenter() override;
  PendingWrites& pendingWrites() override;
  UserDefaults& standardUserDefaults() override;
  UserDefaults& userDefaults(const QString& domain) override;
  // Created on first use; they need the Qt application object.
  WindowServer& windowServer() override;
  Application& application() override;
  DistributedNotificationCenter& distributedNotificationCenter() override;
  StandardOutput& standardOutput() override;
  std::shared_ptr<Sound> makeSound(const QString& path) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kit
