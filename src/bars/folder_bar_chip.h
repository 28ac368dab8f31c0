#pragma once
// What a folder button of the main folders bar and a tab of the unified bar share: the folder
// they stand for (its name read from the catalogue, so a rename shows at once), the chip's label
// and width, the folder menu (edit, move right, move left, remove) and, where the bar allows it,
// press-and-drag reordering with the display offset the reorder controller publishes. Main
// thread only.

#include "bars/folder_bar_reorder.h"
#include "catalogue/app_info.h"
#include "grid/folder_bar_context_menu.h"
#include "kit/view.h"

#include <QColor>
#include <QMetaObject>
#include <QPainterPath>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class AppManager;
class FolderBarDropTargets;
class LauncherListTransfers;
class SettingsManager;
class SpringFolderLook;
struct TilefoldLabelColor;

class FolderBarChip : public kit::View {
 public:
  struct Environment {
    AppManager* catalogue = nullptr;
    SettingsManager* settings = nullptr;
    FolderBarDropTargets* targets = nullptr;
    FolderBarReorder* reorder = nullptr;
    std::function<bool()> isDragDropModeActive;
    std::function<bool()> prefersDark;  // the application's effective appearance
    std::function<void()> resetUndo;
    std::function<void(const QString&)> printLine;  // the drop's lines, to the standard output
    // What a spring-loaded drag shows on a folder's button: it dims while the folder's blink
    // runs (null: never).
    SpringFolderLook* springLook = nullptr;
    // Where a list drag dropped on the chip goes into the folder (null: the chip takes none).
    std::shared_ptr<LauncherListTransfers> listTransfers;
  };

  FolderBarChip(Folder folder, Environment environment);
  ~FolderBarChip() override;

  const Folder& folder() const { return folder_; }
  // The catalogue's folder with this id, else the folder handed over.
  Folder currentFolder() const;
  QString displayName() const { return currentFolder().name; }
  // The chip's width for its name: 24 on each side, at least 120.
  static double preferredWidth(const QString& name);
  double preferredWidth() const { return preferredWidth(displayName()); }
  bool prefersDark() const { return env_.prefersDark && env_.prefersDark(); }
  bool isLauncherLook() const;

  // The opacity the bar gives the chip (its fades); the chip multiplies in its folder's blink.
  void setBarOpacity(double opacity);
  // 1, or less while a spring-loaded blink dims the chip's folder.
  double springOpacity() const;

  // Press-and-drag reordering in `bar` (none: not reorderable).
  void setReorderable(std::optional<FolderBarReorder::Bar> bar, double visibleInset);
  double reorderOffset() const { return reorderOffset_; }
  const std::optional<FolderBarReorder::Bar>& reorderBar() const { return reorderBar_; }

  // The folder menu.
  bool canMoveLeft() const;
  bool canMoveRight() const;
  void editFolder();
  void moveRight();
  void moveLeft();
  void removeFolder();

  void layout() override;

 protected:
  void setFolder(const Folder& folder);
  // Scale of the press shrink (1 at rest); composed with the reorder offset.
  void setPressScale(double scale);
  // The rounded chip with its name, over `fill`, outlined by `border` of `borderWidth`.
  void drawChip(QPainter& painter, const QColor& fill, const QColor& border, double borderWidth) const;
  // The title's colour and shadow: the tiles' title colour of the settings.
  TilefoldLabelColor labelColor() const;
  void drawLabel(QPainter& painter) const;
  QPainterPath chipShape() const;
  static QColor accentColor() { return QColor(0, 122, 255); }
  Environment env_;

 private:
  std::optional<int> folderIndex() const;
  void followReorder();
  void applyTransform();
  void applyOpacity();

  Folder folder_;
  std::shared_ptr<FolderBarContextMenuModifier::State> menuState_;
  std::shared_ptr<FolderBarReorderMarker> reorderMarker_;
  std::optional<FolderBarReorder::Bar> reorderBar_;
  double reorderOffset_ = 0;
  double pressScale_ = 1;
  double barOpacity_ = 1;
  QMetaObject::Connection reorderConnection_;
  std::shared_ptr<void> springObservation_;  // dropped with the chip
};
