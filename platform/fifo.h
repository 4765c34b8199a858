// Named pipes, through which the line reader driver takes scans and card
// reads on a station without the real devices.
#pragma once

#include <string>

// Creates a FIFO at path (mode 0600); True also when one is there already.
bool CreateFifo(const std::string& path);
