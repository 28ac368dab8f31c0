/*
 * Converts property lists, XML or binary, to and from `QVariant` trees, in memory or in files.
 * Reading picks the format from the bytes, screens a binary list for keys the library cannot take,
 * lets the library build its node tree and copies that into variants. Writing builds a node tree
 * from the variant, serializes it and passes the bytes to the atomic file writer. The node trees
 * live for the length of one call; what callers get owns its own data.
 */
#include "kit/property_list.h"

#include "kit/atomic_file.h"

#include <plist/plist.h>

#include <QDateTime>
#include <QFile>
#include <QStringList>
#include <QTimeZone>
#include <cmath>
#include <memory>

namespace kit {
namespace {

// Frees a root together with its children, so a child already attached to a parent must not get a
// guard of its own.
struct PlistDeleter {
  void operator()(plist_t p) const {
    if (p) plist_free(p);
  }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

// Big-endian unsigned integer of `size` bytes at `at`, when it lies inside the data.
std::optional<quint64> readBigEndian(const QByteArray& bytes, qsizetype at, int size) {
  // The size is subtracted from the length, not added to `at`, so a huge `at` cannot overflow the
  // test. Data shorter than `size` makes the right side negative and is refused too.
  if (at < 0 || size < 1 || size > 8 || at > bytes.size() - size) return std::nullopt;
  quint64 value = 0;
  // The first byte ends up highest: 0x01 0x02 gives 1 * 256 + 2 = 258.
  for (int i = 0; i < size; ++i) value = (value << 8) | quint8(bytes[at + i]);
  return value;
}

// The element count of the object whose marker is at `at`, and where its content starts.
std::optional<std::pair<quint64, qsizetype>> objectCount(const QByteArray& bytes, qsizetype at) {
  const auto marker = readBigEndian(bytes, at, 1);
  if (!marker) return std::nullopt;
  // A small count sits in the marker's low four bits: 0xD3 is a dictionary of 3 entries whose
  // content starts at the next byte.
  if ((*marker & 0x0F) != 0x0F) return std::pair{*marker & 0x0F, at + 1};
  const auto intMarker = readBigEndian(bytes, at + 1, 1);
  if (!intMarker || (*intMarker & 0xF0) != 0x10 || (*intMarker & 0x0F) > 3) return std::nullopt;
  // With all four low bits set, an integer object holds the count. In 0xDF 0x11 0x01 0x00 the low
  // bits of 0x11 give 1 << 1 = 2 bytes, so the count is 256 and the content starts 4 bytes after
  // the marker.
  const int size = 1 << (*intMarker & 0x0F);
  const auto count = readBigEndian(bytes, at + 2, size);
  if (!count) return std::nullopt;
  return std::pair{*count, at + 2 + size};
}

// Whether a dictionary key of this binary property list holds a NUL character. The library's
// key getters stop the program on such a key, so such a list is refused before it is read.
// Anything this walk cannot follow is left to the library's own checks.
bool binaryKeyHoldsNul(const QByteArray& bytes) {
  constexpr qsizetype trailerSize = 32;
  if (bytes.size() < 8 + trailerSize) return false;
  // The last 32 bytes describe the rest: the width of an offset, the width of an object reference,
  // the number of objects and where the offset table starts.
  const qsizetype trailer = bytes.size() - trailerSize;
  const auto offsetSize = readBigEndian(bytes, trailer + 6, 1);
  const auto refSize = readBigEndian(bytes, trailer + 7, 1);
  const auto objects = readBigEndian(bytes, trailer + 8, 8);
  const auto tableAt = readBigEndian(bytes, trailer + 24, 8);
  // Bounding the object count by the data's size over the offset width ends the loop below in
  // reasonable time for a made-up count, and keeps `index * *offsetSize` from overflowing.
  if (!offsetSize || !refSize || !objects || !tableAt || *offsetSize < 1 || *offsetSize > 8 || *refSize < 1 ||
      *refSize > 8 || *tableAt >= quint64(bytes.size()) || *objects > quint64(bytes.size()) / *offsetSize) {
    return false;
  }
  const auto objectAt = [&](quint64 index) -> std::optional<qsizetype> {
    if (index >= *objects) return std::nullopt;
    // Objects are named by index; the table turns an index into a byte position. With 2-byte
    // offsets and the table at 100, object 3 has its position at byte 106.
    const auto offset = readBigEndian(bytes, qsizetype(*tableAt + index * *offsetSize), int(*offsetSize));
    if (!offset || *offset >= quint64(bytes.size())) return std::nullopt;
    return qsizetype(*offset);
  };
  const auto stringHoldsNul = [&](qsizetype at) {
    const auto marker = readBigEndian(bytes, at, 1);
    const auto counted = objectCount(bytes, at);
    if (!marker || !counted) return false;
    const auto [length, from] = *counted;
    // Bytes per character: 1 for a 0x5_ marker, 2 for 0x6_, and 0 for an object that is not a
    // string.
    const int unit = (*marker & 0xF0) == 0x50 ? 1 : (*marker & 0xF0) == 0x60 ? 2 : 0;
    if (unit == 0 || length > quint64(bytes.size() - from) / unit) return false;
    for (qsizetype i = 0; i < qsizetype(length); ++i) {
      // A two-byte character is NUL when both halves are zero: "A", stored as 0x00 0x41, is not.
      if (bytes[from + i * unit] == '\0' && (unit == 1 || bytes[from + i * unit + 1] == '\0')) return true;
    }
    return false;
  };
  for (quint64 index = 0; index < *objects; ++index) {
    const auto at = objectAt(index);
    const auto marker = at ? readBigEndian(bytes, *at, 1) : std::nullopt;
    if (!marker || (*marker & 0xF0) != 0xD0) continue;
    const auto counted = objectCount(bytes, *at);
    // A count larger than the data could hold is skipped, which also keeps `k * *refSize` from
    // overflowing.
    if (!counted || counted->first > quint64(bytes.size()) / *refSize) continue;
    // The first `count` references are the keys; those of the values come after them and are not
    // looked at.
    for (quint64 k = 0; k < counted->first; ++k) {
      const auto ref = readBigEndian(bytes, qsizetype(counted->second + k * *refSize), int(*refSize));
      const auto keyAt = ref ? objectAt(*ref) : std::nullopt;
      if (keyAt && stringHoldsNul(*keyAt)) return true;
    }
  }
  return false;
}

// Copies a node and what lies under it, by recursion, so the result stays valid after the tree is
// freed. The node remains the caller's. A type without a case becomes an invalid variant.
QVariant toVariant(plist_t node) {
  switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
      uint8_t v = 0;
      plist_get_bool_val(node, &v);
      return QVariant(v != 0);
    }
    case PLIST_UINT: {
      uint64_t v = 0;
      plist_get_uint_val(node, &v);
      return QVariant(static_cast<qint64>(v));
    }
    case PLIST_REAL: {
      double v = 0;
      plist_get_real_val(node, &v);
      return QVariant(v);
    }
    case PLIST_STRING: {
      // By pointer and length: the copying getter stops the program on a string that holds a
      // NUL, which a binary property list can.
      uint64_t length = 0;
      const char* s = plist_get_string_ptr(node, &length);
      return QVariant(QString::fromUtf8(s ? s : "", s ? static_cast<qsizetype>(length) : 0));
    }
    case PLIST_DATA: {
      char* d = nullptr;
      uint64_t len = 0;
      plist_get_data_val(node, &d, &len);
      // The getter allocates the buffer, so the bytes are copied before it is freed.
      QByteArray out(d ? d : "", static_cast<qsizetype>(len));
      free(d);
      return QVariant(out);
    }
    case PLIST_DATE: {
      int32_t sec = 0, usec = 0;
      plist_get_date_val(node, &sec, &usec);
      // The library counts from the property list reference date, and the offset moves that to the
      // Unix epoch. Microseconds are cut to milliseconds: 250999 adds 250.
      const qint64 ms = (static_cast<qint64>(sec) + kReferenceDateOffset) * 1000 + usec / 1000;
      return QVariant(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC));
    }
    case PLIST_ARRAY: {
      QVariantList list;
      const uint32_t n = plist_array_get_size(node);
      list.reserve(n);
      for (uint32_t i = 0; i < n; ++i) list.append(toVariant(plist_array_get_item(node, i)));
      return QVariant(list);
    }
    case PLIST_DICT: {
      QVariantMap map;
      plist_dict_iter it = nullptr;
      plist_dict_new_iter(node, &it);
      for (;;) {
        char* key = nullptr;
        plist_t val = nullptr;
        plist_dict_next_item(node, it, &key, &val);
        // A null value marks the end of the iteration. The key is a copy to be freed here, while
        // the value still belongs to the dictionary.
        if (!val) {
          free(key);
          break;
        }
        // The map sorts by key, so the order of the entries in the file is not kept.
        map.insert(QString::fromUtf8(key), toVariant(val));
        free(key);
      }
      free(it);
      return QVariant(map);
    }
    case PLIST_UID: {
      uint64_t v = 0;
      plist_get_uid_val(node, &v);
      return QVariant(static_cast<qint64>(v));
    }
    default:
      return QVariant();
  }
}

