// Running real programs: start failures, exit codes, chatty children, time limits.

#include "kit/command_runner.h"

#include <gtest/gtest.h>

namespace {

TEST(ProcessCommandRunner, ReportsAProgramThatCannotStart) {
  kit::ProcessCommandRunner runner;
  // Nothing exists at this path, so the failure comes before any exit code: started stays false
  // and errorString gives the reason.
  const kit::CommandResult r = runner.run(QStringLiteral("/nonexistent/tilefold-no-such-program"), {}, {});
  EXPECT_FALSE(r.started);
  EXPECT_FALSE(r.errorString.isEmpty());
  EXPECT_FALSE(r.succeeded());
}

TEST(ProcessCommandRunner, ReturnsTheExitCodeAndTheInputWasDelivered) {
  kit::ProcessCommandRunner runner;
  const kit::CommandResult failed = runner.run(QStringLiteral("sh"), {"-c", "exit 3"}, {});
  // A non-zero exit is neither a failed start nor a crash; only succeeded() turns false.
  EXPECT_TRUE(failed.started);
  EXPECT_EQ(failed.exitCode, 3);
  EXPECT_FALSE(failed.crashed);
  EXPECT_FALSE(failed.succeeded());

  kit::CommandOptions options;
  options.standardInput = "hello";
  // cat ends when its input is closed, so success also shows that the runner closes the pipe after
  // writing.
  const kit::CommandResult echoed = runner.run(QStringLiteral("cat"), {}, options);
  EXPECT_TRUE(echoed.succeeded());
  EXPECT_EQ(echoed.standardOutput, QByteArray("hello"));
}

TEST(ProcessCommandRunner, DrainsBothPipesOfAChattyChild) {
  // Far more than a pipe holds on either stream: a runner that read only at the end would
  // leave the child blocked until the time limit.
  constexpr int kOut = 1 << 20, kErr = 300 * 1024;
  kit::ProcessCommandRunner runner;
  kit::CommandOptions options;
  // A blocked child would end as timedOut instead of holding up the test run.
  options.timeoutSeconds = 20;
  const kit::CommandResult r = runner.run(
      QStringLiteral("sh"),
      {"-c", QStringLiteral("head -c %1 /dev/zero; head -c %2 /dev/zero >&2")
                 .arg(kOut)
                 .arg(kErr)},
      options);
  EXPECT_FALSE(r.timedOut);
  EXPECT_TRUE(r.succeeded()) << r.errorString.toStdString();
  // Exact sizes, 1,048,576 and 307,200 bytes, show that nothing was lost from either stream.
  EXPECT_EQ(r.standardOutput.size(), kOut);
  EXPECT_EQ(r.standardError.size(), kErr);
}

TEST(ProcessCommandRunner, StopsAProgramAtItsTimeLimit) {
  kit::ProcessCommandRunner runner;
  kit::CommandOptions options;
  options.timeoutSeconds = 0.3;
  const kit::CommandResult r = runner.run(QStringLiteral("sleep"), {"5"}, options);
  EXPECT_TRUE(r.started);
  // The program would run for 5 seconds. Being stopped by the runner counts as timed out, not as a
  // crash.
  EXPECT_TRUE(r.timedOut);
  EXPECT_FALSE(r.crashed);
  EXPECT_FALSE(r.succeeded());
}

}  // namespace
