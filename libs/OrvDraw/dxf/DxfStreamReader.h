// The DXF parser, a module of its own (libOrvDrawDxf.so) that the drawing
// library loads at the first DXF file: dxflib stays out of every start.
#pragma once

#include <istream>

class DL_CreationInterface;

// The module's one entry: dxflib reads in, calling reader for each entity;
// false when in is no DXF drawing. What the reader throws passes through.
extern "C" bool KvtReadDxfStream(std::istream& in, DL_CreationInterface* reader);
using KvtReadDxfStreamFn = bool (*)(std::istream&, DL_CreationInterface*);
