// A picture whose memory comes straight from the system, with all its pages
// mapped at once, and goes back with it.
#pragma once

#include <QImage>
#include <QSize>

namespace kvt {

// format: one of four bytes a pixel. The pixels read as zero (transparent,
// or black without alpha). A fault on each page as a paint first touches it
// costs more than painting a small drawing; a heap would keep a freed
// picture's worth for a next use that may never come. Null when there is no
// memory.
QImage MappedImage(QSize size, QImage::Format format);

}  // namespace kvt
