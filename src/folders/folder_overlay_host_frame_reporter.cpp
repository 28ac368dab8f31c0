/*
 * Sends a page's window frame to the publishing closure, comparing it with the last values sent so
 * that repeated layout passes stay silent.
 */
#include "folders/folder_overlay_host_frame_reporter.h"

FolderOverlayHostFrameReporter::FolderOverlayHostFrameReporter(int pageIndex, Publish publish,
                                                               std::function<int()> refreshToken)
    : pageIndex_(pageIndex), publish_(std::move(publish)), refreshToken_(std::move(refreshToken)) {}

void FolderOverlayHostFrameReporter::setCurrentPage(int currentPage) {
  currentPage_ = currentPage;
  reportIfChanged();
}

void FolderOverlayHostFrameReporter::reportIfChanged() {
  if (!window()) return;
  const QRectF measured = convertRectTo(bounds(), nullptr);
  const int token = refreshToken_ ? refreshToken_() : 0;
  // The layout is not compared: after setLayout alone, only report() is certain to send it.
  if (lastFrame_ == measured && lastCurrentPage_ == currentPage_ && lastToken_ == token) return;
  report();
}

void FolderOverlayHostFrameReporter::report() {
  const QRectF measured = window() ? convertRectTo(bounds(), nullptr) : frame();
  // Stored before publishing, so a reportIfChanged() from inside the closure finds nothing new.
  lastFrame_ = measured;
  lastCurrentPage_ = currentPage_;
  lastToken_ = refreshToken_ ? refreshToken_() : 0;
  ++reports_;
  if (publish_) publish_(pageIndex_, measured, layout_);
}

void FolderOverlayHostFrameReporter::viewDidMoveToWindow() {
  if (window()) report();
}
