/*
 * Starts a program in a process group of its own and keeps track of how it ended. A successful
 * start records the pid and clears the former status; after that, running(), exitStatus() and
 * waitForExit() all learn of the end through reap(), which asks waitpid and stores the result
 * once. Waiting is polling, and stopping signals the whole group through the negated pid.
 */
#include "e2e/harness/child_process.h"

#include "e2e/harness/deadline.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace e2e {

QString ExitStatus::describe() const {
  if (signalled) return QStringLiteral("killed by signal %1 (%2)").arg(code).arg(QString::fromLocal8Bit(strsignal(code)));
  return QStringLiteral("exited with status %1").arg(code);
}

ChildProcess::~ChildProcess() { stop(std::chrono::milliseconds(1000)); }

bool ChildProcess::start(const Options& options, QString* error) {
  std::vector<QByteArray> argumentBytes, environmentBytes;
  // The byte arrays own the text that argv and envp point into, so they are filled before any
  // pointer is taken and live until posix_spawn has returned.
  for (const QString& a : options.arguments) argumentBytes.push_back(a.toLocal8Bit());
  for (const QString& e : options.environment) environmentBytes.push_back(e.toLocal8Bit());
  std::vector<char*> argv, envp;
  for (QByteArray& a : argumentBytes) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (QByteArray& e : environmentBytes) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const QByteArray output = options.outputPath.isEmpty() ? QByteArray("/dev/null") : options.outputPath.toLocal8Bit();
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.constData(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  // The actions run in the order added: standard output is already on the log here, so standard
  // error shares that open file.
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  // A descriptor meant for the child is passed under its own number (dup2 onto itself clears
  // close-on-exec).
  if (options.keepOpenDescriptor >= 0) {
    posix_spawn_file_actions_adddup2(&actions, options.keepOpenDescriptor, options.keepOpenDescriptor);
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // A group of its own, so that whatever it starts ends with it.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  posix_spawnattr_setpgroup(&attributes, 0);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  // A signal ignored by the parent stays ignored across exec, so these go back to their defaults;
  // with the empty mask, SIGTERM from stop() is neither ignored nor blocked at the start.
  for (int s : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD}) sigaddset(&defaults, s);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);

  pid_t pid = -1;
  // posix_spawn does not search PATH, so the first argument has to be a path. It returns the error
  // number itself, hence strerror(result) and not errno.
  const int result = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (result != 0) {
    if (error) *error = QStringLiteral("cannot start %1: %2").arg(options.arguments.value(0), QString::fromLocal8Bit(strerror(result)));
    return false;
  }
  pid_ = pid;
  status_.reset();
  return true;
}

// Without blocking, waitpid gives 0 while the child runs, and status_ stays empty. A failed wait
// is stored as status -1, since waiters would otherwise poll until their deadline.
void ChildProcess::reap(bool block) {
  if (pid_ <= 0 || status_) return;
  int raw = 0;
  pid_t r;
  do {
    r = waitpid(pid_, &raw, block ? 0 : WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r == pid_) {
    if (WIFSIGNALED(raw)) status_ = ExitStatus{true, WTERMSIG(raw)};
    else status_ = ExitStatus{false, WEXITSTATUS(raw)};
  } else if (r < 0) {
    status_ = ExitStatus{false, -1};
  }
}

bool ChildProcess::running() {
  reap(false);
  return pid_ > 0 && !status_;
}

std::optional<ExitStatus> ChildProcess::exitStatus() {
  reap(false);
  return status_;
}

// Each poll of running() also reaps, so status_ is filled when the wait succeeds; after a timeout
// it is empty and the process runs on.
std::optional<ExitStatus> ChildProcess::waitForExit(std::chrono::milliseconds deadline) {
  waitUntil([&] { return !running(); }, deadline);
  return status_;
}

void ChildProcess::stop(std::chrono::milliseconds grace) {
  if (pid_ <= 0) return;
  if (running()) {
    kill(-pid_, SIGTERM);
    if (!waitUntil([&] { return !running(); }, grace)) {
      kill(-pid_, SIGKILL);
      reap(true);
    }
  }
  // Whatever the process started and left behind in its group goes too.
  kill(-pid_, SIGKILL);
}

// Names are compared whole, up to the first '='. With HOME=/x in `set`, the inherited HOME entry
// is left out and HOME=/x comes at the end, so no name appears both inherited and set.
QStringList environmentWith(const QStringList& set, const QStringList& drop) {
  QStringList names;
  for (const QString& s : set) names << s.section(QLatin1Char('='), 0, 0);
  names << drop;
  QStringList out;
  for (char** e = environ; *e; ++e) {
    const QString entry = QString::fromLocal8Bit(*e);
    if (!names.contains(entry.section(QLatin1Char('='), 0, 0))) out << entry;
  }
  return out + set;
}

}  // namespace e2e
