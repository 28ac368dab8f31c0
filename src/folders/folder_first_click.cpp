/*
 * Turns the second click of a double click back into a single one: arm() sets a flag, and
 * rewriteEvent() spends it on the next mouse-down and notes whether the following mouse-up needs
 * the same change.
 */
#include "folders/folder_first_click.h"

#include "kit/application.h"
#include "kit/backend.h"
#include "layout/launcher_main_window.h"

FolderFirstClick& FolderFirstClick::shared() {
  static FolderFirstClick firstClick;
  return firstClick;
}

void FolderFirstClick::arm() {
  if (!monitor) {
    monitor = kit::application().addLocalMonitor(
        kit::EventMasks::leftMouseDown | kit::EventMasks::leftMouseUp,
        [](const kit::Event& event) -> std::optional<kit::Event> {
          FolderFirstClick& self = FolderFirstClick::shared();
          return self.rewriteEvent(event, self.compactMode && self.compactMode());
        });
  }
  isArmed = true;
}

kit::Event FolderFirstClick::rewriteEvent(const kit::Event& event, bool compactMode) {
  kit::Event single = event;
  single.clickCount = 1;
  if (event.type == kit::EventType::leftMouseUp) {
    if (!rewritesMouseUp) return event;
    rewritesMouseUp = false;
    return single;
  }
  if (event.type != kit::EventType::leftMouseDown || !isArmed) return event;
  // Only a mouse-down disarms: a folder opened without a following click stays armed.
  isArmed = false;
  // With the box laid out, a mouse-down with clickCount 2 outside it leaves with 1, while one
  // inside keeps 2. A box at most one point wide turns the rewriting off.
  if (event.clickCount <= 1 || !event.window || !isLauncherMainWindow(*event.window) || compactMode ||
      boxFrame.width() <= 1) {
    return event;
  }
  if (boxFrame.contains(event.locationInWindow)) return event;
  rewritesMouseUp = true;
  return single;
}
