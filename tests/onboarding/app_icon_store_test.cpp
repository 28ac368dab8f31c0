#include "app/app_icon_store.h"
#include "kit/application.h"
#include "kit/test_backend.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

struct AppIconStoreTest : ::testing::Test {
  AppIconStoreTest() {
    bundle = backend.root() + "/Tilefold.app";
    backend.mutableMainBundle().bundlePath = bundle;
    QDir().mkpath(bundle + "/Contents/Resources");
  }
  // Image files are recognised by their content, whatever their extension.
  void writeIcon(const QString& file, QColor colour) {
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(bundle + "/Contents/Resources/" + file, "PNG"));
  }
  kit::TestBackend backend;
  QString bundle;
  AppIconStore store;
};

TEST_F(AppIconStoreTest, TheChosenIconBecomesTheApplicationsIcon) {
  writeIcon("Midnight.icns", Qt::blue);
  backend.standardUserDefaults().set(AppIconStore::selectedIconKey, QStringLiteral("Midnight.icns"));
  store.applyChosenIcon(backend.standardUserDefaults(), backend.mainBundle());
  EXPECT_EQ(kit::application().applicationIconImage().pixelColor(4, 4), QColor(Qt::blue));
  EXPECT_EQ(store.currentIcon().pixelColor(4, 4), QColor(Qt::blue));
  EXPECT_EQ(store.selectionName(), QStringLiteral("Midnight.icns"));
}

TEST_F(AppIconStoreTest, WithoutAUsableChoiceTheOriginalIconIsShown) {
  writeIcon("AppIcon.png", Qt::green);
  for (const QString& chosen : {QString(), QStringLiteral("Missing.icns")}) {
    kit::application().setApplicationIconImage(QImage(4, 4, QImage::Format_ARGB32));
    backend.standardUserDefaults().set(AppIconStore::selectedIconKey, chosen);
    store.applyChosenIcon(backend.standardUserDefaults(), backend.mainBundle());
    EXPECT_TRUE(kit::application().applicationIconImage().isNull()) << chosen.toStdString();
    EXPECT_EQ(store.currentIcon().pixelColor(4, 4), QColor(Qt::green)) << chosen.toStdString();
    EXPECT_EQ(store.selectionName(), std::nullopt) << chosen.toStdString();
  }
}

}  // namespace
