#pragma once
// The fixture of an end-to-end case: one session (display, bus, home, samples, program) per case;
// a case that failed leaves its folder behind and prints where it is, with the program's last words.

#include "e2e/harness/launcher_session.h"
#include "e2e/harness/screen_check.h"

#include <QFile>
#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>

namespace e2e {

class LauncherFlow : public ::testing::Test {
 protected:
  // Sets up a session and starts the program in it, up to its launcher window.
  void startLauncher(LauncherSession::Options options = {}) {
    setUpSession(std::move(options));
    ASSERT_TRUE(session->start()) << session->lastError().toStdString() << '\n' << why();
  }

  void setUpSession(LauncherSession::Options options = {}) {
    session = std::make_unique<LauncherSession>(std::move(options));
    ASSERT_TRUE(session->setUpError().isEmpty()) << session->setUpError().toStdString();
  }

  // Starts the program with these settings saved, as if the user had chosen them in an earlier
  // run, and waits until its launcher window (full-screen or compact) has opened and settled.
  void startWith(const QVariantMap& values) {
    ASSERT_NO_FATAL_FAILURE(setUpSession());
    ASSERT_TRUE(session->presetSettings(values)) << session->lastError().toStdString();
    ASSERT_TRUE(session->launch()) << session->lastError().toStdString();
    ASSERT_TRUE(waitUntil([&] { return session->mainWindow().has_value() || !session->running(); }) &&
                session->running())
        << "no launcher window\n" << why();
    ASSERT_TRUE(session->waitForOutput(QStringLiteral("first appearance starts"))) << why();
    ASSERT_FALSE(waitForStillScreen(session->display()).isNull()) << why();
  }

  // The full-screen launcher window is on the screen.
  bool launcherShown() {
    const std::optional<QRect> window = session->mainWindow();
    return window && window->size() == QSize(VirtualDisplay::kWidth, VirtualDisplay::kHeight);
  }

  // Escape, and the launcher window leaves the screen.
  void hideWithEscape() {
    session->display().key(QStringLiteral("Escape"));
    ASSERT_TRUE(waitUntil([&] { return !launcherShown(); })) << "the launcher did not hide\n" << why();
  }

  // A second start, and the launcher window is on the screen again.
  void showWithSecondStart() {
    ASSERT_NO_FATAL_FAILURE(startSecondInstance());
    ASSERT_TRUE(waitUntil([&] { return launcherShown(); })) << "the launcher did not show again\n" << why();
  }

  // Starts the program a second time, with the running one's environment, as the user or the
  // desktop does, and waits until that start has ended: it asks the running one to reopen.
  void startSecondInstance() {
    QFile environ(QStringLiteral("/proc/%1/environ").arg(session->pid()));
    ASSERT_TRUE(environ.open(QIODevice::ReadOnly));
    QStringList environment;
    for (const QByteArray& entry : environ.readAll().split('\0')) {
      if (!entry.isEmpty()) environment << QString::fromLocal8Bit(entry);
    }
    QProcess second;
    second.setEnvironment(environment);
    second.setStandardOutputFile(session->root() + QStringLiteral("/second-start.log"));
    second.setStandardErrorFile(session->root() + QStringLiteral("/second-start.log"), QIODevice::Append);
    second.start(QStringLiteral(TILEFOLD_E2E_PROGRAM), {});
    ASSERT_TRUE(second.waitForFinished(30000)) << "the second start did not end";
  }

  // For failure messages: how the program ended and what it printed last.
  std::string why() { return session ? session->diagnostics().toStdString() : std::string(); }

  void TearDown() override {
    if (session && HasFailure()) {
      session->keepFiles();
      std::cerr << "[ e2e      ] left for a look: " << session->root().toStdString() << '\n';
    }
    session.reset();
  }

  std::unique_ptr<LauncherSession> session;
};

}  // namespace e2e
