#pragma once
// The trackpad's raw touches, as frames: each frame lists the touches on the surface with their
// normalised positions and states. The desktop offers no raw touches to programs here; the qt
// backend makes frames from the touchpad pinches it is given (the zoom gestures over the
// program's windows, and on X servers with XInput 2.4 the pinches elsewhere on the desktop, with
// their finger count): n touches on a circle whose radius follows the gesture's scale, then an
// empty frame when it ends. Tests deliver frames of their own.
// The frame handler runs on the thread that delivers (the main thread here).

#include <QtGlobal>
#include <functional>
#include <mutex>
#include <vector>

namespace kit {

enum class TouchState { notTouching, starting, hovering, making, touching, breaking, lingering, leaving };

struct Touch {
  qint32 identifier = 0;
  float x = 0, y = 0;  // normalised to the surface
  float total = 0, pressure = 0, majorAxis = 0, minorAxis = 0, angle = 0, density = 0;
  TouchState state = TouchState::notTouching;
  double timestamp = 0;
};
using TouchFrame = std::vector<Touch>;

class MultitouchReader {
 public:
  static MultitouchReader& shared();

  void setMinimumActiveTouchCount(int count);
  int minimumActiveTouchCount() const;
  void setFrameHandler(std::function<void(const TouchFrame&)> handler);
  void removeFrameHandler();
  // True when a listener was registered now; false when one was already.
  bool startListening();
  void stopListening();
  bool isListening() const;

  // From the platform (or a test): hands the frame to the handler while listening.
  void deliver(const TouchFrame& frame);

  // The frame of a pinch of `fingers` at `scale` (1 at its start): the touches on a circle of
  // radius 0.2 × scale around the surface's centre.
  static TouchFrame pinchFrame(int fingers, double scale, double timestamp);

 private:
  mutable std::mutex mutex_;
  std::function<void(const TouchFrame&)> handler_;
  int minimumActiveTouchCount_ = 0;
  bool listening_ = false;
};

// Turns one pinch gesture's zoom steps into frames: each step is a change of scale, so the
// gesture's scale is 1 plus their sum since it began. A source that reports the gesture's scale
// itself (1 at its start) gives it whole.
class PinchFrameSource {
 public:
  void begin(int fingers);
  void zoom(double step, double timestamp);
  void scaleTo(double scale, double timestamp);
  void end(double timestamp);

 private:
  int fingers_ = 0;
  double sum_ = 0;
  bool active_ = false;
};

}  // namespace kit
