#pragma once
// The Options tab of the settings window: one scrolling column with the "Open at login" check box,
// the nine collapsible sections (their closed set kept in the settings) and 55 points of empty
// space, its lowest tenth fading out. The open sections' rows are built by their section builders
// and built again when what they show changes: at once, unless a press is held in the window (a
// slider dragged, a stepper held), when the views are only refreshed in place and the rows are
// rebuilt after the release. A change of one of the six animated values moves the column with an
// ease-in-out animation of 0.3 s, and so does a change made inside an animation (a section opened or
// closed, an animated switch) with that animation's duration: rows that stay move to their new
// places, rows that come and go play their transitions. Main thread only.

#include "settings/settings_options.h"
#include "settingsui/options_sections.h"
#include "settingsui/other_tab_model.h"
#include "settingsui/settings_control.h"

#include <QMetaObject>
#include <array>
#include <memory>
#include <optional>
#include <vector>

class AppManager;
class CollapsibleSettingsSection;
class DockTileShortcutController;
class GlobalEventManager;
class HotCornersManager;
class SettingsLeadingCheckboxRow;
class SettingsManager;
class SettingsScrollView;

// A text that reads what it shows again on every update.
class BoundText : public SettingsText {
 public:
  BoundText(std::function<QString()> text, QFont font = kit::ControlStyle::body(),
            std::optional<QColor> color = std::nullopt, bool wraps = false);
  void update() override;

 private:
  std::function<QString()> text_;
};

class OtherTabView : public SettingsControl {
 public:
  struct SectionInfo {
    OtherSettingsSectionID id;
    const char* title;
    const char* comment;
    const char* icon;
    double extraTopPadding;
    double extraBottomPadding;
  };
  static const std::array<SectionInfo, 9>& sectionTable();
  static constexpr double bottomSpace = 55;

  struct Objects {
    SettingsManager& settings;
    AppManager& appManager;
    HotCornersManager& hotCorners;
    GlobalEventManager& events;
    OptionSectionShell& shell;  // the relaunch, the settings window, the chosen icon
    DockTileShortcutController* dockTile = nullptr;  // null: the companion tile row is left out
  };
  explicit OtherTabView(Objects objects);
  ~OtherTabView() override;

  OtherTabModel& model() const { return *model_; }
  const Objects& objects() const { return objects_; }
  SettingsScrollView& scrollView() const { return *scroll_; }
  SettingsLeadingCheckboxRow& openAtLoginRow() const { return *openAtLogin_; }
  CollapsibleSettingsSection& section(OtherSettingsSectionID id) const;
  // The width the section builders lay their rows out at.
  double sectionContentWidth() const;
  // The context the seven later builders get.
  OptionsSectionContext& sectionContext() { return *context_; }

  // Rebuilds the open sections' rows now (otherwise it happens on a later turn of the main queue).
  void rebuildNow();
  int rebuildCount() const { return rebuildCount_; }
  bool isPressHeld() const { return pressHeld_; }
  // The animated values of the latest rebuild.
  const OtherTabModel::AnimationKeys& animationKeys() const { return keys_; }
  int animatedRebuildCount() const { return animatedRebuilds_; }

  QSizeF sizeThatFits(double width) const override { return QSizeF(width, 400); }
  void layout() override;
  void viewDidMoveToWindow() override;

 private:
  void scheduleRebuild();
  void refreshInPlace(kit::View& view);
  // Fills the section's content again; rows that come and go animate over `seconds` (0: at once).
  void fillSection(const SectionInfo& info, double seconds);
  void installPressMonitor();
  void removePressMonitor();

  Objects objects_;
  std::unique_ptr<OtherTabModel> model_;
  std::unique_ptr<OptionsSectionContext> context_;
  std::shared_ptr<SettingsScrollView> scroll_;
  std::shared_ptr<SettingsLeadingCheckboxRow> openAtLogin_;
  std::array<std::shared_ptr<CollapsibleSettingsSection>, 9> sections_;
  std::array<bool, 9> builtOpen_{};
  OtherTabModel::AnimationKeys keys_;
  bool rebuildScheduled_ = false;
  bool rebuildAfterPress_ = false;
  bool pressHeld_ = false;
  bool trackpadGesturesSeen_ = false;
  bool keyboardSelection_ = false;  // the value the tab last saw
  int rebuildCount_ = 0;
  int animatedRebuilds_ = 0;
  double builtWidth_ = 0;
  double pendingAnimation_ = 0;  // the longest animation a change waiting for the rebuild was made in
  std::optional<quint64> pressMonitor_;
  std::optional<quint64> menuObserver_;  // the end of a menu's tracking, which took the press's release
  std::vector<QMetaObject::Connection> connections_;
  std::vector<quint64> observers_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The Design and Triggers & shortcuts sections' rows.
OptionsSectionRows designSection(OtherTabView& tab);
OptionsSectionRows triggersSection(OtherTabView& tab);
