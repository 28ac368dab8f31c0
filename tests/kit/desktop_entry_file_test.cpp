// The desktop entry reader against GLib's key-file parser, the one the desktop reads entries
// with: every file of the table must read the same, value for value, and the languages a
// localised value is looked up under must be GLib's.

#include <glib.h>

#include "kit/desktop_entry_file.h"
#include "support/scoped_env.h"

#include <gtest/gtest.h>

namespace {

// GLib's half of the comparison: it parses the same bytes and hands each value back in the Qt type
// that the reader under test uses, so the results compare with a plain ==. An object owns its key
// file from construction to destruction and must not be copied, since both copies would free it.
struct GLibEntry {
  GKeyFile* file = g_key_file_new();
  ~GLibEntry() { g_key_file_free(file); }

  // The length is passed along, so a NUL byte does not cut the contents short. GLib accepts a file
  // without the main group, as in "[Other]\nName=x\n"; the second check turns that into a refusal,
  // because the reader under test gives no group for it either.
  bool load(const QByteArray& contents) {
    return g_key_file_load_from_data(file, contents.constData(), gsize(contents.size()), G_KEY_FILE_NONE, nullptr) &&
           g_key_file_has_group(file, "Desktop Entry");
  }
  // Takes ownership of a string GLib allocated and frees it after copying. Null, for a missing key
  // or a value GLib refuses, becomes nullopt and so stays distinct from an empty value such as
  // "Name=".
  static std::optional<QString> taken(gchar* text) {
    if (!text) return std::nullopt;
    const QString out = QString::fromUtf8(text);
    g_free(text);
    return out;
  }
  std::optional<QString> string(const char* key) const {
    return taken(g_key_file_get_string(file, "Desktop Entry", key, nullptr));
  }
  // With a null locale GLib takes the languages from the environment, so the answer depends on the
  // LANGUAGE that the test has set by then.
  std::optional<QString> localeString(const char* key) const {
    return taken(g_key_file_get_locale_string(file, "Desktop Entry", key, nullptr, nullptr));
  }
  // The error is dropped, so a missing key and a value that is no boolean both read as false.
  bool boolean(const char* key) const { return g_key_file_get_boolean(file, "Desktop Entry", key, nullptr); }
  // The array ends with a null pointer, and g_strfreev frees the strings together with the array.
  // A null array means no readable list; an array without items gives an empty list, and the
  // comparison keeps the two apart.
  std::optional<QStringList> list(const char* key) const {
    gchar** items = g_key_file_get_string_list(file, "Desktop Entry", key, nullptr, nullptr);
    if (!items) return std::nullopt;
    QStringList out;
    for (gchar** p = items; *p; ++p) out << QString::fromUtf8(*p);
    g_strfreev(items);
    return out;
  }
};

// The table holds no expected values: GLib's answer at run time is the expectation, so a new row
// needs only a name and its bytes. Each row is parsed by both sides, which must first agree on
// whether the file is readable at all, and then on four ways of reading each key.
TEST(DesktopEntryFile, ReadsEveryFileAsGLibDoes) {
  // The languages of both: the country's translation before the language's, French after both.
  ScopedEnv language("LANGUAGE", "de_DE:fr");
  // Has to follow the change of LANGUAGE, since the list comes from the environment. It is then
  // handed to each localeString call, while GLib looks its own list up.
  const QList<QByteArray> languages = kit::desktopEntryLanguages();
  struct Case {
    const char* what;
    QByteArray contents;
  };
  // A QByteArray and not a literal, so that the rows can append to it with +. A NUL written inside
  // a literal would end the row's contents there, which is why rows that need one add
  // QByteArray(1, '\0').
  const QByteArray head = "[Desktop Entry]\n";
  const Case cases[] = {
      {"plain", head + "Type=Application\nName=Editor\nExec=editor %F\nL=GNOME;KDE;\nB=true\n"},
      // Localised keys: the first language that has a valid value, else the plain key.
      {"language", head + "Name=Editor\nName[de]=Bearbeiter\nName[fr]=Editeur\n"},
      {"country before language", head + "Name[de]=A\nName[de_DE]=B\nName=C\n"},
      {"later language", head + "Name=Editor\nName[fr]=Editeur\n"},
      {"locale case matters", head + "Name[DE]=x\nName[De_de]=y\nName=z\n"},
      {"translation not UTF-8", head + "Name[de_DE]=\xff\nName[de]=ok\n"},
      {"translation with unknown escape", head + "Name[de]=a\\xb\nName=c\n"},
      {"translation only", head + "Name[de]=Bearbeiter\n"},
      {"locale of other letters",
       head + "Name[\xe6\x97\xa5\xe6\x9c\xac]=x\nName[sr@latin]=y\nName[a.b-c_d]=z\nName=n\n"},
      {"locale with a sign", head + "Name[de+x]=a\n"},
      {"locale not closed", head + "Name[de=a\n"},
      {"locale then more", head + "Name[de]x=a\n"},
      {"space before locale", head + "Name [de]=a\n"},
      {"stray UTF-8 bytes after a locale character", head + "Name[de@\x9b\x8a]=x\nName=y\n"},
      {"stray UTF-8 bytes opening a locale", head + "Name[\x9b]=x\n"},
      {"empty locale", head + "Name[]=x\nName=y\n"},
      // Escapes.
      {"escapes", head + "Name=a\\sb\\nc\\td\\re\\\\f\\s\n"},
      {"unknown escapes stay", head + "Name=a\\;b\\x\\\"\n"},
      {"final backslash", head + "Name=ab\\\nL=x\\\n"},
      // Lists.
      {"list escapes", head + "L=a\\;b;c\\sd;;e;\n"},
      {"list unknown escape", head + "L=a\\x;b\n"},
      {"list of one empty item", head + "L=;\n"},
      {"empty list", head + "L=\n"},
      {"list without final separator", head + "L=a;b\n"},
      {"list not UTF-8", head + "L=a;\xc3\x28;\n"},
      // Booleans.
      {"boolean 1", head + "B=1\n"},
      {"boolean with trailing space", head + "B=true  \t\n"},
      {"boolean capitalised", head + "B=True\n"},
      {"boolean yes", head + "B=yes\n"},
      {"boolean escaped", head + "B=tru\\se\n"},
      {"boolean 0", head + "B=0\n"},
      // Comments, blank lines and whitespace.
      {"comments and blank lines", "# top\n\n   # indented\n" + head + "\n#Name=no\n \t\nName=yes\n"},
      {"whitespace around equals", head + "  Name  =   x y  \nExec\t=\tz\n"},
      {"empty value", head + "Name=\n"},
      {"key with inner space", head + "Generic Name=x\nName=y\n"},
      // Lines that are none of those spoil the whole file.
      {"line without equals", head + "Name=a\nnot a pair\n"},
      {"bad line in a later group", head + "Name=a\n[Desktop Action new]\ngarbage\n"},
      {"line starting with equals", head + "=x\n"},
      {"key with a bracket", head + "Na]me=x\n"},
      {"key before the first group", "Name=x\n" + head + "Name=y\n"},
      {"group with trailing blanks", "[Desktop Entry] \t\nName=x\n"},
      {"group with trailing text", "[Desktop Entry]x\nName=x\n"},
      {"group with stray UTF-8 bytes after it", "[Desktop Entry]\x88 \x80\nName=x\n"},
      {"vertical tab is no blank", head + "\vName=x\nExec=\vy\v\nB=1\v\n"},
      {"vertical tab alone", head + "\v\n"},
      {"empty group name", "[]\n" + head + "Name=x\n"},
      {"group name with control character", "[A\x01]\n" + head},
      {"group name with bracket", "[a[b]\n" + head},
      // Repeats: the last value of a key counts; a repeated group goes on where it was.
      {"duplicate key", head + "Name=a\nName=b\n"},
      {"duplicate group", head + "Name=a\nExec=x\n[Other]\nName=c\n[Desktop Entry]\nName=b\n"},
      {"no main group", "[Other]\nName=x\n"},
      {"empty file", ""},
      // Encoding: only UTF-8, and only the first group says.
      {"encoding UTF-8", head + "Encoding=UTF-8\nName=x\n"},
      {"encoding lower case", head + "Encoding=utf-8\nName=x\n"},
      {"encoding with trailing space", head + "Encoding=UTF-8 \nName=x\n"},
      {"legacy encoding", head + "Encoding=Legacy-Mixed\nName=x\n"},
      {"encoding of a later group", "[Other]\nX=1\n" + head + "Encoding=Legacy-Mixed\nName=x\n"},
      {"encoding of the first group", "[Other]\nEncoding=ISO-8859-1\n" + head + "Name=x\n"},
      // Byte order mark, line ends, NUL bytes and bytes that are not UTF-8.
      {"byte order mark", "\xef\xbb\xbf" + head + "Name=x\n"},
      {"CRLF", "[Desktop Entry]\r\nName=a b \r\nL=x;y\r\nB=true\r\nExec=e\r"},
      {"CR alone", "[Desktop Entry]\rName=a\r"},
      {"NUL in a value", head + "Name=a" + QByteArray(1, '\0') + "b\nL=x\n"},
      {"NUL after a group", "[Desktop Entry]" + QByteArray(1, '\0') + "junk\nName=x\n"},
      {"NUL before a bracket", "[Desktop Entry]" + QByteArray(1, '\0') + "]\nName=x\n"},
      {"NUL in a key", head + "Na" + QByteArray(1, '\0') + "me=x\n"},
      {"NUL in the encoding", head + "Encoding=UTF-8" + QByteArray(1, '\0') + "x\n"},
      {"NUL line", head + QByteArray(1, '\0') + "Name=x\nName=y\n"},
      {"value not UTF-8", head + "Name=a\xff\nExec=\xed\xa0\x80\nIcon=\xc0\xaf\nType=\xf4\x90\x80\x80\n"},
  };
  // Each row is asked for all of these, so keys it does not have are compared as missing too. A
  // row that uses a new key needs that key added here, or its value goes unchecked.
  const char* const keys[] = {"Type", "Name", "Exec", "Icon", "L", "B", "Encoding", "Generic Name"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GLibEntry glib;
    const bool glibRead = glib.load(c.contents);
    QString why;
    const std::optional<kit::DesktopEntryGroup> ours = kit::DesktopEntryGroup::parse(c.contents, &why);
    // An ASSERT, because the values below can only be read when both sides accepted the file. The
    // first disagreement therefore ends the test and leaves the later rows unrun.
    ASSERT_EQ(ours.has_value(), glibRead) << why.toStdString();
    if (!ours) {
      // Both sides refused the file, so there are no values to compare, but the refusal must still
      // come with a reason.
      EXPECT_FALSE(why.isEmpty());
      continue;
    }
    for (const char* key : keys) {
      SCOPED_TRACE(key);
      // Both sides are optionals, so a missing value and an empty one count as different.
      EXPECT_EQ(ours->string(key), glib.string(key));
      EXPECT_EQ(ours->localeString(key, languages), glib.localeString(key));
      EXPECT_EQ(ours->list(key), glib.list(key));
      EXPECT_EQ(ours->boolean(key), glib.boolean(key));
    }
  }
}

// Each row gives all four variables a value, so the locale of the machine running the test does
// not decide the outcome. The order of precedence is LANGUAGE, LC_ALL, LC_MESSAGES, LANG, and an
// empty value counts as not set.
TEST(DesktopEntryFile, LanguagesAreGLibsForTheEnvironment) {
  struct Case {
    const char* language;
    const char* all;
    const char* messages;
    const char* lang;
  };
  // In the first row country, codeset and modifier can each be present or absent, which gives 2 x
  // 2 x 2 = 8 names, from the full one down to "de", and then "C". The "german" row holds whatever
  // aliases the system has, because GLib works out the expected list on the same machine.
  const Case cases[] = {
      {"", "", "", "de_DE.UTF-8@euro"},    // every part: all their combinations
      {"fr:german", "", "", "C"},           // LANGUAGE first, through the system's aliases
      {"", "pt_BR.UTF-8", "", "de"},        // LC_ALL over LANG
      {"", "", "sr@latin", "en_US"},        // LC_MESSAGES over LANG
      {"", "", "", "ja.eucJP"},             // a codeset without a country
      {"en::nl_BE", "", "", ""},            // an empty name in the list
      {"", "", "", ""},                     // nothing set: C
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.language) + "|" + c.all + "|" + c.messages + "|" + c.lang);
    ScopedEnv language("LANGUAGE", c.language);
    ScopedEnv all("LC_ALL", c.all);
    ScopedEnv messages("LC_MESSAGES", c.messages);
    ScopedEnv lang("LANG", c.lang);
    QList<QByteArray> expected;
    // This array belongs to GLib and must not be freed, unlike the string lists read from a key
    // file. Its names are copied before the reader's own list is asked for.
    for (const gchar* const* name = g_get_language_names(); *name; ++name) expected << QByteArray(*name);
    EXPECT_EQ(kit::desktopEntryLanguages(), expected);
  }
}

