// A small helper over POSIX descriptors for the core's own file writers.
#pragma once

#include <cstddef>

// Writes all size bytes (retrying short writes and interruptions); false on
// an error.
bool WriteAllToFd(int fd, const void* data, size_t size);
