// The desktop's own applications: which entries of the XDG folders become tiles, with what
// names and icons, and how they launch.

#include "catalogue/app_icon.h"
#include "catalogue/app_launching.h"
#include "catalogue/desktop_entry_apps.h"
#include "catalogue_fixture.h"
#include "kit/desktop_entries.h"
#include "kit/window_list.h"
#include "kit/workspace.h"
#include "support/held_executor.h"
#include "support/recording_launch_host.h"
#include "support/scoped_env.h"

#include <QDeadlineTimer>
#include <QImage>
#include <QThread>

namespace {

class DesktopEntriesTest : public CatalogueFixture {
 protected:
  void SetUp() override {
    // The user's folder takes precedence over the system one, so an entry here replaces a system
    // entry with the same ID.
    user = backend.paths().dataHome + "/applications";
    system = backend.paths().system("/usr/share") + "/applications";
  }

  // Adds the group header, so a body holds just the keys; each key line has to bring its own line
  // break.
  void writeEntry(const QString& path, const QByteArray& body) { writeFile(path, "[Desktop Entry]\n" + body); }

  void writePng(const QString& path, int size, QColor color) {
    QDir().mkpath(QFileInfo(path).path());
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(color);
    ASSERT_TRUE(image.save(path, "PNG"));
  }

  int logCount(const QString& text) const { return LogManager::shared().getAllLogs().count(text); }

  // The pointer leads into the list passed in, so that list must outlive it; null means that no
  // tile has the identifier.
  const AppInfo* find(const QList<AppInfo>& apps, const QString& identifier) {
    for (const AppInfo& a : apps) {
      if (a.bundleIdentifier == identifier) return &a;
    }
    return nullptr;
  }

