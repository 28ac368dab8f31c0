/*
 * Checks how the installed English table answers kit::localized. Entries of englishStrings()
 * replace symbolic keys whatever the context, keys qualified by a context answer under that
 * context alone, and a text without an entry comes back unchanged. Both tests install the table
 * before their first lookup.
 */
#include "settings/english_strings.h"

#include "kit/localized.h"
#include "settings/settings_options.h"

#include <gtest/gtest.h>

namespace {

TEST(EnglishStrings, SymbolicKeysReadAsWordsWhateverTheContext) {
  installEnglishStrings();
  for (auto it = englishStrings().cbegin(); it != englishStrings().cend(); ++it) {
    // Held in a variable because constData() points into this array; a temporary would be gone
    // after the statement.
    const QByteArray key = it.key().toUtf8();
    EXPECT_EQ(kit::localized("AnyContext", key.constData(), "comment"), it.value()) << key.constData();
    // A lookup that finds nothing gives the key back, so an entry equal to its key would pass the
    // check above even without the table.
    EXPECT_NE(it.value(), it.key());
  }
  EXPECT_EQ(displayName(MenuBarIcon::home), QStringLiteral("Home"));
  EXPECT_EQ(displayName(ForceTouchAction::deleteApp), QStringLiteral("Delete App"));
  // Texts whose key is their wording are left as they are.
  EXPECT_EQ(kit::localized("Tilefold", "Show notifications badges"), QStringLiteral("Show notifications badges"));
}

// The onboarding names this desktop's keys; the same short words elsewhere keep their wording.
TEST(EnglishStrings, KeysQualifiedByAContextAnswerOnlyThatContext) {
  installEnglishStrings();
  EXPECT_EQ(kit::localized("Onboarding", "Command", "Onboarding screen 5 Command word"), QStringLiteral("Ctrl"));
  EXPECT_EQ(kit::localized("Onboarding", "Option key", "Onboarding screen 3 Option key label"),
            QStringLiteral("Alt key"));
  EXPECT_EQ(kit::localized("Onboarding", "⇧⌘C"), QStringLiteral("Shift+Ctrl+C"));
  EXPECT_FALSE(kit::localized("Onboarding",
                              "You can switch between compact mode and full screen mode in settings. There you'll "
                              "find appearance settings and many other options. To open settings, just press ⌘ ")
                   .contains(QStringLiteral("⌘")));
  EXPECT_EQ(kit::localized("HotCorners", "Command", "Command key"), QStringLiteral("Command"));
}

}  // namespace
