/*
 * Holds one program-wide set of seams, built on first call.
 */
#include "listview/launcher_list_seams.h"

LauncherListSeams& launcherListSeams() {
  static LauncherListSeams seams;
  return seams;
}
