// The spring-loaded look of folders read from the transit and blink state: what it answers, and
// that an observer hears every change of either until its handle is dropped.

#include "dragdrop/spring_folder_state_look.h"

#include "dragdrop/spring_folder_state.h"
#include "kit/test_backend.h"

#include <gtest/gtest.h>

namespace {

AppInfo app(const QString& name) {
  AppInfo a;
  a.id = QUuid::createUuid();
  a.name = name;
  a.path = QStringLiteral("/Applications/%1.app").arg(name);
  return a;
}

TEST(SpringFolderStateLook, ReadsTheBlinkAndTheTransitAndPassesOnTheirChanges) {
  kit::TestBackend backend;
  FolderSpringBlink blink;
  SpringFolderTransit transit;
  SpringFolderStateLook look(blink, transit);
  Folder work{QUuid::createUuid(), QStringLiteral("Work"), {app(QStringLiteral("A")), app(QStringLiteral("B"))}};
  int heard = 0;
  std::shared_ptr<void> observation = look.observe([&] { ++heard; });

  blink.blink(work.id, [] {});
  backend.virtualClock().advance(0.05);
  EXPECT_EQ(look.opacity(work.id), FolderSpringBlink::kDimmedOpacity);
  EXPECT_EQ(look.opacity(QUuid::createUuid()), 1.0);
  EXPECT_GE(heard, 2) << "the blink's start and its first dim";

  heard = 0;
  transit.set(work.id, {work.apps[0].path});
  EXPECT_EQ(heard, 1);
  ASSERT_EQ(look.displayedApps(work).size(), 1);
  EXPECT_EQ(look.displayedApps(work)[0].path, work.apps[1].path);
  transit.clear();
  EXPECT_EQ(heard, 2);
  EXPECT_EQ(look.displayedApps(work).size(), 2);

  observation.reset();
  transit.set(work.id, {work.apps[0].path});
  backend.virtualClock().advance(1);
  EXPECT_EQ(heard, 2) << "a dropped handle hears nothing more";
}

}  // namespace
