#pragma once
// Tells a tile whether a context menu opened on it is being shown: an invisible view behind the
// tile notes a right click or Control-click inside itself, and turns the tile's flag on when a
// top-level menu then begins tracking and off when any top-level menu ends tracking. It never
// takes an event: hit testing passes through it and its mouse monitor passes every event on.
// Main thread only.

#include "kit/event_monitor.h"
#include "kit/notification_center.h"
#include "kit/view.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ContextMenuOpenObserver {
 public:
  // The tile's flag: read and written through its owner.
  struct Binding {
    std::function<bool()> get;
    std::function<void(bool)> set;
  };
  Binding isOpen;

  class ObserverView : public kit::View {
   public:
    ObserverView() = default;
    ~ObserverView() override;

    std::function<void(bool)> onChange = [](bool) {};
    std::optional<kit::MonitorToken> pressMonitor;
    std::vector<kit::ObserverToken> observers;
    bool isPressed = false;

    kit::View* hitTest(QPointF) override { return nullptr; }
    void viewDidMoveToWindow() override;

   private:
    void removeObservation();
    void handleMouse(const kit::Event& event);
    void handleMenuTracking(const kit::Notification& notification, bool began);
  };

  std::shared_ptr<ObserverView> makeView() const;
  // Replaces the view's report with one that writes the binding only when the value differs.
  void updateView(ObserverView& view) const;
  // Puts the observer behind everything else in `host`, covering its bounds, on the first call;
  // updates it afterwards.
  void install(kit::View& host, std::shared_ptr<ObserverView>& slot) const;
};
