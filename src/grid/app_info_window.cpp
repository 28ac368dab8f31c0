/*
 * Opens, tracks and closes one information window per application path. showAppInfoWindows reads
 * the facts, puts an AppInfoView into a new window, records window and delegate in a registry
 * shared by the functions here, and starts a background count whose result reaches the view later
 * through a weak pointer. Closing a window runs its Forget delegate, which removes the entry on a
 * later turn of the main queue. closeAppInfoWindows instead empties the registry itself and
 * detaches the delegates first. The registry has no lock, so these functions belong on the main
 * thread.
 */
#include "grid/app_info_window.h"

#include "grid/icon_cache.h"
#include "kit/backend.h"
#include "kit/localized.h"
#include "kit/window.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <map>

namespace {

constexpr double kMargin = 20;
constexpr double kIconSide = 64;

// Holds the delegate beside its window, because setDelegate is handed only a raw pointer and
// something must own the object.
struct OpenWindow {
  std::shared_ptr<kit::Window> window;
  std::unique_ptr<kit::WindowDelegate> delegate;
};

// Windows by application path. A window belongs to the backend it was made on.
struct Registry {
  const kit::Backend* backend = nullptr;
  std::map<QString, OpenWindow> windows;
};

// Compares backend addresses and drops the recorded windows when the current backend is a
// different object. With no backend the entries stay as they are.
Registry& registry() {
  static Registry r;
  if (kit::hasBackend() && r.backend != &kit::backend()) {
    r.windows.clear();
    r.backend = &kit::backend();
  }
  return r;
}

class Forget : public kit::WindowDelegate {
 public:
  explicit Forget(QString path) : path_(std::move(path)) {}
  void windowWillClose(kit::Window&) override {
    // Dropped after the close has run, not inside it.
    const QString path = path_;
    // The entry being erased owns this delegate, so erasing it here would destroy the object while
    // its own method runs. The lambda captures a copy of the path, not the delegate. Erasing a
    // path that has already left the registry does nothing.
    kit::mainQueue().async([path] { registry().windows.erase(path); });
  }

 private:
  QString path_;
};

}  // namespace

AppInfoView::AppInfoView(AppFileInfo info, QImage icon) : info_(std::move(info)), icon_(std::move(icon)) {
  setFrame(QRectF(0, 0, kWidth, kHeight));
  setNeedsDisplay();
}

void AppInfoView::setSizeOnDisk(std::optional<qint64> bytes) {
  info_.sizeOnDisk = bytes;
  countingSize_ = false;
  setNeedsDisplay();
}

QList<std::pair<QString, QString>> AppInfoView::rows() const {
  const QString none = kit::localized("AppInfoWindow", "—", "Get Info value that is not known");
  // Counting is tested first, so the dash appears only once the count has ended without a result.
  // The test is on the optional, not on the number, so a counted size of 0 is still formatted as a
  // size.
  const QString size = countingSize_ ? kit::localized("AppInfoWindow", "Calculating…", "Get Info size while it is counted")
                       : info_.sizeOnDisk ? formattedFileSize(*info_.sizeOnDisk)
                                          : none;
  // A program to run marks a desktop entry: its ID and program take the places of bundle
  // identifier and version. Both forms have four rows, which matters because the view's height is
  // fixed.
  if (info_.executes) {
    return {
        {kit::localized("AppInfoWindow", "Path", "Get Info label"), info_.path},
        {kit::localized("AppInfoWindow", "Desktop entry ID", "Get Info label"), info_.bundleIdentifier.value_or(none)},
        {kit::localized("AppInfoWindow", "Runs", "Get Info label of the program a desktop entry starts"),
         *info_.executes},
        {kit::localized("AppInfoWindow", "Size on disk", "Get Info label"), size},
    };
  }
  return {
      {kit::localized("AppInfoWindow", "Path", "Get Info label"), info_.path},
      {kit::localized("AppInfoWindow", "Bundle identifier", "Get Info label"), info_.bundleIdentifier.value_or(none)},
      {kit::localized("AppInfoWindow", "Version", "Get Info label"), info_.version.value_or(none)},
      {kit::localized("AppInfoWindow", "Size on disk", "Get Info label"), size},
  };
}

