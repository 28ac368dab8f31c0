/*
 * Builds two sheets for the settings window and the slider rows for the compact-mode page
 * indicators. Both sheets go through `presentSheet`, which creates the window, has the content
 * built around an `end` action, and attaches the sheet; the content reaches `end` through its
 * Cancel and Done callbacks. They differ in when a change lands. The advanced layout sheet writes
 * settings as its sliders move and restores a snapshot on Cancel, while the folders sheet edits a
 * list of its own and hands it over to be stored on Done.
 */
#include "settingsui/options_sheets.h"

#include "catalogue/app_manager.h"
#include "kit/key_codes.h"
#include "kit/localized.h"
#include "kit/notification_center.h"
#include "kit/backend.h"
#include "kit/window.h"
#include "settings/settings_manager.h"
#include "settingsui/option_rows.h"
#include "settingsui/option_section_shell.h"
#include "settingsui/other_tab_view.h"
#include "settingsui/settings_buttons.h"
#include "settingsui/settings_scroll_view.h"
#include "settingsui/tick_marked_slider.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <optional>

namespace {

QString tr(const char* english, const char* comment) { return kit::localized("OptionsSheets", english, comment); }

QString percentText(int percent) { return QStringLiteral("%1%").arg(percent); }

// A text whose weight is bold exactly while `value` is 100.
class DefaultBoldText : public BoundText {
 public:
  DefaultBoldText(std::function<int()> value, std::function<QString()> text, QFont regular)
      : BoundText(std::move(text), regular), value_(std::move(value)), regular_(std::move(regular)) {
    // The base constructor ran before `value_` was set, so the first weight can only be chosen
    // here. The class is named because a virtual call in a constructor would not reach a subclass
    // anyway.
    DefaultBoldText::update();
  }
  void update() override {
    BoundText::update();
    // Starts from the stored regular font each time, so the bold goes away again when the value
    // leaves 100.
    QFont font = regular_;
    if (value_() == 100) font.setBold(true);
    setFont(font);
  }

 private:
  std::function<int()> value_;
  QFont regular_;
};

std::shared_ptr<SettingsRow> captionRow(std::function<int()> value, bool withEnds, const QFont& font) {
  const kit::ControlStyle style = SettingsControl::style();
  auto row = std::make_shared<SettingsRow>(0);
  if (withEnds) {
    row->addLeading(std::make_shared<SettingsText>(tr("Lower", "Lower label for advanced layout sliders"),
                                                   kit::ControlStyle::caption(), style.secondaryLabel()));
  }
  // Weight and wording both come from `value`, so they change together: 100 shows the default
  // label in bold, 95 shows "95%" in the regular weight.
  auto centre = std::make_shared<DefaultBoldText>(
      value,
      [value] {
        const int v = value();
        return v == 100 ? tr("AdvancedLayoutDefaultLabel", "Default label for advanced layout sliders") : percentText(v);
      },
      font);
  centre->setAlignment(Qt::AlignCenter);
  row->addStretching(centre);
  if (withEnds) {
    row->addTrailing(std::make_shared<SettingsText>(tr("Higher", "Higher label for advanced layout sliders"),
                                                    kit::ControlStyle::caption(), style.secondaryLabel()));
  }
  return row;
}

// A view that refreshes its whole subtree after a setting it shows changed.
void refreshTree(kit::View& view) {
  // The view goes first, so subviews that its `update` has just replaced are the ones walked next.
  view.update();
  for (const kit::ViewPtr& child : view.subviews()) refreshTree(*child);
}

// A sheet window on `parent` holding `content`, `height` high or, without one, as high as the
// content at `width`; the returned action ends it.
std::function<void()> presentSheet(kit::Window& parent, double width, std::optional<double> height,
                                   const std::function<kit::ViewPtr(std::function<void()> end)>& build) {
  using namespace kit::WindowStyle;
  auto sheet = kit::Window::create(QRectF(0, 0, width, height.value_or(0)), titled | fullSizeContentView);
  sheet->setReleasedWhenClosed(false);
  // The content keeps `end` in its callbacks and the sheet keeps the content, so a strong pointer
  // to the sheet in `end` would close a circle and keep all of them alive.
  std::weak_ptr<kit::Window> weakParent = parent.weak_from_this();
  std::weak_ptr<kit::Window> weakSheet = sheet;
  auto end = [weakParent, weakSheet] {
    auto p = weakParent.lock();
    auto s = weakSheet.lock();
    // Acts only while this sheet is the one attached to the parent. A call that comes after the
    // parent has gone, or when another sheet has taken its place, does nothing.
    if (p && s && p->attachedSheet() == s.get()) p->endSheet(s.get());
  };
  // Built before the final size is known, since without a given height the content itself is
  // measured next.
  kit::ViewPtr content = build(end);
  double h = height.value_or(0);
  // Only a `SettingsControl` can be measured. Other content would be left 0 points high, so its
  // caller has to pass a height.
  if (const auto* control = dynamic_cast<const SettingsControl*>(content.get()); control && !height) {
    h = control->sizeThatFits(width).height();
  }
  sheet->setFrame(QRectF(0, 0, width, h));
  content->setFrame(QRectF(0, 0, width, h));
  sheet->setContentView(content);
  // Closing takes two steps: `end` detaches the sheet from its parent, and this handler then
  // closes the window.
  parent.beginSheet(sheet, [weakSheet](int) {
    if (auto ended = weakSheet.lock()) ended->close();
  });
  // Makes Escape and Return reach the content's `keyDown` at once, without a click into the sheet
  // first.
  sheet->makeFirstResponder(content.get());
  return end;
}

// Escape is the sheet's "Cancel", Return (either key) its "Done"; other keys are not the sheet's.
template <typename Sheet>
bool sheetKeyDown(Sheet& sheet, const kit::Event& event) {
  if (event.keyCode == kit::KeyCode::escape) {
    sheet.cancel();
    return true;
  }
  if (event.keyCode == kit::KeyCode::returnKey || event.keyCode == kit::KeyCode::keypadEnter) {
    sheet.done();
    return true;
  }
  return false;
}

}  // namespace

