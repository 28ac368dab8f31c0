// Tilefold: an application launcher. The composition root: picks the platform backend, builds
// the shared objects and runs the main loop.

#include "diagnostics/log_manager.h"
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

  const int status = QApplication::exec();
  kit::standardUserDefaults().synchronize();
  kit::installBackend(nullptr);
  return status;
}
