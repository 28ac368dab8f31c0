/*
 * Reads an application's path out of bookmark bytes, first by walking the tables of contents and,
 * where that yields nothing, by searching the bytes as text. The header's offsets count from the
 * start of the blob, while those in tables and items count from the data area behind it, so one
 * reader is made with base 0 and a second with the header size as its base. A table entry leads to
 * an array item, whose elements lead to the string items that are joined into the path. A failed
 * read travels up as an empty optional.
 */
#include "backup/bookmark_data.h"

#include <QSet>
#include <QStringDecoder>
#include <QStringList>
#include <QtEndian>

namespace {

constexpr quint32 kTocMagic = 0xFFFFFFFEu;
constexpr quint32 kPathComponentsKey = 0x1004;
constexpr quint32 kStringType = 0x0101;
constexpr quint32 kArrayType = 0x0601;
constexpr int kMaxTables = 64;

// A bookmark blob with its data area; every read is checked against the blob's end.
class BookmarkReader {
 public:
  BookmarkReader(const QByteArray& data, qint64 base) : data_(data), base_(base) {}

  std::optional<quint32> at(qint64 offset) const {
    // With 16 bytes the last readable offset is 12. Under 4 bytes the limit turns negative, so no
    // offset passes.
    if (offset < 0 || offset > qint64(data_.size()) - 4) return std::nullopt;
    return qFromLittleEndian<quint32>(data_.constData() + offset);
  }
  std::optional<quint32> inData(qint64 offset) const { return at(base_ + offset); }

  // An item's type and the position and length of its bytes.
  struct Item {
    quint32 type;
    qint64 start;
    qint64 length;
  };
  std::optional<Item> item(quint32 offset) const {
    const qint64 start = base_ + qint64(offset);
    const auto length = at(start);
    const auto type = at(start + 4);
    if (!length || !type) return std::nullopt;
    // Both words before were readable, so the space left after the 8-byte head cannot be negative.
    // Comparing in 64 bits keeps a length near the 32-bit maximum from wrapping.
    if (qint64(*length) > qint64(data_.size()) - (start + 8)) return std::nullopt;
    return Item{*type, start + 8, qint64(*length)};
  }

  std::optional<QString> string(quint32 offset) const {
    const auto it = item(offset);
    if (!it || it->type != kStringType) return std::nullopt;
    // Stateless makes a UTF-8 sequence cut off at the end an error instead of a wait for more
    // bytes. Decoding happens on conversion to QString, so hasError() must be asked after that.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(QByteArrayView(data_.constData() + it->start, it->length));
    if (decoder.hasError()) return std::nullopt;
    return text;
  }

  std::optional<QString> pathFromComponents(quint32 offset) const {
    const auto it = item(offset);
    // The array holds 4-byte offsets: 12 bytes are three components, such as "Applications",
    // "Utilities" and "A.app", giving "/Applications/Utilities/A.app".
    if (!it || it->type != kArrayType || it->length % 4 != 0 || it->length == 0) return std::nullopt;
    QStringList components;
    for (qint64 i = 0; i < it->length / 4; ++i) {
      const auto element = at(it->start + 4 * i);
      if (!element) return std::nullopt;
      const auto component = string(*element);
      // A slash inside a component would add a level to the path, and an empty one would double a
      // separator.
      if (!component || component->isEmpty() || component->contains(QLatin1Char('/'))) return std::nullopt;
      components << *component;
    }
    return QLatin1Char('/') + components.join(QLatin1Char('/'));
  }

 private:
  // Held by reference, so the byte array must outlive the reader.
  const QByteArray& data_;
  qint64 base_;
};

bool isPathCharacter(QChar c) { return c.isPrint(); }

}  // namespace

std::optional<QString> bookmarkPath(const QByteArray& data) {
  if (data.size() < 16 || !data.startsWith("book")) return std::nullopt;
  const BookmarkReader header(data, 0);
  const auto headerSize = header.at(12);
  if (!headerSize || qint64(*headerSize) < 16 || qint64(*headerSize) >= data.size()) return std::nullopt;
  const BookmarkReader reader(data, *headerSize);

  // The data area's first word is the offset of the first table; a zero offset ends the chain.
  auto tocOffset = reader.inData(0);
  QSet<quint32> visited;
  // The visited set stops a chain that loops back, and the cap bounds a long one.
  while (tocOffset && *tocOffset != 0 && !visited.contains(*tocOffset) && visited.size() < kMaxTables) {
    visited.insert(*tocOffset);
    const qint64 toc = qint64(*tocOffset);
    const auto magic = reader.inData(toc + 4);
    const auto next = reader.inData(toc + 12);
    const auto count = reader.inData(toc + 16);
    if (!magic || *magic != kTocMagic || !next || !count) return std::nullopt;
    // Checks the last word of the last entry up front, so an inflated count fails before the loop
    // starts. With two entries that is the word at toc + 40.
    if (!reader.inData(toc + 20 + qint64(*count) * 12 - 4) && *count > 0) return std::nullopt;
    for (quint32 i = 0; i < *count; ++i) {
      const qint64 entry = toc + 20 + qint64(i) * 12;
      const auto key = reader.inData(entry);
      const auto offset = reader.inData(entry + 4);
      if (!key || !offset) return std::nullopt;
      // The first entry with this key decides: if its components are unreadable, later tables are
      // not tried.
      if (*key == kPathComponentsKey) return reader.pathFromComponents(*offset);
    }
    tocOffset = next;
  }
  return std::nullopt;
}

std::optional<QString> scannedApplicationPath(const QByteArray& data) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = decoder(data);
  if (decoder.hasError()) return std::nullopt;
  static const QStringList prefixes{QStringLiteral("/Applications/"), QStringLiteral("/System/Applications/"),
                                    QStringLiteral("/Users/"), QStringLiteral(".app")};
  // Only the first occurrence of each prefix is tried; a rejected candidate moves on to the next
  // prefix.
  for (const QString& prefix : prefixes) {
    const qsizetype found = text.indexOf(prefix);
    if (found < 0) continue;
    // The path is the run of printable text around the occurrence, from its first "/": so
    // "/Applications/" inside "/System/Applications/..." yields the whole path.
    qsizetype runStart = found;
    while (runStart > 0 && isPathCharacter(text[runStart - 1])) --runStart;
    qsizetype start = text.indexOf(QLatin1Char('/'), runStart);
    if (start < 0 || start > found) start = found;
    // The path ends at the first ".app" after its start, so "/Applications/A.app/Contents" gives
    // "/Applications/A.app".
    const qsizetype end = text.indexOf(QStringLiteral(".app"), start);
    if (end < 0) continue;
    const QString candidate = text.mid(start, end + 4 - start);
    const bool printable = std::all_of(candidate.cbegin(), candidate.cend(), isPathCharacter);
    if (printable && candidate.startsWith(QLatin1Char('/')) && candidate.endsWith(QStringLiteral(".app"))) {
      return candidate;
    }
  }
  return std::nullopt;
}

std::optional<QString> applicationPathFromBookmark(const QByteArray& data) {
  if (data.isEmpty()) return std::nullopt;
  if (auto path = bookmarkPath(data)) return path;
  return scannedApplicationPath(data);
}
