/*
 * Gives a test a key window on the test backend, puts views into it and sends them mouse events.
 * Points are given in a view's own coordinates and converted to the window's, so events take the
 * window's normal route to a view. Time moves when a test advances the virtual clock.
 */
#pragma once
// A window on the test backend to put settings controls into, and mouse input through it.

#include "kit/application.h"
#include "kit/test_backend.h"
#include "kit/view.h"
#include "kit/window.h"
#include "kit/window_server_testing.h"

#include <gtest/gtest.h>

class ControlsFixture : public ::testing::Test {
 protected:
  ControlsFixture() {
    window = kit::Window::create(QRectF(100, 100, 600, 500), kit::WindowStyle::titled);
    window->makeKeyAndOrderFront();
  }
  // Views leave the window while the window and the backend both still exist, so their clean-up on
  // removal can use them.
  ~ControlsFixture() override { window->contentView()->removeAllSubviews(); }

  template <typename T>
  std::shared_ptr<T> place(std::shared_ptr<T> view, const QRectF& frame) {
    view->setFrame(frame);
    window->contentView()->addSubview(view);
    // Lays out at once, so that a click straight after place() meets final frames.
    window->contentView()->layoutSubtreeIfNeeded();
    return view;
  }

  // A point of `view` in the window.
  static QPointF at(const kit::View& view, QPointF local) { return view.convertPointTo(local, nullptr); }
  void send(kit::EventType type, QPointF inWindow) { window->sendEvent(kit::Event::mouse(type, inWindow)); }
  void press(const kit::View& view, QPointF local) { send(kit::EventType::leftMouseDown, at(view, local)); }
  void drag(const kit::View& view, QPointF local) { send(kit::EventType::leftMouseDragged, at(view, local)); }
  void release(const kit::View& view, QPointF local) { send(kit::EventType::leftMouseUp, at(view, local)); }
  void click(const kit::View& view, QPointF local) {
    press(view, local);
    release(view, local);
  }
  void advance(double seconds) { backend.virtualClock().advance(seconds); }
  kit::TestWindowServer& server() { return backend.testWindowServer(); }

  // Declared before the window on purpose: members are built in this order and destroyed in
  // reverse, so the backend is there for the window's whole life.
  kit::TestBackend backend;
  std::shared_ptr<kit::Window> window;
};
