#pragma once
// The context menu of a search result, of a favourites-row tile and of a row of the launcher-style
// list: favourites actions, folder actions, the file actions, hide, rename and delete, computed
// from the tile's record and the current catalogue, settings and favourites row each time it is
// opened. Main thread only.

#include "catalogue/app_info.h"
#include "grid/favorite_tile_actions.h"

#include <QList>
#include <functional>
#include <memory>
#include <optional>

class AppManager;
class GridUndoHistory;
struct MainGridTileServices;
class SettingsManager;
class TileLaunch;
class TileMenuServices;

namespace kit {
class Menu;
class UserDefaults;
}  // namespace kit

// The shared objects a tile and its menu act on; a null entry means the shared instance.
struct TileEnvironment {
  AppManager* catalogue = nullptr;
  SettingsManager* settings = nullptr;
  GridUndoHistory* undoHistory = nullptr;
  kit::UserDefaults* defaults = nullptr;
  TileLaunch* launch = nullptr;                   // none: the tile launches nothing
  std::function<void(const QString&)> printLine;  // the tile's standard output; none: kit::printLine
  // What the menu asks of the multi-selection and the favourites row (none: the menu offers no
  // favourites).
  std::shared_ptr<TileMenuServices> menus;
  // What the tile reaches of the subsystems around it, the record the main grid's tiles share
  // (none: an idle record).
  std::shared_ptr<const MainGridTileServices> tiles;

  AppManager& appManager() const;
  TileLaunch& tileLaunch() const;
  const MainGridTileServices& tileServices() const;
  void print(const QString& line) const;
  SettingsManager& settingsManager() const;
  kit::UserDefaults& userDefaults() const;
  void beginUndoChange() const;
  void resetUndo() const;
};

class AppTileContextMenu {
 public:
  // The tile's departure: plays it, then runs the final step.
  using Depart = std::function<void(std::function<void()> step)>;

  AppInfo app;
  std::optional<FavoriteTileActions> favoriteActions;  // only for a tile of the favourites row
  Depart depart;                                       // none: the step runs at once
  bool allowsRename = true;
  TileEnvironment environment;

  // The user default that shows the file actions; on when it is absent.
  static inline const char* const kShowsFileActionsKey = "showMoreOptionsInContextMenus";
  bool showsFileActions() const;

  bool isFolderTile() const { return app.isFolderTile(); }
  bool isEmptyTile() const { return app.isEmptyIcon; }
  // Whether the favourites row is in use (compact, launcher style and the row shown).
  bool isFavoritesRowEnabled() const;
  // "Delete App" is refused for system applications and for the launcher itself.
  bool isDeleteDisabled() const;
  // The first folder, in catalogue order, holding an app with the same path.
  static std::optional<Folder> containingFolder(const AppInfo& app, const QList<Folder>& folders);

  // The menu as it stands now.
  std::shared_ptr<kit::Menu> makeMenu() const;

  // --- Actions
  void editFolder() const;
  void addToFavorites() const;
  void newFolder() const;
  void addToFolder(const Folder& folder) const;
  void removeFromFolder() const;
  void removeFolder() const;
  void showInFinder() const;
  void getInfo() const;
  void quickLook() const;
  void hideApp() const;
  void renameApp() const;
  void deleteApp() const;
  void removeEmptyIcon() const;

 private:
  void runDeparting(std::function<void()> step) const;
};

// The alerts of removing an application, shared with the tiles' Force Touch action.
namespace AppRemovalAlerts {
// "Delete App" asking to move `appName` to the Trash; true when the answer is "Delete".
bool confirmMoveToTrash(const QString& appName);
// The error shown when `appName` could not be removed.
void showRemoveFailed(const QString& appName);
}  // namespace AppRemovalAlerts
