// Test entry: a Qt application on the offscreen platform around the GoogleTest run.

#include "kit/media_backend.h"
#include "kit/qt_backend.h"

#include <QGuiApplication>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  // As the program does, before any thread runs.
  kit::chooseMediaBackend();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleMock(&argc, argv);
  const auto app = kit::makeQtApplication(argc, argv);
  return RUN_ALL_TESTS();
}
