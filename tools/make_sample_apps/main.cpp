// make_sample_apps <root>: writes sample application bundles under <root>/System/Applications and
// <root>/Applications, so the launcher has something to show on a machine without them.

#include "make_sample_apps/sample_apps.h"

#include <QDir>
#include <QGuiApplication>
#include <QTextStream>

int main(int argc, char* argv[]) {
  // The icons need fonts, hence a GUI application, but never a display.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);

  QTextStream err(stderr);
  const QStringList arguments = QGuiApplication::arguments();
  if (arguments.size() != 2) {
    err << "usage: make_sample_apps <output-root>\n";
    return 2;
  }
  const QString root = QDir(arguments.at(1)).absolutePath();

  const sampleapps::WriteResult result = sampleapps::writeSampleApps(root);
  if (!result.error.isEmpty()) {
    err << "make_sample_apps: " << result.error << '\n';
    return 1;
  }
  QTextStream(stdout) << "Wrote " << result.bundles << " application bundles under " << root << '\n';
  return 0;
}
