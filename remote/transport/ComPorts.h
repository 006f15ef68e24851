// The serial ports present on this machine, by "COMn" number.
#pragma once

#include <vector>

// Appends the number of every present port, also of ports another program
// holds; returns how many of them could be opened.
int EnumComPorts(std::vector<int>& vecPorts);