  QString user, system;
};

TEST_F(DesktopEntriesTest, FixtureTreeBecomesTheMenusApplications) {
  const QString iconFile = backend.root() + "/own-icon.png";
  writePng(iconFile, 64, Qt::red);
  const QString hicolor = backend.paths().system("/usr/share") + "/icons/hicolor";
  // The same icon name stands for a green bitmap here and a blue drawing below, so the colour in
  // the tile tells which of them was taken.
  writePng(hicolor + "/48x48/apps/themed.png", 48, Qt::green);
  writeFile(hicolor + "/scalable/apps/themed.svg",
            "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16'><rect width='16' height='16' "
            "fill='#0000ff'/></svg>");

  writeEntry(user + "/editor.desktop",
             "Type=Application\nName=Editor\nName[de]=Bearbeiter\nExec=true %F\nIcon=" + iconFile.toUtf8() + "\n");
  writeEntry(system + "/editor.desktop", "Type=Application\nName=System Editor\nExec=true\n");
  // Hidden in the user's folder also hides the system entry with the same ID, which on its own
  // would give a tile.
  writeEntry(user + "/removed.desktop", "Type=Application\nName=Removed\nExec=true\nHidden=true\n");
  writeEntry(system + "/removed.desktop", "Type=Application\nName=Removed\nExec=true\n");
  writeEntry(system + "/helper.desktop", "Type=Application\nName=Helper\nExec=true\nNoDisplay=true\n");
  writeEntry(system + "/kde-only.desktop", "Type=Application\nName=KDE Only\nExec=true\nOnlyShowIn=KDE;\n");
  writeEntry(system + "/gnome-only.desktop", "Type=Application\nName=GNOME Only\nExec=true\nOnlyShowIn=GNOME;\n");
  writeEntry(system + "/not-kde.desktop", "Type=Application\nName=Not KDE\nExec=true\nNotShowIn=KDE;\n");
  writeEntry(system + "/kde/konsole.desktop", "Type=Application\nName=Konsole\nExec=true\nIcon=themed\n");
  writeEntry(system + "/absent.desktop",
             "Type=Application\nName=Absent\nExec=true\nTryExec=/nonexistent/tilefold-absent\n");
  writeEntry(system + "/website.desktop", "Type=Link\nName=Website\nURL=https://example.org\n");
  // Written without writeEntry(), so the file has no group header and cannot be parsed.
  writeFile(system + "/broken.desktop", "this is = not [a desktop entry\n\x01\x02");
  writeEntry(system + "/noexec.desktop", "Type=Application\nName=No Exec\n");
  writeEntry(system + "/noicon.desktop", "Type=Application\nName=No Icon\nExec=true\nIcon=tilefold-no-such-icon\n");
  // An applications "folder" that cannot be listed: the others are still read.
  writeFile(backend.paths().system("/usr/local/share") + "/applications", "not a folder");

  // The shared log may hold the same lines from an earlier scan, so each is counted before this
  // scan and compared afterwards.
  const int brokenBefore = logCount("DESKTOP ENTRIES: Skipping " + system + "/broken.desktop: does not parse");
  const int noExecBefore = logCount("DESKTOP ENTRIES: Skipping " + system + "/noexec.desktop: has no Exec");
  const int folderBefore = logCount("DESKTOP ENTRIES: Cannot read folder");
  const int absentBefore = logCount("DESKTOP ENTRIES: Skipping " + system + "/absent.desktop: its program is not installed");
  const int iconBefore = logCount("APP DISCOVERY: No icon \"tilefold-no-such-icon\" found for " + system);

  // Both are set before the scan reads them: KDE decides OnlyShowIn and NotShowIn, and de picks
  // Name[de], which is why Editor is expected as Bearbeiter.
  ScopedEnv desktop("XDG_CURRENT_DESKTOP", "KDE");
  ScopedEnv language("LANGUAGE", "de");
  const QList<AppInfo> apps = desktopEntryApps(backend.paths(), directRecordImageSources());

  struct Case {
    const char* identifier;
    const char* name;  // nullptr: no tile
    QString path;
  };
  const Case cases[] = {
      {"editor", "Bearbeiter", user + "/editor.desktop"},  // localized; shadows the system one
      {"removed", nullptr, {}},                          // hidden by the user's own entry
      {"helper", nullptr, {}},                           // NoDisplay
      {"kde-only", "KDE Only", system + "/kde-only.desktop"},
      {"gnome-only", nullptr, {}},
      {"not-kde", nullptr, {}},
      {"kde-konsole", "Konsole", system + "/kde/konsole.desktop"},  // subfolder ID
      {"absent", nullptr, {}},                                      // TryExec missing
      {"website", nullptr, {}},                                     // not an application
      {"broken", nullptr, {}},
      {"noexec", nullptr, {}},
      {"noicon", "No Icon", system + "/noicon.desktop"},
  };
  int expected = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.identifier);
    const AppInfo* app = find(apps, c.identifier);
    if (!c.name) {
      EXPECT_EQ(app, nullptr);
      continue;
    }
    ++expected;
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(app->name, c.name);
    EXPECT_EQ(app->path, c.path);
    EXPECT_FALSE(app->isAlias);
    EXPECT_FALSE(app->icon.isNull());
  }
  // The table expects four tiles: editor, kde-only, kde-konsole and noicon. Comparing the size
  // also catches a tile whose identifier the table does not list.
  EXPECT_EQ(apps.size(), expected);

  // Icons: the entry's own file, the theme's scalable image drawn at the record size, the generic one.
  const QImage own = find(apps, "editor")->icon;
  EXPECT_EQ(own.pixelColor(own.width() / 2, own.height() / 2), QColor(Qt::red));
  const QImage themed = find(apps, "kde-konsole")->icon;
  EXPECT_EQ(themed.width(), 256);
  // The bitmap has 48 pixels and the record 256, so the scalable image is preferred; blue at the
  // centre shows it, where green would mean an enlarged bitmap.
  EXPECT_EQ(themed.pixelColor(128, 128), QColor(Qt::blue));
  EXPECT_EQ(find(apps, "noicon")->icon, genericApplicationIcon());

  // One line for each piece of bad input.
  EXPECT_EQ(logCount("DESKTOP ENTRIES: Skipping " + system + "/broken.desktop: does not parse"), brokenBefore + 1);
  EXPECT_EQ(logCount("DESKTOP ENTRIES: Skipping " + system + "/noexec.desktop: has no Exec"), noExecBefore + 1);
  EXPECT_EQ(logCount("DESKTOP ENTRIES: Cannot read folder"), folderBefore + 1);
  EXPECT_EQ(logCount("DESKTOP ENTRIES: Skipping " + system + "/absent.desktop: its program is not installed"),
            absentBefore + 1);
  EXPECT_EQ(logCount("APP DISCOVERY: No icon \"tilefold-no-such-icon\" found for " + system), iconBefore + 1);

  // Removal: the user's own entry may go to the Trash, a system one may not.
  EXPECT_FALSE(AppManager::isSystemApp(*find(apps, "editor")));
  EXPECT_TRUE(AppManager::isSystemApp(*find(apps, "kde-only")));
}

