/*
 * Parses desktop entry text into byte positions and answers lookups from them. read() loads a file
 * and hands its bytes to parse(), which checks the lines of all groups but records the pairs of
 * the main group alone. The typed getters then find the raw bytes through value() and decode them
 * at that moment, so a badly encoded value spoils its own lookup and not the whole file. The
 * language list is worked out separately, from the environment and the alias table, and the caller
 * passes it to localeString(). That alias table is the one state shared between calls.
 */
#include "kit/desktop_entry_file.h"

#include <QChar>
#include <QFile>
#include <QtGlobal>
#include <cerrno>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kit {
namespace {

constexpr QByteArrayView kMainGroup = "Desktop Entry";

// The whitespace the format trims: GLib's, which unlike the C library's leaves out '\v'.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

QByteArrayView chopSpaces(QByteArrayView text) {
  while (!text.isEmpty() && isSpace(text.back())) text.chop(1);
  return text;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool isUtf8(QByteArrayView text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    const unsigned char c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    int more = 0;
    // Bounds for the second byte, narrowed below for the leads where the full range would let bad
    // forms in: E0 80 is overlong, ED A0 starts a surrogate and F4 90 lies past U+10FFFF.
    unsigned char low = 0x80;
    unsigned char high = 0xbf;
    // C0 and C1 are left out because they could encode nothing but ASCII, in overlong form.
    if (c >= 0xc2 && c <= 0xdf) {
      more = 1;
    } else if (c >= 0xe0 && c <= 0xef) {
      more = 2;
      if (c == 0xe0) low = 0xa0;
      if (c == 0xed) high = 0x9f;
    } else if (c >= 0xf0 && c <= 0xf4) {
      more = 3;
      if (c == 0xf0) low = 0x90;
      if (c == 0xf4) high = 0x8f;
    } else {
      return false;
    }
    // The sequence takes more + 1 bytes; this check must come before p[1] is read, or a text cut
    // off in mid-character would be read past its end.
    if (end - p <= more) return false;
    if (p[1] < low || p[1] > high) return false;
    for (int i = 2; i <= more; ++i) {
      if ((p[i] & 0xc0) != 0x80) return false;
    }
    p += more + 1;
  }
  return true;
}

// The code point a valid UTF-8 sequence at the start of `text` encodes, and its length; nothing
// when the bytes there are not one.
std::optional<std::pair<char32_t, int>> firstCodePoint(QByteArrayView text) {
  if (text.isEmpty()) return std::nullopt;
  const auto c = static_cast<unsigned char>(text[0]);
  // The lead byte gives the length, with 0 for a byte that cannot start a character. isUtf8 then
  // judges exactly that many bytes, so what follows them has no influence.
  const int length = c < 0x80 ? 1 : c < 0xc2 ? 0 : c < 0xe0 ? 2 : c < 0xf0 ? 3 : c < 0xf5 ? 4 : 0;
  if (length == 0 || length > text.size() || !isUtf8(text.first(length))) return std::nullopt;
  // The shift leaves the lead's payload bits: 0x1f for two bytes, 0x0f for three, 0x07 for four.
  // C3 A9 gives 3, then (3 << 6) | 0x29 = 233, which is U+00E9.
  char32_t point = length == 1 ? c : c & (0x7f >> length);
  for (int i = 1; i < length; ++i) point = (point << 6) | (static_cast<unsigned char>(text[i]) & 0x3f);
  return std::pair{point, length};
}

// A key: no '[' or ']' (other than one locale in brackets at its end, of letters, digits and
// "-_.@"), not empty, and no space at its ends.
bool isKeyName(QByteArrayView key) {
  qsizetype q = 0;
  while (q < key.size() && key[q] != '[' && key[q] != ']') ++q;
  // q now stands at the first bracket or at the end, so key[q - 1] is the last character of the
  // bare name: "Name [de]" is refused for its inner space.
  if (q == 0 || key[0] == ' ' || key[q - 1] == ' ') return false;
  if (q == key.size()) return true;
  if (key[q] != '[') return false;
  ++q;
  while (q < key.size()) {
    const char c = key[q];
    if (c == '-' || c == '_' || c == '.' || c == '@' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
        (c >= '0' && c <= '9')) {
      ++q;
    } else {
      // Letters and digits outside ASCII are accepted as well, whatever their script; a ']' ends
      // the loop here, since it is neither.
      const auto point = firstCodePoint(key.sliced(q));
      if (!point || !QChar::isLetterOrNumber(point->first)) break;
      q += point->second;
    }
    // Stray continuation bytes after a character that counts are passed over with it, as GLib
    // steps from one character to the next.
    while (q < key.size() && (static_cast<unsigned char>(key[q]) & 0xc0) == 0x80) ++q;
  }
  // The closing bracket must be the very last byte. "Name[de]" stops at q = 7 of 8 and passes,
  // "Name[de]x" does not; empty brackets pass too.
  return q == key.size() - 1 && key[q] == ']';
}

// A group name: not empty, no brackets and no control characters.
bool isGroupName(QByteArrayView name) {
  if (name.isEmpty()) return false;
  for (const char c : name) {
    // The cast matters where char is signed: bytes from 0x80 up would be negative there and count
    // as control characters, refusing every non-ASCII name.
    if (c == '[' || c == ']' || (static_cast<unsigned char>(c) < 0x20) || c == 0x7f) return false;
  }
  return true;
}

// The escapes of a value replaced. In a list (`items` given) "\;" is a ';' of an item and a bare
// ';' ends one; there an escape that is not known, or a backslash at the end, makes the value
// invalid. A plain string keeps such an escape as written and drops the final backslash.
std::optional<QByteArray> unescaped(QByteArrayView value, QList<QByteArray>* items) {
  QByteArray out;
  out.reserve(value.size());
  // An offset into `out`, not into `value`: escapes shrink the text and separators are not copied,
  // so the two positions drift apart.
  qsizetype itemStart = 0;
  for (qsizetype i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (c == '\\') {
      if (i + 1 == value.size()) {
        if (items) return std::nullopt;
        break;
      }
      const char next = value[++i];
      switch (next) {
        case 's': out += ' '; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case '\\': out += '\\'; break;
        default:
          if (items && next == ';') {
            out += ';';
          } else {
            if (items) return std::nullopt;
            out += '\\';
            out += next;
          }
      }
      continue;
    }
    // An escaped ';' was consumed above, so this one is a separator. "a;;b" gives "a", an empty
    // item and "b".
    if (items && c == ';') {
      items->append(out.sliced(itemStart));
      itemStart = out.size();
      continue;
    }
    out += c;
  }
  // Text after the last ';' is an item if there is any, so "a;b" and "a;b;" both give two items.
  if (items && itemStart < out.size()) items->append(out.sliced(itemStart));
  return out;
}

// The alias file is read once per process, and call_once makes concurrent first callers wait until
// the table is filled. Afterwards it is only read, so no lock is needed; a file that cannot be
// opened leaves it empty.
std::once_flag gAliasesOnce;
QHash<QByteArray, QByteArray> gAliases;

const QHash<QByteArray, QByteArray>& systemLocaleAliases() {
  std::call_once(gAliasesOnce, [] {
    QFile file(QStringLiteral("/usr/share/locale/locale.alias"));
    if (file.open(QIODevice::ReadOnly)) gAliases = localeAliases(file.readAll());
  });
  return gAliases;
}

// A locale's variants, the whole name first: lang_COUNTRY.CODESET@MODIFIER, lang_COUNTRY@MODIFIER,
// lang.CODESET@MODIFIER, lang@MODIFIER, lang_COUNTRY.CODESET, lang_COUNTRY, lang.CODESET, lang
// (those of its parts that it has).
void appendVariants(QList<QByteArray>& out, const QByteArray& locale) {
  const qsizetype underscore = locale.indexOf('_');
  // Each separator is searched for from the one before it, so the parts come out in the order
  // territory, codeset, modifier. A missing part gets the start of the next one and is therefore
  // empty.
  const qsizetype dot = locale.indexOf('.', underscore < 0 ? 0 : underscore);
  const qsizetype at = locale.indexOf('@', dot >= 0 ? dot : underscore >= 0 ? underscore : 0);
  const qsizetype modifierAt = at >= 0 ? at : locale.size();
  const qsizetype codesetAt = dot >= 0 ? dot : modifierAt;
  const qsizetype territoryAt = underscore >= 0 ? underscore : codesetAt;
  const QByteArray language = locale.left(territoryAt);
  const QByteArray territory = locale.mid(territoryAt, codesetAt - territoryAt);
  const QByteArray codeset = locale.mid(codesetAt, modifierAt - codesetAt);
  const QByteArray modifier = locale.mid(modifierAt);
  // The bit weights set the order of preference: counting down drops the codeset first, then the
  // territory, and the modifier last. "de_DE.UTF-8" has mask 3 and gives "de_DE.UTF-8", "de_DE",
  // "de.UTF-8" and "de".
  constexpr unsigned kCodeset = 1, kTerritory = 2, kModifier = 4;
  const unsigned mask = (dot >= 0 ? kCodeset : 0) | (underscore >= 0 ? kTerritory : 0) | (at >= 0 ? kModifier : 0);
  for (unsigned j = 0; j <= mask; ++j) {
    const unsigned i = mask - j;
    // Skips combinations with a part the name lacks, which would repeat a variant: with codeset
    // and modifier alone the mask is 5, and 3 and 2 are passed over.
    if ((i & ~mask) != 0) continue;
    out << language + ((i & kTerritory) ? territory : QByteArray()) + ((i & kCodeset) ? codeset : QByteArray()) +
               ((i & kModifier) ? modifier : QByteArray());
  }
}

}  // namespace

