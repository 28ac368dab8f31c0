#pragma once
// The launch icon flight: when an application is launched from a tile, a copy of its icon grows
// to twice its size and fades out within 0.3 s, in a small click-through overlay window just
// above the launcher window, so it stays visible while the launcher fades and the application
// starts. The icon is rendered ahead when the tile is pressed; the flight finds the tile on
// screen through an invisible marker view that every launchable icon carries. Main thread only.

#include "catalogue/app_info.h"
#include "kit/view.h"

#include <QImage>
#include <QRectF>
#include <QString>
#include <optional>
#include <vector>

namespace kit {
class Window;
struct Event;
}  // namespace kit

// The invisible view over a launchable icon: draws nothing, takes no clicks, and carries the
// marker id ("TilefoldIcon-" or "TilefoldSearchIcon-" followed by the tile's UUID text).
class AppLaunchIconMarkerView : public kit::View {
 public:
  explicit AppLaunchIconMarkerView(const QString& markerId = {}) : markerId_(markerId) {}
  const QString& markerId() const { return markerId_; }
  void setMarkerId(const QString& markerId) {
    if (markerId_ != markerId) markerId_ = markerId;
  }
  kit::View* hitTest(QPointF) override { return nullptr; }

 private:
  QString markerId_;
};

namespace AppLaunchIconFlight {

inline const QString kGridMarkerPrefix = QStringLiteral("TilefoldIcon-");
inline const QString kSearchMarkerPrefix = QStringLiteral("TilefoldSearchIcon-");
QString gridMarkerId(const QUuid& id);

struct Prepared {
  QString markerID;
  double iconSize = 0;  // points
  QImage image;         // twice the icon size at the window's scale
  double side = 0;      // points, of the square overlay window
  double scale = 1;     // backing scale of the launcher window at rendering time
};

// Renders the snapshot and places the (still empty) overlay window over the tile.
std::optional<Prepared> prepare(const AppInfo& app, const QString& markerId, double iconSize, double cornerRadius);
// Plays the flight; true when it started. No marker id: "TilefoldIcon-" + the record's UUID.
bool start(const AppInfo& app, const std::optional<QString>& markerId, bool shadow, double iconSize,
           double cornerRadius);
// Removes the flight and the overlay window from the screen and forgets the snapshot.
void tearDown();

// Where the marked icon is on screen, when it lies in the window.
std::optional<QRectF> markerScreenFrame(const QString& markerId, kit::Window& window);
// Depth first, the view before its subviews; hidden views do not match but are searched.
AppLaunchIconMarkerView* findMarkerView(const QString& markerId, kit::View* root);

bool isFlying();
int generation();
const std::optional<Prepared>& prepared();
kit::Window* overlayWindow();
// The snapshot renders since the start of the run (reuse shows as no new render).
int renderCount();

// --- The curve
inline constexpr double kDuration = 0.3;
inline constexpr double kScaleDuration = 0.23;
inline constexpr int kSampleCount = 37;  // 120 per second over 0.3 s
struct Sample {
  double time;
  double scale;
  double opacity;
  double keyTime;
};
std::vector<Sample> samples();
// The media time the flight starts at: a left mouse-up being handled back-dates it to the
// event's time plus 8 ms, by at most 50 ms.
double startTime(double now, const kit::Event* currentEvent);

}  // namespace AppLaunchIconFlight
