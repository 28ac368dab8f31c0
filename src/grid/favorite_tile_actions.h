#pragma once
// What a tile of the favourites row hands to its tile and menu: whether its slot is pinned and
// the slot's actions.

#include <functional>

struct FavoriteTileActions {
  bool isPinned = false;
  std::function<void()> pin;
  std::function<void()> unpin;
  std::function<void()> remove;
};
