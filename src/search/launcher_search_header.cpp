/*
 * Builds and lays out the launcher's search row and works out the text that completes a typed
 * name. Control enters through apply(), which stores the config, creates the field and its
 * accessories on the first call, and adds or drops the clear and Done buttons as the config
 * demands; layout() then frames whichever views exist. Typed text flows through the field
 * description's callback into the completion model, which the overlay draws from. Button callbacks
 * hold the header weakly and read its config at the click, so a shared pointer has to own the
 * header.
 */
#include "search/launcher_search_header.h"

#include "kit/gesture.h"
#include "kit/transaction.h"
#include "search/app_search.h"
#include "search/launcher_chrome.h"
#include "search/launcher_search_completion.h"
#include "search/launchpad_search_chrome_model.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// Case and marks folded away, nothing else: the completion matches the typed text as it is.
QString fold(const QString& text) {
  // Decomposition splits a letter from its marks so that the loop can drop them: "É" becomes "E"
  // plus an accent and ends as "e". The lower case follows the default locale.
  const QString decomposed = text.normalized(QString::NormalizationForm_D);
  QString bare;
  bare.reserve(decomposed.size());
  for (QChar c : decomposed) {
    const auto category = c.category();
    if (category != QChar::Mark_NonSpacing && category != QChar::Mark_SpacingCombining &&
        category != QChar::Mark_Enclosing) {
      bare.append(c);
    }
  }
  return QLocale().toLower(bare);
}

QColor chromeColor(bool dark) { return dark ? QColor(255, 255, 255, 140) : QColor(0, 0, 0, 120); }

// The circled cross of the clear button, drawn by the program itself.
class HeaderClearButton final : public kit::View {
 public:
  explicit HeaderClearButton(std::function<void()> action) {
    auto tap = std::make_shared<kit::TapGesture>(1);
    tap->onEnded = [this](QPointF) {
      // Clearing the field takes the button away: it stays alive until its own action returns.
      const kit::ViewPtr keep = shared_from_this();
      const std::function<void()> action = onClick;
      if (action) action();
    };
    addGestureRecognizer(tap);
    onClick = std::move(action);
  }
  std::function<void()> onClick;
  QColor ink;
  void draw(QPainter& painter) override {
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QRectF circle = QRectF(0, 0, 18, 18).translated((bounds().width() - 18) / 2, (bounds().height() - 18) / 2);
    painter.setPen(QPen(ink, 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(circle);
    const QPointF c = circle.center();
    painter.drawLine(c + QPointF(-4, -4), c + QPointF(4, 4));
    painter.drawLine(c + QPointF(4, -4), c + QPointF(-4, 4));
  }
};

// The prominent "Done" button that ends drag-and-drop mode, drawn by the program itself.
class HeaderDoneButton final : public kit::View {
 public:
  static constexpr double kHeight = 28;
  static constexpr double kHorizontalPadding = 14;
  static constexpr double kCornerRadius = 10;

  explicit HeaderDoneButton(std::function<void()> action) : action_(std::move(action)) {
    auto tap = std::make_shared<kit::TapGesture>(1);
    tap->onEnded = [this](QPointF) {
      // Ending the mode takes the button away: it stays alive until its own action returns.
      const kit::ViewPtr keep = shared_from_this();
      const std::function<void()> action = action_;
      if (action) action();
    };
    addGestureRecognizer(tap);
    setNeedsDisplay();
  }

  static QString title() { return QCoreApplication::translate("PagedGridView", "Done", "Done button"); }
  static QFont font() {
    QFont font;
    font.setPointSizeF(13);
    font.setWeight(QFont::Medium);
    return font;
  }
  // The button at its ideal size: the title and its padding.
  static QSizeF idealSize() {
    // Rounded up so that a fraction of a point isn't lost: a 33.4 point title gives 34 + 28 = 62
    // points. layout() reserves the same width in the row.
    return QSizeF(std::ceil(QFontMetricsF(font()).horizontalAdvance(title())) + 2 * kHorizontalPadding, kHeight);
  }

  void draw(QPainter& painter) override {
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 122, 255));
    painter.drawRoundedRect(bounds(), kCornerRadius, kCornerRadius);
    painter.setFont(font());
    painter.setPen(Qt::white);
    painter.drawText(bounds(), Qt::AlignCenter, title());
  }

 private:
  std::function<void()> action_;
};

}  // namespace

