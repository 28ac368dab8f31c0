/*
 * Builds the controls of the AI sorting section and keeps them in step with an
 * AISortingPanelModel. User actions go to the model or straight to the settings; the signals that
 * follow lead to update(), which copies the current state back into the controls. The scrolling
 * column exists only while the section is expanded: update() builds it on demand and drops it on
 * collapse, so the pointers to its parts are null in between. Entering a window loads the key
 * state and starts the one-second tick and the cancel observer; leaving it stops both.
 */
#include "settingsui/ai_sorting_panel.h"

#include "ai/ai_api_key_storage.h"
#include "ai/ai_sorting_layout.h"
#include "ai/ai_sorting_manager.h"
#include "kit/alert.h"
#include "kit/backend.h"
#include "kit/localized.h"
#include "kit/main_queue.h"
#include "kit/menu.h"
#include "kit/notification_center.h"
#include "kit/view_text_field.h"
#include "kit/window.h"
#include "settings/settings_helpers.h"
#include "settings/settings_manager.h"
#include "settings/usage_analytics_bridge.h"
#include "settingsui/accent_tint.h"
#include "settingsui/settings_buttons.h"
#include "settingsui/settings_scroll_view.h"
#include "settingsui/spinner.h"
#include "settingsui/toggle_controls.h"

#include <QPainter>
#include <QTextLayout>
#include <QTransform>

namespace {

const char* const kContext = "AISortingPanel";
QString text(const char* english, const char* comment) { return kit::localized(kContext, english, comment); }

constexpr double kMargin = 20;
constexpr double kFieldHeight = 22;

// A control with extra space above and below it, for the column's uneven gaps.
class Padded : public SettingsControl {
 public:
  // Both gaps count towards the reported height, but only the top one moves the child.
  Padded(kit::ViewPtr child, double top, double bottom = 0) : child_(std::move(child)), top_(top), bottom_(bottom) {
    addSubview(child_);
  }
  // A child 18 points high with a top gap of 11 and no bottom gap reports 29.
  QSizeF sizeThatFits(double width) const override {
    const QSizeF inner = fittingSize(*child_, width);
    return QSizeF(width, inner.height() + top_ + bottom_);
  }
  void layout() override {
    // The child is measured again at the real width, so it keeps its natural height even when the
    // frame given to this view is taller.
    child_->setFrame(QRectF(0, top_, bounds().width(), fittingSize(*child_, bounds().width()).height()));
  }

 private:
  kit::ViewPtr child_;
  double top_;
  double bottom_;
};

// The header's round button: the window's background behind the chevron, in a thin outline.
class HeaderButton : public SettingsButton {
 public:
  explicit HeaderButton(std::function<void()> action)
      : SettingsButton(Kind::symbol, QString(), std::move(action), QStringLiteral("chevron.up")) {}
  void draw(QPainter& painter) override {
    const kit::ControlStyle look = style();
    QColor outline = look.secondaryLabel();
    // Scales the alpha the colour already has instead of replacing it: 0.5 becomes 0.2.
    outline.setAlphaF(outline.alphaF() * 0.4);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(outline, 0.5));
    painter.setBrush(look.windowBackground());
    // The inset is half the pen width, so the outline stays inside the bounds: an 18-point button
    // gets a 17.5-point ellipse, whose stroke ends exactly at the edge.
    painter.drawEllipse(bounds().adjusted(0.25, 0.25, -0.25, -0.25));
    // "chevron.up" at 10 points, semibold.
    const QPointF c = bounds().center();
    painter.setPen(QPen(look.secondaryLabel(), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    // Always drawn pointing up, 7 points wide and 3.5 high. The panel turns the button's layer to
    // show the other state, so nothing here depends on it.
    painter.drawPolyline(QPolygonF{c + QPointF(-3.5, 1.75), c + QPointF(0, -1.75), c + QPointF(3.5, 1.75)});
  }
};

}  // namespace

// The key field, with the "AI key is saved" label over its leading edge while a key is saved.
class AISortingKeyField : public SettingsControl {
 public:
  // The label and the seal are added after the field, so they are drawn over it.
  AISortingKeyField() {
    field_ = std::make_shared<kit::TextField>();
    // An access key is a secret: typed, it shows as dots.
    field_->setSecure(true);
    addSubview(field_);
    saved_ = std::make_shared<SettingsText>(text("AI key is saved", "Saved AI key placeholder"));
    addSubview(saved_);
    seal_ = std::make_shared<SealSymbol>();
    addSubview(seal_);
  }