TEST_F(DesktopEntriesTest, LinkedFoldersAreReadOnceEachUnderTheirOwnIds) {
  // A link back up the tree, two more links to one folder (one sorting before it), a link to a
  // folder outside the tree that links back in, and the same applications folder listed twice.
  const QString outside = backend.root() + "/outside";
  writeEntry(system + "/top.desktop", "Type=Application\nName=Top\nExec=true\n");
  writeEntry(system + "/vendor/tool.desktop", "Type=Application\nName=Tool\nExec=true\n");
  writeEntry(system + "/vendor/deep/inner.desktop", "Type=Application\nName=Inner\nExec=true\n");
  writeEntry(outside + "/far.desktop", "Type=Application\nName=Far\nExec=true\n");
  // A relative link is resolved from the folder that holds it, so this one leads from vendor back
  // to the applications folder itself.
  ASSERT_TRUE(QFile::link("..", system + "/vendor/up"));
  ASSERT_TRUE(QFile::link("vendor", system + "/loop"));
  // Comes before vendor in name order. Were links followed as they turn up, the tool would get the
  // ID aardvark-tool instead of vendor-tool.
  ASSERT_TRUE(QFile::link(system + "/vendor", system + "/aardvark"));
  ASSERT_TRUE(QFile::link("../../vendor", system + "/vendor/deep/sideways"));
  ASSERT_TRUE(QFile::link(outside, system + "/away"));
  // Closes a loop through away: from the applications folder to outside and back again. The walk
  // has to notice that it has read that folder already.
  ASSERT_TRUE(QFile::link(system, outside + "/back"));

  const QList<kit::DesktopEntryFile> files = kit::findDesktopEntryFiles({user, system, system});
  QStringList ids;
  for (const kit::DesktopEntryFile& file : files) ids << file.id + " " + file.path;
  // Real folders come first and give the IDs their names; the linked outside folder follows, under
  // the name of its link. Its path is the one through the link, away/far.desktop, not the resolved
  // one under outside.
  EXPECT_EQ(ids, (QStringList{"top.desktop " + system + "/top.desktop",
                              "vendor-deep-inner.desktop " + system + "/vendor/deep/inner.desktop",
                              "vendor-tool.desktop " + system + "/vendor/tool.desktop",
                              "away-far.desktop " + system + "/away/far.desktop"}));

  // One tile for each entry, under the same ID.
  const QList<AppInfo> apps = desktopEntryApps(backend.paths(), directRecordImageSources());
  QStringList identifiers;
  for (const AppInfo& a : apps) identifiers << a.bundleIdentifier.value_or(QString());
  identifiers.sort();
  EXPECT_EQ(identifiers, (QStringList{"away-far", "top", "vendor-deep-inner", "vendor-tool"}));
}

