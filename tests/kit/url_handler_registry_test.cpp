// The desktop's registry of URL handlers on fixture folders: a default in a mimeapps.list of a
// config or applications folder, an entry's MimeType line in a subfolder, and what does not count.

#include "kit/url_handler_registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each test gets its own temporary root, deleted with the fixture. handles() passes the root's
// config and apps folders as the whole search lists, so a scheme's answer follows from the files
// the test has written so far.
class UrlHandlerRegistryTest : public ::testing::Test {
 protected:
  // The parent folders are made first, since QFile creates a file but not its folders. The file
  // closes when the function returns, so its text is on disk before the next handles() call.
  void write(const QString& name, const QByteArray& text) {
    const QString path = root.filePath(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
  }
  bool handles(const QString& scheme) {
    return kit::desktopHasURLHandler(scheme, {root.filePath(QStringLiteral("config"))},
                                     {root.filePath(QStringLiteral("apps"))});
  }
  QTemporaryDir root;
};

TEST_F(UrlHandlerRegistryTest, FindsAHandlerWhereverTheDesktopNamesIt) {
  EXPECT_TRUE(handles(QStringLiteral("https"))) << "the web's schemes always open";
  EXPECT_FALSE(handles(QStringLiteral("store"))) << "an empty registry names nothing";

  write(QStringLiteral("config/mimeapps.list"),
        "[Default Applications]\nx-scheme-handler/store=\nx-scheme-handler/stores=shop.desktop\n");
  EXPECT_FALSE(handles(QStringLiteral("store"))) << "an empty value or a longer scheme is no handler";

  write(QStringLiteral("apps/vendor/shop.desktop"),
        "[Desktop Entry]\nType=Application\nMimeType=text/plain;x-scheme-handler/store;\n");
  // The config list still holds the empty store line, so this yes comes from the entry two levels
  // down.
  EXPECT_TRUE(handles(QStringLiteral("STORE"))) << "an entry in a subfolder declares the type; schemes ignore case";

  write(QStringLiteral("apps/mimeapps.list"), "[Added Associations]\nx-scheme-handler/mail=mail.desktop;\n");
  EXPECT_TRUE(handles(QStringLiteral("mail")));
}

TEST_F(UrlHandlerRegistryTest, ALineAfterAnOverlongOneStillCounts) {
  // The first line is 204801 bytes long: a hash and 200 * 1024 letters. A reader that takes lines
  // in bounded pieces must find the next line's true start.
  write(QStringLiteral("config/mimeapps.list"), "#" + QByteArray(200 * 1024, 'x') + "\nx-scheme-handler/store=a.desktop\n");
  EXPECT_TRUE(handles(QStringLiteral("store")));
}

}  // namespace