// Builds a new node tree that the caller must free or attach to a parent. Null means the type has
// no property list form; containers leave such entries out.
plist_t fromVariant(const QVariant& v) {
  switch (v.metaType().id()) {
    case QMetaType::Bool:
      return plist_new_bool(v.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
      // The cast keeps the 64 bits, and `toVariant` casts them back: -1 becomes the largest
      // unsigned value and is read from the node as -1 again.
      return plist_new_uint(static_cast<uint64_t>(v.toLongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
      return plist_new_real(v.toDouble());
    case QMetaType::QString:
      return plist_new_string(v.toString().toUtf8().constData());
    case QMetaType::QByteArray: {
      const QByteArray b = v.toByteArray();
      return plist_new_data(b.constData(), static_cast<uint64_t>(b.size()));
    }
    case QMetaType::QDateTime: {
      const qint64 ms = v.toDateTime().toMSecsSinceEpoch() - kReferenceDateOffset * 1000;
      // Rounded down, not towards zero, so that the microseconds are never negative before the
      // reference date: -1500 ms gives -2 s and 500000 µs.
      const qint64 sec = static_cast<qint64>(std::floor(ms / 1000.0));
      const qint64 usec = (ms - sec * 1000) * 1000;
      return plist_new_date(static_cast<int32_t>(sec), static_cast<int32_t>(usec));
    }
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
      plist_t arr = plist_new_array();
      for (const QVariant& item : v.toList()) {
        // The array takes ownership of the child. An item that has no form is skipped, and the
        // items after it move up one place.
        if (plist_t child = fromVariant(item)) plist_array_append_item(arr, child);
      }
      return arr;
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
      plist_t dict = plist_new_dict();
      // A hash goes through a map as well, so its keys are handed over in sorted order.
      const QVariantMap map = v.toMap();
      for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (plist_t child = fromVariant(it.value())) plist_dict_set_item(dict, it.key().toUtf8().constData(), child);
      }
      return dict;
    }
    default:
      return nullptr;
  }
}

}  // namespace