// --- Advanced layout sheet ----------------------------------------------------------------------------

AdvancedLayoutSettingsSheetView::AdvancedLayoutSettingsSheetView(SettingsManager& settings, double sliderWidth,
                                                                 double sliderLabelSpacing,
                                                                 std::function<void()> onCancel,
                                                                 std::function<void()> onDone)
    : settings_(settings), state_(settings), onCancel_(std::move(onCancel)), onDone_(std::move(onDone)) {
  const kit::ControlStyle style = SettingsControl::style();
  top_ = std::make_shared<SettingsStack>();
  top_->setInsets({23, 0, 26, 0});
  top_->addArrangedSubview(std::make_shared<SettingsText>(
      tr("Advanced layout settings (full screen mode)", "Advanced layout settings sheet title"),
      kit::ControlStyle::headline()));
  addSubview(top_);

  box_ = std::make_shared<SettingsScrollView>();
  SettingsStack& rows = box_->stack();
  rows.setSpacing(16);
  rows.setInsets({14, 0, 14, 0});
  // The closures below keep this pointer for as long as the sheet exists, so the settings must
  // outlive it.
  SettingsManager* s = &settings_;
  for (size_t i = 0; i < advancedLayoutRows().size(); ++i) {
    const AdvancedLayoutRow& row = advancedLayoutRows()[i];
    // Lines go above the third, fifth, seventh and ninth row, which groups the rows before them in
    // pairs. The choice is by index alone, so a row added to or moved within the table shifts the
    // groups.
    if (i == 2 || i == 4 || i == 6 || i == 8) {
      auto divider = std::make_shared<SettingsStack>();
      divider->setInsets({5, 16, 5, 16});
      struct Line : SettingsControl {
        QSizeF sizeThatFits(double w) const override { return QSizeF(w, 1); }
        // The colour is asked for at each draw instead of being stored with the line.
        void draw(QPainter& p) override { p.fillRect(bounds(), style().separator()); }
      };
      divider->addArrangedSubview(std::make_shared<Line>());
      rows.addArrangedSubview(divider);
    }
    auto block = std::make_shared<SettingsStack>(sliderLabelSpacing);
    block->setInsets({0, 16, 0, 16});
    block->addArrangedSubview(std::make_shared<SettingsText>(tr(row.title, row.comment), kit::ControlStyle::body()));
    // `get` is a pointer to a member function, copied from the table. This lets one loop serve
    // settings that each have their own getter, and the value is read afresh at each call.
    std::function<int()> value = [s, get = row.get] { return (s->*get)(); };
    const QFont captionFont = kit::ControlStyle::caption();
    std::shared_ptr<SettingsRow> caption;
    if (row.caption == AdvancedLayoutRow::Caption::value) {
      // The value caption shows the number itself, also at 100.
      caption = std::make_shared<SettingsRow>(0);
      auto text = std::make_shared<DefaultBoldText>(value, [value] { return percentText(value()); }, captionFont);
      text->setAlignment(Qt::AlignCenter);
      caption->addStretching(text);
    } else {
      caption = captionRow(value, row.caption == AdvancedLayoutRow::Caption::scaleWithEnds, captionFont);
    }
    // Points at the table's entry and not at the loop variable, so the slider can use it after the
    // loop as long as the table keeps its storage.
    const AdvancedLayoutRow* r = &row;
    // The binding's getter turns the setting into a position and its setter commits a new one. The
    // last argument passes the editing state on to the settings, so that `isSliderTracking` is
    // true during a drag.
    auto slider = std::make_shared<TickMarkedSlider>(
        Binding<double>{[s, r] { return r->position(*s); },
                        [s, r, this](const double& position) {
                          // The Option key is read at each commit, so pressing or releasing it in
                          // the middle of a drag takes effect from the next position on.
                          r->commit(*s, position, OptionRows::optionKeyHeld());
                          // Refreshes the whole box and not just this row, so a caption or slider
                          // that depends on the same setting follows too.
                          refreshTree(*box_);
                        }},
        row.lowestPosition, row.highestPosition, row.tickCount(), row.fineTickCount(),
        [s](bool editing) { s->isSliderTracking = editing; });
    auto sliderBlock = std::make_shared<SettingsStack>(row.caption == AdvancedLayoutRow::Caption::value ? 2 : 8);
    // The caption is measured at the slider's width and not the sheet's, so that its centre lies
    // over the middle of the slider.
    caption->setFrame(QRectF(0, 0, sliderWidth, caption->sizeThatFits(sliderWidth).height()));
    sliderBlock->addArrangedSubview(caption);
    sliderBlock->addArrangedSubview(slider);
    auto centred = std::make_shared<SettingsRow>(0);
    centred->addItem({sliderBlock, sliderWidth, false, false, 0});
    block->addArrangedSubview(centred);
    // Blocks are keyed by their place in the table, from "1" up; the dividers are added without a
    // key.
    rows.addArrangedSubview(block, QString::number(i + 1));
  }
  addSubview(box_);

  bottom_ = std::make_shared<SettingsStack>();
  auto hint = std::make_shared<SettingsText>(
      tr("Hold ⌥ Option for 1% steps. Scroll down to see more", "Hint under advanced layout sliders"),
      kit::ControlStyle::body(), style.secondaryLabel(), true);
  hint->setAlignment(Qt::AlignCenter);
  auto hintInset = std::make_shared<SettingsStack>();
  hintInset->setInsets({18, 0, 12, 0});
  hintInset->addArrangedSubview(hint);
  bottom_->addArrangedSubview(hintInset);
  auto buttons = std::make_shared<SettingsRow>(8);
  buttons->addTrailing(std::make_shared<SettingsButton>(SettingsButton::Kind::push, tr("Cancel", "Cancel button"),
                                                        [this] { cancel(); }));
  buttons->addTrailing(std::make_shared<SettingsButton>(SettingsButton::Kind::prominent, tr("Done", "Done button"),
                                                        [this] { done(); }));
  auto buttonsInset = std::make_shared<SettingsStack>();
  buttonsInset->setInsets({5, 0, 0, 0});
  buttonsInset->addArrangedSubview(buttons);
  bottom_->addArrangedSubview(buttonsInset);
  addSubview(bottom_);
}

