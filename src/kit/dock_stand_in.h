#pragma once
// The Dock, which this desktop does not have: a stand-in that keeps the Dock's preferences in a
// "com.apple.dock" user-defaults domain under the program's own preferences folder and answers
// the Dock's calls from it. The desktop's own panels are other programs: nothing here reads or
// changes them. Its restart and icon-cache removal are only logged: no command runs and no
// process is ended. Main thread, except the auto-hide calls, which any thread may make.

#include <QString>
#include <functional>
#include <mutex>
#include <optional>

namespace kit {

class UserDefaults;

class DockStandIn {
 public:
  static inline const QString domainName = QStringLiteral("com.apple.dock");

  // Over `domain`.
  explicit DockStandIn(UserDefaults& domain);
  // Over the "com.apple.dock" domain of the backend in force at each call, so that it follows a
  // backend installed after it was first used.
  static DockStandIn& shared();

  UserDefaults& domain();

  // The Dock's auto-hide calls: the stored "autohide" flag (absent: false), and its change.
  bool autoHideEnabled();
  void setAutoHideEnabled(bool enabled);
  // How the Dock takes a write: by default it stores it at once; a test can make it ignore or
  // delay writes (the value it returns is what the Dock then holds).
  void setWriteFilter(std::function<bool(bool requested, bool current)> filter);
  int autoHideWrites() const;

  // The Dock's restart and its icon cache's removal, as a pin or unpin asks for them.
  void removeIconCache();
  void restart();
  // Both, in that order, as a change of the program's icon asks for them; counted for tests.
  void refreshIcons();
  int iconRefreshes() const;
  // Where the lines of what the stand-in was asked go (none: nowhere).
  std::function<void(const QString&)> log;

 private:
  DockStandIn() = default;
  UserDefaults* fixedDomain_ = nullptr;  // none: the backend's
  mutable std::mutex mutex_;
  std::function<bool(bool, bool)> writeFilter_;
  int writes_ = 0;
  int iconRefreshes_ = 0;
};

}  // namespace kit
