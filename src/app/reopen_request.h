#pragma once
// A second start of the program asks the running instance to reopen, as a Dock icon click does:
// over the session bus as a distributed notification, or over the instance's reopen socket when
// the instance runs without a bus.

#include <QString>
#include <functional>
#include <memory>

namespace kit {
class DistributedNotificationCenter;
class ReopenSocket;
}  // namespace kit

// For the instance that runs: a socket in `socketFolder` on which `reopen` runs for each
// request, when `distributed` has no bus to hear them on; else null.
std::unique_ptr<kit::ReopenSocket> listenForReopenRequestsWithoutBus(kit::DistributedNotificationCenter& distributed,
                                                                     const QString& socketFolder,
                                                                     std::function<void()> reopen);

// For a second start: asks the running instance, over its socket when it listens on one (it has
// no bus), else over the bus. False, after a line to `log`, when neither reaches it.
bool askRunningInstanceToReopen(kit::DistributedNotificationCenter& distributed, const QString& socketFolder,
                                const std::function<void(const QString&)>& log);
