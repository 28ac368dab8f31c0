/*
 * Decides which buttons of the Dock tile row act, composes the hint and draws it.
 * dockTileHintText() joins localized sentences and records bold stretches as start and length
 * pairs; DockTileHintText keeps that result and turns the pairs into QTextLayout formats.
 * Measuring and drawing each build a fresh layout from the same text, font and formats, so both
 * wrap alike at the same width.
 */
#include "settingsui/dock_tile_hint.h"

#include "dock/dock_tile_shortcut_controller.h"
#include "kit/localized.h"
#include "settings/settings_options.h"

#include <QPainter>
#include <QTextLayout>

namespace {

QString tr(const char* key, const char* comment) { return kit::localized("TriggersSection", key, comment); }

QList<QTextLayout::FormatRange> formats(const StyledText& text) {
  QList<QTextLayout::FormatRange> out;
  for (const auto& [start, length] : text.boldRanges) {
    QTextLayout::FormatRange range;
    range.start = start;
    range.length = length;
    range.format.setFontWeight(QFont::Bold);
    out.append(range);
  }
  return out;
}

// Lays the text out at `width`; returns its height.
double layOut(QTextLayout& layout, double width) {
  layout.beginLayout();
  double y = 0;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    line.setPosition(QPointF(0, y));
    y += line.height();
  }
  layout.endLayout();
  return y;
}

}  // namespace

// A missing helper disables all three buttons whatever the other flags say, and while settling
// only reveal acts. Otherwise add and remove are opposites: isInDock = true gives {false, true,
// true}.
DockTileRowState dockTileRowState(bool helperAvailable, bool isSettling, bool isInDock) {
  if (!helperAvailable) return {false, false, false};
  if (isSettling) return {false, false, true};
  return {!isInDock, isInDock, true};
}

StyledText dockTileHintText(bool helperAvailable, bool showsDockIcon) {
  if (!helperAvailable) {
    return {DockTileShortcutController::missingHelperText(), {}};
  }
  QStringList parts{tr("Launchpad style Dock icon hint", "Explanation of the Launchpad-style Dock tile")};
  if (showsDockIcon) {
    parts << tr("Launchpad style Dock icon visibility hint", "Hint that Only menu bar or Hidden works best");
  }
  parts << tr("Launchpad style Dock icon hide menu bar hint",
              "Hint about Hide the menu bar briefly showing the regular Dock icon");
  StyledText styled{parts.join(QLatin1Char(' ')), {}};
  for (const QString& term : {displayName(TilefoldVisibility::menuBarOnly), displayName(TilefoldVisibility::hidden)}) {
    // An empty term would match without moving the search forward, so the loop below would never
    // end.
    if (term.isEmpty()) continue;
    // Each search resumes behind the last match: a 6-character term found at 10 is looked for
    // again from 16.
    for (int at = styled.text.indexOf(term); at >= 0; at = styled.text.indexOf(term, at + term.size())) {
      styled.boldRanges.append({at, static_cast<int>(term.size())});
    }
  }
  return styled;
}

DockTileHintText::DockTileHintText(StyledText text) : text_(std::move(text)) {}

QSizeF DockTileHintText::sizeThatFits(double width) const {
  QTextLayout layout(text_.text, kit::ControlStyle::body());
  layout.setFormats(formats(text_));
  return QSizeF(width, std::ceil(layOut(layout, width)));
}

void DockTileHintText::draw(QPainter& painter) {
  QTextLayout layout(text_.text, kit::ControlStyle::body());
  layout.setFormats(formats(text_));
  layOut(layout, bounds().width());
  painter.setPen(style().secondaryLabel());
  layout.draw(&painter, QPointF(0, 0));
}
