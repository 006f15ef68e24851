/*
 * Finds the first line of a process's status file that starts with the key and converts the number
 * behind it.
 */
#include "ProcStatus.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

long ProcStatusKb(const char* key, long pid)
{
    std::ifstream in(pid > 0 ? "/proc/" + std::to_string(pid) + "/status" : std::string("/proc/self/status"));
    std::string line;
    // atol skips the blanks after the key and stops before the unit.
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0)
            return std::atol(line.c_str() + std::strlen(key));
    return 0;
}