  kit::TextField& field() const { return *field_; }
  bool isSavedLabelShown() const { return !saved_->isHidden(); }

  // Called from every update() of the expanded panel, so about once a second while it is in a
  // window. It has to leave the field alone when nothing changed.
  void show(const AISortingPanelModel& model) {
    // While the user types, the model already holds the same text by the time this runs. Setting
    // it again regardless would write into the field on each keystroke.
    if (field_->text() != model.aiAPIKeyInput()) field_->setText(model.aiAPIKeyInput());
    field_->setPlaceholder(model.aiKeyPlaceholder());
    const bool hasKey = model.hasSavedKeyForSelectedProvider();
    // A saved key makes the field read-only; it has to be removed before another can be typed.
    field_->setEditable(!hasKey);
    saved_->setColor(style().secondaryLabel());
    // The entrance is replayed only when the model's count has moved since the last call. The
    // label stays visible when one provider with a key replaces another, so without the count the
    // switch would leave no visible sign here.
    const bool replay = hasKey && switchCount_ != model.aiSavedKeyLabelSwitchCount();
    // Stored even when there is no key, so that an old switch is not animated later, when a key
    // appears.
    switchCount_ = model.aiSavedKeyLabelSwitchCount();
    saved_->setHidden(!hasKey);
    seal_->setHidden(!hasKey);
    if (replay) enter();
  }

  QSizeF sizeThatFits(double width) const override { return QSizeF(width, kFieldHeight); }
  void layout() override {
    field_->setFrame(bounds());
    const QSizeF label = saved_->sizeThatFits(bounds().width());
    const double y = (bounds().height() - label.height()) / 2;
    saved_->setFrame(QRectF(6, y, label.width(), label.height()));
    // The seal follows the label's measured width, so translations may be longer: a 90-point label
    // puts it at x = 102. In the 22-point field its y is 4.
    seal_->setFrame(QRectF(6 + label.width() + 6, (bounds().height() - 14) / 2, 14, 14));
  }

 private:
  // "checkmark.seal.fill" in green.
  class SealSymbol : public kit::View {
   public:
    void draw(QPainter& painter) override { drawSymbol(painter, QStringLiteral("checkmark.seal.fill"), bounds(), Qt::green); }
    // Keeps the seal out of hit testing, so it takes no clicks meant for the field.
    kit::View* hitTest(QPointF) override { return nullptr; }
  };

  // The label comes in from 14 points to the right, fading in (ease out, 0.25 s).
  void enter() {
    for (const kit::ViewPtr& part : {kit::ViewPtr(saved_), kit::ViewPtr(seal_)}) {
      // The zero-length step puts the part at its starting point at once, and the next one brings
      // it to its normal place. Without it the part would already be in its final state and
      // nothing would move.
      animateEaseInOut(0, [&] {
        part->layer()->setOpacity(0);
        part->layer()->setTransform(QTransform::fromTranslate(14, 0));
      });
      animateEaseInOut(0.25, [&] {
        part->layer()->setOpacity(1);
        part->layer()->setTransform(QTransform());
      });
    }
  }

  std::shared_ptr<kit::TextField> field_;
  std::shared_ptr<SettingsText> saved_;
  std::shared_ptr<kit::View> seal_;
  int switchCount_ = 0;
};

// --- the link sentence ---------------------------------------------------------------------------

void AISortingLinkSentence::setText(const QString& sentence, const QString& link) {
  // The panel passes both texts on every update, so unchanged ones must not cause a repaint.
  if (sentence == sentence_ && link == link_) return;
  sentence_ = sentence;
  link_ = link;
  // Only a repaint is requested here. A new wrapped height is picked up because the panel marks
  // the whole column for layout in the same update.
  setNeedsDisplay();
}

// Measures with the same font that draw() uses; if the two differed, the wrapped lines would not
// fit the frame.
QSizeF AISortingLinkSentence::sizeThatFits(double width) const {
  return QSizeF(width, kit::ControlStyle::measure(sentence_, kit::ControlStyle::body(), width).height());
}

void AISortingLinkSentence::draw(QPainter& painter) {
  QTextLayout layout(sentence_, kit::ControlStyle::body());
  QTextCharFormat linkFormat;
  linkFormat.setForeground(QColor(0, 122, 255));
  // The first occurrence is coloured. For "Create a free API key in the Groq console and paste it
  // above." and "Groq console" this gives position 29, length 12. An empty link is ruled out
  // first, because indexOf() would find it at 0.
  const qsizetype at = link_.isEmpty() ? -1 : sentence_.indexOf(link_);
  if (at >= 0) layout.setFormats({QTextLayout::FormatRange{static_cast<int>(at), static_cast<int>(link_.size()), linkFormat}});
  QTextOption option;
  option.setWrapMode(QTextOption::WordWrap);
  layout.setTextOption(option);
  layout.beginLayout();
  double y = 0;
  // createLine() returns an invalid line once the text is used up. Each line needs its width
  // before its height is read, and y adds up the heights so that the lines stack.
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(bounds().width());
    line.setPosition(QPointF(0, y));
    y += line.height();
  }
  layout.endLayout();
  // The pen colours the text that has no format of its own; the link range keeps its blue.
  painter.setPen(style().secondaryLabel());
  layout.draw(&painter, QPointF());
}

