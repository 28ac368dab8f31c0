/*
 * Builds the Options tab as a scrolling column of nine collapsible sections and keeps it in step
 * with the settings. Changes from the settings, the hot corners, the Dock tile, the model or a new
 * width all go to scheduleRebuild(), which merges them into one queued pass. That pass refills the
 * sections through fillSection(), with an animation when one is called for. While the mouse button
 * is held, the rows are refreshed in place and the rebuild waits for the release, so that a
 * control is not removed under the pointer.
 */
#include "settingsui/other_tab_view.h"

#include "catalogue/app_manager.h"
#include "dock/dock_tile_shortcut_controller.h"
#include "kit/application.h"
#include "kit/backend.h"
#include "kit/localized.h"
#include "kit/main_queue.h"
#include "kit/menu.h"
#include "kit/notification_center.h"
#include "kit/transaction.h"
#include "kit/window.h"
#include "settings/settings_manager.h"
#include "settingsui/collapsible_section.h"
#include "settingsui/options_sheets.h"
#include "settingsui/other_options_reactions.h"
#include "settingsui/settings_scroll_view.h"
#include "settingsui/settings_tab_context.h"
#include "settingsui/toggle_controls.h"
#include "triggers/global_event_manager.h"
#include "triggers/hot_corners_manager.h"

namespace {

QString tr(const char* english, const char* comment) { return kit::localized("OtherTabView", english, comment); }

using Builder = OptionsSectionRows (*)(OptionsSectionContext&);

// Design and triggers give null here because fillSection() builds them from the view itself; the
// other sections need nothing more than the shared context.
Builder laterBuilder(OtherSettingsSectionID id) {
  switch (id) {
    case OtherSettingsSectionID::grid: return gridSection;
    case OtherSettingsSectionID::appManagement: return appManagementSection;
    case OtherSettingsSectionID::localization: return localizationSection;
    case OtherSettingsSectionID::emptyIcons: return emptyIconsSection;
    case OtherSettingsSectionID::launchpadImport: return launchpadImportSection;
    case OtherSettingsSectionID::performance: return performanceSection;
    case OtherSettingsSectionID::otherOptions: return otherOptionsSection;
    default: return nullptr;
  }
}

// A clear block of fixed height.
class Spacer : public SettingsControl {
 public:
  explicit Spacer(double height) : height_(height) {}
  QSizeF sizeThatFits(double width) const override { return QSizeF(width, height_); }
  // Returning no view lets clicks pass through the empty block.
  kit::View* hitTest(QPointF) override { return nullptr; }

 private:
  double height_;
};

constexpr double kDefaultWidth = 400;

}  // namespace

// The text is evaluated for the base class before the function is moved into text_. Bases are
// initialised before members, so the parameter is still intact at that point.
BoundText::BoundText(std::function<QString()> text, QFont font, std::optional<QColor> color, bool wraps)
    : SettingsText(text ? text() : QString(), std::move(font), std::move(color), wraps), text_(std::move(text)) {}

// Reads the text again without replacing the view, which lets refreshInPlace() bring it up to date
// in the middle of a press.
void BoundText::update() {
  if (text_) setText(text_());
}

const std::array<OtherTabView::SectionInfo, 9>& OtherTabView::sectionTable() {
  using ID = OtherSettingsSectionID;
  // The order matters: the constructor fills sections_ by position in this table, while section()
  // and fillSection() look sections up by the number of their ID. The two must agree, so a new
  // entry goes where its enum value stands. The last two numbers are the extra padding above and
  // below the section.
  static const std::array<SectionInfo, 9> table{{
      {ID::design, "Design", "Design tab header", "paintbrush", 0, 10},
      {ID::triggers, "Triggers & shortcuts", "Triggers and shortcuts section header", "command", 5, 10},
      {ID::grid, "Grid settings", "Grid settings section header", "square.grid.4x3.fill", 5, 10},
      {ID::appManagement, "App Management", "App management header", "plus.app", 5, 10},
      {ID::localization, "Localization", "Localization section header", "globe", 5, 10},
      {ID::emptyIcons, "Empty Icons", "Empty icons header", "app.dashed", 3, 8},
      {ID::launchpadImport, "Apple Launchpad Import", "Apple Launchpad import header",
       "square.and.arrow.down.on.square", 3, 8},
      {ID::performance, "Displays & performance", "Displays and performance section header", "display", 0, 10},
      {ID::otherOptions, "Other awesome options", "Other options header", "wrench.adjustable", 0, 0},
  }};
  return table;
}

