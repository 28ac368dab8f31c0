/*
 * Checks how application bundles on disk are found and turned into records. Most tests lay out
 * bundles under the fixture's temporary root, call the static folder walk with a depth limit and
 * an alias flag, and compare the candidates it returns. The later ones go on to the full scan, the
 * migration of folder settings, the building of records from candidates, and the scoped reading of
 * a bundle's Info.plist. User defaults and the main bundle are set on the fixture's backend before
 * the call that is to notice them.
 */
#include "catalogue/app_bundle.h"
#include "catalogue_fixture.h"

#include <QFileInfo>

namespace {

class DiscoveryTest : public CatalogueFixture {};

// Sorts the paths so that a comparison does not depend on the order of the walk. Expected lists
// must therefore be written in sorted order too: "/Foo.bundle/..." before "/Utilities/...".
QStringList contentPaths(const QList<AppManager::DiscoveredAppCandidate>& found) {
  QStringList out;
  for (const auto& c : found) out << c.contentPath;
  out.sort();
  return out;
}

TEST_F(DiscoveryTest, WalkHonoursDepthAndNeverEntersBundles) {
  const QString root = systemPath("/Applications");
  const QString terminal = writeBundle(root + "/Utilities", "Terminal", "com.apple.Terminal");
  // The root is depth 0, so a is 1, b is 2 and c is 3. With a limit of 2 the walk stops before it
  // reaches the folder that holds this bundle.
  writeBundle(root + "/a/b/c", "TooDeep");
  const QString plugin = writeBundle(root + "/Foo.bundle", "InBundle");  // Foo.bundle is a plain folder here
  writeBundle(root + "/Foo.bundle/Contents", "Hidden");                  // "Contents" is skipped by name
  writeBundle(terminal + "/Contents/Helpers", "Helper");                 // inside a bundle
  // This one lies directly in the root, well within the depth limit, so its leading dot is what
  // keeps it out of the result.
  writeBundle(root, ".Secret");

  const auto found = AppManager::collectAppBundles(root, root, 0, 2, false);
  EXPECT_EQ(contentPaths(found), (QStringList{plugin, terminal}));
  // A limit of 0 looks at the root alone. Both expected bundles are one folder down, and the
  // dotted one stays left out, so nothing is found.
  EXPECT_TRUE(AppManager::collectAppBundles(root, root, 0, 0, false).isEmpty());
}

TEST_F(DiscoveryTest, SymbolicLinksFollowTheAliasSetting) {
  const QString root = systemPath("/Applications");
  const QString elsewhere = writeBundle(backend.root() + "/Volumes/X", "Bar", "com.example.bar");
  // No bundle is written into the root here, so the folder must be made first or creating the link
  // would fail.
  QDir().mkpath(root);
  ASSERT_TRUE(QFile::link(elsewhere, root + "/Bar.app"));

  // With the alias flag off, a link is replaced by its target: both paths name the real bundle and
  // nothing shows that a link was involved.
  const auto plain = AppManager::collectAppBundles(root, root, 0, 2, false);
  ASSERT_EQ(plain.size(), 1);
  EXPECT_EQ(plain[0].sourcePath, elsewhere);
  EXPECT_EQ(plain[0].contentPath, elsewhere);
  EXPECT_FALSE(plain[0].isAlias);

  // With the flag on, the source path stays the link's own while the content path leads to the
  // real bundle, so the two differ.
  const auto aliases = AppManager::collectAppBundles(root, root, 0, 2, true);
  ASSERT_EQ(aliases.size(), 1);
  EXPECT_EQ(aliases[0].sourcePath, root + "/Bar.app");
  EXPECT_EQ(aliases[0].contentPath, elsewhere);
  EXPECT_TRUE(aliases[0].isAlias);
}

TEST_F(DiscoveryTest, LinkedFoldersAreWalkedOnceEach) {
  // A link back up the tree, two links to one folder and a link to a folder outside.
  const QString root = systemPath("/Applications");
  const QString tools = root + "/Tools";
  const QString calculator = writeBundle(tools, "Calculator", "com.example.calculator");
  const QString outside = backend.root() + "/Outside";
  writeBundle(outside, "Far", "com.example.far");
  // Relative to Tools, ".." is the root itself. A walk that did not remember the folders it had
  // visited would go round root, Tools, up and root again until the depth limit.
  ASSERT_TRUE(QFile::link("..", tools + "/up"));
  ASSERT_TRUE(QFile::link("Tools", root + "/again"));
  // This name sorts before "Tools", so a walk in name order meets the link first. The calculator
  // must still be reported under its real folder, not under the link.
  ASSERT_TRUE(QFile::link(tools, root + "/aardvark"));
  ASSERT_TRUE(QFile::link(outside, root + "/More"));

  // The larger limit leaves room for another trip round the loop, yet the result must stay the
  // same. The outside bundle is reported through the link's path, root + "/More", because its
  // folder has no other place under the root.
  for (const int maxDepth : {2, 4}) {
    SCOPED_TRACE(maxDepth);
    EXPECT_EQ(contentPaths(AppManager::collectAppBundles(root, root, 0, maxDepth, false)),
              (QStringList{root + "/More/Far.app", calculator}));
  }
}

TEST_F(DiscoveryTest, RelativeLinkResolvesAgainstItsFolderUnnormalised) {
  const QString apps = backend.root() + "/Apps";
  writeBundle(backend.root(), "Real");
  QDir().mkpath(apps);
  ASSERT_TRUE(QFile::link("../Real.app", apps + "/Real.app"));
  // The link's text is joined to the folder that holds the link, and ".." is left in the path.
  // Code that compares such a result with a cleaned path as text would see two different strings.
  EXPECT_EQ(resolveAliasTargetPath(apps + "/Real.app"), apps + "/../Real.app");
  // An ordinary bundle is no link, so it yields no target at all rather than its own path.
  EXPECT_FALSE(resolveAliasTargetPath(backend.root() + "/Real.app"));
}

TEST_F(DiscoveryTest, TheProgramItselfIsNeverACandidate) {
  const QString root = systemPath("/Applications");
  writeBundle(root, "Ostrel 26");
  writeBundle(root, "Notes", "com.apple.Notes");
  const auto found = AppManager::collectAppBundles(root, root, 0, 2, false);
  ASSERT_EQ(found.size(), 1);
  EXPECT_TRUE(LogManager::shared().getAllLogs().contains(
      "APP DISCOVERY: [" + root + "] Skipping internal app bundle named 'Ostrel 26'"));

  // Whatever its name, the bundle the program runs from is skipped.
  const QString own = writeBundle(root, "Launcher Copy");
  // The program's bundle is recognised from its executable path, three levels below the bundle
  // folder. The change takes effect on the next walk.
  backend.mutableMainBundle().executablePath = own + "/Contents/MacOS/tilefold";
  const auto withoutSelf = AppManager::collectAppBundles(root, root, 0, 2, false);
  // Two bundles now drop out for different reasons, one by its name and one by its location, which
  // leaves Notes.
  ASSERT_EQ(withoutSelf.size(), 1);
  EXPECT_EQ(withoutSelf[0].sourcePath, root + "/Notes.app");
  EXPECT_TRUE(LogManager::shared().getAllLogs().contains("APP DISCOVERY: [" + root + "] Skipping self app at " + own));
}

TEST_F(DiscoveryTest, ScanDropsDuplicatesSortsByNameAndSurvivesBadBundles) {
  const QString apps = systemPath("/Applications");
  // Written in the binary format, so the identifier checked below also proves that binary property
  // lists are read.
  writeBundle(apps, "Safari", "com.apple.Safari", kit::PropertyListFormat::Binary);
  writeBundle(apps + "/Tools", "calculator", "com.apple.calculator");
  writeBundle(systemPath("/System/Applications"), "Books", "com.apple.Books");
  const QString broken = apps + "/Broken.app";
  // An unreadable Info.plist must not cost the bundle its place: it is still listed under its file
  // name, just without an identifier.
  writeFile(broken + "/Contents/Info.plist", "this is not a property list");
  writeBundle(apps, "My.applet");
  // A custom folder inside /Applications finds Safari a second time.
  backend.standardUserDefaults().set("CustomAppFolderPaths", QStringList{apps});

  auto catalogue = makeCatalogue();
  const auto [found, urls] = catalogue->scanInstalledApps();
  // Sorting ignores case. By character code the lower-case "calculator" would come last, after
  // "Safari", and the lookups by position below would hit the wrong records.
  EXPECT_EQ(names(found), (QStringList{"Books", "Broken", "calculator", "My.applet", "Safari"}));
  const AppInfo& safari = found.last();
  EXPECT_EQ(safari.bundleIdentifier, QStringLiteral("com.apple.Safari"));
  EXPECT_EQ(safari.category, "Internet");
  EXPECT_FALSE(found[1].bundleIdentifier);  // the broken bundle
  // The custom folder has no recursive flag. The count of 3 matches the bundles directly inside
  // it, Safari, Broken and My.applet; the calculator, one folder down in Tools, is not met a
  // second time.
  EXPECT_TRUE(LogManager::shared().getAllLogs().contains("duplicatesRemoved=3"));
}

TEST_F(DiscoveryTest, OldRecursiveFlagMigratesToPerFolderFlags) {
  auto& d = backend.standardUserDefaults();
  d.set("CustomAppFolderPaths", QStringList{"/A", "/B"});
  d.set("CustomFoldersRecursive", true);
  auto catalogue = makeCatalogue();
  const auto settings = catalogue->customAppFolderSettings();
  // The single old flag is copied to each folder in the stored list, so both keep the behaviour
  // they had before.
  EXPECT_EQ(settings.recursiveFlags, (QMap<QString, bool>{{"/A", true}, {"/B", true}}));
  // The old key has to go: if it stayed, a later start could migrate again and overwrite flags
  // since changed for one folder.
  EXPECT_FALSE(d.contains("CustomFoldersRecursive"));
  EXPECT_EQ(d.dictionary("CustomAppFolderRecursiveFlags")->size(), 2);
}

TEST_F(DiscoveryTest, ManyCandidatesAreBuiltInOrder) {
  // A backend of its own, because work here must not run inline. Records may then be finished out
  // of order, and the result has to be put back in the order of the candidates.
  kit::TestBackend pooled(kit::TestBackend::Options{.inlineDispatch = false});
  const QString root = pooled.paths().system("/Applications");
  QList<AppManager::DiscoveredAppCandidate> candidates;
  for (int i = 0; i < 200; ++i) {
    // The number is padded to three digits, so 7 gives App007.app. Nothing is written to disk at
    // these paths, and each candidate must still yield a record.
    const QString path = root + QStringLiteral("/App%1.app").arg(i, 3, 10, QLatin1Char('0'));
    candidates << AppManager::DiscoveredAppCandidate{path, path, QFileInfo(path).fileName(), false, root};
  }
  AppManager catalogue(pooled.standardUserDefaults(), {}, false);
  const QList<AppInfo> built = catalogue.buildAppInfos(candidates);
  ASSERT_EQ(built.size(), 200);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(built[i].path, candidates[i].sourcePath);
}

}  // namespace

