#pragma once
// The clear background of every folder page that measures the page in window coordinates and
// hands the measurement, the page's index and its layout to a publishing closure, which keeps only
// the page that matters for a drag out. It reports for every page, shown or not, whenever the
// measurement, the folder's current page or the drag-out geometry's refresh token changes.

#include "grid/grid_layout_metrics.h"
#include "kit/view.h"

#include <QRectF>
#include <functional>
#include <optional>

class FolderOverlayHostFrameReporter : public kit::View {
 public:
  using Publish = std::function<void(int page, const QRectF& frame, const FolderLayoutInfo& layout)>;

  FolderOverlayHostFrameReporter(int pageIndex, Publish publish, std::function<int()> refreshToken = {});

  void setCurrentPage(int currentPage);
  void setLayout(const FolderLayoutInfo& layout) { layout_ = layout; }
  // Reports when the frame in the window, the current page or the refresh token changed since the
  // last report (or nothing was reported yet); the owner calls it after anything moved.
  void reportIfChanged();
  // Reports now.
  void report();
  int reportCount() const { return reports_; }

  View* hitTest(QPointF) override { return nullptr; }
  void layout() override { reportIfChanged(); }
  void viewDidMoveToWindow() override;

 private:
  int pageIndex_;
  Publish publish_;
  std::function<int()> refreshToken_;
  FolderLayoutInfo layout_;
  int currentPage_ = 0;
  std::optional<QRectF> lastFrame_;
  std::optional<int> lastCurrentPage_;
  std::optional<int> lastToken_;
  int reports_ = 0;
};
