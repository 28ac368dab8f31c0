/*
 * Shows the open folder's name above its box and carries out its rename. The editing flag and the
 * edited text live in FolderDetailView; the title row's update() reads them and adds or removes
 * the name field to match. Typed text goes from the field into the view's edited text and from
 * there into the drawn title. A click elsewhere, the field's own end and the resign notifications
 * meet in commitFolderRename, which acts once per edit.
 */
#include "folders/folder_title.h"

#include "catalogue/app_manager.h"
#include "folders/folder_detail_view.h"
#include "folders/folder_geometry.h"
#include "folders/folder_name_field.h"
#include "folders/folder_zoom_geometry.h"
#include "grid/tile_titles.h"
#include "kit/application.h"
#include "kit/backend.h"
#include "kit/gesture.h"
#include "kit/window.h"
#include "settings/settings_manager.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

constexpr double kMostDown = 16;
// Mouse-down of the left, right and other buttons.
constexpr kit::EventMask kRenameClickMask =
    kit::EventMasks::leftMouseDown | kit::EventMasks::rightMouseDown | kit::eventMask(kit::EventType::otherMouseDown);
// Typing goes back to the search field once the rename has ended.
constexpr double kRefocusDelay = 0.05;

double screenScale(const kit::View& view) {
  if (kit::Window* window = view.window()) {
    if (auto screen = window->screen()) return screen->backingScale;
  }
  return 1.0;
}

}  // namespace

double folderTitleOffset(int folderNamePositionPercent, bool compactMode) {
  if (compactMode) return 0;
  // Each 15 % away from 100 doubles the power: 115 % gives x = 3, m = 60 and an offset of -60. At
  // 85 % m is 60 as well, but the cap cuts it to 16; at 95 % it is about 15.6, just below the cap.
  const double x = (folderNamePositionPercent - 100) / 5.0;
  if (x == 0) return 0;
  const double m = (std::pow(2.0, std::abs(x) / 3) - 1) / 3 * 180;
  return std::min(kMostDown, x > 0 ? -m : m);
}

// --- FolderDetailView ----------------------------------------------------------------------------

Folder FolderDetailView::liveFolder() const {
  // Looked up by id, so a stored name change shows at once; a folder no longer in the list falls
  // back to the view's own copy.
  for (const Folder& f : appManager().folders()) {
    if (f.id == folder.id) return f;
  }
  return folder;
}

bool FolderDetailView::showsFolderTitle() const {
  return !settings().compactMode() && settings().showFolderNamesInNormalMode();
}

double FolderDetailView::folderTitleOffset() const {
  // The leading :: picks the free function; without it the name would find this member, which
  // takes no arguments.
  return ::folderTitleOffset(settings().folderNamePositionPercent(), settings().compactMode());
}

void FolderDetailView::beginFolderRename() {
  isEditingFolderName = true;
  editedFolderName = liveFolder().name;
  isKeyboardNavigationActive = false;
  selectedAppIndex.reset();
  animatingAppIndex.reset();
  kit::Application& app = kit::application();
  // A monitor left from an earlier start is removed first, so this view keeps at most one.
  if (folderNameClickMonitor) app.removeMonitor(*folderNameClickMonitor);
  folderNameClickMonitor.reset();
  std::weak_ptr<int> alive = lifetime_;
  folderNameClickMonitor = app.addLocalMonitor(kRenameClickMask, [this, alive](const kit::Event& event) {
    if (!alive.expired()) handleRenameClick(event);
    // The event is handed back unchanged: the monitor watches the click and does not consume it.
    return std::optional<kit::Event>(event);
  });
  update();
}

void FolderDetailView::handleRenameClick(const kit::Event& event) {
  if (!isEditingFolderName) return;
  // A click into the edited text keeps editing; any other mouse-down ends the edit.
  if (FolderNameTextField::clickLandsInEditedName(event)) return;
  commitFolderRename();
}

void FolderDetailView::commitFolderRename() {
  // One edit can be ended from several sides, such as a click followed by the window resigning
  // key; the later calls stop here.
  if (!isEditingFolderName) return;
  if (folderNameClickMonitor) kit::application().removeMonitor(*folderNameClickMonitor);
  folderNameClickMonitor.reset();
  const QString name = editedFolderName.trimmed();
  // Starts from the live record, so only the name is replaced. A name that is blank after
  // trimming, or equal to the stored one, writes nothing and the old name stays.
  Folder record = liveFolder();
  if (!name.isEmpty() && name != record.name) {
    record.name = name;
    appManager().updateFolder(record, false);
  }
  isEditingFolderName = false;
  selectedAppIndex.reset();
  isKeyboardNavigationActive = false;
  animatingAppIndex.reset();
  later(kRefocusDelay, [this] { notificationCenter().post(QStringLiteral("RefocusSearchField")); });
  update();
}

// --- FolderTitleRow ------------------------------------------------------------------------------

