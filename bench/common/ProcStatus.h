// Figures of this process from /proc/self/status, for benchmarks that weigh
// memory.
#pragma once

// A kB figure by its key ("VmRSS:", "VmHWM:") of this process, or of the
// process pid; 0 when the line is missing.
long ProcStatusKb(const char* key, long pid = 0);
