#pragma once
// Sets windows' alphas from one thread other than the main one, without the main thread's help:
// on X11 through an X connection of the writer's own, opened by its first write on the writing
// thread (the window's _NET_WM_WINDOW_OPACITY, which a compositing manager shows; the property is
// set with or without one); elsewhere no writer is made and only the main thread sets alphas.
// While a writer sets a window's alpha, the window sends none of its own
// (Window::beginPlatformAlpha). Where a test simulates such a desktop on the test backend, the
// values go to the test window server's record of the window.

#include <memory>
#include <optional>

namespace kit {

class Window;

class WindowAlphaWriter {
 public:
  // A window as the writer reaches it, taken on the main thread.
  struct Target {
    unsigned long nativeWindow = 0;
    const Window* window = nullptr;  // its identity, for a simulated desktop only
  };

  // Whether alphas can be set off the main thread here: the platform's answer, unless a test
  // simulates a desktop (none: ask the platform again). Main thread.
  static bool available();
  static void simulateAvailability(std::optional<bool> available);
  // Null where alphas cannot be set off the main thread. Main thread.
  static std::unique_ptr<WindowAlphaWriter> create();
  virtual ~WindowAlphaWriter() = default;

  // `window` as this writer reaches it; none while it has no window on the platform (never
  // shown). What the main thread has sent the display server so far reaches it before any
  // value written for the target. Main thread.
  virtual std::optional<Target> targetOf(Window& window) = 0;
  // Sets the target's alpha (0...1) and returns once the display server has it, so that what the
  // main thread sends afterwards comes after it. One thread at a time.
  virtual void setAlpha(const Target& target, double alpha) = 0;
};

}  // namespace kit
