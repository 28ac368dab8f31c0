#pragma once
// Where a marker view shows on screen, for drop targets that find the view under the pointer by
// frame: its bounds in its window's content view, cut to the part that a clipping ancestor (a
// scrolled region) lets show.

#include <QRectF>
#include <optional>

namespace kit {
class View;
}

// The visible frame of `view` in its window's content view (origin top-left, y down); none when
// the view has no window, is hidden, or shows at most 1 point of width.
std::optional<QRectF> visibleFrameInWindow(const kit::View& view);
