// The Spotlight-key remap: reading the tool's text, the texts it writes, applying only over no
// mapping, removing only its own pair, and a refused write logged as a failure that leaves the
// remap not applied. The last case runs against the kit's stand-in of the tool.

#include "triggers/f4_hardware_remap.h"

#include "kit/key_mapping_tool.h"
#include "kit/test_backend.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

using Pair = F4HardwareRemap::Pair;
// A pair holds the source first and the destination second. The texts below show the same numbers
// in decimal: 51539608097 and 30064771182.
constexpr Pair kOwn{0xC00000221ULL, 0x70000006EULL};
constexpr Pair kOther{30064771129ULL, 30064771299ULL};

// Builds the text the tool answers a read with. The destination stands before the source, so the
// parser has to go by the key and not by position, and every piece ends with a comma, even the
// last.
QString mappingText(const QList<Pair>& pairs) {
  if (pairs.isEmpty()) return QStringLiteral("(null)");
  QString text = QStringLiteral("(\n");
  for (const Pair& p : pairs) {
    text += QStringLiteral("    {\n        HIDKeyboardModifierMappingDst = %1;\n        HIDKeyboardModifierMappingSrc = %2;\n    },\n")
                .arg(p.second)
                .arg(p.first);
  }
  return text + QStringLiteral(")");
}

// A tool that answers reads with `current` and writes with the given status, recording writes.
struct FakeTool {
  // A write is recorded but does not change this, so every read during a test gives the same
  // mapping.
  QList<Pair> current;
  int writeStatus = 0;
  bool starts = true;
  QStringList writes{};
  QStringList log{};

  // The callbacks hold a pointer to this object, so it has to stay in place and outlive the remap
  // it makes.
  F4HardwareRemap make() {
    return F4HardwareRemap(
        [this](const QStringList& args) -> F4HardwareRemap::ToolResult {
          // Returns before looking at the arguments, so a tool that does not start records no
          // writes.
          if (!starts) return {false, -1, QStringLiteral("No such file or directory")};
          if (args.value(1) == QLatin1String("--get")) return {true, 0, mappingText(current) + QStringLiteral("\n")};
          // The second argument is the verb and the third the text to set; value() gives an empty
          // string for an argument that is not there.
          writes << args.value(2);
          return {true, writeStatus, writeStatus ? QStringLiteral("Error: write refused") : QStringLiteral("ok")};
        },
        [this](const QString& line) { log << line; });
  }
};

TEST(F4HardwareRemapTest, ParsesTheToolsTextAndWritesItsJson) {
  EXPECT_TRUE(F4HardwareRemap::parseUserKeyMapping(QStringLiteral("(null)")).isEmpty());
  EXPECT_TRUE(F4HardwareRemap::parseUserKeyMapping(QString()).isEmpty());
  EXPECT_EQ(F4HardwareRemap::parseUserKeyMapping(mappingText({kOwn, kOther})), (QList<Pair>{kOwn, kOther}));
  // A piece with only a source, and text the parser does not know, give nothing.
  EXPECT_TRUE(F4HardwareRemap::parseUserKeyMapping(QStringLiteral("({HIDKeyboardModifierMappingSrc = 5;})")).isEmpty());
  // This is the kind of text a failed start produces. It holds no pairs and therefore reads the
  // same as no mapping.
  EXPECT_TRUE(F4HardwareRemap::parseUserKeyMapping(QStringLiteral("failed to run hidutil: gone")).isEmpty());

  struct Case {
    const char* key;
    const char* text;
    std::optional<quint64> number;
  };
  // Blanks and line breaks around the equals sign are allowed, and the digits end at the first
  // other character, so "42abc" gives 42. A missing equals sign, missing digits or another key
  // gives nothing, and so does 99999999999999999999, which is above the 64-bit limit of
  // 18446744073709551615.
  const Case cases[] = {
      {"Src", "Src = 51539608097;", 51539608097ULL},
      {"Src", "Src=\n  42abc", 42},
      {"Src", "Src = ;", std::nullopt},
      {"Src", "Src 12", std::nullopt},
      {"Src", "Dst = 12", std::nullopt},
      {"Src", "Src = 99999999999999999999", std::nullopt},  // overflows 64 bits
  };
  for (const Case& c : cases) {
    EXPECT_EQ(F4HardwareRemap::extractMappingNumber(QString::fromUtf8(c.key), QString::fromUtf8(c.text)), c.number)
        << c.text;
  }

  EXPECT_EQ(F4HardwareRemap::userKeyMappingJSON({}), "{\"UserKeyMapping\":[]}");
  // Pairs keep the order they were given in, numbers are written in decimal, and the source comes
  // first here, the reverse of the text that is read.
  EXPECT_EQ(F4HardwareRemap::userKeyMappingJSON({kOther, kOwn}),
            "{\"UserKeyMapping\":[{\"HIDKeyboardModifierMappingSrc\":30064771129,\"HIDKeyboardModifierMappingDst\":"
            "30064771299},{\"HIDKeyboardModifierMappingSrc\":51539608097,\"HIDKeyboardModifierMappingDst\":"
            "30064771182}]}");
}

