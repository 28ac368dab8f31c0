#include "kit/distributed_notification_center.h"

#include "kit/property_list.h"
#include "kit/session_log_sink.h"
#include "kit/test_backend.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using kit::DistributedNotificationCenter;
using kit::Notification;

const QString kToggle = QStringLiteral("com.marvek.ostrel.app.dockTile.toggle");

mode_t modeOf(const QString& path) {
  struct stat st {};
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

QStringList socketsIn(const QString& folder) {
  return QDir(folder).entryList({QStringLiteral("dn-*")}, QDir::System);
}

QByteArray framed(const QByteArray& payload, quint32 length) {
  QByteArray frame(4, Qt::Uninitialized);
  qToBigEndian<quint32>(length, frame.data());
  return frame + payload;
}
QByteArray framed(const QByteArray& payload) { return framed(payload, static_cast<quint32>(payload.size())); }

class DistributedNotificationCenterTest : public ::testing::Test {
 protected:
  void SetUp() override { kit::setSessionLogSink([this](const QString& line) { log_.append(line); }); }
  void TearDown() override { kit::setSessionLogSink({}); }

  QString folder() const { return backend_.paths().runtime + QStringLiteral("/distributed"); }

  // Runs the Qt event loop (socket I/O) and the virtual main queue (delivery) until `done`.
  bool waitUntil(const std::function<bool()>& done) {
    const QDeadlineTimer deadline(10'000);
    while (!done()) {
      if (deadline.hasExpired()) return false;
      QCoreApplication::processEvents();
      backend_.virtualClock().runUntilIdle();
    }
    return true;
  }

  int logCount(const QString& text) const {
    return static_cast<int>(std::count_if(log_.begin(), log_.end(), [&](const QString& l) { return l.contains(text); }));
  }

  kit::TestBackend backend_;
  QStringList log_;
};

TEST_F(DistributedNotificationCenterTest, PostReachesOtherCentresIntactAndItsOwnObserversOnce) {
  DistributedNotificationCenter a(folder(), backend_.mainQueue());
  DistributedNotificationCenter b(folder(), backend_.mainQueue());
  std::vector<Notification> atA, repliesAtA, atB, othersAtB;
  a.addObserver(kToggle, [&](const Notification& n) { atA.push_back(n); });
  a.addObserver(QStringLiteral("reply"), [&](const Notification& n) { repliesAtA.push_back(n); });
  b.addObserver(kToggle, [&](const Notification& n) { atB.push_back(n); });
  b.addObserver(QStringLiteral("other"), [&](const Notification& n) { othersAtB.push_back(n); });

  const QVariantMap info{
      {QStringLiteral("flag"), true},
      {QStringLiteral("count"), 42},
      {QStringLiteral("negative"), -7},
      {QStringLiteral("ratio"), 0.25},
      {QStringLiteral("title"), QStringLiteral("Dock \u2713")},
      {QStringLiteral("bytes"), QByteArray("\0\x01\xff", 3)},
      {QStringLiteral("when"), QDateTime(QDate(2025, 3, 14), QTime(9, 10, 13), Qt::UTC)},
      {QStringLiteral("list"), QVariantList{1, QStringLiteral("two")}},
      {QStringLiteral("nested"), QVariantMap{{QStringLiteral("on"), false}}},
  };
  a.post(kToggle, QStringLiteral("com.marvek.ostrel.app"), info);
  ASSERT_TRUE(waitUntil([&] { return !atB.empty(); }));
  // A reply travels after anything A might wrongly have sent to its own socket.
  b.post(QStringLiteral("reply"));
  ASSERT_TRUE(waitUntil([&] { return !repliesAtA.empty(); }));

  ASSERT_EQ(atB.size(), 1u);
  EXPECT_EQ(atB[0].name, kToggle);
  EXPECT_EQ(atB[0].object, QVariant(QStringLiteral("com.marvek.ostrel.app")));
  EXPECT_EQ(atB[0].userInfo, info);
  ASSERT_EQ(atA.size(), 1u);
  EXPECT_EQ(atA[0].userInfo, atB[0].userInfo);
  EXPECT_TRUE(othersAtB.empty());
  ASSERT_EQ(repliesAtA.size(), 1u);
  EXPECT_TRUE(repliesAtA[0].object.isNull());
  EXPECT_TRUE(repliesAtA[0].userInfo.isEmpty());
}

TEST_F(DistributedNotificationCenterTest, ListensOnlyWhileObserving) {
  DistributedNotificationCenter a(folder(), backend_.mainQueue());
  EXPECT_TRUE(socketsIn(folder()).isEmpty());
  const kit::ObserverToken first = a.addObserver(kToggle, [](const Notification&) {});
  const kit::ObserverToken second = a.addObserver(QString(), [](const Notification&) {});
  const QStringList sockets = socketsIn(folder());
  ASSERT_EQ(sockets.size(), 1);
  EXPECT_EQ(modeOf(folder() + QLatin1Char('/') + sockets[0]) & 077, 0u);
  a.removeObserver(first);
  EXPECT_EQ(socketsIn(folder()).size(), 1);
  a.removeObserver(second);
  EXPECT_TRUE(socketsIn(folder()).isEmpty());
}

TEST_F(DistributedNotificationCenterTest, RefusesPeersWithAnotherUid) {
  DistributedNotificationCenter a(folder(), backend_.mainQueue());
  DistributedNotificationCenter b(folder(), backend_.mainQueue(), ::getuid() + 1);
  int received = 0;
  b.addObserver(kToggle, [&](const Notification&) { ++received; });

  a.post(kToggle);
  ASSERT_TRUE(waitUntil([&] { return logCount(QStringLiteral("Refused a connection from uid %1").arg(::getuid())) == 1; }));
  backend_.virtualClock().runUntilIdle();
  EXPECT_EQ(received, 0);
}

TEST_F(DistributedNotificationCenterTest, RemovesStaleSocketsOnPost) {
  DistributedNotificationCenter a(folder(), backend_.mainQueue());
  DistributedNotificationCenter b(folder(), backend_.mainQueue());
  int received = 0;
  b.addObserver(kToggle, [&](const Notification&) { ++received; });

  // A socket file whose process died: bound, nobody listening.
  const QString stale = folder() + QStringLiteral("/dn-1-dead");
  {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(stale);
    ASSERT_LT(static_cast<size_t>(path.size()), sizeof addr.sun_path);
    std::memcpy(addr.sun_path, path.constData(), static_cast<size_t>(path.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
  }
  ASSERT_EQ(socketsIn(folder()).size(), 2);

  a.post(kToggle);
  EXPECT_FALSE(QFile::exists(stale));
  EXPECT_EQ(socketsIn(folder()).size(), 1);
  EXPECT_TRUE(waitUntil([&] { return received == 1; }));
}

TEST_F(DistributedNotificationCenterTest, DropsMalformedFramesAndKeepsListening) {
  DistributedNotificationCenter a(folder(), backend_.mainQueue());
  DistributedNotificationCenter b(folder(), backend_.mainQueue());
  std::vector<Notification> received;
  b.addObserver(QString(), [&](const Notification& n) { received.push_back(n); });
  const QStringList sockets = socketsIn(folder());
  ASSERT_EQ(sockets.size(), 1);
  const QString path = folder() + QLatin1Char('/') + sockets[0];

  const auto plist = [](const QVariant& v) { return kit::serializePropertyList(v, kit::PropertyListFormat::Binary); };
  const struct {
    const char* what;
    QByteArray bytes;
  } cases[] = {
      {"not a property list", framed("0123456789")},
      {"length over the bound", framed("bplist00", DistributedNotificationCenter::kMaxMessageSize + 1)},
      {"shorter than its length", framed("bplist00", 100)},
      {"shorter than a header", QByteArray("\0\0", 2)},
      {"an array", framed(plist(QVariantList{QStringLiteral("x")}))},
      {"no name", framed(plist(QVariantMap{{QStringLiteral("object"), QStringLiteral("x")}}))},
      {"a number for a name", framed(plist(QVariantMap{{QStringLiteral("name"), 5}}))},
      {"user info not a dictionary",
       framed(plist(QVariantMap{{QStringLiteral("name"), kToggle}, {QStringLiteral("userInfo"), 1}}))},
      {"XML instead of binary", framed(kit::serializePropertyList(QVariantMap{{QStringLiteral("name"), kToggle}}))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const int dropped = logCount(QStringLiteral("Dropped"));
    QLocalSocket raw;
    raw.connectToServer(path);
    ASSERT_TRUE(raw.waitForConnected(5000));
    raw.write(c.bytes);
    ASSERT_TRUE(raw.waitForBytesWritten(5000));
    raw.disconnectFromServer();
    ASSERT_TRUE(waitUntil([&] { return logCount(QStringLiteral("Dropped")) == dropped + 1; }));
  }
  backend_.virtualClock().runUntilIdle();
  EXPECT_TRUE(received.empty());

  a.post(kToggle);
  ASSERT_TRUE(waitUntil([&] { return received.size() == 1; }));
  EXPECT_EQ(received[0].name, kToggle);
}

TEST_F(DistributedNotificationCenterTest, DropsOversizedPostsEverywhere) {
  DistributedNotificationCenter a(folder(), backend_.mainQueue());
  DistributedNotificationCenter b(folder(), backend_.mainQueue());
  QStringList atA, atB;
  a.addObserver(QString(), [&](const Notification& n) { atA.append(n.name); });
  b.addObserver(QString(), [&](const Notification& n) { atB.append(n.name); });

  a.post(QStringLiteral("big"), {},
         {{QStringLiteral("blob"), QByteArray(DistributedNotificationCenter::kMaxMessageSize, 'x')}});
  EXPECT_EQ(logCount(QStringLiteral("Dropped big")), 1);
  a.post(QStringLiteral("small"));
  ASSERT_TRUE(waitUntil([&] { return atB.size() == 1; }));
  EXPECT_EQ(atA, QStringList{QStringLiteral("small")});
  EXPECT_EQ(atB, QStringList{QStringLiteral("small")});
}

TEST_F(DistributedNotificationCenterTest, SocketFolderIsPrivateOrRefused) {
  const QString target = folder();
  const struct {
    const char* what;
    std::function<void()> prepare;
    bool active;
  } cases[] = {
      {"missing, with its parents", [] {}, true},
      {"ours, open to everyone",
       [&] {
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
         QDir().mkpath(target + QStringLiteral("-real"));
         ASSERT_TRUE(QFile::link(target + QStringLiteral("-real"), target));
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QDir(backend_.paths().runtime).removeRecursively();
    c.prepare();
    log_.clear();
    DistributedNotificationCenter center(target, backend_.mainQueue());
    EXPECT_EQ(center.isActive(), c.active);
    if (c.active) {
      EXPECT_EQ(modeOf(target), 0700u);
    } else {
      EXPECT_EQ(logCount(QStringLiteral("notifications stay within this process")), 1);
      // Still useful to the process itself.
      int received = 0;
      center.addObserver(kToggle, [&](const Notification&) { ++received; });
      center.post(kToggle);
      backend_.virtualClock().runUntilIdle();
      EXPECT_EQ(received, 1);
    }
  }
}

TEST(DistributedNotificationRules, JudgesSocketFolders) {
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

TEST(DistributedNotificationRules, ChecksPeerCredentials) {
  EXPECT_TRUE(kit::peerAllowed(1000, 1000));
  EXPECT_FALSE(kit::peerAllowed(0, 1000));
  EXPECT_FALSE(kit::peerAllowed(1001, 1000));

  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  EXPECT_EQ(kit::peerUid(pair[0]), std::optional<uid_t>(::getuid()));
  ::close(pair[0]);
  ::close(pair[1]);
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  EXPECT_EQ(kit::peerUid(pipeEnds[0]), std::nullopt);
  ::close(pipeEnds[0]);
  ::close(pipeEnds[1]);
  EXPECT_EQ(kit::peerUid(-1), std::nullopt);
}

}  // namespace

namespace {

TEST(DistributedCenterBackendTest, TestBackendOffersOneCentreInItsRuntimeFolder) {
  kit::TestBackend backend;
  kit::DistributedNotificationCenter& center = backend.distributedNotificationCenter();
  EXPECT_EQ(&center, &backend.distributedNotificationCenter());
  EXPECT_TRUE(center.isActive());
  EXPECT_TRUE(QFileInfo(backend.paths().runtime + "/distributed").isDir());
}

}  // namespace
