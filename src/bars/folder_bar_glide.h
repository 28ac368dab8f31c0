#pragma once
// The glide between the main folders bar and the unified bar of folder tabs: opening a folder
// from the main row records where its button stood, and the unified bar slides its row from there
// to the middle; closing it moves the row's recorded places (scrolling, when needed, so that the
// button ends inside the visible part) and hands the main row a content glide from where the tab
// stood. Frames are in the window's content coordinates, origin top left. One shared record for
// the run; main thread only.

#include <QHash>
#include <QList>
#include <QRectF>
#include <QUuid>
#include <memory>
#include <optional>
#include <utility>

namespace kit {
class View;
}
class FolderBarDropTargets;

// One horizontal content glide: the content starts `distance` points away from its place and
// slides back over `duration`; played once per token, and only within 0.25 s of `createdAt`
// (seconds of the clock's media time).
struct ScrollContentGlide {
  static constexpr double kFreshness = 0.25;
  int token = 0;
  double distance = 0;
  double duration = 0;
  double createdAt = 0;
  bool operator==(const ScrollContentGlide&) const = default;

  // Plays the glide on `document` (under the key "glide") unless `appliedToken` already holds its
  // token; the token is recorded, and a stale glide is consumed without animating.
  static void play(const std::optional<ScrollContentGlide>& glide, kit::View* document, std::optional<int>& appliedToken);
};

class FolderBarGlide {
 public:
  static constexpr double kDuration = 0.45;
  static constexpr double kRevealMargin = 40;

  struct Start {
    QUuid folderId;
    double midX = 0;
    bool operator==(const Start&) const = default;
  };

  static FolderBarGlide& shared();

  QHash<QUuid, QRectF> mainFrames;
  QHash<QUuid, QRectF> unifiedFrames;
  bool isMainBarGliding = false;
  int mainGlideToken = 0;
  std::optional<Start> pendingOpen;
  std::optional<Start> pendingClose;
  std::optional<ScrollContentGlide> mainBarGlide;
  double mainBarScrollX = 0;
  std::optional<std::pair<double, double>> mainBarVisibleX;
  double mainBarMaxScrollX = 0;

  // Reads the main row's places and scroll state from its live buttons, in `folderOrder`.
  void captureMainBar(const QList<QUuid>& folderOrder, const FolderBarDropTargets& targets);
  // A folder opens from the main bar (before the unified bar is made).
  void prepareOpen(const QUuid& folderId, const QList<QUuid>& folderOrder, const FolderBarDropTargets& targets);
  // The start of the glide into the unified bar, taken once, and only for the folder it was made for.
  std::optional<Start> takePendingOpen(const std::optional<QUuid>& folderId);
  // The open folder closes: prepares the glide back into the main row.
  void revealFolder(const QUuid& folderId);
  void endMainBarGlide(int token);

 private:
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
