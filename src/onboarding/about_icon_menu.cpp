/*
 * Turns menu events into a changing icon picture. The callbacks object receives the menu's open,
 * highlight, choose and close events and forwards them to the handlers, which fetch a picture,
 * hand it to the display controller under a text key and, on a choice, tell the store. The
 * controller drops a repeated key and passes other pictures on to the crossfade view. Opening
 * takes a snapshot, which is restored when the highlight leaves the icon items or the menu closes
 * without a choice. The order matters: open first, then the choice, then the deferred close report
 * that ends tracking and clears the snapshot.
 */
#include "onboarding/about_icon_menu.h"

#include "catalogue/app_icon.h"
#include "kit/backend.h"
#include "kit/bundle_resources.h"
#include "kit/localized.h"
#include "kit/main_queue.h"
#include "kit/screens.h"
#include "kit/transaction.h"
#include "kit/window.h"
#include "onboarding/app_icon_store.h"

#include <QHash>
#include <QPainter>

namespace {

// Stretches the picture over a bitmap of the view's size in device pixels: 128 x 128 points at
// scale 2 give 256 x 256. A view not yet laid out has no width and gets the 128-point size. A null
// image leaves the bitmap fully transparent.
QImage renderForBounds(const QImage& image, QSizeF size, double scale) {
  if (size.width() <= 0) size = QSizeF(128, 128);
  // Rounding up keeps a fractional size covered: 100.5 points at scale 1.5 are 150.75 pixels, so
  // 151.
  QImage bitmap(int(std::ceil(size.width() * scale)), int(std::ceil(size.height() * scale)),
                QImage::Format_ARGB32_Premultiplied);
  bitmap.fill(Qt::transparent);
  if (!image.isNull()) {
    QPainter p(&bitmap);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(QPointF(), QSizeF(bitmap.size())), image);
  }
  return bitmap;
}

}  // namespace

// --- AboutIconCrossfadeView

AboutIconCrossfadeView::AboutIconCrossfadeView() : back_(kit::Layer::create()), front_(kit::Layer::create()) {
  layer()->setMasksToBounds(true);
  layer()->setCornerRadius(cornerRadius);
  // The back layer is added first, so the front one lies above it. Both stretch their contents to
  // their frame, whatever the bitmap's size.
  for (const kit::LayerPtr& l : {back_, front_}) {
    l->setContentsGravity(kit::ContentsGravity::Resize);
    l->setContentsScale(backingScale());
    layer()->addSublayer(l);
  }
  back_->setOpacity(0);
}

// Takes the scale of the window's own screen, then of the main screen, then 2. The backend is
// asked for only when there is one, so a view can be built without it.
double AboutIconCrossfadeView::backingScale() const {
  if (window()) {
    if (const auto screen = window()->screen()) return screen->backingScale;
  }
  if (kit::hasBackend()) {
    if (const auto screen = kit::backend().screens().mainScreen()) return screen->backingScale;
  }
  return 2;
}

// Moves the layers without implicit animation, or they would glide to the new frame. The bitmaps
// are not drawn again here; the layers stretch the ones they have until the next setImage.
void AboutIconCrossfadeView::layout() {
  kit::Transaction::withoutActions([this] {
    for (const kit::LayerPtr& l : {back_, front_}) {
      l->setFrame(bounds());
      l->setContentsScale(backingScale());
    }
  });
}

