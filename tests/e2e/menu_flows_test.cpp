// The main menu on a desktop without a global menu bar (the suite's display has none), and the
// custom app-folders sheet of the settings, as a person reaches them with the keyboard and the
// pointer.

#include "e2e/harness/launcher_flow.h"
#include "e2e/harness/screen_check.h"

#include <QSet>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace e2e {
namespace {

std::string text(const QRect& r) {
  return QStringLiteral("%1x%2 at %3,%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y()).toStdString();
}

class MenuFlows : public LauncherFlow {
 protected:
  void TearDown() override {
    if (look_) XCloseDisplay(look_);
    look_ = nullptr;
    LauncherFlow::TearDown();
  }

  // What a window tells the window manager about its place: the window it belongs to
  // (WM_TRANSIENT_FOR, 0 for none) and whether it asks to stay above other windows. The suite's
  // display has no window manager, which would keep a window over the one it belongs to.
  struct PlaceHints {
    unsigned long transientFor = 0;
    bool above = false;
  };
  PlaceHints placeHintsOf(unsigned long window) {
    PlaceHints hints;
    if (!look_) look_ = XOpenDisplay(session->display().name().toLatin1().constData());
    if (!look_) return hints;
    ::Window owner = 0;
    if (XGetTransientForHint(look_, window, &owner)) hints.transientFor = owner;
    const Atom state = XInternAtom(look_, "_NET_WM_STATE", False);
    const Atom above = XInternAtom(look_, "_NET_WM_STATE_ABOVE", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(look_, window, state, 0, 32, False, XA_ATOM, &type, &format, &count, &after, &data) ==
            Success &&
        data) {
      const auto* atoms = reinterpret_cast<const Atom*>(data);
      for (unsigned long i = 0; i < count; ++i) hints.above = hints.above || atoms[i] == above;
      XFree(data);
    }
    return hints;
  }

  QSet<unsigned long> windowIds() {
    QSet<unsigned long> ids;
    for (const ServerWindow& w : session->display().windowsOf(session->pid())) ids.insert(w.id);
    return ids;
  }

  // A window of the program that was not there before (`before`), once it is mapped.
  std::optional<ServerWindow> newWindow(const QSet<unsigned long>& before) {
    for (const ServerWindow& w : session->display().windowsOf(session->pid())) {
      if (!before.contains(w.id) && !w.frame.isEmpty()) return w;
    }
    return std::nullopt;
  }

  std::optional<ServerWindow> windowTitled(const QString& title) {
    for (const ServerWindow& w : session->display().windowsOf(session->pid())) {
      if (w.title == title && !w.frame.isEmpty()) return w;
    }
    return std::nullopt;
  }

  bool settingsShown() { return windowTitled(QStringLiteral("Tilefold Settings")).has_value(); }

  // Opens the settings (centred, on the Options tab) with Ctrl+comma, then the App Management
  // section and its "Add User Applications Folder": the custom folders sheet, whose frame it
  // leaves in `sheet`.
  void openFoldersSheet(std::optional<ServerWindow>& sheet) {
    VirtualDisplay& display = session->display();
    ASSERT_FALSE(waitForStillScreen(display).isNull()) << why();
    display.key(QStringLiteral("ctrl+comma"));
    ASSERT_TRUE(waitUntil([&] { return settingsShown(); })) << "Ctrl+comma showed no settings window\n" << why();
    waitForStillScreen(display);
    display.click(QPoint(960, 410));  // the App Management section's header
    waitForStillScreen(display);
    const QSet<unsigned long> before = windowIds();
    display.click(QPoint(927, 531));  // its "Add User Applications Folder"
    ASSERT_TRUE(waitUntil([&] {
      sheet = newWindow(before);
      return sheet && sheet->frame.width() == 520;
    })) << "no custom folders sheet opened ("
        << session->saveScreenshot(QStringLiteral("no-sheet")).toStdString() << ")\n"
        << why();
    waitForStillScreen(display);
  }

 private:
  ::Display* look_ = nullptr;
};

TEST_F(MenuFlows, F10OpensTheMainMenuAtTheTopLeftAndItsAboutItemOpensTheAboutWindow) {
  startLauncher();
  VirtualDisplay& display = session->display();
  ASSERT_FALSE(waitForStillScreen(display).isNull()) << why();
  const QSet<unsigned long> before = windowIds();

  display.key(QStringLiteral("F10"));
  std::optional<ServerWindow> menu;
  ASSERT_TRUE(waitUntil([&] { return (menu = newWindow(before)).has_value(); }))
      << "F10 opened no menu (" << session->saveScreenshot(QStringLiteral("after-f10")).toStdString() << ")\n"
      << why();
  // The menu hangs from the launcher window's top left corner (the full-screen window's is the
  // screen's).
  EXPECT_LE(menu->frame.left(), 8) << text(menu->frame);
  EXPECT_LE(menu->frame.top(), 8) << text(menu->frame);
  EXPECT_LT(menu->frame.width(), 600) << "not a menu: " << text(menu->frame);
  waitForStillScreen(display);

  // The application's menu is the first; About is its first item.
  display.key(QStringLiteral("Down"));
  display.key(QStringLiteral("Right"));
  display.key(QStringLiteral("Return"));
  EXPECT_TRUE(waitUntil([&] { return windowTitled(QStringLiteral("About Tilefold")).has_value(); }))
      << "choosing About from the menu opened no About window ("
      << session->saveScreenshot(QStringLiteral("after-about")).toStdString() << ")\n"
      << why();
  EXPECT_TRUE(session->responsive()) << why();
}

TEST_F(MenuFlows, F10RecordedAsTheOpenShortcutClosesTheLauncherAndOpensNoMenu) {
  startWith({{QStringLiteral("openShortcut"), QStringLiteral("Custom")},
             {QStringLiteral("customOpenShortcut"), QStringLiteral("keyCode:109;mods:")}});
  VirtualDisplay& display = session->display();
  ASSERT_FALSE(waitForStillScreen(display).isNull()) << why();
  const QSet<unsigned long> before = windowIds();

  display.key(QStringLiteral("F10"));
  EXPECT_TRUE(waitUntil([&] { return !launcherShown(); })) << "F10 did not close the launcher\n" << why();
  waitForStillScreen(display);
  EXPECT_FALSE(newWindow(before).has_value())
      << "F10 opened a menu though it is the open shortcut ("
      << session->saveScreenshot(QStringLiteral("after-f10")).toStdString() << ")\n"
      << why();
  EXPECT_TRUE(session->running()) << why();
}

// The sheet is as high as what it holds: "Done" lies inside it, 20 points from its right edge and
// 40 above its bottom, and a click on it ends the sheet.
TEST_F(MenuFlows, TheCustomFoldersSheetShowsDoneAndAClickOnItClosesTheSheet) {
  startLauncher();
  std::optional<ServerWindow> sheet;
  ASSERT_NO_FATAL_FAILURE(openFoldersSheet(sheet));
  VirtualDisplay& display = session->display();

  display.click(QPoint(sheet->frame.right() - 50, sheet->frame.bottom() - 51));
  EXPECT_TRUE(waitUntil([&] { return !windowIds().contains(sheet->id); }))
      << "the click on Done left the sheet open (" << session->saveScreenshot(QStringLiteral("sheet")).toStdString()
      << ")\n" << why();
  EXPECT_TRUE(settingsShown()) << why();
  EXPECT_TRUE(session->responsive()) << why();
}

// Over the floating compact launcher the folder chooser opens in front of the settings window,
// which stays open while it runs and after it is cancelled. The chooser belongs to the sheet and
// stays above other windows, as the floating launcher does, so that a window manager keeps it
// in front of both.
TEST_F(MenuFlows, InCompactModeTheFolderChooserOpensOverTheSettingsAndTheSettingsStay) {
  startWith({{QStringLiteral("compactMode"), true}});
  std::optional<ServerWindow> sheet;
  ASSERT_NO_FATAL_FAILURE(openFoldersSheet(sheet));
  VirtualDisplay& display = session->display();

  display.click(QPoint(sheet->frame.left() + 75, sheet->frame.top() + 219));  // "Add folder"
  std::optional<ServerWindow> chooser;
  const QString title = QStringLiteral("Select custom folders to include in Tilefold");
  ASSERT_TRUE(waitUntil([&] { return (chooser = windowTitled(title)).has_value(); }))
      << "Add folder opened no folder chooser\n" << why();
  waitForStillScreen(display);
  chooser = windowTitled(title);
  ASSERT_TRUE(chooser) << "the folder chooser went away by itself\n" << why();
  EXPECT_EQ(display.windowAt(chooser->frame.center()), chooser->id)
      << "the folder chooser is not in front (" << session->saveScreenshot(QStringLiteral("chooser")).toStdString()
      << ")\n" << why();
  EXPECT_TRUE(settingsShown()) << "the settings window went away when the chooser opened\n" << why();
  const PlaceHints hints = placeHintsOf(chooser->id);
  EXPECT_EQ(hints.transientFor, sheet->id) << "the chooser does not belong to the sheet";
  EXPECT_TRUE(hints.above) << "the chooser may go below the floating launcher";

  display.key(QStringLiteral("Escape"));
  ASSERT_TRUE(waitUntil([&] { return !windowTitled(title).has_value(); })) << "Escape left the chooser open\n" << why();
  waitForStillScreen(display);
  EXPECT_TRUE(settingsShown()) << "the settings window went away with the chooser ("
                               << session->saveScreenshot(QStringLiteral("after-chooser")).toStdString() << ")\n"
                               << why();
  EXPECT_TRUE(windowIds().contains(sheet->id)) << "the sheet went away with the chooser\n" << why();
  EXPECT_TRUE(session->responsive()) << why();
}

}  // namespace
}  // namespace e2e