QHash<QByteArray, QByteArray> localeAliases(const QByteArray& text) {
  QHash<QByteArray, QByteArray> out;
  for (const QByteArray& raw : text.split('\n')) {
    const QByteArray line = raw.trimmed();
    if (line.isEmpty() || line.startsWith('#')) continue;
    // The name ends at a blank or a colon, so "german de_DE" and "german: de_DE" both map "german"
    // to "de_DE".
    qsizetype end = 0;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != ':') ++end;
    if (end == line.size()) continue;
    qsizetype start = end + 1;
    while (start < line.size() && (line[start] == ' ' || line[start] == '\t')) ++start;
    qsizetype stop = start;
    while (stop < line.size() && line[stop] != ' ' && line[stop] != '\t') ++stop;
    if (stop == start) continue;
    const QByteArray name = line.left(end);
    if (!out.contains(name)) out.insert(name, line.mid(start, stop - start));
  }
  return out;
}

QList<QByteArray> desktopEntryLanguages(const QByteArray& value, const QHash<QByteArray, QByteArray>& aliases) {
  QList<QByteArray> out;
  for (QByteArray name : value.split(':')) {
    // An alias may name another alias; a loop ends after a few rounds.
    for (int round = 0; round <= 30; ++round) {
      const auto it = aliases.constFind(name);
      if (it == aliases.constEnd() || *it == name) break;
      name = *it;
    }
    appendVariants(out, name);
  }
  // Appended even when the value was "C" already; the duplicate merely repeats a lookup.
  out << QByteArrayLiteral("C");
  return out;
}

