#pragma once
// A system tray as a desktop panel offers one, started when a case wants it: it owns the tray
// selection of screen 0 (XEmbed's system tray protocol), tells the running clients that a tray is
// there, and embeds every icon that asks to be docked into a small window of its own at the top
// left of the screen.

#include <QList>
#include <QRect>
#include <QString>
#include <chrono>

typedef struct _XDisplay Display;

namespace e2e {

class TrayHost {
 public:
  // Where the tray's window is, and how far apart the docked icons sit.
  static constexpr int kIconSide = 24;
  static QRect area() { return QRect(0, 0, 8 * kIconSide, kIconSide); }

  // Connects to `displayName` (":N"), takes the selection and announces it; see error().
  explicit TrayHost(const QString& displayName);
  ~TrayHost();
  TrayHost(const TrayHost&) = delete;
  TrayHost& operator=(const TrayHost&) = delete;

  bool ready() const { return window_ != 0; }
  QString error() const { return error_; }
  // When the tray was announced.
  std::chrono::steady_clock::time_point announcedAt() const { return announcedAt_; }

  // Handles what the clients sent so far (dock requests are answered by embedding the icon);
  // the windows docked since the start, in order.
  QList<unsigned long> docked();
  // The process that made a docked window, from its _NET_WM_PID (0 when it does not say).
  long pidOf(unsigned long window);

 private:
  void embed(unsigned long icon);

  Display* display_ = nullptr;
  unsigned long window_ = 0;
  unsigned long opcodeAtom_ = 0;
  unsigned long xembedAtom_ = 0;
  QList<unsigned long> docked_;
  std::chrono::steady_clock::time_point announcedAt_{};
  QString error_;
};

}  // namespace e2e
