// The pages a first start shows, walked to the end as a new user does, with the media backend
// there and with none that loads.

#include "e2e/harness/launcher_flow.h"
#include "e2e/harness/screen_check.h"
#include "e2e/harness/screen_places.h"

namespace e2e {
namespace {

struct OnboardingCase {
  const char* name;
  QStringList environment;

  friend void PrintTo(const OnboardingCase& c, std::ostream* os) { *os << c.name; }
};

class OnboardingFlow : public LauncherFlow, public ::testing::WithParamInterface<OnboardingCase> {
 protected:
  std::optional<QRect> onboardingWindow() {
    for (const ServerWindow& w : session->display().windowsOf(session->pid())) {
      if (w.title == QStringLiteral("Welcome to Tilefold")) return w.frame;
    }
    return std::nullopt;
  }
};

TEST_P(OnboardingFlow, ThePagesOfAFirstStartWalkToTheEnd) {
  LauncherSession::Options options;
  options.folders = false;
  options.environment = GetParam().environment;
  startLauncher(options);
  std::optional<QRect> window;
  ASSERT_TRUE(waitUntil([&] { return (window = onboardingWindow()).has_value(); })) << "no onboarding window\n" << why();

  // Seven pages: six steps forward, each moving the page dots along the bottom (the videos
  // above them never hold still).
  const QRect dots(window->left(), window->bottom() - 90, window->width(), 90);
  QImage page = waitForStillScreen(session->display(), dots);
  for (int step = 1; step <= 6; ++step) {
    session->display().click(places::onboardingNext(*window));
    ASSERT_TRUE(waitUntil([&] { return !session->running() || !samePicture(session->display().grab(dots), page); }))
        << "step " << step << " showed no other page\n" << why();
    ASSERT_TRUE(session->responsive()) << "after step " << step << '\n' << why();
    page = waitForStillScreen(session->display(), dots);
  }
  // The last page: "I'll do it later" ends the onboarding.
  session->display().click(places::onboardingLater(*window));
  EXPECT_TRUE(waitUntil([&] { return !onboardingWindow() || !session->running(); })) << "the pages stay\n" << why();
  EXPECT_TRUE(waitUntil([&] { return session->settings().value(QStringLiteral("hasCompletedOnboarding")).toBool(); }))
      << why();
  EXPECT_TRUE(session->responsive()) << why();
}

INSTANTIATE_TEST_SUITE_P(Media, OnboardingFlow,
                         ::testing::Values(OnboardingCase{"WithTheMediaBackend", {}},
                                           OnboardingCase{"WithNoMediaBackendThatLoads",
                                                          {QStringLiteral("QT_MEDIA_BACKEND=nosuchbackend")}}),
                         [](const ::testing::TestParamInfo<OnboardingCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
