#pragma once
// Reads where the pointer is from one thread other than the main one, without the main thread's
// help: on X11 through an X connection of the reader's own, opened by its first read on the
// reading thread. Elsewhere the platform reads the pointer on the main thread only (as Qt's
// cursor position does), and no reader is made.

#include <QPointF>
#include <memory>
#include <optional>

namespace kit {

class PointerReader {
 public:
  // Null where the pointer can be read on the main thread only. Main thread.
  static std::unique_ptr<PointerReader> create();
  virtual ~PointerReader() = default;

  // The pointer in global top-left coordinates (points); none when it cannot be read. One
  // thread at a time.
  virtual std::optional<QPointF> read() = 0;
};

}  // namespace kit
