/*
 * Checks how the name and category of an application are found. The strings parser is run alone on
 * byte arrays, while the name lookups of AppManager run on a bundle written under the test
 * backend's root. Each lookup test sets the preferred languages first, then adds the resource it
 * wants found, and passes a fallback name that comes back when no other source gives one. The
 * category test needs no bundle, since it maps plain names to words.
 */
#include "catalogue/strings_file.h"
#include "catalogue_fixture.h"

#include <QStringEncoder>

namespace {

TEST(StringsFileTest, ParsesTheTextAndPropertyListForms) {
  struct Case {
    const char* name;
    QByteArray bytes;
    // No value means the bytes could not be parsed. An empty map is a success, as the empty file
    // shows.
    std::optional<QMap<QString, QString>> expected;
  };
  // Mixes both comment styles, a quoted and a bare key, and escapes. The file holds a backslash
  // before the inner quote and before the n, which the parser must turn into a plain quote and a
  // line break.
  const QByteArray text = "/* comment */\n\"CFBundleName\" = \"Rechner\";\n// line\nCFBundleDisplayName = \"Re\\\"chner\\n\";";
  QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
  const QByteArray utf16Bytes = utf16(QString::fromUtf8(text));
  // The number under "n" is missing from the expected map: values that are not strings are dropped
  // without failing the file.
  const QByteArray binary = kit::serializePropertyList(QVariantMap{{"CFBundleName", "Kalender"}, {"n", 1}},
                                                       kit::PropertyListFormat::Binary);
  const QMap<QString, QString> rechner{{"CFBundleName", "Rechner"}, {"CFBundleDisplayName", "Re\"chner\n"}};
  const std::vector<Case> cases = {
      {"utf-8 text", text, rechner},
      {"utf-16 text with a byte-order mark", utf16Bytes, rechner},
      {"binary property list", binary, QMap<QString, QString>{{"CFBundleName", "Kalender"}}},
      {"missing semicolon", "\"CFBundleName\" = \"Rechner\"", std::nullopt},
      {"unterminated string", "\"CFBundleName\" = \"Rech", std::nullopt},
      {"empty file", "", QMap<QString, QString>{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parseStringsFile(c.bytes), c.expected);
  }
}

class LocalizedNamesTest : public CatalogueFixture {
 protected:
  void setLanguages(QStringList languages) { backend.mutableSystemInfo().preferredLanguages = std::move(languages); }
  // Initialized after the base class, so the backend already exists here. Every test gets its own
  // bundle.
  QString bundle = writeBundle(backend.root() + "/Apps", "Calculator", "com.apple.calculator");
};

TEST_F(LocalizedNamesTest, LocalizationTableServesTheLanguageOfTheRegion) {
  // The table has only "de", so a match on the full "de-CH" would find nothing and the name would
  // stay "Calculator".
  setLanguages({"de-CH"});
  kit::writePropertyListFile(bundle + "/Contents/Resources/InfoPlist.loctable",
                             QVariantMap{{"de", QVariantMap{{"CFBundleName", "Rechner"}}}});
  EXPECT_EQ(AppManager::localizedAppName(bundle, "Calculator"), "Rechner");
}

TEST_F(LocalizedNamesTest, TextStringsFileNeedsItsClosingSemicolon) {
  setLanguages({"de-DE"});
  writeFile(bundle + "/Contents/Resources/de.lproj/InfoPlist.strings", "\"CFBundleDisplayName\" = \"Notizen\";\n");
  EXPECT_EQ(AppManager::localizedNameFromResources(bundle, "Calculator"), "Notizen");
  writeFile(bundle + "/Contents/Resources/de.lproj/InfoPlist.strings", "\"CFBundleDisplayName\" = \"Notizen\"\n");
  EXPECT_EQ(AppManager::localizedNameFromResources(bundle, "Calculator"), "Calculator");
}

TEST_F(LocalizedNamesTest, BinaryStringsFileOfTheBestLanguageIsReadInProcess) {
  setLanguages({"fr-FR", "de-DE"});
  // A decoy: "Calc" would show up if English were taken although it is not a preferred language.
  writeFile(bundle + "/Contents/Resources/en.lproj/InfoPlist.strings", "\"CFBundleName\" = \"Calc\";");
  writeFile(bundle + "/Contents/Resources/de.lproj/InfoPlist.strings",
            kit::serializePropertyList(QVariantMap{{"CFBundleDisplayName", "Rechner"}}, kit::PropertyListFormat::Binary));
  EXPECT_EQ(AppManager::localizedNameFromResources(bundle, "Calculator"), "Calculator");  // no fr file; binary fails as text
  EXPECT_EQ(AppManager::localizedAppName(bundle, "Calculator"), "Rechner");
}

TEST_F(LocalizedNamesTest, StoredNameAndInfoKeysComeLast) {
  setLanguages({"en-US"});
  // The key ends in the bundle's path. The entry is removed before the next check because a stored
  // name wins over the Info.plist.
  backend.standardUserDefaults().set("AppLocalization_" + bundle, "Stored Calc");
  EXPECT_EQ(AppManager::localizedAppName(bundle, "Fallback"), "Stored Calc");
  backend.standardUserDefaults().remove("AppLocalization_" + bundle);
  EXPECT_EQ(AppManager::localizedAppName(bundle, "Fallback"), "Calculator");  // CFBundleName of the Info.plist
  EXPECT_EQ(AppManager::localizedAppName(backend.root() + "/Nothing.app", "Nothing"), "Nothing");
}

TEST(CategoryTest, ExactNamesMapToTheirWord) {
  EXPECT_EQ(AppManager::categoryForAppName("Системные настройки"), "System");
  EXPECT_EQ(AppManager::categoryForAppName("Safari"), "Internet");
  // Matching is case-sensitive, so "safari" misses the entry for "Safari".
  EXPECT_EQ(AppManager::categoryForAppName("safari"), "Utilities");
  EXPECT_EQ(AppManager::categoryForAppName("Xcode"), "Utilities");
}

}  // namespace
