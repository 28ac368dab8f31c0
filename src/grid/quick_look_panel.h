#pragma once
// The preview panel of the file actions ("Quick Look"): the application's icon at a large size
// with its name, in a floating panel above the launcher, closed by Space or Escape (or its close
// button). It shows the first item of the shared quick-look controller. Main thread only.

#include "kit/view.h"

#include <QImage>
#include <QString>
#include <QUrl>

struct AppFileActionServices;
namespace kit {
class Window;
}

class QuickLookView : public kit::View {
 public:
  QuickLookView(QString name, QImage icon);
  const QString& name() const { return name_; }
  void draw(QPainter& painter) override;
  bool acceptsFirstResponder() const override { return true; }
  bool keyDown(const kit::Event& event) override;

  static constexpr double kIconSize = 256;
  static constexpr double kWidth = 360;
  static constexpr double kHeight = 340;

 private:
  QString name_;
  QImage icon_;
};

// Shows the panel on the controller's current item (replacing an open panel's content).
void showQuickLookPanel();
// The panel while it is open.
kit::Window* quickLookPanel();
void closeQuickLookPanel();

// Makes the file actions of `services` open these two windows; the information window says to
// the services' log what it could not count.
void fillAppFileActionWindows(AppFileActionServices& services);
