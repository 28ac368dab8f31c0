// Tilefold: an application launcher. The composition root: picks the platform backend, builds
// the shared objects and runs the main loop.

#include "catalogue/app_manager.h"
#include "diagnostics/log_manager.h"
#include "settings/settings_manager.h"
#include "kit/qt_backend.h"

#include <QApplication>

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tilefold"));
  QApplication::setOrganizationDomain(QStringLiteral("marvek.com"));
  QApplication::setQuitOnLastWindowClosed(false);

  kit::QtBackend backend;
  kit::installBackend(&backend);

  LogManager::shared();
  SettingsManager::shared();
  // Creating the catalogue starts the first scan of the installed applications.
  LogManager::shared().setCatalogueSource(&AppManager::shared());

  const int status = QApplication::exec();
  kit::standardUserDefaults().synchronize();
  kit::installBackend(nullptr);
  return status;
}
