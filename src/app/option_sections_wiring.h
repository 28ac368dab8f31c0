#pragma once
// Connects the Options tab to the application shell: the relaunch (after names were restored to
// English, after the window mode changed), the settings window its sheets go on, the chosen icon.

void installOptionSectionsWiring();
