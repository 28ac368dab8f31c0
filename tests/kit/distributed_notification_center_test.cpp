/*
 * Checks how notification centres exchange posts as D-Bus signals, on a private bus that the
 * fixture holds for each test. Several centres in one process play the part of separate programs,
 * and a plain bus client watches the raw signals or sends malformed ones. A post from another
 * centre passes through two loops: the Qt event loop carries the bus traffic, and the virtual main
 * queue then calls the observers, so waitUntil turns both. A centre that should hear another is
 * flushed after addObserver and before the other posts, so that its subscription is in place.
 * Refused posts are recognised by their lines in the session log, which the fixture collects.
 */
#include "kit/distributed_notification_center.h"

#include "kit/session_log_sink.h"
#include "kit/test_backend.h"
#include "support/private_bus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QObject>
#include <QUrl>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace {

using kit::DistributedNotificationCenter;
using kit::Notification;

const QString kToggle = QStringLiteral("com.marvek.ostrel.app.dockTile.toggle");
const QString kInterface = QStringLiteral("com.marvek.Tilefold.DistributedNotifications");

// Any client of the bus: it sees what the centres send as plain signals, and sends its own.
class BusClient : public QObject {
  Q_OBJECT
 public:
  // Qt keeps connections under process-wide names, so two clients alive at the same time need
  // different ones; a repeated name would yield the existing connection and ignore the address.
  BusClient(const QString& address, const QString& name)
      : name_(name), connection_(QDBusConnection::connectToBus(address, name)) {}
  // Frees the name, so that a later test can use it again for a connection to its own bus.
  ~BusClient() override { QDBusConnection::disconnectFromBus(name_); }

  // Sees the centres' signals from the time it returns.
  bool watch() {
    // The empty service and path match every sender and every object path, so signals of all
    // scopes arrive; a slot taking QDBusMessage accepts them whatever their arguments.
    if (!connection_.connect(QString(), QString(), kInterface, QStringLiteral("Posted"), this,
                             SLOT(onSignal(QDBusMessage)))) {
      return false;
    }
    // The bus takes a subscription without answering; it holds once a later call is answered.
    const QDBusMessage ping = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
    return connection_.call(ping).type() == QDBusMessage::ReplyMessage;
  }
  bool send(const QDBusMessage& message) { return connection_.send(message); }

  QList<QDBusMessage> seen;

 public Q_SLOTS:
  void onSignal(const QDBusMessage& message) { seen.append(message); }

 private:
  QString name_;
  QDBusConnection connection_;
};

class DistributedNotificationCenterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(bus_.address().isEmpty()) << bus_.error().toStdString();
    kit::setSessionLogSink([this](const QString& line) { log_.append(line); });
  }
  // The sink set in SetUp points into this fixture and must not outlive it.
  void TearDown() override { kit::setSessionLogSink({}); }

  QString scope() const { return kit::distributedNotificationScope(backend_.paths()); }
  std::unique_ptr<DistributedNotificationCenter> centre(const QString& scope) {
    return std::make_unique<DistributedNotificationCenter>(scope, backend_.mainQueue(), bus_.address());
  }

  // Runs the Qt event loop (the bus) and the virtual main queue (delivery) until `done`.
  bool waitUntil(const std::function<bool()>& done) {
    const QDeadlineTimer deadline(10'000);
    // The condition is tested before the deadline, so one met in the last round still counts. The
    // clock runs after the bus events because those are what queue the deliveries.
    while (!done()) {
      if (deadline.hasExpired()) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      backend_.virtualClock().runUntilIdle();
    }
    return true;
  }

  int logCount(const QString& text) const {
    return static_cast<int>(std::count_if(log_.begin(), log_.end(), [&](const QString& l) { return l.contains(text); }));
  }

  PrivateBus bus_;
  kit::TestBackend backend_;
  QStringList log_;
};