// Completes t against one result, the selected one or else the first. The name is cut at its
// shortest start that folds like t, so "saf" against "Safari" gives the suffix "ari" and the hint
// "Open". If no start fits, or t folds to nothing, the suffix is empty and the hint is the whole
// name.
LauncherSearchCompletion launcherSearchCompletion(const QString& t, const QString& searchText,
                                                  const QList<AppInfo>& results, std::optional<int> selectedIndex,
                                                  bool selectionBelongsToSearch) {
  if (results.isEmpty()) {
    return {QString(), QCoreApplication::translate("PagedGridView", "Search in App Store",
                                                   "macOS launcher style: search row and field hint when nothing is found")};
  }
  qsizetype index = 0;
  // The selection counts only while t equals searchText and the index lies inside results; index 5
  // of 3 results falls back to the first.
  if (t == searchText && selectionBelongsToSearch && selectedIndex && *selectedIndex >= 0 &&
      *selectedIndex < results.size()) {
    index = *selectedIndex;
  }
  const QString name = results[index].displayName();
  const QString typed = fold(t);
  // The shortest start of the name that folds to the typed text.
  for (qsizetype k = 1; k <= name.size() && !typed.isEmpty(); ++k) {
    const QString start = fold(name.left(k));
    if (start == typed) {
      return {name.mid(k), QCoreApplication::translate("PagedGridView", "Open",
                                                       "macOS launcher style: after the completed app name in the search "
                                                       "field (Enter opens it)")};
    }
    // A longer start begins with this one, so the search ends at the first mismatch: "fari" stops
    // at the "s" of "Safari".
    if (!typed.startsWith(start)) break;
  }
  return {QString(), name};
}

AutoFocusSearchField::Description LauncherSearchHeaderView::fieldDescription() const {
  AutoFocusSearchField::Description d;
  d.text = config_.text;
  d.setText = config_.setText;
  d.onEnterPressed = config_.submit;
  d.textColor = config_.dark ? QColor(Qt::white) : QColor(Qt::black);
  d.placeholderColor = chromeColor(config_.dark);
  QFont font;
  // Has to equal the overlay's kTypedFontSize, at which the typed text is measured to place the
  // suffix right after it.
  font.setPointSizeF(26);
  d.font = font;
  d.setEditing = config_.setEditing;
  d.placeholder = QCoreApplication::translate(
      "PagedGridView", "Apps", "macOS launcher style: search field placeholder (the localized name of Apps.app)");
  d.launchpadChrome = config_.chrome;
  d.showsIdleCaret = true;
  // The header owns the field, so a strong pointer in the field's callback would keep both alive
  // for good.
  std::weak_ptr<kit::View> weak = const_cast<LauncherSearchHeaderView*>(this)->weak_from_this();
  d.onLiveTextChange = [weak, live = config_.onLiveTextChange](const QString& text) {
    if (auto self = std::static_pointer_cast<LauncherSearchHeaderView>(weak.lock())) {
      // The field is made before the model, so the model can still be null here. It gets the text
      // before the config's own callback runs.
      if (self->completionModel_) self->completionModel_->setLiveText(text);
    }
    if (live) live(text);
  };
  d.drawnCaret = AutoFocusSearchField::DrawnCaretStyle{!config_.stopsCursorBlinking, !config_.stopsCursorBlinking};
  d.dragsWindowFromEmptyArea = true;
  return d;
}

// Runs once, from the first apply(), after the field was added: the overlay and buttons go above
// the field, the drag area below it.
void LauncherSearchHeaderView::makeAccessories() {
  // Behind the row: a press on its empty parts moves the window.
  dragArea_ = std::make_shared<WindowDragArea>();
  insertSubview(dragArea_, 0);
  completionModel_ = std::make_shared<LauncherSearchCompletionModel>();
  // The overlay keeps a reference to the model, which the header owns, and draws nothing until
  // apply() supplies a completion function.
  overlay_ = std::make_shared<LauncherSearchCompletionOverlay>(*completionModel_, nullptr);
  overlay_->layer()->setMasksToBounds(true);
  addSubview(overlay_);
  // The launcher's separator under the row.
  separator_ = std::make_shared<LauncherSeparator>();
  addSubview(separator_);
  // Tested on the first apply() only: settings that arrive in a later config create no buttons,
  // and the view menu keeps the settings object it was given here.
  if (config_.settings) {
    // The buttons outlive no header: they ask for the header's latest config when clicked.
    std::weak_ptr<kit::View> weak = weak_from_this();
    // Takes a pointer to a Config member rather than the function itself, so the click runs what
    // config_ holds then; an empty entry or a header that is gone does nothing.
    const auto run = [weak](std::function<void()> Config::*action) {
      return [weak, action] {
        const auto header = std::static_pointer_cast<LauncherSearchHeaderView>(weak.lock());
        if (header && header->config_.*action) (header->config_.*action)();
      };
    };
    appStore_ = std::make_shared<AppStoreGlyphButton>(run(&Config::openAppStore));
    addSubview(appStore_);
    viewMenu_ = std::make_shared<LauncherViewMenuButton>(*config_.settings, run(&Config::openSettings));
    addSubview(viewMenu_);
  }
}

void LauncherSearchHeaderView::insertUnderDropZone(const kit::ViewPtr& view) {
  const auto& views = subviews();
  const auto zone = std::find(views.begin(), views.end(), dropZone_);
  // Taking the zone's own index puts the view right below it, so buttons made later don't cover
  // the drop zone.
  if (dropZone_ && zone != views.end()) insertSubview(view, size_t(zone - views.begin()));
  else addSubview(view);
}

void LauncherSearchHeaderView::makeDropZone() {
  // Asked on each apply(): once a zone exists it stays, and while the factory is missing or
  // returns null the next apply() tries again.
  if (dropZone_ || !config_.makeDropZone) return;
  // Over everything, for the list's own drags only.
  dropZone_ = config_.makeDropZone();
  if (!dropZone_) return;
  addSubview(dropZone_);
  setNeedsLayout();
}

