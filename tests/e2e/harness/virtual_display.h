#pragma once
// A display of the suite's own: an X server (Xvfb) that picks a free display number itself, and a
// connection to it that acts as the person in front of it: it finds windows, moves the pointer,
// clicks, drags and types through the XTest extension (the server takes these as real input), and
// looks at the screen.

#include "e2e/harness/child_process.h"

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <chrono>
#include <functional>
#include <sys/types.h>

typedef struct _XDisplay Display;

namespace e2e {

// A window as the X server knows it.
struct ServerWindow {
  unsigned long id = 0;
  QRect frame;  // in screen coordinates
  QString title;
  pid_t pid = 0;  // from _NET_WM_PID, 0 when not set
};

class VirtualDisplay {
 public:
  static constexpr int kWidth = 1920;
  static constexpr int kHeight = 1080;

  // Starts the server (its output in `logPath`) and connects; see error() when it failed.
  explicit VirtualDisplay(const QString& logPath);
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  bool ready() const { return display_ != nullptr; }
  QString error() const { return error_; }
  // ":N", for DISPLAY.
  QString name() const { return name_; }

  // The mapped top-level windows of the process `pid`, largest first.
  QList<ServerWindow> windowsOf(pid_t pid);
  // The window under the point, as seen from the root (0 when there is none).
  unsigned long windowAt(QPoint point);

  // Asks the window's owner to answer a ping through the X server (_NET_WM_PING): true once it
  // answered, which it does only while its event loop runs. `stillWaiting` can cut the wait short.
  bool ping(unsigned long window, const std::function<bool()>& stillWaiting, std::chrono::milliseconds deadline);

  void moveTo(QPoint point);
  void press(int button = 1);
  void release(int button = 1);
  void click(QPoint point, int button = 1);
  // Holds the button at `from`, moves to `to` in small steps over `travelMs`, holds still a moment
  // there and lets go: the pace of a hand, so that hover delays (a folder forming under the tile) take effect.
  void drag(QPoint from, QPoint to, int holdMs = 300, int travelMs = 700, int restMs = 1500);
  // A key combination by keysym names joined with '+', e.g. "Return", "ctrl+z", "Right".
  void key(const QString& combination);
  // Types plain text (letters, digits, space and the usual punctuation).
  void type(const QString& text);

  // The screen (or a region of it) as it is now.
  QImage grab(QRect region = QRect());

 private:
  void sync();
  void keyByKeysym(unsigned long keysym, bool down);

  ChildProcess server_;
  Display* display_ = nullptr;
  QString name_;
  QString error_;
  long pings_ = 0;
};

}  // namespace e2e