// Within a record's reading, its bundle's Info.plist is read once; a change shows after it, and
// another bundle is never answered from it.
TEST_F(DiscoveryTest, OneRecordReadsItsInfoOnceAndLaterReadingsSeeChanges) {
  const QString a = writeBundle(systemPath("/Applications"), "Alpha", "com.example.alpha");
  const QString b = writeBundle(systemPath("/Applications"), "Beta", "com.example.beta");
  // Replaces the whole property list, so afterwards the identifier is the one key left in it.
  const auto rewrite = [&](const QString& bundle, const QString& identifier) {
    kit::writePropertyListFile(bundle + "/Contents/Info.plist", QVariantMap{{"CFBundleIdentifier", identifier}});
  };
  {
    const BundleInfoReading reading(a);
    EXPECT_EQ(bundleIdentifierAt(a), "com.example.alpha");
    rewrite(a, "com.example.changed");
    EXPECT_EQ(bundleIdentifierAt(a), "com.example.alpha");  // the one reading of this record
    // The open reading belongs to the first bundle, so a question about the second is answered
    // from that bundle's own file.
    EXPECT_EQ(bundleIdentifierAt(b), "com.example.beta");
    {
      const BundleInfoReading inner(b);
      // The file changes after the inner reading is made but before it is first asked, and the new
      // value is returned. The reading is thus filled by the first question, not by its
      // construction.
      rewrite(b, "com.example.beta2");
      EXPECT_EQ(bundleIdentifierAt(b), "com.example.beta2");
      EXPECT_EQ(bundleIdentifierAt(a), "com.example.changed");  // only the innermost serves
    }
    // The outer reading serves again once the inner one ends, and still holds its first answer.
    // The fresh value read in between did not replace it.
    EXPECT_EQ(bundleIdentifierAt(a), "com.example.alpha");
  }
  EXPECT_EQ(bundleIdentifierAt(a), "com.example.changed");
  QFile::remove(a + "/Contents/Info.plist");
  const BundleInfoReading reading(a);
  EXPECT_EQ(readBundleInfo(a), std::nullopt);  // a missing file is remembered as missing
  // The file exists again, but the reading above is still alive and keeps its answer of "missing"
  // until it goes out of scope.
  rewrite(a, "com.example.back");
  EXPECT_EQ(readBundleInfo(a), std::nullopt);
}