TEST_F(DistributedNotificationCenterTest, PostReachesOtherCentresIntactAndItsOwnObserversOnce) {
  const auto a = centre(scope());
  const auto b = centre(scope());
  ASSERT_TRUE(a->isActive());
  std::vector<Notification> atA, repliesAtA, atB, othersAtB;
  a->addObserver(kToggle, [&](const Notification& n) { atA.push_back(n); });
  a->addObserver(QStringLiteral("reply"), [&](const Notification& n) { repliesAtA.push_back(n); });
  b->addObserver(kToggle, [&](const Notification& n) { atB.push_back(n); });
  b->addObserver(QStringLiteral("other"), [&](const Notification& n) { othersAtB.push_back(n); });
  a->flush();
  b->flush();

  // Values that are easily damaged on the way: 1 << 40 does not fit in 32 bits, the bytes begin
  // with a zero and need the explicit length 3, and the time has 250 ms that whole seconds would
  // lose.
  const QVariantMap info{
      {QStringLiteral("flag"), true},
      {QStringLiteral("count"), 42},
      {QStringLiteral("negative"), -7},
      {QStringLiteral("big"), qlonglong(1) << 40},
      {QStringLiteral("ratio"), 0.25},
      {QStringLiteral("title"), QStringLiteral("Dock \u2713")},
      {QStringLiteral("bytes"), QByteArray("\0\x01\xff", 3)},
      {QStringLiteral("when"), QDateTime(QDate(2025, 3, 14), QTime(9, 10, 13, 250), Qt::UTC)},
      {QStringLiteral("names"), QStringList{QStringLiteral("a"), QStringLiteral("b")}},
      {QStringLiteral("list"), QVariantList{1, QStringLiteral("two"), QVariantMap{{QStringLiteral("three"), 3.0}}}},
      {QStringLiteral("empty list"), QVariantList{}},
      {QStringLiteral("nested"), QVariantMap{{QStringLiteral("on"), false}, {QStringLiteral("deeper"), QVariantMap{{QStringLiteral("x"), 1}}}}},
  };
  a->post(kToggle, QStringLiteral("com.marvek.ostrel.app"), info);
  ASSERT_TRUE(waitUntil([&] { return !atB.empty(); }));
  // A reply travels after anything A might wrongly have sent to itself.
  b->post(QStringLiteral("reply"));
  ASSERT_TRUE(waitUntil([&] { return !repliesAtA.empty(); }));

  ASSERT_EQ(atB.size(), 1u);
  EXPECT_EQ(atB[0].name, kToggle);
  EXPECT_EQ(atB[0].object, QVariant(QStringLiteral("com.marvek.ostrel.app")));
  EXPECT_EQ(atB[0].userInfo, info);
  // A's observer is served inside the process; a second copy by way of the bus would make this 2.
  ASSERT_EQ(atA.size(), 1u);
  EXPECT_EQ(atA[0].userInfo, atB[0].userInfo);
  EXPECT_TRUE(othersAtB.empty());
  ASSERT_EQ(repliesAtA.size(), 1u);
  // The signal has a plain string in the object's place, empty when there is none; the receiving
  // centre has to turn that back into a null QVariant.
  EXPECT_TRUE(repliesAtA[0].object.isNull());
  EXPECT_TRUE(repliesAtA[0].userInfo.isEmpty());
}

TEST_F(DistributedNotificationCenterTest, APostIsASignalAnyBusClientSees) {
  BusClient client(bus_.address(), QStringLiteral("watcher"));
  ASSERT_TRUE(client.watch());
  const auto a = centre(scope());
  const auto elsewhere = centre(scope() + QStringLiteral("-other"));
  a->post(kToggle, {}, {{QStringLiteral("id"), QStringLiteral("x")}});
  elsewhere->post(kToggle);
  ASSERT_TRUE(waitUntil([&] { return client.seen.size() == 2; }));

  // Both posts carry the same name and no object, so the checks below hold whichever of the two
  // connections the bus serves first.
  const QDBusMessage& signal = client.seen[0];
  EXPECT_EQ(signal.type(), QDBusMessage::SignalMessage);
  EXPECT_EQ(signal.interface(), kInterface);
  EXPECT_EQ(signal.member(), QStringLiteral("Posted"));
  EXPECT_EQ(signal.signature(), QStringLiteral("ssa{sv}"));
  ASSERT_EQ(signal.arguments().size(), 3);
  EXPECT_EQ(signal.arguments()[0].toString(), kToggle);
  EXPECT_EQ(signal.arguments()[1].toString(), QString());
  // Each scope speaks on a path of its own, which is how the bus keeps them apart.
  EXPECT_TRUE(signal.path().startsWith(QStringLiteral("/com/marvek/Tilefold/DistributedNotifications/")));
  EXPECT_NE(signal.path(), client.seen[1].path());
}

TEST_F(DistributedNotificationCenterTest, ScopesDoNotHearEachOther) {
  const auto ours = centre(scope());
  const auto theirs = centre(scope() + QStringLiteral("/../other-home"));
  // Scopes are compared by the folder they lead to, not by their spelling: "/./" stays in the same
  // folder and must be heard by ours, while "/../other-home" above leads to a sibling.
  const auto alsoOurs = centre(scope() + QStringLiteral("/./"));
  QStringList atOurs, atTheirs;
  // An empty name observes posts of every name.
  ours->addObserver(QString(), [&](const Notification& n) { atOurs << n.name; });
  theirs->addObserver(QString(), [&](const Notification& n) { atTheirs << n.name; });
  ours->flush();
  theirs->flush();

  theirs->post(QStringLiteral("theirs"));
  alsoOurs->post(QStringLiteral("ours"));
  ASSERT_TRUE(waitUntil([&] { return atOurs.size() == 1 && atTheirs.size() == 1; }));
  // A last post of their own has arrived after anything of ours could have.
  theirs->post(QStringLiteral("last"));
  ASSERT_TRUE(waitUntil([&] { return atTheirs.size() == 2; }));
  EXPECT_EQ(atOurs, QStringList{QStringLiteral("ours")});
  EXPECT_EQ(atTheirs, (QStringList{QStringLiteral("theirs"), QStringLiteral("last")}));
}