QList<QByteArray> desktopEntryLanguages() {
  QByteArray value;
  for (const char* variable : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
    // A variable set to an empty string counts as unset, and the search moves on to the next.
    value = qgetenv(variable);
    if (!value.isEmpty()) break;
  }
  if (value.isEmpty()) value = QByteArrayLiteral("C");
  return desktopEntryLanguages(value, systemLocaleAliases());
}

std::optional<DesktopEntryGroup> DesktopEntryGroup::parse(QByteArray contents, QString* why) {
  DesktopEntryGroup group;
  group.contents_ = std::move(contents);
  // A view into the group's own copy, so contents_ must not change while the loop runs. The pairs
  // store offsets rather than views, which stay right when the group is moved or copied.
  const QByteArrayView data(group.contents_);
  const auto fail = [&](int line, const QString& what) {
    *why = QStringLiteral("does not parse (line %1: %2)").arg(line).arg(what);
    return std::nullopt;
  };
  enum class In { Nothing, Main, Other } in = In::Nothing;
  // Kept apart from the main group because the Encoding check belongs to whichever group comes
  // first. It stays null until a header is accepted, and accepted names are never empty.
  QByteArray firstGroup;
  bool inFirstGroup = false;
  bool hasMain = false;
  int number = 0;
  for (qsizetype at = 0; at < data.size();) {
    ++number;
    qsizetype end = data.indexOf('\n', at);
    const qsizetype next = end < 0 ? data.size() : end + 1;
    if (end < 0) end = data.size();
    else if (end > at && data[end - 1] == '\r') --end;  // only before a line break
    const qsizetype lineAt = at;
    at = next;
    // The line as written; a NUL byte ends it for most purposes.
    QByteArrayView whole = data.sliced(lineAt, end - lineAt);
    qsizetype lead = 0;
    while (lead < whole.size() && isSpace(whole[lead])) ++lead;
    whole = whole.sliced(lead);
    const qsizetype nul = whole.indexOf('\0');
    const QByteArrayView line = nul < 0 ? whole : whole.first(nul);

    if (line.isEmpty() || line[0] == '#') continue;
    if (line[0] == '[') {
      // Blanks may follow the ']' (and UTF-8 continuation bytes, which GLib steps over).
      const qsizetype close = line.indexOf(']');
      qsizetype after = close + 1;
      while (close > 0 && after < line.size() &&
             (line[after] == ' ' || line[after] == '\t' || (static_cast<unsigned char>(line[after]) & 0xc0) == 0x80)) {
        ++after;
      }
      // A '[' line that does not close like this falls through to the pair checks and fails there:
      // it lacks a '=', comes before any group, or has a key that starts with a bracket.
      if (close > 0 && after == line.size()) {
        // The name reaches to the last ']' of the whole line, and no further than a NUL.
        QByteArrayView name = whole.sliced(1, whole.lastIndexOf(']') - 1);
        if (const qsizetype cut = name.indexOf('\0'); cut >= 0) name = name.first(cut);
        if (!isGroupName(name)) return fail(number, QStringLiteral("invalid group name"));
        if (firstGroup.isNull()) firstGroup = name.toByteArray();
        inFirstGroup = name == firstGroup;
        in = name == kMainGroup ? In::Main : In::Other;
        hasMain = hasMain || in == In::Main;
        continue;
      }
    }
    const qsizetype equals = line.indexOf('=');
    // Zero is refused too, as a line that starts with '=' has no key.
    if (equals <= 0) return fail(number, QStringLiteral("not a key-value pair, group, or comment"));
    if (in == In::Nothing) return fail(number, QStringLiteral("a key before the first group"));
    const QByteArrayView key = chopSpaces(line.first(equals));
    if (!isKeyName(key)) return fail(number, QStringLiteral("invalid key name"));
    qsizetype valueAt = equals + 1;
    while (valueAt < line.size() && isSpace(line[valueAt])) ++valueAt;
    // Compares `whole`, not `line`, so bytes after a NUL count, as do trailing blanks: "UTF-8 " is
    // refused.
    if (inFirstGroup && key == "Encoding" && whole.sliced(valueAt).compare("UTF-8", Qt::CaseInsensitive) != 0) {
      return fail(number, QStringLiteral("an encoding other than UTF-8"));
    }
    if (in == In::Main) {
      // Leading blanks are already cut from `whole`, so its offset in the contents is also where
      // the key starts. Trailing blanks of the value are kept.
      const qsizetype base = whole.data() - data.data();
      group.pairs_.push_back(Pair{base, key.size(), base + valueAt, line.size() - valueAt});
    }
  }
  if (!hasMain) {
    *why = QStringLiteral("has no [Desktop Entry] group");
    return std::nullopt;
  }
  return group;
}

