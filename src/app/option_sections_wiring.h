#pragma once
// Connects the Options tab's later sections to the application shell: the relaunch after names
// were restored to English.

void installOptionSectionsWiring();
