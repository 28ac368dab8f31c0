#pragma once
// A section of the settings with a header that folds its content away. Collapsed, the header
// shows the section's symbol, its title in the headline font and a chevron pointing right, on a
// rounded fill; expanded, a separator line above, the title large and secondary, the chevron
// pointing down, and the content below in a stack (spacing 12). A click anywhere on the header
// flips `isCollapsed` (animated, 0.25 s). Under an animation the content fades in as the section
// opens and fades out as it closes, its rows emptied once it has gone. Main thread only.

#include "settingsui/settings_control.h"

class CollapsibleSettingsSection : public SettingsControl {
 public:
  CollapsibleSettingsSection(QString title, QString icon, Binding<bool> isCollapsed, double extraTopPadding,
                             double extraBottomPadding, QColor headerFill, double headerInnerPadding);

  // The stack the caller fills with the section's rows.
  SettingsStack& content() const { return *content_; }
  bool isCollapsed() const { return isCollapsed_(); }
  void toggleCollapsed();
  // The header's clickable rectangle and the chevron's rotation (0 collapsed, 90° expanded).
  QRectF headerRect() const;
  double chevronRotation() const { return isCollapsed() ? 0 : 90; }
  bool showsSeparator() const { return !isCollapsed(); }
  // The content still fades out after the section was closed.
  bool isContentLeaving() const { return contentLeaving_; }

  // The bound value changed elsewhere.
  void update() override;
  QSizeF sizeThatFits(double width) const override;
  void layout() override;
  bool mouseDown(const kit::Event& event) override;
  bool mouseUp(const kit::Event& event) override;

 private:
  class Header;
  friend class Header;
  double headerHeight() const;
  // Shows or hides the content, fading it under an animation.
  void fadeContent(bool out);
  void drawHeader(QPainter& painter, double width) const;

  QString title_;
  QString icon_;
  Binding<bool> isCollapsed_;
  double extraTop_;
  double extraBottom_;
  QColor headerFill_;
  double innerPadding_;
  std::shared_ptr<SettingsStack> content_;
  // The header is drawn by a view of its own, as high as the header: the section's own layer
  // would be as high as its open content.
  kit::ViewPtr header_;
  bool iconShows_;  // a symbol nothing draws leaves no gap before the title
  bool pressedInHeader_ = false;
  bool shownCollapsed_;
  bool contentLeaving_ = false;
  int fadeGeneration_ = 0;
};
