// The chosen icon, carried into the application's image, the program's desktop entry (a picture in
// the user's icon folder and a user entry naming it, with its marker) and the companion tile's,
// under a temporary XDG home.

#include "onboarding/app_icon_store.h"
#include "kit/application.h"
#include "kit/command_runner.h"
#include "kit/desktop_entry_editing.h"
#include "kit/dock_stand_in.h"
#include "kit/extended_attributes.h"
#include "kit/test_backend.h"
#include "kit/user_defaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <gtest/gtest.h>

namespace {

// Gives empty bytes when the file cannot be opened, so a missing file and an empty one look the
// same here. Tests that must tell them apart also ask QFileInfo::exists.
QByteArray read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates the parent folders first, because the temporary home starts without them. The file is
// closed when f goes out of scope, so the bytes are on disk before the caller goes on. A failed
// ASSERT_TRUE leaves only this helper; the test that called it keeps running with the failure
// recorded.
void write(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

struct AppIconStoreTest : ::testing::Test {
  AppIconStoreTest()
      : dock(backend.userDefaults(kit::DockStandIn::domainName)),
        store(&dock, [this]() -> std::optional<QString> { return companion; }) {
    bundle = backend.root() + "/Tilefold.app";
    backend.mutableMainBundle().bundlePath = bundle;
    backend.mutableMainBundle().executablePath = bundle + "/tilefold";
    QDir().mkpath(bundle + "/Contents/Resources");
  }
  // Image files are recognised by their content, whatever their extension.
  void writeIcon(const QString& file, QColor colour) {
    // One flat colour per icon lets a single pixel tell which icon was used. Any point inside 16
    // by 16 would do; the tests sample (4, 4).
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(bundle + "/Contents/Resources/" + file, "PNG"));
  }
  QString resource(const QString& file) const { return bundle + "/Contents/Resources/" + file; }
  QString marker(const QString& entry) const {
    // The "-" stands for a missing value, so a comparison against an absent entry or key fails
    // with readable text instead of reading an empty optional.
    return kit::desktopEntryValue(read(AppIconStore::userEntryPath(entry)), AppIconStore::markerKey).value_or("-");
  }
  QString iconKey(const QString& entry) const {
    return kit::desktopEntryValue(read(AppIconStore::userEntryPath(entry)), "Icon").value_or("-");
  }

  // The order of these members matters: dock is built from the backend, and store keeps the
  // address of dock and a lambda reading companion. Destruction runs the other way, so the store
  // goes before the things it refers to.
  kit::TestBackend backend;
  kit::DockStandIn dock;
  QString bundle;
  std::optional<QString> companion;
  AppIconStore store;
};

TEST_F(AppIconStoreTest, TheChosenIconBecomesTheApplicationsIcon) {
  writeIcon("Midnight.icns", Qt::blue);
  // The choice has to be in the defaults before applyChosenIcon runs, since that call is handed
  // the defaults and the bundle and no icon name.
  backend.standardUserDefaults().set(AppIconStore::selectedIconKey, QStringLiteral("Midnight.icns"));
  store.applyChosenIcon(backend.standardUserDefaults(), backend.mainBundle());
  EXPECT_EQ(kit::application().applicationIconImage().pixelColor(4, 4), QColor(Qt::blue));
  EXPECT_EQ(store.currentIcon().pixelColor(4, 4), QColor(Qt::blue));
  EXPECT_EQ(store.selectionName(), QStringLiteral("Midnight.icns"));
}

TEST_F(AppIconStoreTest, WithoutAUsableChoiceTheOriginalIconIsShown) {
  writeIcon("AppIcon.png", Qt::green);
  // The two ways a choice can be unusable: an empty name, and a name with no file behind it in the
  // bundle.
  for (const QString& chosen : {QString(), QStringLiteral("Missing.icns")}) {
    // Puts a real picture in place first. The null check below then shows that applyChosenIcon
    // cleared it, not merely that none was ever set, which matters in the second round too.
    kit::application().setApplicationIconImage(QImage(4, 4, QImage::Format_ARGB32));
    backend.standardUserDefaults().set(AppIconStore::selectedIconKey, chosen);
    store.applyChosenIcon(backend.standardUserDefaults(), backend.mainBundle());
    EXPECT_TRUE(kit::application().applicationIconImage().isNull()) << chosen.toStdString();
    // The application's own image is null at this point, yet the store still has a picture to
    // show: it falls back to AppIcon.png from the bundle.
    EXPECT_EQ(store.currentIcon().pixelColor(4, 4), QColor(Qt::green)) << chosen.toStdString();
    EXPECT_EQ(store.selectionName(), std::nullopt) << chosen.toStdString();
  }
}

TEST_F(AppIconStoreTest, AChoiceWritesTheUserEntryAndTheOriginalRemovesIt) {
  writeIcon("Icon7-Launchpad-Sequoia.icns", Qt::red);
  writeIcon("AppIcon.png", Qt::green);
  // applyIcon takes the full path of the resource, while the defaults and the entry's marker hold
  // only its file name, as the next checks show.
  ASSERT_TRUE(store.applyIcon(resource("Icon7-Launchpad-Sequoia.icns")));
  EXPECT_EQ(backend.standardUserDefaults().string(AppIconStore::selectedIconKey), "Icon7-Launchpad-Sequoia.icns");
  EXPECT_EQ(marker(AppIconStore::programEntryId), "Icon7-Launchpad-Sequoia.icns");
  // The Icon key names the picture without folder or extension, so both are added here. The path
  // is worked out now because the key can no longer be read once the entry is removed further
  // down.
  const QString png = AppIconStore::iconFolder() + "/" + iconKey(AppIconStore::programEntryId) + ".png";
  // The source is 16 by 16, so the written picture has been scaled up to 512 by 512. The point
  // (100, 100) below lies outside the source's own size and is red only if the scaled picture is
  // filled.
  EXPECT_EQ(QImage(png).size(), QSize(512, 512));
  EXPECT_EQ(QImage(png).pixelColor(100, 100), QColor(Qt::red));
  EXPECT_EQ(dock.iconRefreshes(), 1);

  // An empty optional means the original icon. It undoes each trace of the choice: the user entry,
  // its picture and the stored key, which is removed and not just emptied.
  ASSERT_TRUE(store.applyIcon(std::nullopt));
  EXPECT_FALSE(QFileInfo::exists(AppIconStore::userEntryPath(AppIconStore::programEntryId)));
  EXPECT_FALSE(QFileInfo::exists(png));
  EXPECT_FALSE(backend.standardUserDefaults().string(AppIconStore::selectedIconKey).has_value());
  EXPECT_EQ(store.currentIcon().pixelColor(4, 4), QColor(Qt::green));
  // Going back to the original asks the dock for a refresh as well, so the count moves from 1 to
  // 2.
  EXPECT_EQ(dock.iconRefreshes(), 2);
}

TEST_F(AppIconStoreTest, TheUsersOwnEntryIsSetAsideAndComesBack) {
  writeIcon("Icon8-Apps-Golden-Gate.icns", Qt::yellow);
  // Both Exec and Icon differ from the program's own, which shows what a choice changes: Exec is
  // carried over into the written entry, Icon is replaced.
  const QByteArray mine = "[Desktop Entry]\nType=Application\nName=My Tilefold\nExec=tilefold --mine\nIcon=mine\n";
  write(AppIconStore::userEntryPath(AppIconStore::programEntryId), mine);
  ASSERT_TRUE(store.applyIcon(resource("Icon8-Apps-Golden-Gate.icns")));
  const QByteArray written = read(AppIconStore::userEntryPath(AppIconStore::programEntryId));
  EXPECT_EQ(kit::desktopEntryValue(written, "Exec"), "tilefold --mine");
  EXPECT_NE(iconKey(AppIconStore::programEntryId), "mine");
  store.applyIcon(std::nullopt);
  // The whole file is compared, not single keys, so the user's entry has to come back byte for
  // byte.
  EXPECT_EQ(read(AppIconStore::userEntryPath(AppIconStore::programEntryId)), mine);
}

TEST_F(AppIconStoreTest, AFailedWriteKeepsTheChoiceAndLeavesTheCompanionAlone) {
  writeIcon("Icon6-Apps-TaHOE-Dark.icns", Qt::darkGray);
  // A companion with an installed entry is set up on purpose. Without one, leaving it alone would
  // prove nothing.
  companion = QStringLiteral("tilefold-dock.desktop");
  write(backend.paths().dataDirs.first() + "/applications/tilefold-dock.desktop",
        "[Desktop Entry]\nType=Application\nName=Tilefold Dock\nExec=tilefold-dock\n");
  // The data folder cannot take the entry: a file stands where its folder would be (whatever
  // the rights the test runs with).
  write(backend.paths().dataHome + "/applications", "a file");
  // The result reports the failed entry, but the choice itself is stored all the same: the
  // selection name and the current icon below already give the new icon. Callers cannot take false
  // to mean that nothing changed.
  EXPECT_FALSE(store.applyIcon(resource("Icon6-Apps-TaHOE-Dark.icns")));
  EXPECT_EQ(store.selectionName(), "Icon6-Apps-TaHOE-Dark.icns");
  EXPECT_EQ(store.currentIcon().pixelColor(4, 4), QColor(Qt::darkGray));
  EXPECT_FALSE(QFileInfo::exists(AppIconStore::userEntryPath(*companion)));
  // The dock is not asked to refresh when the program's entry could not be written.
  EXPECT_EQ(dock.iconRefreshes(), 0);
}

TEST_F(AppIconStoreTest, TheCompanionsMarkerFollowsTheSelection) {
  writeIcon("Icon5-Launchpad-Tilefold-version-Dark.icns", Qt::black);
  companion = QStringLiteral("tilefold-dock.desktop");
  const QString entry = *companion;
  // The entry is put in a system data folder, not the user's. syncBundleIcon has to find it there
  // and write the marked copy at the user entry path, which is where marker() looks.
  write(backend.paths().dataDirs.first() + "/applications/" + entry,
        "[Desktop Entry]\nType=Application\nName=Tilefold Dock\nExec=tilefold-dock\nIcon=tilefold\n");
  EXPECT_FALSE(AppIconStore::appliedIconMatchesSelection(entry)) << "no marker never matches";

  // Each row pairs a stored choice with the marker expected after a sync. The word "default"
  // stands both for no choice and for a choice whose file is gone, so the marker follows the icon
  // really in use and not the raw stored text.
  const struct {
    std::optional<QString> chosen;
    QString marker;
  } cases[] = {{"Icon5-Launchpad-Tilefold-version-Dark.icns", "Icon5-Launchpad-Tilefold-version-Dark.icns"},
               {std::nullopt, "default"},
               {"Gone.icns", "default"}};  // a stored choice whose resource is gone
  for (const auto& c : cases) {
    if (c.chosen) {
      backend.standardUserDefaults().set(AppIconStore::selectedIconKey, *c.chosen);
    } else {
      // Removing the key is a different state from storing an empty name, so the row without a
      // choice takes the key away altogether.
      backend.standardUserDefaults().remove(AppIconStore::selectedIconKey);
    }
    ASSERT_TRUE(store.syncBundleIcon(entry)) << c.marker.toStdString();
    EXPECT_EQ(marker(entry), c.marker);
    EXPECT_TRUE(AppIconStore::appliedIconMatchesSelection(entry)) << c.marker.toStdString();
  }
  // A matching marker whose picture is gone does not match.
  backend.standardUserDefaults().set(AppIconStore::selectedIconKey, "Icon5-Launchpad-Tilefold-version-Dark.icns");
  // Syncing again first makes marker and picture both right. Deleting the icon folder then changes
  // one thing only, so the mismatch below can come from nothing but the missing picture.
  ASSERT_TRUE(store.syncBundleIcon(entry));
  QDir(AppIconStore::iconFolder()).removeRecursively();
  EXPECT_FALSE(AppIconStore::appliedIconMatchesSelection(entry));
  // No entry of this name was written in any data folder, so there is nothing to start from and
  // the sync reports false.
  EXPECT_FALSE(store.syncBundleIcon("absent.desktop"));
}

TEST_F(AppIconStoreTest, BadVariantsAndEntriesDoNotCrash) {
  // The extension is right but the content is no picture. This and the absent file below are
  // separate failures, and both have to end in false.
  write(resource("Broken.icns"), "not an icon");
  EXPECT_FALSE(AppIconStore::writeCustomIcon(resource("Broken.icns"), AppIconStore::programEntryId));
  EXPECT_FALSE(AppIconStore::writeCustomIcon(resource("Absent.icns"), AppIconStore::programEntryId));
  // An entry of the user's that does not parse is kept aside as it was.
  writeIcon("Icon1-Launchpad-original-modern-Dark.icns", Qt::blue);
  // These bytes are neither valid UTF-8 nor a desktop entry. The write still succeeds, and the
  // set-aside copy is compared as raw bytes, so the store must not pass it through text decoding.
  write(AppIconStore::userEntryPath(AppIconStore::programEntryId), "\xff\xfe garbage");
  EXPECT_TRUE(AppIconStore::writeCustomIcon(resource("Icon1-Launchpad-original-modern-Dark.icns"),
                                            AppIconStore::programEntryId));
  EXPECT_EQ(read(AppIconStore::setAsidePath(AppIconStore::programEntryId)), "\xff\xfe garbage");
}

TEST_F(AppIconStoreTest, TheCleanUpRemovesOnlyThePicturesThisStoreNames) {
  writeIcon("Icon1-Blue.icns", Qt::blue);
  writeIcon("Icon2-Red.icns", Qt::red);
  const QString folder = AppIconStore::iconFolder();
  // Files of the shared icon folder that share the program's prefix but are not this entry's.
  const QStringList others{"tilefold-dock-Icon1-Blue.png", "tilefold-dock-Icon2-Red.png", "tilefold-mine.png",
                           "tilefold-Icon9-Gone.png"};
  for (const QString& name : others) write(folder + "/" + name, "someone else's picture");

  // The steps build on each other: the second expects the first one's picture to be gone, and the
  // third expects the second one's to be gone, so their order must be kept.
  const struct {
    const char* label;
    std::optional<QString> chosen;
    QStringList ownPictures;  // this entry's pictures in the folder afterwards
  } steps[] = {
      {"a first choice", "Icon1-Blue.icns", {"tilefold-Icon1-Blue.png"}},
      {"another choice replaces the first one's picture", "Icon2-Red.icns", {"tilefold-Icon2-Red.png"}},
      {"the original icon removes the entry's picture", std::nullopt, {}},
  };
  for (const auto& step : steps) {
    ASSERT_TRUE(store.applyIcon(step.chosen ? std::optional(resource(*step.chosen)) : std::nullopt)) << step.label;
    QStringList expected = others + step.ownPictures;
    // entryList returns names sorted, so the expected list has to be sorted too. Comparing whole
    // lists catches a leftover picture as well as a wrongly deleted one.
    expected.sort();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name), expected) << step.label;
  }
  // The listing above compares names only; reading the bytes shows that the foreign files were not
  // overwritten either.
  for (const QString& name : others) EXPECT_EQ(read(folder + "/" + name), "someone else's picture") << name.toStdString();
}

