#pragma once
// A press that another tracker took over (a tile's drag handed to the spring-loaded drag or to
// the Dock's drag) is ended by its window with a release the program makes up while the button is
// still down (`Window::endHostingViewDrag`). That release ends the press's gestures, but it is no
// click: while it is being handled this answers true, no tap recognises it, and whoever reads a
// click from the end of a drag asks here first. Main thread only.

namespace kit {

bool isEndingHandedOverPress();

}  // namespace kit
