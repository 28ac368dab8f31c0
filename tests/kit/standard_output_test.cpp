// The standard output writer: whole lines in order, and a reader that is slow, gone or never
// there costs lines, never a blocked caller or the process.

#include "kit/standard_output.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <fcntl.h>
#include <future>
#include <gtest/gtest.h>
#include <poll.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

struct Pipe {
  Pipe() {
    int fds[2];
    EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    read = fds[0];
    write = fds[1];
  }
  ~Pipe() {
    closeRead();
    if (write >= 0) ::close(write);
  }
  void closeRead() {
    if (read >= 0) ::close(read);
    read = -1;
  }
  // Everything in the pipe now, without waiting for more.
  QByteArray drain() {
    QByteArray out;
    char buffer[65536];
    pollfd p{read, POLLIN, 0};
    while (::poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
      const ssize_t n = ::read(read, buffer, sizeof buffer);
      if (n <= 0) break;
      out.append(buffer, n);
    }
    return out;
  }
  int read = -1;
  int write = -1;
};

QString lineOf(int writer, int n) { return QStringLiteral("writer %1 line %2 ").arg(writer).arg(n) + QString(40, QLatin1Char('x')); }

// Calls `work` on another thread; false when it has not returned within the deadline.
bool returnsInTime(const std::function<void()>& work, std::shared_future<void>* pending) {
  *pending = std::async(std::launch::async, work).share();
  return pending->wait_for(std::chrono::seconds(30)) == std::future_status::ready;
}

TEST(StandardOutputTest, LinesFromSeveralThreadsArriveWholeAndInTheirOrder) {
  Pipe pipe;
  QByteArray received;
  {
    kit::QueuedLineWriter writer(pipe.write);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&writer, t] {
        for (int n = 0; n < 500; ++n) writer.writeLine(lineOf(t, n));
      });
    }
    for (auto& thread : threads) thread.join();
    // The pipe holds less than is written: the reader keeps up while the writer waits.
    while (!writer.waitUntilWritten(0.01)) received += pipe.drain();
    EXPECT_EQ(writer.droppedLines(), 0);
  }
  received += pipe.drain();
  const QStringList lines = QString::fromUtf8(received).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 2000);
  std::vector<int> next(4, 0);
  for (const QString& line : lines) {
    const int t = line.section(QLatin1Char(' '), 1, 1).toInt();
    ASSERT_EQ(line, lineOf(t, next[t])) << "a line was cut, mixed or out of order";
    ++next[t];
  }
}

TEST(StandardOutputTest, APipeNobodyReadsDropsLinesInsteadOfBlocking) {
  Pipe pipe;
  std::shared_future<void> writing;
  std::optional<kit::QueuedLineWriter> writer(std::in_place, pipe.write, 64 * 1024);
  // Far more than the pipe and the queue hold together.
  const bool returned = returnsInTime(
      [&] {
        for (int n = 0; n < 20000; ++n) writer->writeLine(lineOf(0, n));
      },
      &writing);
  if (!returned) {
    pipe.closeRead();  // lets the writer go, so that the test ends
    writing.wait();
  }
  ASSERT_TRUE(returned) << "writing a line waited for the reader";
  EXPECT_GT(writer->droppedLines(), 0);

  // What does come out is whole lines, in order, and the writer catches up once read.
  QByteArray received;
  while (!writer->waitUntilWritten(0.01)) received += pipe.drain();
  received += pipe.drain();
  const QStringList lines = QString::fromUtf8(received).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  ASSERT_FALSE(lines.isEmpty());
  int previous = -1;
  for (const QString& line : lines) {
    const int n = line.section(QLatin1Char(' '), 3, 3).toInt();
    ASSERT_EQ(line, lineOf(0, n));
    ASSERT_GT(n, previous);
    previous = n;
  }
  EXPECT_TRUE(received.endsWith('\n'));
  writer.reset();
}

TEST(StandardOutputTest, AReaderThatWentAwayCostsTheLinesNotTheProcess) {
  Pipe pipe;
  pipe.closeRead();
  kit::QueuedLineWriter writer(pipe.write);
  for (int n = 0; n < 100; ++n) writer.writeLine(lineOf(0, n));
  // Without SIGPIPE set aside the first write would have ended the test process.
  EXPECT_TRUE(writer.waitUntilWritten(30));
  EXPECT_EQ(writer.droppedLines(), 100);
  writer.writeLine(QStringLiteral("after the reader left"));
  EXPECT_EQ(writer.droppedLines(), 101);
}

TEST(StandardOutputTest, EndingWhileTheReaderHoldsTheLinesUpDoesNotHang) {
  Pipe pipe;
  std::shared_future<void> ending;
  const bool returned = returnsInTime(
      [&] {
        kit::QueuedLineWriter writer(pipe.write, 64 * 1024);
        for (int n = 0; n < 20000; ++n) writer.writeLine(lineOf(0, n));
      },
      &ending);
  // The writer's thread, left behind in its write, ends once the reader goes.
  pipe.closeRead();
  ending.wait();
  EXPECT_TRUE(returned) << "ending the writer waited for the reader";
}

}  // namespace
