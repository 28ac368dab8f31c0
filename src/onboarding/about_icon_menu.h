#pragma once
// The About window's icon as the place where the program's icon is chosen: a right click (or a
// Control-click) opens a menu of the original icon and the bundle's 22 variants with a check
// mark on the current choice; the highlighted variant shows at once, closing without a choice
// brings the earlier picture back with a short crossfade, and a choice is applied through the
// icon store and crossfaded in. Main thread only.

#include "grid/context_menu_installer.h"
#include "kit/menu.h"
#include "kit/view.h"

#include <QImage>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class AppIconStore;

// The original icon, or a variant by its resource name (without ".icns").
struct AboutIconChoice {
  std::optional<QString> resource;  // none: the original

  static AboutIconChoice original() { return {}; }
  static AboutIconChoice variant(const QString& name) { return {name}; }
  bool operator==(const AboutIconChoice&) const = default;
};

// The menu item's represented object.
struct AboutIconChoiceBox {
  AboutIconChoice choice;
};

// Two layers, back and front, that crossfade from one picture to the next in 0.2 s.
class AboutIconCrossfadeView : public kit::View {
 public:
  static constexpr double crossfadeDuration = 0.2;
  static constexpr double cornerRadius = 20;

  AboutIconCrossfadeView();
  const QImage& currentImage() const { return currentImage_; }
  const kit::LayerPtr& frontLayer() const { return front_; }
  const kit::LayerPtr& backLayer() const { return back_; }
  void setImage(const QImage& image, bool animated);
  void layout() override;
  kit::View* hitTest(QPointF) override { return nullptr; }

 private:
  double backingScale() const;

  kit::LayerPtr back_;
  kit::LayerPtr front_;
  QImage currentImage_;
};

// What the icon shows, under which display key, and the picture to restore when the menu closes.
class AboutIconDisplayController {
 public:
  static inline const QString originalKey = QStringLiteral("__original__");

  bool isMenuTracking = false;
  std::weak_ptr<AboutIconCrossfadeView> view;
  std::optional<QString> lastKey;
  QImage lastImage;
  std::optional<QString> sessionRevertKey;
  QImage sessionRevertImage;

  // Shows `image` under `key` unless that key is already shown.
  void display(const QImage& image, const QString& key, bool animated);
  // Attaches the view that shows the pictures; it shows the last one at once.
  void attach(const std::shared_ptr<AboutIconCrossfadeView>& crossfadeView);
};

// The handlers the About view gives its icon menu, over one display controller and the store.
class AboutIconHandlers {
 public:
  AboutIconHandlers(AboutIconDisplayController& display, AppIconStore& store);

  void onAppear();
  void onSelectionChanged();
  void onMenuWillOpen();
  void onPreview(const AboutIconChoice& choice);
  void onPreviewRevert();
  void onApply(const AboutIconChoice& choice);
  void onMenuDidClose(bool didApply);

 private:
  QString storeKey() const;

  AboutIconDisplayController& display_;
  AppIconStore& store_;
};

// The menu's delegate and its items' target.
class AboutIconMenuCallbacks : public ContextMenuTarget,
                               public kit::MenuDelegate,
                               public std::enable_shared_from_this<AboutIconMenuCallbacks> {
 public:
  std::function<void(const AboutIconChoice&)> onPreview = [](const AboutIconChoice&) {};
  std::function<void()> onPreviewRevert = [] {};
  std::function<void(const AboutIconChoice&)> onApply = [](const AboutIconChoice&) {};
  std::function<void()> onMenuWillOpen = [] {};
  std::function<void(bool)> onMenuDidClose = [](bool) {};
  bool didApply = false;

  void selectIcon(const kit::MenuItem& sender);
  void menuWillOpen(kit::Menu&) override;
  void menuWillHighlightItem(kit::Menu&, kit::MenuItem* item) override;
  void menuDidClose(kit::Menu&) override;
};

struct AboutIconMenuEntry {
  const char* label;
  const char* resource;  // null: the original
  int group;
};
// The menu's items in order, with their groups.
const std::vector<AboutIconMenuEntry>& aboutIconMenuEntries();

// The menu for the current selection (a file name with ".icns", none for the original).
std::shared_ptr<kit::Menu> makeAboutIconMenu(const std::optional<QString>& selectionName,
                                             const std::shared_ptr<AboutIconMenuCallbacks>& callbacks);

// A variant's picture, read once per run; none when the bundle lacks it or it cannot be read.
std::optional<QImage> loadIconResource(const QString& name);

// The overlay over the icon that opens the menu, built from the installer.
StableAppKitContextMenuInstaller makeAboutIconMenuInstaller(std::function<std::optional<QString>()> selectionName,
                                                            AboutIconHandlers& handlers);

Q_DECLARE_METATYPE(AboutIconChoiceBox)