void AdvancedLayoutSettingsSheetView::viewDidMoveToWindow() {
  // A move that leaves the view without a window is ignored, so the state hears only of arrivals.
  if (window()) state_.appeared();
}

void AdvancedLayoutSettingsSheetView::layout() {
  // Uses the sheet's fixed width, less 20 points on each side, and not the current bounds.
  const double inner = width - 40;
  const double topHeight = top_->sizeThatFits(inner).height();
  const double bottomHeight = bottom_->sizeThatFits(inner).height();
  const double h = bounds().height();
  top_->setFrame(QRectF(20, 20, inner, topHeight));
  const double boxTop = 20 + topHeight;
  // The scrolling box takes what the title and the lower part leave. At a height of 600, with 65
  // for the title and 80 for the lower part, the box starts at 85 and gets 600 - 40 - 85 - 80 =
  // 395, and the lower part ends at 560, 40 above the edge. In a sheet too short for all this the
  // box shrinks to nothing and not to a negative height.
  const double boxHeight = std::max(0.0, h - 40 - boxTop - bottomHeight);
  box_->setFrame(QRectF(20, boxTop, inner, boxHeight));
  box_->layer()->setCornerRadius(8);
  // Without the mask, rows scrolled to the edge would be drawn over the rounded corners.
  box_->layer()->setMasksToBounds(true);
  box_->layer()->setBorderWidth(1);
  box_->layer()->setBorderColor(style().separator());
  bottom_->setFrame(QRectF(20, boxTop + boxHeight, inner, bottomHeight));
}

