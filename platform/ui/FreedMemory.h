// When freed memory goes back to the system: once the program has time for
// it, not inside the close that freed it.
#pragma once

namespace kvt {

// A drawing was closed, or a big read dropped (any thread): at the next
// turn of the event loop the main heap gives back its free pages; once the
// program has been quiet for QUIET_MS since, every arena does
// (kvt::GiveBackFreedMemory). An open right after reuses the pages without
// faulting them in anew. Without an application it happens at once.
void GiveBackFreedMemoryWhenIdle();

constexpr int FREED_MEMORY_QUIET_MS = 2000;

}  // namespace kvt
