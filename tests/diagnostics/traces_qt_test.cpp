// The shared traces on the Qt backend: they write on their own queues into the backend's log
// folder, with the real system in their header.

#include "diagnostics/folder_zoom_diagnostics.h"
#include "diagnostics/launcher_glass_diagnostics.h"
#include "diagnostics/trace_log.h"
#include "kit/backend.h"
#include "kit/paths.h"
#include "kit/user_defaults.h"
#include "support/qt_backend_fixture.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// A file that cannot be opened reads as empty text. The waits below rely on this, since they may
// look before a trace's queue has created its file.
QString contents(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

TEST(TracesOnTheQtBackendTest, SharedTracesAppendInTheLogFolder) {
  QtBackendScope scope;
  kit::standardUserDefaults().set(FolderZoomDiagnostics::kSwitchKey, true);
  kit::standardUserDefaults().set(LauncherGlassDiagnostics::kSwitchKey, true);
  FolderZoomDiagnostics::shared().log(QStringLiteral("open: tile"));
  FolderZoomDiagnostics::shared().logCloseSwap({QStringLiteral("a")});
  LauncherGlassDiagnostics::shared().log(QStringLiteral("glass: appearance flipped to Dark"));

  const QString zoom = kit::paths().logs + QStringLiteral("/FolderZoom.log");
  const QString glass = kit::paths().logs + QStringLiteral("/LauncherGlass.log");
  // The lines are written on the traces' own queues, so the files are polled. Each wait looks for
  // the last line logged to that file; the header and earlier lines are checked only afterwards.
  ASSERT_TRUE(QtBackendScope::waitFor([&] { return contents(zoom).contains(QStringLiteral("close swap")); }));
  ASSERT_TRUE(QtBackendScope::waitFor([&] { return contents(glass).contains(QStringLiteral("flipped")); }));
  for (const QString& text : {contents(zoom), contents(glass)}) {
    EXPECT_TRUE(text.startsWith(QStringLiteral("\n=== "))) << text.toStdString();
    // The zoom trace was given two lines and still has a single header, so the header belongs to
    // the start of the writing and not to each line.
    EXPECT_EQ(text.count(QStringLiteral("\n=== ")), 1) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral(" +0000 Tilefold "))) << text.toStdString();
    // The text opens with a newline, so section 0 is empty and the header is section 1.
    const QString header = text.section(QLatin1Char('\n'), 1, 1);
    EXPECT_TRUE(header.endsWith(QStringLiteral("), ") + TraceLog::systemText(kit::backend().systemInfo())))
        << header.toStdString();
    EXPECT_FALSE(header.contains(QStringLiteral("(linux "))) << "the kernel's name repeats the system's";
  }
  EXPECT_LT(contents(zoom).indexOf(QStringLiteral(" open: tile\n")), contents(zoom).indexOf(QStringLiteral("close")));
}

}  // namespace
