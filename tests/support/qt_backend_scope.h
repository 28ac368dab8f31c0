#pragma once
// The qt backend for a test: real Qt windows, dialogs, timers and event loop on the offscreen
// platform, with every per-user folder under a temporary folder of the test's own. It is the
// backend in force while it lives; windows made on it must be released before it ends.

#include "kit/backend.h"
#include "kit/qt_backend.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QtBackendScope {
 public:
  QtBackendScope() {
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
      saved_[name] = qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt;
      qputenv(name, QFile::encodeName(dir_.path() + QLatin1Char('/') + QLatin1String(name)));
    }
    backend_ = std::make_unique<kit::QtBackend>();
    previous_ = kit::installBackend(backend_.get());
  }
  ~QtBackendScope() {
    // Work the test left on the event loop belongs to this backend.
    QCoreApplication::processEvents();
    kit::installBackend(previous_);
    backend_.reset();
    for (const auto& [name, value] : saved_) {
      if (value) qputenv(name, *value);
      else qunsetenv(name);
    }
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
  QTemporaryDir dir_;
  std::map<const char*, std::optional<QByteArray>> saved_;
  std::unique_ptr<kit::QtBackend> backend_;
  kit::Backend* previous_ = nullptr;
};
