#pragma once
// The AI sorting panel at the bottom of the Folders tab: a header with a round button that
// collapses it, and below it a scrolling column with the API key field, the key buttons, the scope
// toggle, the model menu, the "Organize apps" button with the run's spinner and status, and the
// description with the link to the provider's key page. While shown it reads the saved keys,
// ticks once a second and stops a run on "aiSortingCancelRequested". Main thread only.

#include "kit/main_queue.h"
#include "settingsui/ai_sorting_panel_model.h"
#include "settingsui/settings_control.h"

#include <memory>
#include <optional>

namespace kit {
class TextField;
}
class CheckBox;
class ComplementaryAccentTint;
class PopUpButton;
class SettingsButton;
class SettingsScrollView;
class Spinner;
class AISortingKeyField;
class AISortingLinkSentence;

class AISortingPanel : public kit::View {
 public:
  static constexpr double collapsedHeight = 44;
  static constexpr double expandedHeight = 365;
  // The header's button is centred on the panel's top edge; the scrolling area starts below it.
  static constexpr double headerButtonSize = 18;
  static constexpr double headerHeight = 9;

  // The panel of the settings window, over the shared AI services.
  static AISortingPanelModel::Dependencies sharedDependencies(SettingsManager& settings, AppManager& catalogue);

  explicit AISortingPanel(AISortingPanelModel::Dependencies dependencies);
  ~AISortingPanel() override;

  AISortingPanelModel& model() const { return *model_; }
  bool isCollapsed() const;
  double preferredHeight() const { return isCollapsed() ? collapsedHeight : expandedHeight; }
  // Called after the collapsed state changed, from the header or elsewhere (the tab gives the
  // panel its new height).
  std::function<void()> onHeightChange;

  // The parts, for the tab and for tests; the expanded ones are null while collapsed.
  SettingsButton& collapseButton() const { return *collapseButton_; }
  kit::TextField* keyField() const;
  SettingsButton* saveKeyButton() const { return saveButton_.get(); }
  SettingsButton* removeKeyButton() const { return removeButton_.get(); }
  CheckBox* scopeToggle() const { return scopeToggle_.get(); }
  PopUpButton* modelPicker() const { return modelPicker_.get(); }
  SettingsButton* organizeButton() const { return organizeButton_.get(); }
  // The status text while a run is under way; empty otherwise.
  QString statusText() const;
  bool isSavedKeyLabelShown() const;
  AISortingLinkSentence* keyPageSentence() const { return sentence_.get(); }

  void toggleCollapsed();
  void update() override;
  void layout() override;
  void draw(QPainter& painter) override;
  void viewDidMoveToWindow() override;

 private:
  void buildExpandedContent();
  void populateModelPicker();
  void presentAlertIfNeeded();

  std::unique_ptr<AISortingPanelModel> model_;
  std::shared_ptr<SettingsButton> collapseButton_;
  std::shared_ptr<SettingsScrollView> scroll_;
  std::shared_ptr<AISortingKeyField> keyRow_;
  std::shared_ptr<SettingsButton> saveButton_;
  std::shared_ptr<SettingsButton> removeButton_;
  std::shared_ptr<CheckBox> scopeToggle_;
  std::shared_ptr<PopUpButton> modelPicker_;
  std::shared_ptr<SettingsButton> organizeButton_;
  std::shared_ptr<SettingsControl> runRow_;
  std::unique_ptr<ComplementaryAccentTint> accentTint_;
  std::shared_ptr<Spinner> spinner_;
  std::shared_ptr<SettingsText> status_;
  std::shared_ptr<SettingsText> description_;
  std::shared_ptr<AISortingLinkSentence> sentence_;
  std::optional<bool> collapsedShown_;
  bool alertShown_ = false;
  bool shownInWindow_ = false;
  kit::TimerId timer_ = 0;
  quint64 cancelObserver_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The sentence under the description: drawn in the secondary colour with its link text in blue;
// a click anywhere on it opens the provider's key page.
class AISortingLinkSentence : public SettingsControl {
 public:
  AISortingLinkSentence() = default;
  void setText(const QString& sentence, const QString& link);
  const QString& text() const { return sentence_; }
  const QString& linkText() const { return link_; }
  std::function<void()> onClick;

  QSizeF sizeThatFits(double width) const override;
  void draw(QPainter& painter) override;
  bool mouseDown(const kit::Event&) override { return true; }
  bool mouseUp(const kit::Event& event) override;

 private:
  QString sentence_;
  QString link_;
};
