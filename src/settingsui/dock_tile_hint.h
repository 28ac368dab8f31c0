#pragma once
// The companion Dock tile row's state and hint: which of its buttons act in each state of the
// companion, and the hint's sentences with every occurrence of the visibility labels "Only menu
// bar" and "Hidden" in bold. Main thread only.

#include "settingsui/settings_control.h"

#include <QList>
#include <QString>

struct DockTileRowState {
  bool addEnabled;
  bool removeEnabled;
  bool revealEnabled;
  bool operator==(const DockTileRowState&) const = default;
};
DockTileRowState dockTileRowState(bool helperAvailable, bool isSettling, bool isInDock);

struct StyledText {
  QString text;
  QList<std::pair<int, int>> boldRanges;  // start, length
};
// The hint: the missing-helper text alone, else the explanation, the visibility sentence while the
// program keeps its own Dock icon, and the sentence about hiding the menu bar (the menu bar cannot
// be faded here, so the regular Dock icon may show for a moment).
StyledText dockTileHintText(bool helperAvailable, bool showsDockIcon);

// A wrapped text in the body font and the secondary colour with bold ranges.
class DockTileHintText : public SettingsControl {
 public:
  explicit DockTileHintText(StyledText text);
  const StyledText& styledText() const { return text_; }
  QSizeF sizeThatFits(double width) const override;
  void draw(QPainter& painter) override;
  kit::View* hitTest(QPointF) override { return nullptr; }

 private:
  StyledText text_;
};
