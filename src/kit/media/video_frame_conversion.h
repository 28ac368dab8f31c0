#pragma once
// Turns a video's decoded frames into images away from the main thread, which needs its time for
// drawing: converting a frame (planes of luma and chroma into pixels) costs milliseconds. A frame
// that arrives while another is being converted takes the place of the one waiting, so frames the
// conversion cannot keep up with are dropped instead of piling up; at most one image waits for the
// main thread. Images reach `deliver` on the thread that made the conversion, never after the
// conversion is gone. Part of the media module.

#include <QImage>
#include <QVideoFrame>
#include <functional>
#include <memory>

namespace kit {

class VideoFrameConversion {
 public:
  explicit VideoFrameConversion(std::function<void(const QImage&)> deliver);
  ~VideoFrameConversion();
  VideoFrameConversion(const VideoFrameConversion&) = delete;
  VideoFrameConversion& operator=(const VideoFrameConversion&) = delete;

  // Hands a frame over for conversion; on the thread that made the conversion.
  void convert(const QVideoFrame& frame);

  struct Shared;
  class Receiver;

 private:
  std::shared_ptr<Shared> shared_;
  Receiver* receiver_;
};

}  // namespace kit
