#pragma once
// The information window of an application ("Get Info"): its icon and name, then its path,
// bundle identifier, version and size on disk. One window per application path; asking again
// brings the open one to the front. Main thread only; the size is counted on a background queue.

#include "grid/app_file_actions.h"
#include "kit/view.h"

#include <QImage>
#include <QStringList>
#include <memory>

namespace kit {
class Window;
}

// The content of the window: draws the icon, the name and the labelled facts. The size is
// counted after the window opens and filled in when it arrives.
class AppInfoView : public kit::View {
 public:
  AppInfoView(AppFileInfo info, QImage icon);
  const AppFileInfo& info() const { return info_; }
  // The counted size (nothing: it could not be counted); the row stops saying it is counting.
  void setSizeOnDisk(std::optional<qint64> bytes);
  bool isCountingSize() const { return countingSize_; }
  // The labelled rows in order, as drawn ("Path", "/Applications/Notes.app").
  QList<std::pair<QString, QString>> rows() const;
  void draw(QPainter& painter) override;

  static constexpr double kWidth = 460;
  static constexpr double kHeight = 230;

 private:
  AppFileInfo info_;
  QImage icon_;
  bool countingSize_ = true;
};

// Opens (or brings forward) the window of each path; a path whose size cannot be counted (it
// does not exist) is said so to `log`, the session log.
void showAppInfoWindows(const QStringList& paths, const std::function<void(const QString&)>& log);
// The window open for a path, if any.
kit::Window* appInfoWindow(const QString& path);
// Closes every information window.
void closeAppInfoWindows();
