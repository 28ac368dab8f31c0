#pragma once
// What the folders bar and the favourites row reach in subsystems built after them: the poof of
// the window backgrounds. The composition root fills each entry when its subsystem exists; until
// then the row removes its tiles without the poof.

#include <QPointF>
#include <QStringList>
#include <functional>

namespace kit {
class Window;
}

struct BarsSeams {
  // The five-frame poof centred on a screen point, `size` points square, at the window's level.
  std::function<void(kit::Window&, QPointF screenPoint, double size)> playPoofEffect;

  static BarsSeams& shared();
  // The entries still waiting for their subsystems, and those not filled, by name.
  static const QStringList& waitingEntries();
  QStringList unsetEntries() const;
};
