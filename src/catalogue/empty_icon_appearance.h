#pragma once
// Whether empty tiles show their "+" disc, and the two placeholder images they carry.

#include <QColor>
#include <QImage>
#include <QMap>
#include <QObject>
#include <atomic>
#include <mutex>

class EmptyIconAppearance : public QObject {
  Q_OBJECT
 public:
  static EmptyIconAppearance& shared();
  // Starts from "showEmptyIcons" when it reads as a Boolean, else visible.
  EmptyIconAppearance();

  // Read also by the load's worker, while decoding the saved tiles.
  bool isVisible() const { return isVisible_.load(); }
  void setIsVisible(bool visible);

  // 64 x 64 points at 4x: a dark grey disc with a white "+".
  static const QImage& placeholderImage();
  // The same canvas, fully transparent.
  static const QImage& clearImage();

 signals:
  void isVisibleChanged(bool visible);

 private:
  std::atomic<bool> isVisible_{true};
};

// Drawing values shared by the folder-tile drawing.
QColor folderTileFillColor();
// Rendered folder backgrounds by shadow flag; guarded by folderIconBackgroundCacheLock().
QMap<bool, QImage>& folderIconBackgroundCache();
std::mutex& folderIconBackgroundCacheLock();
