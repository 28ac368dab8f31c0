// Where the desktop's applications are looked for: the XDG data folders, moved under
// TILEFOLD_ROOT with the system's other folders.

#include "kit/desktop_entries.h"
#include "kit/environment.h"
#include "kit/paths.h"
#include "support/scoped_env.h"

#include <gtest/gtest.h>

namespace {

// Each row sets the environment, reads the paths from it and compares the whole list, order
// included: the user's folder first, then the data folders in the order given, each with
// "applications" appended.
TEST(DesktopPaths, DataFoldersFollowTheEnvironmentAndTheRoot) {
  ScopedEnv home("HOME"), dataHome("XDG_DATA_HOME"), dataDirs("XDG_DATA_DIRS"), root("TILEFOLD_ROOT");
  kit::setEnvironmentVariable("HOME", "/home/u");
  // Unset, so that the user's folder has to be derived from HOME as /home/u/.local/share.
  kit::unsetEnvironmentVariable("XDG_DATA_HOME");
  kit::unsetEnvironmentVariable("TILEFOLD_ROOT");
  struct Case {
    const char* dataDirs;  // nullptr: unset
    const char* root;      // nullptr: unset
    QStringList folders;
  };
  // The "relative" part of the second row disappears, as only absolute folders count. In the third
  // row the root goes before the two default system folders, but not before the one in the home
  // folder.
  const Case cases[] = {
      {nullptr, nullptr,
       {"/home/u/.local/share/applications", "/usr/local/share/applications", "/usr/share/applications"}},
      {"/opt/a:relative:/var/lib/flatpak/exports/share", nullptr,
       {"/home/u/.local/share/applications", "/opt/a/applications", "/var/lib/flatpak/exports/share/applications"}},
      {nullptr, "/tmp/r",
       {"/home/u/.local/share/applications", "/tmp/r/usr/local/share/applications", "/tmp/r/usr/share/applications"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dataDirs ? c.dataDirs : "(unset)");
    // Both variables are set or unset in every row, so nothing carries over from the row before.
    if (c.dataDirs) kit::setEnvironmentVariable("XDG_DATA_DIRS", c.dataDirs);
    else kit::unsetEnvironmentVariable("XDG_DATA_DIRS");
    if (c.root) kit::setEnvironmentVariable("TILEFOLD_ROOT", c.root);
    else kit::unsetEnvironmentVariable("TILEFOLD_ROOT");
    EXPECT_EQ(kit::desktopApplicationFolders(kit::Paths::fromEnvironment()), c.folders);
  }
}

}  // namespace