TEST_F(DesktopEntriesTest, ScanListsEntriesBesideBundles) {
  writeBundle(systemPath("/Applications"), "Calculator", "com.example.calculator");
  writeEntry(system + "/calendar.desktop", "Type=Application\nName=Calendar\nExec=true\n");
  auto catalogue = makeCatalogue();
  // The scan is called directly, without a load, so the test sees its own list before anything is
  // put on the grid.
  const auto [apps, urls] = catalogue->scanInstalledApps(catalogue->scanNaming());
  ASSERT_EQ(names(apps), (QStringList{"Calculator", "Calendar"}));
  EXPECT_EQ(apps[1].path, system + "/calendar.desktop");
  // An entry has no bundle identifier of its own; its ID, the file name without .desktop, takes
  // that place.
  EXPECT_EQ(apps[1].bundleIdentifier, QString("calendar"));
}

TEST_F(DesktopEntriesTest, ThemeIconsAreDecodedAtTheTileSize) {
  const QString hicolor = backend.paths().system("/usr/share") + "/icons/hicolor";
  // Each size has its own colour, so the centre pixel tells which folder an icon came from and the
  // width tells whether it was scaled.
  const std::pair<int, QColor> bitmaps[] = {{32, Qt::red}, {48, Qt::green}, {128, Qt::blue}, {256, Qt::yellow}};
  for (const auto& [size, colour] : bitmaps) {
    writePng(hicolor + QString("/%1x%1/apps/sized.png").arg(size), size, colour);
  }
  writeFile(hicolor + "/scalable/apps/drawn.svg",
            "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16'><rect width='16' height='16' "
            "fill='#00ffff'/></svg>");
  writeEntry(system + "/sized.desktop", "Type=Application\nName=Sized\nExec=true\nIcon=sized\n");
  writeEntry(system + "/drawn.desktop", "Type=Application\nName=Drawn\nExec=true\nIcon=drawn\n");

  struct Case {
    const char* entry;
    int pixels;  // the tile's bitmap
    int drawn;   // the tile's drawing (0: the bitmap's)
    int width;   // of the record's icon
    QColor colour;
  };
  // For 148 pixels the next larger folder is 256, scaled down to 148. With a drawing of 115 the
  // 128 bitmap already covers the drawing, so it is taken unscaled and the icon is 128 wide. For
  // 300 nothing is large enough, and 256 stays 256.
  const Case cases[] = {
      {"sized", 48, 0, 48, Qt::green},     // the folder of that size
      {"sized", 100, 0, 100, Qt::blue},    // the next larger folder, scaled down once
      {"sized", 148, 0, 148, Qt::yellow},
      {"sized", 300, 0, 256, Qt::yellow},  // the largest there is, not scaled up
      {"sized", 148, 115, 128, Qt::blue},  // large enough for the drawing: kept as it is
      {"drawn", 148, 0, 148, Qt::cyan},    // a scalable image is drawn at the size
      {"drawn", 148, 115, 148, Qt::cyan},  // at the bitmap's size, not the drawing's
  };
  for (const Case& c : cases) {
    const QImage icon = desktopEntryIcon(system + "/" + c.entry + ".desktop", c.pixels, c.drawn);
    EXPECT_EQ(icon.size(), QSize(c.width, c.width)) << c.entry << " at " << c.pixels;
    EXPECT_EQ(icon.pixelColor(icon.width() / 2, icon.width() / 2), c.colour) << c.entry << " at " << c.pixels;
  }
}

