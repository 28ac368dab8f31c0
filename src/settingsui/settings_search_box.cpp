/*
 * Typing in the field and setText from code both end in changed, which swaps the magnifier and the
 * clear button and then passes the untrimmed text to the owner. The clear button is merely a
 * setText with an empty string, so clearing is reported like any other edit.
 */
#include "settingsui/settings_search_box.h"

#include "kit/view_text_field.h"
#include "settingsui/settings_buttons.h"

SettingsSearchBox::SettingsSearchBox(QString placeholder) {
  layer()->setCornerRadius(6);
  layer()->setBorderWidth(1);
  layer()->setBorderColor(QColor(128, 128, 128, 128));
  const QColor secondary = style().secondaryLabel();
  magnifier_ = kit::View::make<SymbolImageView>(QStringLiteral("magnifyingglass"), 14, secondary);
  field_ = std::make_shared<kit::TextField>();
  field_->setPlaceholder(placeholder);
  field_->setBordered(false);
  field_->onTextChanged = [this](const QString& text) { changed(text); };
  clear_ = kit::View::make<SettingsButton>(SettingsButton::Kind::symbol, QString(), [this] { setText({}); },
                                           QStringLiteral("xmark.circle.fill"));
  clear_->setTint(secondary);
  addSubview(magnifier_);
  addSubview(field_);
  addSubview(clear_);
  // Sets the first icon state; no owner can have set onTextChanged yet, so nothing is reported.
  changed(QString());
}

QString SettingsSearchBox::text() const { return field_->text(); }

void SettingsSearchBox::setText(const QString& text) {
  // Setting the same text again ends here, so an owner that writes the text back from its callback
  // causes no loop.
  if (text == field_->text()) return;
  field_->setText(text);
  changed(text);
}

bool SettingsSearchBox::showsMagnifier() const { return !magnifier_->isHidden(); }
bool SettingsSearchBox::showsClearButton() const { return !clear_->isHidden(); }

void SettingsSearchBox::changed(const QString& text) {
  // The raw text decides, not the trimmed query: blanks hide the magnifier.
  magnifier_->setHidden(!text.isEmpty());
  clear_->setHidden(text.isEmpty());
  // Keeps the box alive if the callback drops its last owner. The constructor also comes through
  // here, before a shared pointer owns the box: lock then gives null, where shared_from_this would
  // throw.
  auto keep = weak_from_this().lock();
  if (onTextChanged) onTextChanged(text);
}

void SettingsSearchBox::layout() {
  const QSizeF box = bounds().size();
  magnifier_->setFrame(QRectF(6, (box.height() - 16) / 2, 16, 16));
  // The field keeps 28 points free on both sides whichever icon shows, so the text does not shift:
  // a box 200 wide gives 144. Below 56 the width stays 0.
  field_->setFrame(QRectF(28, (box.height() - 22) / 2, std::max(0.0, box.width() - 28 - 28), 22));
  clear_->setFrame(QRectF(box.width() - 6 - 20, (box.height() - 20) / 2, 20, 20));
}
