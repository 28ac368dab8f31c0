// Where the program finds its resources: in the build tree and once installed, the one folder
// "Resources"; a bundle's Contents/Resources first; the help document beside the program or in
// share/tilefold.

#include "kit/bundle_resources.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(BundleResourcesTest, FindsEachResourceWhereTheBuildOrTheInstallPutsIt) {
  const struct {
    const char* layout;
    const char* program;  // the program's folder under the root
    const char* file;     // where the resource lies under the root
    const char* name;
    const char* type;
    bool found;
  } cases[] = {
      {"build tree", "build/src", "build/src/Resources/Calendar_empty.icns", "Calendar_empty", "icns", true},
      {"installed", "usr/bin", "usr/share/tilefold/Resources/Mavericks_Wave.jpg", "Mavericks_Wave", "jpg", true},
      {"bundle", "T.app", "T.app/Contents/Resources/poof1.png", "poof1", "png", true},
      {"help beside the program", "build/src", "build/src/Tilefold | Docs.pdf", "Tilefold | Docs", "pdf", true},
      {"installed help", "usr/bin", "usr/share/tilefold/Tilefold | Docs.pdf", "Tilefold | Docs", "pdf", true},
      {"lower-case folder", "build/src", "build/src/resources/Calendar_empty.icns", "Calendar_empty", "icns", false},
  };
  for (const auto& c : cases) {
    QTemporaryDir root;
    const QString file = root.filePath(QString::fromUtf8(c.file));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("x");
    out.close();
    kit::MainBundle bundle;
    bundle.bundlePath = root.filePath(QString::fromUtf8(c.program));
    QDir().mkpath(bundle.bundlePath);
    const QString found = kit::pathForResource(bundle, QString::fromUtf8(c.name), QString::fromUtf8(c.type));
    if (c.found) {
      EXPECT_EQ(QFileInfo(found).canonicalFilePath(), QFileInfo(file).canonicalFilePath()) << c.layout;
    } else {
      EXPECT_TRUE(found.isEmpty()) << c.layout << ": " << found.toStdString();
    }
  }
}

}  // namespace
