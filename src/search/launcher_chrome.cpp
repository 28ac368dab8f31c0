/*
 * Provides the small controls around the launcher's search: the view menu and its button, the App
 * Store glyph and the search it opens, a separator, a window drag area and the folder chips.
 * Choices travel as raw values in the menu items and are checked again before they reach the
 * settings. The App Store functions take their effects from a set of optional services and fall
 * back to the kit for several of them. The views keep only the inputs they draw from and ask for a
 * redraw when these change.
 */
#include "search/launcher_chrome.h"

#include "catalogue/app_manager.h"
#include "kit/application.h"
#include "kit/appearance.h"
#include "kit/backend.h"
#include "kit/localized.h"
#include "kit/menu.h"
#include "kit/paths.h"
#include "kit/window.h"
#include "settings/settings_manager.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPathStroker>
#include <QUrlQuery>
#include <algorithm>

QColor launcherChromeColor(bool dark) {
  QColor color = dark ? QColor(255, 255, 255) : QColor(0, 0, 0);
  color.setAlphaF(0.53);
  return color;
}

QString launcherContentLayoutTitle(LauncherContentLayout layout) {
  switch (layout) {
    case LauncherContentLayout::grid:
      return QCoreApplication::translate("LauncherChrome", "Grid", "macOS launcher style: show apps as a grid");
    case LauncherContentLayout::list:
      return QCoreApplication::translate("LauncherChrome", "List", "macOS launcher style: show apps as a list");
    case LauncherContentLayout::listAZ:
      return QCoreApplication::translate("LauncherChrome", "List A–Z",
                                         "macOS launcher style: show apps as a list sorted by name");
  }
  // Reached only for a value outside the cases above, which gets an empty title.
  return {};
}

namespace {
QString viewContentTitle() {
  return QCoreApplication::translate("LauncherChrome", "View content",
                                     "macOS launcher style: header of the Grid / List menu");
}
}  // namespace

std::shared_ptr<kit::Menu> makeLauncherViewMenu(LauncherContentLayout current,
                                                std::function<void(const QVariant&)> choose,
                                                std::function<void()> openSettings) {
  auto menu = kit::Menu::create();
  // Keeps the enabled states as set by hand, which the disabled header depends on.
  menu->setAutoenablesItems(false);
  // The section header: a title that cannot be chosen.
  kit::MenuItem* header = menu->addItem(viewContentTitle());
  header->setEnabled(false);
  for (LauncherContentLayout layout : allCases<LauncherContentLayout>()) {
    // Each item holds its own copy of the callback, and an empty callback makes choosing an item
    // do nothing.
    kit::MenuItem* item = menu->addItem(launcherContentLayoutTitle(layout), [choose](kit::MenuItem& chosen) {
      if (choose) choose(chosen.representedObject());
    });
    item->setRepresentedObject(rawValue(layout));
    // The mark is fixed when the menu is built, so a menu kept across a layout change would show
    // the old choice.
    item->setState(layout == current ? kit::MenuItem::State::on : kit::MenuItem::State::off);
  }
  menu->addItem(kit::MenuItem::separator());
  menu->addItem(QCoreApplication::translate("LauncherChrome", "Settings…",
                                            "macOS launcher style: menu item of the ... button that opens the "
                                            "Settings window"),
                [openSettings](kit::MenuItem&) {
                  if (openSettings) openSettings();
                });
  return menu;
}

void chooseLauncherContentLayout(SettingsManager& settings, const QVariant& represented) {
  // Anything but a string holding a known raw value is ignored, and the settings stay as they are.
  if (represented.metaType().id() != QMetaType::QString) return;
  if (const auto layout = optionFromRaw<LauncherContentLayout>(represented.toString())) {
    settings.setLauncherContentLayout(*layout);
  }
}

// --- The App Store

std::optional<QString> appStoreApplicationPath(const AppStoreServices& s) {
  // The first path that exists wins, so the system location is preferred when both are present.
  for (const QString& path : {QStringLiteral("/System/Applications/App Store.app"),
                             QStringLiteral("/Applications/App Store.app")}) {
    // A supplied fileExists gets the plain path; without one, the path is mapped through the kit
    // before the test. The returned path is mapped in the same way, by mapPath or the kit.
    const bool exists = s.fileExists ? s.fileExists(path) : QFileInfo::exists(kit::paths().system(path));
    if (exists) return s.mapPath ? s.mapPath(path) : kit::paths().system(path);
  }
  return std::nullopt;
}

