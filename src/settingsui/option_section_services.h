#pragma once
// What the Options tab's later sections reach in the application shell, which sits above the
// settings window: filled by the composition root. Unset members do nothing.

#include <functional>

struct OptionSectionServices {
  std::function<void()> relaunch;  // AppRelaunch.relaunch: starts a new instance and ends this one
};

OptionSectionServices& optionSectionServices();