void LauncherSearchHeaderView::apply(Config config) {
  config_ = std::move(config);
  // The steps below use overlay_ and separator_ unchecked, so this has to come first.
  if (!field_) {
    field_ = AutoFocusSearchField::make(fieldDescription());
    addSubview(field_);
    makeAccessories();
  }
  makeDropZone();
  overlay_->setCompletion(config_.completion);
  overlay_->setDark(config_.dark);
  static_cast<LauncherSeparator*>(separator_.get())->setDark(config_.dark);
  if (auto* button = dynamic_cast<AppStoreGlyphButton*>(appStore_.get())) button->setDark(config_.dark);
  if (auto* button = dynamic_cast<LauncherViewMenuButton*>(viewMenu_.get())) button->setDark(config_.dark);
  field_->update(fieldDescription());
  const bool hasText = config_.text && !config_.text().isEmpty();
  // layout() reads clear_ itself as the sign to reserve room for the button, so the pointer has to
  // be reset along with the removal.
  if (hasText && !clear_) {
    std::weak_ptr<kit::View> weak = weak_from_this();
    clear_ = std::make_shared<HeaderClearButton>([weak] {
      auto self = std::static_pointer_cast<LauncherSearchHeaderView>(weak.lock());
      if (self && self->config_.clear) self->config_.clear();
    });
    insertUnderDropZone(clear_);
  } else if (!hasText && clear_) {
    clear_->removeFromSuperview();
    clear_.reset();
  }
  if (auto* button = static_cast<HeaderClearButton*>(clear_.get())) {
    button->ink = chromeColor(config_.dark);
    button->setNeedsDisplay();
  }
  applyDoneButton();
  setNeedsLayout();
}

void LauncherSearchHeaderView::applyDoneButton() {
  if (config_.showsDone && !done_) {
    std::weak_ptr<kit::View> weak = weak_from_this();
    done_ = std::make_shared<HeaderDoneButton>([weak] {
      auto self = std::static_pointer_cast<LauncherSearchHeaderView>(weak.lock());
      if (self && self->config_.done) self->config_.done();
    });
    insertUnderDropZone(done_);
  } else if (!config_.showsDone && done_) {
    done_->removeFromSuperview();
    done_.reset();
  }
  // Done and the view menu share the row's trailing end, so the menu hides while Done is there.
  if (viewMenu_) viewMenu_->setHidden(done_ != nullptr);
}

void LauncherSearchHeaderView::layout() {
  const QSizeF size = bounds().size();
  kit::Transaction::withoutActions([&] {
    const QRectF row(0, 0, size.width(), kRowHeight);
    // The App Store glyph leads and the ellipsis ends the row, 12 points from the field.
    const double leading = appStore_ ? 20 + AppStoreGlyphButton::kWidth + 12 : 20;
    const QSizeF doneSize = HeaderDoneButton::idealSize();
    // Done is tested first because the view menu still exists while it is hidden.
    const double trailing = done_       ? 20 + doneSize.width() + 12
                            : viewMenu_ ? 20 + LauncherViewMenuButton::kSide + 12
                                        : 20;
    const double clearWidth = clear_ ? 24 + 2 * 12 : 0;
    const double y = (kRowHeight - 34) / 2;
    // With both glyph buttons in a 600 point row, leading and trailing are 56 each and the field
    // gets 488 points; a clear button takes 48 more, leaving 440. In a very narrow row the width
    // stops at zero instead of turning negative.
    const QRectF field(leading, y, std::max(0.0, size.width() - leading - trailing - clearWidth), 34);
    if (field_) field_->setFrame(field);
    if (overlay_) overlay_->setFrame(field);
    if (clear_) clear_->setFrame(QRectF(field.right() + 12, (kRowHeight - 24) / 2, 24, 24));
    if (appStore_) {
      appStore_->setFrame(QRectF(20, (kRowHeight - AppStoreGlyphButton::kHeight) / 2, AppStoreGlyphButton::kWidth,
                                 AppStoreGlyphButton::kHeight));
    }
    if (viewMenu_) {
      viewMenu_->setFrame(QRectF(size.width() - 20 - LauncherViewMenuButton::kSide,
                                 (kRowHeight - LauncherViewMenuButton::kSide) / 2, LauncherViewMenuButton::kSide,
                                 LauncherViewMenuButton::kSide));
    }
    if (done_) {
      done_->setFrame(QRectF(size.width() - 20 - doneSize.width(), (kRowHeight - doneSize.height()) / 2,
                             doneSize.width(), doneSize.height()));
    }
    // The drag area and the drop zone get the same frame, one at the bottom of the stack and one
    // on top; the separator sits directly below the row, outside both.
    if (dragArea_) dragArea_->setFrame(row);
    if (separator_) separator_->setFrame(QRectF(0, kRowHeight, size.width(), kSeparatorHeight));
    if (dropZone_) dropZone_->setFrame(row);
  });
}

