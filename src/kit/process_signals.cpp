#include "kit/process_signals.h"

#include <QSocketNotifier>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace kit {
namespace {

constexpr std::array kRequestSignals{SIGTERM, SIGINT, SIGHUP};

// The write end of the socket pair the handler reports to; -1 while nothing listens.
std::atomic<int> gReportFd{-1};

// Async-signal-safe: one byte on a non-blocking socket, errno left as it was found.
void reportSignal(int signalNumber) {
  const int saved = errno;
  const int fd = gReportFd.load(std::memory_order_relaxed);
  if (fd >= 0) {
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t n = ::send(fd, &byte, 1, MSG_DONTWAIT | MSG_NOSIGNAL);
  }
  errno = saved;
}

}  // namespace

struct ProcessSignals::Impl {
  std::function<void(int)> request;
  std::array<int, 2> fds{-1, -1};
  std::unique_ptr<QSocketNotifier> notifier;
  struct sigaction previousPipe {};
  std::array<struct sigaction, kRequestSignals.size()> previous{};

  void drain() {
    unsigned char bytes[64];
    for (;;) {
      const ssize_t n = ::recv(fds[0], bytes, sizeof bytes, MSG_DONTWAIT);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      for (ssize_t i = 0; i < n; ++i) {
        if (request) request(bytes[i]);
      }
    }
  }
};

ProcessSignals::ProcessSignals(std::function<void(int)> request) : impl_(std::make_unique<Impl>()) {
  impl_->request = std::move(request);
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, impl_->fds.data()) != 0) {
    std::perror("tilefold: no socket pair for signals");
    impl_->fds = {-1, -1};
  } else {
    impl_->notifier = std::make_unique<QSocketNotifier>(impl_->fds[0], QSocketNotifier::Read);
    QObject::connect(impl_->notifier.get(), &QSocketNotifier::activated, impl_->notifier.get(), [impl = impl_.get()] { impl->drain(); });
    gReportFd.store(impl_->fds[1], std::memory_order_relaxed);
  }

  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  // Programs started from here get it back: QProcess restores SIGPIPE in the child.
  action.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &action, &impl_->previousPipe);
  if (impl_->fds[1] < 0) return;  // without a way to the loop the defaults stay
  action.sa_flags = SA_RESTART;
  action.sa_handler = reportSignal;
  for (size_t i = 0; i < kRequestSignals.size(); ++i) sigaction(kRequestSignals[i], &action, &impl_->previous[i]);
}

ProcessSignals::~ProcessSignals() {
  if (impl_->fds[1] >= 0) {
    for (size_t i = 0; i < kRequestSignals.size(); ++i) sigaction(kRequestSignals[i], &impl_->previous[i], nullptr);
  }
  sigaction(SIGPIPE, &impl_->previousPipe, nullptr);
  gReportFd.store(-1, std::memory_order_relaxed);
  impl_->notifier.reset();
  for (int fd : impl_->fds) {
    if (fd >= 0) ::close(fd);
  }
}

}  // namespace kit
