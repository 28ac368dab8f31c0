#pragma once
// Draws the flying icons of a group drag from the shared flights model, frame by frame: each
// icon is a card (its icon, or a folder's background with its preview apps in the classic
// mini-grid) darkened and shadowed as it joins the stack, with its name under it. A display link
// runs only while the model's timeline runs; a paused timeline shows every icon's end pose once.
// The view takes no clicks and syncs the gather's clock when it comes on screen. Main thread only.

#include "dragdrop/group_drag_flights.h"
#include "kit/view.h"

#include <QImage>
#include <QMetaObject>
#include <map>
#include <memory>

namespace kit {
class DisplayLink;
}

// One flying icon: its card, darkening, shadow and name; the pose is set directly each frame.
class GroupDragFlightIcon : public kit::View {
 public:
  GroupDragFlightIcon(const GroupDragFlights::Flight& flight, double iconSize,
                      const std::optional<GroupDragFlights::LabelStyle>& labelStyle, bool showsShadow);

  // Whether this icon still draws `flight` at these settings (else it is made anew).
  bool draws(const GroupDragFlights::Flight& flight, double iconSize,
             const std::optional<GroupDragFlights::LabelStyle>& labelStyle) const;
  void setPose(const GroupDragFlights::Pose& pose, double stackLook, bool isReleased);

  // The white level the icon is multiplied by: 1 once released, else from 0.476 (no stack look)
  // to 1.
  static double tintLevel(double stackLook, bool isReleased);
  // The card's picture at `pixelsPerPoint`.
  static QImage cardImage(const GroupDragFlights::Flight& flight, double iconSize, double pixelsPerPoint);

  View* hitTest(QPointF) override { return nullptr; }

 private:
  GroupDragFlights::Flight flight_;
  double iconSize_;
  std::optional<GroupDragFlights::LabelStyle> labelStyle_;
  kit::LayerPtr card_, darkening_, label_;
  QImage plainCard_, darkCard_;  // an icon without a slot: its two looks
};

class GroupDragFlightsView : public kit::View {
 public:
  explicit GroupDragFlightsView(GroupDragFlights& model);
  ~GroupDragFlightsView() override;

  // Where the lifted copy is, relative to the view's centre; the stack's lag behind it.
  void setCopyOffset(QPointF offset);
  void setTrailing(QPointF trailing);

  // How much a flight's icon looks like a card of the stack at `t` seconds into the phase.
  static double stackLook(const GroupDragFlights& model, const GroupDragFlights::Flight& flight, double t);
  // Draws the frame at media time `time`.
  void drawFrame(double time);
  bool isTicking() const;
  // The icons bottom to top.
  std::vector<GroupDragFlightIcon*> icons() const;

  View* hitTest(QPointF) override { return nullptr; }
  void layout() override;
  void update() override;
  void viewDidMoveToWindow() override;

 private:
  void syncTicking();

  GroupDragFlights& model_;
  QPointF copyOffset_, trailing_;
  std::shared_ptr<kit::View> stack_;
  std::map<QUuid, std::shared_ptr<GroupDragFlightIcon>> icons_;
  std::vector<QUuid> order_;  // bottom to top
  std::unique_ptr<kit::DisplayLink> link_;
  QMetaObject::Connection connection_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