FolderTitleRow::FolderTitleRow(FolderDetailView& owner) : owner_(owner), notifications_(owner.notificationCenter()) {
  auto tap = std::make_shared<kit::TapGesture>(1);
  tap->onEnded = [this](QPointF) {
    // Starting again during an edit would overwrite the typed text with the stored name.
    if (!owner_.isEditingFolderName) owner_.beginFolderRename();
  };
  addGestureRecognizer(tap);
  setNeedsDisplay();
}

// The observers capture this row, so they must be gone before it is.
FolderTitleRow::~FolderTitleRow() { endObservingWindow(); }

double FolderTitleRow::rowHeight() {
  const auto& label = LaunchpadLabelRenderer::labelCache().label(
      LaunchpadLabelRenderer::Key{QStringLiteral(" "), FolderTitleText::kFontSize, 1e9, 1.0, true, false,
                                  LaunchpadLabelRenderer::Style::folderTitle});
  return label.lineHeight;
}

double FolderTitleRow::fieldWidth() const {
  return folderBoxMaxWidth(FolderGeometrySettings::from(owner_.settings())).value_or(kFieldFallbackWidth);
}

QString FolderTitleRow::shownText() const {
  if (!owner_.isEditingFolderName) return owner_.liveFolder().name;
  return owner_.editedFolderName.isEmpty() ? QStringLiteral(" ") : owner_.editedFolderName;
}

void FolderTitleRow::endObservingWindow() {
  for (kit::ObserverToken token : resignTokens_) notifications_.removeObserver(token);
  // Emptied so that a second call, such as the destructor's after a finished edit, removes nothing
  // twice.
  resignTokens_.clear();
}

// Brings the field into line with the editing flag: flag without field creates one, field without
// flag removes it, otherwise just the text is passed on. Typing calls this again through
// onNameChanged, which finds the field in place.
void FolderTitleRow::update() {
  if (owner_.isEditingFolderName && !field_) {
    field_ = std::make_shared<FolderNameTextField>(owner_.editedFolderName);
    field_->onNameChanged = [this](const QString& name) {
      owner_.editedFolderName = name;
      update();
    };
    field_->onEndEditing = [this] { owner_.commitFolderRename(); };
    // Framed at once: the field takes the keyboard on the next turn, maybe before a layout pass.
    field_->setFrame(bounds());
    addSubview(field_);
    // Leaving the window or the application saves the name, as the field's own end does.
    for (const QString& name : {kit::WindowNotification::didResignKey, kit::AppNotification::didResignActive}) {
      resignTokens_.push_back(
          notifications_.addObserver(name, [this](const kit::Notification&) { owner_.commitFolderRename(); }));
    }
    setNeedsLayout();
  } else if (!owner_.isEditingFolderName && field_) {
    endObservingWindow();
    // The end of an edit may run inside the field's own callbacks: the field leaves the tree
    // now and is released on the next turn.
    auto leaving = std::move(field_);
    field_.reset();
    // field_ is already empty here, so an update() set off by the removal finds nothing left to
    // remove.
    leaving->removeFromSuperview();
    owner_.nextTurn([leaving] {});
  }
  if (field_) field_->setBoundName(owner_.editedFolderName);
  // Compared with what draw() last painted, so calls that leave the text alone cost no repaint.
  if (shownText() != drawnText_) setNeedsDisplay();
}

void FolderTitleRow::layout() {
  if (field_) field_->setFrame(bounds());
}

void FolderTitleRow::draw(QPainter& painter) {
  drawnText_ = shownText();
  FolderTitleText title{drawnText_};
  const auto& label = LaunchpadLabelRenderer::labelCache().label(title.key(owner_.settings(), screenScale(*this)));
  // Centres the line in the row: with a row 40 high and a line of 34 the image moves down by 3.
  const QRectF frame = FolderTitleText::imageFrame(label).translated(bounds().center().x(),
                                                                     (bounds().height() - label.lineHeight) / 2);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(frame, label.image);
}

kit::View* FolderTitleRow::hitTest(QPointF point) {
  if (isHidden()) return nullptr;
  // While editing only the field takes clicks, and only on its text.
  if (field_) return field_->hitTest(point - frame().topLeft());
  // Not editing: the title's text takes the tap that starts the rename.
  const QPointF local = point - frame().topLeft();
  // Only the width is needed here, not sharp pixels, so scale 1 will do.
  const auto& label = LaunchpadLabelRenderer::labelCache().label(FolderTitleText{shownText()}.key(owner_.settings(), 1.0));
  const double half = label.imageSize.width() / 2;
  // An image 120 wide in a row of 600 takes clicks from x = 240 to 360 over the full height;
  // beside it the row lets the click pass.
  const QRectF text(bounds().center().x() - half, 0, 2 * half, bounds().height());
  return text.contains(local) ? this : nullptr;
}
