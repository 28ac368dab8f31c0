/*
 * Checks how the progress of file operations is published and followed: which published maps are
 * accepted, which paths count as inside a folder, and how a subscriber learns of a publication,
 * its updates and its end. A subscriber's callback receives a publication and returns a closure,
 * which runs once that publication ends. The exchange is tried within one memory centre, then
 * between two notification centres on a private bus. There the tests flush a subscription before
 * publishing, then drive the Qt event loop and the virtual clock until the expected state shows.
 */
#include "kit/file_progress.h"

#include "kit/distributed_notification_center.h"
#include "kit/test_backend.h"
#include "support/private_bus.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

using kit::FileProgressState;

// 40 of 100 units agrees with the fraction 0.4, so a map made from this state is accepted as it
// stands and can serve as the base for bad ones.
FileProgressState downloading(const QString& path) {
  FileProgressState s;
  s.filePath = path;
  s.fileOperationKind = kit::kFileOperationDownloading;
  s.kind = kit::kProgressKindFile;
  s.totalUnitCount = 100;
  s.completedUnitCount = 40;
  s.fractionCompleted = 0.4;
  s.pausable = true;
  return s;
}

TEST(FileProgressTest, PublishedValuesAreCheckedBeforeTheyAreTaken) {
  const QVariantMap good = downloading("/Applications/A.app").toMap();
  EXPECT_EQ(FileProgressState::fromMap(good), downloading("/Applications/A.app"));
  // Sets one key in a copy, so each bad map differs from the accepted one in a single entry and
  // its refusal comes from that entry.
  const auto with = [&](const QString& key, const QVariant& value) {
    QVariantMap m = good;
    m.insert(key, value);
    return m;
  };
  // A value must have the right type, not merely convert to it: the text "12" as a count, 1 as a
  // flag and 7 as a path are all refused.
  const QVariantMap bad[] = {
      with("totalUnitCount", -1),
      with("completedUnitCount", QStringLiteral("12")),
      with("completedUnitCount", 0.5),
      with("fractionCompleted", std::numeric_limits<double>::quiet_NaN()),
      with("fractionCompleted", std::numeric_limits<double>::infinity()),
      with("paused", 1),
      with(kit::FileProgressKey::fileURL, QStringLiteral("relative/A.app")),
      with(kit::FileProgressKey::fileURL, QStringLiteral(":/Applications/A.app")),  // Qt's resources
      with(kit::FileProgressKey::fileURL, 7),
      with(kit::FileProgressKey::fileOperationKind, QString(5000, u'x')),
  };
  for (const QVariantMap& m : bad) EXPECT_FALSE(FileProgressState::fromMap(m)) << m.keys().join(',').toStdString();
  EXPECT_EQ(downloading("/A.app").userInfoKeys(),
            (QStringList{kit::FileProgressKey::fileOperationKind, kit::FileProgressKey::fileURL}));
}

TEST(FileProgressTest, OnlyFilesInsideTheFolderCount) {
  // A plain prefix comparison would let "/ApplicationsX/A.app" through, and
  // "/Applications/../etc/A.app" starts with the folder yet leads to "/etc/A.app". The folder
  // itself does not count as inside.
  struct Case {
    QString path;
    bool inside;
  } cases[] = {{"/Applications/A.app", true},     {"/Applications/Sub/B.app", true},
               {"/Applications", false},          {"/ApplicationsX/A.app", false},
               {"/Applications/../etc/A.app", false}, {"Applications/A.app", false}};
  for (const Case& c : cases) {
    EXPECT_EQ(kit::FileProgressSubscriptions::isInside(c.path, "/Applications"), c.inside) << c.path.toStdString();
  }
}

TEST(FileProgressTest, AMemoryCentreReportsRunningPublicationsAndTheirEnds) {
  kit::MemoryFileProgressCenter center;
  const auto before = center.publish(downloading("/Applications/A.app"));
  center.publish(downloading("/tmp/B.app"));
  QList<kit::FileProgress*> seen;
  int ended = 0;
  // The callback runs inside addSubscriber for what is already published, which is why seen can be
  // checked right after; the publication under /tmp is filtered out.
  const auto token = center.addSubscriber("/Applications", [&](const kit::FileProgressPtr& p) {
    seen << p.get();
    return [&] { ++ended; };
  });
  EXPECT_EQ(seen, (QList<kit::FileProgress*>{before.get()}));
  before->pause();
  ASSERT_EQ(center.requests().size(), 1u);
  EXPECT_TRUE(before->state().paused);
  center.unpublish(before);
  EXPECT_EQ(ended, 1);
  center.removeSubscriber(token);
  center.publish(downloading("/Applications/C.app"));
  EXPECT_EQ(seen.size(), 1);
}

class DistributedFileProgressTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(bus.address().isEmpty()) << bus.error().toStdString(); }
  QString scope() const { return kit::distributedNotificationScope(backend.paths()); }
  // Bus traffic arrives in real time while other work waits on the virtual clock, so both are
  // driven in turn. The limit of 10,000 ms is real time: a message that never comes fails the test
  // instead of hanging it.
  bool waitUntil(const std::function<bool()>& done) {
    const QDeadlineTimer deadline(10'000);
    while (!done()) {
      if (deadline.hasExpired()) return false;
      QCoreApplication::processEvents();
      backend.virtualClock().runUntilIdle();
    }
    return true;
  }
  PrivateBus bus;
  kit::TestBackend backend;
};

TEST_F(DistributedFileProgressTest, PublicationsOfAnotherProcessArriveAndArePausedThroughIt) {
  // Two centres with the same scope and bus address play the two processes.
  kit::DistributedNotificationCenter publisherSide(scope(), backend.mainQueue(), bus.address());
  kit::DistributedNotificationCenter subscriberSide(scope(), backend.mainQueue(), bus.address());
  kit::FileProgressPublisher publisher(publisherSide);
  // The publisher hears the newcomer below only once the bus has its subscription.
  publisherSide.flush();
  QList<bool> controls;
  publisher.onControl = [&](const QString&, bool pause) { controls << pause; };
  const QString early = publisher.publish(downloading("/Applications/Early.app"));
  // Lies outside the subscribed folder; the count of 1 at the end shows that it was not reported.
  publisher.publish(downloading("/Users/x/Elsewhere.app"));

  kit::DistributedFileProgressCenter center(subscriberSide, backend.mainQueue());
  QList<kit::FileProgressPtr> seen;
  int ended = 0;
  center.addSubscriber("/Applications", [&](const kit::FileProgressPtr& p) {
    seen << p;
    return [&] { ++ended; };
  });
  // The newcomer hears of what already runs.
  ASSERT_TRUE(waitUntil([&] { return seen.size() == 1; }));
  EXPECT_EQ(seen[0]->state().filePath, QStringLiteral("/Applications/Early.app"));
  FileProgressState later = downloading("/Applications/Early.app");
  later.completedUnitCount = 90;
  // The id from publish names the publication to change. The subscriber's existing object takes on
  // the new values, with no second callback.
  publisher.update(early, later);
  ASSERT_TRUE(waitUntil([&] { return seen[0]->state().completedUnitCount == 90; }));
  // Control runs the other way: pausing the subscriber's object reaches the publisher's onControl
  // with true.
  seen[0]->pause();
  ASSERT_TRUE(waitUntil([&] { return !controls.isEmpty(); }));
  EXPECT_EQ(controls, (QList<bool>{true}));
  publisher.unpublish(early);
  ASSERT_TRUE(waitUntil([&] { return ended == 1; }));
  EXPECT_EQ(seen.size(), 1);
}

TEST_F(DistributedFileProgressTest, APublicationNotStatedAgainEnds) {
  kit::DistributedNotificationCenter publisherSide(scope(), backend.mainQueue(), bus.address());
  kit::DistributedNotificationCenter subscriberSide(scope(), backend.mainQueue(), bus.address());
  kit::DistributedFileProgressCenter center(subscriberSide, backend.mainQueue());
  int seen = 0, ended = 0;
  center.addSubscriber("/Applications", [&](const kit::FileProgressPtr&) {
    ++seen;
    return [&] { ++ended; };
  });
  subscriberSide.flush();
  // A publisher that died says nothing more; one that keeps quiet looks the same.
  kit::FileProgressPublisher silent(publisherSide);
  silent.publish(downloading("/Applications/Silent.app"));
  ASSERT_TRUE(waitUntil([&] { return seen == 1; }));
  // Half the limit leaves the publication running; the full step after it brings the silence to
  // 1.5 times kStaleAfter, and the publication ends once.
  backend.virtualClock().advance(kit::DistributedFileProgressCenter::kStaleAfter / 2);
  EXPECT_EQ(ended, 0);
  backend.virtualClock().advance(kit::DistributedFileProgressCenter::kStaleAfter);
  EXPECT_EQ(ended, 1);
}

}  // namespace
