#pragma once
// Inline renaming of application tiles: the click monitor of a rename in compact mode hands its
// events here. The rename operations themselves are members of the catalogue.

class AppManager;

namespace kit {
struct Event;
}

// A mouse-down outside the field being edited marks the rename to be kept; the mouse-up that
// follows ends it (which then stores a changed draft).
void handleRenameClickEvent(AppManager& catalogue, const kit::Event& event);