TEST_F(DesktopEntriesTest, ThemeFoldersAreListedThroughLinksAndWithoutHiddenOrBrokenFiles) {
  const QString hicolor = backend.paths().system("/usr/share") + "/icons/hicolor";
  const QString elsewhere = backend.root() + "/elsewhere";
  writePng(elsewhere + "/file.png", 48, Qt::green);
  writePng(elsewhere + "/64/apps/viafolder.png", 64, Qt::blue);
  // The one real file of this name. The 128 one made below is a link to nothing, so a request for
  // 128 has to fall back to these 32 pixels.
  writePng(hicolor + "/32x32/apps/broken.png", 32, Qt::red);
  writePng(hicolor + "/48x48/apps/.hidden.png", 48, Qt::yellow);
  writePng(hicolor + "/rootfile.png", 48, Qt::yellow);  // beside the size folders: no icon of a size
  // QFile::link makes no folders, so the ones that are to hold the links must exist first.
  QDir().mkpath(hicolor + "/128x128/apps");
  QDir().mkpath(hicolor + "/48x48/apps");
  ASSERT_TRUE(QFile::link(elsewhere + "/file.png", hicolor + "/48x48/apps/linked.png"));
  ASSERT_TRUE(QFile::link(elsewhere + "/64", hicolor + "/64x64"));
  ASSERT_TRUE(QFile::link(elsewhere + "/missing.png", hicolor + "/128x128/apps/broken.png"));
  // Called once the whole tree stands, so that the lookups below list these folders afresh instead
  // of using an index made earlier.
  kit::forgetDesktopIconIndex();

  struct Case {
    const char* icon;
    int pixels;
    int width;  // 0: the generic icon
    QColor colour;
  };
  const Case cases[] = {
      {"linked", 48, 48, Qt::green},     // a file that is a link
      {"viafolder", 64, 64, Qt::blue},   // a size folder that is a link
      {"broken", 128, 32, Qt::red},      // a broken link is no image: the smaller one serves
      {".hidden", 48, 0, QColor()},      // hidden files are not the theme's
      {"rootfile", 48, 0, QColor()},
  };
  for (const Case& c : cases) {
    // The dot is taken off the entry's file name only; Icon keeps it, so the lookup of .hidden is
    // what gets tested, not a hidden entry file.
    const QString entry = system + "/" + QString::fromLatin1(c.icon).remove('.') + ".desktop";
    writeEntry(entry, "Type=Application\nName=Icon\nExec=true\nIcon=" + QByteArray(c.icon) + "\n");
    const QImage icon = desktopEntryIcon(entry, c.pixels);
    if (c.width == 0) {
      EXPECT_EQ(icon, genericApplicationIcon(c.pixels)) << c.icon;
      continue;
    }
    EXPECT_EQ(icon.size(), QSize(c.width, c.width)) << c.icon;
    EXPECT_EQ(icon.pixelColor(icon.width() / 2, icon.width() / 2), c.colour) << c.icon;
  }
}

class DesktopEntryLaunchTest : public DesktopEntriesTest {
 protected:
  void SetUp() override {
    DesktopEntriesTest::SetUp();
    host.onPrint = [this](const QString& line) { printed << line; };
    launcher = makeCatalogue({}, &host);
  }
  void TearDown() override {
    // The installed workspace is a local of the test body, so the pointer is taken back before
    // launcher is destroyed and before another test runs.
    kit::installWorkspace(nullptr);
  }
  // Declared before launcher, which is given a pointer to it, so that it is destroyed after
  // launcher.
  RecordingLaunchHost host;
  std::unique_ptr<AppManager> launcher;
  QStringList printed;
};

TEST_F(DesktopEntryLaunchTest, LaunchesThroughTheWorkspaceAndRecordsIt) {
  QStringList started;
  kit::Workspace::ProcessProbe probe;
  probe.isAlive = [](qint64) { return true; };
  probe.systemProcesses = [] { return std::vector<kit::WorkspaceApplication>{}; };
  // Plays a start that succeeds: it notes the path and reports process 4242, and no program runs.
  probe.startDesktopEntry = [&](const QString& path, QString*) {
    started << path;
    return std::optional<qint64>(4242);
  };
  kit::Workspace pretend(probe);
  kit::installWorkspace(&pretend);
  const QString entry = system + "/viewer.desktop";
  writeEntry(entry, "Type=Application\nName=Viewer\nExec=true %U\n");
  QList<QUrl> recorded;
  host.onRecordLaunch = [&](const QUrl& url) { recorded << url; };

  launcher->launchApp(QUrl::fromLocalFile(entry), std::nullopt, false, true);
  backend.virtualClock().runUntilIdle();

  EXPECT_EQ(started, QStringList{entry});
  EXPECT_EQ(recorded, QList<QUrl>{QUrl::fromLocalFile(entry)});
  EXPECT_TRUE(printed.isEmpty());
  // The command runner was not used either, so the launch did not fall back to a command.
  EXPECT_TRUE(backend.recordingRunner().calls().isEmpty());
}