void AboutIconCrossfadeView::setImage(const QImage& image, bool animated) {
  currentImage_ = image;
  const double scale = backingScale();
  const QImage bitmap = renderForBounds(image, bounds().size(), scale);
  // With nothing in the front layer yet there is no picture to fade from, so the first one appears
  // at once even when animation is asked for.
  if (animated && !front_->contents().isNull()) {
    // Sets up the start of the fade unanimated: the back layer takes over the old picture at its
    // current opacity and the front holds the new one at 0. Inside the animated transaction below,
    // these steps would themselves be animated.
    kit::Transaction::withoutActions([&] {
      back_->setContents(front_->contents());
      back_->setOpacity(front_->opacity());
      front_->setContents(bitmap);
      front_->setOpacity(0);
    });
    kit::Transaction::begin();
    kit::Transaction::setAnimationDuration(crossfadeDuration);
    kit::Transaction::setAnimationTimingFunction(kit::TimingFunction::easeInEaseOut());
    front_->setOpacity(1);
    back_->setOpacity(0);
    kit::Transaction::commit();
  } else {
    kit::Transaction::withoutActions([&] {
      front_->setContents(bitmap);
      front_->setOpacity(1);
      back_->setOpacity(0);
    });
  }
  setNeedsDisplay();
  // Draws and flushes now instead of leaving the change to a later pass, so a preview follows the
  // highlight while the menu is open.
  if (window()) window()->displayIfNeeded();
  kit::Transaction::flush();
}

// --- AboutIconDisplayController

void AboutIconDisplayController::display(const QImage& image, const QString& key, bool animated) {
  // The keys decide, not the pixels: a different image under the key already shown is ignored, so
  // a caller must give a new picture a new key.
  if (lastKey && *lastKey == key) return;
  // Recorded before the view is looked up, so a picture displayed while no view is attached is
  // kept for attach.
  lastKey = key;
  lastImage = image;
  if (auto shown = view.lock()) shown->setImage(image, animated);
}

// Attaching the view already in place does nothing. A new one gets the last picture unanimated, as
// it has nothing to fade from.
void AboutIconDisplayController::attach(const std::shared_ptr<AboutIconCrossfadeView>& crossfadeView) {
  if (view.lock() == crossfadeView) return;
  view = crossfadeView;
  if (!lastImage.isNull()) crossfadeView->setImage(lastImage, false);
}

// --- Handlers

AboutIconHandlers::AboutIconHandlers(AboutIconDisplayController& display, AppIconStore& store)
    : display_(display), store_(store) {}

// With no selection in the store this gives the key that previews of the original use as well, so
// display recognises the original from either side.
QString AboutIconHandlers::storeKey() const {
  return store_.selectionName().value_or(AboutIconDisplayController::originalKey);
}

void AboutIconHandlers::onAppear() { display_.display(store_.currentIcon(), storeKey(), false); }

void AboutIconHandlers::onSelectionChanged() {
  // While the menu is open the picture follows the highlight, and a store change must not replace
  // it.
  if (display_.isMenuTracking) return;
  display_.display(store_.currentIcon(), storeKey(), true);
}

// Must run before the first preview, because the snapshot is simply whatever is displayed at this
// moment.
void AboutIconHandlers::onMenuWillOpen() {
  display_.isMenuTracking = true;
  display_.sessionRevertKey = display_.lastKey;
  display_.sessionRevertImage = display_.lastImage;
}

// Switches without a fade so that the picture keeps up with the highlight. If the variant cannot
// be loaded, the picture shown before stays. The store is not touched.
void AboutIconHandlers::onPreview(const AboutIconChoice& choice) {
  if (choice.resource) {
    const auto image = loadIconResource(*choice.resource);
    if (!image) return;
    display_.display(*image, *choice.resource, false);
    return;
  }
  display_.display(AppIconStore::originalAppIcon(kit::backend().mainBundle()), AboutIconDisplayController::originalKey,
                   false);
}

void AboutIconHandlers::onPreviewRevert() {
  // Without a complete snapshot, as when nothing had been displayed before the menu opened, there
  // is nothing to go back to.
  if (display_.sessionRevertImage.isNull() || !display_.sessionRevertKey) return;
  display_.display(display_.sessionRevertImage, *display_.sessionRevertKey, false);
}

