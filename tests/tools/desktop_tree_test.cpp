#include "make_sample_apps/desktop_tree.h"

#include "kit/desktop_entries.h"
#include "kit/paths.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// The tree reads back as the desktop reads it: every entry shown, and every icon found at every
// size a grid asks for, from the theme folder of that size, the scalable one, or the absolute path
// the entry names.
TEST(DesktopTree, EveryEntryIsShownWithItsIconAtEverySize) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString dataHome = dir.path() + QStringLiteral("/data home");
  constexpr int kCount = 202;
  const sampleapps::WriteResult result = sampleapps::writeDesktopTree(dataHome, kCount);
  ASSERT_TRUE(result.error.isEmpty()) << result.error.toStdString();
  ASSERT_EQ(result.bundles, kCount);

  kit::Paths paths = kit::Paths::underRoot(dir.path() + QStringLiteral("/unused"));
  paths.dataHome = dataHome;
  paths.dataDirs = {};
  const QList<kit::DesktopEntry> entries = kit::readDesktopEntries(kit::desktopApplicationFolders(paths), {});
  ASSERT_EQ(entries.size(), kCount);

  int absolute = 0;
  int scalable = 0;
  for (int number = 1; number <= kCount; ++number) {
    SCOPED_TRACE(number);
    const QString path = sampleapps::desktopTreeEntryPath(dataHome, number);
    const auto entry = std::find_if(entries.begin(), entries.end(), [&](const kit::DesktopEntry& e) { return e.path == path; });
    ASSERT_NE(entry, entries.end());
    EXPECT_TRUE(entry->isUserEntry);
    const bool byPath = sampleapps::desktopTreeIconIsAbsolute(number);
    const bool svg = sampleapps::desktopTreeIconIsScalable(number);
    absolute += byPath;
    scalable += svg;
    EXPECT_EQ(QDir::isAbsolutePath(entry->icon), byPath) << entry->icon.toStdString();
    for (const int pixels : {32, 48, 96, 256}) {
      const auto file = kit::desktopIconFile(entry->icon, pixels, paths);
      ASSERT_TRUE(file.has_value()) << pixels;
      ASSERT_TRUE(QFileInfo(*file).isFile()) << file->toStdString();
      EXPECT_EQ(QFileInfo(*file).suffix(), svg ? QStringLiteral("svg") : QStringLiteral("png"));
      // The icon renderer draws the square in its colour (a colour it cannot read comes out black).
      if (svg && pixels == 256) {
        const QImage drawn(*file);
        ASSERT_FALSE(drawn.isNull());
        const QColor square = drawn.pixelColor(drawn.width() / 8, drawn.height() / 2);
        EXPECT_GT(square.hsvSaturation(), 100) << qPrintable(square.name());
      }
      // A bitmap from the theme comes in the size asked for, or the next larger one.
      if (!byPath && !svg) {
        const int size = pixels == 96 ? 128 : pixels;
        EXPECT_TRUE(file->contains(QStringLiteral("/%1x%1/apps/").arg(size))) << file->toStdString();
      }
    }
  }
  // 1, 100, 101, 200, 201: both kinds named by path; half the icons scalable.
  EXPECT_EQ(absolute, 5);
  EXPECT_EQ(scalable, kCount / 2);
}

}  // namespace
