/*
 * Checks how a second start reaches an instance that is already running: ReopenSocket::listen puts
 * a socket file in a private folder and runs a handler when request gets through. The fixture
 * gives these tests a fresh temporary root and collects the session log in log_, where refusals
 * are read back. Listener and requester share one process and thread, so the tests turn the event
 * loop with waitUntil before they read the handler's count. The two rule tests at the end need no
 * fixture: they feed plain numbers and descriptors to the checks of folders and peers.
 */
#include "kit/reopen_socket.h"

#include "kit/paths.h"
#include "kit/session_log_sink.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using kit::ReopenSocket;

// Permission bits with setuid, setgid and sticky, without the file type. lstat looks at a link
// itself, not at what it leads to; a path that can't be read gives 0.
mode_t modeOf(const QString& path) {
  struct stat st {};
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

// A socket file whose process died: bound, nobody listening.
bool bindDeadSocket(const QString& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const QByteArray name = QFile::encodeName(path);
  if (static_cast<size_t>(name.size()) >= sizeof addr.sun_path) return false;
  // The name is shorter than sun_path and addr starts zeroed, so a zero byte still ends the path.
  std::memcpy(addr.sun_path, name.constData(), static_cast<size_t>(name.size()));
  // Closing the descriptor does not remove the file that bind made, which is what leaves the dead
  // socket behind.
  const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return bound;
}

class ReopenSocketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    kit::setSessionLogSink([this](const QString& line) { log_.append(line); });
  }
  // The sink holds this fixture's address, so it is replaced before log_ goes away.
  void TearDown() override { kit::setSessionLogSink({}); }

  QString folder() const { return kit::reopenSocketFolder(kit::Paths::underRoot(dir_.path())); }
  QString socketPath() const { return folder() + QStringLiteral("/socket"); }

  // Turns the event loop in slices of at most 10 ms until done() holds, for up to 10 seconds. The
  // condition is tested before the deadline, so one that already holds returns true without
  // handling any event.
  bool waitUntil(const std::function<bool()>& done) {
    const QDeadlineTimer deadline(10'000);
    while (!done()) {
      if (deadline.hasExpired()) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
  }

  // Counts lines that contain the text, not occurrences: a line with it twice counts once.
  int logCount(const QString& text) const {
    return static_cast<int>(std::count_if(log_.begin(), log_.end(), [&](const QString& l) { return l.contains(text); }));
  }

  QTemporaryDir dir_;
  QStringList log_;
};

TEST_F(ReopenSocketTest, ASecondStartReachesTheListenerWhileItListens) {
  EXPECT_FALSE(ReopenSocket::request(folder()));
  int requests = 0;
  auto listener = ReopenSocket::listen(folder(), [&] { ++requests; });
  ASSERT_TRUE(listener);
  EXPECT_EQ(modeOf(folder()), 0700u);
  // No bit for group or others may be set on the socket file itself.
  EXPECT_EQ(modeOf(socketPath()) & 077, 0u);

  EXPECT_TRUE(ReopenSocket::request(folder()));
  ASSERT_TRUE(waitUntil([&] { return requests == 1; }));
  EXPECT_TRUE(ReopenSocket::request(folder()));
  ASSERT_TRUE(waitUntil([&] { return requests == 2; }));

  listener.reset();
  // Destroying the listener takes its socket file away, so the next request finds nothing.
  EXPECT_FALSE(QFileInfo::exists(socketPath()));
  EXPECT_FALSE(ReopenSocket::request(folder()));
}

TEST_F(ReopenSocketTest, ASocketLeftByADeadInstanceIsNoInstance) {
  ASSERT_TRUE(QDir().mkpath(folder()));
  ASSERT_TRUE(bindDeadSocket(socketPath()));
  EXPECT_FALSE(ReopenSocket::request(folder()));
  // The failed request also removes the dead file. The second bindDeadSocket relies on that, since
  // bind fails on a path that exists.
  EXPECT_FALSE(QFileInfo::exists(socketPath()));

  // The next instance listens in its place.
  ASSERT_TRUE(bindDeadSocket(socketPath()));
  int requests = 0;
  const auto listener = ReopenSocket::listen(folder(), [&] { ++requests; });
  ASSERT_TRUE(listener);
  EXPECT_TRUE(ReopenSocket::request(folder()));
  EXPECT_TRUE(waitUntil([&] { return requests == 1; }));
}

TEST_F(ReopenSocketTest, RefusesPeersWithAnotherUid) {
  int requests = 0;
  // The listener is told to expect our uid plus one, so this process's own request counts as a
  // stranger's.
  const auto listener = ReopenSocket::listen(folder(), [&] { ++requests; }, ::getuid() + 1);
  ASSERT_TRUE(listener);
  // The requester still sees success; the refusal happens on the listener's side and shows only in
  // the log.
  EXPECT_TRUE(ReopenSocket::request(folder()));
  ASSERT_TRUE(waitUntil([&] { return logCount(QStringLiteral("Refused a connection from uid %1").arg(::getuid())) == 1; }));
  // One more turn, so that a handler queued behind the log line would have run before the count is
  // read.
  QCoreApplication::processEvents();
  EXPECT_EQ(requests, 0);
}

TEST_F(ReopenSocketTest, SocketFolderIsPrivateOrRefused) {
  const QString target = folder();
  const struct {
    const char* what;
    std::function<void()> prepare;
    bool listens;
  } cases[] = {
      {"missing, with its parents", [] {}, true},
      {"ours, open to everyone",
       [&] {
         // mkpath is subject to the umask; the chmod after it sets the exact mode the case needs.
         QDir().mkpath(target);
         ::chmod(QFile::encodeName(target).constData(), 0777);
       },
       true},
      {"ours, group readable",
       [&] {
         QDir().mkpath(target);
         ::chmod(QFile::encodeName(target).constData(), 0750);
       },
       true},
      {"a file in its place",
       [&] {
         QDir().mkpath(QFileInfo(target).absolutePath());
         QFile f(target);
         ASSERT_TRUE(f.open(QIODevice::WriteOnly));
       },
       false},
      {"a link to a directory",
       [&] {
         // The link leads to a real directory, yet it is refused like a plain file.
         QDir().mkpath(target + QStringLiteral("-real"));
         ASSERT_TRUE(QFile::link(target + QStringLiteral("-real"), target));
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Wipes the root itself, so the first case has to create the parents too and no case sees what
    // an earlier one left.
    QDir(dir_.path()).removeRecursively();
    c.prepare();
    log_.clear();
    const auto listener = ReopenSocket::listen(target, [] {});
    EXPECT_EQ(listener != nullptr, c.listens);
    if (c.listens) {
      EXPECT_EQ(modeOf(target), 0700u);
    } else {
      EXPECT_EQ(logCount(QStringLiteral("a second start cannot reach this instance")), 1);
      EXPECT_FALSE(ReopenSocket::request(target));
    }
  }
}

// Ownership outweighs the mode: 0777 owned by another uid is refused, not tightened, and so is
// root's 0700. For our own directory only exactly 0700 is usable; 0500 shuts others out but lacks
// our write bit, and 01700 has the sticky bit, so both are tightened.
TEST(ReopenSocketRules, JudgesSocketFolders) {
  const uid_t us = 1000;
  const struct {
    bool isDirectory;
    uid_t owner;
    mode_t mode;
    kit::FolderVerdict verdict;
  } cases[] = {
      {true, us, S_IFDIR | 0700, kit::FolderVerdict::Usable},
      {true, us, S_IFDIR | 0770, kit::FolderVerdict::Tighten},
      {true, us, S_IFDIR | 0707, kit::FolderVerdict::Tighten},
      {true, us, S_IFDIR | 01700, kit::FolderVerdict::Tighten},
      {true, us, S_IFDIR | 0500, kit::FolderVerdict::Tighten},
      {true, 0, S_IFDIR | 0700, kit::FolderVerdict::Refuse},
      {true, us + 1, S_IFDIR | 0777, kit::FolderVerdict::Refuse},
      {false, us, S_IFREG | 0700, kit::FolderVerdict::Refuse},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "owner " << c.owner << " mode " << std::oct << c.mode);
    EXPECT_EQ(kit::judgeSocketFolder(c.isDirectory, c.owner, c.mode, us), c.verdict);
  }
}

TEST(ReopenSocketRules, ChecksPeerCredentials) {
  EXPECT_TRUE(kit::peerAllowed(1000, 1000));
  // Root gets no exception: the uids must be equal.
  EXPECT_FALSE(kit::peerAllowed(0, 1000));
  EXPECT_FALSE(kit::peerAllowed(1001, 1000));

  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  // Both ends were made by this process, so the peer's uid is our own.
  EXPECT_EQ(kit::peerUid(pair[0]), std::optional<uid_t>(::getuid()));
  ::close(pair[0]);
  ::close(pair[1]);
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  // A pipe is not a socket and has no peer credentials; like the invalid descriptor below it gives
  // no uid rather than a default such as 0, which would mean root.
  EXPECT_EQ(kit::peerUid(pipeEnds[0]), std::nullopt);
  ::close(pipeEnds[0]);
  ::close(pipeEnds[1]);
  EXPECT_EQ(kit::peerUid(-1), std::nullopt);
}

}  // namespace