void AdvancedLayoutSettingsSheetView::cancel() {
  // The sliders have already written their values, so Cancel has to put the old ones back. This
  // comes before the callback because that one ends the sheet.
  state_.restoreSnapshot();
  if (onCancel_) onCancel_();
}

void AdvancedLayoutSettingsSheetView::done() {
  // Nothing is left to store here, as each slider movement went straight into the settings.
  if (onDone_) onDone_();
}

bool AdvancedLayoutSettingsSheetView::keyDown(const kit::Event& event) { return sheetKeyDown(*this, event); }

void presentAdvancedLayoutSheet(OptionSectionShell& shell, SettingsManager& settings) {
  kit::Window* parent = shell.visibleSettingsWindow();
  if (!parent) return;
  double height = AdvancedLayoutSettingsSheetView::maximumHeight;
  if (const kit::View* content = parent->contentView()) {
    // The sheet may be 15 points higher than the window's content, up to its maximum: content of
    // 500 asks for 515. A window without content gets the maximum.
    height = std::min(content->bounds().height() + 15, AdvancedLayoutSettingsSheetView::maximumHeight);
  }
  // Both callbacks are the same `end`, because the difference between Cancel and Done lies in the
  // view's own methods. The settings are captured by reference and must outlive the sheet.
  presentSheet(*parent, AdvancedLayoutSettingsSheetView::width, height, [&settings](std::function<void()> end) {
    return std::make_shared<AdvancedLayoutSettingsSheetView>(settings, 312, 9, end, end);
  });
}

// --- Custom folders sheet -----------------------------------------------------------------------------

CustomFoldersSheetView::CustomFoldersSheetView(AppManager::CustomAppFolderSettings initial,
                                               std::function<void()> onCancel,
                                               std::function<void(const AppManager::CustomAppFolderSettings&)> onSave)
    : list_(std::move(initial)), onCancel_(std::move(onCancel)), onSave_(std::move(onSave)) {
  column_ = std::make_shared<SettingsStack>(16);
  listView_ = std::make_shared<SettingsScrollView>();
  emptyHint_ = std::make_shared<SettingsText>(tr("No custom folders added yet", "Empty custom folders list hint"),
                                              kit::ControlStyle::font(kit::ControlStyle::systemFontSize * 1.6),
                                              style().secondaryLabel(), true);
  emptyHint_->setAlignment(Qt::AlignCenter);
  addButton_ = std::make_shared<SettingsButton>(SettingsButton::Kind::push, tr("Add folder", "Add custom folder button"),
                                                [this] { addFolders(); }, QStringLiteral("plus"));
  cancelButton_ = std::make_shared<SettingsButton>(SettingsButton::Kind::push, tr("Cancel", "Cancel button"),
                                                   [this] { cancel(); });
  doneButton_ = std::make_shared<SettingsButton>(SettingsButton::Kind::prominent, tr("Done", "Done button"),
                                                 [this] { done(); });
  // The parts are added once and stay; `update` only exchanges what is inside the title column and
  // the list.
  for (const kit::ViewPtr& part : std::initializer_list<kit::ViewPtr>{column_, listView_, emptyHint_, addButton_,
                                                                       cancelButton_, doneButton_}) {
    addSubview(part);
  }
  // Has to follow the creation of the parts, which it fills and measures. The view has no window
  // yet, so the resize at its end does nothing this time.
  CustomFoldersSheetView::update();
}

