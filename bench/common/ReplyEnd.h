// The remote protocol's frame end, found across reads: a reply is whole once
// "}#" has come, even when the two bytes arrive in different reads.
#pragma once

#include <cstddef>

class CReplyEnd {
public:
    // True when buf holds the end of the reply (bytes after it are ignored).
    bool Feed(const char* buf, size_t n)
    {
        for (size_t i = 0; i < n; ++i) {
            if (m_last == '}' && buf[i] == '#')
                return true;
            m_last = buf[i];
        }
        return false;
    }

private:
    char m_last = 0;
};
