#pragma once
// A test backend with a program bundle of its own (resources written by the test), one screen at
// 2x and a window to show views in.

#include "kit/backend.h"
#include "kit/screens.h"
#include "kit/test_backend.h"
#include "kit/window.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

class OnboardingFixture : public ::testing::Test {
 protected:
  OnboardingFixture() {
    bundle = backend.root() + "/Tilefold";
    backend.mutableMainBundle().bundlePath = bundle;
    backend.mutableMainBundle().infoDictionary.insert("CFBundleShortVersionString", QStringLiteral("2.5"));
    QDir().mkpath(bundle + "/Resources");
    backend.simulatedScreens().setScreens(
        {kit::ScreenInfo{QRectF(0, 0, 1440, 900), QRectF(0, 25, 1440, 875), 2.0, 1, 60.0, QStringLiteral("main")}});
  }
  // A picture of one colour among the resources.
  void writeImage(const QString& file, QSize size = QSize(64, 48), QColor color = Qt::blue, const char* format = nullptr) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    ASSERT_TRUE(image.save(bundle + "/Resources/" + file, format));
  }
  void writeFile(const QString& file, const QByteArray& bytes = "x") {
    QFile out(bundle + "/Resources/" + file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
  }
  // A window showing `view` as its content.
  std::shared_ptr<kit::Window> show(const kit::ViewPtr& view) {
    auto window = kit::Window::create(view->frame(), kit::WindowStyle::titled | kit::WindowStyle::closable);
    window->setContentView(view);
    window->makeKeyAndOrderFront();
    windows.push_back(window);
    return window;
  }
  void advance(double seconds) { backend.virtualClock().advance(seconds); }

  kit::TestBackend backend;
  QString bundle;
  std::vector<std::shared_ptr<kit::Window>> windows;
};