TEST_F(DistributedNotificationCenterTest, ListensOnlyWhileObservingAndAgainAfterwards) {
  const auto a = centre(scope());
  const auto b = centre(scope());
  int first = 0, second = 0;
  const kit::ObserverToken token = b->addObserver(kToggle, [&](const Notification&) { ++first; });
  b->flush();
  a->post(kToggle);
  ASSERT_TRUE(waitUntil([&] { return first == 1; }));
  b->removeObserver(token);
  a->post(kToggle);
  b->addObserver(kToggle, [&](const Notification&) { ++second; });
  b->flush();
  a->post(kToggle);
  // At least one, not exactly one: the post made between the removal and the new observer travels
  // on another connection and may reach the bus before or after the new subscription.
  ASSERT_TRUE(waitUntil([&] { return second >= 1; }));
  // Empties the main queue, so that a late call to the removed observer would still be counted.
  backend_.virtualClock().runUntilIdle();
  EXPECT_EQ(first, 1);
}

TEST_F(DistributedNotificationCenterTest, DropsForeignSignalsThatAreNotNotificationsAndKeepsListening) {
  const auto b = centre(scope());
  std::vector<Notification> received;
  b->addObserver(QString(), [&](const Notification& n) { received.push_back(n); });
  b->flush();
  // The path B listens on, as any client of the bus would find it.
  BusClient sender(bus_.address(), QStringLiteral("sender"));
  BusClient watcher(bus_.address(), QStringLiteral("watcher"));
  ASSERT_TRUE(watcher.watch());
  // The temporary centre posts once and is gone. Its signal shows the watcher the path, and
  // waiting for B's copy as well keeps the probe out of the checks below.
  centre(scope())->post(QStringLiteral("probe"));
  ASSERT_TRUE(waitUntil([&] { return !watcher.seen.isEmpty() && received.size() == 1; }));
  const QString path = watcher.seen[0].path();
  received.clear();

  const auto signal = [&](const QVariantList& args) {
    QDBusMessage m = QDBusMessage::createSignal(path, kInterface, QStringLiteral("Posted"));
    m.setArguments(args);
    return m;
  };
  const QVariantMap good{{QStringLiteral("on"), true}};
  // Each case breaks one rule: exactly three arguments, a non-empty string as the name, a map as
  // the user info, and in it only value types that a centre accepts. The short sits in a map in a
  // list in the user info, so the type check has to descend through both.
  const struct {
    const char* what;
    QDBusMessage message;
  } cases[] = {
      {"no arguments", signal({})},
      {"a number for a name", signal({5, QString(), good})},
      {"no user info", signal({kToggle, QString()})},
      {"a list for user info", signal({kToggle, QString(), QVariantList{1}})},
      {"an extra argument", signal({kToggle, QString(), good, 1})},
      {"an empty name", signal({QString(), QString(), good})},
      {"an object path inside", signal({kToggle, QString(), QVariantMap{{QStringLiteral("p"), QVariant::fromValue(QDBusObjectPath("/x"))}}})},
      {"a short number deep inside",
       signal({kToggle, QString(),
               QVariantMap{{QStringLiteral("l"), QVariantList{QVariantMap{{QStringLiteral("s"), QVariant::fromValue<short>(1)}}}}}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // One more line in the log proves that the signal arrived and was refused; an empty received
    // alone could mean that it was still on its way.
    const int dropped = logCount(QStringLiteral("Dropped"));
    ASSERT_TRUE(sender.send(c.message));
    ASSERT_TRUE(waitUntil([&] { return logCount(QStringLiteral("Dropped")) == dropped + 1; }));
  }
  backend_.virtualClock().runUntilIdle();
  EXPECT_TRUE(received.empty());

  // What another program of the desktop may send in the same shape is taken.
  const QVariantMap info{{QStringLiteral("nested"), QVariantMap{{QStringLiteral("n"), qlonglong(3)}}}};
  ASSERT_TRUE(sender.send(signal({kToggle, QStringLiteral("sender"), info})));
  ASSERT_TRUE(waitUntil([&] { return received.size() == 1; }));
  EXPECT_EQ(received[0].name, kToggle);
  EXPECT_EQ(received[0].object, QVariant(QStringLiteral("sender")));
  EXPECT_EQ(received[0].userInfo, info);
}

TEST_F(DistributedNotificationCenterTest, DropsPostsTheBusCannotCarryEverywhere) {
  const auto a = centre(scope());
  const auto b = centre(scope());
  QStringList atA, atB;
  a->addObserver(QString(), [&](const Notification& n) { atA.append(n.name); });
  b->addObserver(QString(), [&](const Notification& n) { atB.append(n.name); });
  b->flush();

  // The blob alone fills the limit, so with its key and the name the message is over it.
  a->post(QStringLiteral("big"), {},
          {{QStringLiteral("blob"), QByteArray(DistributedNotificationCenter::kMaxMessageSize, 'x')}});
  // Read without waiting, so the refusal has to happen inside post() itself.
  EXPECT_EQ(logCount(QStringLiteral("Dropped big")), 1);
  a->post(QStringLiteral("link"), {}, {{QStringLiteral("nested"), QVariantMap{{QStringLiteral("url"), QUrl("file:///x")}}}});
  EXPECT_EQ(logCount(QStringLiteral("Dropped link")), 1);
  a->post(QStringLiteral("small"));
  // B gets A's posts in the order they were sent, so big or link would have arrived before small.
  ASSERT_TRUE(waitUntil([&] { return atB.size() == 1; }));
  EXPECT_EQ(atA, QStringList{QStringLiteral("small")});
  EXPECT_EQ(atB, QStringList{QStringLiteral("small")});
}

TEST_F(DistributedNotificationCenterTest, APostJustBeforeTheCentreEndsStillArrives) {
  const auto b = centre(scope());
  QStringList atB;
  b->addObserver(QString(), [&](const Notification& n) { atB.append(n.name); });
  b->flush();
  // Each temporary centre dies at the end of its statement, so its destructor must not lose a post
  // that is still being sent.
  for (int i = 0; i < 5; ++i) {
    // A companion tile posts and ends at once.
    centre(scope())->post(QStringLiteral("toggle %1").arg(i));
  }
  ASSERT_TRUE(waitUntil([&] { return atB.size() == 5; }));
  EXPECT_EQ(atB.first(), QStringLiteral("toggle 0"));
}

TEST_F(DistributedNotificationCenterTest, WithoutABusSaysSoOnceAndServesItsOwnProcess) {
  const struct {
    const char* what;
    QString address;
  } cases[] = {
      {"no address", QString()},
      {"nobody there", QStringLiteral("unix:path=/nonexistent/bus")},
      {"not an address", QStringLiteral("garbage")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    log_.clear();
    DistributedNotificationCenter center(scope(), backend_.mainQueue(), c.address);
    EXPECT_FALSE(center.isActive());
    EXPECT_EQ(logCount(QStringLiteral("No session bus")), 1) << log_.join('\n').toStdString();
    EXPECT_EQ(log_.size(), 1);
    int received = 0;
    center.addObserver(kToggle, [&](const Notification&) { ++received; });
    // Measures real time, since the virtual clock stands still here: with no bus to answer, post
    // and flush must return without waiting for one.
    QElapsedTimer clock;
    clock.start();
    center.post(kToggle);
    center.flush();
    EXPECT_LT(clock.elapsed(), 1000);
    backend_.virtualClock().runUntilIdle();
    EXPECT_EQ(received, 1);
    EXPECT_EQ(log_.size(), 1);
  }
}

}  // namespace

namespace {

TEST(DistributedCenterBackendTest, TestBackendOffersOneCentreForItsRuntimeFolder) {
  kit::TestBackend backend;
  kit::DistributedNotificationCenter& center = backend.distributedNotificationCenter();
  EXPECT_EQ(&center, &backend.distributedNotificationCenter());
  int received = 0;
  center.addObserver(kToggle, [&](const Notification&) { ++received; });
  center.post(kToggle);
  // No Qt events are processed here, so the delivery comes from inside the process, through the
  // main queue.
  backend.virtualClock().runUntilIdle();
  EXPECT_EQ(received, 1);
  // The scope depends on where the runtime folder is, not on how its path is written: with the
  // runtime at /r/a/b, the root /r/a/b/../.. is /r again and must give the same scope.
  EXPECT_EQ(kit::distributedNotificationScope(backend.paths()),
            kit::distributedNotificationScope(kit::Paths::underRoot(backend.paths().runtime + QStringLiteral("/../.."))));
}

}  // namespace

#include "distributed_notification_center_test.moc"
