#pragma once
// The chrome of the compact launcher style: the dynamic colour of the header glyphs, the view
// menu that chooses grid or list, the App Store glyph button and the App Store's opening, the
// window-drag area behind the header, the separators and the folder chips' label. Main thread.

#include "kit/view.h"
#include "settings/settings_options.h"

#include <QColor>
#include <QPainterPath>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

class SettingsManager;

namespace kit {
class Menu;
}

// The header glyphs' colour: black at 53 % in the light appearance, white at 53 % in the dark one.
QColor launcherChromeColor(bool dark);

// The view menu: "View content" as its header, "Grid", "List" and "List A–Z" with the current one
// marked, a separator and "Settings…".
std::shared_ptr<kit::Menu> makeLauncherViewMenu(LauncherContentLayout current,
                                                std::function<void(const QVariant& represented)> choose,
                                                std::function<void()> openSettings);
// A layout item's choice: stores the layout its raw value names (also the current one); any
// other value changes nothing.
void chooseLauncherContentLayout(SettingsManager& settings, const QVariant& represented);
QString launcherContentLayoutTitle(LauncherContentLayout layout);

// What opening the App Store needs of the shell, the catalogue and the platform, given by the
// caller of each step; empty entries do nothing (the URL and path entries fall back to the kit's).
struct AppStoreServices {
  std::function<void()> closeAfterAppLaunch;
  std::function<void()> applyAppVisibility;
  // Launch: the application's URL, no security scope, the launch hold, record the launch.
  std::function<void(const QUrl&, bool launcherHold, bool recordLaunch)> launchApp;
  std::function<bool()> usesRealLiquidGlass;
  // Whether a file exists at the system path (mapped under the program's root).
  std::function<bool(const QString& systemPath)> fileExists;
  std::function<QString(const QString& systemPath)> mapPath;
  std::function<bool(const QString& scheme)> hasURLHandler;
  std::function<bool(const QUrl&)> openURL;
};

// The host of the App Store's web search in the search address.
inline const QString kAppStoreSearchHost = QStringLiteral("search.itunes.apple.com");
// The App Store application's path (system first), none when neither exists.
std::optional<QString> appStoreApplicationPath(const AppStoreServices& services);
// The search address for a trimmed, non-empty query; none for a blank one.
std::optional<QUrl> appStoreSearchURL(const QString& query);
// Closes the launcher and opens the App Store's search for the query (or the App Store itself);
// nothing at all without the App Store application.
void openAppStoreSearch(const AppStoreServices& services, const std::optional<QString>& query);

// The App Store glyph (an "A" of three strokes and a bar) filling a rectangle.
QPainterPath appStoreGlyphPath(const QRectF& rect);

// A 24 × 21 button with the glyph; it opens the App Store.
class AppStoreGlyphButton : public kit::View {
 public:
  static constexpr double kWidth = 24, kHeight = 21;
  // `open` runs on a click inside the glyph.
  explicit AppStoreGlyphButton(std::function<void()> open);
  void setDark(bool dark);
  void draw(QPainter& painter) override;
  bool mouseDown(const kit::Event&) override { return true; }
  bool mouseUp(const kit::Event& event) override;

 private:
  std::function<void()> open_;
  bool dark_ = false;
};

// The ellipsis button (24 × 24) that pops up the view menu below itself.
class LauncherViewMenuButton : public kit::View {
 public:
  static constexpr double kSide = 24;
  // `openSettings`: the menu's Settings item.
  LauncherViewMenuButton(SettingsManager& settings, std::function<void()> openSettings);
  void setDark(bool dark);
  std::shared_ptr<kit::Menu> makeMenu();
  void showMenu();
  void draw(QPainter& painter) override;
  bool mouseDown(const kit::Event&) override;

 private:
  SettingsManager& settings_;
  std::function<void()> openSettings_;
  bool dark_ = false;
};

// The area behind the header row: a press there moves the window.
class WindowDragArea : public kit::View {
 public:
  bool mouseDown(const kit::Event& event) override;
};

// A hairline in the primary colour at 12 %, padded 20 points on each side.
class LauncherSeparator : public kit::View {
 public:
  static constexpr double kHeight = 1;
  static constexpr double kInset = 20;
  LauncherSeparator();
  void setDark(bool dark);
  kit::View* hitTest(QPointF) override { return nullptr; }
  void draw(QPainter& painter) override;

 private:
  bool dark_ = false;
};

// The label of one folder chip of the folders bar.
struct LauncherFolderChipStyle {
  QColor fill;
  QColor text;
  bool showsRing = false;
  QColor ringColor;
  bool ringDashed = false;
};
LauncherFolderChipStyle launcherFolderChipStyle(bool isCurrent, bool isDropTarget, bool isKeyboardSelected, bool dark,
                                                const QColor& accent);

class LauncherFolderButtonLabel : public kit::View {
 public:
  static constexpr double kHeight = 24, kMinWidth = 116, kPadding = 12, kCornerRadius = 8, kFontSize = 13;
  struct Inputs {
    QString title;
    bool isCurrent = false;
    bool isDropTarget = false;
    bool isKeyboardSelected = false;
    bool dark = false;
  };
  void setInputs(Inputs inputs);
  const Inputs& inputs() const { return inputs_; }
  // The chip's width for a title: the title and its padding, at least 116 points.
  static double width(const QString& title);
  void draw(QPainter& painter) override;

 private:
  Inputs inputs_;
};
