#pragma once
// Connects the shell to the settings object's seams (visibility, open at login, the login-item
// state, the mouse-up monitor, the catalogue refresh), answers the question whether another
// instance of the program already runs for this user, and builds the composition root of the
// instance that runs. Main thread only.

#include "kit/instance_lock.h"

#include <QString>
#include <memory>

// Fills the settings seams that the shell provides, over the shared window control. Call before
// the settings object is first created.
void installShellSeams();

// Holds the per-user instance lock while the program runs; null when another instance holds it.
std::unique_ptr<kit::InstanceLock> acquireInstanceLock(const QString& runtimeFolder);

// Builds the program's shared objects and connects them, in start-up order, for the instance
// that holds `instanceLock`; a relaunch that has to start the next instance itself lets go of
// the lock first.
void installCompositionRoot(kit::InstanceLock& instanceLock);

