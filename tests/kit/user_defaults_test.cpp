// User defaults: the platform's reader semantics, the file round trip, coalesced writes and
// unreadable files.

#include "kit/property_list.h"
#include "kit/session_log_sink.h"
#include "kit/test_backend.h"
#include "kit/user_defaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>

namespace {

// A file that cannot be opened reads as empty, the same as an empty file. The callers compare with
// bytes that are not empty, so a missing file fails their check.
QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The ASSERT leaves this helper alone, not the calling test, which would go on after the recorded
// failure.
void writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

// Each test has its own backend, which supplies the preferences folder and a virtual clock. Values
// set on an object reach the file when the test advances that clock or calls synchronize(), so a
// test decides when saving happens.
class UserDefaultsTest : public ::testing::Test {
 protected:
  // Every call builds a new object on the same path, so a second one starts from what the file
  // holds and not from the first one's memory.
  std::unique_ptr<kit::UserDefaults> open() {
    return std::make_unique<kit::UserDefaults>(QStringLiteral("com.example.tests"), path, &backend.virtualClock());
  }

  kit::TestBackend backend;
  // This initializer reads backend, so it must stay declared after it: members are initialized in
  // declaration order.
  QString path = backend.paths().preferences + QStringLiteral("/com.example.tests.plist");
};

// One stored value with the answer expected from each reader. An empty optional means the reader
// refuses the value, while boolValue and integer give an answer for every case.
struct ReaderCase {
  const char* label;
  QVariant stored;
  bool boolValue;
  qint64 integer;
  std::optional<bool> typedBool;
  std::optional<qint64> typedInteger;
  std::optional<QString> string;
};

TEST_F(UserDefaultsTest, ReadersConvertAsThePlatformDoes) {
  const std::optional<bool> noBool;
  const std::optional<qint64> noInteger;
  // The loose readers convert: "42abc" gives its leading 42, and -2.9 is cut toward zero to -2.
  // The Boolean is not taken from the integer result, as 0.1 is true while its integer is 0. The
  // typed readers refuse strings and lossy values: 7.0 passes as the integer 7 but 7.5 does not,
  // and the integers 0 and 1 pass as Booleans but 2 does not.
  const ReaderCase cases[] = {
      {"string YES", "YES", true, 0, noBool, noInteger, "YES"},
      {"string yes", "yes", true, 0, noBool, noInteger, "yes"},
      {"string true", "true", true, 0, noBool, noInteger, "true"},
      {"string 1", "1", true, 1, noBool, noInteger, "1"},
      {"string 0", "0", false, 0, noBool, noInteger, "0"},
      {"string no", "no", false, 0, noBool, noInteger, "no"},
      {"string 7", "7", true, 7, noBool, noInteger, "7"},
      {"string 42abc", "42abc", true, 42, noBool, noInteger, "42abc"},
      {"double 7.5", 7.5, true, 7, noBool, noInteger, "7.5"},
      {"double 7.0", 7.0, true, 7, noBool, 7, "7"},
      {"double 0.1", 0.1, true, 0, noBool, noInteger, "0.1"},
      {"double -2.9", -2.9, true, -2, noBool, noInteger, "-2.9"},
      {"integer 0", 0, false, 0, false, 0, "0"},
      {"integer 1", 1, true, 1, true, 1, "1"},
      {"integer 2", 2, true, 2, noBool, 2, "2"},
      {"Boolean true", true, true, 1, true, 1, "1"},
      {"missing", QVariant(), false, 0, noBool, noInteger, std::nullopt},
  };
  auto defaults = open();
  for (const ReaderCase& c : cases) {
    SCOPED_TRACE(c.label);
    // All cases share one key, each replacing the one before. The last stores an invalid QVariant,
    // which must then read as no value at all, not as the previous case's true.
    defaults->set(QStringLiteral("key"), c.stored);
    EXPECT_EQ(defaults->boolValue(QStringLiteral("key")), c.boolValue);
    EXPECT_EQ(defaults->integer(QStringLiteral("key")), c.integer);
    EXPECT_EQ(defaults->typedBool(QStringLiteral("key")), c.typedBool);
    EXPECT_EQ(defaults->typedInteger(QStringLiteral("key")), c.typedInteger);
    EXPECT_EQ(defaults->string(QStringLiteral("key")), c.string);
  }
}

TEST_F(UserDefaultsTest, StringArrayTakesOnlyArraysOfStrings) {
  auto defaults = open();
  defaults->set(QStringLiteral("names"), QStringList{"a", "b"});
  defaults->set(QStringLiteral("mixed"), QVariantList{"a", 1});
  EXPECT_EQ(defaults->stringArray(QStringLiteral("names")), (QStringList{"a", "b"}));
  // One number among the strings refuses the whole array instead of dropping or converting that
  // element; array() below still returns both.
  EXPECT_EQ(defaults->stringArray(QStringLiteral("mixed")), std::nullopt);
  EXPECT_EQ(defaults->array(QStringLiteral("mixed"))->size(), 2);
}

TEST_F(UserDefaultsTest, RegisteredDefaultsSitBelowStoredValues) {
  auto defaults = open();
  defaults->registerDefaults({{"size", 5}});
  EXPECT_EQ(defaults->integer(QStringLiteral("size")), 5);
  defaults->set(QStringLiteral("size"), 9);
  EXPECT_EQ(defaults->integer(QStringLiteral("size")), 9);
  // Removing the stored 9 uncovers the registered 5 again. The dictionary below lists stored
  // values, so the key is gone from it although integer() still answers.
  defaults->remove(QStringLiteral("size"));
  EXPECT_EQ(defaults->integer(QStringLiteral("size")), 5);
  EXPECT_FALSE(defaults->dictionaryRepresentation().contains(QStringLiteral("size")));
}

TEST_F(UserDefaultsTest, AKeysChangeCountMovesWithEveryChangeThatCanAlterItsValue) {
  auto defaults = open();
  const QString key = QStringLiteral("order");
  const QString other = QStringLiteral("other");
  struct Step {
    const char* label;
    std::function<void()> change;
    bool counts;  // for `key`
  };
  // The steps run in order on one object and build on each other: the repeated set needs the value
  // of the set before it, and the default is registered after the removal, when no stored value
  // covers it.
  const Step steps[] = {
      {"another key set", [&] { defaults->set(other, 1); }, false},
      {"set", [&] { defaults->set(key, 1); }, true},
      {"set to the same value", [&] { defaults->set(key, 1); }, true},
      {"removed", [&] { defaults->remove(key); }, true},
      {"another key's default registered", [&] { defaults->registerDefaults({{other, 2}}); }, false},
      {"its default registered", [&] { defaults->registerDefaults({{key, 2}}); }, true},
      {"the file read again", [&] { defaults->reload(); }, true},
      {"only read", [&] { (void)defaults->object(key); }, false},
  };
  for (const Step& step : steps) {
    const quint64 before = defaults->changeCount(key);
    step.change();
    // The check is whether the count moved, not by how much, so a change may add more than one.
    EXPECT_EQ(defaults->changeCount(key) != before, step.counts) << step.label;
  }
}

TEST_F(UserDefaultsTest, FileRoundTripKeepsEveryTypeApart) {
  const QDateTime when(QDate(2024, 5, 6), QTime(7, 8, 9), Qt::UTC);
  // The length is given because the data starts with a zero byte; without it the constructor would
  // stop there and make an empty array.
  const QByteArray bytes("\x00\x7f\xff", 3);
  {
    // The inner scope ends the first object before the file is opened again, so the values below
    // can come from the file alone.
    auto defaults = open();
    defaults->set(QStringLiteral("flag"), true);
    defaults->set(QStringLiteral("one"), 1);
    // A real with a whole value: it must come back as a Double and not turn into the integer 3.
    defaults->set(QStringLiteral("three"), 3.0);
    defaults->set(QStringLiteral("text"), QStringLiteral("Grüße"));
    defaults->set(QStringLiteral("data"), bytes);
    defaults->set(QStringLiteral("date"), when);
    defaults->set(QStringLiteral("list"), QVariantList{false, qint64(-4), "x"});
    // A float comes back as a Double. 0.5 is exact in both types, so the comparison below needs no
    // tolerance.
    defaults->set(QStringLiteral("dict"), QVariantMap{{"half", 0.5f}, {"on", true}});
    // The clock has not been run here, so synchronize itself must get the pending changes to disk.
    ASSERT_TRUE(defaults->synchronize());
  }

  auto reread = open();
  // The stored type is checked directly because QVariant converts freely: a Boolean turned into
  // the integer 1 would still pass a check through toBool().
  const auto typeOf = [&](const QString& key) { return reread->object(key).metaType().id(); };
  EXPECT_EQ(typeOf("flag"), QMetaType::Bool);
  EXPECT_EQ(typeOf("one"), QMetaType::LongLong);
  EXPECT_EQ(typeOf("three"), QMetaType::Double);
  EXPECT_EQ(reread->typedBool("flag"), true);
  EXPECT_EQ(reread->typedInteger("one"), 1);
  EXPECT_EQ(reread->typedDouble("three"), 3.0);
  EXPECT_EQ(reread->typedString("text"), QStringLiteral("Grüße"));
  EXPECT_EQ(reread->data("data"), bytes);
  EXPECT_EQ(reread->object("date").toDateTime(), when);

  const QVariantList list = reread->array("list").value_or(QVariantList{});
  ASSERT_EQ(list.size(), 3);
  EXPECT_EQ(list[0].metaType().id(), QMetaType::Bool);
  EXPECT_EQ(list[1].metaType().id(), QMetaType::LongLong);
  EXPECT_EQ(list[1].toLongLong(), -4);
  EXPECT_EQ(list[2].toString(), QStringLiteral("x"));

  const QVariantMap dict = reread->dictionary("dict").value_or(QVariantMap{});
  EXPECT_EQ(dict.value("half").metaType().id(), QMetaType::Double);
  EXPECT_EQ(dict.value("half").toDouble(), 0.5);
  EXPECT_EQ(dict.value("on").metaType().id(), QMetaType::Bool);
}

TEST_F(UserDefaultsTest, ChangesOfOneTurnAreWrittenOnceWhenTheMainQueueRuns) {
  auto defaults = open();
  defaults->set(QStringLiteral("a"), 1);
  defaults->set(QStringLiteral("b"), 2);
  defaults->set(QStringLiteral("a"), 3);
  EXPECT_FALSE(QFileInfo::exists(path));
  // Three changes share one scheduled callback.
  EXPECT_EQ(backend.virtualClock().pendingCount(), 1);

  backend.virtualClock().runUntilIdle();
  // The turn handed the values to the writer; nothing is left for synchronize to hand over.
  EXPECT_EQ(backend.virtualClock().pendingCount(), 0);
  EXPECT_TRUE(defaults->synchronize());

  const std::optional<QVariant> onDisk = kit::readPropertyListFile(path);
  ASSERT_TRUE(onDisk);
  // Key a holds 3, its last value of the turn. The expected numbers are qint64 because integers
  // are read from the file as LongLong.
  EXPECT_EQ(onDisk->toMap(), (QVariantMap{{"a", qint64(3)}, {"b", qint64(2)}}));
}

// The file is written away from the main queue: a burst of turns, each with a change, ends with
// the file holding the last values, and a reload after it reads them back.
TEST_F(UserDefaultsTest, WritesOfManyTurnsEndWithTheLastValuesOnDisk) {
  auto defaults = open();
  // Running the clock inside the loop makes each pass a turn of its own, so 50 sets of values are
  // handed over instead of one merged set. The large data value changes along with the step.
  for (int i = 0; i < 50; ++i) {
    defaults->set(QStringLiteral("step"), i);
    defaults->set(QStringLiteral("data"), QByteArray(4096, char('a' + i % 26)));
    backend.virtualClock().runUntilIdle();
  }
  // There is no synchronize before this, so reload must not bring back an older file while writes
  // are still under way. The last pass is i = 49, whose letter is 'a' + 23, an 'x'.
  defaults->reload();
  EXPECT_EQ(defaults->integer(QStringLiteral("step")), 49);
  EXPECT_EQ(defaults->data(QStringLiteral("data")), QByteArray(4096, char('a' + 49 % 26)));
  const std::optional<QVariant> onDisk = kit::readPropertyListFile(path);
  ASSERT_TRUE(onDisk);
  EXPECT_EQ(onDisk->toMap().value(QStringLiteral("step")).toLongLong(), 49);
}

// Captures what the platform layer reports to the session log while it lives.
struct CapturedSessionLog {
  // The sink holds a pointer to this object, so the destructor takes it out again; otherwise a
  // later line would be written into a dead object. The lock allows lines to arrive from another
  // thread while the test counts.
  CapturedSessionLog() {
    kit::setSessionLogSink([this](const QString& line) {
      std::lock_guard lock(mutex);
      lines << line;
    });
  }
  ~CapturedSessionLog() { kit::setSessionLogSink({}); }
  // Counts lines, not occurrences: a line that names the text twice counts once.
  qsizetype linesMentioning(const QString& text) {
    std::lock_guard lock(mutex);
    return std::count_if(lines.cbegin(), lines.cend(), [&](const QString& l) { return l.contains(text); });
  }
  std::mutex mutex;
  QStringList lines;
};

struct UnreadableCase {
  const char* label;
  QByteArray bytes;
};

TEST_F(UserDefaultsTest, UnreadableFileIsKeptAsideReportedAndReplacedByTheNextWrite) {
  // The cases fail at different stages: bytes in no known format, a binary list's header followed
  // by damage, and a valid property list whose top is an array where a dictionary is needed.
  const UnreadableCase cases[] = {
      {"garbage", QByteArray("this is \x01 not a property list")},
      {"damaged binary", QByteArray("bplist00\xd1\x01\x02\x03garbage-garbage-garbage-garbage")},
      {"array at the top", kit::serializePropertyList(QVariantList{1, 2})},
  };
  for (const UnreadableCase& c : cases) {
    SCOPED_TRACE(c.label);
    QFile::remove(path);
    writeFile(path, c.bytes);
    // The log starts before the defaults are opened, since the report on the unreadable file is
    // made while loading, and it outlives them because locals are destroyed in reverse order.
    CapturedSessionLog log;

    auto defaults = open();
    EXPECT_TRUE(defaults->dictionaryRepresentation().isEmpty());
    const QString kept = defaults->quarantinedFile();
    ASSERT_FALSE(kept.isEmpty());
    // The file is kept in the same folder, with its bytes unchanged, and nothing is left at the
    // original path until the next write.
    EXPECT_EQ(QFileInfo(kept).absolutePath(), QFileInfo(path).absolutePath());
    EXPECT_EQ(readFile(kept), c.bytes);
    EXPECT_FALSE(QFileInfo::exists(path));

    defaults->set(QStringLiteral("after"), true);
    backend.virtualClock().runUntilIdle();
    EXPECT_TRUE(defaults->synchronize());
    const std::optional<QVariant> onDisk = kit::readPropertyListFile(path);
    ASSERT_TRUE(onDisk);
    EXPECT_EQ(onDisk->toMap().value("after").metaType().id(), QMetaType::Bool);
    // The new file must not have touched the one kept aside.
    EXPECT_EQ(readFile(kept), c.bytes);
    // Still one line after the later write and synchronize. A line naming just the kept file would
    // count too, as the kept name begins with the original path.
    EXPECT_EQ(log.linesMentioning(path), 1);
    QFile::remove(kept);
  }
}

TEST_F(UserDefaultsTest, AFileThatCanNeitherBeReadNorMovedAsideIsNeverWrittenOver) {
  const QString folder = backend.paths().preferences;
  const QByteArray garbage("this is \x01 not a property list");
  const struct {
    const char* label;
    QString path;
    bool isFolder;  // else a file holding `garbage`
  } cases[] = {
      {"a folder where the file should be: it cannot be opened", folder + "/folder.plist", true},
      // The kept name adds ".unreadable-<stamp>" (27 characters) to a name of 246, past the 255
      // a file name may have, so the move fails whoever runs the test.
      {"an unparseable file that cannot be renamed", folder + "/" + QString(240, 'x') + ".plist", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.isFolder) {
      ASSERT_TRUE(QDir().mkpath(c.path));
    } else {
      writeFile(c.path, garbage);
    }
    CapturedSessionLog log;
    {
      // The object lives in an inner scope so that the checks after it also cover whatever happens
      // when it is destroyed.
      kit::UserDefaults defaults(QStringLiteral("com.example.tests"), c.path, &backend.virtualClock());
      EXPECT_TRUE(defaults.dictionaryRepresentation().isEmpty());
      EXPECT_TRUE(defaults.quarantinedFile().isEmpty());
      EXPECT_FALSE(defaults.synchronize()) << "writing is disabled, even with nothing to write";
      defaults.set(QStringLiteral("after"), true);
      // This runs whatever the change may have scheduled, giving a wrong write the chance to
      // happen before the file is checked.
      backend.virtualClock().runUntilIdle();
      EXPECT_FALSE(defaults.synchronize());
      EXPECT_EQ(defaults.object(QStringLiteral("after")), QVariant(true)) << "changes still count in this run";
    }
    if (c.isFolder) {
      EXPECT_TRUE(QFileInfo(c.path).isDir());
    } else {
      EXPECT_EQ(readFile(c.path), garbage);
    }
    // Neither case may leave a file set aside, as neither move can succeed.
    EXPECT_EQ(QDir(folder).entryList({"*.unreadable-*"}).size(), 0);
    EXPECT_EQ(log.linesMentioning(c.path), 1);
    // One notice for the whole run, although a change and two calls to synchronize follow the
    // failed load.
    EXPECT_EQ(log.linesMentioning("changes are not saved"), 1);
    // Qt gives "Unknown error" as the text when a device has recorded no error, so the report must
    // carry the actual reason for the failure.
    EXPECT_EQ(log.linesMentioning("Unknown error"), 0);
  }
}

}  // namespace
