#pragma once
// The Folders tab: the catalogue's folders in their stored order, with their count, the sort menu
// and "New folder" above; per row edit, delete (after a 0.12 s fade) and a drag that reorders the
// list; and the AI sorting panel anchored at the bottom. Every change goes straight into the
// catalogue. Main thread only.

#include "settingsui/settings_control.h"
#include "settingsui/settings_tab_context.h"

class FoldersTabView : public kit::View {
 public:
  // The AI sorting panel's height, collapsed and expanded; the list takes the rest (plus 9 points
  // under the panel's top).
  static constexpr double aiPanelCollapsedHeight = 44;
  static constexpr double aiPanelExpandedHeight = 365;

  explicit FoldersTabView(SettingsTabContext context);
  ~FoldersTabView() override;

  const SettingsTabContext& context() const { return context_; }
  // The spot of the AI sorting panel: a container at the bottom of the tab, as high as the
  // panel's height for its collapsed state.
  kit::View& aiSortingPanelSlot() const { return *aiPanelSlot_; }
  double aiPanelHeight() const;

  void layout() override;

 private:
  // Puts the AI sorting panel into its slot.
  void installAISortingPanel();

  SettingsTabContext context_;
  std::shared_ptr<kit::View> aiPanelSlot_;
};
