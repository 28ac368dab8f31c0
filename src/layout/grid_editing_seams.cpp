/*
 * Gives the editing seams their defaults: the window test that `isMainWindow` starts out with, and
 * a timed departure for when `departThenPerform` is not filled in.
 */
#include "layout/grid_editing_seams.h"

#include "kit/backend.h"
#include "kit/window.h"

#include <memory>

QStringList favoritesUndoSignatureLines(const QList<FavoriteSlot>& rowSlots) {
  QStringList lines{QStringLiteral("favorites")};
  for (const FavoriteSlot& slot : rowSlots) {
    lines.append(slot.key + QLatin1Char('|') + (slot.isPinned ? QStringLiteral("true") : QStringLiteral("false")));
  }
  return lines;
}

bool isLauncherMainWindow(const kit::Window& window) {
  const bool named = window.identifier() == QLatin1String("TilefoldMainWindow") ||
                     window.title() == QLatin1String("Tilefold");
  const bool level = window.level() == kit::WindowLevel::normal || window.level() == kit::WindowLevel::floating;
  return named && level;
}

void AppManager::EditingSeams::depart(const QSet<QUuid>& ids, std::function<void()> pageSwitch,
                                      std::function<void()> work) const {
  if (departThenPerform) {
    departThenPerform(ids, std::move(pageSwitch), std::move(work));
    return;
  }
  // `depart` returns before either callback runs, so the closures own them; the work comes no
  // sooner than 0.62 s after the call, and `ids` goes unused on this path.
  kit::mainQueue().after(0.12, [pageSwitch = std::move(pageSwitch), work = std::move(work)] {
    if (pageSwitch) pageSwitch();
    kit::mainQueue().after(0.5, [work] {
      if (work) work();
    });
  });
}

AppManager::EditingSeams& AppManager::editingSeams() {
  // Created on first request, so a subsystem can fill in its seam without any earlier set-up.
  if (!editingSeams_) editingSeams_ = std::make_shared<EditingSeams>();
  return *editingSeams_;
}
