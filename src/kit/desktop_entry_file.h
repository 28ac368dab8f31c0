#pragma once
// The program's own reader of desktop entry files: the [Desktop Entry] group's values with the
// key-file rules the desktop's own library applies (GLib's GKeyFile), so that an entry reads the
// same here as it does for the desktop, without that library's cost: it takes the user's
// languages from the environment on every file, and its parsing is most of a scan's work.
//
// The file is read whole and checked line by line: a line that is no group, key=value pair,
// comment or blank line, a key or group name that is not valid, a key before the first group or
// an Encoding other than UTF-8 in the first group make the whole file unreadable, as they do
// there. Leading whitespace of a line and whitespace around '=' are dropped, a "\r" before the
// line break too; a group that appears again continues where it was, and a key that appears
// again replaces the earlier value.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace kit {

// The language names a localised value is looked up under, most wanted first: each name of the
// first of LANGUAGE, LC_ALL, LC_MESSAGES and LANG that is set ("C" when none is), after the
// system's locale aliases, in every variant from lang_COUNTRY.CODESET@MODIFIER down to lang, and
// "C" last. Read once for a scan, not for each file.
QList<QByteArray> desktopEntryLanguages();
// The same for a value of those variables, with the given aliases (alias to locale name).
QList<QByteArray> desktopEntryLanguages(const QByteArray& value, const QHash<QByteArray, QByteArray>& aliases);
// The aliases of a locale.alias file's text: the first column to the second, the first line of
// a name counting.
QHash<QByteArray, QByteArray> localeAliases(const QByteArray& text);

// The [Desktop Entry] group of one entry file.
class DesktopEntryGroup {
 public:
  // Nothing, with `why` set, when the text does not parse or has no [Desktop Entry] group.
  static std::optional<DesktopEntryGroup> parse(QByteArray contents, QString* why);
  // The same for a file, which must be a regular file.
  static std::optional<DesktopEntryGroup> read(const QString& path, QString* why);

  // A string value with its escapes (\s \n \t \r \\) replaced; another escape stays as written
  // and a final backslash is dropped. Nothing when the key is missing or the value is not UTF-8.
  std::optional<QString> string(QByteArrayView key) const;
  // The value of `key[language]` for the first of the languages that has a valid one, else the
  // value of `key`.
  std::optional<QString> localeString(QByteArrayView key, const QList<QByteArray>& languages) const;
  // "true" or "1", trailing whitespace allowed; anything else and a missing key are false.
  bool boolean(QByteArrayView key) const;
  // A list separated by ';' (a final ';' ends the last item; "\;" is a ';' in an item). Nothing
  // when the key is missing, the value is not UTF-8 or holds an escape that is not known.
  std::optional<QStringList> list(QByteArrayView key) const;

 private:
  struct Pair {
    qsizetype keyAt;
    qsizetype keySize;
    qsizetype valueAt;
    qsizetype valueSize;
  };
  // The value of the last pair of the key (its language in brackets after it, when given).
  std::optional<QByteArrayView> value(QByteArrayView key, std::optional<QByteArrayView> language = {}) const;

  QByteArray contents_;
  std::vector<Pair> pairs_;
};

}  // namespace kit
