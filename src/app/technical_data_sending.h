#pragma once
// Sending technical data from the Help menu: the settings windows close, a progress card covers
// the launcher window while the report is written, and the report goes to the e-mail composer
// (here: shown in the file manager, with a pre-filled message for the user to attach it to);
// when the report cannot be written the card goes away and an alert says so. Main thread only.

#include "kit/view.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

class LogManager;
class SettingsWindowHost;

// The card's content: a spinner turning once a second and the two lines of text.
class LogCollectionProgressView : public kit::View {
 public:
  static constexpr double cardWidth = 300;
  static constexpr double cardHeight = 150;

  LogCollectionProgressView();
  bool isAnimating() const { return isAnimating_; }
  QRectF cardFrame() const;
  void layout() override;
  void draw(QPainter& painter) override;
  void viewDidMoveToWindow() override;

 private:
  bool isAnimating_ = false;
  kit::LayerPtr spinner_;
};

class TechnicalDataSending {
 public:
  static constexpr double animationDuration = 0.3;

  struct Dependencies {
    LogManager& logManager;
    SettingsWindowHost* delegateSettings = nullptr;  // the delegate's settings window
    SettingsWindowHost* sceneSettings = nullptr;     // the scene's settings window and its state
  };

  explicit TechnicalDataSending(Dependencies dependencies);
  ~TechnicalDataSending();

  void sendTechnicalData();
  void closeSettingsWindows();
  static qint64 reportFileSize(const QString& path);
  void dismissLogCollectionProgress();
  void showLogCollectionFailure();

  bool showLogCollectionProgress() const { return showLogCollectionProgress_; }
  // The card over the main window while it shows; null otherwise.
  kit::View* progressOverlay() const { return overlay_.get(); }

 private:
  void setShowLogCollectionProgress(bool show);
  void continueAfterClosing();
  void log(const QString& line) const;

  Dependencies deps_;
  bool showLogCollectionProgress_ = false;
  std::shared_ptr<LogCollectionProgressView> overlay_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