std::optional<QUrl> appStoreSearchURL(const QString& query) {
  const QString trimmed = query.trimmed();
  // A query of nothing but white space gives no URL, which makes the caller open the store itself.
  if (trimmed.isEmpty()) return std::nullopt;
  QUrl url;
  url.setScheme(QStringLiteral("macappstore"));
  url.setHost(kAppStoreSearchHost);
  url.setPath(QStringLiteral("/WebObjects/MZSearch.woa/wa/search"));
  QUrlQuery items;
  // Encoded beforehand because QUrlQuery takes %XX in a value as already encoded: a typed "50%20"
  // becomes "50%2520" and keeps its meaning, and "a&b" becomes "a%26b" and stays one value.
  items.addQueryItem(QStringLiteral("q"), QString::fromUtf8(QUrl::toPercentEncoding(trimmed)));
  url.setQuery(items);
  if (!url.isValid()) return std::nullopt;
  return url;
}

// Opens a search when there is a query and a handler for the URL's scheme, and otherwise launches
// the App Store application. If the application is not found, nothing happens at all, and the
// launcher is not closed either.
void openAppStoreSearch(const AppStoreServices& s, const std::optional<QString>& query) {
  const std::optional<QString> path = appStoreApplicationPath(s);
  if (!path) return;
  // Closing and visibility come before either way of opening, so both ways share them.
  if (s.closeAfterAppLaunch) s.closeAfterAppLaunch();
  if (s.applyAppVisibility) s.applyAppVisibility();
  if (const auto url = appStoreSearchURL(query.value_or(QString()))) {
    // The desktop's opener reports success whenever it starts: only a registered handler counts.
    const bool handled = s.hasURLHandler ? s.hasURLHandler(url->scheme())
                                         : kit::application().hasURLHandler(url->scheme());
    if (handled) {
      if (s.openURL) s.openURL(*url);
      else kit::application().openURL(*url);
      // Without this return the application would be launched in addition to the search.
      return;
    }
  }
  // Opening the App Store never counts as a launch in the statistics.
  if (s.launchApp) s.launchApp(QUrl::fromLocalFile(*path), s.usesRealLiquidGlass && s.usesRealLiquidGlass(), false);
}

QPainterPath appStoreGlyphPath(const QRectF& rect) {
  // The glyph is laid out on a grid of 24 by 21 units. In a rectangle of 48 by 42, the point
  // (10.2, 1.3) lands 20.4 to the right of and 2.6 below its top left corner.
  const double sx = rect.width() / 24, sy = rect.height() / 21;
  auto at = [&](double x, double y) { return QPointF(rect.left() + x * sx, rect.top() + y * sy); };
  QPainterPath strokes;
  const QPointF segments[4][2] = {{at(10.2, 1.3), at(19.6, 19.7)},
                                  {at(13.8, 1.3), at(7.3, 13.9)},
                                  {at(5.8, 16.8), at(4.4, 19.7)},
                                  {at(1.3, 15.3), at(22.7, 15.3)}};
  for (const auto& segment : segments) {
    // A new subpath for each segment keeps the strokes from being joined to one another.
    strokes.moveTo(segment[0]);
    strokes.lineTo(segment[1]);
  }
  QPainterPathStroker stroker;
  // The smaller scale sets the thickness, so a stretched rectangle does not fatten the strokes: 48
  // by 21 gives scales of 2 and 1 and a width of 2.3.
  stroker.setWidth(std::min(sx, sy) * 2.3);
  stroker.setCapStyle(Qt::RoundCap);
  stroker.setJoinStyle(Qt::MiterJoin);
  stroker.setMiterLimit(10);
  // Merges the crossing strokes into one outline, ready to be filled as a single shape.
  return stroker.createStroke(strokes).simplified();
}

// Drawn from the start: a view draws only once it was asked to, and the light appearance (the
// default) never changes the colour.
AppStoreGlyphButton::AppStoreGlyphButton(std::function<void()> open) : open_(std::move(open)) {
  setToolTip(QCoreApplication::translate("LauncherChrome", "Open App Store", "macOS launcher style: App Store glyph tooltip"));
  setNeedsDisplay();
}

