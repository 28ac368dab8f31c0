/*
 * Builds, lays out and shows the About window. The view creates its parts in the constructor and
 * connects them to the settings and the icon store, whose signals refresh the check boxes and the
 * icon picture. The picture itself is first shown when the view enters a window. Layout measures
 * the texts, shrinks gaps if they need more room than the fixed height gives, and then places
 * everything from top to bottom with one running y. The controller owns window and view, and a
 * single slot holds the latest controller.
 */
#include "onboarding/about_window.h"

#include "kit/application.h"
#include "kit/backend.h"
#include "kit/localized.h"
#include "kit/main_bundle.h"
#include "kit/window.h"
#include "onboarding/app_icon_store.h"
#include "onboarding/onboarding_text.h"
#include "settings/settings_manager.h"
#include "settings/site_pages.h"
#include "settingsui/toggle_controls.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPadding = 30;
constexpr double kSpacing = 15;
constexpr double kIconSide = 128;
constexpr double kIconDrop = 10;
// A label taller than this counts as two lines, which selects the wider row spacing.
constexpr double kTwoLineThreshold = 22;

// Kept for the whole run: the last controller lives until the next showing replaces it, and is
// not torn down at exit after the platform has gone.
std::unique_ptr<AboutWindowController>& currentSlot() {
  static auto* slot = new std::unique_ptr<AboutWindowController>;
  return *slot;
}

// Does nothing when no address can be made from the path.
void openPage(const QString& path) {
  if (const auto url = sitePage(path)) kit::application().openURL(*url);
}

}  // namespace

// --- View

AboutWindow::AboutWindow(SettingsManager& settings, AppIconStore& iconStore)
    : kit::View(QRectF(0, 0, width, height)),
      settings_(settings),
      store_(iconStore),
      handlers_(display_, iconStore),
      seenSelection_(iconStore.selectionName()) {
  const OnboardingColors c = OnboardingColors::current();
  layer()->setBackgroundColor(c.windowBackground());
  // The area holds the icon where it shows, dropped below the area's top, so that the icon's
  // menu answers on all of it.
  iconArea_ = kit::View::make<kit::View>(QRectF(0, 0, kIconSide, kIconSide + kIconDrop));
  iconView_ = kit::View::make<AboutIconCrossfadeView>();
  // The area is 128 x 138 points and the icon fills its lower 128, leaving the 10-point drop
  // above.
  iconView_->setFrame(QRectF(0, kIconDrop, kIconSide, kIconSide));
  iconArea_->addSubview(iconView_);
  // Nothing has been displayed yet, so this only registers the view; the picture comes with
  // onAppear.
  display_.attach(iconView_);

  name_ = kit::View::make<OnboardingTextView>(
      QList<TextRun>{{kit::localized("AboutWindow", "Tilefold", "App name"), QFont::Bold}}, OnboardingFonts::titleSize);
  name_->setColor(c.primary());
  version_ = kit::View::make<OnboardingTextView>(QList<TextRun>{{versionString()}}, OnboardingFonts::bodySize);
  version_->setColor(c.secondary());

  // A click on a label flips the setting as the box does; the invisible copy balances the row.
  const auto row = [&](std::shared_ptr<CheckBox>& box, std::shared_ptr<CheckBox>& balance,
                       std::shared_ptr<OnboardingTextView>& label, const QString& text, bool (SettingsManager::*get)() const,
                       void (SettingsManager::*set)(bool)) {
    // The closures hold the settings, not the view: they act on nothing else.
    SettingsManager* settings = &settings_;
    // The visible box and its balancing copy share this binding, and it reads the setting afresh
    // each time instead of keeping a value.
    Binding<bool> binding{[settings, get] { return (settings->*get)(); },
                          [settings, set](const bool& on) { (settings->*set)(on); }};
    box = kit::View::make<CheckBox>(binding, QString(), CheckBox::Look::native);
    balance = kit::View::make<CheckBox>(binding, QString(), CheckBox::Look::native);
    balance->layer()->setOpacity(0);
    balance->setHidden(false);
    label = kit::View::make<OnboardingTextView>(QList<TextRun>{{text}}, OnboardingFonts::bodySize);
    label->setColor(c.primary());
    // Only the setting is written here; the boxes follow through the settingChanged connection
    // below.
    label->onClick = [settings, get, set] { (settings->*set)(!(settings->*get)()); };
    for (const kit::ViewPtr& v : std::initializer_list<kit::ViewPtr>{box, label, balance}) addSubview(v);
  };
  row(updateBox_, updateBalance_, updateLabel_,
      kit::localized("AboutWindow", "Check updates daily", "Toggle to auto-check updates"),
      &SettingsManager::autoCheckUpdatesDaily, &SettingsManager::setAutoCheckUpdatesDaily);
  row(usageBox_, usageBalance_, usageLabel_,
      kit::localized("AboutWindow", "Send anonymous usage data (app version, system version, screen resolution)",
                     "Toggle to send anonymous analytics usage data"),
      &SettingsManager::sendAnonymousUsageData, &SettingsManager::setSendAnonymousUsageData);

  feedback_ = kit::View::make<OnboardingTextView>(
      QList<TextRun>{{kit::localized("AboutWindow", "Send feedback", "Send feedback link"), QFont::Normal, c.link()}},
      OnboardingFonts::bodySize);
  feedback_->onClick = [] { openPage(feedbackPagePath()); };
  privacy_ = kit::View::make<OnboardingTextView>(
      QList<TextRun>{{kit::localized("AboutWindow", "Privacy Policy", "Privacy policy link"), QFont::Normal, c.link()}},
      OnboardingFonts::bodySize);
  privacy_->onClick = [] { openPage(privacyPagePath()); };
  for (const kit::ViewPtr& v : std::initializer_list<kit::ViewPtr>{iconArea_, name_, version_, feedback_, privacy_}) {
    addSubview(v);
  }

  // The icon menu over the icon's layout frame.
  makeAboutIconMenuInstaller([this] { return store_.selectionName(); }, handlers_).install(*iconArea_, menuOverlay_);

  // The signal can come without a new selection, so the name seen last is compared first. It
  // starts as the selection at construction, and an unchanged store starts no fade.
  storeConnection_ = QObject::connect(&store_, &AppIconStore::changed, [this] {
    if (store_.selectionName() == seenSelection_) return;
    seenSelection_ = store_.selectionName();
    handlers_.onSelectionChanged();
  });
  // Any setting refreshes the boxes, whichever one changed.
  settingsConnection_ = QObject::connect(&settings_, &SettingsManager::settingChanged, [this](const QString&) { update(); });
}

