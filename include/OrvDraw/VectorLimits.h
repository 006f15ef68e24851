// What the vector-file readers accept, and why the last read failed.
#pragma once

#include <cstddef>

#include "String.h"

// A file larger than this is refused before it is read.
constexpr long long VECTOR_MAX_FILE_BYTES = 256LL * 1024 * 1024;
// What the compressed drawing of a file may unpack to: a small file must not
// unpack to gigabytes.
constexpr size_t VECTOR_MAX_UNPACKED_BYTES = 256u * 1024 * 1024;
// Shapes and points one file may make; nesting of blocks, groups and uses.
constexpr size_t VECTOR_MAX_SHAPES = 2000000;
constexpr size_t VECTOR_MAX_POINTS = 20000000;
constexpr int VECTOR_MAX_DEPTH = 64;
// Coordinates (millimetres) beyond this, or not finite, make a file damaged.
constexpr double VECTOR_MAX_COORD = 1.0e7;

// The reason the last read on this thread failed ("" after a good read).
CString GetVectorReadError();
void SetVectorReadError(const CString& reason);
// False (the reason set) when the file is missing, unreadable or too large.
bool CheckVectorFileSize(const CString& path);