std::optional<DesktopEntryGroup> DesktopEntryGroup::read(const QString& path, QString* why) {
  const QByteArray encoded = QFile::encodeName(path);
  const int fd = ::open(encoded.constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *why = QStringLiteral("cannot be opened (%1)").arg(QString::fromLocal8Bit(std::strerror(errno)));
    return std::nullopt;
  }
  struct Close {
    int fd;
    ~Close() { ::close(fd); }
  } closing{fd};
  struct stat status {};
  // Asks the open descriptor rather than the path, so the file checked is the one that gets read,
  // even if the path is replaced meanwhile.
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    *why = QStringLiteral("is not a regular file");
    return std::nullopt;
  }
  QByteArray contents;
  contents.resize(qsizetype(status.st_size));
  qsizetype filled = 0;
  // The size from fstat is just a first guess; the end is reached when read() returns 0. A
  // 100-byte file fills the buffer, which grows to 4196 so that the next read has room: a request
  // for 0 bytes would look like the end of a file that has more.
  for (;;) {
    if (filled == contents.size()) contents.resize(filled + 4096);  // the file grew meanwhile
    const ssize_t got = ::read(fd, contents.data() + filled, size_t(contents.size() - filled));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      *why = QStringLiteral("cannot be read (%1)").arg(QString::fromLocal8Bit(std::strerror(errno)));
      return std::nullopt;
    }
    if (got == 0) break;
    filled += got;
  }
  // Cuts off the unfilled rest of the buffer, which would otherwise be parsed as text.
  contents.truncate(filled);
  return parse(std::move(contents), why);
}

