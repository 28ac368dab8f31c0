// Property lists as QVariant trees, in both formats.

#include "kit/property_list.h"

#include <QDateTime>
#include <QVariantList>
#include <QVariantMap>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Equal values of the same types all the way down: QVariant's own == calls true and 1 equal.
::testing::AssertionResult sameTree(const QVariant& a, const QVariant& b, const QString& at = QStringLiteral("root")) {
  // Types come first, so the conversions below are made on two values of the same kind, and an
  // integer that returns as a double fails here with both type names.
  if (a.metaType() != b.metaType()) {
    return ::testing::AssertionFailure() << at.toStdString() << ": " << a.typeName() << " vs " << b.typeName();
  }
  if (a.metaType().id() == QMetaType::QVariantList) {
    const QVariantList x = a.toList(), y = b.toList();
    if (x.size() != y.size()) return ::testing::AssertionFailure() << at.toStdString() << ": array sizes differ";
    for (qsizetype i = 0; i < x.size(); ++i) {
      // The path grows with the depth, as in root.list[2].inner[0], so a failure names the exact
      // place. The first difference ends the walk.
      if (auto r = sameTree(x[i], y[i], at + QStringLiteral("[%1]").arg(i)); !r) return r;
    }
    return ::testing::AssertionSuccess();
  }
  if (a.metaType().id() == QMetaType::QVariantMap) {
    const QVariantMap x = a.toMap(), y = b.toMap();
    // A QVariantMap keeps its keys sorted, so the lists match whatever the order of insertion.
    // Once they match, the lookup below cannot silently return a default for a missing key.
    if (x.keys() != y.keys()) return ::testing::AssertionFailure() << at.toStdString() << ": keys differ";
    for (auto it = x.cbegin(); it != x.cend(); ++it) {
      if (auto r = sameTree(it.value(), y.value(it.key()), at + QLatin1Char('.') + it.key()); !r) return r;
    }
    return ::testing::AssertionSuccess();
  }
  if (a != b) {
    return ::testing::AssertionFailure() << at.toStdString() << ": " << a.toString().toStdString() << " vs "
                                         << b.toString().toStdString();
  }
  return ::testing::AssertionSuccess();
}

// Fixed to UTC so that the result does not depend on the time zone of the machine, and in whole
// seconds because the XML format stores no fractions.
QDateTime utc(int y, int mo, int d, int h, int mi, int s) {
  return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

class PropertyListRoundTrip : public ::testing::TestWithParam<kit::PropertyListFormat> {};

TEST_P(PropertyListRoundTrip, KeepsEveryTypeOfANestedTree) {
  // Picks values that a format could easily bend: 3.0 must not return as an integer, 1 << 40 needs
  // more than 32 bits, the text needs escaping in XML, and the data contains a zero byte, hence
  // its explicit length of 4. The binary format counts dates in seconds from the start of 2001, so
  // the one from 1999 is negative there.
  const QVariantMap tree{
      {"flag", true},
      {"off", false},
      {"one", qint64(1)},
      {"negative", qint64(-42)},
      {"most negative", std::numeric_limits<qint64>::min()},
      {"large", qint64(1) << 40},
      {"whole double", 3.0},
      {"double", -0.125},
      {"text", QStringLiteral("Grüße, 日本 & <tags>")},
      {"empty text", QString()},
      {"data", QByteArray("\x00\x01\xfe\xff", 4)},
      {"date", QVariant(utc(2024, 2, 29, 23, 59, 58))},
      {"before reference date", QVariant(utc(1999, 12, 31, 12, 0, 1))},
      {"list",
       QVariantList{qint64(7), QStringLiteral("seven"),
                    QVariantMap{{"inner", QVariantList{false, 2.5}}, {"deep", QVariantMap{{"n", qint64(-1)}}}}}},
      {"empty list", QVariantList{}},
      {"empty dict", QVariantMap{}},
  };

  const QByteArray bytes = kit::serializePropertyList(tree, GetParam());
  ASSERT_FALSE(bytes.isEmpty());
  // Checks both directions: binary output must carry this header and XML output must not.
  EXPECT_EQ(bytes.startsWith("bplist00"), GetParam() == kit::PropertyListFormat::Binary);

  QString error;
  const std::optional<QVariant> back = kit::parsePropertyList(bytes, &error);
  // Stops here on failure, because the next line reads the optional's value.
  ASSERT_TRUE(back) << error.toStdString();
  EXPECT_TRUE(sameTree(*back, QVariant(tree)));
}

INSTANTIATE_TEST_SUITE_P(Formats, PropertyListRoundTrip,
                         ::testing::Values(kit::PropertyListFormat::Xml, kit::PropertyListFormat::Binary),
                         [](const auto& info) {
                           // Names the two runs in the test output, where they would otherwise be
                           // numbered.
                           return info.param == kit::PropertyListFormat::Xml ? "Xml" : "Binary";
                         });

TEST(PropertyList, RejectsBytesThatAreNoPropertyList) {
  // Covers no bytes at all, plain text, and a valid binary header followed by only two bytes; the
  // length of 10 is 8 for the header plus those 2. Each must fail and also leave a message.
  for (const QByteArray& bytes : {QByteArray(), QByteArray("not a plist"), QByteArray("bplist00\x01\x02", 10)}) {
    QString error;
    EXPECT_FALSE(kit::parsePropertyList(bytes, &error)) << bytes.toStdString();
    EXPECT_FALSE(error.isEmpty());
  }
}

}  // namespace
