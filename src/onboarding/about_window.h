#pragma once
// The About window: the program's icon (where its icon is chosen), its name and version, the two
// preferences for daily update checks and anonymous usage data, and the links to the maker's
// feedback and privacy pages. Each showing closes any About window and builds a fresh one; the
// last one is kept until the next. Main thread only.

#include "kit/view.h"
#include "onboarding/about_icon_menu.h"

#include <QMetaObject>
#include <QString>
#include <memory>
#include <optional>

namespace kit {
class Window;
}
class AppIconStore;
class CheckBox;
class OnboardingTextView;
class SettingsManager;

class AboutWindow : public kit::View {
 public:
  static constexpr double width = 290;
  static constexpr double height = 430;

  AboutWindow(SettingsManager& settings, AppIconStore& iconStore);
  ~AboutWindow() override;

  // "Version 1.2", with "1.0" when the bundle names no version.
  static QString versionString();
  static QString feedbackPagePath() { return QStringLiteral("/contact.html"); }
  static QString privacyPagePath() { return QStringLiteral("/privacy-policy.html"); }

  bool isTwoLineLabel() const { return isTwoLineLabel_; }
  double updateRowSpacing() const { return isTwoLineLabel_ ? 7 : -5; }
  AboutIconDisplayController& iconDisplay() { return display_; }
  AboutIconHandlers& iconHandlers() { return handlers_; }
  AboutIconCrossfadeView& iconView() { return *iconView_; }
  kit::View& iconArea() { return *iconArea_; }
  OnboardingTextView& updateLabel() { return *updateLabel_; }
  OnboardingTextView& usageLabel() { return *usageLabel_; }
  OnboardingTextView& feedbackLink() { return *feedback_; }
  OnboardingTextView& privacyLink() { return *privacy_; }
  CheckBox& updateCheckBox() { return *updateBox_; }
  CheckBox& usageCheckBox() { return *usageBox_; }

  void viewDidMoveToWindow() override;
  void layout() override;
  void update() override;

 private:
  SettingsManager& settings_;
  AppIconStore& store_;
  AboutIconDisplayController display_;
  AboutIconHandlers handlers_;
  bool isTwoLineLabel_ = false;
  bool measured_ = false;
  bool appeared_ = false;
  std::optional<QString> seenSelection_;
  std::shared_ptr<kit::View> iconArea_;
  std::shared_ptr<AboutIconCrossfadeView> iconView_;
  std::shared_ptr<PassThroughRightClickNSView> menuOverlay_;
  std::shared_ptr<OnboardingTextView> name_;
  std::shared_ptr<OnboardingTextView> version_;
  std::shared_ptr<CheckBox> updateBox_;
  std::shared_ptr<CheckBox> updateBalance_;
  std::shared_ptr<OnboardingTextView> updateLabel_;
  std::shared_ptr<CheckBox> usageBox_;
  std::shared_ptr<CheckBox> usageBalance_;
  std::shared_ptr<OnboardingTextView> usageLabel_;
  std::shared_ptr<OnboardingTextView> feedback_;
  std::shared_ptr<OnboardingTextView> privacy_;
  QMetaObject::Connection storeConnection_;
  QMetaObject::Connection settingsConnection_;
};

class AboutWindowController {
 public:
  // The window's identifier; windows whose identifier contains "About" are About windows.
  static inline const QString windowIdentifier = QStringLiteral("AboutWindow");

  AboutWindowController(SettingsManager& settings, AppIconStore& iconStore);
  ~AboutWindowController();

  // Closes every About window (by title or identifier), makes a new one and brings it front.
  static void show(SettingsManager& settings, AppIconStore& iconStore);
  // The controller made last, kept after its window closed.
  static AboutWindowController* current();

  kit::Window& window() { return *window_; }
  AboutWindow& view() { return *view_; }
  // At the floating level in compact mode; key, in front, the program activated.
  void bringToFront();

 private:
  SettingsManager& settings_;
  std::shared_ptr<kit::Window> window_;
  std::shared_ptr<AboutWindow> view_;
};