AboutWindow::~AboutWindow() {
  // The connections have no receiver object that would end them with the view, and their closures
  // use this. Left in place, the next signal would reach a destroyed view.
  QObject::disconnect(storeConnection_);
  QObject::disconnect(settingsConnection_);
}

QString AboutWindow::versionString() {
  // A missing key gives an invalid value, and a value that is not a string is not converted; both
  // lead to "1.0". A string "2.3" gives "Version 2.3".
  const QVariant value = kit::backend().mainBundle().infoDictionary.value(QStringLiteral("CFBundleShortVersionString"));
  if (value.metaType().id() == QMetaType::QString) {
    return kit::localized("AboutWindow", "Version %1", "App version with number").arg(value.toString());
  }
  return kit::localized("AboutWindow", "Version %1", "App version").arg(QStringLiteral("1.0"));
}

void AboutWindow::viewDidMoveToWindow() {
  // Also called when the view leaves a window, hence the null test. The flag limits the first
  // display to one run, even if the view is moved again.
  if (!window() || appeared_) return;
  appeared_ = true;
  handlers_.onAppear();
}

void AboutWindow::update() {
  for (CheckBox* box : {updateBox_.get(), updateBalance_.get(), usageBox_.get(), usageBalance_.get()}) box->update();
}

void AboutWindow::layout() {
  const double inner = width - 2 * kPadding;
  // The update label is measured once, when first laid out.
  const QSizeF updateLabel = updateLabel_->sizeThatFits(150);
  // The answer is kept for later passes, so the row's spacing does not jump if the label's
  // measured height changes.
  if (!measured_) {
    measured_ = true;
    isTwoLineLabel_ = updateLabel.height() > kTwoLineThreshold;
  }
  const QSizeF usageLabel = usageLabel_->sizeThatFits(190);
  const QSizeF box = updateBox_->sizeThatFits(inner);
  const QSizeF name = name_->sizeThatFits(inner);
  const QSizeF version = version_->sizeThatFits(inner);
  const QSizeF feedback = feedback_->sizeThatFits(inner);
  const QSizeF privacy = privacy_->sizeThatFits(inner);
  // The box sits 1 point below the row's top, so the row must be at least the box's height plus 1.
  const double updateRow = std::max(updateLabel.height(), box.height() + 1);
  const double usageRow = std::max(usageLabel.height(), box.height() + 1);
  const double links = feedback.height() + 12 + privacy.height();
  // gap, icon, name, version, update row (+4), usage row, empty item, links (+15 below), gap.
  double topGap = 20, bottomGap = 35, padding = kPadding;
  // Must add up the same steps as the placement below, or the centring and the shrinking go wrong.
  // Apart from the measured sizes it is 128 + 4 + 15 + 8 * 15 = 267, plus the 12 between the
  // links.
  const double content = kIconSide + name.height() + version.height() + 4 + updateRow + usageRow + links + 15 + 8 * kSpacing;
  // Texts taller than the platform's (a longer translation, larger fonts) take the fixed gaps
  // first, then the padding, so that nothing is cut off.
  double over = content + topGap + bottomGap + 2 * padding - height;
  // With the full gaps and padding, 430 - 115 = 315 points are left for the content. Content of
  // 355 is 40 over: the bottom gap gives all its 35 and the top gap 5, leaving 15. When there is
  // room to spare the clamp gives 0 and the gaps stay.
  for (double* room : {&bottomGap, &topGap}) {
    const double taken = std::clamp(over, 0.0, *room);
    *room -= taken;
    over -= taken;
  }
  // What is left is shared by top and bottom: content of 390 is 75 over, the gaps give 55, and the
  // remaining 20 take the padding from 30 to 20. It does not go below 8.
  if (over > 0) padding = std::max(8.0, padding - over / 2);
  // Shorter content is centred: 295 with its gaps makes 350, so it starts at 40 and not at the
  // padding of 30.
  double y = std::max(padding, (height - (content + topGap + bottomGap)) / 2);
  // Only the frame is rounded to whole points. The running y keeps its fraction, so rounding does
  // not add up down the column.
  const auto centred = [&](kit::View& v, QSizeF size) {
    v.setFrame(QRectF(std::round((width - size.width()) / 2), std::round(y), size.width(), size.height()));
    y += size.height() + kSpacing;
  };
  y += topGap + kSpacing;
  centred(*iconArea_, QSizeF(kIconSide, kIconSide + kIconDrop));
  // The area's 138 points and the spacing move y by 153; taking 10 back puts the name 143 below
  // the area's top, 5 points under the icon.
  y -= kIconDrop;  // the drop stays within the gap to the name
  centred(*name_, name);
  centred(*version_, version);
  y += 4;
  const auto checkRow = [&](CheckBox& b, OnboardingTextView& label, CheckBox& balance, QSizeF labelSize, double gap,
                            double rowHeight, double boxShift) {
    // Counting a box on both sides puts the label in the middle of the window. With a box of 16, a
    // label of 150 and a gap of 4 the total is 190, the row starts at 50, and the label runs from
    // 70 to 220, centred on 145.
    const double total = 2 * box.width() + labelSize.width() + 2 * gap;
    double x = (width - total) / 2;
    // The shift moves just the visible box; label and balance keep their places.
    b.setFrame(QRectF(std::round(x - boxShift), y + 1, box.width(), box.height()));
    x += box.width() + gap;
    label.setFrame(QRectF(std::round(x), y, labelSize.width(), labelSize.height()));
    x += labelSize.width() + gap;
    balance.setFrame(QRectF(std::round(x), y + 1, box.width(), box.height()));
    y += rowHeight + kSpacing;
  };
  // The platform's check box keeps room around its box that ours has not: the rows' spacings are
  // measured from that room (9 points).
  constexpr double kBoxRoom = 9;
  // The gap comes to 4 for a one-line label (-5 + 9) and 16 for a two-line one (7 + 9).
  checkRow(*updateBox_, *updateLabel_, *updateBalance_, updateLabel, updateRowSpacing() + kBoxRoom, updateRow, 0);
  // The gap here is 4 however many lines the label has, and the shift of 6 widens the space
  // between box and label to about 10.
  checkRow(*usageBox_, *usageLabel_, *usageBalance_, usageLabel, -5 + kBoxRoom, usageRow, 6);
  y += kSpacing;  // the empty item
  centred(*feedback_, feedback);
  // centred has already added 15, so taking 3 back leaves the links 12 apart.
  y -= kSpacing - 12;
  centred(*privacy_, privacy);
  // The overlay takes the area's bounds, so a right click on the strip above the icon opens the
  // menu too.
  if (menuOverlay_) menuOverlay_->setFrame(iconArea_->bounds());
}

