#pragma once
// Runs programs with argument lists (never shell strings).

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

namespace kit {

struct CommandOptions {
  double timeoutSeconds = -1;  // below zero: no limit
  QString workingDirectory;
  QByteArray standardInput;
};

struct CommandResult {
  bool started = false;
  QString errorString;  // why it did not start, or how it failed
  int exitCode = -1;
  bool crashed = false;
  bool timedOut = false;  // stopped by the runner at the time limit
  QByteArray standardOutput;
  QByteArray standardError;

  bool succeeded() const { return started && !crashed && !timedOut && exitCode == 0; }
};

class CommandRunner {
 public:
  virtual ~CommandRunner() = default;
  // Runs `program` to its end (or to the time limit, when it is terminated), draining both
  // output pipes while it runs so a chatty program never blocks. Blocks the calling thread.
  virtual CommandResult run(const QString& program, const QStringList& arguments,
                            const CommandOptions& options = {}) = 0;
  // Starts `program` on its own; false when it could not be started.
  virtual bool startDetached(const QString& program, const QStringList& arguments,
                             const QString& workingDirectory = {}, qint64* pid = nullptr) = 0;
};

// Runs real processes.
class ProcessCommandRunner final : public CommandRunner {
 public:
  CommandResult run(const QString& program, const QStringList& arguments, const CommandOptions& options) override;
  bool startDetached(const QString& program, const QStringList& arguments, const QString& workingDirectory,
                     qint64* pid) override;
};

// Answers from a script and records every request; for tests.
class RecordingCommandRunner final : public CommandRunner {
 public:
  struct Call {
    QString program;
    QStringList arguments;
    bool detached = false;
  };
  using Handler = std::function<CommandResult(const QString& program, const QStringList& arguments)>;

  void setHandler(Handler handler) { handler_ = std::move(handler); }
  const QList<Call>& calls() const { return calls_; }

  CommandResult run(const QString& program, const QStringList& arguments, const CommandOptions& options) override;
  bool startDetached(const QString& program, const QStringList& arguments, const QString& workingDirectory,
                     qint64* pid) override;

 private:
  Handler handler_;
  QList<Call> calls_;
};

}  // namespace kit
