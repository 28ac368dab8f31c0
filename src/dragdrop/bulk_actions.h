#pragma once
// The bulk-actions menu of a multi-selection and the object its items call: page moves, folder
// moves, file actions, hide, delete and the removal of empty tiles, each on the whole selection.

#include <QString>
#include <memory>

namespace kit {
class Menu;
class MenuItem;
}  // namespace kit

// "<localised title> (<count>)", the count going before a trailing ellipsis.
QString bulkMenuTitle(const char* englishTitle, int count);

// Receives the commands of every bulk menu; holds no state.
class BulkMenuTarget {
 public:
  static BulkMenuTarget& shared();
  void moveToNextPage(const kit::MenuItem& sender);
  void moveToPreviousPage(const kit::MenuItem& sender);
  void createNewFolder(const kit::MenuItem& sender);
  void moveToFolder(const kit::MenuItem& sender);  // the sender's represented object is the folder id
  void removeFromFolder(const kit::MenuItem& sender);
  void showInFinder(const kit::MenuItem& sender);
  void getInfo(const kit::MenuItem& sender);
  void quickLook(const kit::MenuItem& sender);
  void hideApps(const kit::MenuItem& sender);
  void deleteApps(const kit::MenuItem& sender);
  void removeEmptyIcons(const kit::MenuItem& sender);
};