bool AISortingLinkSentence::mouseUp(const kit::Event& event) {
  // The click counts only if the button is released inside the sentence, so dragging out of it
  // takes the click back.
  if (bounds().contains(locationOf(event)) && onClick) onClick();
  return true;
}

// --- the panel -----------------------------------------------------------------------------------

AISortingPanelModel::Dependencies AISortingPanel::sharedDependencies(SettingsManager& settings, AppManager& catalogue) {
  // These values are matched by position, so their order has to follow Dependencies.
  return {settings, catalogue, AISortingManager::shared(), AISortingLayout::shared(), UsageAnalyticsBridge::shared(),
          &AIAPIKeyStorage::forProvider};
}

// The header button has to exist before the update() at the end, which sets its transform without
// a null check. That first update() also builds the column if the section is stored as expanded.
AISortingPanel::AISortingPanel(AISortingPanelModel::Dependencies dependencies)
    : model_(std::make_unique<AISortingPanelModel>(std::move(dependencies))) {
  collapseButton_ = std::make_shared<HeaderButton>([this] { toggleCollapsed(); });
  collapseButton_->setFixedSize(QSizeF(headerButtonSize, headerButtonSize));
  collapseButton_->setFont(kit::ControlStyle::font(10, QFont::DemiBold));
  addSubview(collapseButton_);
  // The model is the connection's context object, so both connections end when it is destroyed.
  QObject::connect(model_.get(), &AISortingPanelModel::changed, model_.get(), [this] { update(); });
  QObject::connect(&model_->settings(), &SettingsManager::settingChanged, model_.get(), [this](const QString& name) {
    // Only the settings this panel displays matter here. They can also be changed elsewhere, and
    // the collapse button relies on this path too.
    if (name == SettingName::aiSortingCollapsedInSettings || name == SettingName::aiSortingOnlyAppsNotInFolders ||
        name == SettingName::aiSortingModelPreference) {
      update();
    }
  });
  update();
}

// The timer and the observer both hold a pointer to this panel, so they are released here if it is
// destroyed while still in a window. An id of 0 means there is none.
AISortingPanel::~AISortingPanel() {
  if (timer_) kit::mainQueue().cancel(timer_);
  if (cancelObserver_) kit::notificationCenter().removeObserver(cancelObserver_);
}

// The state lives in the settings and not in the panel; collapsedShown_ only remembers what was
// last displayed.
bool AISortingPanel::isCollapsed() const { return model_->settings().aiSortingCollapsedInSettings(); }

kit::TextField* AISortingPanel::keyField() const { return keyRow_ ? &keyRow_->field() : nullptr; }

// The hidden check is needed because update() fills in the label even without a run, when the
// model returns its stage 0 text.
QString AISortingPanel::statusText() const { return status_ && !status_->isHidden() ? status_->text() : QString(); }

bool AISortingPanel::isSavedKeyLabelShown() const { return keyRow_ && keyRow_->isSavedLabelShown(); }

// Only flips the stored setting; the settingChanged handler then calls update(), which builds or
// drops the column. The write sits inside the animation block so that the changes it sets off are
// made there.
void AISortingPanel::toggleCollapsed() {
  animateEaseInOut(0.25, [this] {
    SettingsManager& settings = model_->settings();
    settings.setAiSortingCollapsedInSettings(!settings.aiSortingCollapsedInSettings());
  });
}

