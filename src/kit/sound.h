#pragma once
// A short sound loaded from a file and played on demand (a WAV file on the desktop here). The qt
// backend plays it through Qt Multimedia; the test backend records plays and stops. Main thread.

#include <QString>
#include <memory>

namespace kit {

class Sound {
 public:
  virtual ~Sound() = default;
  virtual void play() = 0;
  virtual void stop() = 0;
  virtual bool isPlaying() const = 0;
};

// A silent sound that counts what it was asked; playing lasts until stopped (the test backend's).
class RecordingSound final : public Sound {
 public:
  explicit RecordingSound(QString path) : path_(std::move(path)) {}
  void play() override {
    ++plays_;
    playing_ = true;
  }
  void stop() override {
    if (playing_) ++stops_;
    playing_ = false;
  }
  bool isPlaying() const override { return playing_; }
  const QString& path() const { return path_; }
  int plays() const { return plays_; }
  int stops() const { return stops_; }

 private:
  QString path_;
  bool playing_ = false;
  int plays_ = 0;
  int stops_ = 0;
};

// The sound in the file at `path` on the backend in force; none when no such file exists.
std::shared_ptr<Sound> loadSound(const QString& path);

}  // namespace kit