std::optional<QByteArrayView> DesktopEntryGroup::value(QByteArrayView key,
                                                      std::optional<QByteArrayView> language) const {
  const QByteArrayView data(contents_);
  // The two extra bytes are the brackets: "Name" with "de" needs a key of 8 bytes. The exact size
  // keeps a plain lookup of "Name" from matching "Name[de]" and keeps the indexing below within
  // bounds.
  const qsizetype size = language ? key.size() + language->size() + 2 : key.size();
  // Searched from the back, as parse() records repeated keys one after another and the last one
  // counts.
  for (auto it = pairs_.rbegin(); it != pairs_.rend(); ++it) {
    if (it->keySize != size) continue;
    const QByteArrayView name = data.sliced(it->keyAt, it->keySize);
    if (!name.startsWith(key)) continue;
    if (language && (name[key.size()] != '[' || name.back() != ']' ||
                     name.sliced(key.size() + 1, language->size()) != *language)) {
      continue;
    }
    // The view points into contents_, so it must not outlive this object.
    return data.sliced(it->valueAt, it->valueSize);
  }
  return std::nullopt;
}

std::optional<QString> DesktopEntryGroup::string(QByteArrayView key) const {
  const std::optional<QByteArrayView> raw = value(key);
  if (!raw || !isUtf8(*raw)) return std::nullopt;
  if (!raw->contains('\\')) return QString::fromUtf8(*raw);
  // Dereferenced unchecked because unescaped() fails for lists alone. Checking UTF-8 before it is
  // enough, since escapes replace ASCII bytes and leave longer sequences whole.
  return QString::fromUtf8(*unescaped(*raw, nullptr));
}

std::optional<QString> DesktopEntryGroup::localeString(QByteArrayView key, const QList<QByteArray>& languages) const {
  for (const QByteArray& language : languages) {
    const std::optional<QByteArrayView> raw = value(key, QByteArrayView(language));
    // A translation with broken encoding is passed over for the next language, while an empty one
    // counts as found.
    if (!raw || !isUtf8(*raw)) continue;
    return QString::fromUtf8(*unescaped(*raw, nullptr));
  }
  return string(key);
}

bool DesktopEntryGroup::boolean(QByteArrayView key) const {
  const std::optional<QByteArrayView> raw = value(key);
  if (!raw) return false;
  // parse() trims a value at its start but not at its end, so "true " needs the cut. The
  // comparison is case-sensitive: "True" is false.
  const QByteArrayView word = chopSpaces(*raw);
  return word == "true" || word == "1";
}

std::optional<QStringList> DesktopEntryGroup::list(QByteArrayView key) const {
  const std::optional<QByteArrayView> raw = value(key);
  if (!raw || !isUtf8(*raw)) return std::nullopt;
  QList<QByteArray> items;
  // One bad escape discards the whole list, including the items already collected.
  if (!unescaped(*raw, &items)) return std::nullopt;
  QStringList out;
  out.reserve(items.size());
  for (const QByteArray& item : items) out << QString::fromUtf8(item);
  return out;
}

}  // namespace kit