// Creates the parts and their callbacks but leaves titles, enabled states and texts to update(),
// which has to follow. Must be called only while scroll_ is null, or a second column would be
// inserted.
void AISortingPanel::buildExpandedContent() {
  scroll_ = std::make_shared<SettingsScrollView>();
  scroll_->setFeathersEnabled(true);
  SettingsStack& column = scroll_->stack();
  column.setSpacing(8);
  column.setInsets({19, kMargin, 30, kMargin});

  column.addArrangedSubview(std::make_shared<SettingsText>(text("AI sorting", "AI sorting section title"),
                                                           kit::ControlStyle::headline()));
  keyRow_ = std::make_shared<AISortingKeyField>();
  // Each keystroke goes to the model, whose changed signal comes back through update() to the
  // field. The round trip ends there, because both hold the same text by then.
  keyRow_->field().onTextChanged = [this](const QString& typed) { model_->setAIAPIKeyInput(typed); };
  keyRow_->field().onSubmit = [this] { model_->saveAIKey(); };

  auto keyButtons = std::make_shared<SettingsRow>(8);
  saveButton_ = std::make_shared<SettingsButton>(SettingsButton::Kind::push, text("Save key", "Save AI API key button"),
                                                 [this] { model_->saveAIKey(); });
  removeButton_ = std::make_shared<SettingsButton>(SettingsButton::Kind::push,
                                                   text("Remove key", "Remove AI API key button"),
                                                   [this] { model_->removeAIKey(); });
  keyButtons->addLeading(saveButton_);
  keyButtons->addLeading(removeButton_);
  // The buttons sit 2 points under the field.
  auto keyGroup = std::make_shared<SettingsStack>(2);
  keyGroup->addArrangedSubview(keyRow_);
  keyGroup->addArrangedSubview(keyButtons);
  // The padding adds to the column's spacing of 8, so the gap above the key field is 13 points.
  column.addArrangedSubview(std::make_shared<Padded>(keyGroup, 5));

  SettingsManager& settings = model_->settings();
  // Bound directly to the setting, bypassing the model. Writing it raises settingChanged, and the
  // update() that follows switches the description to the other scope.
  scopeToggle_ = std::make_shared<CheckBox>(
      Binding<bool>{[&settings] { return settings.aiSortingOnlyAppsNotInFolders(); },
                    [&settings](const bool& on) { settings.setAiSortingOnlyAppsNotInFolders(on); }},
      text("Only sort apps that are not in folders", "AI sorting only apps not in folders toggle"), CheckBox::Look::native);
  column.addArrangedSubview(std::make_shared<Padded>(scopeToggle_, 11));

  auto modelRow = std::make_shared<SettingsRow>(8);
  modelRow->addLeading(std::make_shared<SettingsText>(text("AI model", "AI sorting model picker label")));
  modelPicker_ = std::make_shared<PopUpButton>();
  // Filled before the selection callback is set, so that building the menu cannot select a model.
  populateModelPicker();
  modelPicker_->onSelectionChanged = [this](kit::MenuItem& item) {
    // Items that do not map to a model, such as the provider headings, are ignored.
    if (const auto model = optionFromRaw<AISortingModelPreference>(item.representedObject().toString())) {
      model_->selectAIModel(*model);
    }
  };
  modelRow->addItem({modelPicker_, 200.0, false, false, 14});
  column.addArrangedSubview(std::make_shared<Padded>(modelRow, 11));

  auto runRow = std::make_shared<SettingsRow>(12);
  organizeButton_ = std::make_shared<SettingsButton>(SettingsButton::Kind::prominent, QString(),
                                                     [this] { model_->organizeApps(); });
  accentTint_ = std::make_unique<ComplementaryAccentTint>();
  organizeButton_->setTint(accentTint_->tint());
  // The callback holds the button weakly, so the tint object does not keep it alive after a
  // collapse.
  accentTint_->onChange = [button = std::weak_ptr<SettingsButton>(organizeButton_)](const QColor& tint) {
    if (auto b = button.lock()) b->setTint(tint);
  };
  spinner_ = std::make_shared<Spinner>(16 * 0.7);
  status_ = std::make_shared<SettingsText>(QString(), kit::ControlStyle::caption());
  runRow->addLeading(organizeButton_);
  runRow->addLeading(spinner_);
  runRow->addItem({status_, std::nullopt, true, false, -6});  // 6 points after the spinner
  runRow_ = runRow;
  column.addArrangedSubview(std::make_shared<Padded>(runRow, 14));

  description_ = std::make_shared<SettingsText>(QString(), kit::ControlStyle::body(), std::nullopt, true);
  sentence_ = std::make_shared<AISortingLinkSentence>();
  sentence_->onClick = [this] { model_->openAIKeyPage(); };
  column.addArrangedSubview(std::make_shared<Padded>(description_, 12));
  column.addArrangedSubview(sentence_);

  // Index 0 puts the column behind the header button, which the constructor added earlier.
  insertSubview(scroll_, 0);
}

