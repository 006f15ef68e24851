// CRC-32 of the document file: the standard (zlib's) values, chained as zlib's
// crc32_z is: Crc32Update(Crc32Update(0, a), b) is the value of a and b.
#pragma once

#include <cstddef>
#include <cstdint>

uint32_t Crc32Update(uint32_t crc, const void* data, size_t size);
// True when this processor folds with carry-less multiplies (else zlib's tables).
bool Crc32Folds();
