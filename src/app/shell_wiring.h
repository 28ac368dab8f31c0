#pragma once
// Connects the shell to the settings object's seams (visibility, open at login, the login-item
// state, the mouse-up monitor, the catalogue refresh) and answers the question whether another
// instance of the program already runs for this user. Main thread only.

#include <QString>
#include <memory>

class QLockFile;

// Fills the settings seams that the shell provides, over the shared window control. Call before
// the settings object is first created.
void installShellSeams();

// Holds the per-user instance lock while the program runs; null when another instance holds it.
std::unique_ptr<QLockFile> acquireInstanceLock(const QString& runtimeFolder);

