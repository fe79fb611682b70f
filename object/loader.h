// The object file loader.
#pragma once

#include <string>

// Reads the object file name into a new record in slot. Returns only after a complete load; on
// every failure it ends the program, with a message in text mode or a run-time error.
void LoadObject(int slot, const std::string& name);
