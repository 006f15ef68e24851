// CRC-32 of the document file: the standard (zlib's) values, chained as zlib's
// crc32_z is: Crc32Update(Crc32Update(0, a), b) is the value of a and b.
#pragma once

#include <cstddef>
#include <cstdint>

// The fastest way this processor has.
uint32_t Crc32Update(uint32_t crc, const void* data, size_t size);

// The ways there are: zlib's tables, carry-less multiplies on 128-bit
// registers, and on 512-bit ones. Each gives the same values.
enum class Crc32Path { Tables, Folded, WideFolded };
bool Crc32HasPath(Crc32Path path);
// With the given way (zlib's tables when this processor lacks it).
uint32_t Crc32UpdateBy(Crc32Path path, uint32_t crc, const void* data, size_t size);
