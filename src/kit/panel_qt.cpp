#include "kit/panel_qt.h"

#include "kit/window.h"

#include <QWidget>
#include <QWindow>

namespace kit {

DialogPanelPeer::DialogPanelPeer(SavePanel& panel, QWidget& dialog) : panel_(panel), dialog_(&dialog) {
  panel_.setPeer(this);
}

DialogPanelPeer::~DialogPanelPeer() { panel_.setPeer(nullptr); }

void DialogPanelPeer::raise(int level) {
  // A dialog the desktop draws itself (a platform file chooser) has no window of ours to raise.
  if (!dialog_ || !dialog_->isVisible()) return;
  // The level goes to the platform window: changing the widget's own flags would hide it, and
  // hiding a modal dialog ends it as if cancelled.
  if (QWindow* handle = dialog_->windowHandle()) {
    const bool onTop = level > WindowLevel::normal;
    if (handle->flags().testFlag(Qt::WindowStaysOnTopHint) != onTop) handle->setFlag(Qt::WindowStaysOnTopHint, onTop);
  }
  dialog_->raise();
  dialog_->activateWindow();
}

}  // namespace kit
