// Figures of this process from /proc/self/status, for benchmarks that weigh
// memory.
#pragma once

// A kB figure by its key ("VmRSS:", "VmHWM:"); 0 when the line is missing.
long ProcStatusKb(const char* key);
