#pragma once
// The search box of the settings' application lists: a rounded grey outline holding the
// magnifier (while the text is empty), a plain text field and a clear button (while it is not).
// Main thread only.

#include "settingsui/settings_control.h"

namespace kit {
class TextField;
}
class SettingsButton;

class SettingsSearchBox : public SettingsControl {
 public:
  static constexpr double height = 30;

  explicit SettingsSearchBox(QString placeholder);

  QString text() const;
  // From code: reported like an edit when it changes the text.
  void setText(const QString& text);
  kit::TextField& field() const { return *field_; }
  bool showsMagnifier() const;
  bool showsClearButton() const;
  SettingsButton& clearButton() const { return *clear_; }

  // After every change of the text.
  std::function<void(const QString&)> onTextChanged;

  QSizeF sizeThatFits(double width) const override { return QSizeF(width, height); }
  void layout() override;

 private:
  void changed(const QString& text);

  std::shared_ptr<SymbolImageView> magnifier_;
  std::shared_ptr<kit::TextField> field_;
  std::shared_ptr<SettingsButton> clear_;
};
