#pragma once
// The Qt backend in a test: its folders moved into a temporary home, installed for the life of a
// scope, and the real event loop run until it ends or a generous deadline passes.

#include "kit/backend.h"
#include "kit/environment.h"
#include "kit/qt_backend.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// Points HOME and the XDG folders into a temporary directory; puts the old values back after.
class TemporaryHome {
 public:
  TemporaryHome() {
    const QString root = dir_.path();
    set("HOME", root + QStringLiteral("/home"));
    set("XDG_DATA_HOME", root + QStringLiteral("/home/.local/share"));
    set("XDG_CONFIG_HOME", root + QStringLiteral("/home/.config"));
    set("XDG_CACHE_HOME", root + QStringLiteral("/home/.cache"));
    set("XDG_STATE_HOME", root + QStringLiteral("/home/.local/state"));
    set("XDG_RUNTIME_DIR", root + QStringLiteral("/run"));
  }
  ~TemporaryHome() {
    for (const auto& [name, value] : saved_) {
      if (value) kit::setEnvironmentVariable(name, *value);
      else kit::unsetEnvironmentVariable(name);
    }
  }
  TemporaryHome(const TemporaryHome&) = delete;
  TemporaryHome& operator=(const TemporaryHome&) = delete;
  QString path() const { return dir_.path(); }

 private:
  void set(const char* name, const QString& value) {
    saved_.emplace_back(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
    kit::setEnvironmentVariable(name, value.toLocal8Bit());
  }
  QTemporaryDir dir_;
  std::vector<std::pair<const char*, std::optional<QByteArray>>> saved_;
};

// A fresh Qt backend, installed until the end of the scope.
class InstalledQtBackend {
 public:
  InstalledQtBackend() : previous_(kit::installBackend(&backend)) {}
  ~InstalledQtBackend() { kit::installBackend(previous_); }
  InstalledQtBackend(const InstalledQtBackend&) = delete;
  InstalledQtBackend& operator=(const InstalledQtBackend&) = delete;
  kit::QtBackend backend;

 private:
  kit::Backend* previous_;
};

// The Qt backend with every per-user folder in a temporary home, in force while the scope lives;
// windows made on it must be released before it ends.
class QtBackendScope {
 public:
  QtBackendScope() : backend_(std::make_unique<kit::QtBackend>()), previous_(kit::installBackend(backend_.get())) {}
  ~QtBackendScope() {
    // Work the test left on the event loop belongs to this backend.
    QCoreApplication::processEvents();
    kit::installBackend(previous_);
    backend_.reset();
  }
  QtBackendScope(const QtBackendScope&) = delete;
  QtBackendScope& operator=(const QtBackendScope&) = delete;

  // Runs the event loop until `done` holds or `seconds` have passed; whether it held.
  static bool waitFor(const std::function<bool()>& done, int seconds = 10) {
    QDeadlineTimer deadline(seconds * 1000);
    while (!done()) {
      if (deadline.hasExpired()) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
  }

 private:
  TemporaryHome home_;  // before the backend, which reads the folders when it is made
  std::unique_ptr<kit::QtBackend> backend_;
  kit::Backend* previous_;
};

// Runs the application's event loop; its exit status, or nothing when the loop was still running
// after `deadlineSeconds` (then it is stopped).
inline std::optional<int> runEventLoopUntilExit(double deadlineSeconds = 30) {
  bool overran = false;
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(&deadline, &QTimer::timeout, [&overran] {
    overran = true;
    QCoreApplication::exit(-1);
  });
  deadline.start(static_cast<int>(deadlineSeconds * 1000));
  const int status = QCoreApplication::exec();
  if (overran) return std::nullopt;
  return status;
}