OtherTabView::OtherTabView(Objects objects)
    : objects_(objects),
      model_(std::make_unique<OtherTabModel>(objects.settings, objects.hotCorners, objects.events, objects.shell)),
      scroll_(kit::View::make<SettingsScrollView>()) {
  SettingsManager& settings = objects_.settings;
  addSubview(scroll_);
  scroll_->setFeathersEnabled(true);

  // The context of the later sections.
  context_ = std::make_unique<OptionsSectionContext>(OptionsSectionContext{
      settings, objects_.appManager, objects_.shell, model_->sectionState(), kDefaultWidth, {}, {}, {}, {}, {}});
  context_->performOnMainQueue = [this](std::function<void()> action) { model_->performOnMainQueue(std::move(action)); };
  context_->scrollTo = [this](const QString& identity) {
    scroll_->scrollToIdentity(identity, SettingsScrollView::Anchor::bottom, true);
  };
  // Rows of the open sections are found by their identities too.
  scroll_->locateIdentity = [this](const QString& identity) -> std::optional<QRectF> {
    for (const auto& section : sections_) {
      if (!section || section->isCollapsed()) continue;
      for (const kit::ViewPtr& row : section->content().arrangedSubviews()) {
        if (row->layer()->name() == identity && !row->isHidden()) return row->convertRectTo(row->bounds(), &scroll_->stack());
      }
    }
    return std::nullopt;
  };
  context_->presentAdvancedLayoutSheet = [&shell = objects_.shell, &settings] {
    presentAdvancedLayoutSheet(shell, settings);
  };
  context_->presentCustomFoldersSheet = [&shell = objects_.shell, &apps = objects_.appManager] {
    presentCustomFoldersSheet(shell, apps);
  };
  context_->pageIndicatorsPositionRow = [this] { return pageIndicatorsPositionRow(*this); };

  SettingsStack& column = scroll_->stack();
  column.setSpacing(10);
  // This row stands outside the sections, so it is made once and survives each rebuild;
  // rebuildNow() just changes its alignment when the design section opens or closes.
  openAtLogin_ = kit::View::make<SettingsLeadingCheckboxRow>(
      tr("Open at login", "Open at login toggle"),
      Binding<bool>{[&settings] { return settings.openAtLogin(); }, [&settings](const bool& on) { settings.setOpenAtLogin(on); }},
      model_->isSectionCollapsed(OtherSettingsSectionID::design));
  auto loginInset = kit::View::make<SettingsStack>();
  loginInset->setInsets({20, 32, 11, 32});
  loginInset->addArrangedSubview(openAtLogin_);
  column.addArrangedSubview(loginInset, QStringLiteral("openAtLogin"));

  QColor headerFill = style().label();
  headerFill.setAlphaF(0.06);
  for (size_t i = 0; i < sectionTable().size(); ++i) {
    const SectionInfo& info = sectionTable()[i];
    OtherTabModel* model = model_.get();
    // The section's open state lives in the settings and is reached through the model, so it is
    // the same when the tab is built anew.
    auto section = kit::View::make<CollapsibleSettingsSection>(
        tr(info.title, info.comment), QString::fromLatin1(info.icon),
        Binding<bool>{[model, id = info.id] { return model->isSectionCollapsed(id); },
                      [model, id = info.id](const bool& collapsed) { model->setSectionCollapsed(id, collapsed); }},
        info.extraTopPadding, info.extraBottomPadding, headerFill, 12);
    sections_[i] = section;
    column.addArrangedSubview(section, rawValue(info.id));
  }
  column.addArrangedSubview(kit::View::make<Spacer>(bottomSpace), QStringLiteral("bottomSpace"));

  // What the rows read: any setting, the hot corners, the companion tile, the tab's own state.
  keyboardSelection_ = settings.enableKeyboardSelection();
  connections_.push_back(QObject::connect(&settings, &SettingsManager::settingChanged, [this](const QString& name) {
    if (name == QLatin1String("enableTrackpadGestures")) pauseTrackpadGuideHover(*context_);
    scheduleRebuild();
    if (name == QLatin1String("enableKeyboardSelection")) {
      // Whoever switched it on (the check box, the menu, another window), the row comes into view,
      // once the rows show the new value.
      const bool old = keyboardSelection_;
      keyboardSelection_ = objects_.settings.enableKeyboardSelection();
      // The scroll is queued after the rebuild requested above. Both old and new values are passed
      // on, because a switch to on must be told apart from a switch to off.
      revealKeyboardSelectionRow(
          [this, alive = std::weak_ptr<bool>(alive_)](const QString& identity) {
            kit::mainQueue().async([this, alive, identity] {
              if (alive.lock()) context_->scrollTo(identity);
            });
          },
          old, keyboardSelection_);
    }
  }));
  if (objects_.dockTile) {
    connections_.push_back(QObject::connect(objects_.dockTile, &DockTileShortcutController::changed, [this] { scheduleRebuild(); }));
  }
  observers_.push_back(kit::notificationCenter().addObserver(QStringLiteral("HotCornersSettingsChanged"),
                                                             [this](const kit::Notification&) { scheduleRebuild(); }));
  model_->onChange = [this] { scheduleRebuild(); };
  model_->sectionState()->onChange = [this] { scheduleRebuild(); };
  // Asked when an alert is about to appear, not now: the view has no window yet while it is being
  // constructed.
  model_->hostWindow = [this] { return window(); };

  // Taking the keys before the first build makes rebuildNow() find them unchanged, so the tab does
  // not open with the 0.3 s animation.
  keys_ = model_->animationKeys();
  rebuildNow();
}

