#pragma once
// The information window of an application ("Get Info"): its icon and name, then its path,
// bundle identifier, version and size on disk. One window per application path; asking again
// brings the open one to the front. Main thread only.

#include "grid/app_file_actions.h"
#include "kit/view.h"

#include <QImage>
#include <QStringList>
#include <memory>

namespace kit {
class Window;
}

// The content of the window: draws the icon, the name and the labelled facts.
class AppInfoView : public kit::View {
 public:
  AppInfoView(AppFileInfo info, QImage icon);
  const AppFileInfo& info() const { return info_; }
  // The labelled rows in order, as drawn ("Path", "/Applications/Notes.app").
  QList<std::pair<QString, QString>> rows() const;
  void draw(QPainter& painter) override;

  static constexpr double kWidth = 460;
  static constexpr double kHeight = 230;

 private:
  AppFileInfo info_;
  QImage icon_;
};

// Opens (or brings forward) the window of each path.
void showAppInfoWindows(const QStringList& paths);
// The window open for a path, if any.
kit::Window* appInfoWindow(const QString& path);
// Closes every information window.
void closeAppInfoWindows();
