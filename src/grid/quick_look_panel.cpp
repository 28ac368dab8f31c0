/*
 * Keeps one window for previewing an application and reuses it from one showing to the next.
 * Showing takes the shared controller's first item, builds a fresh view from its name and icon,
 * and puts that view into the window; closing orders the window out but leaves it in the shared
 * state. Keys reach the view as first responder, and Space or Escape leads back to the same
 * closing function. The last function plugs the preview, and the information windows, into the
 * file actions.
 */
#include "grid/quick_look_panel.h"

#include "grid/app_file_actions.h"
#include "grid/app_info_window.h"
#include "grid/icon_cache.h"
#include "kit/backend.h"
#include "kit/key_codes.h"
#include "kit/window.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QPainter>

namespace {

struct PanelState {
  const kit::Backend* backend = nullptr;
  std::shared_ptr<kit::Window> panel;
};

PanelState& panelState() {
  static PanelState s;
  // The window belongs to the backend it was created on, so a change of backend, told by its
  // address, drops it and the next showing creates another. With no backend present the state is
  // returned as it is.
  if (kit::hasBackend() && s.backend != &kit::backend()) {
    s.panel.reset();  // made on a backend that is gone
    s.backend = &kit::backend();
  }
  return s;
}

}  // namespace

QuickLookView::QuickLookView(QString name, QImage icon) : name_(std::move(name)), icon_(std::move(icon)) {
  setFrame(QRectF(0, 0, kWidth, kHeight));
  setNeedsDisplay();
}

void QuickLookView::draw(QPainter& painter) {
  painter.fillRect(bounds(), QColor(246, 246, 246));
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF iconRect((bounds().width() - kIconSize) / 2, 20, kIconSize, kIconSize);
  if (!icon_.isNull()) painter.drawImage(iconRect, icon_);
  QFont font;
  font.setPointSizeF(14);
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(QColor(30, 30, 30));
  // With the declared size the icon spans y 20 to 276, so the name gets a box 336 wide and 40 high
  // from y 288, leaving 12 points free below it.
  const QRectF nameRect(12, iconRect.bottom() + 12, bounds().width() - 24, bounds().height() - iconRect.bottom() - 24);
  painter.drawText(nameRect, Qt::AlignHCenter | Qt::AlignTop,
                   QFontMetricsF(font).elidedText(name_, Qt::ElideMiddle, nameRect.width()));
}

bool QuickLookView::keyDown(const kit::Event& event) {
  // Space or Escape closes the panel, as the platform's preview panel does.
  if (event.keyCode == kit::KeyCode::space || event.keyCode == kit::KeyCode::escape) {
    closeQuickLookPanel();
    return true;
  }
  return false;
}

void showQuickLookPanel() {
  const AppQuickLookController& controller = AppQuickLookController::shared();
  const std::optional<QUrl> item = controller.previewItem(0);
  if (!item) return;
  const QString path = item->toLocalFile();
  const AppFileInfo info = AppFileInfo::read(path);
  // An application without a name of its own is titled by its file name without the last suffix.
  const QString name = info.name.isEmpty() ? QFileInfo(path).completeBaseName() : info.name;
  const QImage icon = IconCache::shared().icon(path, info.bundleIdentifier);
  auto view = kit::View::make<QuickLookView>(name, icon);

  PanelState& s = panelState();
  if (!s.panel) {
    s.panel = kit::Window::create(QRectF(0, 0, QuickLookView::kWidth, QuickLookView::kHeight),
                                  kit::WindowStyle::titled | kit::WindowStyle::closable);
    // The state holds on to the window after the close button is used and shows it again later, so
    // closing must not release it.
    s.panel->setReleasedWhenClosed(false);
    s.panel->setLevel(AppQuickLookController::kPanelLevel);
    s.panel->center();
  }
  s.panel->setTitle(name);
  s.panel->setContentView(view);
  s.panel->makeKeyAndOrderFront();
  // Done after the view is in the window, so that its keyDown receives Space and Escape.
  s.panel->makeFirstResponder(view.get());
}

kit::Window* quickLookPanel() {
  PanelState& s = panelState();
  return s.panel && s.panel->isVisible() ? s.panel.get() : nullptr;
}

void closeQuickLookPanel() {
  PanelState& s = panelState();
  if (s.panel) s.panel->orderOut();
}

void fillAppFileActionWindows(AppFileActionServices& services) {
  // The log is copied into the closure, which therefore does not refer back to `services`.
  services.showInfoWindows = [log = services.log](const QStringList& paths) { showAppInfoWindows(paths, log); };
  services.showPreviewPanel = showQuickLookPanel;
}
