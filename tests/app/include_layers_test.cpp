// The include order between the folders under src/: a folder includes only folders at its level
// or below, and the folders of one level include each other without a circle, so that no two
// subsystems include each other, even through others. The includes of every source file are read
// from the tree the build was made from, and each one that reaches up, or into or out of a folder
// the order does not place, is named with its file and line; each circle is named with the
// folders on it and one include of each step.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <optional>

namespace {

// Lowest first; the folders of one entry share a level and may include each other, but not in a
// circle (one of them is the lower in fact, and only the other includes it). A subsystem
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

// Every include from one folder of src/ into another: the including folder, the included one, and
// where (the first such include, "src/<file>:<line>"), in file order.
struct FolderInclude {
  QString from;
  QString to;
  QString where;
  QString line;
};

QList<FolderInclude> folderIncludes(const QString& srcPath, QStringList* unreadable) {
  const QDir src(srcPath);
  static const QRegularExpression include(QStringLiteral(R"(^\s*#\s*include\s*([<"])([^">]+)[">])"));
  QStringList files;
  for (QDirIterator it(srcPath, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
    const QString path = it.next();
    if (kSourceSuffixes.contains(QFileInfo(path).suffix())) files << path;
  }
  files.sort();
  QList<FolderInclude> out;
  for (const QString& path : files) {
    const QString relative = src.relativeFilePath(path);
    const QString where = src.dirName() + u'/' + relative;
    const QString folder = relative.contains(u'/') ? relative.section(u'/', 0, 0) : kRootFolder;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
      if (unreadable) *unreadable << where + QStringLiteral(": cannot be read");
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
      out.append({folder, *target, QStringLiteral("%1:%2").arg(where).arg(number), line});
    }
  }
  return out;
}

// One line per include that breaks the order: "src/<file>:<line>: <include>: <why>".
QStringList layerViolations(const QString& srcPath) {
  QStringList out;
  for (const FolderInclude& include : folderIncludes(srcPath, &out)) {
    const auto own = levelOf(include.from);
    const auto theirs = levelOf(include.to);
    QString why;
    if (!own) {
      why = QStringLiteral("%1 is not in the include order").arg(include.from);
    } else if (!theirs) {
      why = QStringLiteral("%1 is not in the include order").arg(include.to);
    } else if (*theirs > *own) {
      why = QStringLiteral("%1 may not include %2, which is above it").arg(include.from, include.to);
    } else {
      continue;
    }
    out << QStringLiteral("%1: %2: %3").arg(include.where, include.line, why);
  }
  return out;
}

// One line per circle of includes between folders of src/: "a -> b -> a: <where a includes b>;
// <where b includes a>". Each circle is named once, from its alphabetically first folder; a
// folder reached again on the way closes a circle only at the start (the others are found from
// their own first folder).
QStringList includeCircles(const QString& srcPath) {
  QMap<QString, QMap<QString, QString>> edges;  // from -> to -> where
  for (const FolderInclude& include : folderIncludes(srcPath, nullptr)) {
    QString& where = edges[include.from][include.to];
    if (where.isEmpty()) where = include.where;
  }
  QStringList out;
  const QStringList folders = edges.keys();
  for (const QString& start : folders) {
    // Depth first over the folders after `start` only, so that each circle is found from one folder.
    QStringList path{start};
    std::function<void(const QString&)> walk = [&](const QString& at) {
      for (auto it = edges[at].cbegin(); it != edges[at].cend(); ++it) {
        const QString& next = it.key();
        if (next == start) {
          QStringList wheres;
          for (int i = 0; i < path.size(); ++i) wheres << edges[path[i]][i + 1 < path.size() ? path[i + 1] : start];
          out << (path + QStringList{start}).join(QStringLiteral(" -> ")) + QStringLiteral(": ") +
                     wheres.join(QStringLiteral("; "));
        } else if (next > start && !path.contains(next)) {
          path << next;
          walk(next);
          path.removeLast();
        }
      }
    };
    walk(start);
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

TEST(IncludeLayers, NoFoldersUnderSrcIncludeEachOtherInACircle) {
  const QString src = QStringLiteral(TILEFOLD_SOURCE_DIR "/src");
  ASSERT_TRUE(QFileInfo::exists(src + QStringLiteral("/kit/backend.h"))) << src.toStdString();
  const QStringList circles = includeCircles(src);
  EXPECT_TRUE(circles.isEmpty()) << circles.join(u'\n').toStdString();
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

TEST(IncludeLayers, TheCheckNamesEachCircleBetweenFolders) {
  struct File {
    const char* path;
    const char* text;
  };
  const File files[] = {
      // grid and status include each other (twice from grid: the first include is named).
      {"grid/tile.cpp", "#include \"grid/tile.h\"\n#include \"status/progress.h\"\n#include \"kit/view.h\"\n"},
      {"grid/tile.h", "#include \"status/progress.h\"\n"},
      {"grid/tile_parts.h", ""},
      {"status/progress.cpp", "#include \"status/progress.h\"\n#include \"grid/tile_parts.h\"\n"},
      {"status/progress.h", ""},
      // A longer loop: listview -> dock -> bars -> listview, bars also into grid (no circle).
      {"listview/row.cpp", "#include \"dock/drag.h\"\n"},
      {"dock/drag.cpp", "#include \"bars/target.h\"\n#include \"grid/tile_parts.h\"\n"},
      {"dock/drag.h", ""},
      {"bars/target.h", "#include <listview/row.h>\n"},
      {"bars/chip.cpp", "#include \"grid/tile.h\"\n"},
      // A chain without a way back, and a folder that includes only itself.
      {"search/header.cpp", "#include \"listview/row.h\"\n#include \"search/header.h\"\n"},
      {"search/header.h", ""},
      {"listview/row.h", "#include \"kit/view.h\"\n"},
      {"kit/view.h", "#include \"kit/layer.h\"\n"},
      {"kit/layer.h", ""},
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

  const QStringList expected = {
      "bars -> listview -> dock -> bars: src/bars/target.h:1; src/listview/row.cpp:1; src/dock/drag.cpp:1",
      "grid -> status -> grid: src/grid/tile.cpp:2; src/status/progress.cpp:2",
  };
  EXPECT_EQ(includeCircles(src), expected);
}

}  // namespace
