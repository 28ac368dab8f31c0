/*
 * Keeps one slot view pinned to the bottom edge: a layout pass reads the collapsed setting for the
 * height, caps it at the tab's own height so the slot never starts above the top, and stretches
 * the slot's children to fill it.
 */
#include "settingsui/folders_tab_view.h"

#include "settings/settings_manager.h"

FoldersTabView::FoldersTabView(SettingsTabContext context) : context_(std::move(context)) {
  aiPanelSlot_ = std::make_shared<kit::View>();
  addSubview(aiPanelSlot_);
  installAISortingPanel();
}

FoldersTabView::~FoldersTabView() = default;

double FoldersTabView::aiPanelHeight() const {
  return context_.settings.aiSortingCollapsedInSettings() ? aiPanelCollapsedHeight : aiPanelExpandedHeight;
}

void FoldersTabView::installAISortingPanel() {}

void FoldersTabView::layout() {
  const double h = std::min(aiPanelHeight(), bounds().height());
  aiPanelSlot_->setFrame(QRectF(0, bounds().height() - h, bounds().width(), h));
  for (const auto& child : aiPanelSlot_->subviews()) child->setFrame(aiPanelSlot_->bounds());
}