// Each provider gets a disabled heading followed by its models. The model entries carry their raw
// value, by which the selection callback and update() recognise them; titles are for display only.
void AISortingPanel::populateModelPicker() {
  modelPicker_->removeAllItems();
  for (const auto& [title, provider] : {std::pair{QStringLiteral("Google"), AISortingProvider::google},
                                        std::pair{QStringLiteral("Groq"), AISortingProvider::groq}}) {
    modelPicker_->addItem(title)->setEnabled(false);
    for (const AISortingModelPreference m : models(provider)) {
      modelPicker_->addItem(displayName(m), rawValue(m))->setEnabled(true);
    }
  }
}

// Brings everything shown into line with the model and the settings. It runs on each changed
// signal, including the model's one-second tick, so steps that would animate or disturb the user
// compare first.
void AISortingPanel::update() {
  const bool collapsed = isCollapsed();
  if (!collapsed && !scroll_) buildExpandedContent();
  // scroll_ stands for the whole set of parts: the code below uses them unchecked whenever it is
  // set, so they all have to be dropped together. A half-typed key is not lost, as the model keeps
  // it and show() puts it back.
  if (collapsed && scroll_) {
    scroll_->removeFromSuperview();
    scroll_.reset();
    runRow_.reset();
    accentTint_.reset();
    keyRow_.reset();
    saveButton_.reset();
    removeButton_.reset();
    scopeToggle_.reset();
    modelPicker_.reset();
    organizeButton_.reset();
    spinner_.reset();
    status_.reset();
    description_.reset();
    sentence_.reset();
  }
  if (collapsed != collapsedShown_) {
    // Empty until the first update, which therefore sets the chevron but does not report a height
    // change.
    const bool changed = collapsedShown_.has_value();
    // Stored before onHeightChange is called, so an update() caused by that callback does not
    // enter this block again.
    collapsedShown_ = collapsed;
    // One drawing serves both states: pointing up while collapsed, given half a turn while
    // expanded. The turn is applied before the shift, so the 0.5 points still go downwards.
    collapseButton_->layer()->setTransform(collapsed ? QTransform::fromTranslate(0, -0.5)
                                                     : QTransform::fromTranslate(0, 0.5).rotate(180));
    setNeedsLayout();
    if (changed && onHeightChange) onHeightChange();
  }
  const AISortingPanelModel& m = *model_;
  if (scroll_) {
    const bool hasKey = m.hasSavedKeyForSelectedProvider();
    keyRow_->show(m);
    // Saving and removing exclude each other, matching the field, which is editable only without a
    // saved key.
    saveButton_->setEnabled(!hasKey);
    removeButton_->setEnabled(hasKey);
    scopeToggle_->update();
    for (int i = 0; i < modelPicker_->numberOfItems(); ++i) {
      // Items are found by raw value because the headings shift the positions: the first Google
      // model is item 1, not 0.
      if (modelPicker_->itemAt(i)->representedObject().toString() == rawValue(m.localAISortingModelPreference())) {
        if (modelPicker_->indexOfSelectedItem() != i) modelPicker_->selectItemAt(i);
      }
    }
    organizeButton_->setTitle(m.organizeButtonTitle());
    organizeButton_->setEnabled(m.isOrganizeEnabled());
    spinner_->setHidden(!m.isAISortingInProgress());
    status_->setHidden(!m.isAISortingInProgress());
    status_->setColor(SettingsControl::style().secondaryLabel());
    // The text is set only when it differs; otherwise the animation would start again on every
    // tick.
    if (status_->text() != m.aiSortingStatusText()) {
      animateEaseInOut(0.25, [&] { status_->setText(m.aiSortingStatusText()); });
    }
    description_->setColor(SettingsControl::style().secondaryLabel());
    description_->setText(m.aiSortingDescription());
    sentence_->setText(m.aiKeyPageSentence(), m.aiKeyPageLinkText());
    // New titles and statuses change widths in this row, and the wrapped description can change
    // height, so both the row and the column are laid out again.
    runRow_->setNeedsLayout();
    scroll_->stack().setNeedsLayout();
  }
  // Outside the block above, so that a result is also announced while the section is collapsed.
  presentAlertIfNeeded();
  setNeedsDisplay();
}