std::optional<QVariant> parsePropertyList(const QByteArray& bytes, QString* error) {
  if (bytes.isEmpty()) {
    if (error) *error = QStringLiteral("empty file");
    return std::nullopt;
  }
  plist_t root = nullptr;
  if (plist_is_binary(bytes.constData(), static_cast<uint32_t>(bytes.size()))) {
    if (binaryKeyHoldsNul(bytes)) {
      if (error) *error = QStringLiteral("a dictionary key holds a NUL character");
      return std::nullopt;
    }
    plist_from_bin(bytes.constData(), static_cast<uint32_t>(bytes.size()), &root);
  } else {
    // The XML reader stops at the first zero byte; make sure there is one after the text.
    QByteArray text = bytes;
    // Appended to a copy; the length passed on leaves the added byte out.
    text.append('\0');
    plist_from_xml(text.constData(), static_cast<uint32_t>(bytes.size()), &root);
  }
  // Takes the tree before anything can return, and frees it once `toVariant` has copied what it
  // needs.
  PlistPtr guard(root);
  if (!root) {
    if (error) *error = QStringLiteral("not a property list");
    return std::nullopt;
  }
  return toVariant(root);
}

QByteArray serializePropertyList(const QVariant& root, PropertyListFormat format) {
  PlistPtr node(fromVariant(root));
  // A root without a property list form, such as an invalid variant, is written as an empty
  // dictionary.
  if (!node) node.reset(plist_new_dict());
  char* out = nullptr;
  uint32_t len = 0;
  QByteArray bytes;
  if (format == PropertyListFormat::Binary) {
    plist_to_bin(node.get(), &out, &len);
    bytes = QByteArray(out, static_cast<qsizetype>(len));
    // The buffer is the library's, so its own function frees it, after the bytes have been copied.
    plist_to_bin_free(out);
  } else {
    plist_to_xml(node.get(), &out, &len);
    bytes = QByteArray(out, static_cast<qsizetype>(len));
    plist_to_xml_free(out);
  }
  return bytes;
}

// An open failure reports the file's error text; an empty or malformed file reports the parser's.
std::optional<QVariant> readPropertyListFile(const QString& path, QString* error) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    if (error) *error = f.errorString();
    return std::nullopt;
  }
  return parsePropertyList(f.readAll(), error);
}

bool writePropertyListFile(const QString& path, const QVariant& root, PropertyListFormat format, QString* error) {
  // The list is serialized in full before the writer is called. A returned text means failure; on
  // success `error` is left as it was.
  const std::optional<QString> failed = writeFileAtomically(path, serializePropertyList(root, format));
  if (failed && error) *error = *failed;
  return !failed;
}

}  // namespace kit