void CustomFoldersSheetView::update() {
  column_->removeAllArrangedSubviews();
  column_->addArrangedSubview(
      std::make_shared<SettingsText>(tr("Custom folders", "Custom folders sheet title"), kit::ControlStyle::headline()));

  SettingsStack& rows = listView_->stack();
  // The rows are rebuilt from `list_` in full after each change, which also renumbers the indexes
  // that their buttons carry.
  rows.removeAllArrangedSubviews();
  rows.setInsets({4, 8, 4, 8});
  const kit::ControlStyle style = SettingsControl::style();
  for (int i = 0; i < list_.folders().size(); ++i) {
    const QString& path = list_.folders()[i];
    auto row = std::make_shared<SettingsRow>(8);
    // A recursive folder has a second line under its path and needs the taller row.
    row->setMinimumHeight(list_.isRecursive(path) ? 36 : 24);
    // A symbol button serves as the picture; its action is empty, so a click on it changes
    // nothing.
    auto icon = std::make_shared<SettingsButton>(SettingsButton::Kind::symbol, QString(), std::function<void()>(),
                                                 QStringLiteral("folder"));
    icon->setTint(style.label());
    icon->setFixedSize(QSizeF(18, 18));
    row->addLeading(icon);
    auto texts = std::make_shared<SettingsStack>(2);
    texts->addArrangedSubview(std::make_shared<SettingsText>(path, kit::ControlStyle::body()));
    if (list_.isRecursive(path)) {
      texts->addArrangedSubview(std::make_shared<SettingsText>(tr("Recursive", "Recursive flag label"),
                                                               kit::ControlStyle::caption(), style.secondaryLabel()));
    }
    row->addStretching(texts);
    // The closure holds the index from this rebuild. A change to the list must therefore be
    // followed by `update`, or a button could remove a different folder from the one beside it.
    auto remove = std::make_shared<SettingsButton>(SettingsButton::Kind::symbol, tr("Remove", "Remove folder button"),
                                                   [this, i] { removeFolder(i); }, QStringLiteral("xmark.circle"));
    remove->setToolTip(tr("Remove", "Remove folder button"));
    remove->setTint(QColor(Qt::gray));
    remove->setFixedSize(QSizeF(22, 22));
    row->addTrailing(remove);
    rows.addArrangedSubview(row, QString::number(i));
  }
  emptyHint_->setHidden(!list_.folders().isEmpty());
  setNeedsLayout();
  setNeedsDisplay();
  // Comes last, because the new height is measured from the rows just added.
  fitWindow();
}

// A column padded 20 points at the top and sides and 40 at the bottom, its parts 16 apart: the
// title, the list (as high as its rows, within its bounds), "Add folder" and the button bar.
struct CustomFoldersSheetView::Arrangement {
  // The width between the side paddings. The fields below are heights, or tops counted from the
  // view's upper edge.
  double inner = 0;
  double titleHeight = 0;
  double listTop = 0;
  double listHeight = 0;
  double addTop = 0;
  double barTop = 0;
  double height = 0;
};