void AppStoreGlyphButton::setDark(bool dark) {
  if (dark_ == dark) return;
  dark_ = dark;
  setNeedsDisplay();
}

void AppStoreGlyphButton::draw(QPainter& painter) {
  painter.setRenderHint(QPainter::Antialiasing, true);
  // Centred at a fixed size, so larger bounds widen the clickable area but not the glyph.
  const QRectF box((bounds().width() - kWidth) / 2, (bounds().height() - kHeight) / 2, kWidth, kHeight);
  painter.fillPath(appStoreGlyphPath(box), launcherChromeColor(dark_));
}

bool AppStoreGlyphButton::mouseUp(const kit::Event& event) {
  // Acts only if the button is released inside the bounds, so dragging off cancels the click.
  if (bounds().contains(locationOf(event)) && open_) open_();
  return true;
}

// --- The view menu button

LauncherViewMenuButton::LauncherViewMenuButton(SettingsManager& settings, std::function<void()> openSettings)
    : settings_(settings), openSettings_(std::move(openSettings)) {
  setNeedsDisplay();
}

void LauncherViewMenuButton::setDark(bool dark) {
  // The colour resolves for the new appearance; the button stays the same.
  if (dark_ == dark) return;
  dark_ = dark;
  setNeedsDisplay();
}

std::shared_ptr<kit::Menu> LauncherViewMenuButton::makeMenu() {
  // The menu's callbacks capture the settings pointer and a copy of openSettings_, not the button.
  // The settings must therefore outlive the menu, while the button need not.
  SettingsManager* settings = &settings_;
  return makeLauncherViewMenu(
      settings_.launcherContentLayout(),
      [settings](const QVariant& represented) { chooseLauncherContentLayout(*settings, represented); },
      [open = openSettings_] {
        if (open) open();
      });
}

void LauncherViewMenuButton::showMenu() {
  // Built anew for every showing, so that the mark matches the current layout.
  auto menu = makeMenu();
  kit::Window* w = window();
  if (!w) return;
  // For a button 20 points high this is (0, 26), 6 points beyond its height at the left edge; it
  // is converted to the window and then to the screen.
  const QPointF inWindow = convertPointTo(QPointF(0, bounds().height() + 6), nullptr);
  menu->popUp(w->convertPointToScreen(inWindow));
}

void LauncherViewMenuButton::draw(QPainter& painter) {
  painter.setRenderHint(QPainter::Antialiasing, true);
  const QRectF box = bounds();
  const int side = 40;  // 20 points at two pixels a point
  QImage symbol = kit::symbolImage(QStringLiteral("ellipsis.circle"), side);
  const QColor tint = launcherChromeColor(dark_);
  if (!symbol.isNull()) {
    // Tinted like a template image: the symbol's alpha in the chrome colour.
    QPainter p(&symbol);
    // SourceIn keeps the symbol's shape: the result's alpha is the symbol's alpha times that of
    // the tint.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(symbol.rect(), tint);
    // Painting on the image has to end before another painter draws from it.
    p.end();
    painter.drawImage(QRectF(box.center().x() - 10, box.center().y() - 10, 20, 20), symbol);
    return;
  }
  // Without a theme icon: a ring with three dots.
  const QRectF ring(box.center().x() - 9, box.center().y() - 9, 18, 18);
  painter.setPen(QPen(tint, 1.4));
  painter.setBrush(Qt::NoBrush);
  painter.drawEllipse(ring);
  painter.setPen(Qt::NoPen);
  painter.setBrush(tint);
  // Dots of radius 1.3 at 4.5 left of the centre, on it and 4.5 right of it.
  for (int i = -1; i <= 1; ++i) painter.drawEllipse(QPointF(ring.center().x() + i * 4.5, ring.center().y()), 1.3, 1.3);
}

bool LauncherViewMenuButton::mouseDown(const kit::Event&) {
  showMenu();
  return true;
}

// --- Drag area, separator, chips

bool WindowDragArea::mouseDown(const kit::Event&) {
  if (kit::Window* w = window()) w->performWindowDrag();
  return true;
}

LauncherSeparator::LauncherSeparator() { setNeedsDisplay(); }

