#pragma once
// BookmarkButton: one folder button of the main folders bar, a rounded chip with the folder's
// name. A click opens the folder 0.1 s later (after the press shrink), a right click opens the
// folder menu (edit, move right, move left, remove), and a dragged application dropped on it goes
// into the folder. It registers with the drop-target registry by a marker and by its frame, and
// lights up while a tile drag targets it. Main thread only.

#include "catalogue/app_info.h"
#include "grid/folder_bar_context_menu.h"
#include "kit/view.h"

#include <QColor>
#include <QMetaObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class AppManager;
class FolderBarButtonMarker;
class FolderBarDropTargets;
class SettingsManager;

class BookmarkButton : public kit::View {
 public:
  struct Environment {
    AppManager* catalogue = nullptr;
    SettingsManager* settings = nullptr;
    FolderBarDropTargets* targets = nullptr;
    std::function<bool()> isDragDropModeActive;
    std::function<bool()> prefersDark;  // the application's effective appearance
    std::function<void()> resetUndo;
    std::function<void(const QString&)> printLine;  // the drop's lines, to the standard output
  };

  BookmarkButton(Folder folder, std::function<void()> onTap, bool isSelected, Environment environment);
  ~BookmarkButton() override;
  void setInputs(const Folder& folder, std::function<void()> onTap, bool isSelected);

  const Folder& folder() const { return folder_; }
  // The catalogue's name of the folder (a rename shows at once), else the name handed over.
  QString displayName() const;
  Folder currentFolder() const;
  bool isTargeted() const;
  bool isPressed() const { return isPressed_; }
  QColor fillColor() const;
  // The chip's width for its name: 24 on each side, at least 120.
  static double preferredWidth(const QString& name);
  double preferredWidth() const { return preferredWidth(displayName()); }

  void handleTap();
  // A drop of the dragged application (`hasFileURL`: a provider carries a file URL); whether the
  // drop was taken.
  bool handleDrop(bool hasFileURL);
  // Moves the app into the folder; false when the catalogue refuses (a folder tile, an unknown
  // folder) and nothing moved.
  static bool moveIntoFolder(AppManager& catalogue, const AppInfo& app, const QUuid& folderId);

  // The folder menu.
  bool canMoveLeft() const;
  bool canMoveRight() const;
  void editFolder();
  void moveRight();
  void moveLeft();
  void removeFolder();

  void layout() override;
  void draw(QPainter& painter) override;
  void viewDidMoveToWindow() override;

 private:
  void setPressed(bool pressed);
  void recordFrame();
  std::optional<int> folderIndex() const;

  Folder folder_;
  std::function<void()> onTap_;
  bool isSelected_ = false;
  bool isPressed_ = false;
  Environment env_;
  std::shared_ptr<FolderBarButtonMarker> marker_;
  std::shared_ptr<FolderBarContextMenuModifier::State> menuState_;
  QMetaObject::Connection targetedConnection_;
  std::optional<QRectF> reportedFrame_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
