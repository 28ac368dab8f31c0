#pragma once
// Stand-ins for the former Launchpad's data: bookmark blobs in the platform's bookmark layout,
// and SQLite databases with its tables (items, apps, groups, dbinfo). The tests build their cases
// with them, the fuzz targets their seeds. A failing step goes to LAUNCHPAD_DATA_CHECK: a test
// failure in the tests, else the process stops.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtEndian>
#include <cstdio>
#include <cstdlib>
#include <sqlite3.h>

#ifndef LAUNCHPAD_DATA_CHECK
#define LAUNCHPAD_DATA_CHECK(condition, what)               \
  do {                                                      \
    if (!(condition)) {                                     \
      std::fprintf(stderr, "launchpad data: %s\n", what); \
      std::abort();                                         \
    }                                                       \
  } while (0)
#endif

namespace launchpad_test {

inline void putU32(QByteArray& bytes, qint64 at, quint32 value) {
  if (bytes.size() < at + 4) bytes.resize(at + 4, '\0');
  qToLittleEndian<quint32>(value, bytes.data() + at);
}

// A bookmark holding the path's components under key 0x1004, and where its parts lie (offsets
// into the whole blob) so that tests can damage them.
struct Bookmark {
  QByteArray bytes;
  qint64 dataArea = 48;
  qint64 toc = 0;        // the table of contents
  qint64 pathEntry = 0;  // its entry for the path components
};

inline Bookmark bookmark(const QString& path) {
  Bookmark b;
  b.bytes = QByteArray("book");
  b.bytes.resize(b.dataArea, '\0');
  putU32(b.bytes, 12, quint32(b.dataArea));
  QByteArray data(4, '\0');  // the offset of the first table of contents goes here
  QList<quint32> componentOffsets;
  for (const QString& component : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    const QByteArray utf8 = component.toUtf8();
    componentOffsets << quint32(data.size());
    const qint64 at = data.size();
    putU32(data, at, quint32(utf8.size()));
    putU32(data, at + 4, 0x0101);
    data.append(utf8);
    while (data.size() % 4) data.append('\0');
  }
  const quint32 arrayOffset = quint32(data.size());
  putU32(data, arrayOffset, quint32(componentOffsets.size() * 4));
  putU32(data, arrayOffset + 4, 0x0601);
  for (int i = 0; i < componentOffsets.size(); ++i) putU32(data, arrayOffset + 8 + 4 * i, componentOffsets[i]);
  const quint32 tocOffset = quint32(data.size());
  putU32(data, 0, tocOffset);
  putU32(data, tocOffset, 32);           // size
  putU32(data, tocOffset + 4, 0xFFFFFFFE);
  putU32(data, tocOffset + 8, 1);        // identifier
  putU32(data, tocOffset + 12, 0);       // no next table
  putU32(data, tocOffset + 16, 2);       // entries
  putU32(data, tocOffset + 20, 0x1003);  // an unrelated key first
  putU32(data, tocOffset + 24, componentOffsets.value(0));
  putU32(data, tocOffset + 28, 0);
  putU32(data, tocOffset + 32, 0x1004);
  putU32(data, tocOffset + 36, arrayOffset);
  putU32(data, tocOffset + 40, 0);
  b.toc = b.dataArea + tocOffset;
  b.pathEntry = b.toc + 32;
  b.bytes.append(data);
  return b;
}

// A Launchpad database under construction: row 1 is the root; pages, folders and applications
// are added with their parents and orderings.
class LaunchpadDatabase {
 public:
  explicit LaunchpadDatabase(const QString& path) {
    LAUNCHPAD_DATA_CHECK(
        sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK,
        "the database opens");
    exec("CREATE TABLE items (rowid INTEGER PRIMARY KEY ASC, uuid VARCHAR, flags INTEGER, type INTEGER, "
         "parent_id INTEGER NOT NULL, ordering INTEGER);"
         "CREATE TABLE apps (item_id INTEGER PRIMARY KEY, title VARCHAR, bundleid VARCHAR, storeid VARCHAR, "
         "category_id INTEGER, moddate REAL, bookmark BLOB);"
         "CREATE TABLE groups (item_id INTEGER PRIMARY KEY, category_id INTEGER, title VARCHAR);"
         "CREATE TABLE dbinfo (key VARCHAR, value VARCHAR);"
         "INSERT INTO dbinfo VALUES ('ignore_items_update_triggers', '0');"
         "INSERT INTO items (rowid, type, parent_id, ordering) VALUES (1, 1, 0, 0);");
  }
  ~LaunchpadDatabase() { sqlite3_close(db_); }

  int addPage(int ordering, int parent = 1) { return addItem(3, parent, ordering); }

  // A folder on a main page, with one folder page of ordering 0; returns that folder page.
  int addFolder(int page, int ordering, const QString& title, int* folderId = nullptr) {
    const int folder = addItem(2, page, ordering);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db_, "INSERT INTO groups (item_id, title) VALUES (?, ?)", -1, &s, nullptr);
    sqlite3_bind_int(s, 1, folder);
    const QByteArray t = title.toUtf8();
    sqlite3_bind_text(s, 2, t.constData(), int(t.size()), SQLITE_TRANSIENT);
    LAUNCHPAD_DATA_CHECK(sqlite3_step(s) == SQLITE_DONE, "the row is inserted");
    sqlite3_finalize(s);
    if (folderId) *folderId = folder;
    return addItem(3, folder, 0);
  }

  int addApp(int parent, int ordering, const QString& title, const QString& bundleId, const QByteArray& blob) {
    const int item = addItem(4, parent, ordering);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db_, "INSERT INTO apps (item_id, title, bundleid, bookmark) VALUES (?, ?, ?, ?)", -1, &s, nullptr);
    sqlite3_bind_int(s, 1, item);
    const QByteArray t = title.toUtf8();
    const QByteArray b = bundleId.toUtf8();
    sqlite3_bind_text(s, 2, t.constData(), int(t.size()), SQLITE_TRANSIENT);
    if (bundleId.isEmpty()) {
      sqlite3_bind_null(s, 3);
    } else {
      sqlite3_bind_text(s, 3, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    }
    sqlite3_bind_blob(s, 4, blob.constData(), int(blob.size()), SQLITE_TRANSIENT);
    LAUNCHPAD_DATA_CHECK(sqlite3_step(s) == SQLITE_DONE, "the row is inserted");
    sqlite3_finalize(s);
    return item;
  }

  void exec(const char* sql) {
    LAUNCHPAD_DATA_CHECK(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK, sqlite3_errmsg(db_));
  }

 private:
  int addItem(int type, int parent, int ordering) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db_, "INSERT INTO items (type, parent_id, ordering) VALUES (?, ?, ?)", -1, &s, nullptr);
    sqlite3_bind_int(s, 1, type);
    sqlite3_bind_int(s, 2, parent);
    sqlite3_bind_int(s, 3, ordering);
    LAUNCHPAD_DATA_CHECK(sqlite3_step(s) == SQLITE_DONE, "the row is inserted");
    sqlite3_finalize(s);
    return int(sqlite3_last_insert_rowid(db_));
  }

  sqlite3* db_ = nullptr;
};

}  // namespace launchpad_test
