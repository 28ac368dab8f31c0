#pragma once
// A catalogue over real bundle folders (a restore drops tiles whose files are gone), with its
// page store started and the first load done, for the grid editing tests.

#include "layout/grid_undo_history.h"
#include "layout_test_support.h"

#include "kit/application.h"
#include "kit/window.h"

#include <QDir>

namespace layout_test {

class GridEditingFixture : public CatalogueFixture {
 protected:
  GridEditingFixture() { catalogue->hooks().undoBeginChange = nullptr; }
  ~GridEditingFixture() override { history.reset(); }

  // A bundle folder under the test root, as a tile.
  AppInfo bundle(const QString& name) {
    const QString path = backend.root() + "/Applications/" + name + ".app";
    QDir().mkpath(path + "/Contents");
    AppInfo t = tile(path);
    t.name = name;
    return t;
  }
  QList<AppInfo> bundles(const QString& names) {
    QList<AppInfo> out;
    for (const QString& n : keysFromText(names)) out.append(bundle(n));
    return out;
  }
  static Folder folder(const QString& name, const QList<AppInfo>& apps) {
    Folder f;
    f.id = QUuid::createUuid();
    f.name = name;
    f.apps = apps;
    f.createdAt = QDateTime::fromSecsSinceEpoch(1000, Qt::UTC);
    return f;
  }
  // The grid's tiles as names ("A B C").
  QString names() const { return namesOf(catalogue->apps()); }
  static QString namesOf(const QList<AppInfo>& tiles) {
    QStringList out;
    for (const AppInfo& t : tiles) out.append(t.isEmptyIcon ? QStringLiteral("_") : t.name);
    return out.join(' ');
  }

  // Sets the grid, starts the store and builds a history wired to the catalogue.
  GridUndoHistory& start(const QList<AppInfo>& apps, const QList<Folder>& folders = {}) {
    catalogue->setFolders(folders);
    catalogue->setApps(apps);
    catalogue->rebuildPages();
    startedStore();
    history = std::make_unique<GridUndoHistory>(*catalogue, GridUndoHistory::Environment{});
    history->connectCatalogueHooks();
    return *history;
  }

  // The launcher's main window, key and visible, so the layout history may act.
  kit::Window& showMainWindow() {
    window = kit::Window::create(QRectF(0, 0, 800, 600));
    window->setIdentifier("TilefoldMainWindow");
    backend.application().activate();
    window->makeKeyAndOrderFront();
    return *window;
  }

  // One user action: begin the step, change the grid, let the commit run.
  void act(const std::function<void(QList<AppInfo>&)>& change) {
    history->beginChange();
    QList<AppInfo> apps = catalogue->apps();
    change(apps);
    catalogue->setApps(apps);
    catalogue->rebuildPages();
    backend.virtualClock().runUntilIdle();
  }

  std::unique_ptr<GridUndoHistory> history;
  std::shared_ptr<kit::Window> window;
};

}  // namespace layout_test