// --- Controller

AboutWindowController::AboutWindowController(SettingsManager& settings, AppIconStore& iconStore) : settings_(settings) {
  using namespace kit::WindowStyle;
  window_ = kit::Window::create(QRectF(0, 0, AboutWindow::width, AboutWindow::height), titled | closable);
  window_->setTitle(kit::localized("AboutWindow", "About Tilefold", "About window title"));
  // show finds windows by this identifier as well, which works when a translated title lacks the
  // word "about".
  window_->setIdentifier(windowIdentifier);
  window_->center();
  // The shared pointer owns the window, so closing it must not release it as well; the controller
  // can still be asked for its window afterwards.
  window_->setReleasedWhenClosed(false);
  view_ = kit::View::make<AboutWindow>(settings, iconStore);
  window_->setContentView(view_);
}

AboutWindowController::~AboutWindowController() {
  if (window_) window_->close();
}

AboutWindowController* AboutWindowController::current() { return currentSlot().get(); }

void AboutWindowController::show(SettingsManager& settings, AppIconStore& iconStore) {
  for (kit::Window* window : kit::application().windows()) {
    // The title is matched in any letter case, the identifier only with a capital A. Any window of
    // the program that matches is closed, whoever made it.
    if (window->title().toLower().contains(QStringLiteral("about")) ||
        window->identifier().contains(QStringLiteral("About"))) {
      window->close();
    }
  }
  // The new controller is complete before the assignment destroys the old one, whose destructor
  // closes its window again.
  currentSlot() = std::make_unique<AboutWindowController>(settings, iconStore);
  currentSlot()->bringToFront();
}

void AboutWindowController::bringToFront() {
  // Outside compact mode the level is left as the window was created with.
  if (settings_.compactMode()) window_->setLevel(kit::WindowLevel::floating);
  window_->makeKeyAndOrderFront();
  kit::application().activate(true);
}