// Choosing what the store already holds ends early. Otherwise the picture is displayed first and
// the store told after. When a preview has already shown this choice, its key matches and display
// does nothing, so the fade runs only for a choice that was not on show.
void AboutIconHandlers::onApply(const AboutIconChoice& choice) {
  if (!choice.resource) {
    if (!store_.selectionName()) return;
    display_.display(AppIconStore::originalAppIcon(kit::backend().mainBundle()),
                     AboutIconDisplayController::originalKey, true);
    store_.applyIcon(std::nullopt);
    return;
  }
  const QString& name = *choice.resource;
  // The store's name carries the extension and the choice's does not: "Icon8-Apps-Golden-Gate" is
  // compared as "Icon8-Apps-Golden-Gate.icns". An absent selection equals no name, so the original
  // never ends the call here.
  if (store_.selectionName() == name + QStringLiteral(".icns")) return;
  const QString path = kit::pathForResource(kit::backend().mainBundle(), name, QStringLiteral("icns"));
  // Both the file and its picture must be there before anything changes; a failure of either
  // leaves display and store as they were.
  if (path.isEmpty()) return;
  const auto image = loadIconResource(name);
  if (!image) return;
  display_.display(*image, name, true);
  store_.applyIcon(path);
}

// Fades back to the snapshot when nothing was chosen. If the highlight had already left the icon
// items, the snapshot's key is on show and display does nothing. The snapshot is then cleared, so
// that a late revert finds none.
void AboutIconHandlers::onMenuDidClose(bool didApply) {
  display_.isMenuTracking = false;
  if (!didApply && !display_.sessionRevertImage.isNull() && display_.sessionRevertKey) {
    display_.display(display_.sessionRevertImage, *display_.sessionRevertKey, true);
  }
  display_.sessionRevertKey.reset();
  display_.sessionRevertImage = QImage();
}

// --- Menu

void AboutIconMenuCallbacks::selectIcon(const kit::MenuItem& sender) {
  if (!sender.representedObject().canConvert<AboutIconChoiceBox>()) return;
  // Set before the choice is applied: from here on highlight changes are ignored, and the pending
  // close report reads it to tell a choice from a dismissal.
  didApply = true;
  onApply(sender.representedObject().value<AboutIconChoiceBox>().choice);
}

void AboutIconMenuCallbacks::menuWillOpen(kit::Menu&) {
  didApply = false;
  onMenuWillOpen();
}

void AboutIconMenuCallbacks::menuWillHighlightItem(kit::Menu&, kit::MenuItem* item) {
  // Once a choice is made, a further highlight event, such as the one for no item, must not bring
  // the old picture back.
  if (didApply) return;
  // Separators and the absence of an item carry no choice and fall through to the revert.
  if (item && item->representedObject().canConvert<AboutIconChoiceBox>()) {
    onPreview(item->representedObject().value<AboutIconChoiceBox>().choice);
    return;
  }
  onPreviewRevert();
}

void AboutIconMenuCallbacks::menuDidClose(kit::Menu&) {
  // The chosen item's action runs right after the menu has closed: the close is reported on the
  // next turn, once the choice (if any) has been made.
  kit::mainQueue().async([this, alive = weak_from_this()] {
    // The closure holds a bare this, so the weak pointer tells whether the object still exists
    // before its members are touched.
    if (alive.expired()) return;
    onMenuDidClose(didApply);
    didApply = false;
  });
}