OtherTabView::~OtherTabView() {
  *alive_ = false;
  // The connections were made without a receiver object, so Qt does not end them with this view;
  // left in place, they would call into a destroyed object.
  for (const auto& c : connections_) QObject::disconnect(c);
  for (quint64 token : observers_) kit::notificationCenter().removeObserver(token);
  removePressMonitor();
  // Monitoring of the Dock runs only while the companion row is on screen.
  if (objects_.dockTile) objects_.dockTile->stopMonitoring();
}

CollapsibleSettingsSection& OtherTabView::section(OtherSettingsSectionID id) const {
  return *sections_[static_cast<size_t>(id)];
}

// Before the first layout the view has no width, and 400 is assumed: 400 - 40 - 24 gives 336. Very
// narrow views give 0 instead of a negative width.
double OtherTabView::sectionContentWidth() const {
  const double width = bounds().width() > 0 ? bounds().width() : kDefaultWidth;
  // The section header's own padding (20) and its inner padding (12) on each side.
  return std::max(0.0, width - 2 * 20 - 2 * 12);
}

void OtherTabView::scheduleRebuild() {
  // A change made inside an animation animates the rows it shows or hides.
  if (kit::Transaction::implicitAnimationsActive()) {
    // Recorded before the early return below, so a change that joins a waiting rebuild still
    // counts. Changes with 0.2 s and 0.35 s lead to one rebuild of 0.35 s.
    pendingAnimation_ = std::max(pendingAnimation_, kit::Transaction::animationDuration());
  }
  if (rebuildScheduled_) return;
  rebuildScheduled_ = true;
  // Rows are never torn down inside the handler of one of their own controls.
  kit::mainQueue().async([this, alive = std::weak_ptr<bool>(alive_)] {
    if (!alive.lock()) return;
    // Cleared before the work, so that a change made during the rebuild can queue the next one.
    rebuildScheduled_ = false;
    if (pressHeld_) {
      // The values on screen are updated now, and the rows themselves are replaced once the press
      // has ended.
      rebuildAfterPress_ = true;
      refreshInPlace(*scroll_);
      return;
    }
    rebuildNow();
  });
}

void OtherTabView::refreshInPlace(kit::View& view) {
  view.update();
  for (const kit::ViewPtr& child : view.subviews()) refreshInPlace(*child);
}

void OtherTabView::rebuildNow() {
  ++rebuildCount_;
  rebuildAfterPress_ = false;
  context_->contentWidth = sectionContentWidth();
  // Noted before the layout forced below, so that layout() sees an unchanged width and does not
  // ask for another rebuild.
  builtWidth_ = bounds().width();
  const OtherTabModel::AnimationKeys keys = model_->animationKeys();
  // A change of one of the model's animation keys takes 0.3 s, whatever duration was pending.
  // Otherwise the duration collected by scheduleRebuild() applies, and 0 means that the rows
  // change at once.
  const double seconds = keys == keys_ ? pendingAnimation_ : OtherTabModel::animationDuration;
  keys_ = keys;
  pendingAnimation_ = 0;

  const bool designOpen = !model_->isSectionCollapsed(OtherSettingsSectionID::design);
  auto apply = [&] {
    openAtLogin_->setAlignWithCollapsedSectionTitles(!designOpen);
    for (const SectionInfo& info : sectionTable()) fillSection(info, seconds);
    scroll_->stack().setNeedsLayout();
    setNeedsLayout();
    // Layout is forced inside the block so that the new positions are part of the animation and
    // not applied after it.
    layoutSubtreeIfNeeded();
  };
  if (seconds > 0) {
    ++animatedRebuilds_;
    animateEaseInOut(seconds, apply);
  } else {
    apply();
  }
}

