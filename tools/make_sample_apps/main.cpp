// make_sample_apps <root> [count] [--folders]: writes sample application bundles under
// <root>/System/Applications and <root>/Applications, and a few desktop entries under
// <root>/usr/share/applications, so the launcher has something of both kinds to show on a machine
// without them. With a count larger than the fixed set, numbered extra bundles in
// <root>/Applications make up the rest (for measurements with many applications). --folders also
// puts the last 84 bundles into a folder of 4 and one of 80: a layout backup file
// <root>/sample-folders.tilefoldbackup, and the launcher's saved tiles and folders under the
// configuration folder <root>/folders-config, which a run takes with XDG_CONFIG_HOME set to it.
//
// make_sample_apps --desktop-tree <data-home> <count>: writes <count> numbered desktop entries
// into <data-home>/applications with their icons in <data-home>/icons/hicolor (half PNG in every
// bitmap size of the theme, half SVG, a few named by absolute path), and nothing else: a user's
// data folder (XDG_DATA_HOME) with a large number of applications.

#include "make_sample_apps/desktop_tree.h"
#include "make_sample_apps/sample_apps.h"
#include "make_sample_apps/sample_folders.h"

#include <QDir>
#include <QGuiApplication>
#include <QTextStream>

int main(int argc, char* argv[]) {
  // The icons need fonts, hence a GUI application, but never a display.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);

  QTextStream err(stderr);
  QStringList arguments = QGuiApplication::arguments();
  if (arguments.size() > 1 && arguments.at(1) == QLatin1String("--desktop-tree")) {
    bool countOk = false;
    const int count = arguments.size() == 4 ? arguments.at(3).toInt(&countOk) : 0;
    if (!countOk || count < 0) {
      err << "usage: make_sample_apps --desktop-tree <data-home> <count>\n";
      return 2;
    }
    const QString dataHome = QDir(arguments.at(2)).absolutePath();
    const sampleapps::WriteResult written = sampleapps::writeDesktopTree(dataHome, count);
    if (!written.error.isEmpty()) {
      err << "make_sample_apps: " << written.error << '\n';
      return 1;
    }
    QTextStream(stdout) << "Wrote " << written.bundles << " desktop entries under " << dataHome << '\n';
    return 0;
  }
  const bool folders = arguments.removeAll(QStringLiteral("--folders")) > 0;
  bool countOk = true;
  const int count = arguments.size() == 3 ? arguments.at(2).toInt(&countOk) : 0;
  if (arguments.size() < 2 || arguments.size() > 3 || !countOk || count < 0) {
    err << "usage: make_sample_apps <output-root> [count] [--folders]\n"
           "       make_sample_apps --desktop-tree <data-home> <count>\n";
    return 2;
  }
  const QString root = QDir(arguments.at(1)).absolutePath();

  QList<sampleapps::SampleApp> apps = sampleapps::sampleApps();
  for (int i = static_cast<int>(apps.size()) + 1; i <= count; ++i) {
    const QString n = QString::number(i);
    apps << sampleapps::SampleApp{QStringLiteral("Applications"), QStringLiteral("Sample App ") + n,
                                  QStringLiteral("com.example.sample") + n, QStringLiteral("SampleApp") + n,
                                  QStringLiteral("AppIcon"), QStringLiteral("1.0"), n, {}};
  }
  const sampleapps::WriteResult result = sampleapps::writeSampleApps(root, apps);
  if (!result.error.isEmpty()) {
    err << "make_sample_apps: " << result.error << '\n';
    return 1;
  }
  const sampleapps::WriteResult entries = sampleapps::writeSampleEntries(root);
  if (!entries.error.isEmpty()) {
    err << "make_sample_apps: " << entries.error << '\n';
    return 1;
  }
  QTextStream out(stdout);
  out << "Wrote " << result.bundles << " application bundles and " << entries.bundles << " desktop entries under "
      << root << '\n';
  if (folders) {
    const sampleapps::WriteResult written = sampleapps::writeSampleFolders(root, apps);
    if (!written.error.isEmpty()) {
      err << "make_sample_apps: " << written.error << '\n';
      return 1;
    }
    const QString configHome = root + u'/' + sampleapps::kFoldersConfigName;
    out << "Wrote \"" << sampleapps::kSmallFolderName << "\" (" << sampleapps::kSmallFolderSize << " applications) and \""
        << sampleapps::kLargeFolderName << "\" (" << sampleapps::kLargeFolderSize << ") to " << root << '/'
        << sampleapps::kFoldersBackupName << " and to " << sampleapps::defaultsFilePath(configHome) << '\n'
        << "Start the launcher with XDG_CONFIG_HOME=" << configHome << " to see them\n";
  }
  return 0;
}