// The group numbers only mark where separators go, so entries of one group must stay next to each
// other. The labels are source texts, translated when a menu is built. The resource names are used
// as they stand for the bundle lookup and, with the extension added, for matching the stored
// selection; changing one breaks both.
const std::vector<AboutIconMenuEntry>& aboutIconMenuEntries() {
  static const std::vector<AboutIconMenuEntry> entries = {
      {QT_TRANSLATE_NOOP("AboutWindow", "Tilefold original (macOS 26 dynamic)"), nullptr, 1},
      {QT_TRANSLATE_NOOP("AboutWindow", "Launchpad - Sequoia"), "Icon7-Launchpad-Sequoia", 2},
      {QT_TRANSLATE_NOOP("AboutWindow", "Apps - Tahoe"), "Icon6-Apps-TaHOE-Default", 3},
      {QT_TRANSLATE_NOOP("AboutWindow", "Apps - Tahoe (dark)"), "Icon6-Apps-TaHOE-Dark", 3},
      {QT_TRANSLATE_NOOP("AboutWindow", "Apps - Tahoe (clear light)"), "Icon6-Apps-TaHOE-ClearLight", 3},
      {QT_TRANSLATE_NOOP("AboutWindow", "Apps - Tahoe (clear dark)"), "Icon6-Apps-TaHOE-ClearDark", 3},
      {QT_TRANSLATE_NOOP("AboutWindow", "Apps - Golden Gate"), "Icon8-Apps-Golden-Gate", 4},
      {QT_TRANSLATE_NOOP("AboutWindow", "Launchpad original - squircle"), "Icon1-Launchpad-original-modern-Default", 5},
      {QT_TRANSLATE_NOOP("AboutWindow", "Launchpad original - dark special"),
       "Icon2-Launchpad-original-dark-special-Default", 5},
      {QT_TRANSLATE_NOOP("AboutWindow", "Launchpad original - squircle (dark)"), "Icon1-Launchpad-original-modern-Dark",
       5},
      {QT_TRANSLATE_NOOP("AboutWindow", "Launchpad original - squircle (clear light)"),
       "Icon1-Launchpad-original-modern-ClearLight", 5},
      {QT_TRANSLATE_NOOP("AboutWindow", "Launchpad original - squircle (clear dark)"),
       "Icon1-Launchpad-original-modern-ClearDark", 5},
      {QT_TRANSLATE_NOOP("AboutWindow", "Launchpad original - boxed"), "Icon3-Launchpad-original-conservative-Default",
       6},
      {QT_TRANSLATE_NOOP("AboutWindow", "Launchpad original - boxed (dark)"),
       "Icon3-Launchpad-original-conservative-Dark", 6},
      {QT_TRANSLATE_NOOP("AboutWindow", "Launchpad original - dark special (dark)"),
       "Icon2-Launchpad-original-dark-special-Dark", 6},
      {QT_TRANSLATE_NOOP("AboutWindow", "Launchpad original - boxed (clear light)"),
       "Icon3-Launchpad-original-conservative-ClearLight", 6},
      {QT_TRANSLATE_NOOP("AboutWindow", "Launchpad original - boxed (clear dark)"),
       "Icon3-Launchpad-original-conservative-ClearDark", 6},
      {QT_TRANSLATE_NOOP("AboutWindow", "Launchpad \"Liquid Glass\" - Apple colors"),
       "Icon4-Launchpad-Apple-colors-Default", 7},
      {QT_TRANSLATE_NOOP("AboutWindow", "Launchpad \"Liquid Glass\" - Apple colors (dark)"),
       "Icon4-Launchpad-Apple-colors-Dark", 7},
      {QT_TRANSLATE_NOOP("AboutWindow", "Launchpad \"Liquid Glass\" - Apple colors (clear light)"),
       "Icon4-Launchpad-Apple-colors-ClearLight", 7},
      {QT_TRANSLATE_NOOP("AboutWindow", "Launchpad \"Liquid Glass\" - Apple colors (clear dark)"),
       "Icon4-Launchpad-Apple-colors-ClearDark", 7},
      {QT_TRANSLATE_NOOP("AboutWindow", "Launchpad - Tilefold version"), "Icon5-Launchpad-Tilefold-version-Default", 8},
      {QT_TRANSLATE_NOOP("AboutWindow", "Launchpad - Tilefold version (dark)"), "Icon5-Launchpad-Tilefold-version-Dark",
       8},
  };
  return entries;
}

