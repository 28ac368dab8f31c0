/*
 * Checks how application and folder records pass to and from JSON, and how an application's icon
 * is read from its bundle. The record tests build JSON by hand or from a record, then look at what
 * decoding fills in, refuses or leaves out. The icon test writes bundles to disk and compares the
 * images read from them.
 */
#include "catalogue_fixture.h"

namespace {

class RecordsTest : public CatalogueFixture {};

TEST_F(RecordsTest, OptionalKeysFallBackAndRoundTrip) {
  const QString bundle = writeBundle(backend.root() + "/Apps", "Maps", "com.apple.Maps");
  const QUuid id = QUuid::createUuid();
  // "isAlias" is absent and "bundleIdentifier" is empty. The first reads as false, and the empty
  // string counts as missing, so the identifier comes from the bundle on disk.
  QJsonObject stored{{"id", uuidString(id)}, {"name", "Maps"}, {"path", bundle}, {"bundleIdentifier", ""},
                     {"category", "Utilities"}, {"isEmptyIcon", false}};
  const auto app = AppInfo::fromJson(stored);
  ASSERT_TRUE(app);
  EXPECT_FALSE(app->isAlias);
  EXPECT_EQ(app->bundleIdentifier, QStringLiteral("com.apple.Maps"));  // read from the bundle
  EXPECT_EQ(app->id, id);

  AppInfo plain = *app;
  // An unset optional must leave its key out of the JSON altogether.
  plain.bundleIdentifier.reset();
  const QJsonObject written = plain.toJson();
  EXPECT_FALSE(written.contains("customName"));
  EXPECT_FALSE(written.contains("bundleIdentifier"));
  EXPECT_EQ(written.value("id").toString(), uuidString(id));
  EXPECT_EQ(uuidString(id), uuidString(id).toUpper());
}

TEST_F(RecordsTest, AListWithOneBadRecordFailsAsAWhole) {
  for (const char* missing : {"id", "name", "path", "category", "isEmptyIcon"}) {
    SCOPED_TRACE(missing);
    AppInfo good;
    good.id = QUuid::createUuid();
    good.name = "A";
    good.path = "/A.app";
    good.category = "Utilities";
    // Differs from the good record by one key only, so that key alone causes the failure. The good
    // record before it must not come back as a partial list.
    QJsonObject bad = good.toJson();
    bad.remove(missing);
    const QByteArray json = QJsonDocument(QJsonArray{good.toJson(), bad}).toJson();
    EXPECT_FALSE(decodeAppInfos(json));
  }
}

TEST_F(RecordsTest, FolderWithoutCreationDateReadsAsDistantPastAndDatesUseThe2001Epoch) {
  const QJsonObject stored{{"id", uuidString(QUuid::createUuid())}, {"name", "Games"}, {"apps", QJsonArray{}}};
  const auto folder = Folder::fromJson(stored);
  ASSERT_TRUE(folder);
  EXPECT_EQ(folder->createdAt, distantPast());
  Folder dated = *folder;
  // One minute after the start of 2001 in UTC, hence 60.0 seconds. Local time would shift the
  // result by the zone's offset.
  dated.createdAt = QDateTime(QDate(2001, 1, 1), QTime(0, 1), Qt::UTC);
  EXPECT_DOUBLE_EQ(dated.toJson().value("createdAt").toDouble(), 60.0);
}

// Comparing two records with EXPECT_EQ therefore says nothing about their name or path; check
// those fields one by one.
TEST_F(RecordsTest, EqualityLooksOnlyAtIdAndCustomName) {
  AppInfo a;
  a.id = QUuid::createUuid();
  a.name = "One";
  AppInfo b = a;
  b.name = "Two";
  b.path = "/elsewhere";
  EXPECT_EQ(a, b);
  b.customName = QStringLiteral("Mine");
  EXPECT_NE(a, b);
}

}  // namespace

#include "catalogue/app_icon.h"

namespace {

class AppIconTest : public CatalogueFixture {};

TEST_F(AppIconTest, BundleIconFileIsReadElseTheGenericIcon) {
  const QString bundle = writeBundle(backend.root() + "/Apps", "Paint");
  QVariantMap info{{"CFBundleName", "Paint"}, {"CFBundleIconFile", "Paint.png"}};
  kit::writePropertyListFile(bundle + "/Contents/Info.plist", info);
  // One solid colour, so scaling from 512 to 256 leaves the centre pixel exactly red.
  QImage red(512, 512, QImage::Format_ARGB32);
  red.fill(Qt::red);
  QDir().mkpath(bundle + "/Contents/Resources");
  ASSERT_TRUE(red.save(bundle + "/Contents/Resources/Paint.png"));

  const QImage icon = applicationIconAt(bundle);
  EXPECT_EQ(icon.width(), 256);  // scaled down to the default record size
  EXPECT_EQ(icon.pixelColor(128, 128), QColor(Qt::red));

  const QString plain = writeBundle(backend.root() + "/Apps", "Plain");
  EXPECT_EQ(applicationIconAt(plain), genericApplicationIcon());
  EXPECT_EQ(applicationIconAt(backend.root() + "/Apps/Missing.app"), genericApplicationIcon());
}

}  // namespace
