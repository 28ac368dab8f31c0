#include "catalogue/strings_file.h"

#include "kit/property_list.h"

#include <QFile>
#include <QStringDecoder>

QString decodeTextWithBom(const QByteArray& bytes) {
  if (bytes.startsWith("\xFF\xFE")) return QStringDecoder(QStringDecoder::Utf16LE).decode(bytes.mid(2));
  if (bytes.startsWith("\xFE\xFF")) return QStringDecoder(QStringDecoder::Utf16BE).decode(bytes.mid(2));
  if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes.mid(3));
  return QString::fromUtf8(bytes);
}

namespace {

class TextStringsParser {
 public:
  explicit TextStringsParser(const QString& text) : s_(text) {}

  std::optional<QMap<QString, QString>> parse() {
    QMap<QString, QString> out;
    for (;;) {
      skipSpaceAndComments();
      if (atEnd()) return out;
      auto key = token();
      if (!key) return std::nullopt;
      skipSpaceAndComments();
      if (peek() == QLatin1Char(';')) {  // "key"; stands for "key" = "key";
        ++i_;
        out.insert(*key, *key);
        continue;
      }
      if (peek() != QLatin1Char('=')) return std::nullopt;
      ++i_;
      skipSpaceAndComments();
      auto value = token();
      if (!value) return std::nullopt;
      skipSpaceAndComments();
      if (peek() != QLatin1Char(';')) return std::nullopt;
      ++i_;
      out.insert(*key, *value);
    }
  }

 private:
  bool atEnd() const { return i_ >= s_.size(); }
  QChar peek() const { return atEnd() ? QChar() : s_[i_]; }

  void skipSpaceAndComments() {
    while (!atEnd()) {
      if (s_[i_].isSpace()) {
        ++i_;
      } else if (s_.mid(i_, 2) == QLatin1String("/*")) {
        const qsizetype end = s_.indexOf(QLatin1String("*/"), i_ + 2);
        i_ = end < 0 ? s_.size() : end + 2;
      } else if (s_.mid(i_, 2) == QLatin1String("//")) {
        const qsizetype end = s_.indexOf(QLatin1Char('\n'), i_);
        i_ = end < 0 ? s_.size() : end + 1;
      } else {
        return;
      }
    }
  }

  std::optional<QString> token() {
    if (peek() == QLatin1Char('"')) return quoted();
    QString word;
    while (!atEnd() && (s_[i_].isLetterOrNumber() || QStringLiteral("_.$:/-").contains(s_[i_]))) word += s_[i_++];
    if (word.isEmpty()) return std::nullopt;
    return word;
  }

  std::optional<QString> quoted() {
    ++i_;  // opening quote
    QString out;
    while (!atEnd()) {
      const QChar c = s_[i_++];
      if (c == QLatin1Char('"')) return out;
      if (c != QLatin1Char('\\')) {
        out += c;
        continue;
      }
      if (atEnd()) return std::nullopt;
      const QChar e = s_[i_++];
      switch (e.unicode()) {
        case 'n': out += QLatin1Char('\n'); break;
        case 't': out += QLatin1Char('\t'); break;
        case 'r': out += QLatin1Char('\r'); break;
        case 'U':
        case 'u': {
          bool ok = false;
          const uint code = s_.mid(i_, 4).toUInt(&ok, 16);
          if (!ok) return std::nullopt;
          i_ += 4;
          out += QChar(static_cast<char16_t>(code));
          break;
        }
        default: out += e; break;
      }
    }
    return std::nullopt;  // unterminated
  }

  QString s_;
  qsizetype i_ = 0;
};

}  // namespace

std::optional<QMap<QString, QString>> parseStringsFile(const QByteArray& bytes) {
  const bool looksLikePlist = bytes.startsWith("bplist") || bytes.trimmed().startsWith("<?xml") ||
                              bytes.trimmed().startsWith("<plist");
  if (looksLikePlist) {
    const auto root = kit::parsePropertyList(bytes);
    if (!root || root->metaType().id() != QMetaType::QVariantMap) return std::nullopt;
    QMap<QString, QString> out;
    const QVariantMap map = root->toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
      if (it.value().metaType().id() == QMetaType::QString) out.insert(it.key(), it.value().toString());
    }
    return out;
  }
  return TextStringsParser(decodeTextWithBom(bytes)).parse();
}

std::optional<QMap<QString, QString>> readStringsFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  return parseStringsFile(f.readAll());
}
