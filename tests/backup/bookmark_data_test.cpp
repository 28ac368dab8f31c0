/*
 * Feeds hand-built bookmark bytes to two readers: bookmarkPath follows the tables inside the data,
 * while applicationPathFromBookmark also accepts a bare application path lying in the bytes. The
 * helper returns the offsets of the data area, the table and the path entry along with the bytes,
 * so a damage case can overwrite chosen fields of an otherwise sound bookmark. Both readers must
 * answer with no path, not a partial one, when the data does not hold up.
 */
#include "backup/bookmark_data.h"
#include "launchpad_fixture.h"

#include <functional>

using namespace launchpad_test;

namespace {

TEST(BookmarkDataTest, ReadsThePathComponents) {
  EXPECT_EQ(bookmarkPath(bookmark("/Applications/Safari.app").bytes), QStringLiteral("/Applications/Safari.app"));
  EXPECT_EQ(bookmarkPath(bookmark("/System/Applications/Réglages.app").bytes),
            QStringLiteral("/System/Applications/Réglages.app"));
}

// Damaged and hostile blobs give no path and never read outside the data.
TEST(BookmarkDataTest, DamagedBookmarksGiveNoPath) {
  struct Case {
    const char* name;
    std::function<void(Bookmark&)> damage;
  };
  const QList<Case> cases{
      {"wrong magic", [](Bookmark& b) { b.bytes[0] = 'x'; }},
      {"header size past the end", [](Bookmark& b) { putU32(b.bytes, 12, 0x7FFFFFF0); }},
      {"table offset past the end", [](Bookmark& b) { putU32(b.bytes, b.dataArea, 0xFFFFFF00); }},
      {"table magic wrong", [](Bookmark& b) { putU32(b.bytes, b.toc + 4, 0x12345678); }},
      {"entry count past the end", [](Bookmark& b) { putU32(b.bytes, b.toc + 16, 0x10000000); }},
      {"item offset past the end", [](Bookmark& b) { putU32(b.bytes, b.pathEntry + 4, 0xFFFFFFF0); }},
      {"item length past the end",
       [](Bookmark& b) {
         // The path entry holds the array's offset within the data area, and the length is the
         // first field found there.
         const quint32 array = qFromLittleEndian<quint32>(b.bytes.constData() + b.pathEntry + 4);
         putU32(b.bytes, b.dataArea + array, 0x7FFFFFF0);
       }},
      {"tables that loop without a path",
       [](Bookmark& b) {
         putU32(b.bytes, b.pathEntry, 0x2002);  // no path key any more
         // The table's link to the next one now points back at itself, so the search has to stop
         // without reaching an end.
         putU32(b.bytes, b.toc + 12, quint32(b.toc - b.dataArea));
       }},
      {"truncated", [](Bookmark& b) { b.bytes.truncate(b.toc + 8); }},
  };
  for (const Case& c : cases) {
    Bookmark b = bookmark("/Applications/Safari.app");
    c.damage(b);
    EXPECT_FALSE(bookmarkPath(b.bytes)) << c.name;
  }
}

TEST(BookmarkDataTest, FallsBackToTheApplicationPathInTheBytes) {
  struct Case {
    QByteArray bytes;
    std::optional<QString> path;
  };
  // Bytes with a zero inside need an explicit length, or the array would stop at the zero: 2 + 30
  // + 1 + 4 gives 37.
  const QList<Case> cases{
      {"/Applications/Safari.app", QStringLiteral("/Applications/Safari.app")},
      {QByteArray("\x01\x02/System/Applications/Notes.app\x00tail", 37), QStringLiteral("/System/Applications/Notes.app")},
      {QByteArray("\x00\x00/Users/ann/Applications/Tool.app\x00", 35), QStringLiteral("/Users/ann/Applications/Tool.app")},
      {"no path here", std::nullopt},
      {"/Applications/Unfinished", std::nullopt},
      {QByteArray("\xff\xfe/Applications/Safari.app"), std::nullopt},  // not UTF-8
  };
  for (const Case& c : cases) EXPECT_EQ(applicationPathFromBookmark(c.bytes), c.path) << c.bytes.toStdString();

  // A damaged bookmark still yields nothing of its binary parts.
  Bookmark b = bookmark("/Applications/Safari.app");
  putU32(b.bytes, b.pathEntry + 4, 0xFFFFFFF0);
  EXPECT_FALSE(applicationPathFromBookmark(b.bytes));
  EXPECT_FALSE(applicationPathFromBookmark(QByteArray()));
}

}  // namespace
