// Every fuzz target's seeds and every input once found to crash, hang or exhaust memory in one of
// the readers, fed through the same entry points as the fuzzing engine uses.

#include "fuzz_targets.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

class FuzzReplay : public ::testing::TestWithParam<const fuzzing::Target*> {
 protected:
  static void SetUpTestSuite() { fuzzing::prepareProcess(); }
};

TEST_P(FuzzReplay, SeedsAndKeptInputsReadWithoutFault) {
  const fuzzing::Target& target = *GetParam();
  const QList<QByteArray> seeds = target.seeds();
  EXPECT_FALSE(seeds.isEmpty()) << "every target starts from valid inputs";
  for (const QByteArray& seed : seeds) target.run(seed);

  const QDir kept(QStringLiteral(TILEFOLD_FUZZ_DIR "/regressions/") + QLatin1String(target.name));
  for (const QFileInfo& file : kept.entryInfoList(QDir::Files)) {
    SCOPED_TRACE(file.filePath().toStdString());
    QFile input(file.filePath());
    ASSERT_TRUE(input.open(QIODevice::ReadOnly));
    target.run(input.readAll());
  }
}

// Kept inputs sit in a folder named for their target; a misspelt folder would never be replayed.
TEST(FuzzRegressions, EveryFolderNamesATarget) {
  const QDir root(QStringLiteral(TILEFOLD_FUZZ_DIR "/regressions"));
  for (const QString& name : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    EXPECT_NE(fuzzing::findTarget(name), nullptr) << name.toStdString();
  }
}

std::vector<const fuzzing::Target*> allTargets() {
  std::vector<const fuzzing::Target*> all;
  for (const fuzzing::Target& target : fuzzing::targets()) all.push_back(&target);
  return all;
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, ::testing::ValuesIn(allTargets()),
                         [](const auto& info) { return std::string(info.param->name); });

}  // namespace
