// Registration of the JSON format's headless classes (provider and search thread) under vfJSON.
// The tree control registers itself from the GTK part (tree/); the program calls both at
// start-up, before any window exists, and UnregisterJsonFormat at exit.
#pragma once

namespace core {

void RegisterJsonFormat();
void UnregisterJsonFormat();

}  // namespace core
