/*
 * Pins the strings behind the settings options. rawValue turns an enum case into its raw string,
 * optionFromRaw turns that string back into the case or gives std::nullopt, and displayName yields
 * a separate label. The expected strings are spelled out as literals, so an edited raw string
 * fails here even though the round trip through both functions would still hold.
 */
#include "settings/settings_options.h"

#include <gtest/gtest.h>

namespace {

// Case names are a poor guide to the raw strings: "AppleLaunchpadBlur" belongs to darkBlur, while
// appleLaunchpadBlur has "AppleLaunchpadBlurWallpaper". Renaming a case must leave its string
// alone.
TEST(SettingsOptionsTest, StoredValuesDifferFromCaseNames) {
  EXPECT_EQ(rawValue(BackgroundStyle::blurredBackground), "Classic");
  EXPECT_EQ(rawValue(BackgroundStyle::darkBlur), "AppleLaunchpadBlur");
  EXPECT_EQ(rawValue(BackgroundStyle::appleLaunchpadBlur), "AppleLaunchpadBlurWallpaper");
  EXPECT_EQ(rawValue(BackgroundStyle::colorfulBlur), "Background picture");
  EXPECT_EQ(rawValue(PageSwitchingStyle::none), "NoneAnimation");
  EXPECT_EQ(rawValue(PageSwitchingStyle::launchpad), "LaunchpadStyle");
  EXPECT_EQ(rawValue(ForceTouchAction::none), "None");
  EXPECT_EQ(rawValue(OpenShortcutType::none), "None");
  EXPECT_EQ(rawValue(TextColorStyle::white), "White text");
  EXPECT_EQ(rawValue(MenuBarIcon::grid4x4), "square.grid.4x3.fill");
  EXPECT_EQ(rawValue(AISortingModelPreference::groqQwen3_27B), "qwen/qwen3.8-27b");
  // Here the raw string and the case name do coincide.
  EXPECT_EQ(rawValue(OtherSettingsSectionID::appManagement), "appManagement");
}

TEST(SettingsOptionsTest, OnlyExactStringsParse) {
  EXPECT_EQ(optionFromRaw<BackgroundStyle>("Background picture"), BackgroundStyle::colorfulBlur);
  // Differs from the accepted string only in the capital P, so matching is case-sensitive.
  EXPECT_EQ(optionFromRaw<BackgroundStyle>("Background Picture"), std::nullopt);
  EXPECT_EQ(optionFromRaw<BackgroundStyle>("classic"), std::nullopt);
  // Surrounding spaces are not trimmed.
  EXPECT_EQ(optionFromRaw<BackgroundStyle>(" Classic"), std::nullopt);
  EXPECT_EQ(optionFromRaw<BackgroundStyle>("Classic "), std::nullopt);
  EXPECT_EQ(optionFromRaw<BackgroundStyle>("blurredBackground"), std::nullopt);
  EXPECT_EQ(optionFromRaw<TextColorStyle>("Black text"), TextColorStyle::black);
  EXPECT_EQ(optionFromRaw<AppleLaunchpadWallpaperAccess>("deferred"), AppleLaunchpadWallpaperAccess::deferred);
  // The round trip also catches two cases sharing one raw string, since one of them would come
  // back as the other.
  for (auto style : allCases<BackgroundStyle>()) EXPECT_EQ(optionFromRaw<BackgroundStyle>(rawValue(style)), style);
}

TEST(SettingsOptionsTest, LabelsAndProperties) {
  EXPECT_EQ(displayName(OpenShortcutType::custom), QString::fromUtf8("Custom\u2026"));
  EXPECT_EQ(displayName(OpenShortcutType::functionKey), "fn");
  EXPECT_EQ(displayName(OpenShortcutType::leftCmdLeftOpt), QString::fromUtf8("Left \u2318 + Left \u2325"));
  EXPECT_EQ(displayName(BackgroundStyle::blurredBackground), "White blur");
  EXPECT_EQ(displayName(LiquidGlassMaterial::widgets), "Dark blur");
  EXPECT_EQ(displayName(AISortingModelPreference::geminiProLatest), "Gemini Pro Latest (paid plan only)");
  EXPECT_EQ(displayName(AISortingModelPreference::geminiFlashLatest), "Gemini Flash Latest");
  EXPECT_EQ(pageSwitchingStyleChoiceLabel(PageSwitchingStyle::launchpad), "Launchpad style (Beta)");

  EXPECT_EQ(models(AISortingProvider::google).size(), 3);
  // List equality compares the order as well as the members.
  EXPECT_EQ(models(AISortingProvider::groq),
            (QList<AISortingModelPreference>{AISortingModelPreference::groqGPTOSS120B,
                                             AISortingModelPreference::groqQwen3_27B}));
  // Only the path is compared, so the host of the address is not pinned here.
  EXPECT_EQ(apiKeysPageURL(AISortingProvider::google).path(), "/app/api-keys");
  EXPECT_EQ(apiKeysPageURL(AISortingProvider::groq).path(), "/keys");
  EXPECT_TRUE(listsApps(DockIconContextMenuMode::appsTilefoldOrder));
  EXPECT_FALSE(listsApps(DockIconContextMenuMode::disabled));
  EXPECT_TRUE(isAlphabetical(DockIconContextMenuMode::foldersAlphabetical));
  EXPECT_TRUE(usesLaunchpadBlur(BackgroundStyle::darkBlur));
  EXPECT_FALSE(usesLaunchpadBlur(BackgroundStyle::blurredBackground));
  EXPECT_EQ(defaultCollapsedOtherSettingsSections().size(), 9);
  EXPECT_EQ(allCases<OpenShortcutType>().size(), 7);
}

}  // namespace
