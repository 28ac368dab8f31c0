#pragma once
// A row of the settings window's application lists (the Apps tab, the folder sheet's candidates):
// the application's icon and shown name, and a check box at the trailing edge, on a faint tint
// while the owner says so. A click anywhere on the row does what a click on the box does. Main
// thread only.

#include "catalogue/app_info.h"
#include "kit/press_tracking.h"
#include "kit/view.h"
#include "settingsui/settings_control.h"

#include <QColor>
#include <functional>
#include <memory>
#include <optional>

class AppsListIconCache;
class CheckBox;

class AppToggleRow : public kit::View {
 public:
  struct Behaviour {
    // The check box's value.
    Binding<bool> isOn;
    // A click on the row outside the box.
    std::function<void()> toggle;
    // The tint behind the row now; none for no tint.
    std::function<std::optional<QColor>()> tint;
  };

  // `inset`: from the leading edge to the icon and from the box to the trailing edge.
  AppToggleRow(AppInfo app, AppsListIconCache& icons, double inset, Behaviour behaviour);

  const AppInfo& app() const { return app_; }
  CheckBox& box() const { return *box_; }
  // Shows the owner's state anew (the box's value, the tint).
  void refresh();

  void layout() override;
  void draw(QPainter& painter) override;
  bool mouseDown(const kit::Event& event) override;
  bool mouseUp(const kit::Event& event) override;

 private:
  AppInfo app_;
  AppsListIconCache& icons_;
  double inset_;
  Behaviour behaviour_;
  std::shared_ptr<CheckBox> box_;
  kit::PressTracking press_{*this, kit::PressTracking::Look::unchanged};
};
