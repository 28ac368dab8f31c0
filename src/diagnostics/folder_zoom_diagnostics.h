#pragma once
// The optional trace of the layered folder zoom: what each open and close found and built, the
// layers over the folder tile when a close lands, and the folder box's glass. Switched on by the
// user default "folderZoomDiagnostics" (read anew at every call; off: nothing is built or
// written). Entries are stamped on the caller's thread with the media clock and appended in order
// on one serial queue to FolderZoom.log in the program's log folder; the first entry of a run
// that reaches the file carries a header line. File failures are never reported: an entry that
// cannot be appended is dropped, the file is never replaced.

#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace kit {
class Clock;
class DispatchQueue;
class Layer;
class PendingWrites;
class UserDefaults;
}  // namespace kit

class FolderZoomDiagnostics {
 public:
  static inline const QString kSwitchKey = QStringLiteral("folderZoomDiagnostics");
  static inline const QString kFileName = QStringLiteral("FolderZoom.log");

  struct Sources {
    // Null or empty: the backend in force at each use.
    kit::UserDefaults* defaults = nullptr;
    kit::Clock* clock = nullptr;
    QString filePath;
    // The header's line after "=== " and the date: " Tilefold 1.0 (1), <system>".
    QString programAndSystem;
    // The queue that writes (null: the caller's thread).
    kit::DispatchQueue* queue = nullptr;
    // Where the queued writes count as pending until done (null: the backend's).
    kit::PendingWrites* pendingWrites = nullptr;
  };

  // The trace of the program, in the backend's log folder.
  static FolderZoomDiagnostics& shared();
  explicit FolderZoomDiagnostics(Sources sources);
  ~FolderZoomDiagnostics();

  bool isEnabled() const;
  void log(const QString& message);
  // "close swap, tile layers:" with one indented line per layer.
  void logCloseSwap(const QStringList& lines);
  // The folder box's glass: its material, its frame in the window, the window's other glass
  // views and the lines of its layer tree.
  void logFolderGlass(const QString& materialName, const QRectF& frameInWindow, const QStringList& otherGlassViews,
                      const QStringList& layerLines);

  // "(x,y wxh)" with one decimal.
  static QString formatRect(const QRectF& rect);
  // "(x,y)" with one decimal.
  static QString formatPoint(QPointF point);
  // As "%.<decimals>f" writes it.
  static QString formatFixed(double value, int decimals);
  // The name of the glass material at `index` of the settings' material order.
  static QString glassMaterialName(int index);
  // The type of the layer's view (of the layer when it has none), cut to 48 characters.
  static QString layerTypeName(const kit::Layer& layer);
  // One line per layer of the tree under `layer`, its rectangle in `root`'s space, while `lines`
  // holds fewer than `limit`.
  static void describeLayerTree(const kit::Layer& layer, const kit::Layer& root, int depth, int maxDepth,
                                QStringList& lines, int limit);
  // The layers of about an icon's size (0.7 to 1.4 times `iconSize` both ways), at most 40.
  static void traceIconLayers(const kit::Layer& layer, int depth, QStringList& lines, const kit::Layer& root,
                              double iconSize);
  // The layers lying inside `region` (host coordinates: the content layer's moved by
  // -`hostOrigin`), with their model and shown opacity and whether the zoom animates them.
  static void traceGridLayers(const kit::Layer& layer, int depth, const kit::Layer& content, const QRectF& region,
                              QPointF hostOrigin, const std::function<bool(const kit::Layer&)>& isGridLayer,
                              QStringList& lines);

 private:
  kit::UserDefaults& defaults() const;
  kit::Clock& clock() const;
  QString filePath() const;
  QString programAndSystem() const;
  void appendToFile(const QString& entry);

  Sources sources_;
  // The file the header last went to, touched only where the file is written: the file is the
  // backend's, looked up at each use, so a file of another backend starts with its own header.
  std::shared_ptr<QString> headerWrittenTo_;
};
