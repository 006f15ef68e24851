/*
 * Maps one anonymous block, puts the pixels behind a head page and ties the unmapping to the
 * image.
 */
#include "MappedImage.h"

#include <sys/mman.h>

#include <cstddef>

namespace kvt {

QImage MappedImage(QSize size, QImage::Format format)
{
    if (size.isEmpty())
        return QImage();
    // The first page holds the mapping's length.
    constexpr size_t kHead = 4096;
    const qsizetype bpl = qsizetype(size.width()) * 4;
    // A 100 x 50 picture takes 4096 + 400 * 50 = 24096 bytes.
    const size_t bytes = kHead + size_t(bpl) * size_t(size.height());
    void* mem = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (mem == MAP_FAILED)
        return QImage();
    *static_cast<size_t*>(mem) = bytes;
    // The cleanup receives only the pointer, so it reads the length there.
    return QImage(
        static_cast<uchar*>(mem) + kHead, size.width(), size.height(), bpl, format,
        [](void* m) { munmap(m, *static_cast<size_t*>(m)); }, mem);
}

}  // namespace kvt
