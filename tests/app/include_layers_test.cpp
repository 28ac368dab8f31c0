// The include order between the folders under src/: a folder includes only folders at its level
// or below, so that no two subsystems include each other. The includes of every source file are
// read from the tree the build was made from, and each one that reaches up, or into or out of a
// folder the order does not place, is named with its file and line.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

namespace {

// Lowest first; the folders of one entry share a level and may include each other. A subsystem
// that gets its own folder takes the level of its neighbours here.
const QList<QStringList> kLevels = {
    {"kit"},
    {"diagnostics", "settings"},
    {"catalogue"},
    {"layout"},
    {"window"},
    {"grid", "search", "bars", "dock", "listview", "status"},
    {"folders", "dragdrop"},
    {"triggers", "backup", "ai"},
    {"settingsui", "onboarding"},
    {"app"},
};

// Files directly in src/ (main.cpp) are the composition root, with the shell.
const QString kRootFolder = QStringLiteral("app");

const QSet<QString> kSourceSuffixes = {"h", "hpp", "cpp", "cc", "cxx", "c", "inc", "ipp"};

std::optional<int> levelOf(const QString& folder) {
  for (int level = 0; level < kLevels.size(); ++level) {
    if (kLevels[level].contains(folder)) return level;
  }
  return std::nullopt;
}

// The folder under `src` that an include names, found as the compiler finds it: a quoted name
// beside the including file first, then from src/ (the one include directory of the program's
// code). Nothing for a header from outside src/ (Qt, the standard library, packages).
std::optional<QString> includedFolder(const QDir& src, const QString& includerDir, const QString& name, bool quoted) {
  QStringList candidates;
  if (quoted) candidates << QDir(includerDir).filePath(name);
  candidates << src.filePath(name);
  for (const QString& candidate : candidates) {
    if (!QFileInfo::exists(candidate)) continue;
    const QString relative = QDir::cleanPath(src.relativeFilePath(QFileInfo(candidate).absoluteFilePath()));
    if (relative.startsWith(QStringLiteral("../"))) return std::nullopt;
    return relative.contains(u'/') ? relative.section(u'/', 0, 0) : kRootFolder;
  }
  // A name under a folder of src/ that does not exist (yet) still names that folder.
  const QString first = QDir::cleanPath(name).section(u'/', 0, 0);
  if (name.contains(u'/') && QFileInfo(src.filePath(first)).isDir()) return first;
  return std::nullopt;
}

// One line per include that breaks the order: "src/<file>:<line>: <include>: <why>".
QStringList layerViolations(const QString& srcPath) {
  const QDir src(srcPath);
  static const QRegularExpression include(QStringLiteral(R"(^\s*#\s*include\s*([<"])([^">]+)[">])"));
  QStringList files;
  for (QDirIterator it(srcPath, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
    const QString path = it.next();
    if (kSourceSuffixes.contains(QFileInfo(path).suffix())) files << path;
  }
  files.sort();
  QStringList out;
  for (const QString& path : files) {
    const QString relative = src.relativeFilePath(path);
    const QString where = src.dirName() + u'/' + relative;
    const QString folder = relative.contains(u'/') ? relative.section(u'/', 0, 0) : kRootFolder;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
      out << where + QStringLiteral(": cannot be read");
      continue;
    }
    int number = 0;
    while (!file.atEnd()) {
      const QString line = QString::fromUtf8(file.readLine()).trimmed();
      ++number;
      const QRegularExpressionMatch match = include.match(line);
      if (!match.hasMatch()) continue;
      const auto target =
          includedFolder(src, QFileInfo(path).absolutePath(), match.captured(2), match.captured(1) == u'"');
      if (!target || *target == folder) continue;
      const auto own = levelOf(folder);
      const auto theirs = levelOf(*target);
      QString why;
      if (!own) {
        why = QStringLiteral("%1 is not in the include order").arg(folder);
      } else if (!theirs) {
        why = QStringLiteral("%1 is not in the include order").arg(*target);
      } else if (*theirs > *own) {
        why = QStringLiteral("%1 may not include %2, which is above it").arg(folder, *target);
      } else {
        continue;
      }
      out << QStringLiteral("%1:%2: %3: %4").arg(where).arg(number).arg(line, why);
    }
  }
  return out;
}

TEST(IncludeLayers, NoFolderUnderSrcIncludesOneAboveIt) {
  const QString src = QStringLiteral(TILEFOLD_SOURCE_DIR "/src");
  // A wrong path would read nothing and pass.
  ASSERT_TRUE(QFileInfo::exists(src + QStringLiteral("/kit/backend.h"))) << src.toStdString();
  ASSERT_TRUE(QFileInfo::exists(src + QStringLiteral("/main.cpp"))) << src.toStdString();
  const QStringList violations = layerViolations(src);
  EXPECT_TRUE(violations.isEmpty()) << violations.join(u'\n').toStdString();
}

TEST(IncludeLayers, TheCheckNamesEachIncludeThatBreaksTheOrder) {
  struct File {
    const char* path;
    const char* text;
  };
  // Every line that includes something; the flagged ones are listed below.
  const File files[] = {
      {"kit/backend.h", "#include <QString>\n#include \"kit/clock.h\"\n"},
      {"kit/clock.h", ""},
      {"catalogue/app_manager.h", "#pragma once\n#include \"kit/backend.h\"\n#include \"layout/store.h\"\n"},
      {"layout/store.h", "#include \"catalogue/app_manager.h\"\n#include \"settings/nonexistent.h\"\n"},
      {"grid/view.cpp", "#include \"bars/row.h\"\n  #  include <app/control.h>\n#include \"app/not_written_yet.h\"\n"},
      {"bars/row.h", "#include \"grid/view.h\"\n#include \"row_parts.h\"\n"},
      {"bars/row_parts.h", ""},
      {"settings/defaults.cpp", "// #include \"app/control.h\"\n#include \"../app/control.h\"\n"},
      {"app/control.h", "#include \"grid/view.h\"\n#include \"scratch/session.h\"\n"},
      {"scratch/session.h", "#include \"kit/backend.h\"\n"},
      {"main.cpp", "#include \"app/control.h\"\n#include <plist/plist.h>\n"},
      {"CMakeLists.txt", "#include \"app/control.h\"\n"},
  };
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString src = dir.filePath(QStringLiteral("src"));
  for (const File& f : files) {
    const QString path = src + u'/' + QString::fromUtf8(f.path);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(f.text);
  }

  QStringList places;
  const QStringList violations = layerViolations(src);
  for (const QString& v : violations) places << v.section(u':', 0, 1);
  const QStringList expected = {
      "src/app/control.h:2",          // into a folder the order does not place
      "src/catalogue/app_manager.h:3",  // up one level
      "src/grid/view.cpp:2",          // angle brackets, spaced out
      "src/grid/view.cpp:3",          // a header of a folder above that is not there
      "src/scratch/session.h:1",      // out of a folder the order does not place
      "src/settings/defaults.cpp:2",  // a path relative to the includer
  };
  EXPECT_EQ(places, expected) << violations.join(u'\n').toStdString();
  // The line names the include and the two folders.
  ASSERT_FALSE(violations.isEmpty());
  EXPECT_EQ(violations[1].toStdString(),
            "src/catalogue/app_manager.h:3: #include \"layout/store.h\": catalogue may not include layout, which is "
            "above it");
}

}  // namespace
