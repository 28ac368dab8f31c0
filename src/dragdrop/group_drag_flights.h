#pragma once
// The flying icons of a group drag: the other selected tiles fly from their cells to the lifted
// icon and gather behind it (two stay as tilted cards, the rest shrink away), and at the drop
// they fly to where they land or fade where they are. The poses are pure functions of a flight
// and the time since its phase began, so a view can draw any frame without animation state.
// Delayed steps carry the session number and do nothing once it moved on. Main thread only.

#include "catalogue/app_info.h"
#include "grid/tile_badges.h"

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QSet>
#include <QString>
#include <QUuid>
#include <functional>
#include <optional>

class GroupDragFlights : public QObject {
  Q_OBJECT

 public:
  enum class Phase { start, gather, release };
  enum class CopyGlide { grid, springCopy };

  struct Pose {
    QPointF offset;
    double scale = 1;
    double angle = 0;  // degrees
    double opacity = 1;
    double labelOpacity = 0;
    friend bool operator==(const Pose&, const Pose&) = default;
  };

  struct LabelStyle {
    double fontSize = 0;
    double cellWidth = 0;
    double spacing = 0;
    double opacity = 1;
    friend bool operator==(const LabelStyle&, const LabelStyle&) = default;
  };

  struct Flight {
    QUuid id;
    QString key;
    QImage icon;  // a folder tile's background for a folder
    QString name;
    std::optional<UpdateIndicatorKind> dotKind;
    std::optional<QList<AppInfo>> folderPreview;
    std::optional<int> stackIndex;     // 0 or 1: a visible card of the stack
    std::optional<QPointF> gatherFrom{};  // none: starts in the stack
    std::optional<QPointF> releaseTo{};   // none: fades where it is
    std::optional<Pose> releaseFrom{};    // none: its stack pose
    friend bool operator==(const Flight& a, const Flight& b) {
      return a.id == b.id && a.key == b.key && a.icon.cacheKey() == b.icon.cacheKey() && a.name == b.name &&
             a.dotKind == b.dotKind && a.folderPreview == b.folderPreview && a.stackIndex == b.stackIndex &&
             a.gatherFrom == b.gatherFrom && a.releaseTo == b.releaseTo && a.releaseFrom == b.releaseFrom;
    }
  };

  // The two visible cards of the stack.
  struct StackSlot {
    double angle;
    QPointF offset;  // in icon sizes
    double trailingFactor;
  };
  static StackSlot stackSlot(int index);

  // Spring curves (target 1, starting at 0 with `velocity` per second).
  static double springValue(double t, double response, double dampingRatio, double velocity);
  static double gatherSpring(double t, double velocity) { return springValue(t, 0.36, 0.88, velocity); }
  static double releaseSpring(double t, double velocity) { return springValue(t, 0.32, 0.9, velocity); }

  GroupDragFlights();
  static GroupDragFlights& shared();

  // Published.
  const QList<Flight>& flights() const { return flights_; }
  void setFlights(const QList<Flight>& flights);
  const std::optional<LabelStyle>& labelStyle() const { return labelStyle_; }
  void setLabelStyle(const std::optional<LabelStyle>& style);
  Phase phase() const { return phase_; }
  void setPhase(Phase phase);
  double phaseStart() const { return phaseStart_; }  // media time
  void setPhaseStart(double mediaTime);
  bool isRunning() const { return isRunning_; }
  void setRunning(bool running);
  bool stackFollows() const { return stackFollows_; }
  void setStackFollows(bool follows);

  // Stored.
  std::optional<QUuid> anchorId;
  double iconSize = 64;
  int columns = 7;
  double columnStride = 0;
  double rowStride = 0;
  int session = 0;
  bool isClockSynced = false;
  QPointF releaseCopyDisplacement;
  CopyGlide copyGlide = CopyGlide::grid;

  void beginSession();
  void keepFlights(const QSet<QUuid>& ids);
  bool isAnchor(const QUuid& id) const;
  QPointF cellOffset(int from, int to) const;
  // Runs `step` after `delay` seconds if this model is still there and its session is `number`.
  void schedule(int number, double delay, std::function<void()> step);
  // The watchdog: stops a gather that no view came to show.
  void markClockSynced();
  // The flights view came on screen: the gather's clock starts now.
  void syncClock();
  // Starts the gather of `flights` (the protocol of the drag code, in one place).
  void startGather(const QList<Flight>& flights, const QUuid& anchor, const std::optional<LabelStyle>& style);

  // Starts the release of the stack at a drop: each flight flies to `landingOffset` of its key
  // (none: it fades where it is) from the pose it shows now, while the lifted copy, `displacement`
  // away from its landing cell, eases into it. The release ends on its own after 0.39 s.
  void startRelease(const std::function<std::optional<QPointF>(const QString& key)>& landingOffset,
                    QPointF displacement, CopyGlide glide);

  // Seconds into the phase for a frame at `mediaTime`; +infinity while the timeline is paused.
  double elapsedTime(double mediaTime) const;
  Pose pose(const Flight& flight, double t, QPointF copyOffset, double size) const;
  Pose releasePose(const Flight& flight, double t, QPointF displacement, double size) const;
  // The pose of the stack a flight gathers to (without the copy offset).
  static Pose stackPose(const Flight& flight, double size);

 signals:
  void changed();

 private:
  QList<Flight> flights_;
  std::optional<LabelStyle> labelStyle_;
  Phase phase_ = Phase::start;
  double phaseStart_ = 0;
  bool isRunning_ = false;
  bool stackFollows_ = false;
};
