// Whole-file writes: the new contents or the old, a missing folder made or refused as asked, and
// the reason when the write fails.

#include "kit/atomic_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray contents(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(AtomicFileTest, WritesOrFailsAsTheFolderAllows) {
  struct Case {
    const char* name;
    const char* file;  // under the temporary folder; "old" holds "before" beforehand
    kit::MissingFolder missingFolder;
    bool written;
  };
  const Case cases[] = {
      {"a new file", "new.txt", kit::MissingFolder::fail, true},
      {"an existing file replaced", "old", kit::MissingFolder::fail, true},
      {"a missing folder made", "made/deeper/file.txt", kit::MissingFolder::make, true},
      {"a missing folder refused", "missing/file.txt", kit::MissingFolder::fail, false},
      {"a folder where a file is", "old/file.txt", kit::MissingFolder::make, false},
  };
  for (const Case& c : cases) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    QFile old(root.filePath("old"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("before");
    old.close();

    const QString path = root.filePath(QString::fromLatin1(c.file));
    const std::optional<QString> error = kit::writeFileAtomically(path, "after", c.missingFolder);
    EXPECT_EQ(!error.has_value(), c.written) << c.name;
    if (c.written) {
      EXPECT_EQ(contents(path), QByteArray("after")) << c.name;
    } else {
      EXPECT_FALSE(error->isEmpty()) << c.name;
      EXPECT_FALSE(QFile::exists(path)) << c.name;
      EXPECT_EQ(contents(root.filePath("old")), QByteArray("before")) << c.name;
    }
    // No temporary file is left beside the file.
    const QStringList left = QDir(root.path()).entryList(QDir::Files | QDir::NoDotAndDotDot);
    for (const QString& name : left) {
      EXPECT_TRUE(name == "old" || name == "new.txt") << c.name << ": " << name.toStdString();
    }
  }
}

}  // namespace
