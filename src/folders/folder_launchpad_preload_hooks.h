#pragma once
// Turns changes of three plain values of the open folder into reports for its preloading of
// neighbouring pages. It decides nothing: the folder view feeds it the values of each update and
// acts on the reports. The first values it is fed report nothing.

#include <functional>
#include <optional>

class FolderLaunchpadPreloadHooks {
 public:
  struct Change {
    enum class Kind { adjacentPagesAllowed, pageChanged, closing };
    Kind kind = Kind::pageChanged;
    bool allowed = false;  // adjacentPagesAllowed only
    static Change adjacentPagesAllowed(bool allowed) { return {Kind::adjacentPagesAllowed, allowed}; }
    static Change pageChanged() { return {Kind::pageChanged, false}; }
    static Change closing() { return {Kind::closing, false}; }
    friend bool operator==(const Change& a, const Change& b) {
      return a.kind == b.kind && (a.kind != Kind::adjacentPagesAllowed || a.allowed == b.allowed);
    }
  };

  std::function<void(Change)> onChange;

  // Reports, in this order, a change of `allowsAdjacentPages`, of `currentPage`, and `isClosing`
  // turning true, against the values of the previous call.
  void observe(bool allowsAdjacentPages, int currentPage, bool isClosing) {
    const std::optional<Values> previous = last_;
    last_ = Values{allowsAdjacentPages, currentPage, isClosing};
    if (!previous || !onChange) return;
    if (previous->allowsAdjacentPages != allowsAdjacentPages) onChange(Change::adjacentPagesAllowed(allowsAdjacentPages));
    if (previous->currentPage != currentPage) onChange(Change::pageChanged());
    if (!previous->isClosing && isClosing) onChange(Change::closing());
  }

 private:
  struct Values {
    bool allowsAdjacentPages;
    int currentPage;
    bool isClosing;
  };
  std::optional<Values> last_;
};