void LauncherSeparator::setDark(bool dark) {
  if (dark_ == dark) return;
  dark_ = dark;
  setNeedsDisplay();
}

void LauncherSeparator::draw(QPainter& painter) {
  QColor color = dark_ ? QColor(255, 255, 255) : QColor(0, 0, 0);
  color.setAlphaF(0.12);
  // Bounds narrower than both insets together give a width of 0 instead of a negative one.
  painter.fillRect(QRectF(kInset, 0, std::max(0.0, bounds().width() - 2 * kInset), kHeight), color);
}

// Being a drop target outranks being current for the fill, but the text depends on being current
// alone: a chip that is both has the blue fill and white text.
LauncherFolderChipStyle launcherFolderChipStyle(bool isCurrent, bool isDropTarget, bool isKeyboardSelected, bool dark,
                                                const QColor& accent) {
  LauncherFolderChipStyle s;
  if (isDropTarget) {
    s.fill = QColor(0, 122, 255);
    s.fill.setAlphaF(dark ? 0.4 : 0.2);
  } else if (isCurrent) {
    s.fill = accent;
    s.fill.setAlphaF(0.9);
  } else {
    s.fill = QColor(255, 255, 255);
    s.fill.setAlphaF(dark ? 0.1 : 0.62);
  }
  if (isCurrent) {
    s.text = Qt::white;
  } else {
    s.text = dark ? QColor(255, 255, 255) : QColor(0, 0, 0);
    s.text.setAlphaF(0.5);
  }
  s.showsRing = isKeyboardSelected;
  // The current chip is normally filled with the accent colour, where an accent ring would hardly
  // show, so its ring is white and dashed.
  s.ringColor = isCurrent ? QColor(Qt::white) : accent;
  s.ringDashed = isCurrent;
  return s;
}

void LauncherFolderButtonLabel::setInputs(Inputs inputs) {
  inputs_ = std::move(inputs);
  setNeedsDisplay();
}

double LauncherFolderButtonLabel::width(const QString& title) {
  QFont font;
  font.setPointSizeF(kFontSize);
  // Measured with the same font and padding as draw() uses; if they drifted apart, titles would be
  // cut short or the chip would be too wide.
  return std::max(kMinWidth, QFontMetricsF(font).horizontalAdvance(title) + 2 * kPadding);
}

void LauncherFolderButtonLabel::draw(QPainter& painter) {
  painter.setRenderHint(QPainter::Antialiasing, true);
  const LauncherFolderChipStyle style = launcherFolderChipStyle(inputs_.isCurrent, inputs_.isDropTarget,
                                                                inputs_.isKeyboardSelected, inputs_.dark,
                                                                kit::controlAccentColor());
  // The chip never gets narrower than kMinWidth. In bounds 10 points narrower than that, it starts
  // at x = -5 and stands out equally on both sides.
  const QRectF chip((bounds().width() - std::max(kMinWidth, bounds().width())) / 2, (bounds().height() - kHeight) / 2,
                    std::max(kMinWidth, bounds().width()), kHeight);
  painter.setPen(Qt::NoPen);
  painter.setBrush(style.fill);
  painter.drawRoundedRect(chip, kCornerRadius, kCornerRadius);
  if (style.showsRing) {
    QPen pen(style.ringColor, 2);
    pen.setMiterLimit(10);
    if (style.ringDashed) {
      pen.setCapStyle(Qt::RoundCap);
      pen.setDashPattern({2, 2});  // 4 points on, 4 off at a width of 2
    } else {
      pen.setCapStyle(Qt::FlatCap);
    }
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The ring is 2 wide and centred on its path, so an inset of 1 keeps it within the chip, and
    // the radius shrinks by the same amount to follow the corners.
    painter.drawRoundedRect(chip.adjusted(1, 1, -1, -1), kCornerRadius - 1, kCornerRadius - 1);
  }
  QFont font;
  font.setPointSizeF(kFontSize);
  painter.setFont(font);
  painter.setPen(style.text);
  const QRectF text = chip.adjusted(kPadding, 0, -kPadding, 0);
  // A title wider than the chip less its padding is shortened with an ellipsis at the end.
  painter.drawText(text, Qt::AlignCenter | Qt::TextSingleLine,
                   QFontMetricsF(font).elidedText(inputs_.title, Qt::ElideRight, text.width()));
}