void AppInfoView::draw(QPainter& painter) {
  painter.fillRect(bounds(), QColor(236, 236, 236));
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF iconRect(kMargin, kMargin, kIconSide, kIconSide);
  if (!icon_.isNull()) painter.drawImage(iconRect, icon_);

  QFont title;
  title.setPointSizeF(15);
  title.setBold(true);
  painter.setFont(title);
  painter.setPen(QColor(30, 30, 30));
  const double textLeft = iconRect.right() + 14;
  // At the view's own width of 460 the name starts at 20 + 64 + 14 = 98 and has 460 - 98 - 20 =
  // 342 before it is elided.
  const QRectF titleRect(textLeft, kMargin, bounds().width() - textLeft - kMargin, kIconSide);
  painter.drawText(titleRect, Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetricsF(title).elidedText(info_.name, Qt::ElideRight, titleRect.width()));

  const double ruleY = iconRect.bottom() + 14;
  painter.setPen(QColor(200, 200, 200));
  painter.drawLine(QPointF(kMargin, ruleY), QPointF(bounds().width() - kMargin, ruleY));

  QFont label;
  label.setPointSizeF(11);
  QFont value = label;
  label.setBold(true);
  const QList<std::pair<QString, QString>> facts = rows();
  // The label column is as wide as its longest label in this font, so none is cut off.
  const QFontMetricsF labelMetrics(label, painter.device());
  double labelWidth = 130;
  // 130 is the least width. The 8 is the gap before the value, taken off again when the label is
  // drawn, and rounding up keeps a fractional advance from being cut: 141.2 gives 142 + 8 = 150.
  for (const auto& fact : facts) labelWidth = std::max(labelWidth, std::ceil(labelMetrics.horizontalAdvance(fact.first + ':')) + 8);
  const double lineHeight = QFontMetricsF(value).height() + 6;
  double y = ruleY + 12;
  for (const auto& [name, text] : facts) {
    painter.setFont(label);
    painter.setPen(QColor(90, 90, 90));
    painter.drawText(QRectF(kMargin, y, labelWidth - 8, lineHeight), Qt::AlignRight | Qt::AlignVCenter, name + ':');
    painter.setFont(value);
    painter.setPen(QColor(30, 30, 30));
    // With the least label column, 460 - 20 - 150 = 290 is left for the value. Eliding in the
    // middle keeps both the start of a long path and its file name readable.
    const double width = bounds().width() - kMargin - (kMargin + labelWidth);
    painter.drawText(QRectF(kMargin + labelWidth, y, width, lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(value).elidedText(text, Qt::ElideMiddle, width));
    y += lineHeight;
  }
}

void showAppInfoWindows(const QStringList& paths, const std::function<void(const QString&)>& log) {
  Registry& r = registry();
  double cascade = 0;
  for (const QString& path : paths) {
    // An open window is only raised, and its facts are not read again. A path listed twice opens
    // one window, since the first pass has registered it before the second looks.
    if (auto it = r.windows.find(path); it != r.windows.end()) {
      it->second.window->makeKeyAndOrderFront();
      continue;
    }
    AppFileInfo info = AppFileInfo::read(path);
    const QImage icon = IconCache::shared().icon(path, info.bundleIdentifier);
    auto view = kit::View::make<AppInfoView>(info, icon);
    auto window = kit::Window::create(QRectF(0, 0, AppInfoView::kWidth, AppInfoView::kHeight),
                                      kit::WindowStyle::titled | kit::WindowStyle::closable);
    window->setTitle(kit::localized("AppInfoWindow", "%1 Info", "Get Info window title").arg(info.name));
    window->setContentView(view);
    // Closed for good: the application lets go of it, and of its view, once it has closed.
    window->setReleasedWhenClosed(true);
    // Above the launcher, as the platform's information windows are.
    window->setLevel(kit::WindowLevel::floating + 1);
    window->center();
    // The offset is added to the centred frame, so center() has to run first. New windows shift by
    // 0, 22, 44 in both directions so that they do not cover each other; raised ones do not
    // advance the cascade.
    window->setFrameOrigin(window->frame().topLeft() + QPointF(cascade, cascade));
    cascade += 22;
    auto delegate = std::make_unique<Forget>(path);
    window->setDelegate(delegate.get());
    window->makeKeyAndOrderFront();
    // Moving the unique_ptr leaves the delegate at the same address, so the pointer given to the
    // window above remains valid while the entry exists.
    r.windows[path] = OpenWindow{window, std::move(delegate)};
    // The window may be closed, and its view gone, before the count arrives.
    std::weak_ptr<AppInfoView> weakView = view;
    // The path and log are captured by value because the completion can run after this function
    // has returned. A failed count is logged even when the window has been closed meanwhile.
    countSizeOnDisk(path, [weakView, path, log](std::optional<qint64> bytes) {
      if (!bytes && log) log(QStringLiteral("Get Info: could not count the size of %1: it does not exist").arg(path));
      if (const auto view = weakView.lock()) view->setSizeOnDisk(bytes);
    });
  }
}

// The pointer is borrowed from the registry; do not keep it beyond the window's closing.
kit::Window* appInfoWindow(const QString& path) {
  Registry& r = registry();
  auto it = r.windows.find(path);
  return it == r.windows.end() ? nullptr : it->second.window.get();
}

void closeAppInfoWindows() {
  Registry& r = registry();
  // The entries are moved out first, so the registry is already empty while the windows close. A
  // moved-from map has unspecified contents, hence the explicit clear.
  std::map<QString, OpenWindow> windows = std::move(r.windows);
  r.windows.clear();
  for (auto& [path, open] : windows) {
    // Without this, each close would queue a Forget erase, which could later remove the entry of a
    // window opened again for the same path.
    open.window->setDelegate(nullptr);
    open.window->close();
  }
}