TEST_F(DesktopEntryLaunchTest, FailedLaunchIsLoggedAndNotRetried) {
  kit::Workspace::ProcessProbe probe;
  probe.systemProcesses = [] { return std::vector<kit::WorkspaceApplication>{}; };
  // A failed start is an empty result with a reason in error; that reason has to reach the log
  // line below.
  probe.startDesktopEntry = [](const QString&, QString* error) {
    *error = "Failed to execute child process";
    return std::optional<qint64>();
  };
  kit::Workspace pretend(probe);
  kit::installWorkspace(&pretend);
  const QString entry = system + "/gone.desktop";
  writeEntry(entry, "Type=Application\nName=Gone\nExec=true\n");
  const QString line = "LAUNCH: Gone (" + entry + ") could not be started: Failed to execute child process";
  const int before = logCount(line);

  launcher->launchApp(QUrl::fromLocalFile(entry), std::nullopt, false, true);
  backend.virtualClock().runUntilIdle();

  // Exactly one more line: a second attempt would fail in the same way and log it again.
  EXPECT_EQ(logCount(line), before + 1);
  EXPECT_TRUE(printed.isEmpty());
  EXPECT_TRUE(backend.recordingRunner().calls().isEmpty());
}

// The main thread only hands the launch over: the entry is read and its program started on a
// worker, and so is the later look at the process table; each step ends on the main thread with
// what the worker found.
TEST_F(DesktopEntryLaunchTest, TheEntryAndTheProcessTableAreReadOnAWorker) {
  // Keeps the work handed to it until runHeld(), so the test can look at the state between the
  // main thread's part and the worker's.
  auto worker = std::make_shared<HeldExecutor>();
  // From here on the clock to drive is the one in held, not the one in the fixture's backend. With
  // inline dispatch off, work for the main thread waits for a turn of that clock.
  kit::TestBackend held{{.inlineDispatch = false, .executor = worker}};
  QStringList started;
  int processTableReads = 0;
  kit::Workspace::ProcessProbe probe;
  // Reports the started process as gone, which makes the later check find a quick quit.
  probe.isAlive = [](qint64) { return false; };
  probe.systemProcesses = [&] {
    ++processTableReads;
    return std::vector<kit::WorkspaceApplication>{};
  };
  probe.startDesktopEntry = [&](const QString& path, QString*) {
    started << path;
    return std::optional<qint64>(4242);
  };
  kit::Workspace pretend(probe);
  kit::installWorkspace(&pretend);
  kit::SimulatedWindowList windows;
  host.windowListOverride = &windows;
  host.onUsesRealLiquidGlass = [] { return true; };
  host.onRetryQuickQuitLaunches = [] { return true; };
  QStringList registered;
  host.onRegisterLaunchedApp = [&](const std::optional<kit::WorkspaceApplication>& app,
                                                const QString& name) { registered << name + (app ? "+app" : ""); };
  const QString entry = system + "/viewer.desktop";
  writeEntry(entry, "Type=Application\nName=Viewer\nExec=true\n");
  const QString quit = "LAUNCH: Renamed Viewer (" + entry + ") could not be started: it quit within moments of starting";
  const int quitsBefore = logCount(quit);

  launcher->launchApp(QUrl::fromLocalFile(entry), std::nullopt, true, true);
  // What the worker reads is the entry as it is when the worker runs.
  writeEntry(entry, "Type=Application\nName=Renamed Viewer\nExec=true\n");
  // Even a drained clock starts nothing: the launch waits as the one job in the executor.
  held.virtualClock().runUntilIdle();
  EXPECT_TRUE(started.isEmpty());
  EXPECT_TRUE(registered.isEmpty());
  ASSERT_EQ(worker->held(), 1u);

  worker->runHeld();
  EXPECT_EQ(started, QStringList{entry});
  EXPECT_TRUE(registered.isEmpty()) << "the launch finished off the main thread";
  // Runs what is due now without moving the time, so the hand-back to the main thread happens but
  // the quick-quit check does not come due yet.
  held.virtualClock().advance(0);
  EXPECT_EQ(registered, QStringList{"Renamed Viewer+app"});

  // The quick-quit check comes due and asks the worker.
  held.virtualClock().advance(1.5);
  EXPECT_EQ(processTableReads, 0);
  ASSERT_EQ(worker->held(), 1u);
  worker->runHeld();
  EXPECT_EQ(processTableReads, 1);
  // The worker has its answer, but the line is logged only in a later turn of the main thread,
  // which the idle run below provides.
  EXPECT_EQ(logCount(quit), quitsBefore);
  held.virtualClock().runUntilIdle();
  EXPECT_EQ(logCount(quit), quitsBefore + 1);
}

