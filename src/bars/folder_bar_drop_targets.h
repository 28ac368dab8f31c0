#pragma once
// FolderBarDropTargets: the one registry of folder-bar buttons and unified-bar tabs as drop
// targets. The program's tile drags track the pointer themselves, so a button never sees them;
// they ask here which folder's button lies under the pointer and say which one to highlight.
// Live markers on the main bar's buttons win (their frame is computed when asked, so scrolling is
// followed at once); the main bar's reported frames stand in while no marker lives; the tabs'
// frames come last. Points and frames are in the window's content, origin top left. Main thread.

#include "kit/view.h"

#include <QHash>
#include <QObject>
#include <QRectF>
#include <QUuid>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class FolderBarButtonMarker;

class FolderBarDropTargets : public QObject {
  Q_OBJECT
 public:
  static FolderBarDropTargets& shared();

  // Reported frames by folder id (plain fields: reports redraw nothing).
  std::vector<std::pair<QUuid, QRectF>> frames;
  std::vector<std::pair<QUuid, QRectF>> unifiedFrames;
  void setFrame(std::vector<std::pair<QUuid, QRectF>>& map, const QUuid& id, const QRectF& frame);
  void removeFrame(std::vector<std::pair<QUuid, QRectF>>& map, const QUuid& id);

  // The folder whose button is highlighted as a drag's target; observed.
  std::optional<QUuid> targetedFolderId() const { return targeted_; }
  void setTargetedFolder(std::optional<QUuid> id);

  // The folder whose button contains the point, and whether any button is registered at all.
  std::pair<std::optional<QUuid>, bool> folderId(double x, double y);

  // A marker entering (view) or leaving (null) its window.
  void setMarker(const std::shared_ptr<kit::View>& view, const QUuid& folderId);
  std::size_t markerCount() const { return markers_.size(); }
  // The live marker of a folder's main-bar button, if any.
  kit::View* markerView(const QUuid& folderId) const;
  // The scroll view around any live marker of the main bar.
  kit::View* markerScrollView();

  // A view's visible frame in its window's content (cut to the scroll view around it), none when
  // it is not in a window, hidden, or 1 point wide or less.
  static std::optional<QRectF> visibleWindowFrame(const kit::View& view);

 signals:
  void targetedFolderChanged();

 private:
  std::optional<QUuid> targeted_;
  // In insertion order, so that the first registered of two overlapping markers wins.
  std::vector<std::pair<QUuid, std::weak_ptr<kit::View>>> markers_;
};

// The transparent view a main-bar button carries: it never takes a click and registers itself
// by folder id while it is in a window.
class FolderBarButtonMarker : public kit::View {
 public:
  explicit FolderBarButtonMarker(std::optional<QUuid> folderId = std::nullopt,
                                 FolderBarDropTargets& targets = FolderBarDropTargets::shared());
  const std::optional<QUuid>& folderId() const { return folderId_; }
  void setFolderId(const QUuid& id);
  kit::View* hitTest(QPointF) override { return nullptr; }
  void viewDidMoveToWindow() override;

 private:
  std::optional<QUuid> folderId_;
  FolderBarDropTargets& targets_;
};
