#pragma once
// The optional trace of the glass and blur backgrounds of the program's windows: when such a view
// enters a window, flips between light and dark, or the desktop's appearance changes, the trace
// writes the desktop's appearance and a description of the view (its window, content view, glass
// or blur, view and layer trees) to LauncherGlass.log in the program's log folder, and repeats the
// description after the given delays. Switched on by the user default "launcherGlassDiagnostics",
// read anew at every call. There is no platform glass view here: the glass a host shows is the
// program's own stand-in pane, which keeps no private state to list.
//
// Records are stamped on the caller's thread with the media clock and appended in order on one
// serial queue; the first write of a process to its file starts with a header line and replaces a
// file larger than 4,000,000 bytes. An entry that cannot be appended is dropped. Main thread only.

#include <QRectF>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QColor;

namespace kit {
class Application;
class Clock;
class DispatchQueue;
class Layer;
class MainQueue;
class PendingWrites;
class UserDefaults;
class View;
}  // namespace kit

// What a traced background view shows, as the views of the glass and blur backgrounds tell it.
class LauncherGlassTraceable {
 public:
  virtual ~LauncherGlassTraceable() = default;
  // The glass pane a glass host shows (null: none, or not a glass host).
  virtual kit::View* glassView() const { return nullptr; }
  struct Blur {
    int material = 0;
    int state = 0;
    int blending = 0;
  };
  // The blur's settings, for a blur view.
  virtual std::optional<Blur> blur() const { return std::nullopt; }
};

class LauncherGlassDiagnostics {
 public:
  static inline const QString kSwitchKey = QStringLiteral("launcherGlassDiagnostics");
  static inline const QString kFileName = QStringLiteral("LauncherGlass.log");
  static constexpr qint64 kMaxSizeAtStart = 4'000'000;

  struct Sources {
    // Null or empty: the backend in force at each use.
    kit::UserDefaults* defaults = nullptr;
    kit::Clock* clock = nullptr;
    kit::MainQueue* mainQueue = nullptr;
    kit::Application* application = nullptr;  // null: not active
    QString filePath;
    // The header's line after "=== " and the date: " Tilefold 1.0 (1), <system>".
    QString programAndSystem;
    kit::DispatchQueue* queue = nullptr;  // null: writes on the caller's thread
    // Where the queued writes count as pending until done (null: the backend's).
    kit::PendingWrites* pendingWrites = nullptr;
    std::function<bool()> prefersDark;
    // The launcher-style glass options as text (empty: none stored).
    std::function<QString()> glassOptions;
  };

  static LauncherGlassDiagnostics& shared();
  explicit LauncherGlassDiagnostics(Sources sources);
  ~LauncherGlassDiagnostics();

  bool isEnabled() const;
  void log(const QString& text);
  // Traces the view from now on: a change of the desktop's appearance dumps it again.
  void track(const std::shared_ptr<kit::View>& view);
  void logGlassState(const std::shared_ptr<kit::View>& view, const QString& reason, const std::vector<double>& delays);
  QString describeGlassState(const kit::View& view, const QString& reason) const;
  // The desktop's appearance changed.
  void themeChanged();

  // "Dark" when the desktop prefers dark, else "(Light)".
  QString systemStyle() const;
  QString effectiveAppearanceName() const;
  static void describeViewTree(const kit::View& view, int depth, QStringList& lines, const QString& appearance);
  static void describeLayerTree(const kit::Layer& layer, int depth, QStringList& lines);
  static QString describeColor(const QColor& color);

 private:
  kit::UserDefaults& defaults() const;
  kit::Clock& clock() const;
  QString filePath() const;
  QString programAndSystem() const;
  void write(const QString& stamped);
  QString stamp() const;

  Sources sources_;
  // The file the first write and the header last went to, touched only where the file is
  // written: the file is the backend's, looked up at each use, so a file of another backend gets
  // its own first write.
  std::shared_ptr<QString> firstWriteTo_;
  std::shared_ptr<QString> headerWrittenTo_;
  std::vector<std::weak_ptr<kit::View>> traced_;
  std::shared_ptr<void> appearanceObservation_;
};
