/*
 * Carries out the tab's side effects: it opens a page, turns the guide's hover off and back on
 * through a delayed main-queue task, and scrolls only when a setting goes from off to on.
 */
#include "settingsui/other_options_reactions.h"

#include "kit/application.h"
#include "kit/backend.h"
#include "kit/main_queue.h"
#include "settings/site_pages.h"
#include "settingsui/options_sections.h"

void openTrackpadGuidePage() {
  if (const auto page = sitePage(trackpadGuidePagePath)) kit::application().openURL(*page);
}

void pauseTrackpadGuideHover(OptionsSectionContext& context) {
  if (!context.state) return;
  context.state->setTrackpadGuideHoverEnabled(false);
  // No generation: after two changes close together the hover returns 0.35 s after the first.
  std::weak_ptr<OptionsTabState> weak = context.state;
  // The delayed task holds the state weakly, so it doesn't prolong the state's life and does
  // nothing once the state is gone.
  kit::mainQueue().after(trackpadGuideHoverPauseDuration, [weak] {
    if (auto state = weak.lock()) state->setTrackpadGuideHoverEnabled(true);
  });
}

void revealKeyboardSelectionRow(const std::function<void(const QString& identity)>& scrollTo, bool oldValue,
                                bool newValue) {
  if (!newValue || oldValue == newValue || !scrollTo) return;
  scrollTo(keyboardSelectionRowIdentity);
}