TEST(F4HardwareRemapTest, AppliesOnlyOverNoMappingAndClearsOnlyItsOwnPair) {
  struct Case {
    QList<Pair> current;
    QStringList applyWrites;
    bool applied;
    QStringList clearWrites;
  };
  const QString single = F4HardwareRemap::appliedPairJSON();
  // With no mapping, apply writes its pair, but the fake still reads as empty, so clear finds
  // nothing to remove. With the own pair already present, apply writes nothing and counts as
  // applied, and clear writes back whatever else was there. A foreign pair alone is left untouched
  // by both. Two copies of the own pair are both removed, which leaves an empty list.
  const Case cases[] = {
      {{}, {single}, true, {}},
      {{kOwn, kOther}, {}, true, {F4HardwareRemap::userKeyMappingJSON({kOther})}},
      {{kOther}, {}, false, {}},
      {{kOwn, kOwn}, {}, true, {F4HardwareRemap::userKeyMappingJSON({})}},
  };
  for (const Case& c : cases) {
    FakeTool tool{c.current};
    F4HardwareRemap remap = tool.make();
    remap.applyF4HardwareRemap();
    EXPECT_EQ(tool.writes, c.applyWrites);
    EXPECT_EQ(remap.didApplyF4HardwareRemap(), c.applied);
    // Emptied so that the next comparison sees only what clear writes.
    tool.writes.clear();
    remap.clearF4HardwareRemap();
    EXPECT_EQ(tool.writes, c.clearWrites);
    EXPECT_FALSE(remap.didApplyF4HardwareRemap());
  }
  // The text for applying has zero-padded hexadecimal numbers, unlike the decimals of
  // userKeyMappingJSON; 0x0000000C00000221 is the same number as 51539608097.
  EXPECT_EQ(single,
            "{\"UserKeyMapping\":[{\"HIDKeyboardModifierMappingSrc\":0x0000000C00000221,"
            "\"HIDKeyboardModifierMappingDst\":0x000000070000006E}]}");
}

TEST(F4HardwareRemapTest, AFailedWriteIsLoggedAsAFailureAndLeavesTheRemapOff) {
  // The read succeeds and shows no mapping, so apply goes ahead, and it is the write that ends
  // with status 1.
  FakeTool refused{{}, 1};
  F4HardwareRemap remap = refused.make();
  remap.applyF4HardwareRemap();
  EXPECT_FALSE(remap.didApplyF4HardwareRemap());
  EXPECT_EQ(refused.log, QStringList{"GlobalEventManager: Failed to apply Spotlight F4 hardware remap to F19: Error: write refused"});

  // The tool does not start at all, so the logged reason carries the prefix "failed to run
  // hidutil" and then the text of the failed start.
  FakeTool missing{{}, 0, false};
  F4HardwareRemap absent = missing.make();
  absent.applyF4HardwareRemap();
  EXPECT_FALSE(absent.didApplyF4HardwareRemap());
  EXPECT_EQ(missing.log, QStringList{"GlobalEventManager: Failed to apply Spotlight F4 hardware remap to F19: failed "
                                     "to run hidutil: No such file or directory"});

  // A success is logged too, with the tool's own output at the end.
  FakeTool ok{{}};
  F4HardwareRemap applied = ok.make();
  applied.applyF4HardwareRemap();
  EXPECT_EQ(ok.log, QStringList{"GlobalEventManager: Applied Spotlight F4 hardware remap to F19: ok"});
}

TEST(F4HardwareRemapTest, RunsAgainstTheKitsMappingToolAndKeepsAnUnreadableFile) {
  kit::TestBackend backend;
  QStringList log;
  F4HardwareRemap remap(
      [](const QStringList& args) {
        const kit::KeyMappingToolResult r = kit::runKeyMappingTool(args);
        return F4HardwareRemap::ToolResult{r.started, r.exitStatus, r.output};
      },
      [&log](const QString& line) { log << line; });
  remap.applyF4HardwareRemap();
  EXPECT_TRUE(remap.didApplyF4HardwareRemap());
  // Asks the tool itself what it stored, which also shows that it understands the hexadecimal text
  // written by apply.
  EXPECT_EQ(F4HardwareRemap::parseUserKeyMapping(kit::runKeyMappingTool({"property", "--get", "UserKeyMapping"}).output),
            QList<Pair>{kOwn});
  // Another program's pair written beside ours survives the clear.
  ASSERT_EQ(kit::runKeyMappingTool({"property", "--set", F4HardwareRemap::userKeyMappingJSON({kOwn, kOther})}).exitStatus, 0);
  // The other pair was not there when the remap was applied, so clear has to read the mapping
  // again to keep it.
  remap.clearF4HardwareRemap();
  EXPECT_EQ(F4HardwareRemap::parseUserKeyMapping(kit::runKeyMappingTool({"property", "--get", "UserKeyMapping"}).output),
            QList<Pair>{kOther});

  // A mapping file that is not a property list reads as no mapping and is not replaced.
  QFile file(kit::keyMappingFilePath());
  // Truncating drops the property list the tool stored earlier, so only the unreadable text
  // remains in the file.
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write("not a property list");
  file.close();
  const kit::KeyMappingToolResult read = kit::runKeyMappingTool({"property", "--get", "UserKeyMapping"});
  // The output carries a complaint and no pairs, so the remap takes it for an empty mapping, and
  // it is up to the tool to refuse the write that follows.
  EXPECT_TRUE(F4HardwareRemap::parseUserKeyMapping(read.output).isEmpty());
  EXPECT_TRUE(read.output.contains(QStringLiteral("not a property list")));
  log.clear();
  remap.applyF4HardwareRemap();
  // The clear above had already switched the remap off, and the refused write must leave it that
  // way.
  EXPECT_FALSE(remap.didApplyF4HardwareRemap());
  ASSERT_EQ(log.size(), 1);
  EXPECT_TRUE(log.first().startsWith(QStringLiteral("GlobalEventManager: Failed to apply")));
  // The file is read directly, not through the tool, to show that its bytes are unchanged.
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), "not a property list");
}

}  // namespace
