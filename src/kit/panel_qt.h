#pragma once
// The qt backend's half of a running panel: the dialog that shows it, raised at the panel's level
// while it is on screen. Main thread only.

#include "kit/panel.h"

#include <QPointer>

class QWidget;

namespace kit {

// Attaches itself to `panel` as its peer when made and detaches when destroyed; lives on the stack
// of the call that runs the dialog.
class DialogPanelPeer final : public PanelPeer {
 public:
  DialogPanelPeer(SavePanel& panel, QWidget& dialog);
  ~DialogPanelPeer() override;
  DialogPanelPeer(const DialogPanelPeer&) = delete;
  DialogPanelPeer& operator=(const DialogPanelPeer&) = delete;

  void raise(int level) override;

 private:
  SavePanel& panel_;
  QPointer<QWidget> dialog_;
};

}  // namespace kit
