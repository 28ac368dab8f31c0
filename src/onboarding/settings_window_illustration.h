#pragma once
// A miniature of the program's settings window (title bar with a close dot, tab picker, the "Open
// at login" row and the "Design" section with a switch, two checkboxes and a sub-heading), faded
// into the window background towards its bottom; and the shared object that renders it once per
// appearance into a bitmap for the onboarding's settings page. The drawing reads no setting.
// Main thread only.

#include "kit/view.h"

#include <QImage>
#include <QMap>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

// Draws the window of `size` points with its top left at the painter's origin; the shadow and the
// fade reach `fadeMargin` points beyond every edge.
void paintSettingsWindowIllustration(QPainter& painter, QSizeF size, double fadeMargin, bool dark);

// The live drawing, for when no bitmap is at hand. Its frame covers the margins too: place it
// `fadeMargin` up and left of where the window goes.
class SettingsWindowIllustration : public kit::View {
 public:
  SettingsWindowIllustration(QSizeF size, double fadeMargin);
  void setDark(bool dark);
  void draw(QPainter& painter) override;
  kit::View* hitTest(QPointF) override { return nullptr; }

 private:
  QSizeF size_;
  double fadeMargin_;
  bool dark_ = false;
};

class OnboardingSettingsArtwork : public QObject {
  Q_OBJECT

 public:
  static constexpr double width = 250;
  static constexpr double height = 168;
  static constexpr double fadeMargin = 16;

  static OnboardingSettingsArtwork& shared();
  // `languages` gives the preferred languages (first one counts); `scale` the main screen's.
  OnboardingSettingsArtwork(std::function<QStringList()> languages, std::function<double()> scale);

  // The bitmap for the dark (true) or light appearance, when one was rendered.
  std::optional<QImage> image(bool dark) const;
  const std::optional<QString>& language() const { return language_; }
  // Renders the bitmap for the appearance unless it is there; a change of the first preferred
  // language empties the cache first.
  void prepare(bool dark);
  // Forgets every bitmap (the palette changed).
  void clear();

 signals:
  void imagesChanged();

 private:
  std::function<QStringList()> languages_;
  std::function<double()> scale_;
  QMap<bool, QImage> images_;
  std::optional<QString> language_;
  std::shared_ptr<void> appearanceObservation_;
};
