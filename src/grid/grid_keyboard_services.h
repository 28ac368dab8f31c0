#pragma once
// What the grid's search and keyboard layer reaches outside the grid, filled by the composition.

#include "catalogue/app_info.h"
#include "kit/event.h"
#include "kit/event_monitor.h"

#include <QList>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <optional>

namespace kit {
class Window;
}

// What the keyboard reaches outside the grid; an empty member gives the answer of a program
// without that part (nothing held back, no favourites, no drag, no selection).
struct GridKeyboardServices {
  // The shared time of the last arrow or Return key, on the kit clock's media time (empty: a
  // value of the grid's own).
  std::function<double()> lastNavigationKeyUptime;
  std::function<void(double)> setLastNavigationKeyUptime;
  // The favourites row: its applications resolved against the catalogue's, and whether it is
  // visible now.
  std::function<QList<AppInfo>(const QList<AppInfo>&)> favoritesRowApps;
  std::function<bool()> isFavoritesRowVisible;
  // Scrolls the folders bar to a folder's tab.
  std::function<void(const QUuid&)> revealFolderInBar;
  // Global input: cancels an icon drag under way (true when there was one).
  std::function<bool()> cancelIconDrag;
  // The launch hold of the shell, in seconds.
  std::function<void(double)> extendLaunchAnimationHold;
  // The multi-selection (no folder id: the main grid's scope).
  std::function<void()> clearMultiSelection;
  std::function<void(const QList<QUuid>&, const std::optional<QUuid>& folderId)> selectAllInList;
  std::function<void(const QUuid&, const std::optional<QUuid>& folderId)> beginListSelection;
  std::function<bool(int step, bool extend, const QList<QUuid>&)> extendListSelection;
  std::function<bool()> hasListSelection;
  // Drag-and-drop (jiggle) mode: `changed` hears each change of it with its new value; the
  // answer ends the subscription.
  std::function<std::function<void()>(std::function<void(bool)> changed)> observeJiggleMode;
  // Starts the shared page layout store (only its first start counts).
  std::function<void()> startPageStore;
  // Runs `action` when the launcher window first appears: at once when it already has or when
  // there is no window (empty: always at once).
  std::function<void(kit::Window* window, std::function<void()> action)> holdFirstAppearance;
  // Adds and removes the application-local key monitor (empty: the running application's).
  std::function<std::optional<kit::MonitorToken>(kit::EventMask, kit::LocalEventHandler)> addLocalMonitor;
  std::function<void(kit::MonitorToken)> removeMonitor;

  // The entries the composition leaves empty, by name (the monitor's pair is only for tests), and
  // those still waiting for their subsystems.
  QStringList unsetEntries() const;
  static const QStringList& waitingEntries();
};