// The alias text is given here and passed on explicitly, so this test does not depend on the
// system's alias file.
TEST(DesktopEntryFile, AliasesFollowChainsAndTheFirstLineOfAName) {
  // A name and its value are separated by blanks, with an optional colon after the name, and
  // anything after the value is ignored. The second "deutsch" line must not replace the first, and
  // "single" has no value and so makes no alias.
  const QHash<QByteArray, QByteArray> aliases = kit::localeAliases(
      "# comment\n"
      "deutsch\tde_DE.ISO-8859-1\n"
      "  german:   deutsch   trailing\n"
      "deutsch de_AT\n"
      "loop loop2\nloop2 loop\n"
      "single\n");
  EXPECT_EQ(aliases.value("deutsch"), "de_DE.ISO-8859-1");
  // The table keeps one step only; the chain is followed when the languages are looked up.
  EXPECT_EQ(aliases.value("german"), "deutsch");
  EXPECT_FALSE(aliases.contains("single"));
  // "german" leads to "deutsch" and that to "de_DE.ISO-8859-1". Its country and codeset can each
  // be left out, giving four names, and "C" closes the list. The codeset is dropped before the
  // country, so "de_DE" precedes "de.ISO-8859-1".
  EXPECT_EQ(kit::desktopEntryLanguages("german", aliases),
            (QList<QByteArray>{"de_DE.ISO-8859-1", "de_DE", "de.ISO-8859-1", "de", "C"}));
  // A loop of aliases ends where the rounds run out.
  EXPECT_EQ(kit::desktopEntryLanguages("loop", aliases).size(), 2);
}

}  // namespace