TEST_F(AppIconStoreTest, TheNewestEntryOfTheUsersIsTheOneThatComesBack) {
  writeIcon("Icon3-Green.icns", Qt::green);
  const QByteArray older = "[Desktop Entry]\nType=Application\nName=Tilefold\nExec=tilefold --older\n";
  const QByteArray newer = "[Desktop Entry]\nType=Application\nName=Tilefold\nExec=tilefold --newer\n";
  const QString entry = AppIconStore::userEntryPath(AppIconStore::programEntryId);
  const QString aside = AppIconStore::setAsidePath(AppIconStore::programEntryId);
  // Each row runs one full round of choosing an icon and going back. In the fourth, older is set
  // aside by the choice, newer is then written over the store's entry, and going back must keep
  // newer and drop older.
  const struct {
    const char* label;
    std::optional<QByteArray> keptAside;  // a copy set aside by an earlier choice
    std::optional<QByteArray> usersEntry;
    std::optional<QByteArray> replacesOurs;  // an entry of the user's written over ours after the choice
    std::optional<QByteArray> afterRestore;
  } cases[] = {
      {"the user's entry is set aside and comes back", std::nullopt, newer, std::nullopt, newer},
      {"a stale copy aside gives way to the newer entry", older, newer, std::nullopt, newer},
      {"a copy aside comes back when no entry stands", older, std::nullopt, std::nullopt, older},
      {"the user's own entry over ours stays, the older copy goes", std::nullopt, older, newer, newer},
      {"no entry of the user's at all", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    // The rows share the same two paths, so both files are cleared to keep one row's result out of
    // the next.
    QFile::remove(entry);
    QFile::remove(aside);
    if (c.keptAside) write(aside, *c.keptAside);
    if (c.usersEntry) write(entry, *c.usersEntry);
    ASSERT_TRUE(store.applyIcon(resource("Icon3-Green.icns"))) << c.label;
    EXPECT_EQ(marker(AppIconStore::programEntryId), "Icon3-Green.icns") << c.label;
    if (c.usersEntry) {
      // When a row also has an earlier copy aside, this shows that it was overwritten: the second
      // row starts with older aside and must now find newer there.
      EXPECT_EQ(read(aside), *c.usersEntry) << c.label << ": the entry as it stood is kept aside";
      EXPECT_EQ(kit::desktopEntryValue(read(entry), "Exec"), kit::desktopEntryValue(*c.usersEntry, "Exec"))
          << c.label << ": the written entry starts from the user's";
    }
    // The replacement carries no marker, which is what sets it apart from an entry written by the
    // store.
    if (c.replacesOurs) write(entry, *c.replacesOurs);
    ASSERT_TRUE(store.applyIcon(std::nullopt)) << c.label;
    EXPECT_EQ(QFileInfo::exists(entry), c.afterRestore.has_value()) << c.label;
    if (c.afterRestore) {
      EXPECT_EQ(read(entry), *c.afterRestore) << c.label;
    }
    // Checked for each row. A copy left behind would be brought back by a later return to the
    // original icon, long after it stopped being the user's latest.
    EXPECT_FALSE(QFileInfo::exists(aside)) << c.label << ": no copy is left to come back later";
  }
}

TEST_F(AppIconStoreTest, RunCommandGivesTheExitStatusOrMinusOne) {
  kit::ProcessCommandRunner processes;
  EXPECT_EQ(runCommand("/bin/true", {}, &processes), 0);
  // An odd status such as 3 shows that the program's own code is passed on and not folded into a
  // plain success or failure.
  EXPECT_EQ(runCommand("/bin/sh", {"-c", "exit 3"}, &processes), 3);
  // The path lies in the temporary root, where no such file was made, so the program cannot start.
  // The -1 cannot be confused with an exit status, which is not negative.
  EXPECT_EQ(runCommand(backend.root() + "/not-a-program", {}, &processes), -1);
}

TEST_F(AppIconStoreTest, ExtendedAttributesRoundTripInTheUserNamespace) {
  const QString file = backend.root() + "/attributed";
  // The file has to exist before an attribute can be set on it.
  write(file, "x");
  try {
    kit::XAttr::set("com.marvek.ostrel.app.appliedIcon", "Icon7.icns", file);
  } catch (const kit::XAttr::Error& e) {
    // Some file systems and mounts take no user attributes, which says nothing about this code, so
    // those two errors skip the test. Any other error fails it.
    if (e.code() == ENOTSUP || e.code() == EPERM) GTEST_SKIP() << "the file system refuses user attributes";
    FAIL() << e.what();
  }
  EXPECT_EQ(kit::XAttr::get("com.marvek.ostrel.app.appliedIcon", file), "Icon7.icns");
  // Linux keeps these attributes under the "user." prefix. The name with and without the prefix
  // must reach the same attribute, so the prefix is added only where it is lacking.
  EXPECT_EQ(kit::XAttr::get("user.com.marvek.ostrel.app.appliedIcon", file), "Icon7.icns");
  kit::XAttr::remove("com.marvek.ostrel.app.appliedIcon", file);
  try {
    kit::XAttr::get("com.marvek.ostrel.app.appliedIcon", file);
    // FAIL returns from the test by itself, so it is reached only if get did not throw and is not
    // caught by the handler below.
    FAIL() << "read after removal";
  } catch (const kit::XAttr::Error& e) {
    EXPECT_FALSE(e.localizedDescription().isEmpty());
  }
}

}  // namespace
