#pragma once
// Where a person finds things on the suite's 1920x1080 screen with the program's default settings
// (the full-screen grid of 7 columns and 5 rows, folders opening in the middle). These are looked
// up once from pictures of the screen; each case checks that its click landed (the program's
// output, the screen), so a change of layout fails as a missed click, not as a wrong result.

#include <QPoint>
#include <QRect>

namespace e2e::places {

// The centre of the icon in a cell of the main grid.
inline QPoint mainGridTile(int column, int row) {
  return QPoint(272 + column * 229.2, 182 + row * 151.6);
}

// The inner part of an icon of the main grid: opaque, so the same icon looks the same in any cell.
inline QRect mainGridIcon(int column, int row) {
  const QPoint c = mainGridTile(column, row);
  return QRect(c.x() - 30, c.y() - 30, 60, 60);
}

// An open folder of one row (up to 7 applications): its first tile and its title.
inline QPoint smallFolderFirstTile() { return QPoint(447, 523); }
inline QPoint smallFolderTitle() { return QPoint(960, 364); }

// An open folder of five rows: the box that shows its page.
inline QRect largeFolderBox() { return QRect(350, 165, 1220, 750); }

// The onboarding window's buttons, from its frame.
inline QPoint onboardingNext(QRect window) { return QPoint(window.right() - 77, window.bottom() - 55); }
inline QPoint onboardingLater(QRect window) { return QPoint(window.left() + 640, window.top() + 434); }

}  // namespace e2e::places
