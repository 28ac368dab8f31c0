#pragma once
// Bringing another program's window to the front. On X11 this is the window manager's
// active-window request for a top-level window owned by one of the given processes; elsewhere,
// or where the window manager does not offer that request, nothing can be asked. Main thread.

#include <QList>
#include <QString>

namespace kit {

enum class WindowActivationResult {
  requested,          // the window manager was asked to activate a window of the processes
  noWindow,           // the window manager lists no top-level window of those processes
  unsupported,        // no X11 display, or a window manager without the active-window request
};

WindowActivationResult requestActivationOfProcessWindows(const QList<qint64>& processIdentifiers);

// Asks the window manager again for the full-screen state of the process's top-level windows
// that have it, without leaving it first (leaving it would make the window manager put back the
// window's earlier geometry). `requested` when at least one window was asked for.
WindowActivationResult repeatFullScreenRequestOfProcessWindows(qint64 processIdentifier);

}  // namespace kit
