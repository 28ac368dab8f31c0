// Stored values the program cannot read, under each key it keeps its own JSON data in (the saved
// tile order, the saved folders, the page layouts): the reader starts without the value, says why,
// and copies the value aside before anything replaces it; when no copy can be made, the key keeps
// the value for the rest of the run.

#include "diagnostics/log_manager.h"
#include "layout/app_grid_page_store.h"
#include "layout_test_support.h"

#include <QDir>
#include <QFile>
#include <QUuid>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

using namespace layout_test;

namespace {

enum class Reader { catalogueLoad, folderLoad, pageStoreStart };

struct KeyCase {
  const char* label;
  QString key;
  Reader reader;
};

struct ValueCase {
  const char* label;
  QVariant value;
  QByteArray copied;   // what the copy aside holds
  QString reason;      // part of the log line that says why the value was not read
};

// The session log is the process's own and holds the lines of earlier cases too: a case reads
// only what was written after the mark it logged before it began.
std::optional<QString> logSince(const QString& mark) {
  const QString logs = LogManager::shared().getAllLogs();
  const qsizetype at = logs.lastIndexOf(mark);
  if (at < 0) return std::nullopt;
  return logs.mid(at + mark.size());
}

QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Reads the key with its own reader, then lets that reader's owner save over it.
void readThenSave(kit::TestBackend& backend, Reader reader) {
  kit::UserDefaults& defaults = backend.standardUserDefaults();
  AppManager catalogue(defaults, {}, false);  // reads "savedFolders"
  switch (reader) {
    case Reader::catalogueLoad:
      catalogue.loadApps(false);
      backend.virtualClock().runUntilIdle();
      catalogue.saveApps();
      break;
    case Reader::folderLoad:
      catalogue.saveFolders();
      break;
    case Reader::pageStoreStart: {
      catalogue.setApps(tiles("a b"));
      AppGridPageStore store(catalogue, defaults);
      AppManagerTestAccess::completeInitialLoad(catalogue);
      store.start();
      backend.virtualClock().runUntilIdle();  // the first sync saves
      store.resetAllLayouts();
      break;
    }
  }
  backend.virtualClock().runUntilIdle();
}

TEST(UnreadableStoredValues, AreCopiedAsideBeforeTheyAreReplacedAndKeptWhenTheyCannotBe) {
  const KeyCase keys[] = {
      {"saved tile order", AppManager::appsKey, Reader::catalogueLoad},
      {"saved folders", AppManager::foldersKey, Reader::folderLoad},
      {"page layouts", AppGridPageStore::storageKey, Reader::pageStoreStart},
  };
  const QByteArray damaged(R"([{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","name":)");
  const ValueCase values[] = {
      {"a string instead of data", QStringLiteral("Mail, Notes, Safari"), "Mail, Notes, Safari", "a string, not data"},
      {"damaged JSON", damaged, damaged, "data that is not JSON"},
  };

  for (const KeyCase& key : keys) {
    for (const ValueCase& value : values) {
      for (const bool copyBlocked : {false, true}) {
        SCOPED_TRACE(QStringLiteral("%1, %2, %3")
                         .arg(key.label, value.label, copyBlocked ? "copy blocked" : "copy written")
                         .toStdString());
        kit::TestBackend backend;
        const QString mark = QStringLiteral("test case begins: ") + QUuid::createUuid().toString();
        LogManager::shared().log(mark);
        const QString support = backend.paths().applicationSupport;
        if (copyBlocked) {
          // A file where the folder should be: nothing can be written under it.
          QDir(support).removeRecursively();
          QDir().mkpath(QFileInfo(support).path());
          QFile blocker(support);
          ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        }
        backend.standardUserDefaults().set(key.key, value.value);

        readThenSave(backend, key.reader);

        const std::optional<QString> caseLog = logSince(mark);
        ASSERT_TRUE(caseLog) << "the case's mark is still in the log";
        const QString& logs = *caseLog;
        EXPECT_TRUE(logs.contains(QStringLiteral("DEFAULTS: The stored \"%1\" value cannot be read (%2")
                                      .arg(key.key, value.reason)));
        const QVariant now = backend.standardUserDefaults().object(key.key);
        if (!copyBlocked) {
          const QStringList copies = QDir(support).entryList({key.key + "-rejected-*.json"}, QDir::Files);
          ASSERT_EQ(copies.size(), 1);
          const QString copy = support + "/" + copies.first();
          EXPECT_EQ(readAll(copy), value.copied);
          EXPECT_TRUE(logs.contains(copy)) << "the log names the copy";
          EXPECT_EQ(now.metaType().id(), QMetaType::QByteArray);
          EXPECT_NE(now, value.value) << "replaced once copied";
        } else {
          EXPECT_EQ(now, value.value) << "kept in place, with its type";
          const QString failure =
              QStringLiteral("DEFAULTS: Could not keep the unreadable \"%1\" value at %2: ").arg(key.key, support);
          const qsizetype at = logs.indexOf(failure);
          ASSERT_GE(at, 0);
          const QString error = logs.mid(at + failure.size()).section('\n', 0, 0);
          EXPECT_FALSE(error.isEmpty());
          EXPECT_FALSE(error.contains("Unknown error")) << error.toStdString();
          EXPECT_TRUE(logs.contains(
              QStringLiteral("\"%1\" stays as it is stored and changes to it are not saved in this run").arg(key.key)));
        }
      }
    }
  }
}

TEST(UnreadableStoredValues, AValueReadAgainBeforeAnySaveIsCopiedOnce) {
  kit::TestBackend backend;
  backend.standardUserDefaults().set(AppManager::appsKey, QStringLiteral("not a tile order"));
  AppManager catalogue(backend.standardUserDefaults(), {}, false);
  for (int i = 0; i < 2; ++i) {
    catalogue.loadApps(false);
    backend.virtualClock().runUntilIdle();
  }
  EXPECT_EQ(QDir(backend.paths().applicationSupport).entryList({"savedApps-rejected-*"}, QDir::Files).size(), 1);
  EXPECT_EQ(backend.standardUserDefaults().object(AppManager::appsKey), QVariant("not a tile order"))
      << "no load writes it";
}

}  // namespace
