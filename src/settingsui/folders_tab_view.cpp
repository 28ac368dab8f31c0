#include "settingsui/folders_tab_view.h"

#include "settings/settings_manager.h"
#include "settingsui/ai_sorting_panel.h"

FoldersTabView::FoldersTabView(SettingsTabContext context) : context_(std::move(context)) {
  aiPanelSlot_ = std::make_shared<kit::View>();
  addSubview(aiPanelSlot_);
  installAISortingPanel();
}

FoldersTabView::~FoldersTabView() = default;

double FoldersTabView::aiPanelHeight() const {
  return context_.settings.aiSortingCollapsedInSettings() ? aiPanelCollapsedHeight : aiPanelExpandedHeight;
}

void FoldersTabView::installAISortingPanel() {
  auto panel = std::make_shared<AISortingPanel>(AISortingPanel::sharedDependencies(context_.settings, context_.appManager));
  panel->onHeightChange = [this] { setNeedsLayout(); };
  aiPanelSlot_->addSubview(panel);
}

void FoldersTabView::layout() {
  const double h = std::min(aiPanelHeight(), bounds().height());
  aiPanelSlot_->setFrame(QRectF(0, bounds().height() - h, bounds().width(), h));
  for (const auto& child : aiPanelSlot_->subviews()) child->setFrame(aiPanelSlot_->bounds());
}
