/*
 * Defines the accessor that returns a function-local static services object.
 */
#include "grid/tile_menu_services.h"

TileMenuServices& tileMenuServices() {
  static TileMenuServices services;
  return services;
}