// Used by both `sizeThatFits` and `layout`, so the height the window gets and the frames inside it
// cannot drift apart. With a title of 16, a list of 150 and buttons of 22, the list starts at 20 +
// 16 + 16 = 52, "Add folder" at 52 + 150 + 16 = 218, the bar at 218 + 22 + 16 = 256, and the
// height is 256 + 22 + 40 = 318.
CustomFoldersSheetView::Arrangement CustomFoldersSheetView::arrange(double w) const {
  constexpr double top = 20, side = 20, bottom = 40, spacing = 16;
  Arrangement a;
  a.inner = std::max(0.0, w - 2 * side);
  a.titleHeight = column_->sizeThatFits(a.inner).height();
  a.listTop = top + a.titleHeight + spacing;
  // An empty list still keeps the minimum height, which gives the hint its place. Beyond the
  // maximum the sheet stops growing and the rows scroll.
  a.listHeight = std::clamp(listView_->stack().sizeThatFits(a.inner).height(), minimumListHeight, maximumListHeight);
  a.addTop = a.listTop + a.listHeight + spacing;
  a.barTop = a.addTop + addButton_->sizeThatFits(a.inner).height() + spacing;
  const double barHeight =
      std::max(doneButton_->sizeThatFits(a.inner).height(), cancelButton_->sizeThatFits(a.inner).height());
  a.height = std::ceil(a.barTop + barHeight + bottom);
  return a;
}

QSizeF CustomFoldersSheetView::sizeThatFits(double w) const { return QSizeF(w, arrange(w).height); }

void CustomFoldersSheetView::fitWindow() {
  kit::Window* sheet = window();
  // Resizes only a window whose whole content is this view; placed inside another view, it must
  // not change the size of its host.
  if (!sheet || sheet->contentView() != this) return;
  const QRectF frame = sheet->frame();
  const double height = sizeThatFits(frame.width()).height();
  // Differences under half a point are left alone, so rounding does not cause a resize.
  if (std::abs(height - frame.height()) < 0.5) return;
  // The top left corner and the width stay, so only the lower edge moves as folders come and go.
  sheet->setFrame(QRectF(frame.topLeft(), QSizeF(frame.width(), height)), true);
}

void CustomFoldersSheetView::layout() {
  const Arrangement a = arrange(bounds().width());
  column_->setFrame(QRectF(20, 20, a.inner, a.titleHeight));
  listView_->setFrame(QRectF(20, a.listTop, a.inner, a.listHeight));
  // Covers the list's area, 12 points further in on both sides, which accounts for the 32 and the
  // 24.
  emptyHint_->setFrame(QRectF(32, a.listTop, a.inner - 24, a.listHeight));
  const QSizeF add = addButton_->sizeThatFits(a.inner);
  addButton_->setFrame(QRectF(20, a.addTop, add.width(), add.height()));
  const QSizeF doneSize = doneButton_->sizeThatFits(a.inner);
  const QSizeF cancelSize = cancelButton_->sizeThatFits(a.inner);
  // The bar is laid out from the right. With an inner width of 400, Done 60 wide and Cancel 70
  // wide, Done starts at 20 + 400 - 60 = 360 and Cancel at 360 - 8 - 70 = 282.
  doneButton_->setFrame(QRectF(20 + a.inner - doneSize.width(), a.barTop, doneSize.width(), doneSize.height()));
  cancelButton_->setFrame(QRectF(20 + a.inner - doneSize.width() - 8 - cancelSize.width(), a.barTop,
                                 cancelSize.width(), cancelSize.height()));
}

