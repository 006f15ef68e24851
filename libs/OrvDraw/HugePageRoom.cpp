#include "HugePageRoom.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <QFile>

#include <algorithm>
#include <cstdlib>

namespace {

constexpr uintptr_t kHuge = 2 << 20;
// Below the heap's mapping threshold (32 MB once a document is made), so
// that it comes from the heap itself.
constexpr size_t kProbe = 24 << 20;
constexpr size_t kMaxRoom = size_t(512) << 20;
constexpr int kDefaultTopPad = 128 << 10;  // the C library's own

// Only where huge pages are given to marked memory alone; with "always" the
// system does it already, with "never" not at all.
bool HugePagesOnRequest()
{
    static const bool onRequest = [] {
        QFile f(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
        return f.open(QIODevice::ReadOnly) && f.readAll().contains("[madvise]");
    }();
    return onRequest;
}

}  // namespace

CHugePageRoom::CHugePageRoom(size_t bytes)
{
    if (bytes < 4 * kHuge || !HugePagesOnRequest())
        return;
    // A block larger than the heap's free top makes the heap grow by the
    // block and the room at once; both are marked and the block goes back to
    // the top. The heap writes only the block's header and the page after
    // it: the 2 MB around that page stays in small pages.
    mallopt(M_TOP_PAD, int(std::min(bytes, kMaxRoom)));
    void* probe = std::malloc(kProbe);
    mallopt(M_TOP_PAD, kDefaultTopPad);
    // Below the break: from the main heap (a thread's arena or a mapped
    // block lies elsewhere, and is left as it is).
    const uintptr_t brk = uintptr_t(sbrk(0));
    if (probe && uintptr_t(probe) < brk) {
        const uintptr_t begin = (uintptr_t(probe) + kHuge - 1) & ~(kHuge - 1), end = brk & ~(kHuge - 1);
        if (end > begin && madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE) == 0) {
            m_begin = begin;
            m_end = end;
        }
    }
    std::free(probe);
}

CHugePageRoom::~CHugePageRoom()
{
    if (m_end > m_begin)
        madvise(reinterpret_cast<void*>(m_begin), m_end - m_begin, MADV_NOHUGEPAGE);
}
