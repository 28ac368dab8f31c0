#include "settings/english_strings.h"

#include "kit/localized.h"
#include "settings/settings_options.h"

#include <gtest/gtest.h>

namespace {

TEST(EnglishStrings, SymbolicKeysReadAsWordsWhateverTheContext) {
  installEnglishStrings();
  for (auto it = englishStrings().cbegin(); it != englishStrings().cend(); ++it) {
    const QByteArray key = it.key().toUtf8();
    EXPECT_EQ(kit::localized("AnyContext", key.constData(), "comment"), it.value()) << key.constData();
    EXPECT_NE(it.value(), it.key());
  }
  EXPECT_EQ(displayName(MenuBarIcon::home), QStringLiteral("Home"));
  EXPECT_EQ(displayName(ForceTouchAction::deleteApp), QStringLiteral("Delete App"));
  // Texts whose key is their wording are left as they are.
  EXPECT_EQ(kit::localized("Tilefold", "Show notifications badges"), QStringLiteral("Show notifications badges"));
}

}  // namespace
