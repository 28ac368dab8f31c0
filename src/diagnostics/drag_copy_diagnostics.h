#pragma once
// The optional trace of the spring-loaded drag's copy: when each step of the drag happens and
// where the copy, its host, the pointer and the program's windows are at that moment, with up to
// twelve PNG pictures of what the copy's host renders. Switched on by the user default
// "dragCopyDiagnostics", read once per run (off: every call returns after one cached test; no
// text is built, no closure called, no file or folder touched). Records are stamped with the
// media clock on the caller's thread and appended in order on one serial queue to
// DragCopyDiagnostics.log in the program's log folder, behind a header once per run. A record
// whose file cannot be opened is dropped; the next record tries again.

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace kit {
class Clock;
class DispatchQueue;
class Layer;
class MainQueue;
class PendingWrites;
class UserDefaults;
class Window;
struct WindowListEntry;
}  // namespace kit

class DragCopyDiagnostics {
 public:
  static inline const QString kSwitchKey = QStringLiteral("dragCopyDiagnostics");
  static inline const QString kFileName = QStringLiteral("DragCopyDiagnostics.log");
  static constexpr int kMaxSnapshots = 12;
  static constexpr int kMaxLayerDepth = 5;
  static constexpr int kMaxDumpLines = 400;

  struct Sources {
    // Null or empty: the backend in force at each use.
    kit::UserDefaults* defaults = nullptr;
    kit::Clock* clock = nullptr;
    kit::MainQueue* mainQueue = nullptr;
    QString folder;
    // The queue that writes (null: the caller's thread).
    kit::DispatchQueue* queue = nullptr;
    // Where the queued writes count as pending until done (null: the backend's).
    kit::PendingWrites* pendingWrites = nullptr;
  };

  // The lines of one dump after its title, composed when the dump is taken.
  using DumpLines = std::function<QStringList()>;

  static DragCopyDiagnostics& shared();
  explicit DragCopyDiagnostics(Sources sources);
  ~DragCopyDiagnostics();

  // The switch; read on first use from any thread, then kept for the run.
  bool isEnabled();
  // A line record; `message` is called only while the trace is on.
  void log(const std::function<QString()>& message);
  // A dump record: the first line carries the time, the others their own indentation.
  void logLines(const QStringList& lines);
  // Numbers a dump "#n label" and writes it; with follow-ups the same dump is taken again 0.05,
  // 0.3 and 1.0 s later on the main queue as "#n label +50 ms" and so on, under the same number.
  // Main thread.
  void logState(const QString& label, DumpLines lines, bool followUps);
  // Writes `text` to the log file, opening it (and writing the run's header) first when needed.
  void write(const QString& text);

  // "\n===== Tilefold <version> launched <date> | <system> | <model> =====\n".
  QString header() const;

  // One line per layer of the tree under `layer` down to depth 5, while the dump holds fewer
  // than 400 lines: indentation of 2 x (depth + 2), type, integral frame, hidden, opacity,
  // " contents" when it has any, and whether it has a mask.
  static void describeLayerTree(const kit::Layer& layer, int depth, QStringList& lines);
  // The drawn-pixel lines of a view's layer tree, rendered by the compositor at 1x ("cacheDisplay")
  // and at `backingScale` ("layer"), each picture saved as a snapshot. None for an empty bounds.
  QStringList renderCheck(const kit::Layer& layer, double backingScale);
  // An estimate of the drawn pixels: every second row and column whose alpha exceeds 8, times 4;
  // -1 for a picture without 8-bit alpha.
  static qint64 countDrawnPixels(const QImage& image);
  // Saves "DragCopy-NN-<kind>.png", at most twelve a run. Main thread.
  void saveSnapshot(const QImage& image, const QString& kind);

  // "#number type frame … parent #n|none screen … backing …"; "nil" without a window. `parent`:
  // the window it is shown over as a child, if any.
  static QString describeWindow(const kit::Window* window, const kit::Window* parent);
  // "  pointer (global, top left): …, mouseLocation …, buttons …".
  static QString pointerLine();
  // The heading and one line per window of this process that the desktop lists on screen, front
  // to back, each with its index in the whole list.
  static QStringList windowServerLines();
  static QString windowServerLine(int index, const kit::WindowListEntry& entry);

  static QString formatDouble(double value);
  static QString formatPoint(QPointF point);
  static QString formatOptionalPoint(const std::optional<QPointF>& point);
  static QString formatSize(QSizeF size);
  static QString formatRect(const QRectF& rect);
  static QString formatBool(bool value);

  // The log folder and file the trace writes to.
  QString folder() const;
  QString filePath() const;

 private:
  kit::UserDefaults& defaults() const;
  kit::Clock& clock() const;
  kit::MainQueue& mainQueue() const;
  QString stamp() const;
  void enqueue(QString text);
  void dump(const QString& title, const DumpLines& lines);

  Sources sources_;
  std::once_flag switchRead_;
  bool enabled_ = false;
  qint64 eventCounter_ = 0;
  int snapshotCounter_ = 0;
  // File state, touched only on the write queue.
  struct FileState;
  std::shared_ptr<FileState> file_;
};
