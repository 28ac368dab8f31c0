#pragma once
// The app status decorations in the program: the live Calendar icon behind the icon cache, the
// catalogue, the settings and the shell, with the system's time notifications it follows; the
// update dots behind the catalogue's loads and launches, the settings and both kinds of tile.

// `watchMachine`: also follow the real clock and time zone (the qt backend).
void installStatusWiring(bool watchMachine);
