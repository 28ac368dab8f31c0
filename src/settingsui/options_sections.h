#pragma once
// The seven option sections of the Options tab after Design and Triggers & shortcuts, and what
// their builders get from the tab. The tab (`OtherTabView`) calls each builder whenever it
// re-derives the section's content (the section was opened, or a setting or a flag below changed)
// and stacks the returned rows top to bottom, leading-aligned, 12 points apart, at the section's
// inner width; each row comes with its height set in its frame. Main thread only.

#include "kit/view.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class AppManager;
class OptionSectionShell;
class SettingsManager;

// The Options tab's view state that lives while the tab is shown; a fresh one on every visit.
// Setters that change a value call `onChange`, which re-derives the tab's sections. Work that
// outlives the tab (an import) holds the state weakly.
class OptionsTabState {
 public:
  bool isImporting() const { return importing_; }
  void setImporting(bool importing);
  bool isManualImporting() const { return manualImporting_; }
  void setManualImporting(bool importing);
  // Whether the trackpad guide button reacts to the pointer.
  bool isTrackpadGuideHoverEnabled() const { return trackpadGuideHoverEnabled_; }
  void setTrackpadGuideHoverEnabled(bool enabled);

  std::function<void()> onChange;

 private:
  void changed();
  bool importing_ = false;
  bool manualImporting_ = false;
  bool trackpadGuideHoverEnabled_ = true;
};

// What a section builder gets from the tab.
struct OptionsSectionContext {
  SettingsManager& settings;
  AppManager& appManager;
  OptionSectionShell& shell;  // the relaunch, the settings window, the chosen icon
  std::shared_ptr<OptionsTabState> state;
  // The width the rows are laid out at (the section's inner width).
  double contentWidth = 0;
  // Runs `action` on the next turn of the main queue (the sheet buttons go through it).
  std::function<void(std::function<void()> action)> performOnMainQueue{};
  // Scrolls the tab so that the row carrying `identity` (its view's name) is in view.
  std::function<void(const QString& identity)> scrollTo{};
  // The advanced layout sheet and the custom app-folders sheet on the settings window.
  std::function<void()> presentAdvancedLayoutSheet{};
  std::function<void()> presentCustomFoldersSheet{};
  // The compact-mode "Page indicators position" rows (title, labels, slider), for the grid section.
  std::function<std::vector<kit::ViewPtr>()> pageIndicatorsPositionRow{};
};

using OptionsSectionRows = std::vector<kit::ViewPtr>;

OptionsSectionRows gridSection(OptionsSectionContext& context);
OptionsSectionRows appManagementSection(OptionsSectionContext& context);
OptionsSectionRows localizationSection(OptionsSectionContext& context);
OptionsSectionRows emptyIconsSection(OptionsSectionContext& context);
OptionsSectionRows launchpadImportSection(OptionsSectionContext& context);
OptionsSectionRows performanceSection(OptionsSectionContext& context);
OptionsSectionRows otherOptionsSection(OptionsSectionContext& context);

// Run by the tab when the trackpad-gestures setting changes (not when the tab appears): the guide
// button stops reacting to the pointer for a moment.
void pauseTrackpadGuideHover(OptionsSectionContext& context);