void CustomFoldersSheetView::draw(QPainter& painter) {
  if (list_.folders().isEmpty()) return;
  // A bordered list area while it holds folders.
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(style().separator(), 1));
  painter.setBrush(Qt::NoBrush);
  // The half-point inset puts the middle of the 1-point line inside the list's frame, so the
  // stroke does not spill over its edge.
  painter.drawRoundedRect(listView_->frame().adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

void CustomFoldersSheetView::addFolders() {
  // The chooser runs modally: whatever closes the settings meanwhile must not take this view
  // away under it.
  const kit::ViewPtr keep = weak_from_this().lock();
  list_.chooseAndAdd(window() ? window()->weak_from_this() : std::weak_ptr<kit::Window>());
  // Runs whatever the chooser did; if nothing was added, the same rows are simply built again.
  update();
}

void CustomFoldersSheetView::removeFolder(int index) {
  list_.remove(index);
  update();
}

void CustomFoldersSheetView::cancel() {
  // The edits live only in `list_`, so there is nothing to undo: they go when the view goes.
  if (onCancel_) onCancel_();
}

void CustomFoldersSheetView::done() {
  // The edited list leaves the sheet only here. Closing is left to the callback, which does it
  // after saving.
  if (onSave_) onSave_(list_.values());
}

bool CustomFoldersSheetView::keyDown(const kit::Event& event) { return sheetKeyDown(*this, event); }

void saveCustomFolders(AppManager& apps, const AppManager::CustomAppFolderSettings& values) {
  // Stored before the notification is posted, so that an observer reading the folders in response
  // finds the new ones.
  apps.storeCustomAppFolderSettings(values);
  kit::notificationCenter().post(QStringLiteral("ReloadApps"));
}

void presentCustomFoldersSheet(OptionSectionShell& shell, AppManager& apps) {
  kit::Window* parent = shell.visibleSettingsWindow();
  if (!parent) return;
  // No height is given, so `presentSheet` asks the view for one, and `fitWindow` adjusts it later
  // as the list changes.
  presentSheet(*parent, CustomFoldersSheetView::width, std::nullopt, [&apps](std::function<void()> end) {
    return std::make_shared<CustomFoldersSheetView>(apps.customAppFolderSettings(), end,
                                                    [&apps, end](const AppManager::CustomAppFolderSettings& values) {
                                                      saveCustomFolders(apps, values);
                                                      // Must stay last: it closes the sheet, whose view
                                                      // holds this closure and the list that `values` came
                                                      // from.
                                                      end();
                                                    });
  });
}

// --- Page indicators position (compact mode) ---------------------------------------------------------

std::vector<kit::ViewPtr> pageIndicatorsPositionRow(OtherTabView& tab) {
  // The closures below capture the settings and not the tab, so the rows do not depend on the tab
  // object once they are built.
  SettingsManager& settings = tab.objects().settings;
  const double width = tab.sectionContentWidth();
  constexpr int lower = 90;
  constexpr int upper = 130;
  std::vector<kit::ViewPtr> rows;
  rows.push_back(OptionRows::inset(
      std::make_shared<SettingsText>(tr("Page indicators position", "Page indicators position slider label"),
                                     kit::ControlStyle::headline()),
      width));
  std::function<int()> value = [&settings] { return settings.compactPageIndicatorsPositionPercent(); };
  rows.push_back(OptionRows::inset(
      captionRow(value, true, kit::ControlStyle::font(kit::ControlStyle::systemFontSize, QFont::Medium)), width));
  const IntSettingBinding percent{[&settings] { return settings.compactPageIndicatorsPositionPercent(); },
                                  [&settings](int v) { settings.setCompactPageIndicatorsPositionPercent(v); }};
  // Each side of 100 has six steps of its own size: 10 / 6, about 1.67 percent, below it and 30 /
  // 6 = 5 percent above. Three steps to the left thus mean 95 and two to the right 110, which
  // keeps 100 in the middle although the range is lopsided.
  const double lowerSpan = (100.0 - lower) / 6;
  const double upperSpan = (upper - 100.0) / 6;
  // Positions run from -6 to 6, so 13 ticks mark the whole ones. The 61 fine ticks make 60
  // intervals of 0.2, each worth 1 percent on the upper side.
  auto slider = std::make_shared<TickMarkedSlider>(
      Binding<double>{[percent, lowerSpan, upperSpan] { return centeredPercentPosition(percent, lowerSpan, upperSpan); },
                      [percent, lowerSpan, upperSpan](const double& position) {
                        commitCenteredPercentPosition(position, percent, lowerSpan, upperSpan, 6, lower, upper,
                                                      OptionRows::optionKeyHeld());
                      }},
      -6, 6, 13, 61, [&settings](bool editing) { settings.isSliderTracking = editing; });
  rows.push_back(OptionRows::inset(slider, width));
  return rows;
}