void AISortingPanel::presentAlertIfNeeded() {
  if (!model_->showAISortingAlert()) {
    // Rearmed once the model's flag has dropped, so that the next alert can appear.
    alertShown_ = false;
    return;
  }
  // The flag stays up until the user answers while updates keep coming; without this check each of
  // them would open another alert.
  if (alertShown_) return;
  alertShown_ = true;
  auto alert = std::make_shared<kit::Alert>();
  alert->messageText = model_->aiSortingAlertTitle();
  alert->informativeText = model_->aiSortingAlertMessage();
  alert->addButton(model_->alertButtonTitle());
  // The captured pointer keeps the alert alive as long as the callback exists. The answer's number
  // is ignored, since there is just one button. Dismissing emits changed, and that update() rearms
  // alertShown_.
  const auto done = [this, alive = std::weak_ptr<bool>(alive_), alert](int) {
    if (!alive.expired()) model_->dismissAlert();
  };
  if (kit::Window* w = window()) {
    alert->beginSheetModal(*w, done);
  } else {
    // Without a window (the tab is being torn down) the alert is shown on its own.
    kit::mainQueue().async([alert, done] { done(alert->runModal()); });
  }
}

void AISortingPanel::layout() {
  const double w = bounds().width();
  // In a panel 400 points wide the button sits at x = 191 and runs from y = -9 to 9, so its lower
  // edge meets the start of the scrolling area.
  collapseButton_->setFrame(QRectF((w - headerButtonSize) / 2, -headerButtonSize / 2, headerButtonSize, headerButtonSize));
  if (scroll_) {
    // The height is held at 0 or more for frames lower than the header. At the full 365 points the
    // area gets 356.
    scroll_->setFrame(QRectF(0, headerHeight, w, std::max(0.0, bounds().height() - headerHeight)));
    // The column takes its natural height, which may exceed the visible area, and the same height
    // is given to the scroll view as the length to scroll.
    scroll_->stack().setFrame(QRectF(0, 0, w, fittingSize(scroll_->stack(), w).height()));
    scroll_->setDocumentHeight(fittingSize(scroll_->stack(), w).height());
  }
}

void AISortingPanel::draw(QPainter& painter) {
  const kit::ControlStyle look = SettingsControl::style();
  // The divider the header button sits on, inset 20 points on both sides.
  painter.setPen(QPen(look.separator(), 1));
  // At y = 0.5 the one-point line fills exactly the panel's top point.
  painter.drawLine(QPointF(kMargin, 0.5), QPointF(bounds().width() - kMargin, 0.5));
}

void AISortingPanel::viewDidMoveToWindow() {
  const bool shown = window() != nullptr;
  // A move from one window straight to another changes nothing here, so the timer and the observer
  // are not registered twice.
  if (shown == shownInWindow_) return;
  shownInWindow_ = shown;
  if (shown) {
    // Reads the stored keys and model choice afresh each time the panel appears; this also clears
    // a half-typed key.
    model_->loadAIKeyState();
    std::weak_ptr<bool> alive = alive_;
    // The model's run stages and cooldown advance only through this tick, so both stand still
    // while the panel is in no window. The run itself goes on.
    timer_ = kit::mainQueue().every(1.0, [this, alive] {
      if (!alive.expired()) model_->tickAISortingTimer();
    });
    cancelObserver_ = kit::notificationCenter().addObserver(aiSortingCancelRequestedNotification,
                                                            [this, alive](const kit::Notification&) {
                                                              if (!alive.expired()) model_->cancelAISorting();
                                                            });
  } else {
    if (timer_) kit::mainQueue().cancel(timer_);
    // Zeroed so that the destructor does not release the timer a second time; the same goes for
    // the observer below.
    timer_ = 0;
    if (cancelObserver_) kit::notificationCenter().removeObserver(cancelObserver_);
    cancelObserver_ = 0;
  }
}
