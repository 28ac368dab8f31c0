#pragma once
// The tile that shows one application, folder tile or empty tile outside the main grid: a search
// result, or a slot of the favourites row. It draws the same icon, title, badges and keyboard
// plate as a grid tile, darkens on press, launches its application with the launch flight (its
// icon marked "TilefoldSearchIcon-<id>") and opens folders on a click, and offers the tile context
// menu, inline rename and the Force Touch action. It cannot be dragged and never wobbles.
// Main thread only.
//
// The creator passes the inputs in `Config` and updates them with `setConfig`; everything else is
// the tile's own state, which starts fresh with each tile object.

#include "catalogue/app_info.h"
#include "grid/app_tile_context_menu.h"
#include "grid/favorite_tile_actions.h"
#include "grid/grid_layout_info.h"
#include "grid/icon_press_tracking.h"
#include "grid/tile_badges.h"
#include "kit/notification_center.h"
#include "kit/view.h"

#include <QMetaObject>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class NonDraggableAppButton : public kit::View {
 public:
  struct Config {
    AppInfo app;
    LayoutInfo layout;
    bool isSelected = false;  // the keyboard selection
    int globalIndex = 0;      // the tile's number for the keyboard navigation
    bool rasterizesTileShadows = false;
    std::optional<FavoriteTileActions> favoriteActions;  // only in the favourites row
  };

  // Favourites slots are numbered from here, far above any search result.
  static constexpr int kFavoritesIndexOffset = 1'000'000;
  static int favoritesGlobalIndex(int slot) { return slot + kFavoritesIndexOffset; }
  static constexpr double kIconCornerRadius = 12;

  explicit NonDraggableAppButton(Config config, TileEnvironment environment = {});
  ~NonDraggableAppButton() override;

  const Config& config() const { return config_; }
  // Takes new inputs; the tile's own state is kept.
  void setConfig(const Config& config);
  const AppInfo& app() const { return config_.app; }
  static QSizeF cellSize(const LayoutInfo& layout) { return {layout.cellWidth, layout.rowHeight}; }

  // --- Derived from the record
  QString displayName() const { return config_.app.displayName(); }
  bool isFolderTile() const { return config_.app.isFolderTile(); }
  bool isEmptyTile() const { return config_.app.isEmptyIcon; }
  bool isFavoritesTile() const { return config_.favoriteActions.has_value(); }
  // The folder behind a folder tile, when it still exists.
  std::optional<Folder> folder() const;
  QString launchMarkerId() const;  // "TilefoldSearchIcon-" + the UUID text
  int badgeCount() const;
  // Darkened: the button is held on the tile or its context menu is open.
  bool showsPressedIcon() const { return isMouseHeld_ || isContextMenuOpen_; }
  double selectionPlateWidth() const;
  // The update dot before the title; none for an empty tile.
  std::optional<UpdateIndicatorKind> indicatorKind() const;
  bool isShowingRenameField() const;

  // --- State
  bool isPressed() const { return isPressed_; }
  void setPressed(bool pressed);
  bool isMouseHeld() const { return isMouseHeld_; }
  bool isLaunchFlightActive() const { return isLaunchFlightActive_; }
  void setLaunchFlightActive(bool active);
  bool suppressNextTap() const { return suppressNextTap_; }
  bool isDeparting() const { return isDeparting_; }
  void setDeparting(bool departing);
  bool isContextMenuOpen() const { return isContextMenuOpen_; }
  void setContextMenuOpen(bool open);
  IconPressHoldTimer& pressHoldTimer() { return pressHoldTimer_; }

  // Shrinks and fades the tile, runs `step`, and shows the tile again if it is still there.
  void depart(std::function<void()> step);

  // --- Press, launch flight and notifications
  void beginPress();
  void endMouseHold();
  void startLaunchFlight();
  void handlePressDragged();
  void handleTriggerAnimation(const QVariantMap& userInfo);
  void resetButtonState();

  // --- Tap and launch
  void handleTap();
  void postShowFolderAndRelease(const QUuid& folderId);
  // The URL an application is launched by: a plain file URL, or, for an application in the
  // user's Applications folder, the folder's security-scoped URL with the rest of the path.
  static QUrl applicationURL(const QString& appPath, const QString& userApplicationsPath,
                             const std::function<std::optional<QUrl>()>& scopedFolderURL,
                             const std::function<void(const QString&)>& print);

  // --- Context menu, rename and Force Touch
  AppTileContextMenu contextMenu() const;
  bool hasForceTouchHandler() const;
  void performForceTouchAction();
  QString renameDraft() const { return renameDraft_; }
  void setRenameDraft(const QString& text);
  void submitRename();
  void cancelRename();
  void renameFocusChanged(bool focused);

  // --- Look
  QRectF iconFrame() const;
  QRectF titleFrame() const;

  // View
  void layout() override;
  void update() override;
  void viewDidMoveToWindow() override;
  std::shared_ptr<kit::Menu> menuForEvent(const kit::Event& event) override;

 private:
  struct Parts;
  void after(double seconds, std::function<void(NonDraggableAppButton&)> step);
  void withAnimation(double duration, const std::function<void()>& body);
  void withoutAnimation(const std::function<void()>& body);
  void installGestures();
  void subscribe();
  void unsubscribe();
  void updateIcon(double scale);
  void updateRenameField();
  void print(const QString& line) const;

  Config config_;
  TileEnvironment environment_;
  std::shared_ptr<Parts> parts_;
  std::shared_ptr<int> life_ = std::make_shared<int>(0);  // delayed steps hold it weakly

  bool isPressed_ = false;
  bool isMouseHeld_ = false;
  IconPressHoldTimer pressHoldTimer_;
  bool isLaunchFlightActive_ = false;
  bool suppressNextTap_ = false;
  QString renameDraft_;
  bool renameFocused_ = false;
  bool isDeparting_ = false;
  bool isContextMenuOpen_ = false;
};

// Sets the pressed look of a tile or of a folders-bar button (any view with setPressed). Callers
// wrap it in an animation scope when the change should animate.
template <typename PressableView>
void setIsPressedState(PressableView& view, bool value) {
  view.setPressed(value);
}
