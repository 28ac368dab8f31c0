#include "kit/media/video_frame_conversion.h"

#include <QMetaObject>
#include <QObject>
#include <QThreadPool>
#include <mutex>
#include <utility>

namespace kit {

// What the conversion's thread and its owner's share; every field under the mutex.
struct VideoFrameConversion::Shared {
  std::mutex mutex;
  QVideoFrame waiting;  // the newest frame not yet taken up
  bool converting = false;
  QImage ready;         // the newest image not yet delivered
  bool posted = false;  // a delivery is on its way to the receiver
  Receiver* receiver = nullptr;  // none once the conversion is gone
};

// Lives on the owner's thread; the images are delivered through its event queue, which Qt empties
// when it is deleted.
class VideoFrameConversion::Receiver final : public QObject {
 public:
  std::function<void(const QImage&)> deliver;
  bool delivering = false;
};

namespace {

void deliverReady(const std::shared_ptr<VideoFrameConversion::Shared>& shared, VideoFrameConversion::Receiver* receiver);

// Converts the waiting frames one after the other, until none waits.
void convertWaiting(const std::shared_ptr<VideoFrameConversion::Shared>& shared) {
  for (;;) {
    QVideoFrame frame;
    {
      std::lock_guard lock(shared->mutex);
      if (!shared->waiting.isValid() || !shared->receiver) {
        shared->converting = false;
        return;
      }
      frame = std::exchange(shared->waiting, QVideoFrame());
    }
    QImage image = frame.toImage();
    // The decoder's buffer goes back to it before the image travels.
    frame = QVideoFrame();
    if (image.isNull()) continue;
    std::lock_guard lock(shared->mutex);
    if (!shared->receiver) {
      shared->converting = false;
      return;
    }
    shared->ready = std::move(image);
    if (shared->posted) continue;
    shared->posted = true;
    // Posted while the receiver is known to live: it is deleted only after it was taken out of
    // `shared`, under the same lock.
    VideoFrameConversion::Receiver* receiver = shared->receiver;
    QMetaObject::invokeMethod(receiver, [shared, receiver] { deliverReady(shared, receiver); }, Qt::QueuedConnection);
  }
}

void deliverReady(const std::shared_ptr<VideoFrameConversion::Shared>& shared, VideoFrameConversion::Receiver* receiver) {
  QImage image;
  {
    std::lock_guard lock(shared->mutex);
    shared->posted = false;
    image = std::exchange(shared->ready, QImage());
  }
  if (image.isNull() || !receiver->deliver) return;
  // The owner may end the conversion from here: the receiver then outlives this call.
  receiver->delivering = true;
  const std::function<void(const QImage&)> deliver = receiver->deliver;
  deliver(image);
  receiver->delivering = false;
}

}  // namespace

VideoFrameConversion::VideoFrameConversion(std::function<void(const QImage&)> deliver)
    : shared_(std::make_shared<Shared>()), receiver_(new Receiver) {
  receiver_->deliver = std::move(deliver);
  shared_->receiver = receiver_;
}

VideoFrameConversion::~VideoFrameConversion() {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->receiver = nullptr;
    shared_->waiting = QVideoFrame();
  }
  receiver_->deliver = nullptr;
  // Deleted inside its own delivery, it would pull the event that runs it from under Qt.
  if (receiver_->delivering) receiver_->deleteLater();
  else delete receiver_;
}

void VideoFrameConversion::convert(const QVideoFrame& frame) {
  if (!frame.isValid()) return;
  {
    std::lock_guard lock(shared_->mutex);
    shared_->waiting = frame;
    if (shared_->converting) return;
    shared_->converting = true;
  }
  QThreadPool::globalInstance()->start([shared = shared_] { convertWaiting(shared); });
}

}  // namespace kit
