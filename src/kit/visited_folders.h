#pragma once
// Walks that follow folder links must enter each folder once: a link back up the tree would
// otherwise repeat everything below it until a depth limit, and two links to one folder would list
// its contents twice. A folder is known by its device and inode, not by the path that led there.
// Any thread; one set belongs to one walk.

#include <QString>
#include <set>
#include <utility>

namespace kit {

class VisitedFolders {
 public:
  // True the first time the folder at `path` (links followed) is entered; false when it was
  // entered before, or when it is no folder or cannot be looked at.
  bool enter(const QString& path);

 private:
  std::set<std::pair<unsigned long long, unsigned long long>> entered_;  // device, inode
};

}  // namespace kit