void OtherTabView::fillSection(const SectionInfo& info, double seconds) {
  const size_t index = static_cast<size_t>(info.id);
  CollapsibleSettingsSection& section = *sections_[index];
  section.update();
  const bool open = !section.isCollapsed();
  SettingsStack& content = section.content();
  // The state of the last build is compared with the present one, so watching the Dock starts and
  // stops when the triggers section opens or closes, not at each rebuild.
  const bool wasOpen = builtOpen_[index];
  builtOpen_[index] = open;
  if (!open) {
    // A section closed under an animation empties its content once it has faded out.
    if (!section.isContentLeaving()) content.removeAllArrangedSubviews();
    // The companion tile row leaves the screen with its section: the Dock is no longer watched.
    if (info.id == OtherSettingsSectionID::triggers && wasOpen && objects_.dockTile) objects_.dockTile->stopMonitoring();
    return;
  }
  OptionsSectionRows rows;
  if (info.id == OtherSettingsSectionID::design) {
    rows = designSection(*this);
  } else if (info.id == OtherSettingsSectionID::triggers) {
    rows = triggersSection(*this);
    if (!wasOpen && objects_.dockTile) objects_.dockTile->startMonitoring();
  } else if (Builder builder = laterBuilder(info.id)) {
    rows = builder(*context_);
  }
  std::vector<SettingsStack::ArrangedRow> arranged;
  arranged.reserve(rows.size());
  for (kit::ViewPtr& row : rows) {
    // A builder may leave an entry empty for a row that does not apply.
    if (!row) continue;
    // The name is copied first, because the row is moved away in the next statement. Identities
    // let the column match new rows with those it already shows.
    const QString identity = row->layer()->name();
    arranged.push_back({std::move(row), identity});
  }
  // A section that has just opened fades in as a whole; its rows show at once.
  content.replaceArrangedSubviews(std::move(arranged), wasOpen ? seconds : 0);
}

void OtherTabView::layout() {
  scroll_->setFrame(bounds());
  // Rows are built for a given width, so a new one needs new rows: from 400 to 520 the content
  // goes from 336 to 456. Storing the width here keeps repeated layouts from asking again, and a
  // width of 0 is ignored.
  if (bounds().width() > 0 && bounds().width() != builtWidth_) {
    builtWidth_ = bounds().width();
    scheduleRebuild();
  }
}

// The monitor sees the mouse events of the whole application, so it is kept only while the tab is
// in a window.
void OtherTabView::viewDidMoveToWindow() {
  if (window()) {
    installPressMonitor();
  } else {
    removePressMonitor();
  }
}

void OtherTabView::installPressMonitor() {
  // The first test keeps a move from one window to another from installing a second monitor.
  if (pressMonitor_ || !kit::hasBackend()) return;
  pressMonitor_ = kit::application().addLocalMonitor(
      kit::EventMasks::leftMouseDown | kit::EventMasks::leftMouseUp,
      [this, alive = std::weak_ptr<bool>(alive_)](const kit::Event& event) -> std::optional<kit::Event> {
        if (!alive.lock()) return event;
        // A press counts when it starts in this window, but its release is accepted from any
        // window, since the pointer may have been dragged out. The event is passed on unchanged,
        // and the rebuild is queued, so the control can still handle its release first.
        if (event.type == kit::EventType::leftMouseDown && event.window == window()) {
          pressHeld_ = true;
        } else if (event.type == kit::EventType::leftMouseUp && pressHeld_) {
          pressHeld_ = false;
          if (rebuildAfterPress_) scheduleRebuild();
        }
        return event;
      });
  // A pop-up menu opened by the press tracks the pointer itself and takes the release: the press
  // ends with the menu, and the rows its choice changed are built then.
  menuObserver_ = kit::application().notificationCenter().addObserver(
      kit::MenuNotification::didEndTracking, [this, alive = std::weak_ptr<bool>(alive_)](const kit::Notification&) {
        if (!alive.lock() || !pressHeld_) return;
        pressHeld_ = false;
        if (rebuildAfterPress_) scheduleRebuild();
      });
}

void OtherTabView::removePressMonitor() {
  if (!pressMonitor_) return;
  // Without a backend there is no application to unregister from, and it is enough to forget the
  // tokens.
  if (kit::hasBackend()) {
    kit::application().removeMonitor(*pressMonitor_);
    if (menuObserver_) kit::application().notificationCenter().removeObserver(*menuObserver_);
  }
  pressMonitor_.reset();
  menuObserver_.reset();
}

// The hot corners, the event manager and the Dock tile are the shared instances, so the tab shows
// and changes the state that the rest of the program uses.
kit::ViewPtr makeOptionsTab(const SettingsTabContext& context) {
  return std::make_shared<OtherTabView>(OtherTabView::Objects{context.settings, context.appManager,
                                                              HotCornersManager::shared(), GlobalEventManager::shared(),
                                                              context.optionsShell,
                                                              &DockTileShortcutController::shared()});
}