// For real: field codes without files expand to nothing, the rest reaches the program as
// separate arguments, never through a shell, in the folder the entry's Path names; and the
// applications folder may hold a folder link loop.
TEST_F(DesktopEntryLaunchTest, FieldCodesExpandForRealAndTheProgramRunsInItsPath) {
  // The real probe, so a real process starts; only the process list is replaced with an empty one,
  // so that programs running on the machine play no part.
  kit::Workspace::ProcessProbe probe = kit::Workspace::systemProbe();
  probe.systemProcesses = [] { return std::vector<kit::WorkspaceApplication>{}; };
  kit::Workspace real(probe);
  kit::installWorkspace(&real);
  const QString marker = backend.root() + "/marker.txt";
  const QString script = backend.root() + "/bin/write-args";
  // The script writes a side file and then renames it, so marker.txt appears complete in one step.
  // The wait below checks just that it exists and could otherwise read half the output.
  writeFile(script, "#!/bin/sh\n{ pwd; for a in \"$@\"; do echo \"[$a]\"; done; } > '" + marker.toUtf8() + ".part'\nmv '" +
                        marker.toUtf8() + ".part' '" + marker.toUtf8() + "'\n");
  // writeFile() sets no execute bits, and without them the entry's program could not start.
  QFile::setPermissions(script, QFile::permissions(script) | QFileDevice::ExeOwner | QFileDevice::ExeUser);
  // Put in canonical form because the script prints its folder with pwd and the output is compared
  // byte for byte; a link in the root's path could make the two differ.
  const QString work = QFileInfo(backend.root()).canonicalFilePath() + "/work";
  QDir().mkpath(work);
  QDir().mkpath(system + "/vendor");
  ASSERT_TRUE(QFile::link("..", system + "/vendor/up"));
  const QString entry = system + "/args.desktop";
  // Word by word: %U and %f vanish, --name=%c becomes --name=Args, the quoted part stays one
  // argument, ;echo arrives as plain text, %k gives the entry's path, and %i becomes the two
  // arguments --icon and args.
  writeEntry(entry, "Type=Application\nName=Args\nExec=" + script.toUtf8() +
                        " %U --name=%c \"two words\" ;echo %f %k %i\nIcon=args\nPath=" + work.toUtf8() + "\n");

  launcher->launchApp(QUrl::fromLocalFile(entry), std::nullopt, false, true);
  backend.virtualClock().runUntilIdle();

  // The program is a real process that the virtual clock does not govern, so the wait runs on real
  // time, up to 10 s in steps of 10 ms.
  QDeadlineTimer deadline(10000);
  while (!QFileInfo::exists(marker) && !deadline.hasExpired()) QThread::msleep(10);
  QFile file(marker);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), work.toUtf8() + "\n[--name=Args]\n[two words]\n[;echo]\n[" + entry.toUtf8() +
                                "]\n[--icon]\n[args]\n");
  EXPECT_TRUE(printed.isEmpty());
}

}  // namespace