std::shared_ptr<kit::Menu> makeAboutIconMenu(const std::optional<QString>& selectionName,
                                             const std::shared_ptr<AboutIconMenuCallbacks>& callbacks) {
  auto menu = kit::Menu::create();
  // The items' state is set by hand here, so the menu must not enable or disable them by its own
  // check of their targets.
  menu->setAutoenablesItems(false);
  // The menu gets a bare pointer and the items a weak one, so the caller has to keep the callbacks
  // alive while the menu is in use.
  menu->setDelegate(callbacks.get());
  int group = 0;
  std::weak_ptr<AboutIconMenuCallbacks> target = callbacks;
  for (const AboutIconMenuEntry& entry : aboutIconMenuEntries()) {
    // Group 0 stands for "no entry yet", which keeps a separator from the top. Going from group 2
    // to 3 adds one; from 3 to 3 adds none.
    if (group != 0 && entry.group != group) menu->addItem(kit::MenuItem::separator());
    group = entry.group;
    const AboutIconChoice choice =
        entry.resource ? AboutIconChoice::variant(QString::fromLatin1(entry.resource)) : AboutIconChoice::original();
    auto item = kit::MenuItem::create(
        kit::localized("AboutWindow", entry.label, "About window app icon context menu item"),
        [target](kit::MenuItem& sender) {
          if (auto callbacksNow = target.lock()) callbacksNow->selectIcon(sender);
        },
        QString(), QStringLiteral("selectIcon:"));
    item->setRepresentedObject(QVariant::fromValue(AboutIconChoiceBox{choice}));
    // The original is checked when there is no selection, a variant when its name plus the
    // extension equals the selection. A selection that matches no entry leaves every item
    // unchecked.
    const bool on = choice.resource ? selectionName == *choice.resource + QStringLiteral(".icns") : !selectionName;
    item->setState(on ? kit::MenuItem::State::on : kit::MenuItem::State::off);
    menu->addItem(item);
  }
  return menu;
}

std::optional<QImage> loadIconResource(const QString& name) {
  // Shared by all callers without a lock, which the main-thread rule allows. Pictures stay for the
  // whole run; at 32 bits a pixel, one of 1024 x 1024 takes 4 MB.
  static QHash<QString, QImage> cache;
  if (const auto it = cache.constFind(name); it != cache.constEnd()) return *it;
  const QString path = kit::pathForResource(kit::backend().mainBundle(), name, QStringLiteral("icns"));
  if (path.isEmpty()) return std::nullopt;
  // The largest picture of the variant (up to 1024 pixels), the only one decoded.
  const QImage best = readIconFile(path, 1024);
  // Failures are not cached, so a missing or unreadable variant is looked up again at the next
  // request.
  if (best.isNull()) return std::nullopt;
  cache.insert(name, best);
  return best;
}

// The closures keep a reference to the handlers, which must therefore outlive the installer and
// every target it has wired.
StableAppKitContextMenuInstaller makeAboutIconMenuInstaller(std::function<std::optional<QString>()> selectionName,
                                                            AboutIconHandlers& handlers) {
  StableAppKitContextMenuInstaller installer;
  installer.makeTarget = [] { return std::make_shared<AboutIconMenuCallbacks>(); };
  installer.syncTarget = [&handlers](ContextMenuTarget& target) {
    // The cast is valid because makeTarget above creates exactly this type; the two must change
    // together.
    auto& callbacks = static_cast<AboutIconMenuCallbacks&>(target);
    callbacks.onPreview = [&handlers](const AboutIconChoice& c) { handlers.onPreview(c); };
    callbacks.onPreviewRevert = [&handlers] { handlers.onPreviewRevert(); };
    callbacks.onApply = [&handlers](const AboutIconChoice& c) { handlers.onApply(c); };
    callbacks.onMenuWillOpen = [&handlers] { handlers.onMenuWillOpen(); };
    callbacks.onMenuDidClose = [&handlers](bool applied) { handlers.onMenuDidClose(applied); };
  };
  // The selection is asked for at each build, so the check mark shows the choice of that moment
  // and not of the installer's creation.
  installer.buildMenu = [selectionName](const std::shared_ptr<ContextMenuTarget>& target) {
    return makeAboutIconMenu(selectionName(), std::static_pointer_cast<AboutIconMenuCallbacks>(target));
  };
  return installer;
}
