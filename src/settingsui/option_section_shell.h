#pragma once
// What the Options tab and its sections ask of the application shell, which sits above the
// settings window: the relaunch, the settings window the sheets go on, the chosen icon. The
// composition root implements it (`ProgramOptionSectionShell`); a test passes a fake.

#include <QImage>

namespace kit {
class Window;
}

class OptionSectionShell {
 public:
  virtual ~OptionSectionShell() = default;
  // Starts a new instance of the program and ends this one.
  virtual void relaunch() = 0;
  // The open settings window (the sheets go on it); null without one.
  virtual kit::Window* visibleSettingsWindow() = 0;
  // The application icon the user chose.
  virtual QImage currentAppIcon() = 0;
};
