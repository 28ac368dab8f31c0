#pragma once
// The program's standard output, written a whole line at a time. Whoever reads it (a terminal, a
// pipe into another program, or a pipe nobody reads) must never stop or end the program: on the
// real machine lines leave from a thread of their own, and lines that cannot leave are dropped.

#include <QString>
#include <memory>
#include <thread>

namespace kit {

class StandardOutput {
 public:
  virtual ~StandardOutput() = default;
  // Any thread; the newline is added here.
  virtual void writeLine(const QString& line) = 0;
  // Waits at most `seconds` until every line written so far has gone out or was dropped; true
  // when so. For the last moments of a process that ends without unwinding.
  virtual bool waitUntilWritten(double seconds) = 0;
};

// Writes lines to a descriptor from its own thread, so that a slow reader or one that never reads
// holds up no caller. At most `capacityBytes` wait; a line that does not fit is dropped, and once
// the descriptor fails (the reader went away) every line is dropped. The descriptor itself is
// left as it is: it may be shared with the parent, which expects it to block.
class QueuedLineWriter final : public StandardOutput {
 public:
  explicit QueuedLineWriter(int fd, qsizetype capacityBytes = qsizetype(1) << 20);
  // Gives the waiting lines a moment to go out; a thread still held up by the descriptor is left
  // behind and ends with the process.
  ~QueuedLineWriter() override;
  QueuedLineWriter(const QueuedLineWriter&) = delete;
  QueuedLineWriter& operator=(const QueuedLineWriter&) = delete;

  void writeLine(const QString& line) override;
  bool waitUntilWritten(double seconds) override;
  qint64 droppedLines() const;

 private:
  struct State;
  static void run(const std::shared_ptr<State>& state);
  std::shared_ptr<State> state_;
  std::thread thread_;
};

// Writes through the C library's standard output on the caller's thread and returns when the line
// is out: for the test backend, whose tests read that stream right after a call.
class DirectLineWriter final : public StandardOutput {
 public:
  void writeLine(const QString& line) override;
  bool waitUntilWritten(double) override { return true; }
};

// A line on the standard output of the backend in force; without a backend it is dropped.
void printLine(const QString& line);

}  // namespace kit
