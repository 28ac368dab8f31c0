/*
 * Filters the dragged tiles down to bundles that exist on disk, gathers their file URLs into one
 * drag item and runs a copy drag from the source view.
 */
#include "dragdrop/dock_drag_out.h"

#include "kit/application.h"
#include "kit/event.h"
#include "kit/pasteboard_drag.h"
#include "kit/view.h"
#include "kit/window.h"

#include <QFileInfo>
#include <QUrl>

bool DockDragOut::canDragToDock(bool settingOn, std::optional<bool> dropMode, bool dragDropModeActive) {
  // An unset dropMode counts as a drag that did not start in that mode.
  if (!settingOn || dropMode.value_or(false)) return false;
  return !dragDropModeActive;
}

bool DockDragOut::begin(kit::View& source, const AppInfo& app, const QList<AppInfo>& others,
                        const std::function<void(const QString&)>& log) {
  kit::DragItem item;
  for (const AppInfo& each : QList<AppInfo>{app} + others) {
    if (each.isEmptyIcon || each.isFolderTile()) continue;
    if (!QFileInfo(each.path).isDir()) {
      if (log) log(QStringLiteral("Drag to Dock: no bundle at %1, nothing dragged").arg(each.path));
      continue;
    }
    item.fileURLs.append(QUrl::fromLocalFile(each.path));
    // The first bundle that exists and has an icon supplies the image, so the pressed app comes
    // before the others.
    if (item.image.isNull()) item.image = each.icon;
  }
  if (item.fileURLs.isEmpty()) return false;
  kit::Event event;
  if (const kit::Event* current = kit::application().currentEvent()) {
    // With no current event, a left-drag event at the mouse position stands in.
    event = *current;
  } else {
    event.type = kit::EventType::leftMouseDragged;
    event.window = source.window();
    event.locationOnScreen = kit::application().mouseLocation();
    if (event.window) event.locationInWindow = event.window->convertPointFromScreen(event.locationOnScreen);
  }
  kit::DragSession::run(source, item, event, kit::DragOperation::copy);
  return true;
}
