#include "app/reopen_request.h"

#include "app/app_delegate.h"
#include "kit/distributed_notification_center.h"
#include "kit/reopen_socket.h"

std::unique_ptr<kit::ReopenSocket> listenForReopenRequestsWithoutBus(kit::DistributedNotificationCenter& distributed,
                                                                     const QString& socketFolder,
                                                                     std::function<void()> reopen) {
  if (distributed.isActive()) return nullptr;
  return kit::ReopenSocket::listen(socketFolder, std::move(reopen));
}

bool askRunningInstanceToReopen(kit::DistributedNotificationCenter& distributed, const QString& socketFolder,
                                const std::function<void(const QString&)>& log) {
  // An instance listens on the socket only when it has no bus: then the bus would not reach it.
  if (kit::ReopenSocket::request(socketFolder)) {
    log(QStringLiteral("LAUNCH: Asked the running instance to reopen over its socket"));
    return true;
  }
  if (!distributed.isActive()) {
    log(QStringLiteral("LAUNCH: Cannot reach the running instance: no session bus here, and it listens on no socket"));
    return false;
  }
  distributed.post(kReopenNotification);
  // The process ends right after this.
  distributed.flush();
  return true;
}
