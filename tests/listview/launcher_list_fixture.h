#pragma once
// A launcher-style list over a test catalogue and settings on the test backend, in a window, with
// a multi-selection the test sets by hand and a Dock-drag controller of its own for the rows'
// drags out of the window.

#include "catalogue/app_manager.h"
#include "dock/dock_drag_controller.h"
#include "dock/favorites_row_drop_target.h"
#include "dock/launcher_list_drag.h"
#include "kit/test_backend.h"
#include "kit/window.h"
#include "kit/window_server_testing.h"
#include "layout/layout_test_support.h"
#include "listview/launcher_app_list.h"
#include "listview/launcher_list_menu_target.h"
#include "listview/launcher_list_selection.h"
#include "settings/settings_manager.h"

#include <gtest/gtest.h>

class LauncherListFixture : public layout_test::CatalogueFixture {
 protected:
  LauncherListFixture()
      : settings(backend.standardUserDefaults()), menuTarget(backend.notificationCenter()) {
    selection.selectedIds = [this] { return selected; };
    selection.scope = [this] { return scope; };
    selection.isListSelection = [this] { return !selected.isEmpty(); };
    selection.listCursorId = [] { return std::optional<QUuid>(); };
    selection.releaseDeselectPress = [this] { ++releasedPresses; };
    window = kit::Window::create(QRectF(0, 0, 600, 400));
    dockDragHost = std::make_shared<DockDragHostView>(dockDrag);
    window->contentView()->addSubview(dockDragHost);
    dockDragHost->update();
  }
  ~LauncherListFixture() override {
    kit::TestWindowServer& server = backend.testWindowServer();
    if (server.isDraggingSessionRunning()) server.endDraggingSession({}, kit::DragOperation::none);
    if (list) list->removeFromSuperview();
    list.reset();
    launcherListDragApp().reset();
    launcherListDragOthers().clear();
  }

  // A press of the window at a point of its content, as the controller's sessions start from.
  void press(QPointF inWindow) {
    backend.testWindowServer().mouse(kit::EventType::leftMouseDown, window->convertPointToScreen(inWindow),
                                     window.get());
  }

  LauncherListRequest request(const QList<AppInfo>& items) {
    LauncherListRequest r;
    r.items = items;
    r.selectionScope = LauncherListScope{};
    r.onMove = [this](const QList<AppInfo>& apps, int index) { moves.append({layout_test::pathsOf(apps), index}); };
    r.onSelect = [this](const AppInfo& app) { selects << app.path; };
    return r;
  }

  LauncherAppList& show(LauncherListRequest r, QSizeF size = QSizeF(600, 400)) {
    list = std::make_shared<LauncherAppList>(
        std::move(r), selection, LauncherAppList::Environment{catalogue.get(), &settings, &menuTarget, nullptr, &dockDrag, {}});
    list->setFrame(QRectF(QPointF(), size));
    window->contentView()->addSubview(list);
    list->layoutSubtreeIfNeeded();
    return *list;
  }

  QStringList displayedPaths() const { return layout_test::pathsOf(list->displayItems()); }

  SettingsManager settings;
  LauncherListMenuTarget menuTarget;
  // The multi-selection a list or row is made with (copied when it is made).
  LauncherListSelection selection;
  FavoritesRowDropTarget favoritesRow;
  DockDragController dockDrag{favoritesRow};
  std::shared_ptr<DockDragHostView> dockDragHost;
  QSet<QUuid> selected;
  LauncherListScope scope;
  int releasedPresses = 0;
  std::shared_ptr<kit::Window> window;
  std::shared_ptr<LauncherAppList> list;
  QList<std::pair<QStringList, int>> moves;
  QStringList selects;
};
