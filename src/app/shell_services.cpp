/*
 * Gives every caller the same object, built on first call.
 */
#include "app/shell_services.h"

ShellServices& shellServices() {
  static ShellServices services;
  return services;
}
